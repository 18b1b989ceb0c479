// Stored forms of keyed values of every type: the layout the default walk writes, the fixed
// read of a matching layout and the reciprocals it derives.
#include "KeyframedTestValues.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/StreamTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using testing::HasSubstr;

namespace {

using Key = KeyframedValueInterface;

template <class T> using KeyedStreams = KeyedTypeFixture<T>;
TYPED_TEST_SUITE(KeyedStreams, AllKeyedTypes);

std::string SymbolForm(const char* text) {
    return LE64(Symbol(text).GetCRC()) + LE32(0);
}

template <class T> void ExpectSameKeys(const KeyframedValue<T>& actual, const KeyframedValue<T>& expected) {
    using V = KeyValues<T>;
    EXPECT_EQ(actual.mName, expected.mName);
    EXPECT_EQ(actual.mFlags, expected.mFlags);
    EXPECT_TRUE(V::Equal(actual.mMinVal, expected.mMinVal));
    EXPECT_TRUE(V::Equal(actual.mMaxVal, expected.mMaxVal));
    ASSERT_EQ(actual.mSamples.GetSize(), expected.mSamples.GetSize());
    for (std::int32_t i = 0; i < actual.mSamples.GetSize(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual.mSamples[i].mTime, expected.mSamples[i].mTime);
        EXPECT_EQ(actual.mSamples[i].mRecipTimeToNextSample, expected.mSamples[i].mRecipTimeToNextSample);
        EXPECT_EQ(actual.mSamples[i].mbInterpolateToNextKey, expected.mSamples[i].mbInterpolateToNextKey);
        EXPECT_EQ(actual.mSamples[i].mTangentMode, expected.mSamples[i].mTangentMode);
        EXPECT_TRUE(V::Equal(actual.mSamples[i].mValue, expected.mSamples[i].mValue));
    }
}

// Float keys at the times, values 0, 1, 2...
KeyframedValue<float> FloatKeys(std::initializer_list<float> times) {
    KeyframedValue<float> value;
    float v = 0.0f;
    for (float time : times)
        AddKey(value, time, Key::eTangentKnot, v++);
    return value;
}

} // namespace

TYPED_TEST(KeyedStreams, AWrittenValueReadsBackEveryFieldThroughTheFixedLayout) {
    using V = KeyValues<TypeParam>;
    ObjectStreams streams;
    KeyframedValue<TypeParam> source;
    source.mName = Symbol("jaw");
    source.mFlags = 0xFF012020;
    source.mMinVal = V::A();
    source.mMaxVal = V::C();
    AddKeys(source, {{0.25f, V::B()}, {1.0f, V::A()}, {1.0f, V::C()}, {3.5f, V::B()}}, Key::eTangentSmooth);
    source.mSamples[0].mTangentMode = Key::eTangentKnot;
    source.mSamples[2].mbInterpolateToNextKey = false;
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    KeyframedValue<TypeParam> read;
    AddKeys(read, {{9.0f, V::C()}}, Key::eTangentFlat); // replaced by the read
    const ObjectStreams::Read result = streams.ReadBack(read, written);
    ASSERT_EQ(result.mResult, eMetaOp_Succeed);
    EXPECT_EQ(result.mErrorFlags, 0u);
    ExpectSameKeys(read, source);

    // The fixed read trusts the matching layout and never looks at the size words: a wrong one
    // around the value side (which the member walk would refuse) changes nothing.
    std::string body = written.mFile.mBody;
    body.replace(0, 4, LE32(4));
    KeyframedValue<TypeParam> again;
    const ObjectStreams::Read reread = streams.ReadInto(again, body, written.mFile.mClasses);
    ASSERT_EQ(reread.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reread.mErrorFlags, 0u);
    ExpectSameKeys(again, source);
}

TYPED_TEST(KeyedStreams, TheReciprocalIsNeitherStoredNorInTheVersion) {
    using Sample = typename KeyframedValue<TypeParam>::Sample;
    const SerializedVersionInfo* info = GetMetaClassDescription<Sample>()->GetVersionInfo();
    ASSERT_NE(info, nullptr);
    std::vector<std::string> stored;
    for (const SerializedVersionInfo::MemberDesc& m : info->mMembers)
        stored.push_back(std::string(m.mName));
    EXPECT_EQ(stored, (std::vector<std::string>{"mTime", "mbInterpolateToNextKey", "mTangentMode", "mValue"}));
}

namespace {

// A key record like a float key's without the reciprocal, and one with it stored.
struct BareFloatKey {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<BareFloatKey> b(description);
        b.Member<&BareFloatKey::mTime>("mTime");
        b.Member<&BareFloatKey::mbInterpolateToNextKey>("mbInterpolateToNextKey");
        b.Member<&BareFloatKey::mTangentMode>("mTangentMode");
        b.Member<&BareFloatKey::mValue>("mValue");
    }
    float mTime = 0.0f;
    bool mbInterpolateToNextKey = true;
    int mTangentMode = 0;
    float mValue = 0.0f;
};
struct StoredReciprocalKey : BareFloatKey {
    static void RegisterMetaClass(MetaClassDescription* description) {
        BareFloatKey::RegisterMetaClass(description);
        MetaClassBuilder<StoredReciprocalKey> b(description);
        b.Member<&StoredReciprocalKey::mRecipTimeToNextSample>("mRecipTimeToNextSample");
    }
    float mRecipTimeToNextSample = 1.0f;
};

} // namespace
META_TYPE_NAME(BareFloatKey, "struct BareFloatKey");
META_TYPE_NAME(StoredReciprocalKey, "struct StoredReciprocalKey");

TEST(KeyframedValueStream, TheSampleVersionIsThatOfTheStoredFieldsAlone) {
    const std::uint32_t sample =
        GetMetaClassDescription<KeyframedValue<float>::Sample>()->GetVersionInfo()->mVersionCrc;
    EXPECT_EQ(sample, GetMetaClassDescription<BareFloatKey>()->GetVersionInfo()->mVersionCrc);
    EXPECT_NE(sample, GetMetaClassDescription<StoredReciprocalKey>()->GetVersionInfo()->mVersionCrc);
}

TEST(KeyframedValueStream, ValuesWithoutSizeBlocksOfTheirOwnStoreNoSizeWord) {
    ObjectStreams streams;
    KeyframedValue<Vector3> value;
    value.mName = Symbol("root");
    value.mFlags = 0x04000000;
    value.mMaxVal = {1.0f, 2.0f, 3.0f};
    AddKey(value, 0.5f, Key::eTangentFlat, Vector3(4.0f, 5.0f, 6.0f));
    value.mSamples[0].mRecipTimeToNextSample = 9.0f;
    const ObjectStreams::Written written = streams.Write(value);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string expected =
        Block(Block(SymbolForm("root") + LE32(0x04000000))) // value side
        + F32(0.0f) + F32(0.0f) + F32(0.0f)                 // mMinVal
        + F32(1.0f) + F32(2.0f) + F32(3.0f)                 // mMaxVal
        + Block(LE32(1) + F32(0.5f) + "1" + LE32(Key::eTangentFlat) + F32(4.0f) + F32(5.0f) + F32(6.0f));
    EXPECT_EQ(written.mFile.mBody, expected);
}

TEST(KeyframedValueStream, HandlesStoreASizeWordBeforeEachValue) {
    ObjCacheMgr cache;
    ObjectStreams streams;
    KeyframedValue<TextureHandle> value;
    value.mMinVal = TextureHandle(String("a.d3dtx"));
    AddKey(value, 1.0f, Key::eTangentKnot, TextureHandle(String("b.d3dtx")));
    const ObjectStreams::Written written = streams.Write(value);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string expected = Block(Block(SymbolForm("") + LE32(0))) + Block(Text("a.d3dtx")) + Block(Text("")) +
                                 Block(LE32(1) + F32(1.0f) + "1" + LE32(Key::eTangentKnot) + Block(Text("b.d3dtx")));
    EXPECT_EQ(written.mFile.mBody, expected);
}

TEST(KeyframedValueStream, StreamsWithoutSizeBlocksReadWithoutThem) {
    ObjCacheMgr cache;
    ObjectStreams streams;
    streams.mFiles.mbSections = false;
    const std::vector<StreamClass> classes = {CurrentClass(GetMetaClassDescription<KeyframedValue<TextureHandle>>())};
    const std::string body = SymbolForm("eyes") + LE32(0x20) + Text("a.d3dtx") + Text("b.d3dtx") + LE32(2) + F32(0.0f) +
                             "1" + LE32(Key::eTangentKnot) + Text("c.d3dtx") + F32(2.0f) + "0" +
                             LE32(Key::eTangentFlat) + Text("d.d3dtx");
    KeyframedValue<TextureHandle> read;
    const ObjectStreams::Read result = streams.ReadInto(read, body, classes);
    ASSERT_EQ(result.mResult, eMetaOp_Succeed);
    EXPECT_EQ(result.mErrorFlags, 0u);
    EXPECT_EQ(result.mConsumed, body.size());
    EXPECT_EQ(read.mName, Symbol("eyes"));
    EXPECT_EQ(read.mMaxVal.GetObjectName(), "b.d3dtx");
    ASSERT_EQ(read.mSamples.GetSize(), 2);
    EXPECT_EQ(read.mSamples[0].mValue.GetObjectName(), "c.d3dtx");
    EXPECT_EQ(read.mSamples[0].mRecipTimeToNextSample, 0.5f);
    EXPECT_FALSE(read.mSamples[1].mbInterpolateToNextKey);
    EXPECT_EQ(read.mSamples[1].mTangentMode, Key::eTangentFlat);
    EXPECT_EQ(read.mSamples[1].mValue.GetObjectName(), "d.d3dtx");
}

TEST(KeyframedValueStream, TheFixedReadDerivesTheReciprocals) {
    struct Case {
        std::vector<float> times;
        std::vector<float> reciprocals;
    };
    const Case cases[] = {
        {{0.0f, 0.5f, 0.5f, 2.0f}, {2.0f, 0.0f, 1.0f / 1.5f, 1.0f}},
        {{0.0f, 0.0001f}, {0.0f, 1.0f}},
        {{0.0f, 0.0002f}, {1.0f / 0.0002f, 1.0f}},
        {{3.0f, 1.0f, 2.0f}, {0.0f, 1.0f, 1.0f}},
        {{4.0f}, {1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times.size());
        ObjectStreams streams;
        KeyframedValue<float> source;
        for (float time : c.times)
            AddKey(source, time, Key::eTangentKnot, time);
        const ObjectStreams::Written written = streams.Write(source);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);
        KeyframedValue<float> read;
        const ObjectStreams::Read result = streams.ReadBack(read, written);
        ASSERT_EQ(result.mResult, eMetaOp_Succeed);
        ASSERT_EQ(read.mSamples.GetSize(), static_cast<std::int32_t>(c.reciprocals.size()));
        for (std::size_t i = 0; i < c.reciprocals.size(); ++i)
            EXPECT_FLOAT_EQ(read.mSamples[static_cast<std::int32_t>(i)].mRecipTimeToNextSample, c.reciprocals[i]) << i;
    }
    // 0.0001 s after the first key: the lower key holds over the gap.
    KeyframedValue<float> close = FloatKeys({0.0f, 0.0001f});
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(close);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    KeyframedValue<float> read;
    const ObjectStreams::Read result = streams.ReadBack(read, written);
    ASSERT_EQ(result.mResult, eMetaOp_Succeed);
    ComputedValue<float> record;
    read.ComputeValue(&record, 0.00009f, 1.0f);
    EXPECT_EQ(record.mValue, 0.0f);
}

TEST(KeyframedValueStream, NoKeysStoredLeavesTheKeysAsTheyWere) {
    ObjectStreams streams;
    KeyframedValue<float> empty;
    empty.mName = Symbol("x");
    const ObjectStreams::Written written = streams.Write(empty);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    KeyframedValue<float> read = FloatKeys({1.0f, 2.0f});
    const ObjectStreams::Read result = streams.ReadBack(read, written);
    ASSERT_EQ(result.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mName, Symbol("x"));
    ASSERT_EQ(read.mSamples.GetSize(), 2);
    EXPECT_EQ(read.mSamples[1].mTime, 2.0f);
    EXPECT_EQ(read.mSamples[1].mValue, 1.0f);
}

TEST(KeyframedValueStream, AnInterpolationByteOtherThanTheTrueByteReadsFalse) {
    ObjectStreams streams;
    KeyframedValue<float> source = FloatKeys({0.0f});
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    std::string body = written.mFile.mBody;
    const std::size_t flag = body.size() - 4 - 4 - 1; // then the mode and the value
    ASSERT_EQ(body[flag], '1');
    for (char stored : {'1', '0', 'T', '\x01', 't'}) {
        SCOPED_TRACE(static_cast<int>(stored));
        body[flag] = stored;
        KeyframedValue<float> read;
        const ObjectStreams::Read result = streams.ReadInto(read, body, written.mFile.mClasses);
        EXPECT_EQ(result.mResult, eMetaOp_Succeed);
        ASSERT_EQ(read.mSamples.GetSize(), 1);
        EXPECT_EQ(read.mSamples[0].mbInterpolateToNextKey, stored == '1');
    }
}

TEST(KeyframedValueStream, ACountTheDataCannotHoldFailsBeforeAllocating) {
    ObjectStreams streams;
    KeyframedValue<float> source = FloatKeys({0.0f, 1.0f});
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    std::string body = written.mFile.mBody;
    // The count follows the value side, the range (two floats) and the size word of the keys.
    const std::size_t count = Block(Block(SymbolForm("") + LE32(0))).size() + 8 + 4;
    ASSERT_EQ(body.substr(count, 4), LE32(2));
    for (std::uint32_t hostile : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(hostile);
        body.replace(count, 4, LE32(hostile));
        ConsoleRecorder console;
        KeyframedValue<float> read;
        const ObjectStreams::Read result = streams.ReadInto(read, body, written.mFile.mClasses);
        EXPECT_EQ(result.mResult, eMetaOp_Fail);
        EXPECT_NE(result.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_TRUE(read.IsEmpty());
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_THAT(console.Lines()[0].text, HasSubstr("keys of \"KeyframedValue<float>\" cannot fit"));
    }
}

TEST(KeyframedValueStream, ATruncatedValueFailsTheRead) {
    ObjectStreams streams;
    KeyframedValue<float> source = FloatKeys({0.0f, 1.0f});
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string body = written.mFile.mBody;
    ConsoleRecorder console;
    KeyframedValue<float> read;
    const ObjectStreams::Read result = streams.ReadInto(read, body.substr(0, body.size() - 2), written.mFile.mClasses);
    EXPECT_EQ(result.mResult, eMetaOp_Fail);
    EXPECT_NE(result.mErrorFlags & kMetaStreamErrorFailed, 0u);
    EXPECT_EQ(console.Lines().size(), 1u);
}

TEST(KeyframedValueStream, ALayoutTheFileDoesNotListOrAnotherVersionGoesToTheMemberWalk) {
    ObjectStreams streams;
    KeyframedValue<float> source = FloatKeys({0.0f, 1.0f});
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    {
        ConsoleRecorder console;
        KeyframedValue<float> read;
        const ObjectStreams::Read result = streams.ReadInto(read, written.mFile.mBody, {});
        EXPECT_EQ(result.mResult, eMetaOp_Fail);
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_THAT(console.Lines()[0].text, HasSubstr("Version information \"KeyframedValue<float>\" not found"));
    }
    {
        std::vector<StreamClass> classes = written.mFile.mClasses;
        const std::uint64_t hash = GetMetaClassDescription<KeyframedValue<float>>()->mHash;
        for (StreamClass& c : classes) {
            if (c.mHash == hash)
                c.mVersionCrc ^= 1;
        }
        ConsoleRecorder console;
        KeyframedValue<float> read;
        const ObjectStreams::Read result = streams.ReadInto(read, written.mFile.mBody, classes);
        EXPECT_EQ(result.mResult, eMetaOp_Fail);
        // The walk first looks for the stored layout's description file.
        ASSERT_EQ(console.Lines().size(), 2u);
        EXPECT_THAT(console.Lines()[0].text, HasSubstr("Unable to open \"KeyframedValue_float_("));
        EXPECT_THAT(console.Lines()[1].text, HasSubstr("Older layout of \"KeyframedValue<float>\""));
    }
}
