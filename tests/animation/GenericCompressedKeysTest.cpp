// CompressedKeys<T>: the stored form, where its arrays live and who frees them, the search and
// the segment rules per value type.
#include "AnimationTestSupport.h"
#include "CompressedTrackLoader.h"
#include "KeyframedTestValues.h"
#include "animation/CompressedKeys.h"
#include "core/ConsoleChannels.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "render/Z4Texture.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string GenericLE16(std::uint32_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// The stored form of keys: N, then each value's bytes and its time, then the tangent codes
// (modes - 1) four to a byte.
std::string StoredKeys(const std::vector<std::string>& values, const std::vector<float>& times,
                       const std::vector<std::int32_t>& modes) {
    std::string bytes = GenericLE16(static_cast<std::uint32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        bytes += values[i] + F32(times[i]);
    std::string codes((values.size() + 3) / 4, '\0');
    for (std::size_t i = 0; i < modes.size(); ++i)
        codes[i / 4] = static_cast<char>(codes[i / 4] | ((modes[i] - 1) << (2 * (i % 4))));
    return bytes + codes;
}

constexpr std::int32_t kStepped = KeyframedValueInterface::eTangentStepped;
constexpr std::int32_t kKnot = KeyframedValueInterface::eTangentKnot;
constexpr std::int32_t kSmooth = KeyframedValueInterface::eTangentSmooth;
constexpr std::int32_t kFlat = KeyframedValueInterface::eTangentFlat;

template <class T> T CompressedValueAt(CompressedKeys<T>& keys, float time) {
    ComputedValue<T> record;
    keys.ComputeValue(&record, time, 1.0f);
    return record.mValue;
}

} // namespace

TEST(CompressedKeys, FloatSegmentsFollowTheirTangentModes) {
    struct Case {
        std::int32_t mLow, mHigh;
        float mTime, mValue;
    };
    const Case cases[] = {
        {kKnot, kKnot, 0.25f, 2.5f},    {kFlat, kFlat, 0.5f, 5.0f},    {kFlat, kFlat, 0.25f, 1.5625f},
        {kStepped, kKnot, 0.99f, 0.0f}, {kStepped, kFlat, 0.5f, 0.0f}, {kKnot, kStepped, 0.5f, 5.0f},
        {kSmooth, kSmooth, 0.5f, 5.0f}, {kKnot, kKnot, 0.0f, 0.0f},    {kKnot, kKnot, 1.0f, 10.0f},
        {kKnot, kKnot, -1.0f, 0.0f},    {kFlat, kKnot, 7.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mLow << "-" << c.mHigh << " at " << c.mTime);
        CompressedTrackLoader loader;
        CompressedKeys<float> keys;
        ASSERT_EQ(loader.Load(keys, StoredKeys({F32(0.0f), F32(10.0f)}, {0.0f, 1.0f}, {c.mLow, c.mHigh})).mResult,
                  eMetaOp_Succeed);
        EXPECT_FLOAT_EQ(CompressedValueAt(keys, c.mTime), c.mValue);
    }
}

TEST(CompressedKeys, KeysCloserThanATenThousandthActTogether) {
    CompressedTrackLoader loader;
    CompressedKeys<float> keys;
    ASSERT_EQ(loader.Load(keys, StoredKeys({F32(1.0f), F32(3.0f)}, {2.0f, 2.00005f}, {kKnot, kKnot})).mResult,
              eMetaOp_Succeed);
    EXPECT_EQ(CompressedValueAt(keys, 2.00004f), 1.0f);
    EXPECT_EQ(CompressedValueAt(keys, 2.00005f), 3.0f);
}

TEST(CompressedKeys, TangentCodesPackFourKeysToAByte) {
    CompressedTrackLoader loader;
    CompressedKeys<std::int32_t> keys;
    const std::vector<std::int32_t> modes = {kFlat, kKnot, kSmooth, kStepped, kSmooth};
    std::vector<std::string> values;
    for (int i = 0; i < 5; ++i)
        values.push_back(LE32(static_cast<std::uint32_t>(i * 10)));
    const std::string stored = StoredKeys(values, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, modes);
    ASSERT_EQ(stored.size(), 2u + 5u * 8u + 2u);
    EXPECT_EQ(static_cast<unsigned char>(stored.back()), 2u); // key 4's code in bits 0 and 1
    const CompressedTrackLoader::Result result = loader.Load(keys, stored);
    ASSERT_EQ(result.mResult, eMetaOp_Succeed);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(keys.GetTangentMode(i), modes[static_cast<std::size_t>(i)]) << i;
    // Values, times and codes all lie in the data buffer, each block rounded to 4 bytes.
    EXPECT_EQ(result.mBufferUsed, 20u + 20u + 4u);
    EXPECT_EQ(keys.mArrayFlags, 0u);
    EXPECT_EQ(CompressedValueAt(keys, 3.5f), 30); // key 3 is stepped
}

TEST(CompressedKeys, NoKeysGiveTheEmptyResultWithoutContribution) {
    CompressedTrackLoader loader;
    CompressedKeys<Quaternion> keys;
    ASSERT_EQ(loader.Load(keys, GenericLE16(0)).mResult, eMetaOp_Succeed);
    EXPECT_EQ(keys.mpValues, nullptr);
    EXPECT_EQ(keys.mpTimes, nullptr);
    ComputedValue<Quaternion> record;
    record.mContribution = 1.0f;
    keys.ComputeValue(&record, 0.0f, 1.0f);
    EXPECT_EQ(record.mValue, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(record.mContribution, 0.0f);
    keys.mFlags = AnimationValueInterfaceBase::kValueAdditive;
    ComputedValue<Quaternion> additive;
    additive.mAdditiveValue = Quaternion(1.0f, 2.0f, 3.0f, 4.0f);
    keys.ComputeValue(&additive, 0.0f, 1.0f);
    EXPECT_EQ(additive.mAdditiveValue, Quaternion::Identity);
    EXPECT_EQ(additive.mContribution, 0.0f);
}

TEST(CompressedKeys, OneKeyAndAdditiveTracks) {
    CompressedTrackLoader loader;
    CompressedKeys<Vector3> keys;
    ASSERT_EQ(loader.Load(keys, StoredKeys({F32s({1.0f, 2.0f, 3.0f})}, {5.0f}, {kSmooth})).mResult, eMetaOp_Succeed);
    for (float t : {-10.0f, 5.0f, 50.0f}) {
        ComputedValue<Vector3> record;
        keys.ComputeValue(&record, t, 1.0f);
        EXPECT_EQ(record.mValue, Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(record.mContribution, 1.0f);
    }
    keys.mFlags = AnimationValueInterfaceBase::kValueAdditive;
    ComputedValue<Vector3> record;
    record.mValue = Vector3(9.0f, 9.0f, 9.0f);
    record.mContribution = 0.5f;
    record.mPassThrough = 0.25f;
    keys.ComputeValue(&record, 0.0f, 1.0f);
    EXPECT_EQ(record.mAdditiveValue, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(record.mValue, Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(record.mContribution, 0.0f);
    EXPECT_EQ(record.mPassThrough, 0.25f);
}

TEST(CompressedKeys, BoolBytesReadAsExactlyTrueOrFalse) {
    CompressedTrackLoader loader;
    CompressedKeys<bool> keys;
    ASSERT_EQ(loader
                  .Load(keys, StoredKeys({"\x31", std::string(1, '\0'), "\x01"}, {0.0f, 2.0f, 4.0f},
                                         {kStepped, kKnot, kKnot}))
                  .mResult,
              eMetaOp_Succeed);
    const auto* bytes = reinterpret_cast<const unsigned char*>(keys.mpValues);
    EXPECT_EQ(bytes[0], 1u);
    EXPECT_EQ(bytes[1], 0u);
    EXPECT_EQ(bytes[2], 1u);
    EXPECT_TRUE(CompressedValueAt(keys, 1.9f));   // stepped: holds true
    EXPECT_FALSE(CompressedValueAt(keys, 2.99f)); // knot to knot: switches at the middle
    EXPECT_TRUE(CompressedValueAt(keys, 3.0f));
}

TEST(CompressedKeys, HandlesTakeTheUpperKeyFromTheLowerKeysTime) {
    CompressedTrackLoader loader;
    CompressedKeys<TextureHandle> keys;
    ASSERT_EQ(
        loader.Load(keys, StoredKeys({Text("brick.d3dtx"), Text("grass.d3dtx")}, {0.0f, 2.0f}, {kKnot, kKnot})).mResult,
        eMetaOp_Succeed);
    EXPECT_TRUE(KeyValues<TextureHandle>::Equal(CompressedValueAt(keys, 0.0f), KeyValues<TextureHandle>::B()));
    EXPECT_TRUE(KeyValues<TextureHandle>::Equal(CompressedValueAt(keys, -1.0f), KeyValues<TextureHandle>::A()));
    EXPECT_EQ(keys.mArrayFlags, CompressedKeys<TextureHandle>::kOwnsValues);
}

TEST(CompressedKeys, ColoursReadTheirMembers) {
    CompressedTrackLoader loader;
    CompressedKeys<Color> keys;
    ASSERT_EQ(loader
                  .Load(keys,
                        StoredKeys({F32s({0.0f, 0.5f, 1.0f, 1.0f}), F32s({1.0f, 0.5f, 0.0f, 0.0f})}, {0.0f, 1.0f},
                                   {kKnot, kKnot}),
                        1u << 16, {CurrentClass(GetMetaClassDescription<Color>())})
                  .mResult,
              eMetaOp_Succeed);
    const Color middle = CompressedValueAt(keys, 0.5f);
    EXPECT_EQ(middle, Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(CompressedKeys, VertexKeysStayUnchangedByEvaluation) {
    CompressedTrackLoader loader;
    CompressedKeys<PositionSample> keys;
    const std::string block = LE32(2) + LE32(12) + F32s({0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f});
    const std::string other = LE32(2) + LE32(12) + F32s({4.0f, 4.0f, 4.0f, 2.0f, 2.0f, 2.0f});
    ASSERT_EQ(loader
                  .Load(keys, StoredKeys({block, other}, {0.0f, 1.0f}, {kKnot, kKnot}), 1u << 16,
                        {CurrentClass(GetMetaClassDescription<Z4VertexSampleDataBase>())})
                  .mResult,
              eMetaOp_Succeed);
    ASSERT_NE(keys.mpValues[0].mpData.Get(), nullptr);
    const PositionSample middle = CompressedValueAt(keys, 0.5f);
    ExpectVectorsNear(Vectors(middle), {{2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f}});
    EXPECT_EQ(keys.mpValues[0].mpData->mRefCount, 1);
    EXPECT_EQ(keys.mpValues[1].mpData->mRefCount, 1);
    ExpectVectorsNear(Vectors(keys.mpValues[0]), {{0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}});
}

TEST(CompressedKeys, TracksThatCannotBeHeldFailBeforeTakingAnything) {
    struct Case {
        const char* mWhat;
        std::string mBody;
        std::uint32_t mBuffer;
        std::string mLine;
    };
    const std::string three = StoredKeys({F32(1.0f), F32(2.0f), F32(3.0f)}, {0.0f, 1.0f, 2.0f}, {kKnot, kKnot, kKnot});
    const Case cases[] = {
        {"a count beyond the data", GenericLE16(1000) + F32s({1.0f, 2.0f}), 1u << 16,
         "(\"track.bin\") 1000 keys of \"CompressedKeys<float>\" cannot fit the 8 bytes left."},
        {"a data buffer without room", three, 20,
         "(\"track.bin\") No room for 3 keys of \"CompressedKeys<float>\" in the data buffer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        ConsoleRecorder console;
        CompressedTrackLoader loader;
        CompressedKeys<float> keys;
        const CompressedTrackLoader::Result result = loader.Load(keys, c.mBody, c.mBuffer);
        EXPECT_EQ(result.mResult, eMetaOp_Fail);
        EXPECT_NE(result.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_EQ(keys.mNumKeys, 0);
        EXPECT_EQ(keys.mpValues, nullptr);
        EXPECT_EQ(console.LinesOn(ConsoleChannel::kAnimation), (std::vector<ConsoleLine>{{0, "Animation", c.mLine}}));
    }
}

TEST(CompressedKeys, WithoutADataBufferTheTrackOwnsEveryArray) {
    CompressedTrackLoader loader;
    CompressedKeys<float> keys;
    ASSERT_EQ(loader.Load(keys, StoredKeys({F32(1.0f), F32(2.0f)}, {0.0f, 1.0f}, {kKnot, kKnot}), 0).mResult,
              eMetaOp_Succeed);
    EXPECT_EQ(keys.mArrayFlags, CompressedKeys<float>::kOwnsValues | CompressedKeys<float>::kOwnsTimes |
                                    CompressedKeys<float>::kOwnsTangents);
    EXPECT_EQ(CompressedValueAt(keys, 0.5f), 1.5f);
}

TEST(CompressedKeys, CopiesDuplicateWhatTheyOwnAndBorrowTheRest) {
    CompressedTrackLoader loader;
    CompressedKeys<String> texts;
    ASSERT_EQ(loader.Load(texts, StoredKeys({Text("left"), Text("right")}, {0.0f, 2.0f}, {kKnot, kKnot})).mResult,
              eMetaOp_Succeed);
    texts.mName = Symbol("caption");
    MetaClassDescription* d = GetMetaClassDescription<CompressedKeys<String>>();
    void* memory = d->New();
    ASSERT_NE(memory, nullptr);
    d->Destroy(memory);
    d->CopyConstruct(memory, &texts);
    auto* copy = static_cast<CompressedKeys<String>*>(memory);
    EXPECT_EQ(copy->mName, Symbol("caption"));
    EXPECT_NE(copy->mpValues, texts.mpValues);
    EXPECT_EQ(copy->mpTimes, texts.mpTimes);
    EXPECT_EQ(copy->mArrayFlags, CompressedKeys<String>::kOwnsValues);
    EXPECT_EQ(CompressedValueAt(*copy, 1.0f), String("right"));
    // Both free what they own once (the sanitizers see a double free or a leak).
    d->Delete(memory);
    EXPECT_EQ(CompressedValueAt(texts, 0.9f), String("left"));

    // Owned arrays of a track read without a buffer are duplicated too.
    CompressedKeys<float> owned;
    ASSERT_EQ(loader.Load(owned, StoredKeys({F32(1.0f), F32(2.0f)}, {0.0f, 1.0f}, {kFlat, kFlat}), 0).mResult,
              eMetaOp_Succeed);
    CompressedKeys<float> ownedCopy(owned);
    EXPECT_NE(ownedCopy.mpTimes, owned.mpTimes);
    EXPECT_NE(ownedCopy.mpTangentModes, owned.mpTangentModes);
    EXPECT_EQ(CompressedValueAt(ownedCopy, 0.5f), CompressedValueAt(owned, 0.5f));
    CompressedKeys<float> assigned;
    assigned = ownedCopy;
    EXPECT_EQ(CompressedValueAt(assigned, 0.25f), CompressedValueAt(owned, 0.25f));
}

namespace {

template <class T> class CompressedKeysOfEveryType : public KeyedTypeFixture<T> {};
TYPED_TEST_SUITE(CompressedKeysOfEveryType, AllKeyedTypes);

} // namespace

// Loaded from the stored forms of three keys, a track evaluates as the keyed value of the same
// keys, for every pair of tangent modes: the two share their segment rules per type.
TYPED_TEST(CompressedKeysOfEveryType, EvaluatesAsTheKeyedValueOfTheSameKeys) {
    using Values = KeyValues<TypeParam>;
    const TypeParam values[3] = {Values::A(), Values::B(), Values::C()};
    const float times[3] = {0.0f, 1.0f, 2.5f};
    const std::int32_t modes[] = {kStepped, kKnot, kSmooth, kFlat};
    for (std::int32_t low : modes) {
        for (std::int32_t high : modes) {
            SCOPED_TRACE(testing::Message() << "modes " << low << ", " << high);
            CompressedTrackLoader loader;
            std::vector<StreamClass> classes;
            std::string body = GenericLE16(3);
            for (int i = 0; i < 3; ++i) {
                TypeParam value = values[i];
                if constexpr (std::is_same_v<TypeParam, bool>) {
                    body += value ? "\x01" : std::string(1, '\0');
                } else {
                    const ObjectStreams::Written written = loader.Streams().Write(value);
                    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
                    body += written.mFile.mBody;
                    for (const StreamClass& c : written.mFile.mClasses)
                        classes.push_back(c);
                }
                body += F32(times[i]);
            }
            const std::int32_t keyModes[3] = {low, high, low};
            body += std::string(
                1, static_cast<char>((keyModes[0] - 1) | ((keyModes[1] - 1) << 2) | ((keyModes[2] - 1) << 4)));
            CompressedKeys<TypeParam> compressed;
            ASSERT_EQ(loader.Load(compressed, body, 1u << 16, classes).mResult, eMetaOp_Succeed);
            KeyframedValue<TypeParam> keyed;
            for (int i = 0; i < 3; ++i)
                AddKey(keyed, times[i], keyModes[i], values[i]);
            keyed.ComputeRecipTimes();
            for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 0.99f, 1.0f, 1.3f, 1.75f, 2.5f, 4.0f}) {
                SCOPED_TRACE(t);
                ComputedValue<TypeParam> fromCompressed;
                ComputedValue<TypeParam> fromKeyed;
                compressed.ComputeValue(&fromCompressed, t, 1.0f);
                keyed.ComputeValue(&fromKeyed, t, 1.0f);
                EXPECT_TRUE(Values::Equal(fromCompressed.mValue, fromKeyed.mValue));
                EXPECT_TRUE(HasContribution(fromCompressed, 1.0f));
            }
        }
    }
}
