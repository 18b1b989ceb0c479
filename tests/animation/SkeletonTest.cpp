// The skeleton resource: its description, its handle's and the stored form of an "skl" file.
#include "animation/Skeleton.h"

#include "resources/Handle.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Skeleton::Entry Joint(const char* name, const char* parent, int parentIndex) {
    Skeleton::Entry joint;
    joint.mJointName = Symbol(name);
    joint.mParentName = Symbol(parent);
    joint.mParentIndex = parentIndex;
    return joint;
}

} // namespace

TEST(Skeleton, DescriptionsOfTheSkeletonItsJointsAndItsHandle) {
    MetaClassDescription* d = GetMetaClassDescription<Skeleton>();
    EXPECT_STREQ(d->mpTypeInfoName, "class Skeleton");
    EXPECT_EQ(d->mHash, Symbol("Skeleton").GetCRC());
    EXPECT_STREQ(d->mpExt, "skl");
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mEntries", "DCArray<Skeleton::Entry>", 0}}));
    EXPECT_EQ(MetaClassDescription::FindByExtension("skl"), d);

    EXPECT_EQ(MembersOf(GetMetaClassDescription<Skeleton::Entry>()),
              (std::vector<MemberInfo>{{"mJointName", "Symbol", 0},
                                       {"mParentName", "Symbol", 0},
                                       {"mParentIndex", "int", 0},
                                       {"mBoneLength", "float", kMetaMemberNotSerialized},
                                       {"mLocalPos", "Vector3", 0},
                                       {"mLocalQuat", "Quaternion", 0},
                                       {"mRestXform", "Transform", 0},
                                       {"mGlobalTranslationScale", "Vector3", 0},
                                       {"mLocalTranslationScale", "Vector3", 0},
                                       {"mAnimTranslationScale", "Vector3", 0},
                                       {"mResourceGroupMembership", "Map<String,float,less<String>>", 0},
                                       {"mFlags", "Flags", 0}}));

    MetaClassDescription* handle = GetMetaClassDescription<Handle<Skeleton>>();
    EXPECT_STREQ(handle->mpTypeInfoName, "class Handle<class Skeleton>");
    EXPECT_EQ(handle->mFlags & ~kMetaClassInitialized, 0x20004u);
}

TEST(Skeleton, ANewJointHasUnitScalesAndBoneLength) {
    const Skeleton::Entry joint;
    EXPECT_EQ(joint.mBoneLength, 1.0f);
    EXPECT_EQ(joint.mGlobalTranslationScale, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(joint.mLocalTranslationScale, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(joint.mAnimTranslationScale, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(joint.mHomogenousRot, Quaternion());
    EXPECT_EQ(joint.mRestXform.mRot, Quaternion());
    EXPECT_EQ(joint.mResourceGroupMembership.size(), 0u);
    EXPECT_EQ(joint.mFlags, Flags());
}

// The joints follow their count member by member; the bone length is never stored.
TEST(Skeleton, JointsReadBackInFileOrderWithoutTheBoneLength) {
    ObjectStreams streams;
    Skeleton skeleton;
    Skeleton::Entry root = Joint("root", "", -1);
    root.mLocalPos = Vector3(0.0f, 1.0f, 0.0f);
    root.mResourceGroupMembership[String("body")] = 0.5f;
    root.mFlags = Flags(Skeleton::Entry::eEssential);
    Skeleton::Entry head = Joint("head", "root", 0);
    head.mBoneLength = 7.0f;
    head.mLocalQuat = Quaternion(0.0f, 0.0f, 0.5f, 0.5f);
    head.mAnimTranslationScale = Vector3(2.0f, 2.0f, 2.0f);
    skeleton.mEntries.AppendElement(root);
    skeleton.mEntries.AppendElement(head);
    const ObjectStreams::Written written = streams.Write(skeleton);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    Skeleton back;
    const ObjectStreams::Read read = streams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, written.mFile.mBody.size());
    ASSERT_EQ(back.mEntries.GetSize(), 2);
    EXPECT_EQ(back.mEntries[0].mJointName, Symbol("root"));
    EXPECT_EQ(back.mEntries[0].mParentIndex, -1);
    EXPECT_EQ(back.mEntries[0].mLocalPos, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(back.mEntries[0].mResourceGroupMembership[String("body")], 0.5f);
    EXPECT_EQ(back.mEntries[0].mFlags, Flags(1));
    EXPECT_EQ(back.mEntries[1].mParentName, Symbol("root"));
    EXPECT_EQ(back.mEntries[1].mParentIndex, 0);
    EXPECT_EQ(back.mEntries[1].mLocalQuat, Quaternion(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_EQ(back.mEntries[1].mAnimTranslationScale, Vector3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(back.mEntries[1].mBoneLength, 1.0f);

    // A file cut short leaves the stream failed.
    Skeleton cut;
    EXPECT_NE(
        streams.ReadInto(cut, written.mFile.mBody.substr(0, written.mFile.mBody.size() - 2), written.mFile.mClasses)
            .mErrorFlags,
        0u);
}
