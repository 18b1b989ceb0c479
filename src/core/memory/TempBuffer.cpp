#include "core/memory/TempBuffer.h"

#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "core/memory/EngineHeap.h"

TempBuffer::TempBuffer(uint32_t bytes) : mSize(bytes) {
    mMark = static_cast<int32_t>(GameEngineCore::GetTempBufferMark());
    mpData = GameEngineCore::AllocTempBuffer(bytes);
    if (mpData == nullptr) {
        mpData = EngineHeap::Alloc(bytes == 0 ? 1 : bytes);
        mMark = kHeapMark;
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Temp buffer failed to allocate %u bytes, allocating from heap.\n",
                   bytes);
    }
}

void TempBuffer::Free() {
    if (mbFreed)
        return;
    mbFreed = true;
    if (mMark == kHeapMark)
        EngineHeap::Free(mpData);
    else
        GameEngineCore::SetTempBufferMark(static_cast<uint32_t>(mMark));
    mpData = nullptr;
}
