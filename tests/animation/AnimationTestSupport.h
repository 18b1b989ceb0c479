#pragma once

#include "animation/KeyframedValue.h"
#include "animation/Z4VertexBufferSample.h"
#include "animation/Z4VertexSampleDataBase.h"
#include "core/math/Vector3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
using NormalSample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;
using KeyedPositions = KeyframedValue<PositionSample>;
using KeyedNormals = KeyframedValue<NormalSample>;

// A block of its own holding the vectors, referred to by the returned pointer alone.
template <class Vectors3> Ptr<Z4VertexSampleDataBase> MakeBlockOf(const Vectors3& vectors) {
    Ptr<Z4VertexSampleDataBase> block(Z4VertexSampleDataBase::Create(Z4VertexSampleDataBase::GetHeapAllocator()));
    block->Resize(static_cast<std::int32_t>(vectors.size()));
    std::int32_t i = 0;
    for (const Vector3& v : vectors)
        block->SetVector(i++, v);
    return block;
}
inline Ptr<Z4VertexSampleDataBase> MakeBlock(std::initializer_list<Vector3> vectors) {
    return MakeBlockOf(vectors);
}

template <class Sample> Sample MakeSample(std::initializer_list<Vector3> vectors) {
    Sample sample;
    sample.mpData = MakeBlock(vectors);
    return sample;
}

// The vectors of a block; empty for null.
inline std::vector<Vector3> Vectors(const Z4VertexSampleDataBase* block) {
    std::vector<Vector3> vectors;
    if (block == nullptr)
        return vectors;
    for (std::int32_t i = 0; i < block->mNumVerts; ++i)
        vectors.push_back(block->GetVector(i));
    return vectors;
}
inline std::vector<Vector3> Vectors(const Z4VertexBufferSampleBase& sample) {
    return Vectors(sample.mpData.Get());
}

inline void ExpectVectorsNear(const std::vector<Vector3>& actual, const std::vector<Vector3>& expected,
                              float tolerance = 1e-5f) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance);
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance);
        EXPECT_NEAR(actual[i].z, expected[i].z, tolerance);
    }
}

// Appends a key.
template <class T> void AddKey(KeyframedValue<T>& value, float time, std::int32_t tangentMode, const T& sample) {
    auto* key = value.mSamples.AddNewElement();
    key->mTime = time;
    key->mTangentMode = tangentMode;
    key->mValue = sample;
}
