#include "animation/Z4VertexBufferSample.h"

#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <algorithm>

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

void Z4VertexBufferSampleBase::EvaluateCatmullRom(const Ptr<Z4VertexSampleDataBase> (&points)[4], float t,
                                                  bool unitLength, Ptr<Z4VertexSampleDataBase>& out) {
    std::int32_t counts[4];
    std::int32_t count = 0;
    for (int k = 0; k < 4; ++k) {
        const Z4VertexSampleDataBase* point = points[k].Get();
        counts[k] = point != nullptr && point->HoldsVectors() ? point->mNumVerts : 0;
        count = std::max(count, counts[k]);
    }
    Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::Create(Z4VertexSampleDataBase::GetHeapAllocator());
    Ptr<Z4VertexSampleDataBase> result(block);
    if (block == nullptr || !block->Resize(count)) {
        out = points[1];
        return;
    }
    t = std::clamp(t, 0.0f, 1.0f);
    for (std::int32_t i = 0; i < count; ++i) {
        float p[4][3];
        for (int k = 0; k < 4; ++k) {
            const Vector3 v = i < counts[k] ? points[k]->GetVector(i) : Vector3();
            p[k][0] = v.x;
            p[k][1] = v.y;
            p[k][2] = v.z;
        }
        float r[3];
        for (int c = 0; c < 3; ++c) {
            const float ca = -0.5f * p[0][c] + 1.5f * p[1][c] - 1.5f * p[2][c] + 0.5f * p[3][c];
            const float cb = p[0][c] - 2.5f * p[1][c] + 2.0f * p[2][c] - 0.5f * p[3][c];
            const float cc = -0.5f * p[0][c] + 0.5f * p[2][c];
            const float cd = p[1][c];
            r[c] = ((ca * t + cb) * t + cc) * t + cd;
        }
        block->SetVector(i, {r[0], r[1], r[2]});
    }
    if (unitLength)
        block->NormalizeSamples();
    out = std::move(result);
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
