// The array of keyframe samples of per-vertex normals: default samples, shared sample blocks
// across growth and removal, and the stored form without the reciprocal.
#include "AnimationTestSupport.h"
#include "animation/KeyframedValue.h"
#include "containers/DCArray.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Sample = KeyedNormals::Sample;
using Samples = DCArray<Sample>;

// Samples at times 0, 1, 2, ... all sharing block.
Samples SharedSamples(int count, int capacity, const Ptr<Z4VertexSampleDataBase>& block) {
    Samples samples;
    samples.Reallocate(capacity);
    for (int i = 0; i < count; ++i) {
        Sample* sample = samples.AddNewElement();
        sample->mTime = static_cast<float>(i);
        sample->mValue.mpData = block;
    }
    return samples;
}

} // namespace

TEST(NormalSampleArray, ANewSampleHasTheDefaultFields) {
    Samples samples;
    static_cast<ContainerInterface&>(samples).AddElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(samples.GetSize(), 1);
    EXPECT_EQ(samples[0].mTime, 0.0f);
    EXPECT_EQ(samples[0].mRecipTimeToNextSample, 1.0f);
    EXPECT_TRUE(samples[0].mbInterpolateToNextKey);
    EXPECT_EQ(samples[0].mTangentMode, 0);
    EXPECT_EQ(samples[0].mValue.mpData.Get(), nullptr);
    EXPECT_EQ(samples.GetContainerDataClassDescription()->GetTypeName(),
              "KeyframedValue<Z4VertexBufferSample<Z4NormalSampleData,Z4HeapAllocator>>::Sample");
}

TEST(NormalSampleArray, GrowingKeepsTheSharedBlocksCount) {
    Ptr<Z4VertexSampleDataBase> block = MakeBlock({{0.0f, 1.0f, 0.0f}});
    Samples samples = SharedSamples(5, 5, block);
    ASSERT_EQ(block->mRefCount, 6);
    ASSERT_EQ(samples.GetCapacity(), 5);
    samples.AddNewElement();
    EXPECT_EQ(samples.GetCapacity(), 10);
    EXPECT_EQ(block->mRefCount, 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(samples[i].mValue.mpData.Get(), block.Get());
}

TEST(NormalSampleArray, RemovingAndClearingReleaseOneReferencePerSample) {
    Ptr<Z4VertexSampleDataBase> block = MakeBlock({{1.0f, 0.0f, 0.0f}});
    Samples samples = SharedSamples(3, 4, block);
    ASSERT_EQ(block->mRefCount, 4);
    samples.RemoveElement(0);
    EXPECT_EQ(block->mRefCount, 3);
    ASSERT_EQ(samples.GetSize(), 2);
    EXPECT_EQ(samples[0].mTime, 1.0f);
    samples.ClearElements();
    EXPECT_EQ(block->mRefCount, 1);

    // A copy of the array takes one reference per sample; destroying it gives them back.
    Samples more = SharedSamples(2, 2, block);
    {
        Samples copy(more);
        EXPECT_EQ(block->mRefCount, 5);
    }
    EXPECT_EQ(block->mRefCount, 3);
}

TEST(NormalSampleArray, ReadSamplesTakeTheDefaultReciprocal) {
    ObjectStreams streams;
    Samples source = SharedSamples(2, 2, MakeBlock({{0.0f, 0.0f, 1.0f}}));
    source[0].mRecipTimeToNextSample = 9.0f;
    source[1].mRecipTimeToNextSample = 0.0f;
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    Samples read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    ASSERT_EQ(read.GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].mTime, static_cast<float>(i));
        EXPECT_EQ(read[i].mRecipTimeToNextSample, 1.0f);
        ExpectVectorsNear(Vectors(read[i].mValue), {{0.0f, 0.0f, 1.0f}}, 0.0f);
    }
}
