#pragma once

#include "containers/ContainerInterface.h"
#include "core/memory/StdAllocator.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription_Typed.h"

#include <deque>

// A double-ended queue that generic code can walk: a standard deque on the engine allocator.
// Index i counts from the front; an index of 0 or less names the front element. Deques register
// no description of their own and are never stored; for pointer elements the element
// description is the bare description of the pointer type.
//
// The standard deque's own interface is public. Main thread only.
template <class T> class Deque : public ContainerInterface, public std::deque<T, StdAllocator<T>> {
public:
    using Base = std::deque<T, StdAllocator<T>>;
    using Base::Base;

    Deque() = default;
    Deque(const Deque&) = default;
    Deque(Deque&&) = default;
    Deque& operator=(const Deque&) = default;
    Deque& operator=(Deque&&) = default;
    ~Deque() override = default;

    // ContainerInterface.
    MetaClassDescription* GetContainerDataClassDescription() const override { return ::GetMetaClassDescription<T>(); }
    int GetNumberOfElements() const override { return static_cast<int>(Base::size()); }
    // The element at index from the front (the front for 0 or less); null past the end and on
    // an empty deque.
    void* GetElement(int index) override {
        if (Base::empty() || (index > 0 && static_cast<typename Base::size_type>(index) >= Base::size()))
            return nullptr;
        return &(*this)[index > 0 ? static_cast<typename Base::size_type>(index) : 0];
    }
    // Erases the element at index; a negative index or one past the end does nothing.
    void RemoveElement(int index) override {
        if (index < 0 || static_cast<typename Base::size_type>(index) >= Base::size())
            return;
        Base::erase(Base::begin() + index);
    }
    // Appends *value at the back (a default element for null); the index and key are ignored.
    void AddElement(int, const void*, const void* value, MetaClassDescription*) override {
        if (value != nullptr)
            Base::push_back(*static_cast<const T*>(value));
        else
            Base::push_back(T());
    }
    void SetElement(int, const void*, const void*, MetaClassDescription*) override {}
};

template <class T> struct MetaTypeName<Deque<T>> {
    static constexpr auto kName = MetaTemplateName("class Deque", MetaTypeName<T>::kName);
};
