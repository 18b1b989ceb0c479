#pragma once

class WeakPointerSlot;

// The base of every object that weak pointers may refer to (scenes, agents, cameras, script
// objects, dialog nodes and conditions, ...). The slot is made by the first weak pointer; when
// the object is destroyed its weak pointers read null. A copy of an object is another object:
// it starts without a slot, and assigning one object to another keeps each one's slot.
class WeakPointerID {
public:
    WeakPointerID() = default;
    WeakPointerID(const WeakPointerID&) noexcept {}
    WeakPointerID& operator=(const WeakPointerID&) noexcept { return *this; }
    virtual ~WeakPointerID();

    WeakPointerSlot* mpWeakPointerSlot = nullptr;
};
