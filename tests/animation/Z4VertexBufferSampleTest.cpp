// Vertex sample values: the interpolation that keyed values use, the curve, and the stored form.
#include "animation/Z4VertexBufferSample.h"
#include "AnimationTestSupport.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {} // namespace

TEST(Z4VertexBufferSample, InterpolationFromNullSharesTheTargetOnlyAboveTheThreshold) {
    const Ptr<Z4VertexSampleDataBase> none;
    const Ptr<Z4VertexSampleDataBase> b = MakeBlock({{10.0f, -20.0f, 30.0f}});
    struct Case {
        float x;
        bool shared;
    };
    // 0.9999989 and the threshold itself are not above 0.999999f.
    const Case cases[] = {{1.0f, true}, {2.0f, true}, {0.9999995f, true}, {0.999999f, false}, {0.9999989f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Ptr<Z4VertexSampleDataBase> out;
        Z4VertexBufferSampleBase::Interpolate(none, b, c.x, out);
        if (c.shared) {
            EXPECT_EQ(out.Get(), b.Get());
        } else {
            ASSERT_NE(out.Get(), nullptr);
            EXPECT_NE(out.Get(), b.Get());
            EXPECT_EQ(out->mRefCount, 1);
            ExpectVectorsNear(Vectors(out.Get()), {{10.0f * c.x, -20.0f * c.x, 30.0f * c.x}}, 0.0f);
        }
    }
}

TEST(Z4VertexBufferSample, InterpolationNeverWritesTheSourceBlocks) {
    const Ptr<Z4VertexSampleDataBase> a = MakeBlock({{1.0f, 1.0f, 1.0f}});
    const Ptr<Z4VertexSampleDataBase> b = MakeBlock({{3.0f, 5.0f, 7.0f}});
    const Ptr<Z4VertexSampleDataBase> none;
    Ptr<Z4VertexSampleDataBase> out;

    Z4VertexBufferSampleBase::Interpolate(a, b, 0.5f, out);
    ExpectVectorsNear(Vectors(out.Get()), {{2.0f, 3.0f, 4.0f}}, 0.0f);
    ExpectVectorsNear(Vectors(a.Get()), {{1.0f, 1.0f, 1.0f}}, 0.0f);
    EXPECT_EQ(a->mRefCount, 1);

    // Toward null: a private copy of a, unchanged.
    Z4VertexBufferSampleBase::Interpolate(a, none, 0.5f, out);
    EXPECT_NE(out.Get(), a.Get());
    ExpectVectorsNear(Vectors(out.Get()), {{1.0f, 1.0f, 1.0f}}, 0.0f);

    // By 2: the reflection 2 b - a.
    Z4VertexBufferSampleBase::Interpolate(a, b, 2.0f, out);
    ExpectVectorsNear(Vectors(out.Get()), {{5.0f, 9.0f, 13.0f}}, 0.0f);

    // Between two nulls: an empty block of the output's own.
    Z4VertexBufferSampleBase::Interpolate(none, none, 0.5f, out);
    ASSERT_NE(out.Get(), nullptr);
    EXPECT_EQ(out->mNumVerts, 0);
}

TEST(Z4VertexBufferSample, ACurveGivesItsFirstPointInABlockOfItsOwn) {
    const Ptr<Z4VertexSampleDataBase> first = MakeBlock({{3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}});
    Ptr<Z4VertexSampleDataBase> out;
    Z4VertexBufferSampleBase::EvaluateCurve(first, false, out);
    ASSERT_NE(out.Get(), nullptr);
    EXPECT_NE(out.Get(), first.Get());
    EXPECT_EQ(out->mRefCount, 1);
    ExpectVectorsNear(Vectors(out.Get()), {{3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}}, 0.0f);
    // Normals are scaled to unit length; a sample of no length stays as it is.
    Z4VertexBufferSampleBase::EvaluateCurve(first, true, out);
    ExpectVectorsNear(Vectors(out.Get()), {{0.6f, 0.0f, 0.8f}, {0.0f, 0.0f, 0.0f}});
    ExpectVectorsNear(Vectors(first.Get()), {{3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}}, 0.0f);
    EXPECT_EQ(first->mRefCount, 1);
    // No first point: an empty block of the output's own.
    Z4VertexBufferSampleBase::EvaluateCurve(Ptr<Z4VertexSampleDataBase>(), true, out);
    ASSERT_NE(out.Get(), nullptr);
    EXPECT_EQ(out->mNumVerts, 0);
}

TEST(Z4VertexBufferSample, SerialisingASharedBlockGivesTheWriterItsOwnCopy) {
    ObjectStreams streams;
    PositionSample writer = MakeSample<PositionSample>({{1.0f, 2.0f, 3.0f}});
    const PositionSample other = writer;
    const ObjectStreams::Written written = streams.Write(writer);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_NE(writer.mpData.Get(), other.mpData.Get());
    EXPECT_EQ(other.mpData->mRefCount, 1);
    EXPECT_EQ(writer.mpData->mRefCount, 1);
    ExpectVectorsNear(Vectors(other), {{1.0f, 2.0f, 3.0f}}, 0.0f);
    EXPECT_EQ(written.mFile.mBody, LE32(1) + LE32(12) + F32s({1.0f, 2.0f, 3.0f}));
}

TEST(Z4VertexBufferSample, ANullSampleIsStoredAsAnEmptyBlock) {
    ObjectStreams streams;
    NormalSample sample;
    const ObjectStreams::Written written = streams.Write(sample);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(0) + LE32(12));
    ASSERT_NE(sample.mpData.Get(), nullptr);
    EXPECT_EQ(sample.mpData->mNumVerts, 0);
}

TEST(Z4VertexBufferSample, ReadingReplacesOnlyTheReadersBlock) {
    ObjectStreams streams;
    PositionSample source = MakeSample<PositionSample>({{4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}});
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    PositionSample reader = MakeSample<PositionSample>({{0.0f, 0.0f, 0.0f}});
    const PositionSample keeper = reader;
    const ObjectStreams::Read reading = streams.ReadBack(reader, written);
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    ExpectVectorsNear(Vectors(reader), {{4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}}, 0.0f);
    ExpectVectorsNear(Vectors(keeper), {{0.0f, 0.0f, 0.0f}}, 0.0f);
}
