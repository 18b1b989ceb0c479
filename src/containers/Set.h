#pragma once

#include "containers/ContainerInterface.h"
#include "core/StdAllocator.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"

#include <functional>
#include <set>

// The engine's ordered set of unique values: a standard red-black set on the engine allocator,
// reachable by index through ContainerInterface. Index i is the i-th element in ascending order
// (a negative index names the first in GetElement); reaching it walks from the first element.
// Inserting a value equal to one present changes nothing.
//
// The standard set's own interface is public. Main thread only.
template <class T, class Less = std::less<T>>
class Set : public ContainerInterface, public std::set<T, Less, StdAllocator<T>> {
public:
    using Base = std::set<T, Less, StdAllocator<T>>;
    using Base::Base;

    Set() = default;
    Set(const Set&) = default;
    Set(Set&&) = default;
    Set& operator=(const Set&) = default;
    Set& operator=(Set&&) = default;
    ~Set() override = default;

    // ContainerInterface. Elements are reached for reading: changing one through GetElement
    // must keep its place in the order.
    MetaClassDescription* GetContainerDataClassDescription() const override { return ::GetMetaClassDescription<T>(); }
    int GetNumberOfElements() const override { return static_cast<int>(Base::size()); }
    void* GetElement(int index) override {
        auto it = Walk(index);
        return it != Base::end() ? const_cast<T*>(&*it) : nullptr;
    }
    // Erases the index-th element; a negative index or one past the end does nothing.
    void RemoveElement(int index) override {
        if (index < 0)
            return;
        auto it = Walk(index);
        if (it != Base::end())
            Base::erase(it);
    }
    // Inserts *value (a default element for null); the index and key are ignored.
    void AddElement(int, const void*, const void* value, MetaClassDescription*) override {
        if (value != nullptr)
            Base::insert(*static_cast<const T*>(value));
        else
            Base::insert(T());
    }
    // Does nothing: a set's elements are its keys.
    void SetElement(int, const void*, const void*, MetaClassDescription*) override {}

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<Set> b(description);
        b.Flags(kMetaClassContainer);
        b.template BaseClass<ContainerInterface>();
        // Operation 20 (serialise), the set's only operation, comes with the meta stream. The
        // others fall to the defaults, which reach ContainerInterface through the base member.
    }

private:
    // The index-th element (the first for a negative index), or end().
    typename Base::iterator Walk(int index) {
        auto it = Base::begin();
        for (int step = 0; step < index && it != Base::end(); ++step)
            ++it;
        return it;
    }
};

template <class T, class Less> struct MetaTypeName<Set<T, Less>> {
    static constexpr auto kName = MetaTemplateName("class Set", MetaTypeName<T>::kName, MetaTypeName<Less>::kName);
};
