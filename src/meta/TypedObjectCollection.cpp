#include "meta/TypedObjectCollection.h"

#include "core/memory/EngineHeap.h"

#include <climits>
#include <cstring>

TypedObjectCollection::~TypedObjectCollection() {
    EngineHeap::Free(mpItems);
}

bool TypedObjectCollection::Add(void* object) {
    if (mCount == mCapacity) {
        if (mCapacity > INT_MAX / 2)
            return false;
        const int capacity = mCapacity == 0 ? 8 : mCapacity * 2;
        void** items = static_cast<void**>(EngineHeap::Alloc(static_cast<std::size_t>(capacity) * sizeof(void*)));
        if (items == nullptr)
            return false;
        if (mCount > 0)
            std::memcpy(items, mpItems, static_cast<std::size_t>(mCount) * sizeof(void*));
        EngineHeap::Free(mpItems);
        mpItems = items;
        mCapacity = capacity;
    }
    mpItems[mCount++] = object;
    return true;
}
