// Stored forms of the animated values in meta streams.
#include "AnimationTestSupport.h"
#include "animation/CompressedVertexNormalKeys.h"
#include "animation/KeyframedValue.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleVector3Value.h"
#include "core/Symbol.h"
#include "meta/MathTypes.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using testing::HasSubstr;

namespace {

using Key = KeyframedValueInterface;

// The stored form of a sample block.
std::string BlockForm(std::initializer_list<float> components) {
    return LE32(static_cast<std::uint32_t>(components.size() / 3)) + LE32(12) + F32s(components);
}

KeyedNormals Jaw() {
    KeyedNormals value;
    value.mName = Symbol("jaw");
    value.mFlags = 0x40010020;
    value.mMaxVal = MakeSample<NormalSample>({{0.0f, 1.0f, 0.0f}});
    AddKey(value, 0.5f, Key::eTangentKnot, MakeSample<NormalSample>({{1.0f, 0.0f, 0.0f}}));
    AddKey(value, 1.25f, Key::eTangentFlat, NormalSample());
    AddKey(value, 3.25f, Key::eTangentSmooth, MakeSample<NormalSample>({{0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.0f}}));
    value.mSamples[1].mbInterpolateToNextKey = false;
    return value;
}

} // namespace

TEST(KeyframedValueStream, AKeyStoresTimeInterpolationFlagModeAndValueOnly) {
    ObjectStreams streams;
    KeyedNormals value;
    value.mName = Symbol("jaw");
    value.mFlags = 0x10020;
    value.mMaxVal = MakeSample<NormalSample>({{0.0f, 1.0f, 0.0f}});
    AddKey(value, 0.5f, Key::eTangentKnot, MakeSample<NormalSample>({{1.0f, 2.0f, 3.0f}}));
    value.mSamples[0].mRecipTimeToNextSample = 9.0f;
    const ObjectStreams::Written written = streams.Write(value);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    const std::string expected =
        Block(Block(StoredSymbol("jaw") + LE32(0x10020))) // value side: name, flags
        + Block(BlockForm({}))                            // mMinVal: a null sample stores an empty block
        + Block(BlockForm({0.0f, 1.0f, 0.0f}))            // mMaxVal
        + Block(LE32(1)                                   // mSamples: count
                + F32(0.5f) + "1" + LE32(Key::eTangentKnot) + Block(BlockForm({1.0f, 2.0f, 3.0f})));
    EXPECT_EQ(written.mFile.mBody, expected);
}

TEST(KeyframedValueStream, RoundTripsEveryStoredFieldAndDerivesTheReciprocals) {
    ObjectStreams streams;
    KeyedNormals source = Jaw();
    ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    KeyedNormals read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    EXPECT_EQ(read.mName, Symbol("jaw"));
    EXPECT_EQ(read.mFlags, 0x40010020u);
    EXPECT_EQ(Vectors(read.mMinVal).size(), 0u);
    ExpectVectorsNear(Vectors(read.mMaxVal), {{0.0f, 1.0f, 0.0f}}, 0.0f);
    ASSERT_EQ(read.mSamples.GetSize(), 3);
    const float times[] = {0.5f, 1.25f, 3.25f};
    const std::int32_t modes[] = {Key::eTangentKnot, Key::eTangentFlat, Key::eTangentSmooth};
    const bool interpolate[] = {true, false, true};
    const float reciprocals[] = {1.0f / 0.75f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.mSamples[i].mTime, times[i]);
        EXPECT_EQ(read.mSamples[i].mTangentMode, modes[i]);
        EXPECT_EQ(read.mSamples[i].mbInterpolateToNextKey, interpolate[i]);
        EXPECT_FLOAT_EQ(read.mSamples[i].mRecipTimeToNextSample, reciprocals[i]);
    }
    ExpectVectorsNear(Vectors(read.mSamples[0].mValue), {{1.0f, 0.0f, 0.0f}}, 0.0f);
    EXPECT_EQ(Vectors(read.mSamples[1].mValue).size(), 0u);
    ExpectVectorsNear(Vectors(read.mSamples[2].mValue), {{0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.0f}}, 0.0f);

    // Written again, the value gives the same file.
    const std::string first = written.mFile.mBody;
    written = streams.Write(read);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, first);
}

TEST(KeyframedValueStream, AnInterpolationByteOtherThanOneReadsAsFalse) {
    ObjectStreams streams;
    KeyedNormals source;
    AddKey(source, 0.0f, Key::eTangentKnot, NormalSample());
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    std::string body = written.mFile.mBody;
    // The last key ends with its flag byte, its mode and its value's block.
    const std::size_t flag = body.size() - Block(BlockForm({})).size() - 4 - 1;
    ASSERT_EQ(body[flag], '1');
    for (char stored : {'1', '0', 'T', '\x01'}) {
        SCOPED_TRACE(static_cast<int>(stored));
        body[flag] = stored;
        KeyedNormals read;
        const ObjectStreams::Read reading = streams.ReadInto(read, body, written.mFile.mClasses);
        EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
        ASSERT_EQ(read.mSamples.GetSize(), 1);
        EXPECT_EQ(read.mSamples[0].mbInterpolateToNextKey, stored == '1');
    }
}

TEST(KeyframedValueStream, ADamagedKeyCountFailsTheRead) {
    ObjectStreams streams;
    KeyedNormals source = Jaw();
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    std::string body = written.mFile.mBody;
    // The count follows the size word of "mSamples": find it after min and max.
    const std::size_t count = Block(Block(StoredSymbol("jaw") + LE32(0))).size() + Block(BlockForm({})).size() +
                              Block(BlockForm({0.0f, 1.0f, 0.0f})).size() + 4;
    ASSERT_EQ(body.substr(count, 4), LE32(3));
    body.replace(count, 4, LE32(0x7FFFFFFF));
    ConsoleRecorder console;
    KeyedNormals read;
    const ObjectStreams::Read reading = streams.ReadInto(read, body, written.mFile.mClasses);
    EXPECT_EQ(reading.mResult, eMetaOp_Fail);
    EXPECT_NE(reading.mErrorFlags & kMetaStreamErrorFailed, 0u);
    EXPECT_FALSE(console.Lines().empty());
}

TEST(SingleVector3ValueStream, WritesTheExactFormAndReadsItBack) {
    ObjectStreams streams;
    SingleVector3Value value;
    value.mName = Symbol("ignored");
    value.mValue = {0.1f, -2.5f, 1e-7f};
    const ObjectStreams::Written written = streams.Write(value);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(0xFFFFFFFF) + F32s({0.1f, -2.5f, 1e-7f}));
    SingleVector3Value read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mValue, value.mValue);
    EXPECT_TRUE(read.mName.IsEmpty()); // the base part is not stored
}

TEST(SingleVector3ValueStream, PackedWordsGiveRangedVectors) {
    struct Case {
        std::uint32_t word;
        Vector3 expected;
    };
    const std::uint32_t allOnes = 1023u | 1023u << 10 | 1023u << 20;
    const Case cases[] = {
        {0, {-1.0f, -1.0f, -1.0f}},
        {allOnes, {1.0f, 1.0f, 1.0f}},
        {1u << 30 | allOnes, {1.5f, 1.5f, 1.5f}},
        {2u << 30 | allOnes, {2.0f, 2.0f, 2.0f}},
        {2u << 30, {-2.0f, -2.0f, -2.0f}},
        // x 0, y 1023, z mid-code 511: -1 + 2 * 511 / 1023.
        {1023u << 10 | 511u << 20, {-1.0f, 1.0f, -1.0f + 2.0f * 511.0f / 1023.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ObjectStreams streams;
        SingleVector3Value read;
        const ObjectStreams::Read reading = streams.ReadInto(read, LE32(c.word));
        EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
        EXPECT_EQ(reading.mConsumed, 4u);
        EXPECT_FLOAT_EQ(read.mValue.x, c.expected.x);
        EXPECT_FLOAT_EQ(read.mValue.y, c.expected.y);
        EXPECT_FLOAT_EQ(read.mValue.z, c.expected.z);
    }
}

TEST(SingleVector3ValueStream, RangeIndexThreeFailsTheStream) {
    ConsoleRecorder console;
    ObjectStreams streams;
    SingleVector3Value read;
    read.mValue = {4.0f, 5.0f, 6.0f};
    const ObjectStreams::Read reading = streams.ReadInto(read, LE32(0xC0000000));
    EXPECT_EQ(reading.mResult, eMetaOp_Fail);
    EXPECT_NE(reading.mErrorFlags & kMetaStreamErrorFailed, 0u);
    EXPECT_EQ(read.mValue, Vector3(4.0f, 5.0f, 6.0f));
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_THAT(console.Lines()[0].text, HasSubstr("SingleVector3Value word 0xC0000000 names no range"));
}

TEST(SingleQuaternionValueStream, StoresThe32BitRotationCode) {
    ObjectStreams streams;
    SingleQuaternionValue value;
    value.mValue = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
    const ObjectStreams::Written written = streams.Write(value);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    Quaternion packed = value.mValue;
    EXPECT_EQ(written.mFile.mBody, LE32(packed.Compress32()));
    EXPECT_EQ(value.mValue, Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f));

    SingleQuaternionValue read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_NEAR(read.mValue.x, 0.0f, 1e-3f);
    EXPECT_NEAR(read.mValue.y, 0.70710677f, 1e-3f);
    EXPECT_NEAR(read.mValue.z, 0.0f, 1e-3f);
    EXPECT_NEAR(read.mValue.w, 0.70710677f, 1e-3f);
}

TEST(SingleValues, GiveTheirValueAtEveryTime) {
    SingleVector3Value value;
    value.mValue = {1.0f, 2.0f, 3.0f};
    for (float time : {-5.0f, 0.0f, 100.0f}) {
        ComputedValue<Vector3> record;
        record.mAdditiveValue = {9.0f, 9.0f, 9.0f};
        value.ComputeValue(&record, time, 0.25f);
        EXPECT_EQ(record.mValue, value.mValue);
        EXPECT_EQ(record.mAdditiveValue, Vector3(9.0f, 9.0f, 9.0f));
        EXPECT_EQ(record.mContribution, 1.0f);
    }
    SingleQuaternionValue rotation;
    rotation.mFlags = AnimationValueInterfaceBase::kValueAdditive;
    rotation.mValue = {0.0f, 0.0f, 1.0f, 0.0f};
    ComputedValue<Quaternion> record;
    record.mContribution = 0.5f;
    rotation.ComputeValue(&record, 1.0f, 1.0f);
    EXPECT_EQ(record.mAdditiveValue, rotation.mValue);
    EXPECT_EQ(record.mValue, Quaternion());
    EXPECT_EQ(record.mContribution, 0.0f);
}

TEST(CompressedKeysStream, OnlyTheBasePartIsStoredByTheDefaultWalk) {
    ObjectStreams streams;
    CompressedVertexNormalKeys keys;
    keys.mName = Symbol("face");
    keys.mFlags = 0x40000000;
    keys.mKeyCount = 12;
    const ObjectStreams::Written written = streams.Write(keys);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, Block(StoredSymbol("face") + LE32(0x40000000)));
    CompressedVertexNormalKeys read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mName, Symbol("face"));
    EXPECT_EQ(read.mFlags, 0x40000000u);
}
