#pragma once

#include "containers/ContainerInterface.h"
#include "containers/ContainerSerializer.h"
#include "containers/ElementOperation.h"
#include "core/memory/EngineHeap.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// Where a DCArray<T> keeps its storage: the engine heap, unless the records of a kind that a
// frame walks name an arena of their own. A specialisation must be seen before the array type is
// first used; Free takes null and every block its Alloc gave.
template <class T> struct DCArrayStorage {
    static void* Alloc(std::size_t bytes) { return EngineHeap::Alloc(bytes); }
    static void Free(void* block) { EngineHeap::Free(block); }
};

// The engine's growable array: one engine-heap block (see DCArrayStorage) of mCapacity slots whose first mSize hold
// constructed elements. Capacities follow fixed rules that stored data and callers see:
// AddNewElement and AddElement grow a full array by max(capacity, 4) (4, 8, 16, ...),
// AppendElement by max(capacity, 10) (10, 20, 40, ...); a copy keeps the source's capacity.
//
// When the heap gives no block, the operation that needed it changes nothing and reports it
// (null or false); nothing is placed in a missing block. Main thread only.
template <class T> class DCArray : public ContainerInterface {
public:
    DCArray() = default;
    // Keeps the source's capacity, not just its size.
    DCArray(const DCArray& other) : ContainerInterface(other) {
        const int capacity = std::max(other.mCapacity, 0);
        if (capacity == 0)
            return;
        mpStorage = Allocate(capacity);
        if (mpStorage == nullptr)
            return;
        mCapacity = capacity;
        for (int i = 0; i < other.mSize; ++i)
            ::new (static_cast<void*>(mpStorage + i)) T(other.mpStorage[i]);
        mSize = other.mSize;
    }
    DCArray(DCArray&& other) noexcept
        : ContainerInterface(other), mSize(std::exchange(other.mSize, 0)), mCapacity(std::exchange(other.mCapacity, 0)),
          mpStorage(std::exchange(other.mpStorage, nullptr)) {}

    // The capacity never shrinks: the storage is kept when it holds the source's capacity, else
    // replaced by a block of the source's capacity.
    DCArray& operator=(const DCArray& other) {
        if (this == &other)
            return *this;
        DestroyElements(0);
        if (mpStorage != nullptr && mCapacity < other.mCapacity) {
            DCArrayStorage<T>::Free(mpStorage);
            mpStorage = nullptr;
            mCapacity = 0;
        }
        const int capacity = std::max(mCapacity, other.mCapacity);
        if (capacity <= 0)
            return *this;
        if (mpStorage == nullptr) {
            mpStorage = Allocate(capacity);
            if (mpStorage == nullptr)
                return *this;
        }
        mCapacity = capacity;
        for (int i = 0; i < other.mSize; ++i)
            ::new (static_cast<void*>(mpStorage + i)) T(other.mpStorage[i]);
        mSize = other.mSize;
        return *this;
    }
    DCArray& operator=(DCArray&& other) noexcept {
        if (this != &other) {
            DestroyElements(0);
            DCArrayStorage<T>::Free(mpStorage);
            mSize = std::exchange(other.mSize, 0);
            mCapacity = std::exchange(other.mCapacity, 0);
            mpStorage = std::exchange(other.mpStorage, nullptr);
        }
        return *this;
    }

    ~DCArray() override {
        DestroyElements(0);
        DCArrayStorage<T>::Free(mpStorage);
    }

    int GetSize() const { return mSize; }
    int GetCapacity() const { return mCapacity; }
    bool IsEmpty() const { return mSize == 0; }
    // The caller keeps 0 <= index < GetSize().
    T& operator[](int index) { return mpStorage[index]; }
    const T& operator[](int index) const { return mpStorage[index]; }
    T* begin() { return mpStorage; }
    T* end() { return mpStorage + mSize; }
    const T* begin() const { return mpStorage; }
    const T* end() const { return mpStorage + mSize; }

    // Appends a default element, growing a full array by max(capacity, 4). Null when the heap
    // gives no block.
    T* AddNewElement() {
        if (mSize == mCapacity && !Grow(4))
            return nullptr;
        T* element = ::new (static_cast<void*>(mpStorage + mSize)) T();
        ++mSize;
        return element;
    }
    T* AppendDefaultElement() { return AddNewElement(); }

    // Appends a copy of value (which may be one of this array's elements), growing a full array
    // by max(capacity, 10). False when the heap gives no block.
    bool AppendElement(const T& value) {
        const T* source = &value;
        if (mSize == mCapacity) {
            const std::ptrdiff_t offset = OffsetInStorage(source);
            if (!Grow(10))
                return false;
            if (offset >= 0)
                source = reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(mpStorage) + offset);
        }
        ::new (static_cast<void*>(mpStorage + mSize)) T(*source);
        ++mSize;
        return true;
    }

    // Appends count (> 0) elements of a plain type for a reader to fill at once: their bytes
    // are not set. Grows a full array as count AddNewElement calls would. The first of them, or
    // null, with nothing changed, when the heap gives no block.
    T* AddUnfilledElements(int count) {
        static_assert(std::is_trivial_v<T>, "only plain elements may be left unset");
        if (count <= 0 || count > std::numeric_limits<int>::max() - mSize)
            return nullptr;
        const std::int64_t needed = std::int64_t{mSize} + count;
        if (needed > mCapacity) {
            std::int64_t capacity = mCapacity;
            while (capacity < needed)
                capacity += std::max<std::int64_t>(capacity, 4);
            if (!Reallocate(static_cast<int>(std::min<std::int64_t>(capacity, std::numeric_limits<int>::max()))))
                return nullptr;
        }
        T* first = mpStorage + mSize;
        mSize += count;
        return first;
    }

    // Moves the elements into a new block of exactly capacity slots (none for 0 or less); the
    // elements past the new capacity are destroyed. False, with nothing changed, when the heap
    // gives no block. Readers reserve with it before appending with AddNewElement.
    bool Reallocate(int capacity) {
        capacity = std::max(capacity, 0);
        T* storage = nullptr;
        if (capacity > 0) {
            storage = Allocate(capacity);
            if (storage == nullptr)
                return false;
        }
        const int kept = std::min(mSize, capacity);
        for (int i = 0; i < kept; ++i)
            ::new (static_cast<void*>(storage + i)) T(std::move_if_noexcept(mpStorage[i]));
        DestroyElements(0);
        DCArrayStorage<T>::Free(mpStorage);
        mpStorage = storage;
        mSize = kept;
        mCapacity = capacity;
        return true;
    }

    // ContainerInterface.
    MetaClassDescription* GetContainerDataClassDescription() const override { return ::GetMetaClassDescription<T>(); }
    int GetNumberOfElements() const override { return mSize; }
    void* GetElement(int index) override { return InRange(index) ? static_cast<void*>(mpStorage + index) : nullptr; }

    // Grows the capacity by count (count > 0), then constructs or destroys elements so that
    // exactly count are left. 0 empties the array and keeps the storage; a negative count does
    // nothing.
    void Resize(int count) override {
        if (count < 0)
            return;
        if (count == 0) {
            DestroyElements(0);
            return;
        }
        const std::int64_t capacity = std::int64_t{mCapacity} + count;
        if (capacity > std::numeric_limits<int>::max() || !Reallocate(static_cast<int>(capacity)))
            return;
        if (count < mSize) {
            DestroyElements(count);
            return;
        }
        while (mSize < count) {
            ::new (static_cast<void*>(mpStorage + mSize)) T();
            ++mSize;
        }
    }

    // Destroys every element; the storage and the capacity stay.
    void ClearElements() override { DestroyElements(0); }

    // Moves the later elements down; an index out of range does nothing.
    void RemoveElement(int index) override {
        if (!InRange(index))
            return;
        for (int i = index; i < mSize - 1; ++i)
            mpStorage[i] = std::move(mpStorage[i + 1]);
        DestroyElements(mSize - 1);
    }

    // Inserts at index (0 to GetSize(); GetSize() appends), moving the later elements up, then
    // sets it through SetElement. The key is ignored. Any other index does nothing.
    void AddElement(int index, const void* key, const void* value, MetaClassDescription* valueDescription) override {
        if (index < 0 || index > mSize)
            return;
        // The value may be one of the elements, which growing moves and shifting overwrites: find
        // it again in its new place afterwards.
        const std::ptrdiff_t offset = value != nullptr ? OffsetInStorage(value) : -1;
        if (AddNewElement() == nullptr)
            return;
        for (int i = mSize - 1; i > index; --i)
            mpStorage[i] = std::move(mpStorage[i - 1]);
        if (offset >= 0) {
            const bool shifted = offset / static_cast<std::ptrdiff_t>(sizeof(T)) >= index;
            value = reinterpret_cast<const unsigned char*>(mpStorage) + offset + (shifted ? sizeof(T) : 0);
        }
        SetElement(index, key, value, valueDescription);
    }

    // Assigns *value (a default element for null) to the element at index; the key is ignored.
    // An index out of range does nothing.
    void SetElement(int index, const void*, const void* value, MetaClassDescription*) override {
        if (!InRange(index))
            return;
        if (value != nullptr) {
            mpStorage[index] = *static_cast<const T*>(value);
        } else if constexpr (std::is_nothrow_default_constructible_v<T>) {
            // In place: no temporary T on the stack, whatever T's size.
            mpStorage[index].~T();
            ::new (static_cast<void*>(mpStorage + index)) T();
        } else {
            mpStorage[index] = T();
        }
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        // The interface's builder installs the containers' conversion, which must be in place
        // before any conversion reaches a container.
        ::GetMetaClassDescription<ContainerInterface>();
        MetaClassBuilder<DCArray> b(description);
        b.Flags(kMetaClassContainer);
        b.template BaseClass<ContainerInterface>();
        b.template Member<&DCArray::mSize>("mSize");
        b.template Member<&DCArray::mCapacity>("mCapacity");
        b.template Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
        b.template Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
        b.template Operation<eMetaOpEquivalence>(&MetaOperation_Equivalence);
        b.template Operation<eMetaOpFromString>(&MetaOperation_FromString);
        b.template Operation<eMetaOpToString>(&ContainerInterface::MetaOperation_ToString);
    }

    // Operation eMetaOpSerialize (user data: the MetaStream): the count (u32), then each element by the
    // element type's operation eMetaOpSerialize (or the default). Reading appends to the elements already
    // held, reserving for the count first (see ContainerSerializer for the limits on a count
    // read from a file). Every element is visited; 0 when any failed or the read was cut short.
    // Counted pointers store nothing, so an array of them is its count alone and reads back as
    // that many null pointers.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                                void* userData) {
        auto* array = static_cast<DCArray*>(object);
        auto* stream = static_cast<MetaStream*>(userData);
        if (array == nullptr || stream == nullptr)
            return eMetaOp_Fail;
        MetaClassDescription* element = array->GetContainerDataClassDescription();
        return SerializeContiguousArray(*array, description, element, *stream);
    }

    // Operation eMetaOpFromString: the containers' from-string routine, which empties the array and makes no
    // element from the text; 1.
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription* member,
                                                 void* userData) {
        auto* array = static_cast<DCArray*>(object);
        return ContainerInterface::MetaOperation_FromString(
            static_cast<ContainerInterface*>(array), ::GetMetaClassDescription<ContainerInterface>(), member, userData);
    }

    // Operation eMetaOpObjectState: the element type's operation eMetaOpObjectState (or the default walk) on each
    // element with the caller's user data; every element is visited, 0 when any failed.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
        auto* array = static_cast<DCArray*>(object);
        if (array == nullptr)
            return eMetaOp_Succeed;
        MetaClassDescription* element = ::GetMetaClassDescription<T>();
        MetaOperation function =
            ContainerDetail::ElementOperation(element, eMetaOpObjectState, &Meta::MetaOperation_ObjectState);
        bool ok = true;
        for (int i = 0; i < array->mSize; ++i)
            ok &= ContainerDetail::Succeeded(function(array->mpStorage + i, element, nullptr, userData));
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    // Operation eMetaOpEquivalence (Meta::Equivalence, mpOther another DCArray<T>): equal when the sizes are and
    // each element equals the other's at its index by the element type's operation eMetaOpEquivalence (default:
    // the bytes); the capacity does not count. Always 1.
    static MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
        auto* equivalence = static_cast<Meta::Equivalence*>(userData);
        if (equivalence == nullptr)
            return eMetaOp_Succeed;
        const auto* array = static_cast<const DCArray*>(object);
        const auto* other = static_cast<const DCArray*>(equivalence->mpOther);
        if (array == nullptr || other == nullptr || array->mSize != other->mSize) {
            equivalence->mbEqual = array == other;
            return eMetaOp_Succeed;
        }
        MetaClassDescription* element = ::GetMetaClassDescription<T>();
        MetaOperation function =
            ContainerDetail::ElementOperation(element, eMetaOpEquivalence, &Meta::MetaOperation_Equivalence);
        for (int i = 0; i < array->mSize; ++i) {
            Meta::Equivalence pair{false, other->mpStorage + i};
            function(const_cast<T*>(array->mpStorage + i), element, nullptr, &pair);
            if (!pair.mbEqual) {
                equivalence->mbEqual = false;
                return eMetaOp_Succeed;
            }
        }
        equivalence->mbEqual = true;
        return eMetaOp_Succeed;
    }

private:
    static T* Allocate(int capacity) {
        // Checked here, not on the class, so that a type can hold an array of itself.
        static_assert(alignof(T) <= alignof(std::max_align_t), "the engine heap does not over-align");
        if (static_cast<std::size_t>(capacity) > std::numeric_limits<std::size_t>::max() / sizeof(T))
            return nullptr;
        return static_cast<T*>(DCArrayStorage<T>::Alloc(static_cast<std::size_t>(capacity) * sizeof(T)));
    }

    // A full array grows by max(capacity, minimumStep).
    bool Grow(int minimumStep) {
        const std::int64_t capacity = std::int64_t{mCapacity} + std::max(mCapacity, minimumStep);
        if (mCapacity == std::numeric_limits<int>::max())
            return false;
        return Reallocate(static_cast<int>(std::min<std::int64_t>(capacity, std::numeric_limits<int>::max())));
    }

    // Destroys the elements from first on, in index order, and makes first the size.
    void DestroyElements(int first) {
        for (int i = first; i < mSize; ++i)
            mpStorage[i].~T();
        mSize = std::min(mSize, first);
    }

    bool InRange(int index) const { return index >= 0 && index < mSize; }

    // The byte offset of p inside the constructed elements, or -1 when p lies elsewhere.
    std::ptrdiff_t OffsetInStorage(const void* p) const {
        const auto* byte = static_cast<const unsigned char*>(p);
        const auto* first = reinterpret_cast<const unsigned char*>(mpStorage);
        const auto* last = reinterpret_cast<const unsigned char*>(mpStorage + mSize);
        if (mpStorage == nullptr || std::less<>()(byte, first) || !std::less<>()(byte, last))
            return -1;
        return byte - first;
    }

    std::int32_t mSize = 0;
    std::int32_t mCapacity = 0;
    T* mpStorage = nullptr;
};

template <class T> struct MetaTypeName<DCArray<T>> {
    static constexpr auto kName = MetaTemplateName("class DCArray", MetaTypeName<T>::kName);
};
