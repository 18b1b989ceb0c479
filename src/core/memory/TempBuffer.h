#pragma once

#include <cstdint>

// Scoped scratch memory: bytes from the process's temp buffer, given back by rewinding its
// mark when the scope ends. When the temp buffer cannot serve (lent out, or full) the bytes
// come from the heap instead, with a console line. Scopes must end in reverse order of
// creation, and only on the main thread.
class TempBuffer {
public:
    explicit TempBuffer(uint32_t bytes);
    ~TempBuffer() { Free(); }
    TempBuffer(const TempBuffer&) = delete;
    TempBuffer& operator=(const TempBuffer&) = delete;

    // Gives the bytes back early; the destructor then does nothing.
    void Free();

    void* GetData() const { return mpData; }
    uint32_t GetSize() const { return mSize; }
    bool IsFromHeap() const { return mMark == kHeapMark; }

private:
    static constexpr int32_t kHeapMark = -1;

    void* mpData = nullptr;
    uint32_t mSize;
    int32_t mMark;
    bool mbFreed = false;
};
