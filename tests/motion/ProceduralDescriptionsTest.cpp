// Type descriptions of the procedural animations: names, hashes, member chains, flags and
// operations.
#include "core/Symbol.h"
#include "meta/MetaClassDescription_Typed.h"
#include "motion/InverseKinematics.h"
#include "motion/InverseKinematicsAttach.h"
#include "motion/InverseKinematicsBase.h"
#include "motion/ProceduralEyes.h"
#include "motion/Procedural_LookAt.h"
#include "motion/Procedural_LookAt_Value.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct DescriptionCase {
    MetaClassDescription* mpDescription;
    std::string mName;       // the compiler's spelling
    std::string mNormalised; // hashed
    std::uint32_t mFlags;
    std::vector<MemberInfo> mMembers;
    std::vector<int> mOperations; // in installation order
};

const std::vector<MemberInfo> kAnimationBase = {{"Baseclass_Animation", "Animation", 0x10}};
const std::vector<MemberInfo> kIKBase = {{"Baseclass_InverseKinematicsBase", "InverseKinematicsBase", 0x10}};

} // namespace

TEST(ProceduralDescriptions, NamesHashesMembersAndOperations) {
    const DescriptionCase cases[] = {
        {GetMetaClassDescription<Procedural_LookAt>(),
         "class Procedural_LookAt",
         "Procedural_LookAt",
         0,
         {{"Baseclass_Animation", "Animation", 0x10},
          {"mHostNode", "String", 0},
          {"mTargetAgent", "String", 0},
          {"mTargetNode", "String", 0},
          {"mTargetOffset", "Vector3", 0},
          {"mbUsePrivateNode", "bool", 0}},
         {20, 11, 2, 3}},
        {GetMetaClassDescription<Procedural_LookAt::Constraint>(),
         "struct Procedural_LookAt::Constraint",
         "Procedural_LookAt::Constraint",
         0,
         {{"mMaxLeftRight", "float", 0},
          {"mMinLeftRight", "float", 0},
          {"mMaxUp", "float", 0},
          {"mMinUp", "float", 0},
          {"mLeftRightFixedOffsset", "float", 0},
          {"mUpDownFixedOffsset", "float", 0}},
         {}},
        {GetMetaClassDescription<DCArray<Procedural_LookAt::Constraint>>(),
         "class DCArray<struct Procedural_LookAt::Constraint>",
         "DCArray<Procedural_LookAt::Constraint>",
         0x100,
         {{"Baseclass_ContainerInterface", "ContainerInterface", 0x10}, {"mSize", "int", 0}, {"mCapacity", "int", 0}},
         {20, 15, 9, 10, 23}},
        {GetMetaClassDescription<Procedural_LookAt_Value>(),
         "class Procedural_LookAt_Value",
         "Procedural_LookAt_Value",
         0,
         {{"Baseclass_AnimatedValueInterface<Transform>", "AnimatedValueInterface<Transform>", 0x10}},
         {20}},
        {GetMetaClassDescription<ProceduralEyes>(),
         "class ProceduralEyes",
         "ProceduralEyes",
         0,
         kAnimationBase,
         {20, 11, 2, 3}},
        {GetMetaClassDescription<InverseKinematicsBase>(),
         "class InverseKinematicsBase",
         "InverseKinematicsBase",
         0,
         {},
         {}},
        {GetMetaClassDescription<InverseKinematics>(),
         "class InverseKinematics",
         "InverseKinematics",
         0,
         {{"Baseclass_InverseKinematicsBase", "InverseKinematicsBase", 0x10},
          {"mhTargetAnimation", "HandleLock<Animation>", 0}},
         {20, 11, 3}},
        {GetMetaClassDescription<InverseKinematicsAttach>(),
         "class InverseKinematicsAttach",
         "InverseKinematicsAttach",
         0,
         kIKBase,
         {11, 3}},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.mName);
        MetaClassDescription* d = c.mpDescription;
        EXPECT_STREQ(d->mpTypeInfoName, c.mName.c_str());
        EXPECT_EQ(std::string(d->GetTypeName()), c.mNormalised);
        EXPECT_EQ(d->mHash, Symbol(c.mNormalised.c_str()).GetCRC());
        EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(c.mNormalised.c_str())), d);
        EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, c.mFlags);
        EXPECT_EQ(d->mpExt, nullptr);
        EXPECT_EQ(MembersOf(d), c.mMembers);
        EXPECT_EQ(OperationsOf(d), c.mOperations);
    }
}

TEST(ProceduralDescriptions, TheLengthAndApplyHandlersAreShared) {
    MetaClassDescription* lookAt = GetMetaClassDescription<Procedural_LookAt>();
    MetaClassDescription* eyes = GetMetaClassDescription<ProceduralEyes>();
    EXPECT_EQ(lookAt->FindOperation(eMetaOpGetLength), &Animation::MetaOperation_GetLength);
    EXPECT_EQ(eyes->FindOperation(eMetaOpGetLength), &Animation::MetaOperation_GetLength);
    EXPECT_EQ(GetMetaClassDescription<InverseKinematics>()->FindOperation(eMetaOpPlay),
              &InverseKinematicsBase::MetaOperation_Apply);
    EXPECT_EQ(GetMetaClassDescription<InverseKinematicsAttach>()->FindOperation(eMetaOpPlay),
              &InverseKinematicsBase::MetaOperation_Apply);
}

TEST(ProceduralDescriptions, BaseMembersLieAtTheirSubObjects) {
    InverseKinematics ik;
    Procedural_LookAt lookAt;
    Procedural_LookAt_Value value;
    const auto offset = [](const void* part, const void* whole) {
        return static_cast<const char*>(part) - static_cast<const char*>(whole);
    };
    EXPECT_EQ(
        GetMetaClassDescription<InverseKinematics>()->FindMember(String("Baseclass_InverseKinematicsBase"))->mOffset,
        offset(static_cast<InverseKinematicsBase*>(&ik), &ik));
    EXPECT_EQ(GetMetaClassDescription<InverseKinematics>()->FindMember(String("mhTargetAnimation"))->mOffset,
              offset(&ik.mhTargetAnimation, &ik));
    EXPECT_EQ(GetMetaClassDescription<Procedural_LookAt>()->FindMember(String("Baseclass_Animation"))->mOffset,
              offset(static_cast<Animation*>(&lookAt), &lookAt));
    EXPECT_EQ(GetMetaClassDescription<Procedural_LookAt>()->FindMember(String("mbUsePrivateNode"))->mOffset,
              offset(&lookAt.mbUsePrivateNode, &lookAt));
    EXPECT_EQ(GetMetaClassDescription<Procedural_LookAt_Value>()
                  ->FindMember(String("Baseclass_AnimatedValueInterface<Transform>"))
                  ->mOffset,
              offset(static_cast<AnimatedValueInterface<Transform>*>(&value), &value));
}

TEST(ProceduralDescriptions, TheAnimationsAreAnimations) {
    MetaClassDescription* animation = GetMetaClassDescription<Animation>();
    EXPECT_TRUE(GetMetaClassDescription<Procedural_LookAt>()->IsA(animation));
    EXPECT_TRUE(GetMetaClassDescription<ProceduralEyes>()->IsA(animation));
    EXPECT_FALSE(GetMetaClassDescription<InverseKinematics>()->IsA(animation));
    EXPECT_TRUE(
        GetMetaClassDescription<InverseKinematicsAttach>()->IsA(GetMetaClassDescription<InverseKinematicsBase>()));
    EXPECT_TRUE(GetMetaClassDescription<Procedural_LookAt_Value>()->IsA(
        GetMetaClassDescription<AnimationValueInterfaceBase>()));
}
