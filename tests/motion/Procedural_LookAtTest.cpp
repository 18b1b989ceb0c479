// The look-at: its constraint defaults, typed entries, stored form, copies and operations.
#include "motion/Procedural_LookAt.h"
#include "animation/SingleVector3Value.h"
#include "containers/ContainerInterface.h"
#include "core/Symbol.h"
#include "core/memory/EngineHeap.h"
#include "meta/Flags.h"
#include "meta/Meta.h"
#include "motion/Procedural_LookAt_Value.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Constraint = Procedural_LookAt::Constraint;

std::vector<float> Words(const Constraint& c) {
    return {c.mMaxLeftRight, c.mMinLeftRight, c.mMaxUp, c.mMinUp, c.mLeftRightFixedOffsset, c.mUpDownFixedOffsset};
}

const std::vector<float> kDefaultConstraint = {30.0f, -30.0f, 35.0f, -20.0f, 0.0f, 0.0f};

Constraint MakeConstraint(float maxLR, float minLR, float maxUp, float minUp, float offsetLR, float offsetUD) {
    Constraint c;
    c.mMaxLeftRight = maxLR;
    c.mMinLeftRight = minLR;
    c.mMaxUp = maxUp;
    c.mMinUp = minUp;
    c.mLeftRightFixedOffsset = offsetLR;
    c.mUpDownFixedOffsset = offsetUD;
    return c;
}

// A look-at made by Create, deleted through its description.
struct CreatedLookAt {
    CreatedLookAt() : mpLookAt(Procedural_LookAt::Create()) {}
    ~CreatedLookAt() { GetMetaClassDescription<Procedural_LookAt>()->Delete(mpLookAt); }
    Procedural_LookAt* operator->() const { return mpLookAt; }
    Procedural_LookAt* mpLookAt;
};

} // namespace

TEST(Procedural_LookAtConstraint, NewAndConstructHoldTheDefaultWindow) {
    MetaClassDescription* d = GetMetaClassDescription<Constraint>();
    auto* created = static_cast<Constraint*>(d->New());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(Words(*created), kDefaultConstraint);
    d->Delete(created);

    alignas(Constraint) unsigned char memory[sizeof(Constraint)];
    std::memset(memory, 0x5A, sizeof memory);
    d->Construct(memory);
    EXPECT_EQ(Words(*reinterpret_cast<Constraint*>(memory)), kDefaultConstraint);
}

TEST(Procedural_LookAtConstraint, CopyConstructCopiesTheSixWords) {
    const Constraint source = MakeConstraint(10.0f, -5.0f, 7.5f, -2.5f, 1.25f, -0.5f);
    alignas(Constraint) unsigned char memory[sizeof(Constraint)];
    GetMetaClassDescription<Constraint>()->CopyConstruct(memory, &source);
    EXPECT_EQ(Words(*reinterpret_cast<Constraint*>(memory)), Words(source));
}

TEST(Procedural_LookAtConstraint, AnArrayElementSetWithoutASourceHoldsTheDefaults) {
    DCArray<Constraint> constraints;
    const Constraint narrow = MakeConstraint(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
    constraints.AppendElement(narrow);
    constraints.AppendElement(narrow);
    ContainerInterface& container = constraints;
    MetaClassDescription* element = GetMetaClassDescription<Constraint>();

    container.SetElement(1, nullptr, nullptr, element);
    EXPECT_EQ(Words(constraints[1]), kDefaultConstraint);
    EXPECT_EQ(Words(constraints[0]), Words(narrow));

    container.AddElement(0, nullptr, nullptr, element);
    ASSERT_EQ(constraints.GetSize(), 3);
    EXPECT_EQ(Words(constraints[0]), kDefaultConstraint);
    EXPECT_EQ(Words(constraints[1]), Words(narrow));

    container.Resize(4);
    EXPECT_EQ(Words(constraints[3]), kDefaultConstraint);
}

TEST(Procedural_LookAtConstraint, AnArrayStoresItsCountAndSixFloatsAnElement) {
    ObjectStreams streams;
    DCArray<Constraint> constraints;
    constraints.AppendElement(MakeConstraint(45.0f, -45.0f, 10.0f, -10.0f, 2.0f, -3.0f));
    const ObjectStreams::Written written = streams.Write(constraints);
    EXPECT_EQ(written.mFile.mBody,
              LE32(1) + F32(45.0f) + F32(-45.0f) + F32(10.0f) + F32(-10.0f) + F32(2.0f) + F32(-3.0f));

    DCArray<Constraint> read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(Words(read[0]), Words(constraints[0]));
}

TEST(Procedural_LookAt, NewGivesTheConstructedDefaults) {
    MetaClassDescription* d = GetMetaClassDescription<Procedural_LookAt>();
    auto* lookAt = static_cast<Procedural_LookAt*>(d->New());
    ASSERT_NE(lookAt, nullptr);
    EXPECT_EQ(lookAt->mLength, 1.0f);
    EXPECT_TRUE(lookAt->mbUsePrivateNode);
    EXPECT_EQ(lookAt->mForcedConstraint, -1);
    EXPECT_EQ(lookAt->mNeutralRotation, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(lookAt->mTargetOffset, Vector3());
    EXPECT_TRUE(lookAt->mHostNode.empty());
    EXPECT_EQ(lookAt->mpProps.Get(), nullptr);
    EXPECT_EQ(lookAt->mConstraints.GetSize(), 0);
    EXPECT_EQ(lookAt->mValues.GetSize(), 0);

    MetaClassDescription* concrete = GetMetaClassDescription<Animation>();
    void* start = static_cast<Animation*>(lookAt);
    concrete->CastToConcreteObject(&start, &concrete);
    EXPECT_EQ(concrete, d);
    EXPECT_EQ(start, static_cast<void*>(lookAt));
    // Deleting through the base's description frees the whole look-at (sanitizers check).
    GetMetaClassDescription<Animation>()->Delete(static_cast<Animation*>(lookAt));
}

TEST(Procedural_LookAt, CreateListsOneValueOwnedByTheLookAt) {
    CreatedLookAt lookAt;
    ASSERT_NE(lookAt.mpLookAt, nullptr);
    ASSERT_EQ(lookAt->mValues.GetSize(), 1);
    Procedural_LookAt_Value* value = lookAt->GetLookAtValue();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->mpOwner, lookAt.mpLookAt);
    EXPECT_EQ(value->mFlags, 0x3000000u);
    EXPECT_EQ(value->GetTargetKind(), 3);
    EXPECT_EQ(value->GetValueType(), GetMetaClassDescription<Transform>());
}

TEST(Procedural_LookAt, SerializingWritesExactlyItsAnimationBase) {
    CreatedLookAt lookAt;
    lookAt->mName = Symbol("look_at_door");
    lookAt->mFlags = Flags(0x4);
    lookAt->mAdditiveMask = 0.75f;
    lookAt->mHostNode = "head";
    lookAt->mTargetAgent = "cam";
    lookAt->mTargetNode = "LookHere";
    lookAt->mTargetOffset = {1.0f, 2.0f, 3.0f};
    lookAt->mbUsePrivateNode = false;
    lookAt->mConstraints.AppendElement(Constraint());

    Animation base;
    base.mName = Symbol("look_at_door");
    base.mFlags = Flags(0x4);
    base.mLength = 1.0f;
    base.mAdditiveMask = 0.75f;
    base.AddValue(Animation::NewValue<Procedural_LookAt_Value>());

    ObjectStreams lookAtStreams;
    ObjectStreams baseStreams;
    const ObjectStreams::Written lookAtWritten = lookAtStreams.Write(*lookAt.mpLookAt);
    EXPECT_EQ(lookAtWritten.mResult, eMetaOp_Succeed);
    const ObjectStreams::Written baseWritten = baseStreams.Write(base);
    EXPECT_EQ(baseWritten.mResult, eMetaOp_Succeed);
    EXPECT_EQ(lookAtWritten.mFile.mBody, baseWritten.mFile.mBody);
    EXPECT_EQ(lookAtWritten.mFile.mClasses, baseWritten.mFile.mClasses);
    // The base alone: version, flags, name, length, mask and a block with the value count.
    EXPECT_EQ(lookAtWritten.mFile.mBody, LE32(4) + LE32(0x4) + LE64(Symbol("look_at_door").GetCRC()) + Text("") +
                                             F32(1.0f) + F32(0.75f) + Block(LE32(1)));
}

TEST(Procedural_LookAt, ReadingFillsTheBaseAndClaimsTheFirstValue) {
    CreatedLookAt lookAt;
    lookAt->mHostNode = "head";
    lookAt->mConstraints.AppendElement(Constraint());
    Procedural_LookAt_Value* value = lookAt->GetLookAtValue();
    value->mpOwner = nullptr;

    ObjectStreams streams;
    const std::string body =
        LE32(4) + LE32(0) + LE64(Symbol("glance").GetCRC()) + Text("") + F32(2.0f) + F32(0.0f) + Block(LE32(0));
    const ObjectStreams::Read reading = streams.ReadInto(
        *lookAt.mpLookAt, body,
        {CurrentClass(GetMetaClassDescription<Animation>()), CurrentClass(GetMetaClassDescription<Flags>())});
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    EXPECT_EQ(reading.mConsumed, body.size());
    EXPECT_EQ(lookAt->mName, Symbol("glance"));
    EXPECT_EQ(lookAt->mLength, 2.0f);
    EXPECT_EQ(value->mpOwner, lookAt.mpLookAt);
    // The look-at's own fields are not in the stored form.
    EXPECT_EQ(lookAt->mHostNode, "head");
    EXPECT_EQ(lookAt->mConstraints.GetSize(), 1);
}

TEST(Procedural_LookAt, AFileCutShortAnswersFailure) {
    const std::string body =
        LE32(4) + LE32(0) + LE64(Symbol("glance").GetCRC()) + Text("") + F32(2.0f) + F32(0.0f) + Block(LE32(0));
    for (std::size_t cut : {std::size_t{2}, body.size() - 2}) {
        SCOPED_TRACE(cut);
        CreatedLookAt lookAt;
        ObjectStreams streams;
        const ObjectStreams::Read reading = streams.ReadInto(
            *lookAt.mpLookAt, body.substr(0, cut),
            {CurrentClass(GetMetaClassDescription<Animation>()), CurrentClass(GetMetaClassDescription<Flags>())});
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_EQ(reading.mErrorFlags, kMetaStreamErrorFailed);
    }
}

TEST(Procedural_LookAt, AFirstValueOfAnotherKindGetsNoOwner) {
    Procedural_LookAt lookAt;
    auto* single = Animation::NewValue<SingleVector3Value>();
    single->mValue = {1.0f, 2.0f, 3.0f};
    lookAt.AddValue(single);
    EXPECT_EQ(lookAt.GetLookAtValue(), nullptr);
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(lookAt);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(
        Meta::PerformOperation(&lookAt, GetMetaClassDescription<Procedural_LookAt>(), nullptr, eMetaOpPlay, nullptr),
        eMetaOp_Succeed);
    // An owner written into it would land on its vector.
    EXPECT_EQ(single->mValue, Vector3(1.0f, 2.0f, 3.0f));
}

TEST(Procedural_LookAt, CopyConstructGivesTheCopyItsOwnValueAndConstraints) {
    auto* source = Procedural_LookAt::Create();
    ASSERT_NE(source, nullptr);
    source->mName = Symbol("look");
    source->mHostNode = "neck";
    source->mTargetAgent = "Sam";
    source->mTargetNode = "LookHere";
    source->mTargetOffset = {0.0f, 0.5f, 0.0f};
    source->mbUsePrivateNode = false;
    source->mNeutralRotation = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
    source->mForcedConstraint = 1;
    source->mConstraints.AppendElement(MakeConstraint(10.0f, -10.0f, 5.0f, -5.0f, 0.0f, 0.0f));
    source->mConstraints.AppendElement(Constraint());
    ASSERT_EQ(source->mConstraints.GetCapacity(), 10);
    source->GetLookAtValue()->mName = Symbol("neck:procedural look");

    MetaClassDescription* d = GetMetaClassDescription<Procedural_LookAt>();
    void* memory = EngineHeap::Alloc(sizeof(Procedural_LookAt));
    d->CopyConstruct(memory, source);
    auto* copy = static_cast<Procedural_LookAt*>(memory);

    EXPECT_EQ(copy->mName, Symbol("look"));
    EXPECT_EQ(copy->mLength, 1.0f);
    EXPECT_EQ(copy->mHostNode, "neck");
    EXPECT_EQ(copy->mTargetAgent, "Sam");
    EXPECT_EQ(copy->mTargetNode, "LookHere");
    EXPECT_EQ(copy->mTargetOffset, Vector3(0.0f, 0.5f, 0.0f));
    EXPECT_FALSE(copy->mbUsePrivateNode);
    EXPECT_EQ(copy->mNeutralRotation, source->mNeutralRotation);
    EXPECT_EQ(copy->mForcedConstraint, 1);
    ASSERT_EQ(copy->mConstraints.GetSize(), 2);
    EXPECT_EQ(copy->mConstraints.GetCapacity(), 10);
    EXPECT_NE(copy->mConstraints.begin(), source->mConstraints.begin());
    EXPECT_EQ(Words(copy->mConstraints[0]), Words(source->mConstraints[0]));
    EXPECT_EQ(Words(copy->mConstraints[1]), kDefaultConstraint);

    Procedural_LookAt_Value* value = copy->GetLookAtValue();
    ASSERT_NE(value, nullptr);
    EXPECT_NE(value, source->GetLookAtValue());
    EXPECT_EQ(value->mName, Symbol("neck:procedural look"));
    EXPECT_EQ(value->mFlags, 0x3000000u);
    EXPECT_EQ(value->mpOwner, copy);
    EXPECT_EQ(source->GetLookAtValue()->mpOwner, source);

    // The source goes first; the copy's value names nothing of it (sanitizers check).
    d->Delete(source);
    EXPECT_EQ(value->mpOwner->mHostNode, "neck");
    d->Delete(copy);
}

TEST(Procedural_LookAt, ApplyClaimsTheFirstValueAndOperationTwoDoesNothing) {
    CreatedLookAt lookAt;
    lookAt->GetLookAtValue()->mpOwner = nullptr;
    MetaClassDescription* d = GetMetaClassDescription<Procedural_LookAt>();
    EXPECT_EQ(Meta::PerformOperation(lookAt.mpLookAt, d, nullptr, eMetaOpPlay, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(lookAt->GetLookAtValue()->mpOwner, lookAt.mpLookAt);
    EXPECT_EQ(Meta::PerformOperation(lookAt.mpLookAt, d, nullptr, eMetaOpReserved2, nullptr), eMetaOp_Succeed);
}

TEST(Procedural_LookAt, TheLengthIsTheAnimationsLength) {
    Procedural_LookAt lookAt;
    float length = 0.0f;
    EXPECT_EQ(Meta::PerformOperation(&lookAt, GetMetaClassDescription<Procedural_LookAt>(), nullptr, eMetaOpGetLength,
                                     &length),
              eMetaOp_Succeed);
    EXPECT_EQ(length, 1.0f);
    lookAt.mLength = 2.5f;
    Meta::PerformOperation(&lookAt, GetMetaClassDescription<Procedural_LookAt>(), nullptr, eMetaOpGetLength, &length);
    EXPECT_EQ(length, 2.5f);
}

TEST(Procedural_LookAt, TheUsePrivateNodeKeyStoresItsValue) {
    Procedural_LookAt lookAt;
    lookAt.SetUsePrivateNode(false);
    EXPECT_FALSE(lookAt.mbUsePrivateNode);
    lookAt.SetUsePrivateNode(true);
    EXPECT_TRUE(lookAt.mbUsePrivateNode);
}

TEST(Procedural_LookAt_Value, StoresNothingAndReportsSuccess) {
    ObjectStreams streams;
    Procedural_LookAt_Value value;
    value.mName = Symbol("head");
    const ObjectStreams::Written written = streams.Write(value);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_TRUE(written.mFile.mBody.empty());
    EXPECT_TRUE(written.mFile.mClasses.empty());

    Procedural_LookAt_Value read;
    const ObjectStreams::Read reading = streams.ReadInto(read, "");
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mConsumed, 0u);
    EXPECT_EQ(read.mFlags, 0x3000000u);
}

TEST(Procedural_LookAt_Value, CopyConstructCopiesNameFlagsAndOwner) {
    Procedural_LookAt owner;
    Procedural_LookAt_Value source;
    source.mName = Symbol("jaw");
    source.mFlags = 0x3010000;
    source.mpOwner = &owner;
    MetaClassDescription* d = GetMetaClassDescription<Procedural_LookAt_Value>();
    void* memory = d->New();
    ASSERT_NE(memory, nullptr);
    d->Destroy(memory);
    d->CopyConstruct(memory, &source);
    auto* copy = static_cast<Procedural_LookAt_Value*>(memory);
    EXPECT_EQ(copy->mName, Symbol("jaw"));
    EXPECT_EQ(copy->mFlags, 0x3010000u);
    EXPECT_EQ(copy->mpOwner, &owner);
    d->Delete(copy);
}
