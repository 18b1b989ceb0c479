#pragma once

#include "containers/ContainerSerializer.h"
#include "containers/ElementOperation.h"
#include "core/memory/StdAllocator.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"

#include <cstdint>
#include <list>
#include <type_traits>

// A plain doubly linked list on the engine allocator, without ContainerInterface: the standard
// list's interface is public. Its description has no members. Main thread only.
template <class T> class List : public std::list<T, StdAllocator<T>> {
public:
    using Base = std::list<T, StdAllocator<T>>;
    using Base::Base;

    // For lists of owning pointers: deletes every element through its (virtual) destructor,
    // then empties the list.
    void DeleteAll() requires std::is_pointer_v<T> {
        for (T element : static_cast<Base&>(*this))
            delete element;
        Base::clear();
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<List> b(description);
        b.template Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
        b.template Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
    }

    // Operation eMetaOpSerialize (user data: the MetaStream): the count (u32), then each element from the
    // front by the element type's operation eMetaOpSerialize (or the default). Reading appends a default T at
    // the back for each element and reads into it. Every element is visited; 0 when any failed
    // or the read was cut short (see ContainerSerializer).
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                                void* userData) {
        auto* list = static_cast<List*>(object);
        auto* stream = static_cast<MetaStream*>(userData);
        if (list == nullptr || stream == nullptr)
            return eMetaOp_Fail;
        MetaClassDescription* element = ::GetMetaClassDescription<T>();
        if (stream->IsWrite()) {
            bool ok = ContainerSerializer::WriteCount(*stream, static_cast<std::int32_t>(list->size()));
            for (T& value : static_cast<Base&>(*list))
                ok &= ContainerDetail::Succeeded(ContainerSerializer::SerializeElement(&value, element, *stream));
            return ok ? eMetaOp_Succeed : eMetaOp_Fail;
        }
        std::int32_t count = 0;
        if (!ContainerSerializer::ReadCount(*stream, description, count))
            return eMetaOp_Fail;
        ContainerSerializer reader(*stream, description, element, count);
        for (std::int32_t i = 0; i < count; ++i) {
            if (!reader.BeginElement())
                break;
            T& added = list->emplace_back();
            if (!reader.EndPart(ContainerSerializer::SerializeElement(&added, element, *stream))) {
                list->pop_back();
                break;
            }
            reader.EndElement();
        }
        return reader.GetResult();
    }

    // Operation eMetaOpObjectState: the element type's operation eMetaOpObjectState (or the default walk) on every
    // element from the front with the caller's user data; every element is visited, 0 when any failed.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
        auto* list = static_cast<List*>(object);
        if (list == nullptr)
            return eMetaOp_Succeed;
        MetaClassDescription* element = ::GetMetaClassDescription<T>();
        MetaOperation function =
            ContainerDetail::ElementOperation(element, eMetaOpObjectState, &Meta::MetaOperation_ObjectState);
        bool ok = true;
        for (T& value : static_cast<Base&>(*list))
            ok &= ContainerDetail::Succeeded(function(&value, element, nullptr, userData));
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
};

template <class T> struct MetaTypeName<List<T>> {
    static constexpr auto kName = MetaTemplateName("class List", MetaTypeName<T>::kName);
};
