// Serialising an animated value through its root, and the sample arrays of keyed values.
#include "AnimationTestSupport.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleVector3Value.h"
#include "containers/DCArray.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes value through AnimationValueInterfaceBase::Serialize and answers the file's body.
std::string WriteThroughRoot(AnimationValueInterfaceBase& value) {
    {
        MetaStream stream;
        EXPECT_TRUE(stream.Open("mem/root.bin", MetaStream::eModeWrite));
        EXPECT_EQ(value.Serialize(stream), eMetaOp_Succeed);
        EXPECT_TRUE(stream.Close());
    }
    return ReadStreamFile("root.bin").mBody;
}

TEST(AnimationValueInterfaceBase, SerializeWritesTheMostDerivedTypeFromTheRoot) {
    ObjectStreams streams;

    // A keyed value's root is not at the object's start.
    KeyedNormals keyed;
    keyed.mName = Symbol("jaw");
    AddKey(keyed, 0.5f, KeyframedValueInterface::eTangentKnot, MakeSample<NormalSample>({{1.0f, 2.0f, 3.0f}}));
    AnimationValueInterfaceBase& keyedRoot = keyed;
    ASSERT_NE(static_cast<void*>(&keyedRoot), static_cast<void*>(&keyed));
    ObjectStreams::Written written = streams.Write(keyed);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(WriteThroughRoot(keyedRoot), written.mFile.mBody);

    SingleVector3Value single;
    single.mValue = {0.5f, -1.0f, 2.0f};
    written = streams.Write(single);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(WriteThroughRoot(single), written.mFile.mBody);
}

TEST(SingleValues, AValueCutShortFailsTheStreamAndAnswersFailure) {
    const std::string cuts[] = {"", std::string("\x01\x02", 2), LE32(0xFFFFFFFF) + F32(1.0f)};
    for (const std::string& body : cuts) {
        SCOPED_TRACE(body.size());
        ObjectStreams streams;
        SingleVector3Value vector;
        const ObjectStreams::Read reading = streams.ReadInto(vector, body);
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_EQ(reading.mErrorFlags, kMetaStreamErrorFailed);
    }
    for (const std::string& body : {std::string(), std::string("\x01\x02\x03", 3)}) {
        SCOPED_TRACE(body.size());
        ObjectStreams streams;
        SingleQuaternionValue quaternion;
        const ObjectStreams::Read reading = streams.ReadInto(quaternion, body);
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_EQ(reading.mErrorFlags, kMetaStreamErrorFailed);
    }
}

template <class Keyed> void ExpectDefaultSampleAdded() {
    DCArray<typename Keyed::Sample> samples;
    typename Keyed::Sample key;
    key.mTime = 2.0f;
    key.mRecipTimeToNextSample = 0.25f;
    key.mbInterpolateToNextKey = false;
    key.mTangentMode = KeyframedValueInterface::eTangentSmooth;
    key.mValue = MakeSample<decltype(key.mValue)>({{1.0f, 1.0f, 1.0f}});
    samples.AddElement(0, nullptr, &key, nullptr);
    samples.AddElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(samples.GetSize(), 2);
    EXPECT_EQ(samples[0].mTime, 0.0f);
    EXPECT_EQ(samples[0].mRecipTimeToNextSample, 1.0f);
    EXPECT_TRUE(samples[0].mbInterpolateToNextKey);
    EXPECT_EQ(samples[0].mTangentMode, 0);
    EXPECT_EQ(samples[0].mValue.mpData.Get(), nullptr);
    EXPECT_EQ(samples[1].mTime, 2.0f);
    EXPECT_EQ(Vectors(samples[1].mValue).size(), 1u);
}

TEST(KeyframedSampleArrays, AddingWithoutValueGivesTheDefaultKey) {
    {
        SCOPED_TRACE("normals");
        ExpectDefaultSampleAdded<KeyedNormals>();
    }
    {
        SCOPED_TRACE("positions");
        ExpectDefaultSampleAdded<KeyedPositions>();
    }
}

} // namespace
