#pragma once

#include "containers/ElementOperation.h"
#include "core/StdAllocator.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"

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
        // Operation 20 (serialise) belongs first in the list, before 15; it comes with the meta
        // stream.
        MetaClassBuilder<List>(description).template Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
    }

    // Operation 15: the element type's operation 15 (or the default walk) on every element from
    // the front with the caller's user data; every element is visited, 0 when any failed.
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
