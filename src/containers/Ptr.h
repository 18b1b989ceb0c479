#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

// A reference to an engine object: one pointer whose copies call the pointed-to type's count
// hook, a free function found beside the type,
//     void PtrModifyRefCount(Node* node, int delta);
// with +1 when a Ptr starts referring to an object and -1 when it stops. A type without a hook
// is not counted (its owner manages its life); a hook may count only, or delete the object when
// the count reaches 0. Assignment takes the new reference before dropping the old one, so
// assigning an object to itself never drops its count to zero.
//
// Copying, assigning or destroying a Ptr<T> needs T complete, so that its hook is always seen.
// Every Ptr<T> shares one description, that of Ptr<PtrBase>: one pointer, not serialised, no
// members and no operations. Main thread only.

// The stand-in pointee of the shared description.
class PtrBase {};
META_TYPE_NAME(PtrBase, "class PtrBase");

template <class T> class Ptr {
public:
    Ptr() noexcept = default;
    Ptr(std::nullptr_t) noexcept {}
    Ptr(T* object) : mpObject(object) { Acquire(object); }
    Ptr(const Ptr& other) : mpObject(other.mpObject) { Acquire(mpObject); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ptr(const Ptr<U>& other) : mpObject(other.Get()) { Acquire(mpObject); }
    Ptr(Ptr&& other) noexcept : mpObject(std::exchange(other.mpObject, nullptr)) {}
    ~Ptr() { Reset(); }

    Ptr& operator=(const Ptr& other) {
        Assign(other.mpObject);
        return *this;
    }
    Ptr& operator=(Ptr&& other) {
        if (this != &other) {
            T* old = std::exchange(mpObject, std::exchange(other.mpObject, nullptr));
            Release(old);
        }
        return *this;
    }
    Ptr& operator=(T* object) {
        Assign(object);
        return *this;
    }
    Ptr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Refers to object: +1 on it, then -1 on the object referred to before.
    void Assign(T* object) {
        Acquire(object);
        Release(std::exchange(mpObject, object));
    }
    // Refers to nothing; -1 on the object referred to before.
    void Reset() { Release(std::exchange(mpObject, nullptr)); }

    T* Get() const { return mpObject; }
    T* operator->() const { return mpObject; }
    T& operator*() const { return *mpObject; }
    explicit operator bool() const { return mpObject != nullptr; }

    // By address, so sets and maps of pointers order as their objects lie in memory.
    friend bool operator==(const Ptr& a, const Ptr& b) { return a.mpObject == b.mpObject; }
    friend std::strong_ordering operator<=>(const Ptr& a, const Ptr& b) {
        if (a.mpObject == b.mpObject)
            return std::strong_ordering::equal;
        return std::less<T*>()(a.mpObject, b.mpObject) ? std::strong_ordering::less : std::strong_ordering::greater;
    }

private:
    static void ModifyRefCount(T* object, int delta) {
        static_assert(sizeof(T) > 0, "T must be complete where a Ptr<T> counts, so that its hook is seen");
        if constexpr (requires { PtrModifyRefCount(object, delta); })
            PtrModifyRefCount(object, delta);
    }
    static void Acquire(T* object) {
        if (object != nullptr)
            ModifyRefCount(object, 1);
    }
    static void Release(T* object) {
        if (object != nullptr)
            ModifyRefCount(object, -1);
    }

    T* mpObject = nullptr;
};

template <class T> struct MetaTypeName<Ptr<T>> {
    static constexpr auto kName = MetaTemplateName("class Ptr", MetaTypeName<T>::kName);
};

// The one description of every Ptr<T>, named "class Ptr<class PtrBase>": the size of one
// pointer, flag kMetaClassNotSerialized (not serialised), no members, no operations. Its typed entries handle the
// bare pointer: they build null pointers and copy or clear pointers without counting.
MetaClassDescription* GetPtrBaseMetaClassDescription();

template <class T> class MetaClassDescription_Typed<Ptr<T>> {
public:
    static MetaClassDescription* GetMetaClassDescription() { return GetPtrBaseMetaClassDescription(); }
};
