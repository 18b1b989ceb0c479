// Constant values: SingleValue<T> of each value type, SingleContributionValue<float>, and the
// packed forms of SingleVector3Value and SingleQuaternionValue.
#include "animation/SingleValue.h"
#include "animation/ComputedValue.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleVector3Value.h"
#include "animation/TransformType.h"
#include "core/Symbol.h"
#include "core/math/Color.h"
#include "core/math/CompactEncoding.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A value of T other than its default.
template <class T> T SampleValue();
template <> bool SampleValue<bool>() {
    return true;
}
template <> int SampleValue<int>() {
    return -42;
}
template <> float SampleValue<float>() {
    return 2.5f;
}
template <> Color SampleValue<Color>() {
    return Color(0.25f, 0.5f, 0.75f, 0.5f);
}
template <> Vector3 SampleValue<Vector3>() {
    return Vector3(1.0f, -2.0f, 3.5f);
}
template <> Quaternion SampleValue<Quaternion>() {
    return Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f);
}
template <> Transform SampleValue<Transform>() {
    Transform transform;
    transform.mRot = SampleValue<Quaternion>();
    transform.mTrans = SampleValue<Vector3>();
    return transform;
}
template <> String SampleValue<String>() {
    return String("smile");
}

template <class T> class SingleValueTyped : public testing::Test {};
using ValueTypes = testing::Types<bool, int, float, Color, Vector3, Quaternion, Transform, String>;
TYPED_TEST_SUITE(SingleValueTyped, ValueTypes);

// The contribution of a record; both of a Transform's must agree.
template <class T> float ContributionOf(const ComputedValue<T>& record) {
    return record.mContribution;
}
float ContributionOf(const ComputedValue<Transform>& record) {
    EXPECT_EQ(record.mTransContribution, record.mRotContribution);
    return record.mTransContribution;
}

} // namespace

TYPED_TEST(SingleValueTyped, StoresTheValueInItsTypesOwnFormOnly) {
    using T = TypeParam;
    ObjectStreams streams;
    SingleValue<T> value;
    value.mName = Symbol("jaw");
    value.mFlags = 0x3010020;
    value.mValue = SampleValue<T>();
    T bare = SampleValue<T>();
    const ObjectStreams::Written written = streams.Write(value);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, streams.StoredBody(bare));

    SingleValue<T> read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mConsumed, written.mFile.mBody.size());
    EXPECT_TRUE(read.mValue == SampleValue<T>());
    EXPECT_TRUE(read.mName.IsEmpty());
    EXPECT_EQ(read.mFlags, 0u);
}

TYPED_TEST(SingleValueTyped, GivesItsValueAtEveryTimeIntoTheSlotItsAdditiveFlagPicks) {
    using T = TypeParam;
    SingleValue<T> value;
    value.mValue = SampleValue<T>();
    EXPECT_TRUE(value.IsConstant());
    EXPECT_FALSE(value.IsEmpty());
    EXPECT_EQ(value.GetValueType(), GetMetaClassDescription<T>());
    for (const bool additive : {false, true}) {
        value.mFlags = additive ? AnimationValueInterfaceBase::kValueAdditive : 0u;
        for (const float time : {-3.0f, 0.0f, 1e6f}) {
            SCOPED_TRACE(testing::Message() << "additive " << additive << " time " << time);
            ComputedValue<T> record;
            record.mPassThrough = 0.25f;
            value.ComputeValue(&record, time, 0.5f);
            EXPECT_TRUE((additive ? record.mAdditiveValue : record.mValue) == SampleValue<T>());
            EXPECT_TRUE((additive ? record.mValue : record.mAdditiveValue) == T{});
            EXPECT_EQ(ContributionOf(record), additive ? 0.0f : 1.0f);
            EXPECT_EQ(record.mPassThrough, 0.25f);
        }
    }
}

TYPED_TEST(SingleValueTyped, DescriptionListsTheBaseOnlyAndCopiesNameFlagsAndValue) {
    using T = TypeParam;
    MetaClassDescription* d = GetMetaClassDescription<SingleValue<T>>();
    EXPECT_EQ(std::string(d->mpTypeInfoName), "class SingleValue<" + std::string(MetaTypeName<T>::kName.c_str()) + ">");
    ASSERT_NE(d->mpFirstMember, nullptr);
    EXPECT_STREQ(d->mpFirstMember->mpName, "Baseclass_AnimationValueInterfaceBase");
    EXPECT_EQ(d->mpFirstMember->mFlags & ~kMetaMemberTypeResolved, kMetaMemberBaseClass);
    EXPECT_EQ(d->mpFirstMember->mpNextMember, nullptr);
    EXPECT_NE(d->FindOperation(eMetaOpSerialize), nullptr);

    auto* made = static_cast<SingleValue<T>*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->mValue == T{});
    made->mName = Symbol("brow");
    made->mFlags = 0x10020;
    made->mValue = SampleValue<T>();
    void* memory = EngineHeap::Alloc(d->mClassSize);
    d->CopyConstruct(memory, made);
    auto* copy = static_cast<SingleValue<T>*>(memory);
    EXPECT_EQ(copy->mName, Symbol("brow"));
    EXPECT_EQ(copy->mFlags, 0x10020u);
    EXPECT_TRUE(copy->mValue == SampleValue<T>());
    d->Delete(copy);
    d->Delete(made);
}

TEST(SingleValue, NewValuesHoldTheTypesDefaults) {
    EXPECT_EQ(SingleValue<Color>().mValue, Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(SingleValue<Quaternion>().mValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(SingleValue<Vector3>().mValue, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(SingleValue<int>().mValue, 0);
    EXPECT_FALSE(SingleValue<bool>().mValue);
}

TEST(SingleContributionValue, CarriesItsOwnContributionAndScalesTheAdditivePartBelowOne) {
    struct Case {
        float value;
        float contribution;
        bool additive;
        float expected;             // in mAdditiveValue when additive, else in mValue
        float expectedContribution; // of the record
    };
    const Case cases[] = {
        {2.0f, 0.5f, true, 1.0f, 0.0f},
        {2.0f, 0.5f, false, 2.0f, 0.5f},
        {2.0f, 1.0f, true, 2.0f, 0.0f},
        // 0.99999 and above count as whole.
        {4.0f, 0.99999f, true, 4.0f, 0.0f},
        {4.0f, 0.9999f, true, 4.0f * 0.9999f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " x " << c.contribution << " additive " << c.additive);
        SingleContributionValue<float> value;
        value.mValue = c.value;
        value.mContribution = c.contribution;
        value.mFlags = c.additive ? AnimationValueInterfaceBase::kValueAdditive : 0u;
        ComputedValue<float> record;
        record.mValue = -1.0f;
        record.mAdditiveValue = -1.0f;
        value.ComputeValue(&record, 7.0f, 0.1f);
        EXPECT_EQ(c.additive ? record.mAdditiveValue : record.mValue, c.expected);
        EXPECT_EQ(c.additive ? record.mValue : record.mAdditiveValue, -1.0f);
        EXPECT_EQ(record.mContribution, c.expectedContribution);
    }
    MetaClassDescription* d = GetMetaClassDescription<SingleContributionValue<float>>();
    EXPECT_STREQ(d->mpTypeInfoName, "class SingleContributionValue<float>");
    EXPECT_EQ(d->FindOperation(eMetaOpSerialize), nullptr);
}

// Each packed word read as a stored value gives what core's compact encodings make of it: the
// vector's three 10-bit fields dequantised over its range, the rotation's 32-bit code.
TEST(SinglePackedValues, ReadAsCoresCompactEncodingsUnpackThem) {
    struct Case {
        bool vector; // else a rotation
        std::uint32_t word;
    };
    const Case cases[] = {
        {true, 0x00000000},  {true, 0x3FFFFFFF},  {true, 0x7FFFFFFF},
        {true, 0xBFFFFFFF},  {true, 0x1234ABCD},  {true, 0x80000000 | 511u | 512u << 10 | 1u << 20},
        {false, 0x00000000}, {false, 0x3FFFFFFF}, {false, 0x80000001},
        {false, 0xDEADBEEF}, {false, 0x12345678},
    };
    const float ranges[3] = {1.0f, 1.5f, 2.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << (c.vector ? " vector" : " rotation"));
        ObjectStreams streams;
        if (c.vector) {
            SingleVector3Value read;
            const ObjectStreams::Read reading = streams.ReadInto(read, LE32(c.word));
            ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
            const float r = ranges[c.word >> 30];
            // Both round once; a code step is 2r / 1023, far above the tolerance.
            EXPECT_NEAR(read.mValue.x, DequantizeFromBits(c.word, 10, -r, r), 1e-6f);
            EXPECT_NEAR(read.mValue.y, DequantizeFromBits(c.word >> 10, 10, -r, r), 1e-6f);
            EXPECT_NEAR(read.mValue.z, DequantizeFromBits(c.word >> 20, 10, -r, r), 1e-6f);
        } else {
            SingleQuaternionValue read;
            const ObjectStreams::Read reading = streams.ReadInto(read, LE32(c.word));
            ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
            Quaternion expected;
            expected.Decompress32(c.word);
            EXPECT_EQ(read.mValue, expected);
        }
    }
}
