// Bit-packed Vector3, Quaternion, Transform and phoneme key streams: the worked streams, round
// trips through the test encoder, rewinds and streams that end early.
#include "CompressedTrackLoader.h"
#include "animation/CompressedPhonemeKeys.h"
#include "animation/CompressedQuaternionKeys2.h"
#include "animation/CompressedTransformKeys.h"
#include "animation/CompressedVector3Keys2.h"
#include "animation/ComputedValue.h"
#include "animation/PhonemeKey.h"
#include "core/ConsoleChannels.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/PackedStreamWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Times of count keys at the even rate: 0, 1/30, 2/30, ... (one delta block of width 0).
std::string EvenTimes(std::uint32_t count) {
    BitWriter w;
    w.Put(3, 3);
    w.Put(8 - 1, 3);
    w.Put(0, 4);
    w.Put(7, 3);
    for (std::uint32_t first = 0; first < count; first += 256) {
        w.Put(1, 1);
        w.Put(0, 3);
        w.Put(count - first >= 256 ? 0 : count - first, 8);
    }
    return w.Bytes();
}

// Key times spread over [0, count) with random gaps, and the times the reader rebuilds.
PackedTest::EncodedTimes RandomTimes(std::mt19937& random, std::size_t count) {
    std::uniform_real_distribution<float> gap(0.1f, 1.0f);
    std::vector<float> times;
    float t = 0.0f;
    for (std::size_t i = 0; i < count; ++i, t += gap(random))
        times.push_back(t);
    return PackedTest::EncodeTimeTrack(times, {});
}

std::string Stored(const std::string& values, const std::string& times) {
    return PackedTest::StoredStream(values) + PackedTest::StoredStream(times);
}

// A Vector3 or Quaternion or Transform key as stream components.
std::vector<float> FloatsOf(const Vector3& v) {
    return {v.x, v.y, v.z};
}
std::vector<float> FloatsOf(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
std::vector<float> FloatsOf(const Transform& t) {
    return {t.mRot.x, t.mRot.y, t.mRot.z, t.mRot.w, t.mTrans.x, t.mTrans.y, t.mTrans.z};
}

template <class T> T EvaluatePacked(AnimationValueInterfaceBase& value, float time) {
    ComputedValue<T> record;
    value.ComputeValue(&record, time, 1.0f);
    return record.mValue;
}

void ExpectComponentsNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t c = 0; c < actual.size(); ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "component " << c;
}

// What differs between the three pose streams, for the typed tests.
template <class T> struct PoseStream;
template <> struct PoseStream<Vector3> {
    using Track = CompressedVector3Keys2;
    static constexpr int kComponents = 3;
    static constexpr int kQuaternion = 0;
    static Vector3 Random(std::mt19937& random) {
        std::uniform_real_distribution<float> d(-5.0f, 5.0f);
        return {d(random), d(random), d(random)};
    }
};
Quaternion RandomRotation(std::mt19937& random) {
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Quaternion q(d(random), d(random), d(random), d(random) + 4.0f);
    q.Normalize();
    return q;
}
template <> struct PoseStream<Quaternion> {
    using Track = CompressedQuaternionKeys2;
    static constexpr int kComponents = 4;
    static constexpr int kQuaternion = 4;
    static Quaternion Random(std::mt19937& random) { return RandomRotation(random); }
};
template <> struct PoseStream<Transform> {
    using Track = CompressedTransformKeys;
    static constexpr int kComponents = 7;
    static constexpr int kQuaternion = 4;
    static Transform Random(std::mt19937& random) {
        return Transform(RandomRotation(random), PoseStream<Vector3>::Random(random));
    }
};

template <class T> class PackedPoseStream : public testing::Test {
protected:
    using Stream = PoseStream<T>;
    using Track = typename Stream::Track;

    // A track of count random keys (returned in keys, as the reader rebuilds them) at random times.
    void LoadRandom(Track& track, std::size_t count, const PackedTest::KeyStreamOptions& options,
                    std::vector<std::vector<float>>& keys, std::vector<float>& times, float& tolerance) {
        std::vector<std::vector<float>> wanted;
        for (std::size_t i = 0; i < count; ++i)
            wanted.push_back(FloatsOf(Stream::Random(mRandom)));
        const PackedTest::EncodedKeys encoded =
            PackedTest::EncodeKeyStream(wanted, Stream::kComponents, Stream::kQuaternion, options);
        const PackedTest::EncodedTimes encodedTimes = RandomTimes(mRandom, count);
        ASSERT_EQ(mLoader.Load(track, Stored(encoded.mBytes, encodedTimes.mBytes)).mResult, eMetaOp_Succeed);
        for (std::size_t i = 0; i < count; ++i) {
            // The reader's keys lie within the quantisation of the keys asked for.
            ExpectComponentsNear(encoded.mDecoded[i], wanted[i], 2.5f * encoded.mHalfStep);
        }
        keys = encoded.mDecoded;
        times = encodedTimes.mDecoded;
        tolerance = 1e-4f;
    }

    std::mt19937 mRandom{7};
    CompressedTrackLoader mLoader;
};
using PoseTypes = testing::Types<Vector3, Quaternion, Transform>;
TYPED_TEST_SUITE(PackedPoseStream, PoseTypes);

TYPED_TEST(PackedPoseStream, KeysAtTheirTimesRoundTrip) {
    for (bool delta : {false, true}) {
        SCOPED_TRACE(delta);
        typename TestFixture::Track track;
        PackedTest::KeyStreamOptions options;
        options.mbDelta = delta;
        options.mKeysPerBlock = delta ? 7 : 3;
        std::vector<std::vector<float>> keys;
        std::vector<float> times;
        float tolerance = 0.0f;
        this->LoadRandom(track, 40, options, keys, times, tolerance);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectComponentsNear(FloatsOf(EvaluatePacked<TypeParam>(track, times[i])), keys[i], tolerance);
        }
        // Before the first key the first; after the last the last.
        ExpectComponentsNear(FloatsOf(EvaluatePacked<TypeParam>(track, -5.0f)), keys.front(), tolerance);
        ExpectComponentsNear(FloatsOf(EvaluatePacked<TypeParam>(track, times.back() + 3.0f)), keys.back(), tolerance);
    }
}

TYPED_TEST(PackedPoseStream, AnEarlierTimeGivesWhatAFreshTrackGives) {
    PackedTest::KeyStreamOptions options;
    options.mDefaultTangent = 2; // smooth: the neighbours in the ring shape every segment
    options.mBlockTangents = {2, 3, 1, 0};
    typename TestFixture::Track track;
    std::vector<std::vector<float>> keys;
    std::vector<float> times;
    float tolerance = 0.0f;
    this->mRandom.seed(11);
    this->LoadRandom(track, 30, options, keys, times, tolerance);
    std::uniform_real_distribution<float> anyTime(-1.0f, times.back() + 1.0f);
    for (int i = 0; i < 60; ++i) {
        const float later = anyTime(this->mRandom);
        const float earlier = later - anyTime(this->mRandom) / 2.0f;
        EvaluatePacked<TypeParam>(track, later);
        typename TestFixture::Track fresh;
        this->mRandom.seed(11);
        std::vector<std::vector<float>> freshKeys;
        std::vector<float> freshTimes;
        this->LoadRandom(fresh, 30, options, freshKeys, freshTimes, tolerance);
        SCOPED_TRACE(testing::Message() << later << " then " << earlier);
        EXPECT_EQ(FloatsOf(EvaluatePacked<TypeParam>(track, earlier)),
                  FloatsOf(EvaluatePacked<TypeParam>(fresh, earlier)));
        this->mRandom.seed(100 + static_cast<unsigned>(i));
    }
}

TYPED_TEST(PackedPoseStream, AStreamThatEndsEarlyHoldsItsLastWholeKey) {
    std::vector<std::vector<float>> wanted;
    for (int i = 0; i < 20; ++i)
        wanted.push_back(FloatsOf(TestFixture::Stream::Random(this->mRandom)));
    const PackedTest::EncodedKeys encoded =
        PackedTest::EncodeKeyStream(wanted, TestFixture::Stream::kComponents, TestFixture::Stream::kQuaternion, {});
    const PackedTest::EncodedTimes times = RandomTimes(this->mRandom, 20);
    // Cut inside key 11's codes: keys 0 to 10 are whole.
    const std::size_t keyBits = 12u * TestFixture::Stream::kComponents;
    const std::size_t headerBits = 28u + 3u * TestFixture::Stream::kComponents;
    const std::size_t blockBits = 1u + 4u * TestFixture::Stream::kComponents + 8u + 32u;
    const std::size_t cut = headerBits + 3 * blockBits + 11 * keyBits + keyBits / 2;
    const std::string bytes = encoded.mBytes.substr(0, cut / 8);
    ConsoleRecorder console;
    typename TestFixture::Track track;
    ASSERT_EQ(this->mLoader.Load(track, Stored(bytes, times.mBytes)).mResult, eMetaOp_Succeed);
    EXPECT_TRUE(console.HasLine({ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                                 "(\"track.bin\") " + std::string(track.GetMetaClassDescription()->mpTypeInfoName + 6) +
                                     ": the key values end after 11 of its 20 keys."}));
    for (float t : {times.mDecoded[10], times.mDecoded[15], 1e6f})
        ExpectComponentsNear(FloatsOf(EvaluatePacked<TypeParam>(track, t)), encoded.mDecoded[10], 1e-4f);
    ExpectComponentsNear(FloatsOf(EvaluatePacked<TypeParam>(track, times.mDecoded[3])), encoded.mDecoded[3], 1e-4f);
    EXPECT_FALSE(track.mValueStream.HasFailed());
    EXPECT_EQ(console.LinesOn(ConsoleChannel::kAnimation).size(), 1u);
}

TYPED_TEST(PackedPoseStream, NoKeysGiveTheEmptyValueWithoutContribution) {
    BitWriter w;
    w.Put(0, 14);
    typename TestFixture::Track track;
    ASSERT_EQ(this->mLoader.Load(track, Stored(w.Bytes(), EvenTimes(1))).mResult, eMetaOp_Succeed);
    for (bool additive : {false, true}) {
        SCOPED_TRACE(additive);
        track.mFlags = additive ? AnimationValueInterfaceBase::kValueAdditive : 0;
        ComputedValue<TypeParam> record;
        const TypeParam marker = TestFixture::Stream::Random(this->mRandom);
        record.mValue = marker;
        record.mAdditiveValue = marker;
        SetComputedContribution(record, 0.5f);
        record.mPassThrough = 0.25f;
        track.ComputeValue(&record, 1.0f, 1.0f);
        const TypeParam& written = additive ? record.mAdditiveValue : record.mValue;
        const TypeParam& kept = additive ? record.mValue : record.mAdditiveValue;
        std::vector<float> empty = FloatsOf(TypeParam());
        // Rotations are the identity, but a non-additive transform is all zero.
        if (std::is_same_v<TypeParam, Transform> && !additive)
            empty[3] = 0.0f;
        EXPECT_EQ(FloatsOf(written), empty);
        EXPECT_EQ(FloatsOf(kept), FloatsOf(marker));
        EXPECT_EQ(record.mPassThrough, 0.25f);
        ComputedValue<TypeParam> contribution;
        track.ComputeValue(&contribution, 1.0f, 1.0f);
        if constexpr (std::is_same_v<TypeParam, Transform>) {
            EXPECT_EQ(contribution.mTransContribution, 0.0f);
            EXPECT_EQ(contribution.mRotContribution, 0.0f);
        } else {
            EXPECT_EQ(contribution.mContribution, 0.0f);
        }
    }
}

// The header of a stream of count keys whose components have width fields of widthSize bits
// and raw float scales; tangent codes from the block headers when tangentFlag.
void PutPoseHeader(BitWriter& w, std::uint32_t count, int components, std::uint32_t widthSize,
                   std::uint32_t defaultTangent = 1, bool tangentFlag = false) {
    w.Put(count, 14);
    for (int c = 0; c < components; ++c)
        w.Put(widthSize, 3);
    w.Put(0, 4);
    w.Put(15, 4);
    w.Put(8 - 1, 3);
    w.Put(defaultTangent, 2);
    w.Put(tangentFlag ? 1 : 0, 1);
}

} // namespace

TEST(PackedKeyStreams, BlocksOfWidthZeroGiveZeroVectors) {
    BitWriter w;
    PutPoseHeader(w, 5, 3, 3);
    w.Put(0, 1);
    w.Put(0, 9); // three widths of 0: no scale, no codes
    w.Put(5, 8);
    CompressedTrackLoader loader;
    CompressedVector3Keys2 track;
    ASSERT_EQ(loader.Load(track, Stored(w.Bytes(), EvenTimes(5))).mResult, eMetaOp_Succeed);
    for (float t : {-1.0f, 0.0f, 0.05f, 0.1f, 10.0f}) {
        ComputedValue<Vector3> record;
        record.mValue = Vector3(1.0f, 2.0f, 3.0f);
        track.ComputeValue(&record, t, 1.0f);
        EXPECT_EQ(record.mValue, Vector3());
        EXPECT_EQ(record.mContribution, 1.0f);
    }
}

TEST(PackedKeyStreams, AFirstRotationDifferenceIsAddedToTheIdentity) {
    for (bool transform : {false, true}) {
        for (bool zero : {false, true}) {
            SCOPED_TRACE(testing::Message() << "transform " << transform << " zero " << zero);
            const int components = transform ? 7 : 4;
            BitWriter w;
            PutPoseHeader(w, 1, components, 1);
            w.Put(0, 1);
            w.Put(zero ? 0 : 1, 1); // x: width 1, whose code 1 is +scale
            w.Put(0, components - 1);
            w.Put(1, 8);
            if (!zero) {
                w.PutFloat(1.0f);
                w.Put(1, 1);
            }
            CompressedTrackLoader loader;
            Quaternion rotation;
            if (transform) {
                CompressedTransformKeys track;
                ASSERT_EQ(loader.Load(track, Stored(w.Bytes(), EvenTimes(1))).mResult, eMetaOp_Succeed);
                const Transform value = EvaluatePacked<Transform>(track, 0.0f);
                EXPECT_EQ(value.mTrans, Vector3());
                rotation = value.mRot;
            } else {
                CompressedQuaternionKeys2 track;
                ASSERT_EQ(loader.Load(track, Stored(w.Bytes(), EvenTimes(1))).mResult, eMetaOp_Succeed);
                rotation = EvaluatePacked<Quaternion>(track, 0.0f);
            }
            EXPECT_EQ(rotation, zero ? Quaternion::Identity : Quaternion(0.70710677f, 0.0f, 0.0f, 0.70710677f));
        }
    }
}

TEST(PackedKeyStreams, KnotKeysInterpolateLinearly) {
    const std::vector<std::vector<float>> keys = {{0.0f, 1.0f, -2.0f}, {4.0f, -1.0f, 2.0f}};
    const PackedTest::EncodedKeys encoded = PackedTest::EncodeKeyStream(keys, 3, 0, {});
    const PackedTest::EncodedTimes times = PackedTest::EncodeTimeTrack({0.5f, 1.5f}, {});
    CompressedTrackLoader loader;
    CompressedVector3Keys2 track;
    ASSERT_EQ(loader.Load(track, Stored(encoded.mBytes, times.mBytes)).mResult, eMetaOp_Succeed);
    const std::vector<float>& a = encoded.mDecoded[0];
    const std::vector<float>& b = encoded.mDecoded[1];
    const float t0 = times.mDecoded[0];
    const float t1 = times.mDecoded[1];
    EXPECT_EQ(FloatsOf(EvaluatePacked<Vector3>(track, t0)), a);
    for (float f : {0.25f, 0.5f, 0.9f}) {
        SCOPED_TRACE(f);
        std::vector<float> expected;
        for (int c = 0; c < 3; ++c)
            expected.push_back(a[c] + (b[c] - a[c]) * f);
        ExpectComponentsNear(FloatsOf(EvaluatePacked<Vector3>(track, t0 + (t1 - t0) * f)), expected, 1e-5f);
    }
    ExpectComponentsNear(FloatsOf(EvaluatePacked<Vector3>(track, t1)), b, 1e-6f);
}

TEST(PackedKeyStreams, BlockTangentModesShapeTheirSegments) {
    // Blocks of one key each: stepped, then flat, then knot, knot.
    const std::vector<std::vector<float>> keys = {
        {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}};
    PackedTest::KeyStreamOptions options;
    options.mKeysPerBlock = 1;
    options.mBlockTangents = {0, 3, 1, 1};
    const PackedTest::EncodedKeys encoded = PackedTest::EncodeKeyStream(keys, 3, 0, options);
    const PackedTest::EncodedTimes times = PackedTest::EncodeTimeTrack({0.0f, 1.0f, 2.0f, 3.0f}, {});
    CompressedTrackLoader loader;
    CompressedVector3Keys2 track;
    ASSERT_EQ(loader.Load(track, Stored(encoded.mBytes, times.mBytes)).mResult, eMetaOp_Succeed);
    auto at = [&](int segment, float f) {
        const float t0 = times.mDecoded[segment];
        return EvaluatePacked<Vector3>(track, t0 + (times.mDecoded[segment + 1] - t0) * f).x;
    };
    const float k0 = encoded.mDecoded[0][0];
    const float k1 = encoded.mDecoded[1][0];
    const float k2 = encoded.mDecoded[2][0];
    const float k3 = encoded.mDecoded[3][0];
    EXPECT_EQ(at(0, 0.7f), k0); // stepped: holds
    // Flat into knot: k1 + (k2 - k1) (2u^2 - u^3), no slope at the start.
    EXPECT_NEAR(at(1, 0.5f), k1 + 0.375f * (k2 - k1), 1e-4f);
    EXPECT_NEAR(at(1, 0.1f), k1 + 0.019f * (k2 - k1), 1e-4f);
    EXPECT_NEAR(at(2, 0.5f), 0.5f * (k2 + k3), 1e-5f); // knot, knot: linear
}

TEST(PackedKeyStreams, ABlockCountOfZeroReadsANewHeaderAtTheNextKey) {
    BitWriter w;
    PutPoseHeader(w, 2, 3, 2);
    // Block of "0" keys, acting as one: x moves by +1.
    w.Put(0, 1);
    w.Put(1, 2);
    w.Put(0, 2);
    w.Put(0, 2);
    w.Put(0, 8);
    w.PutFloat(1.0f);
    w.Put(1, 1);
    // The next key reads its own header: y moves by -3.
    w.Put(0, 1);
    w.Put(0, 2);
    w.Put(1, 2);
    w.Put(0, 2);
    w.Put(1, 8);
    w.PutFloat(3.0f);
    w.Put(0, 1);
    CompressedTrackLoader loader;
    CompressedVector3Keys2 track;
    ASSERT_EQ(loader.Load(track, Stored(w.Bytes(), EvenTimes(2))).mResult, eMetaOp_Succeed);
    EXPECT_EQ(EvaluatePacked<Vector3>(track, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(EvaluatePacked<Vector3>(track, 1.0f), Vector3(1.0f, -3.0f, 0.0f));
}

TEST(PackedKeyStreams, PhonemeKeysAreEventsWrittenOnce) {
    const std::vector<PackedTest::PhonemeKeyData> keys = {{0, 0.1f, 0.2f, 0.3f, 1.0f},
                                                          {5, 0.25f, 0.0f, 0.5f, 0.5f},
                                                          {12, 0.0f, 1.0f, 0.0f, 0.0f},
                                                          {7, 1.0f, 1.0f, 1.0f, 0.75f}};
    std::vector<PackedTest::PhonemeKeyData> decoded;
    const std::string values = PackedTest::EncodePhonemeStream(keys, 3, &decoded);
    const PackedTest::EncodedTimes times = PackedTest::EncodeTimeTrack({1.0f, 2.0f, 3.0f, 4.0f}, {});
    CompressedTrackLoader loader;
    CompressedPhonemeKeys track;
    ASSERT_EQ(loader.Load(track, Stored(values, times.mBytes)).mResult, eMetaOp_Succeed);
    const char* const names[] = {"AA", "EE", "I", "O", "U", "MM", "FV", "TH", "LL", "NN", "SH", "Default", "Neutral"};
    auto expectKey = [&](const ComputedValue<PhonemeKey>& record, std::size_t k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(record.mValue.mPhoneme, Symbol(names[decoded[k].mIndex]));
        EXPECT_NEAR(record.mValue.mFadeInTime, keys[k].mFadeIn, 1e-3f);
        EXPECT_EQ(record.mValue.mFadeInTime, decoded[k].mFadeIn);
        EXPECT_EQ(record.mValue.mHoldTime, decoded[k].mHold);
        EXPECT_EQ(record.mValue.mFadeOutTime, decoded[k].mFadeOut);
        EXPECT_EQ(record.mValue.mTargetContribution, decoded[k].mContribution);
        EXPECT_EQ(record.mContribution, 1.0f);
    };
    // Key 0 comes with the first evaluation, whatever the time; the same segment again writes
    // nothing; passing several keys at once leaves the last in the record.
    ComputedValue<PhonemeKey> record;
    track.ComputeValue(&record, 0.0f, 1.0f);
    expectKey(record, 0);
    ComputedValue<PhonemeKey> untouched;
    untouched.mContribution = 0.5f;
    track.ComputeValue(&untouched, 0.5f, 1.0f);
    EXPECT_EQ(untouched.mValue, PhonemeKey());
    EXPECT_EQ(untouched.mContribution, 0.5f);
    track.ComputeValue(&record, times.mDecoded[2] + 0.1f, 1.0f);
    expectKey(record, 2);
    track.ComputeValue(&record, 100.0f, 1.0f);
    expectKey(record, 3);
    // Back before the segment: decoding restarts and key 1 is written again.
    track.ComputeValue(&record, times.mDecoded[1] + 0.1f, 1.0f);
    expectKey(record, 1);
    track.mFlags = AnimationValueInterfaceBase::kValueAdditive;
    ComputedValue<PhonemeKey> additive;
    track.ComputeValue(&additive, times.mDecoded[2] + 0.1f, 1.0f);
    EXPECT_EQ(additive.mAdditiveValue.mPhoneme, Symbol(names[decoded[2].mIndex]));
    EXPECT_EQ(additive.mValue, PhonemeKey());
    EXPECT_EQ(additive.mContribution, 0.0f);
}

TEST(PackedKeyStreams, PhonemeFieldsOfWidthZeroTakeTheirDefaults) {
    BitWriter w;
    w.Put(1, 14);
    for (int i = 0; i < 4; ++i)
        w.Put(3, 3);
    w.Put(0, 3);
    w.Put(4, 3);
    w.Put(0, 12); // four widths of 0
    w.Put(1, 1);
    w.PutFloat(0.8f);
    w.Put(3, 4); // "O"
    CompressedTrackLoader loader;
    CompressedPhonemeKeys track;
    ASSERT_EQ(loader.Load(track, Stored(w.Bytes(), EvenTimes(1))).mResult, eMetaOp_Succeed);
    ComputedValue<PhonemeKey> record;
    track.ComputeValue(&record, 0.0f, 1.0f);
    EXPECT_EQ(record.mValue.mPhoneme, Symbol("O"));
    EXPECT_EQ(record.mValue.mFadeInTime, 0.8f);
    EXPECT_EQ(record.mValue.mHoldTime, 0.0f);
    EXPECT_EQ(record.mValue.mFadeOutTime, 0.8f);
    EXPECT_EQ(record.mValue.mTargetContribution, 1.0f);

    // No keys: the default key without contribution.
    BitWriter none;
    none.Put(0, 32);
    CompressedPhonemeKeys empty;
    ASSERT_EQ(loader.Load(empty, Stored(none.Bytes(), EvenTimes(1))).mResult, eMetaOp_Succeed);
    ComputedValue<PhonemeKey> emptyRecord;
    emptyRecord.mValue.mHoldTime = 5.0f;
    emptyRecord.mContribution = 1.0f;
    empty.ComputeValue(&emptyRecord, 0.0f, 1.0f);
    EXPECT_EQ(emptyRecord.mValue, PhonemeKey::GetDefault());
    EXPECT_EQ(emptyRecord.mContribution, 0.0f);
}

TEST(PackedKeyStreams, PhonemeRoundTripsAndRewinds) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<PackedTest::PhonemeKeyData> keys;
    for (int i = 0; i < 50; ++i)
        keys.push_back({static_cast<std::uint32_t>(random() % 13), d(random), d(random), d(random), d(random)});
    std::vector<PackedTest::PhonemeKeyData> decoded;
    const std::string values = PackedTest::EncodePhonemeStream(keys, 6, &decoded);
    const PackedTest::EncodedTimes times = RandomTimes(random, 50);
    CompressedTrackLoader loader;
    CompressedPhonemeKeys track;
    ASSERT_EQ(loader.Load(track, Stored(values, times.mBytes)).mResult, eMetaOp_Succeed);
    const float step = 1.0f / 1023.0f;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        ComputedValue<PhonemeKey> record;
        track.ComputeValue(&record, times.mDecoded[k] + 0.01f, 1.0f);
        ASSERT_EQ(record.mContribution, 1.0f) << k;
        EXPECT_EQ(record.mValue.mPhoneme, CompressedPhonemeKeys::GetPhonemeSymbol(keys[k].mIndex));
        EXPECT_NEAR(record.mValue.mFadeInTime, keys[k].mFadeIn, step) << k;
        EXPECT_NEAR(record.mValue.mHoldTime, keys[k].mHold, step) << k;
        EXPECT_NEAR(record.mValue.mFadeOutTime, keys[k].mFadeOut, step) << k;
        EXPECT_NEAR(record.mValue.mTargetContribution, keys[k].mContribution, step) << k;
    }
    // Later, then earlier: what a fresh track writes at the earlier time.
    for (std::size_t k : {40u, 3u, 27u, 0u}) {
        CompressedPhonemeKeys fresh;
        ASSERT_EQ(loader.Load(fresh, Stored(values, times.mBytes)).mResult, eMetaOp_Succeed);
        ComputedValue<PhonemeKey> rewound;
        ComputedValue<PhonemeKey> first;
        track.ComputeValue(&rewound, times.mDecoded[k] + 0.01f, 1.0f);
        fresh.ComputeValue(&first, times.mDecoded[k] + 0.01f, 1.0f);
        EXPECT_EQ(rewound.mValue, first.mValue) << k;
    }
}
