#include "containers/WeakPointerSlot.h"

#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"

#include <new>

MemoryPool& WeakPointerSlot::GetPool() {
    return GetClassPool<WeakPointerSlot, kWeakPointerSlotPool>();
}

WeakPointerSlot* WeakPointerSlot::Create(WeakPointerID* object) {
    void* memory = GetPool().Alloc(sizeof(WeakPointerSlot), "WeakPointerSlot");
    if (memory == nullptr)
        return nullptr;
    auto* slot = ::new (memory) WeakPointerSlot();
    slot->mpObject = object;
    return slot;
}

void WeakPointerSlot::Release(WeakPointerSlot* slot) {
    if (slot == nullptr)
        return;
    --slot->mCount;
    if (slot->mCount <= 0 && slot->mpObject == nullptr)
        GetPool().Free(slot);
}

void WeakPointerSlot::ObjectDestroyed(WeakPointerSlot* slot) {
    if (slot == nullptr)
        return;
    if (slot->mCount != 0)
        slot->mpObject = nullptr;
    else
        GetPool().Free(slot);
}
