#pragma once

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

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

    static void RegisterMetaClass(MetaClassDescription*) {
        // Operation 20 (serialise), the array's only operation, comes with the meta stream.
    }

    T mData[N] = {};
};

template <class T, int N> struct MetaTypeName<SArray<T, N>> {
    static constexpr auto kName = MetaTemplateName("class SArray", MetaTypeName<T>::kName, MetaNumberName<N>());
};
