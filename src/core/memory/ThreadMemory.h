#pragma once

#include <cstdint>

// A thread's scratch record: a 1.5 MB bump buffer (the temp buffer) and a 16 KB one (the
// scratch buffer), each allocated on first use and rewound by restoring a saved mark. The
// main thread's record serves every scratch request of the process (see GameEngineCore).
// No locking: the record is used from the main thread only.
class ThreadMemory {
public:
    static constexpr uint32_t kTempBufferSize = 0x180000;
    static constexpr uint32_t kScratchBufferSize = 0x4000;

    ThreadMemory() = default;
    ~ThreadMemory();
    ThreadMemory(const ThreadMemory&) = delete;
    ThreadMemory& operator=(const ThreadMemory&) = delete;

    // Null while the temp buffer is lent out by LockTempBuffer, or when the request rounded
    // up to a multiple of 4 does not fit; otherwise the bytes at the mark, and the mark moves.
    void* AllocTempBuffer(uint32_t bytes);
    uint32_t GetTempBufferMark() const { return mTempMark; }
    // Rewinds to a mark from GetTempBufferMark; a mark past the end is taken as the end.
    void SetTempBufferMark(uint32_t mark);
    uint32_t GetTempBufferFree() const { return kTempBufferSize - mTempMark; }
    // The bytes at the mark, without moving it; null only when the buffer cannot be allocated.
    void* GetTempBuffer();
    // As GetTempBuffer, lending out the whole free part until UnlockTempBuffer.
    void* LockTempBuffer();
    void UnlockTempBuffer() { mbTempLocked = false; }
    bool IsTempBufferLocked() const { return mbTempLocked; }
    bool IsTempBufferAllocated() const { return mpTempBuffer != nullptr; }

    // From the 16 KB buffer, without rounding: null when mark + bytes would pass its end.
    void* AllocScratch(uint32_t bytes);
    uint32_t GetScratchMark() const { return mScratchMark; }
    // Rewinds to a mark from GetScratchMark; a mark past the end is taken as the end.
    void SetScratchMark(uint32_t mark);

private:
    bool EnsureTempBuffer();

    uint8_t* mpTempBuffer = nullptr;
    uint8_t* mpScratchBuffer = nullptr;
    uint32_t mTempMark = 0;
    uint32_t mScratchMark = 0;
    bool mbTempLocked = false;
};
