// What every keyed value type shares: the empty result, keys held outside and on the keys, the
// additive slot, keys too close to interpolate, defaults, copies and the stored round trip.
#include "KeyframedTestValues.h"
#include "animation/AnimatedValueInterface.h"
#include "meta/MetaHooks.h"

#include <gtest/gtest.h>

namespace {

using Key = KeyframedValueInterface;

template <class T> using KeyedTypes = KeyedTypeFixture<T>;
TYPED_TEST_SUITE(KeyedTypes, AllKeyedTypes);

// A record as a mixer prepares it: C in both value slots, a contribution and a pass-through
// that no value writes.
template <class T> ComputedValue<T> PreparedRecord() {
    ComputedValue<T> record;
    record.mValue = KeyValues<T>::C();
    record.mAdditiveValue = KeyValues<T>::C();
    SetContribution(record, 0.5f);
    record.mPassThrough = 0.25f;
    return record;
}

template <class T> ComputedValue<T> EvaluateTyped(KeyframedValue<T>& value, float time) {
    ComputedValue<T> record = PreparedRecord<T>();
    value.ComputeValue(&record, time, 1.0f);
    return record;
}

} // namespace

TYPED_TEST(KeyedTypes, WithoutKeysGivesTheEmptyResultWithNoContribution) {
    using V = KeyValues<TypeParam>;
    KeyframedValue<TypeParam> value;
    for (bool additive : {false, true}) {
        SCOPED_TRACE(additive);
        value.mFlags = additive ? AnimationValueInterfaceBase::kValueAdditive : 0;
        const ComputedValue<TypeParam> record = EvaluateTyped(value, 2.0f);
        EXPECT_TRUE(V::Equal(additive ? record.mAdditiveValue : record.mValue, V::Empty(additive)));
        EXPECT_TRUE(V::Equal(additive ? record.mValue : record.mAdditiveValue, V::C()));
        EXPECT_TRUE(HasContribution(record, 0.0f));
        EXPECT_EQ(record.mPassThrough, 0.25f);
    }
}

TYPED_TEST(KeyedTypes, AnEmptyKeyedValueDiffersFromTheBaseDefaults) {
    KeyframedValue<TypeParam> keyed;
    AnimatedValueInterface<TypeParam> base;
    EXPECT_EQ(keyed.GetStartTime(), 1000000.0f);
    EXPECT_EQ(base.GetStartTime(), 10000.0f);
    EXPECT_EQ(keyed.GetEndTime(), 0.0f);
    EXPECT_EQ(base.GetEndTime(), 0.0f);
    EXPECT_TRUE(keyed.IsEmpty());
    EXPECT_FALSE(base.IsEmpty());
    EXPECT_TRUE(keyed.IsConstant());
    EXPECT_FALSE(base.IsConstant());
    EXPECT_EQ(keyed.GetValueType(), GetMetaClassDescription<TypeParam>());
    EXPECT_EQ(base.GetValueType(), GetMetaClassDescription<TypeParam>());
    EXPECT_TRUE(keyed.mName.IsEmpty());
    EXPECT_EQ(keyed.mFlags, 0u);
    // The range starts as a new value of T.
    EXPECT_TRUE(KeyValues<TypeParam>::Equal(keyed.mMinVal, TypeParam()));
    EXPECT_TRUE(KeyValues<TypeParam>::Equal(keyed.mMaxVal, TypeParam()));
}

TYPED_TEST(KeyedTypes, OneKeyGivesItsValueAtEveryTime) {
    using V = KeyValues<TypeParam>;
    for (std::int32_t mode : {Key::eTangentUnknown, Key::eTangentKnot, Key::eTangentSmooth, Key::eTangentFlat}) {
        KeyframedValue<TypeParam> value;
        AddKeys(value, {{5.0f, V::A()}}, mode);
        EXPECT_TRUE(value.IsConstant());
        EXPECT_FALSE(value.IsEmpty());
        for (float time : {3.0f, 5.0f, 9.0f}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " time " << time);
            const ComputedValue<TypeParam> record = EvaluateTyped(value, time);
            EXPECT_TRUE(V::Equal(record.mValue, V::A()));
            EXPECT_TRUE(HasContribution(record, 1.0f));
            EXPECT_TRUE(V::Equal(record.mAdditiveValue, V::C()));
            EXPECT_EQ(record.mPassThrough, 0.25f);
        }
    }
}

TYPED_TEST(KeyedTypes, TimesOutsideTheKeysHoldTheFirstOrLastKey) {
    using V = KeyValues<TypeParam>;
    const TypeParam values[3] = {V::A(), V::B(), V::C()};
    for (std::int32_t mode :
         {Key::eTangentUnknown, Key::eTangentStepped, Key::eTangentKnot, Key::eTangentSmooth, Key::eTangentFlat}) {
        KeyframedValue<TypeParam> value;
        AddKeys(value, {{0.0f, values[0]}, {1.0f, values[1]}, {3.0f, values[2]}}, mode);
        EXPECT_EQ(value.GetStartTime(), 0.0f);
        EXPECT_EQ(value.GetEndTime(), 3.0f);
        const std::pair<float, int> cases[] = {{-1.0f, 0}, {3.0f, 2}, {8.0f, 2}};
        for (const auto& [time, index] : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " time " << time);
            EXPECT_TRUE(V::Equal(EvaluateTyped(value, time).mValue, values[index]));
        }
    }
}

TYPED_TEST(KeyedTypes, AdditiveValuesWriteOnlyTheAdditiveResult) {
    using V = KeyValues<TypeParam>;
    KeyframedValue<TypeParam> value;
    value.mFlags = AnimationValueInterfaceBase::kValueAdditive | 0x20;
    AddKeys(value, {{0.0f, V::A()}, {2.0f, V::B()}}, Key::eTangentStepped);
    for (float time : {-1.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(time);
        const ComputedValue<TypeParam> record = EvaluateTyped(value, time);
        EXPECT_TRUE(V::Equal(record.mAdditiveValue, time < 2.0f ? V::A() : V::B()));
        EXPECT_TRUE(V::Equal(record.mValue, V::C()));
        EXPECT_TRUE(HasContribution(record, 0.0f));
        EXPECT_EQ(record.mPassThrough, 0.25f);
    }
}

// Handles take the upper key from a segment's start, and phoneme and vertex curves their own
// results (the default key, the first curve point), so none of them shows the lower key at its
// own time or across a gap too short to interpolate.
template <class T> using InterpolatedTypes = KeyedTypeFixture<T>;
using TypesStartingAtTheLowerKey =
    testing::Types<bool, int, float, Color, Vector3, Quaternion, Transform, String, ScriptEnum>;
TYPED_TEST_SUITE(InterpolatedTypes, TypesStartingAtTheLowerKey);

TYPED_TEST(InterpolatedTypes, ATimeOnAnInnerKeyGivesThatKey) {
    using V = KeyValues<TypeParam>;
    const TypeParam values[3] = {V::A(), V::B(), V::C()};
    for (std::int32_t mode :
         {Key::eTangentUnknown, Key::eTangentStepped, Key::eTangentKnot, Key::eTangentSmooth, Key::eTangentFlat}) {
        KeyframedValue<TypeParam> value;
        AddKeys(value, {{0.0f, values[0]}, {1.0f, values[1]}, {3.0f, values[2]}}, mode);
        for (int index : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " key " << index);
            EXPECT_TRUE(V::Equal(EvaluateTyped(value, value.mSamples[index].mTime).mValue, values[index]));
        }
    }
}

TYPED_TEST(InterpolatedTypes, KeysCloserThanTheEpsilonHoldTheLowerValue) {
    using V = KeyValues<TypeParam>;
    for (std::int32_t mode : {Key::eTangentKnot, Key::eTangentUnknown, Key::eTangentFlat}) {
        SCOPED_TRACE(mode);
        KeyframedValue<TypeParam> value;
        AddKeys(value, {{0.0f, V::A()}, {0.00005f, V::B()}}, mode);
        EXPECT_EQ(value.mSamples[0].mRecipTimeToNextSample, 0.0f);
        EXPECT_TRUE(V::Equal(EvaluateTyped(value, 0.00004f).mValue, V::A()));
    }
}

TYPED_TEST(KeyedTypes, CopiesThroughTheDescriptionCopyEveryKey) {
    using V = KeyValues<TypeParam>;
    KeyframedValue<TypeParam> source;
    source.mName = Symbol("target");
    source.mFlags = 0x7F010020;
    source.mMinVal = V::B();
    source.mMaxVal = V::C();
    AddKeys(source, {{0.5f, V::A()}, {1.5f, V::C()}}, Key::eTangentSmooth);
    source.mSamples[1].mbInterpolateToNextKey = false;

    MetaClassDescription* d = GetMetaClassDescription<KeyframedValue<TypeParam>>();
    auto* copy = static_cast<KeyframedValue<TypeParam>*>(d->New());
    ASSERT_NE(copy, nullptr);
    d->Destroy(copy);
    d->CopyConstruct(copy, &source);
    EXPECT_EQ(copy->mName, Symbol("target"));
    EXPECT_EQ(copy->mFlags, 0x7F010020u);
    EXPECT_EQ(static_cast<KeyframedValueInterface*>(copy)->GetFlagsTopByte(), 127);
    EXPECT_TRUE(V::Equal(copy->mMinVal, V::B()));
    EXPECT_TRUE(V::Equal(copy->mMaxVal, V::C()));
    ASSERT_EQ(copy->mSamples.GetSize(), 2);
    EXPECT_EQ(copy->mSamples[1].mTime, 1.5f);
    EXPECT_FALSE(copy->mSamples[1].mbInterpolateToNextKey);
    EXPECT_EQ(copy->mSamples[1].mTangentMode, Key::eTangentSmooth);
    EXPECT_TRUE(V::Equal(copy->mSamples[0].mValue, V::A()));
    d->Delete(copy);
}

TYPED_TEST(KeyedTypes, NewKeysHoldTheDefaultValue) {
    auto* key = static_cast<typename KeyframedValue<TypeParam>::Sample*>(
        GetMetaClassDescription<typename KeyframedValue<TypeParam>::Sample>()->New());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->mTime, 0.0f);
    EXPECT_EQ(key->mRecipTimeToNextSample, 1.0f);
    EXPECT_TRUE(key->mbInterpolateToNextKey);
    EXPECT_EQ(key->mTangentMode, Key::eTangentUnknown);
    EXPECT_TRUE(KeyValues<TypeParam>::Equal(key->mValue, TypeParam()));
    GetMetaClassDescription<typename KeyframedValue<TypeParam>::Sample>()->Delete(key);
}

TEST(KeyframedValueDefaults, NewValuesOfTheValueTypes) {
    EXPECT_EQ(Color(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Quaternion(), Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Transform(), Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3()));
    const PhonemeKey key;
    EXPECT_EQ(key.mPhoneme, Symbol("Neutral"));
    EXPECT_EQ(key.mFadeInTime, 0.0f);
    EXPECT_EQ(key.mHoldTime, 0.0f);
    EXPECT_EQ(key.mFadeOutTime, 0.0f);
    EXPECT_EQ(key.mTargetContribution, 1.0f);
    EXPECT_TRUE(ScriptEnum().mCurValue.empty());
}
