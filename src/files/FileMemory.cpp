#include "files/FileMemory.h"

#include "core/memory/EngineHeap.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kFirstTableCapacity = 8;
constexpr int64_t kLargestSize = std::numeric_limits<int32_t>::max();

} // namespace

FileMemory::FileMemory() {
    mFlags = kFlagOpenForRead | kFlagOpenForWrite;
}

FileMemory::~FileMemory() {
    FileMemory::Close();
    EngineHeap::Free(mppPages);
}

bool FileMemory::Open(const String& /*name*/, int /*mode*/, uint32_t /*flags*/) {
    return true;
}

bool FileMemory::Close() {
    for (int32_t i = 0; i < mPageCount; ++i) {
        EngineHeap::Free(mppPages[i]);
        mppPages[i] = nullptr;
    }
    mPageCount = 0;
    mPosition = 0;
    mSize = 0;
    return true;
}

uint32_t FileMemory::Seek(int32_t offset, int origin) {
    int64_t position = mPosition;
    switch (origin) {
    case kSeekBegin:
        position = offset;
        break;
    case kSeekCurrent:
        position = int64_t{mPosition} + offset;
        break;
    case kSeekEnd:
        position = int64_t{mSize} - offset;
        break;
    default:
        break;
    }
    mPosition = static_cast<int32_t>(std::clamp<int64_t>(position, 0, mSize));
    return static_cast<uint32_t>(mPosition);
}

uint32_t FileMemory::Read(void* buffer, uint32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t remaining = count;
    int32_t page = mPosition / static_cast<int32_t>(kPageSize);
    while (remaining > 0 && page < mPageCount && mPosition < mSize) {
        const uint32_t offset = static_cast<uint32_t>(mPosition) % kPageSize;
        const uint32_t n = std::min({kPageSize - offset, remaining, static_cast<uint32_t>(mSize - mPosition)});
        // An unallocated page holds no written byte; the caller's bytes stay as they were.
        if (mppPages[page] != nullptr)
            std::memcpy(out, mppPages[page] + offset, n);
        mPosition += static_cast<int32_t>(n);
        out += n;
        ++page;
        remaining -= n;
    }
    return count - remaining;
}

uint32_t FileMemory::Write(const void* buffer, uint32_t count) {
    return buffer != nullptr ? Place(buffer, count) : 0;
}

uint32_t FileMemory::Reserve(uint32_t count) {
    return Place(nullptr, count);
}

uint32_t FileMemory::Place(const void* buffer, uint32_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    int32_t page = mPosition / static_cast<int32_t>(kPageSize);
    while (mPageCount <= page) {
        if (!AppendPageEntry())
            return 0;
    }
    uint32_t remaining = static_cast<uint32_t>(std::min<int64_t>(count, kLargestSize - mPosition));
    const uint32_t accepted = remaining;
    while (remaining > 0) {
        if (page == mPageCount && !AppendPageEntry())
            break;
        if (mppPages[page] == nullptr) {
            mppPages[page] = static_cast<uint8_t*>(EngineHeap::Alloc(kPageSize));
            if (mppPages[page] == nullptr)
                break;
        }
        const uint32_t offset = static_cast<uint32_t>(mPosition) % kPageSize;
        const uint32_t n = std::min(kPageSize - offset, remaining);
        if (in != nullptr) {
            std::memcpy(mppPages[page] + offset, in, n);
            in += n;
        }
        mPosition += static_cast<int32_t>(n);
        ++page;
        remaining -= n;
    }
    mSize = std::max(mSize, mPosition);
    return accepted - remaining;
}

bool FileMemory::AppendPageEntry() {
    if (mPageCount == mPageCapacity) {
        const int32_t capacity = mPageCapacity == 0 ? kFirstTableCapacity : mPageCapacity * 2;
        auto** table = static_cast<uint8_t**>(EngineHeap::Alloc(sizeof(uint8_t*) * static_cast<size_t>(capacity)));
        if (table == nullptr)
            return false;
        if (mPageCount > 0)
            std::memcpy(table, mppPages, sizeof(uint8_t*) * static_cast<size_t>(mPageCount));
        EngineHeap::Free(mppPages);
        mppPages = table;
        mPageCapacity = capacity;
    }
    mppPages[mPageCount++] = nullptr;
    return true;
}

uint32_t FileMemory::CopyTo(FileInterface* other) {
    if (other == nullptr || other == this)
        return 0;
    uint32_t copied = 0;
    for (int32_t page = 0; page < mPageCount; ++page) {
        const bool last = page == mPageCount - 1;
        const int64_t pageStart = int64_t{page} * kPageSize;
        const uint32_t bytes =
            last ? static_cast<uint32_t>(std::clamp<int64_t>(mSize - pageStart, 0, kPageSize)) : kPageSize;
        if (mppPages[page] == nullptr) {
            // Seeks never leave holes, so this is defence: the other file's bytes stay at the
            // same positions as ours.
            if (!last) {
                if (other->Seek(static_cast<int32_t>(kPageSize), kSeekCurrent) == kInvalidPosition)
                    break;
                copied += kPageSize;
            }
            continue;
        }
        if (bytes == 0)
            continue;
        const uint32_t written = other->Write(mppPages[page], bytes);
        copied += written;
        if (written != bytes)
            break;
    }
    return copied;
}

const uint8_t* FileMemory::GetPage(int32_t page, uint32_t& length) const {
    length = 0;
    if (page < 0 || page >= mPageCount || mppPages[page] == nullptr)
        return nullptr;
    const int64_t pageStart = int64_t{page} * kPageSize;
    length = static_cast<uint32_t>(std::clamp<int64_t>(mSize - pageStart, 0, kPageSize));
    return mppPages[page];
}

uint32_t FileMemory::CopyToBuffer(void* buffer, uint32_t capacity) const {
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t total = std::min(static_cast<uint32_t>(mSize), capacity);
    for (uint32_t done = 0; done < total;) {
        const int32_t page = static_cast<int32_t>(done / kPageSize);
        const uint32_t n = std::min(kPageSize, total - done);
        if (mppPages[page] != nullptr)
            std::memcpy(out + done, mppPages[page], n);
        done += n;
    }
    return total;
}
