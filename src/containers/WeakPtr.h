#pragma once

#include "containers/WeakPointerID.h"
#include "containers/WeakPointerSlot.h"

#include <type_traits>
#include <utility>

// A pointer that reads null once its object is destroyed. Every weak pointer to one object
// shares the object's WeakPointerSlot, counted by the slot. T derives from WeakPointerID
// (non-virtually). Main thread only.
template <class T> class WeakPtr {
public:
    WeakPtr() noexcept = default;
    WeakPtr(T* object) { Assign(object); }
    WeakPtr(const WeakPtr& other) : mpSlot(other.mpSlot) {
        if (mpSlot != nullptr)
            ++mpSlot->mCount;
    }
    WeakPtr(WeakPtr&& other) noexcept : mpSlot(std::exchange(other.mpSlot, nullptr)) {}
    ~WeakPtr() { WeakPointerSlot::Release(mpSlot); }

    WeakPtr& operator=(const WeakPtr& other) {
        if (other.mpSlot != nullptr)
            ++other.mpSlot->mCount;
        WeakPointerSlot::Release(std::exchange(mpSlot, other.mpSlot));
        return *this;
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept {
        if (this != &other)
            WeakPointerSlot::Release(std::exchange(mpSlot, std::exchange(other.mpSlot, nullptr)));
        return *this;
    }
    WeakPtr& operator=(T* object) {
        Assign(object);
        return *this;
    }

    // Refers to object (null for none) through its slot, made on its first weak pointer; then
    // releases the slot used before. Should no slot be had, the pointer reads null.
    void Assign(T* object) {
        static_assert(std::is_base_of_v<WeakPointerID, T>, "weak pointers refer to WeakPointerID objects");
        WeakPointerSlot* slot = nullptr;
        if (object != nullptr) {
            WeakPointerID* id = object;
            slot = id->mpWeakPointerSlot;
            if (slot == nullptr) {
                slot = WeakPointerSlot::Create(id);
                id->mpWeakPointerSlot = slot;
            }
            if (slot != nullptr)
                ++slot->mCount;
        }
        WeakPointerSlot::Release(std::exchange(mpSlot, slot));
    }
    void Reset() { WeakPointerSlot::Release(std::exchange(mpSlot, nullptr)); }

    // The object, or null when there is none or it was destroyed.
    T* Get() const {
        if (mpSlot == nullptr || mpSlot->mpObject == nullptr)
            return nullptr;
        return static_cast<T*>(mpSlot->mpObject);
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    WeakPointerSlot* GetSlot() const { return mpSlot; }

private:
    WeakPointerSlot* mpSlot = nullptr;
};
