#include "core/memory/ThreadMemory.h"

#include "core/memory/EngineHeap.h"

ThreadMemory::~ThreadMemory() {
    EngineHeap::Free(mpTempBuffer);
    EngineHeap::Free(mpScratchBuffer);
}

bool ThreadMemory::EnsureTempBuffer() {
    if (mpTempBuffer == nullptr)
        mpTempBuffer = static_cast<uint8_t*>(EngineHeap::Alloc(kTempBufferSize));
    return mpTempBuffer != nullptr;
}

void* ThreadMemory::AllocTempBuffer(uint32_t bytes) {
    if (mbTempLocked || !EnsureTempBuffer())
        return nullptr;
    // 64-bit so that a request near 4 GB cannot wrap round to a small one.
    uint64_t rounded = (uint64_t{bytes} + 3) & ~uint64_t{3};
    if (rounded > kTempBufferSize - mTempMark)
        return nullptr;
    void* block = mpTempBuffer + mTempMark;
    mTempMark += static_cast<uint32_t>(rounded);
    return block;
}

void ThreadMemory::SetTempBufferMark(uint32_t mark) {
    mTempMark = mark > kTempBufferSize ? kTempBufferSize : mark;
}

void* ThreadMemory::GetTempBuffer() {
    if (!EnsureTempBuffer())
        return nullptr;
    return mpTempBuffer + mTempMark;
}

void* ThreadMemory::LockTempBuffer() {
    void* block = GetTempBuffer();
    mbTempLocked = true;
    return block;
}

void* ThreadMemory::AllocScratch(uint32_t bytes) {
    if (mpScratchBuffer == nullptr)
        mpScratchBuffer = static_cast<uint8_t*>(EngineHeap::Alloc(kScratchBufferSize));
    if (mpScratchBuffer == nullptr || bytes > kScratchBufferSize - mScratchMark)
        return nullptr;
    void* block = mpScratchBuffer + mScratchMark;
    mScratchMark += bytes;
    return block;
}

void ThreadMemory::SetScratchMark(uint32_t mark) {
    mScratchMark = mark > kScratchBufferSize ? kScratchBufferSize : mark;
}
