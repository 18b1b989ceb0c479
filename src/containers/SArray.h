#pragma once

#include "containers/ContainerSerializer.h"
#include "containers/ElementOperation.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"
#include "meta/MetaStream.h"

// A fixed array of N elements stored inline: no count, no virtual table, and a description of
// exactly the elements' size. Its stored form is the N elements in order with no count.
template <class T, int N> class SArray {
    static_assert(N > 0, "an SArray holds at least one element");

public:
    // The caller keeps 0 <= index < N.
    T& operator[](int index) { return mData[index]; }
    const T& operator[](int index) const { return mData[index]; }
    static constexpr int GetSize() { return N; }
    T* begin() { return mData; }
    T* end() { return mData + N; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + N; }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<SArray>(description).template Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    }

    // Operation eMetaOpSerialize (user data: the MetaStream), the array's only operation: the N elements in
    // index order by the element type's operation eMetaOpSerialize (or the default), with no count; the same
    // walk reads and writes. Every element is visited; 0 when any failed.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
        auto* array = static_cast<SArray*>(object);
        auto* stream = static_cast<MetaStream*>(userData);
        if (array == nullptr || stream == nullptr)
            return eMetaOp_Fail;
        MetaClassDescription* element = ::GetMetaClassDescription<T>();
        bool ok = true;
        for (T& value : array->mData)
            ok &= ContainerDetail::Succeeded(ContainerSerializer::SerializeElement(&value, element, *stream));
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    T mData[N] = {};
};

template <class T, int N> struct MetaTypeName<SArray<T, N>> {
    static constexpr auto kName = MetaTemplateName("class SArray", MetaTypeName<T>::kName, MetaNumberName<N>());
};
