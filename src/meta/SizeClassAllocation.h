#pragma once

#include "core/memory/EngineHeap.h"
#include "core/memory/MemoryPool.h"

// Allocation of small objects of type T from the size-class pool that fits them, looked up on
// first use and kept; the engine heap serves them only when no pool is large enough.
template <class T> class SizeClassAllocation {
public:
    static void* Alloc(const char* tag) {
        MemoryPool* pool = GetPool();
        return pool != nullptr ? pool->Alloc(sizeof(T), tag) : EngineHeap::Alloc(sizeof(T));
    }
    static void Free(void* object) {
        if (object == nullptr)
            return;
        MemoryPool* pool = GetPool();
        if (pool != nullptr)
            pool->Free(object);
        else
            EngineHeap::Free(object);
    }
    static MemoryPool* GetPool() {
        static MemoryPool* const sPool = MemoryPool::FindPoolForSize(sizeof(T));
        return sPool;
    }
};
