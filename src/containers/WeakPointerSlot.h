#pragma once

#include <cstdint>

class MemoryPool;
class WeakPointerID;

// The record that weak pointers to one object share: the object (null once it was destroyed)
// and the number of weak pointers using the record. Records come from the pool
// "WeakPointerSlot" and live until both the object is gone and the last weak pointer released
// it. Main thread only.
class WeakPointerSlot {
public:
    // A new record for object, with no user yet; null when no memory could be had.
    static WeakPointerSlot* Create(WeakPointerID* object);
    // Drops one user; the record returns to the pool when that was the last one and the object
    // is gone. Null does nothing.
    static void Release(WeakPointerSlot* slot);
    // The record's object is being destroyed: users now read null, and a record nobody uses
    // returns to the pool at once.
    static void ObjectDestroyed(WeakPointerSlot* slot);

    static MemoryPool& GetPool();

    WeakPointerID* mpObject = nullptr;
    std::int32_t mCount = 0;
};
