#pragma once

#include "core/memory/StdAllocator.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <vector>

// A plain vector on the engine allocator: the standard vector's interface is public. Its
// description carries only the typed entries; it has no members and no operations.
template <class T> class Vector : public std::vector<T, StdAllocator<T>> {
public:
    using Base = std::vector<T, StdAllocator<T>>;
    using Base::Base;

    static void RegisterMetaClass(MetaClassDescription*) {}
};

template <class T> struct MetaTypeName<Vector<T>> {
    static constexpr auto kName = MetaTemplateName("class Vector", MetaTypeName<T>::kName);
};
