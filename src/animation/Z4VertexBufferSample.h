#pragma once

#include "animation/Z4VertexSampleDataBase.h"
#include "containers/Ptr.h"
#include "core/memory/IZ4Allocator.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// The element kinds of vertex samples: positions, and normals, which curves keep at unit length.
class Z4PositionSampleData {
public:
    static constexpr bool kUnitLength = false;
};
class Z4NormalSampleData {
public:
    static constexpr bool kUnitLength = true;
};
META_TYPE_NAME(Z4PositionSampleData, "class Z4PositionSampleData");
META_TYPE_NAME(Z4NormalSampleData, "class Z4NormalSampleData");
META_TYPE_NAME(Z4HeapAllocator, "class Z4HeapAllocator");

// What every vertex sample type shares: one counted reference to a block of samples (null is a
// valid value: no samples). Copying a sample shares the block.
class Z4VertexBufferSampleBase {
public:
    // The output first refers to a's block; when x is above 0.999999 and a is null it refers to
    // b's block instead (shared, not copied). Otherwise the output's block is made its own and
    // blended toward b's samples by x (a null b leaves it as it is). out must be neither a nor b.
    static void Interpolate(const Ptr<Z4VertexSampleDataBase>& a, const Ptr<Z4VertexSampleDataBase>& b, float x,
                            Ptr<Z4VertexSampleDataBase>& out);

    // What a curve segment of vertex samples gives, whatever its parameter: its first point in a
    // block of the output's own (a null point gives an empty block), every sample scaled to unit
    // length with unitLength. When no block can be had the output shares the point's.
    static void EvaluateCurve(const Ptr<Z4VertexSampleDataBase>& first, bool unitLength,
                              Ptr<Z4VertexSampleDataBase>& out);

    // Operation eMetaOpSerialize of every vertex sample type: the block is made the sample's own (a null
    // sample receives an empty one), then written or read by operation eMetaOpSerialize of
    // Z4VertexSampleDataBase. A sample that cannot be given a block fails a reading stream.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    bool operator==(const Z4VertexBufferSampleBase& other) const { return mpData == other.mpData; }

    Ptr<Z4VertexSampleDataBase> mpData;
};

// A vertex sample value of kind TData whose long-lived blocks come from TAllocator: the value type
// of vertex keys and their mixers. Its description ("class Z4VertexBufferSample<class
// Z4NormalSampleData,class Z4HeapAllocator>") has no member and operation eMetaOpSerialize.
template <class TData, class TAllocator> class Z4VertexBufferSample : public Z4VertexBufferSampleBase {
public:
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<Z4VertexBufferSample> b(description);
        b.template Operation<eMetaOpSerialize>(&Z4VertexBufferSampleBase::MetaOperation_Serialize);
    }
};

template <class TData, class TAllocator> struct MetaTypeName<Z4VertexBufferSample<TData, TAllocator>> {
    static constexpr auto kName =
        MetaTemplateName("class Z4VertexBufferSample", MetaTypeName<TData>::kName, MetaTypeName<TAllocator>::kName);
};
