#pragma once

#include "core/memory/MemoryPool.h"

#include <cstdint>
#include <vector>

// Takes every free element of a growing pool for its life, so what the pool hands out meanwhile
// comes in order from a block never used, whatever earlier tests freed into it.
class FreshPoolSlots {
public:
    explicit FreshPoolSlots(MemoryPool& pool) : mPool(pool) {
        while (pool.GetUsedBytes() < pool.GetTotalBytes())
            mTaken.push_back(pool.Alloc());
    }
    ~FreshPoolSlots() {
        for (void* element : mTaken)
            mPool.Free(element);
    }
    FreshPoolSlots(const FreshPoolSlots&) = delete;
    FreshPoolSlots& operator=(const FreshPoolSlots&) = delete;

    // Whether each object lies one element after the one before it.
    bool AreSideBySide(const std::vector<const void*>& objects) const {
        for (std::size_t i = 1; i < objects.size(); ++i) {
            const auto step =
                reinterpret_cast<std::uintptr_t>(objects[i]) - reinterpret_cast<std::uintptr_t>(objects[i - 1]);
            if (step != static_cast<std::uintptr_t>(mPool.GetElementSize()))
                return false;
        }
        return true;
    }

private:
    MemoryPool& mPool;
    std::vector<void*> mTaken;
};
