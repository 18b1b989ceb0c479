#include "media/MovieMemory.h"

#include "core/GameEngineCore.h"
#include "core/memory/EngineHeap.h"
#include "platform/DebugOutput.h"

namespace MovieMemory {
namespace {

Reservation sReservation;

bool Inside(const void* block) {
    const auto* p = static_cast<const std::uint8_t*>(block);
    return sReservation.mpBase != nullptr && p >= sReservation.mpBase && p < sReservation.mpBase + sReservation.mSize;
}

} // namespace

bool Reserve() {
    if (!GameEngineCore::IsMainThread())
        return false;
    if (sReservation.mpBase != nullptr) {
        ++sReservation.mUserCount;
        return true;
    }
    if (GameEngineCore::IsTempBufferLocked() || GameEngineCore::GetTempBufferMark() != 0)
        return false;
    const std::uint32_t free = GameEngineCore::GetTempBufferFree();
    if (free <= kKeepFreeBytes)
        return false;
    void* base = GameEngineCore::AllocTempBuffer(free - kKeepFreeBytes);
    if (base == nullptr)
        return false;
    sReservation = Reservation{static_cast<std::uint8_t*>(base), free - kKeepFreeBytes, 0, 0, 1};
    return true;
}

void Release() {
    if (sReservation.mpBase == nullptr)
        return;
    if (--sReservation.mUserCount > 0)
        return;
    GameEngineCore::SetTempBufferMark(0);
    sReservation = Reservation();
}

void* Alloc(std::size_t size) {
    if (size > SIZE_MAX - (kAlignment - 1))
        return nullptr;
    const std::size_t rounded = (size + kAlignment - 1) & ~std::size_t{kAlignment - 1};
    if (sReservation.mpBase != nullptr && rounded <= sReservation.mSize - sReservation.mUsed) {
        void* block = sReservation.mpBase + sReservation.mUsed;
        sReservation.mUsed += static_cast<std::uint32_t>(rounded);
        ++sReservation.mAllocationCount;
        DebugOutput::Printf("Bink Alloc %d from TempBuffer\n", static_cast<int>(rounded));
        return block;
    }
    DebugOutput::Printf("Bink Alloc %d from Heap\n", static_cast<int>(rounded));
    return EngineHeap::Alloc(rounded);
}

void Free(void* block) {
    if (block == nullptr)
        return;
    if (!Inside(block)) {
        DebugOutput::Write("Bink Free to Heap\n");
        EngineHeap::Free(block);
        return;
    }
    DebugOutput::Write("Bink Free to TempBuffer\n");
    if (--sReservation.mAllocationCount <= 0) {
        sReservation.mAllocationCount = 0;
        DebugOutput::Write("  TempBuffer is empty\n");
        sReservation.mUsed = 0;
    }
}

const Reservation& GetReservation() {
    return sReservation;
}

} // namespace MovieMemory
