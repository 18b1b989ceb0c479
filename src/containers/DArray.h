#pragma once

#include "containers/ContainerSerializer.h"
#include "containers/ElementOperation.h"
#include "core/memory/EngineHeap.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

// A plain growable array of plain values (numbers, pointers), without a virtual table: an
// engine-heap block of mCapacity slots whose first mSize are in use, copied bytewise. A full
// array grows by its capacity, or to 8 when empty (8, 16, 32, ...); a copy keeps the source's
// capacity. When the heap gives no block, the operation that needed it changes nothing and
// reports it. Main thread only.
template <class T> class DArray {
    static_assert(std::is_trivially_copyable_v<T>, "DArray elements are copied bytewise");
    static_assert(alignof(T) <= alignof(std::max_align_t), "the engine heap does not over-align");

public:
    DArray() = default;
    DArray(const DArray& other) {
        const int capacity = std::max(other.mCapacity, 0);
        if (capacity == 0)
            return;
        mpStorage = Allocate(capacity);
        if (mpStorage == nullptr)
            return;
        mCapacity = capacity;
        CopyIn(other);
    }
    DArray(DArray&& other) noexcept
        : mSize(std::exchange(other.mSize, 0)), mCapacity(std::exchange(other.mCapacity, 0)),
          mpStorage(std::exchange(other.mpStorage, nullptr)) {}
    // The capacity never shrinks: the storage is kept when it holds the source's capacity.
    DArray& operator=(const DArray& other) {
        if (this == &other)
            return *this;
        mSize = 0;
        if (mpStorage != nullptr && mCapacity < other.mCapacity) {
            EngineHeap::Free(mpStorage);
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
        CopyIn(other);
        return *this;
    }
    DArray& operator=(DArray&& other) noexcept {
        if (this != &other) {
            EngineHeap::Free(mpStorage);
            mSize = std::exchange(other.mSize, 0);
            mCapacity = std::exchange(other.mCapacity, 0);
            mpStorage = std::exchange(other.mpStorage, nullptr);
        }
        return *this;
    }
    ~DArray() { EngineHeap::Free(mpStorage); }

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

    // Appends a zero-initialised slot, growing a full array; null when the heap gives no block.
    T* AddNewElement() {
        if (mSize == mCapacity && !Grow())
            return nullptr;
        T* element = mpStorage + mSize;
        *element = T();
        ++mSize;
        return element;
    }
    // Appends count (> 0) slots for a reader to fill at once: their bytes are not set. Grows a
    // full array as count AddNewElement calls would. The first of them, or null, with nothing
    // changed, when the heap gives no block.
    T* AddUnfilledElements(int count) {
        if (count <= 0 || count > std::numeric_limits<int>::max() - mSize)
            return nullptr;
        const std::int64_t needed = std::int64_t{mSize} + count;
        if (needed > mCapacity) {
            std::int64_t capacity = mCapacity;
            while (capacity < needed)
                capacity = capacity == 0 ? 8 : capacity * 2;
            if (!Reallocate(static_cast<int>(std::min<std::int64_t>(capacity, std::numeric_limits<int>::max()))))
                return nullptr;
        }
        T* first = mpStorage + mSize;
        mSize += count;
        return first;
    }

    // Appends value (which may be one of this array's elements); false when the heap gives no
    // block.
    bool Add(T value) {
        T* element = AddNewElement();
        if (element == nullptr)
            return false;
        *element = value;
        return true;
    }
    // Removes the element at index, moving the later ones down; an index out of range does
    // nothing.
    void RemoveElement(int index) {
        if (index < 0 || index >= mSize)
            return;
        if (index < mSize - 1)
            std::memmove(static_cast<void*>(mpStorage + index), mpStorage + index + 1,
                         static_cast<std::size_t>(mSize - 1 - index) * sizeof(T));
        --mSize;
    }
    // No element is left; the storage stays.
    void Clear() { mSize = 0; }

    // Copies the elements into a new block of exactly capacity slots (none for 0 or less),
    // keeping the first min(size, capacity). False, with nothing changed, when the heap gives no
    // block. Readers reserve with it before appending with AddNewElement.
    bool Reallocate(int capacity) {
        capacity = std::max(capacity, 0);
        T* storage = nullptr;
        if (capacity > 0) {
            storage = Allocate(capacity);
            if (storage == nullptr)
                return false;
        }
        const int kept = std::min(mSize, capacity);
        if (kept > 0)
            std::memcpy(static_cast<void*>(storage), mpStorage, static_cast<std::size_t>(kept) * sizeof(T));
        EngineHeap::Free(mpStorage);
        mpStorage = storage;
        mSize = kept;
        mCapacity = capacity;
        return true;
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<DArray> b(description);
        b.template Member<&DArray::mSize>("mSize");
        b.template Member<&DArray::mCapacity>("mCapacity");
        b.template Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
        b.template Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
    }

    // Operation eMetaOpSerialize (user data: the MetaStream): the count (u32), then each element in index
    // order by the element type's operation eMetaOpSerialize (or the default). Reading appends, reserving for
    // the count first (see ContainerSerializer for the limits on a count read from a file);
    // each appended slot is zeroed before it is read into, so an element whose type stores
    // nothing reads as zero. Every element is visited; 0 when any failed or the read was cut
    // short.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                                void* userData) {
        auto* array = static_cast<DArray*>(object);
        auto* stream = static_cast<MetaStream*>(userData);
        if (array == nullptr || stream == nullptr)
            return eMetaOp_Fail;
        MetaClassDescription* element = ::GetMetaClassDescription<T>();
        return SerializeContiguousArray(*array, description, element, *stream);
    }

    // Operation eMetaOpObjectState: the element type's operation eMetaOpObjectState (or the default walk) on every
    // element in index order with the caller's user data; every element is visited, 0 when any failed.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
        auto* array = static_cast<DArray*>(object);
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

private:
    static T* Allocate(int capacity) {
        if (static_cast<std::size_t>(capacity) > std::numeric_limits<std::size_t>::max() / sizeof(T))
            return nullptr;
        return static_cast<T*>(EngineHeap::Alloc(static_cast<std::size_t>(capacity) * sizeof(T)));
    }

    bool Grow() {
        if (mCapacity == std::numeric_limits<int>::max())
            return false;
        const std::int64_t capacity = mCapacity == 0 ? 8 : std::int64_t{mCapacity} * 2;
        return Reallocate(static_cast<int>(std::min<std::int64_t>(capacity, std::numeric_limits<int>::max())));
    }

    // The caller made room for the source's elements.
    void CopyIn(const DArray& other) {
        if (other.mSize > 0)
            std::memcpy(static_cast<void*>(mpStorage), other.mpStorage,
                        static_cast<std::size_t>(other.mSize) * sizeof(T));
        mSize = other.mSize;
    }

    std::int32_t mSize = 0;
    std::int32_t mCapacity = 0;
    T* mpStorage = nullptr;
};

template <class T> struct MetaTypeName<DArray<T>> {
    static constexpr auto kName = MetaTemplateName("class DArray", MetaTypeName<T>::kName);
};
