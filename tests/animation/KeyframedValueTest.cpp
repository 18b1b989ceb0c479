// Evaluation of keyed vertex-sample values and the key side of keyed values.
#include "animation/KeyframedValue.h"
#include "AnimationTestSupport.h"
#include "animation/ComputedValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Key = KeyframedValueInterface;
using Record = ComputedValue<PositionSample>;

// The record as a mixer prepares it: a sentinel in both slots, so untouched slots show.
struct Prepared {
    PositionSample mSentinel = MakeSample<PositionSample>({{-7.0f, -7.0f, -7.0f}});
    Record mRecord;
    Prepared() {
        mRecord.mValue = mSentinel;
        mRecord.mAdditiveValue = mSentinel;
        mRecord.mContribution = 0.5f;
        mRecord.mPassThrough = 0.25f;
    }
};

Record EvaluatePositions(KeyedPositions& value, float time) {
    Record record;
    value.ComputeValue(&record, time, 1.0f);
    return record;
}

// Two keys at 0 and 2 holding one vector each, (10, -10, 0) and (20, -20, 4).
KeyedPositions TwoKeys(std::int32_t lowMode, std::int32_t highMode) {
    KeyedPositions value;
    AddKey(value, 0.0f, lowMode, MakeSample<PositionSample>({{10.0f, -10.0f, 0.0f}}));
    AddKey(value, 2.0f, highMode, MakeSample<PositionSample>({{20.0f, -20.0f, 4.0f}}));
    value.ComputeRecipTimes();
    return value;
}

} // namespace

TEST(KeyframedValue, WithoutKeysYieldsANullSampleAndNoContribution) {
    KeyedPositions value;
    Prepared prepared;
    value.ComputeValue(&prepared.mRecord, 3.0f, 1.0f);
    EXPECT_EQ(prepared.mRecord.mValue.mpData.Get(), nullptr);
    EXPECT_EQ(prepared.mRecord.mContribution, 0.0f);
    EXPECT_EQ(prepared.mRecord.mAdditiveValue, prepared.mSentinel);
    EXPECT_EQ(prepared.mRecord.mPassThrough, 0.25f);

    value.mFlags = AnimationValueInterfaceBase::kValueAdditive;
    Prepared additive;
    value.ComputeValue(&additive.mRecord, 3.0f, 1.0f);
    EXPECT_EQ(additive.mRecord.mAdditiveValue.mpData.Get(), nullptr);
    EXPECT_EQ(additive.mRecord.mValue, additive.mSentinel);
    EXPECT_EQ(additive.mRecord.mContribution, 0.0f);
}

TEST(KeyframedValue, OneKeyYieldsThatKeysBlockAtEveryTime) {
    for (std::int32_t mode : {Key::eTangentUnknown, Key::eTangentKnot, Key::eTangentStepped}) {
        KeyedPositions value;
        AddKey(value, 5.0f, mode, MakeSample<PositionSample>({{1.0f, 2.0f, 3.0f}}));
        for (float time : {3.0f, 5.0f, 9.0f}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " time " << time);
            const Record record = EvaluatePositions(value, time);
            EXPECT_EQ(record.mValue, value.mSamples[0].mValue); // shared, not copied
            EXPECT_EQ(record.mContribution, 1.0f);
        }
    }
}

TEST(KeyframedValue, OutsideTheKeysHoldsTheFirstOrLastKey) {
    KeyedPositions value = TwoKeys(Key::eTangentKnot, Key::eTangentKnot);
    EXPECT_EQ(EvaluatePositions(value, -1.0f).mValue, value.mSamples[0].mValue);
    EXPECT_EQ(EvaluatePositions(value, 2.0f).mValue, value.mSamples[1].mValue);
    EXPECT_EQ(EvaluatePositions(value, 7.0f).mValue, value.mSamples[1].mValue);
}

TEST(KeyframedValue, ATimeOnAKeyStartsTheSegmentAtThatKey) {
    // Stepped keys hold their own value, so the segment chosen shows directly. Tracks of up to
    // four keys are searched without the halving.
    for (int count : {2, 3, 4, 5, 8}) {
        KeyedPositions value;
        for (int i = 0; i < count; ++i) {
            const auto f = static_cast<float>(i);
            AddKey(value, f, Key::eTangentStepped, MakeSample<PositionSample>({{f, f, f}}));
        }
        value.ComputeRecipTimes();
        for (int i = 0; i + 1 < count; ++i) {
            SCOPED_TRACE(testing::Message() << count << " keys, key " << i);
            EXPECT_EQ(EvaluatePositions(value, static_cast<float>(i)).mValue, value.mSamples[i].mValue);
            EXPECT_EQ(EvaluatePositions(value, static_cast<float>(i) + 0.999f).mValue, value.mSamples[i].mValue);
        }
    }
}

TEST(KeyframedValue, KeysAtTheSameTimeStartTheSegmentAtTheLastOfThem) {
    // Key times, and the key whose segment holds at time 1 (a short track and a long one).
    struct Case {
        std::vector<float> mTimes;
        int mLow;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 1.0f, 3.0f}, 2}, {{1.0f, 1.0f, 3.0f}, 1}, {{0.0f, 1.0f, 1.0f, 1.0f, 3.0f, 4.0f}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTimes.size());
        KeyedPositions value;
        for (std::size_t i = 0; i < c.mTimes.size(); ++i) {
            const auto f = static_cast<float>(i);
            AddKey(value, c.mTimes[i], Key::eTangentStepped, MakeSample<PositionSample>({{f, 0.0f, 0.0f}}));
        }
        value.ComputeRecipTimes();
        EXPECT_EQ(EvaluatePositions(value, 1.0f).mValue, value.mSamples[c.mLow].mValue);
        EXPECT_EQ(EvaluatePositions(value, 2.0f).mValue, value.mSamples[c.mLow].mValue);
    }
}

TEST(KeyframedValue, TwoKnotsInterpolateLinearlyIntoABlockOfTheResultsOwn) {
    KeyedPositions value = TwoKeys(Key::eTangentKnot, Key::eTangentKnot);
    const Record middle = EvaluatePositions(value, 1.0f);
    ExpectVectorsNear(Vectors(middle.mValue), {{15.0f, -15.0f, 2.0f}});
    EXPECT_EQ(middle.mContribution, 1.0f);
    EXPECT_EQ(middle.mValue.mpData->mRefCount, 1);
    ExpectVectorsNear(Vectors(EvaluatePositions(value, 0.5f).mValue), {{12.5f, -12.5f, 1.0f}});
    // The keys keep their data.
    ExpectVectorsNear(Vectors(value.mSamples[0].mValue), {{10.0f, -10.0f, 0.0f}});
    ExpectVectorsNear(Vectors(value.mSamples[1].mValue), {{20.0f, -20.0f, 4.0f}});
    EXPECT_EQ(value.mSamples[0].mValue.mpData->mRefCount, 1);
}

TEST(KeyframedValue, ATimeOnAnInnerKnotGivesACopyOfThatKey) {
    KeyedPositions value = TwoKeys(Key::eTangentKnot, Key::eTangentKnot);
    AddKey(value, 4.0f, Key::eTangentKnot, MakeSample<PositionSample>({{0.0f, 0.0f, 0.0f}}));
    value.ComputeRecipTimes();
    const Record record = EvaluatePositions(value, 2.0f);
    ExpectVectorsNear(Vectors(record.mValue), {{20.0f, -20.0f, 4.0f}}, 0.0f);
}

TEST(KeyframedValue, ASteppedStartKeyHoldsOverTheWholeSegment) {
    // A stepped upper key does not step the segment: it is a curve, which gives its first point
    // (here the upper key reflected through the lower one).
    struct Case {
        std::int32_t low;
        std::int32_t high;
        float time;
        std::vector<Vector3> expected;
    };
    const Case cases[] = {
        {Key::eTangentStepped, Key::eTangentKnot, 1.9f, {{10.0f, -10.0f, 0.0f}}},
        {Key::eTangentStepped, Key::eTangentFlat, 1.0f, {{10.0f, -10.0f, 0.0f}}},
        {Key::eTangentKnot, Key::eTangentStepped, 1.0f, {{0.0f, 0.0f, -4.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high);
        KeyedPositions value = TwoKeys(c.low, c.high);
        ExpectVectorsNear(Vectors(EvaluatePositions(value, c.time).mValue), c.expected);
    }
}

TEST(KeyframedValue, CurvesGiveTheirFirstPointInABlockOfTheResultsOwnAtEveryTime) {
    struct Case {
        const char* name;
        std::int32_t low;
        std::int32_t high;
        Vector3 expected;
    };
    // p1 = (10, -10, 0), p2 = (20, -20, 4); the first point p0 depends on the lower key's mode.
    const Case cases[] = {
        // Flat: the upper key.
        {"flat", Key::eTangentFlat, Key::eTangentFlat, {20.0f, -20.0f, 4.0f}},
        // Unknown (and any mode outside the five): the upper key reflected through the lower.
        {"unknown", Key::eTangentUnknown, Key::eTangentUnknown, {0.0f, 0.0f, -4.0f}},
        {"other", 9, -3, {0.0f, 0.0f, -4.0f}},
        // Smooth without a key before the segment: the lower key itself.
        {"smooth", Key::eTangentSmooth, Key::eTangentSmooth, {10.0f, -10.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        KeyedPositions value = TwoKeys(c.low, c.high);
        for (float time : {0.0f, 0.5f, 1.999f}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << time);
            const Record record = EvaluatePositions(value, time);
            ExpectVectorsNear(Vectors(record.mValue), {c.expected}, 0.0f);
            EXPECT_EQ(record.mContribution, 1.0f);
            ASSERT_NE(record.mValue.mpData.Get(), nullptr);
            EXPECT_EQ(record.mValue.mpData->mRefCount, 1);
        }
        // The keys are left as they were.
        ExpectVectorsNear(Vectors(value.mSamples[0].mValue), {{10.0f, -10.0f, 0.0f}}, 0.0f);
        ExpectVectorsNear(Vectors(value.mSamples[1].mValue), {{20.0f, -20.0f, 4.0f}}, 0.0f);
        EXPECT_EQ(value.mSamples[0].mValue.mpData->mRefCount, 1);
        EXPECT_EQ(value.mSamples[1].mValue.mpData->mRefCount, 1);
    }
}

TEST(KeyframedValue, SmoothKeysTakeTheKeyBeforeTheSegmentAsTheFirstPoint) {
    KeyedPositions value;
    const float xs[] = {5.0f, 10.0f, 20.0f, 40.0f};
    for (int i = 0; i < 4; ++i)
        AddKey(value, static_cast<float>(i), Key::eTangentSmooth, MakeSample<PositionSample>({{xs[i], 0.0f, 0.0f}}));
    value.ComputeRecipTimes();
    ExpectVectorsNear(Vectors(EvaluatePositions(value, 1.5f).mValue), {{5.0f, 0.0f, 0.0f}}, 0.0f);
    ExpectVectorsNear(Vectors(EvaluatePositions(value, 2.5f).mValue), {{10.0f, 0.0f, 0.0f}}, 0.0f);
}

TEST(KeyframedValue, AdditiveValuesWriteTheAdditiveSlotWithNoContribution) {
    KeyedPositions value = TwoKeys(Key::eTangentKnot, Key::eTangentKnot);
    value.mFlags = AnimationValueInterfaceBase::kValueAdditive;
    for (float time : {-1.0f, 1.0f, 5.0f}) {
        SCOPED_TRACE(time);
        Prepared prepared;
        value.ComputeValue(&prepared.mRecord, time, 1.0f);
        EXPECT_EQ(prepared.mRecord.mValue, prepared.mSentinel);
        EXPECT_EQ(prepared.mRecord.mContribution, 0.0f);
        EXPECT_EQ(prepared.mRecord.mPassThrough, 0.25f);
        ASSERT_NE(prepared.mRecord.mAdditiveValue.mpData.Get(), nullptr);
        EXPECT_NE(prepared.mRecord.mAdditiveValue, prepared.mSentinel);
    }
    Prepared prepared;
    value.ComputeValue(&prepared.mRecord, 1.0f, 1.0f);
    ExpectVectorsNear(Vectors(prepared.mRecord.mAdditiveValue), {{15.0f, -15.0f, 2.0f}});
}

TEST(KeyframedValue, TheRecordReleasesTheSampleItHeldBefore) {
    KeyedPositions value = TwoKeys(Key::eTangentKnot, Key::eTangentKnot);
    Record record;
    record.mValue = value.mSamples[0].mValue;
    ASSERT_EQ(value.mSamples[0].mValue.mpData->mRefCount, 2);
    value.ComputeValue(&record, 7.0f, 1.0f);
    EXPECT_EQ(value.mSamples[0].mValue.mpData->mRefCount, 1);
    EXPECT_EQ(value.mSamples[1].mValue.mpData->mRefCount, 2);
}

TEST(KeyframedValue, BlendsOfDifferentLengthsTakeTheUpperKeysLength) {
    KeyedPositions value;
    AddKey(value, 0.0f, Key::eTangentKnot,
           MakeSample<PositionSample>({{2.0f, 2.0f, 2.0f}, {4.0f, 4.0f, 4.0f}, {6.0f, 6.0f, 6.0f}}));
    AddKey(
        value, 1.0f, Key::eTangentKnot,
        MakeSample<PositionSample>(
            {{4.0f, 4.0f, 4.0f}, {8.0f, 8.0f, 8.0f}, {10.0f, 10.0f, 10.0f}, {20.0f, 0.0f, 2.0f}, {-8.0f, 6.0f, 1.0f}}));
    value.ComputeRecipTimes();
    ExpectVectorsNear(
        Vectors(EvaluatePositions(value, 0.5f).mValue),
        {{3.0f, 3.0f, 3.0f}, {6.0f, 6.0f, 6.0f}, {8.0f, 8.0f, 8.0f}, {10.0f, 0.0f, 1.0f}, {-4.0f, 3.0f, 0.5f}});
}

TEST(KeyframedValue, ANullLowerKnotSharesTheUpperBlockOnlyInTheLastMillionth) {
    KeyedPositions value;
    AddKey(value, 0.0f, Key::eTangentKnot, PositionSample());
    AddKey(value, 1.0f, Key::eTangentKnot, MakeSample<PositionSample>({{4.0f, 8.0f, -2.0f}}));
    value.ComputeRecipTimes();
    EXPECT_EQ(EvaluatePositions(value, 0.9999995f).mValue, value.mSamples[1].mValue);
    const Record before = EvaluatePositions(value, 0.5f);
    EXPECT_NE(before.mValue, value.mSamples[1].mValue);
    ExpectVectorsNear(Vectors(before.mValue), {{2.0f, 4.0f, -1.0f}});
    // The keys are not changed by evaluating them.
    EXPECT_EQ(value.mSamples[0].mValue.mpData.Get(), nullptr);
}

TEST(KeyframedValue, CurvesOfNormalsAreRenormalisedAndTheirBlendsAreNot) {
    KeyedNormals value;
    auto key = [&](float time, std::int32_t mode, Vector3 normal) {
        auto* k = value.mSamples.AddNewElement();
        k->mTime = time;
        k->mTangentMode = mode;
        k->mValue = MakeSample<NormalSample>({normal});
    };
    key(0.0f, Key::eTangentFlat, {1.0f, 0.0f, 0.0f});
    key(1.0f, Key::eTangentKnot, {0.0f, 2.0f, 0.0f});
    key(2.0f, Key::eTangentKnot, {0.0f, 0.0f, 1.0f});
    value.ComputeRecipTimes();

    // A flat start takes the upper key as its first point, scaled to unit length.
    ComputedValue<NormalSample> curve;
    value.ComputeValue(&curve, 0.5f, 1.0f);
    ExpectVectorsNear(Vectors(curve.mValue), {{0.0f, 1.0f, 0.0f}}, 0.0f);
    ExpectVectorsNear(Vectors(value.mSamples[1].mValue), {{0.0f, 2.0f, 0.0f}}, 0.0f);

    ComputedValue<NormalSample> blend;
    value.ComputeValue(&blend, 1.5f, 1.0f);
    ExpectVectorsNear(Vectors(blend.mValue), {{0.0f, 1.0f, 0.5f}});
}

TEST(KeyframedValue, AnswersItsTimeRangeAndWhetherItIsConstant) {
    KeyedPositions value;
    EXPECT_EQ(value.GetStartTime(), 1000000.0f);
    EXPECT_EQ(value.GetEndTime(), 0.0f);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(value.IsConstant());
    AddKey(value, 5.0f, Key::eTangentKnot, PositionSample());
    EXPECT_FALSE(value.IsEmpty());
    EXPECT_TRUE(value.IsConstant());
    AddKey(value, 7.5f, Key::eTangentKnot, PositionSample());
    EXPECT_EQ(value.GetStartTime(), 5.0f);
    EXPECT_EQ(value.GetEndTime(), 7.5f);
    EXPECT_FALSE(value.IsConstant());
}

TEST(KeyframedValue, ReciprocalsFollowTheKeyGaps) {
    KeyedPositions value;
    for (float time : {0.0f, 0.5f, 0.5f, 2.0f, 2.0001f, 2.0003f})
        AddKey(value, time, Key::eTangentKnot, PositionSample());
    value.ComputeRecipTimes();
    const float expected[] = {2.0f, 0.0f, 1.0f / 1.5f, 0.0f, 1.0f / (2.0003f - 2.0001f), 1.0f};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(value.mSamples[i].mRecipTimeToNextSample, expected[i]);
    }
}

TEST(KeyframedValue, KeysCloserThanATenThousandthHoldTheLowerKey) {
    KeyedPositions value;
    AddKey(value, 0.0f, Key::eTangentKnot, MakeSample<PositionSample>({{1.0f, 1.0f, 1.0f}}));
    AddKey(value, 0.00005f, Key::eTangentKnot, MakeSample<PositionSample>({{9.0f, 9.0f, 9.0f}}));
    value.ComputeRecipTimes();
    ExpectVectorsNear(Vectors(EvaluatePositions(value, 0.00004f).mValue), {{1.0f, 1.0f, 1.0f}}, 0.0f);
}

TEST(KeyframedValueInterface, TheKeySideReadsKeysAndFlags) {
    KeyedPositions value = TwoKeys(Key::eTangentKnot, Key::eTangentStepped);
    value.mName = Symbol("head");
    value.mFlags = 0x7F010020;
    KeyframedValueInterface& keys = value;
    Symbol name;
    keys.GetName(name);
    EXPECT_EQ(name, Symbol("head"));
    EXPECT_EQ(keys.GetNumSamples(), 2);
    EXPECT_EQ(keys.GetSample(1), &value.mSamples[1]);
    EXPECT_EQ(keys.GetSampleValue(1), &value.mSamples[1].mValue);
    EXPECT_EQ(keys.GetSampleType(), GetMetaClassDescription<KeyedPositions::Sample>());
    EXPECT_EQ(keys.GetValueType(), GetMetaClassDescription<PositionSample>());
    EXPECT_TRUE(keys.TestFlags(0x10000));
    EXPECT_FALSE(keys.TestFlags(0x20000));
    EXPECT_EQ(keys.GetFlagsTopByte(), 127);
    keys.SetFlags(0xFF000000);
    EXPECT_EQ(keys.GetFlagsTopByte(), -1);
    keys.ClearFlags(0x10020);
    EXPECT_EQ(value.mFlags, 0xFF000000u);
}

TEST(KeyframedValueInterface, TheBareInterfaceAnswersNothing) {
    KeyframedValueInterface keys;
    Symbol name("x");
    keys.GetName(name);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(keys.GetNumSamples(), 0);
    EXPECT_EQ(keys.GetSampleType(), nullptr);
    EXPECT_EQ(keys.GetValueType(), nullptr);
    EXPECT_FALSE(keys.TestFlags(0xFFFFFFFF));
    EXPECT_EQ(keys.GetFlagsTopByte(), 0);
    EXPECT_EQ(keys.GetMetaClassDescription(), GetMetaClassDescription<KeyframedValueInterface>());
}

TEST(KeyframedValue, BothSidesAnswerTheWholeObjectAndItsDescription) {
    KeyedNormals value;
    AnimationValueInterfaceBase& valueSide = value;
    KeyframedValueInterface& keySide = value;
    ASSERT_NE(static_cast<void*>(&valueSide), static_cast<void*>(&value));
    EXPECT_EQ(valueSide.GetThis(), static_cast<void*>(&value));
    EXPECT_EQ(keySide.GetThis(), static_cast<void*>(&value));
    EXPECT_EQ(valueSide.GetMetaClassDescription(), GetMetaClassDescription<KeyedNormals>());
    EXPECT_EQ(keySide.GetMetaClassDescription(), GetMetaClassDescription<KeyedNormals>());
    EXPECT_EQ(valueSide.GetValueType(), GetMetaClassDescription<NormalSample>());
}
