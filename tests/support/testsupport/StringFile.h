#pragma once

#include "files/FileInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A file over a std::string that records each call's count, for checking how the shared
// algorithms drive the files they are given. It can be told to take only so many bytes in
// all, or to claim a size its reads do not deliver.
class StringFile : public FileInterface {
public:
    explicit StringFile(std::string bytes = {}) : mBytes(std::move(bytes)) {}

    bool Open(const String&, int, uint32_t) override { return true; }
    bool Close() override { return true; }
    uint32_t Seek(int32_t offset, int origin) override {
        ++mSeeks;
        const int64_t base = origin == kSeekCurrent ? int64_t{mPosition}
                             : origin == kSeekEnd   ? static_cast<int64_t>(mBytes.size())
                                                    : 0;
        mPosition = static_cast<uint32_t>(std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(mBytes.size())));
        return mPosition;
    }
    uint32_t Tell() override { return mPosition; }
    uint32_t GetSize() override { return mClaimedSize >= 0 ? static_cast<uint32_t>(mClaimedSize) : Size(); }
    uint32_t Read(void* buffer, uint32_t count) override {
        mReads.push_back(count);
        const uint32_t n = std::min<uint32_t>(count, Size() - mPosition);
        std::memcpy(buffer, mBytes.data() + mPosition, n);
        mPosition += n;
        return n;
    }
    uint32_t Write(const void* buffer, uint32_t count) override {
        mWrites.push_back(count);
        const uint32_t n = std::min<uint32_t>(count, mWriteLimit - std::min(mWriteLimit, mWritten));
        if (mBytes.size() < mPosition + n)
            mBytes.resize(mPosition + n);
        std::memcpy(mBytes.data() + mPosition, buffer, n);
        mPosition += n;
        mWritten += n;
        return n;
    }
    bool ShouldRetryAfterError() override { return false; }

    uint32_t Size() const { return static_cast<uint32_t>(mBytes.size()); }

    std::string mBytes;
    uint32_t mPosition = 0;
    std::vector<uint32_t> mReads;  // count asked of each Read
    std::vector<uint32_t> mWrites; // count asked of each Write
    int mSeeks = 0;
    uint32_t mWriteLimit = UINT32_MAX; // bytes taken in all, across writes
    uint32_t mWritten = 0;
    int64_t mClaimedSize = -1; // when not negative, what GetSize answers
};

// count pseudo-random bytes; another seed gives another pattern.
inline std::string Pattern(std::size_t count, uint32_t seed = 1) {
    std::string bytes(count, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}
