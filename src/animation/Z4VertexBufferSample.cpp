#include "animation/Z4VertexBufferSample.h"

#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

void Z4VertexBufferSampleBase::Interpolate(const Ptr<Z4VertexSampleDataBase>& a, const Ptr<Z4VertexSampleDataBase>& b,
                                           float x, Ptr<Z4VertexSampleDataBase>& out) {
    out = a;
    if (x > 0.999999f && a.Get() == nullptr) {
        out = b;
        return;
    }
    Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::MakeUnique(out);
    if (block != nullptr && b.Get() != nullptr)
        block->Lerp(*b, x);
}

void Z4VertexBufferSampleBase::EvaluateCurve(const Ptr<Z4VertexSampleDataBase>& first, bool unitLength,
                                             Ptr<Z4VertexSampleDataBase>& out) {
    out = first;
    Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::MakeUnique(out);
    if (block != nullptr && unitLength)
        block->NormalizeSamples();
}

MetaOpResult Z4VertexBufferSampleBase::MetaOperation_Serialize(void* object, MetaClassDescription*,
                                                               MetaMemberDescription*, void* userData) {
    auto* sample = static_cast<Z4VertexBufferSampleBase*>(object);
    auto& stream = *static_cast<MetaStream*>(userData);
    MetaClassDescription* blockType = GetMetaClassDescription<Z4VertexSampleDataBase>();
    Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::MakeUnique(sample->mpData);
    if (block == nullptr) {
        if (stream.IsWrite()) {
            // Writing only reads the block, so a shared one (or an empty header) still writes.
            Z4VertexSampleDataBase empty;
            Z4VertexSampleDataBase* source = sample->mpData.Get() != nullptr ? sample->mpData.Get() : &empty;
            return Meta::PerformSerialize(source, blockType, nullptr, stream);
        }
        stream.Fail("no memory for a vertex sample block");
        return eMetaOp_Fail;
    }
    return Meta::PerformSerialize(block, blockType, nullptr, stream);
}
