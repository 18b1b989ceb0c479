#include "files/FileInterface_MemBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Positions wrap as 32-bit values do, without overflowing a signed type.
int32_t WrapPosition(int64_t position) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(position)));
}

} // namespace

void FileInterface_MemBuffer::SetBuffer(void* buffer, int32_t size, int32_t base, bool writable) {
    const int64_t largest = std::numeric_limits<int32_t>::max();
    mpBuffer = static_cast<uint8_t*>(buffer);
    mBase = base;
    mSize = static_cast<int32_t>(std::clamp<int64_t>(size, 0, largest - base));
    mbWritable = writable;
}

uint32_t FileInterface_MemBuffer::Seek(int32_t offset, int origin) {
    switch (origin) {
    case kSeekBegin:
        mPosition = offset;
        break;
    case kSeekCurrent:
        mPosition = WrapPosition(int64_t{mPosition} + offset);
        break;
    case kSeekEnd:
        mPosition = WrapPosition(int64_t{GetSize()} - offset);
        break;
    default:
        break;
    }
    return static_cast<uint32_t>(mPosition);
}

uint32_t FileInterface_MemBuffer::BytesAvailable(uint32_t count) const {
    const int64_t end = int64_t{mBase} + mSize;
    if (mpBuffer == nullptr || mPosition < mBase || mPosition >= end)
        return 0;
    return static_cast<uint32_t>(std::min<int64_t>(count, end - mPosition));
}

uint32_t FileInterface_MemBuffer::Read(void* buffer, uint32_t count) {
    const uint32_t n = BytesAvailable(count);
    if (n == 0)
        return 0;
    std::memcpy(buffer, mpBuffer + (int64_t{mPosition} - mBase), n);
    mPosition += static_cast<int32_t>(n);
    return n;
}

uint32_t FileInterface_MemBuffer::Write(const void* buffer, uint32_t count) {
    if (!mbWritable)
        return 0;
    const uint32_t n = BytesAvailable(count);
    if (n == 0)
        return 0;
    std::memcpy(mpBuffer + (int64_t{mPosition} - mBase), buffer, n);
    mPosition += static_cast<int32_t>(n);
    return n;
}
