#pragma once

#include "containers/ContainerInterface.h"
#include "containers/ContainerSerializer.h"
#include "containers/ElementOperation.h"
#include "core/memory/StdAllocator.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"

#include <cstdint>
#include <functional>
#include <set>
#include <utility>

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

    // Operation eMetaOpSerialize is the set's only operation; the others fall to the defaults, which reach
    // ContainerInterface through the base member.
    static void RegisterMetaClass(MetaClassDescription* description) {
        // The interface's builder installs the containers' conversion, which must be in place
        // before any conversion reaches a container.
        ::GetMetaClassDescription<ContainerInterface>();
        MetaClassBuilder<Set> b(description);
        b.Flags(kMetaClassContainer);
        b.template BaseClass<ContainerInterface>();
        b.template Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    }

    // Operation eMetaOpSerialize (user data: the MetaStream): the count (u32), then each element in order by
    // the element type's operation eMetaOpSerialize (or the default). Reading reads each element into a fresh
    // T and inserts it, so an element equal to one held (or read before) is dropped. Every
    // element is visited; 0 when any failed or the read was cut short (see ContainerSerializer).
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                                void* userData) {
        auto* set = static_cast<Set*>(object);
        auto* stream = static_cast<MetaStream*>(userData);
        if (set == nullptr || stream == nullptr)
            return eMetaOp_Fail;
        MetaClassDescription* element = set->GetContainerDataClassDescription();
        if (stream->IsWrite()) {
            bool ok = ContainerSerializer::WriteCount(*stream, set->GetNumberOfElements());
            for (const T& value : static_cast<Base&>(*set))
                ok &= ContainerDetail::Succeeded(
                    ContainerSerializer::SerializeElement(const_cast<T*>(&value), element, *stream));
            return ok ? eMetaOp_Succeed : eMetaOp_Fail;
        }
        std::int32_t count = 0;
        if (!ContainerSerializer::ReadCount(*stream, description, count))
            return eMetaOp_Fail;
        ContainerSerializer reader(*stream, description, element, count);
        for (std::int32_t i = 0; i < count; ++i) {
            if (!reader.BeginElement())
                break;
            T value{};
            if (!reader.EndPart(ContainerSerializer::SerializeElement(&value, element, *stream)))
                break;
            set->Base::insert(std::move(value));
            reader.EndElement();
        }
        return reader.GetResult();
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
