// The eyes: their values, typed entries, (absent) stored form, copies and operations.
#include "motion/ProceduralEyes.h"
#include "core/Symbol.h"
#include "core/memory/EngineHeap.h"
#include "meta/Meta.h"
#include "motion/Procedural_Eyes_Value.h"
#include "motion/Procedural_LookAt_Value.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>

TEST(ProceduralEyes, NewListsThreeValuesWithTheirOwnerAndTheLimits) {
    MetaClassDescription* d = GetMetaClassDescription<ProceduralEyes>();
    auto* eyes = static_cast<ProceduralEyes*>(d->New());
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->mLength, 1.0f);
    ASSERT_EQ(eyes->mValues.GetSize(), 3);
    EXPECT_EQ(eyes->mValues[0].Get(), eyes->mpEyeValue0);
    EXPECT_EQ(eyes->mValues[1].Get(), eyes->mpEyeValue1);
    EXPECT_EQ(eyes->mValues[2].Get(), eyes->mpFixedWeightValue);
    for (Procedural_Eyes_Value* value : {eyes->mpEyeValue0, eyes->mpEyeValue1, eyes->mpFixedWeightValue}) {
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->mpOwner, eyes);
        EXPECT_EQ(value->mFlags, 0u);
        EXPECT_EQ(value->mName, Symbol());
        // The eyes' values have no description of their own.
        EXPECT_EQ(value->GetMetaClassDescription(), GetMetaClassDescription<Procedural_LookAt_Value>());
    }
    EXPECT_TRUE(eyes->mpEyeValue0->mbScaledWeight);
    EXPECT_TRUE(eyes->mpEyeValue1->mbScaledWeight);
    EXPECT_FALSE(eyes->mpFixedWeightValue->mbScaledWeight);
    EXPECT_EQ(eyes->mFixedWeight, 0.1f);
    EXPECT_EQ(eyes->mMaxYaw, 0.6981317f);
    EXPECT_EQ(eyes->mMaxPitchUp, 0.6108652f);
    EXPECT_EQ(eyes->mMaxPitchDown, 0.34906584f);
    // The values go with the animation (sanitizers see a leak or a double free).
    GetMetaClassDescription<Animation>()->Delete(static_cast<Animation*>(eyes));
}

TEST(ProceduralEyes, SerializingStoresNothingAndReportsSuccess) {
    ObjectStreams streams;
    ProceduralEyes eyes;
    eyes.mName = Symbol("eyes");
    const ObjectStreams::Written written = streams.Write(eyes);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_TRUE(written.mFile.mBody.empty());
    EXPECT_TRUE(written.mFile.mClasses.empty());

    ProceduralEyes read;
    const ObjectStreams::Read reading = streams.ReadInto(read, "unread");
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mConsumed, 0u);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    EXPECT_EQ(read.mValues.GetSize(), 3);
}

TEST(ProceduralEyes, CopyConstructGivesTheCopyThreeValuesOfItsOwn) {
    auto* source = new ProceduralEyes();
    source->mName = Symbol("eyes");
    source->mpEyeValue0->mName = Symbol("eye_L");
    source->mpEyeValue1->mName = Symbol("eye_R");
    source->mpFixedWeightValue->mName = Symbol("eyes");
    source->mpFixedWeightValue->mFixedValueWeight = 0.3f;
    source->mFixedWeight = 0.2f;
    source->mMaxYaw = 0.5f;
    source->mMaxPitchUp = 0.4f;
    source->mMaxPitchDown = 0.3f;

    MetaClassDescription* d = GetMetaClassDescription<ProceduralEyes>();
    void* memory = EngineHeap::Alloc(sizeof(ProceduralEyes));
    d->CopyConstruct(memory, source);
    auto* copy = static_cast<ProceduralEyes*>(memory);

    EXPECT_EQ(copy->mName, Symbol("eyes"));
    EXPECT_EQ(copy->mLength, 1.0f);
    EXPECT_EQ(copy->mFixedWeight, 0.2f);
    EXPECT_EQ(copy->mMaxYaw, 0.5f);
    EXPECT_EQ(copy->mMaxPitchUp, 0.4f);
    EXPECT_EQ(copy->mMaxPitchDown, 0.3f);
    ASSERT_EQ(copy->mValues.GetSize(), 3);
    const Procedural_Eyes_Value* sources[] = {source->mpEyeValue0, source->mpEyeValue1, source->mpFixedWeightValue};
    const Procedural_Eyes_Value* copies[] = {copy->mpEyeValue0, copy->mpEyeValue1, copy->mpFixedWeightValue};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(copies[i], nullptr);
        EXPECT_NE(copies[i], sources[i]);
        EXPECT_EQ(copy->mValues[i].Get(), copies[i]);
        EXPECT_EQ(copies[i]->mName, sources[i]->mName);
        EXPECT_EQ(copies[i]->mbScaledWeight, sources[i]->mbScaledWeight);
        EXPECT_EQ(copies[i]->mpOwner, copy);
        EXPECT_EQ(sources[i]->mpOwner, source);
    }
    EXPECT_EQ(copy->mpFixedWeightValue->mFixedValueWeight, 0.3f);

    // Either may go first: each deletes its own values once (sanitizers check).
    delete source;
    EXPECT_EQ(copy->mpEyeValue1->mName, Symbol("eye_R"));
    d->Delete(copy);
}

TEST(ProceduralEyes, ApplyGivesTheFixedValueItsWeight) {
    ProceduralEyes eyes;
    eyes.mFixedWeight = 0.1f;
    MetaClassDescription* d = GetMetaClassDescription<ProceduralEyes>();
    EXPECT_EQ(Meta::PerformOperation(&eyes, d, nullptr, eMetaOpPlay, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(eyes.mpFixedWeightValue->mFixedValueWeight, 0.1f);
    EXPECT_EQ(eyes.mpEyeValue0->mFixedValueWeight, 0.0f);
    EXPECT_EQ(Meta::PerformOperation(&eyes, d, nullptr, eMetaOpReserved2, nullptr), eMetaOp_Succeed);

    float length = 0.0f;
    EXPECT_EQ(Meta::PerformOperation(&eyes, d, nullptr, eMetaOpGetLength, &length), eMetaOp_Succeed);
    EXPECT_EQ(length, 1.0f);
}
