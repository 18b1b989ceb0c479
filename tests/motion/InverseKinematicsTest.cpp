// The inverse-kinematics base and its two kinds: typed entries, stored form, length and copies.
#include "motion/InverseKinematics.h"
#include "animation/SingleVector3Value.h"
#include "core/LinkedList.h"
#include "core/Symbol.h"
#include "core/memory/EngineHeap.h"
#include "meta/Flags.h"
#include "meta/Meta.h"
#include "motion/IKAnimatedValue.h"
#include "motion/InverseKinematicsAttach.h"
#include "motion/InverseKinematicsBase.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryDirectory.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

IKAnimatedValue* NewJointValue(const char* name, Quaternion rotation, float weight) {
    auto* value = Animation::NewValue<IKAnimatedValue>();
    value->mName = Symbol(name);
    value->mFlags = IKAnimatedValue::kChainFlags;
    value->mRotation = rotation;
    value->mWeight = weight;
    return value;
}

// A file system with one directory in memory and an object cache over it, for the target
// animations; the console is recorded.
class InverseKinematicsTest : public testing::Test {
protected:
    InverseKinematicsTest() {
        mFileSystem.AddDirectory(&mData, true);
        // As start-up registers the engine's types, so "anm" names find the animation type.
        GetMetaClassDescription<Animation>();
        HandleObjectInfo::DeleteDeadRecords();
    }

    // An "anm" file of an animation without values.
    void AddAnimationFile(const std::string& name, float length) {
        mData.AddFile(name,
                      StreamFile({CurrentClass(GetMetaClassDescription<Animation>()),
                                  CurrentClass(GetMetaClassDescription<Flags>())},
                                 LE32(4) + LE32(0) + LE64(0) + Text("") + F32(length) + F32(0.0f) + Block(LE32(0))));
    }

    static float Length(void* object, MetaClassDescription* description) {
        float length = -1.0f;
        EXPECT_EQ(Meta::PerformOperation(object, description, nullptr, eMetaOpGetLength, &length), eMetaOp_Succeed);
        return length;
    }

    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    MemoryDirectory mData{"/data/"};
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
};

} // namespace

TEST(InverseKinematicsBase, TheRegistryCreatesNoBase) {
    MetaClassDescription* d = GetMetaClassDescription<InverseKinematicsBase>();
    EXPECT_EQ(d->New(), nullptr);

    alignas(InverseKinematics) unsigned char memory[sizeof(InverseKinematics)];
    std::memset(memory, 0x5A, sizeof memory);
    InverseKinematics source;
    d->Construct(memory);
    d->CopyConstruct(memory, &source);
    for (unsigned char byte : memory)
        ASSERT_EQ(byte, 0x5A);
}

TEST(InverseKinematicsBase, TheBaseDescriptionDeletesAndCastsAWholeKind) {
    auto* ik = static_cast<InverseKinematics*>(GetMetaClassDescription<InverseKinematics>()->New());
    ASSERT_NE(ik, nullptr);
    ik->mAnimation.AddValue(NewJointValue("hand", {}, 0.0f));
    InverseKinematicsBase* base = ik;

    MetaClassDescription* d = GetMetaClassDescription<InverseKinematicsBase>();
    void* start = base;
    MetaClassDescription* concrete = d;
    d->CastToConcreteObject(&start, &concrete);
    EXPECT_EQ(concrete, GetMetaClassDescription<InverseKinematics>());
    EXPECT_EQ(start, static_cast<void*>(ik));
    // The whole object and its value are freed (sanitizers check).
    d->Delete(base);

    auto* attach = static_cast<InverseKinematicsAttach*>(GetMetaClassDescription<InverseKinematicsAttach>()->New());
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(attach->mChainLength, 0);
    EXPECT_TRUE(attach->mAttachAgent.IsEmpty());
    d->Delete(static_cast<InverseKinematicsBase*>(attach));
}

TEST(InverseKinematics, SerializingWalksTheMembersAndAnswersWhatTheWalkAnswers) {
    ObjectStreams streams;
    InverseKinematics ik;
    ik.mTargetNode = Symbol("hand");
    ik.mChainLength = 3;
    const ObjectStreams::Written written = streams.Write(ik);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    // The empty base in its size block, then the lock's name (empty) in its own.
    EXPECT_EQ(written.mFile.mBody, Block("") + Block(Text("")));

    // A cut-short file fails the stream and the read.
    InverseKinematics read;
    const ObjectStreams::Read reading = streams.ReadInto(read, LE32(4) + LE32(40), written.mFile.mClasses);
    EXPECT_EQ(reading.mResult, eMetaOp_Fail);
    EXPECT_NE(reading.mErrorFlags & kMetaStreamErrorFailed, 0u);
    EXPECT_TRUE(read.mhTargetAnimation.IsEmpty());
}

TEST_F(InverseKinematicsTest, TheLengthIsTheTargetAnimationsOrOne) {
    MetaClassDescription* d = GetMetaClassDescription<InverseKinematics>();
    InverseKinematics ik;
    EXPECT_EQ(Length(&ik, d), 1.0f);

    AddAnimationFile("reach.anm", 2.5f);
    ik.mhTargetAnimation.SetObject(String("reach.anm"));
    EXPECT_EQ(Length(&ik, d), 2.5f);

    mConsole.Clear();
    ik.mhTargetAnimation.SetObject(String("missing.anm"));
    EXPECT_EQ(Length(&ik, d), 1.0f);
    const std::vector<ConsoleLine> expected = {{0, "", "MetaStream::Open: Unable to open \"missing.anm\"."},
                                               {1, "Cache", "Failed to load: missing.anm"}};
    EXPECT_EQ(mConsole.Lines(), expected);

    InverseKinematicsAttach attach;
    EXPECT_EQ(Length(&attach, GetMetaClassDescription<InverseKinematicsAttach>()), 1.0f);
}

TEST_F(InverseKinematicsTest, ApplyWithoutAnAgentLeavesTheObjectUnboundAndAnswersOne) {
    InverseKinematics ik;
    InverseKinematicsAttach attach;
    EXPECT_EQ(Meta::PerformOperation(&ik, GetMetaClassDescription<InverseKinematics>(), nullptr, eMetaOpPlay, nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(Meta::PerformOperation(&attach, GetMetaClassDescription<InverseKinematicsAttach>(), nullptr, eMetaOpPlay,
                                     nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(ik.mpSkeletonInstance.GetSlot(), nullptr);
}

TEST_F(InverseKinematicsTest, CopyConstructLocksTheTargetAgainAndOwnsItsChainValues) {
    SingleVector3Value target; // a value of the target animation: not owned by the chain
    auto* source = new InverseKinematics();
    source->mhTargetAnimation.SetObject(String("reach.anm"));
    HandleObjectInfo* record = source->mhTargetAnimation.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetLockCount(), 1);
    source->mTargetNode = Symbol("hand");
    source->mChainLength = 2;
    source->mAnimation.mName = Symbol("ik");
    IKAnimatedValue* hand = NewJointValue("hand", {0.0f, 0.0f, 0.7071068f, 0.7071068f}, 1.0f);
    IKAnimatedValue* forearm = NewJointValue("forearm", {}, 0.5f);
    source->mAnimation.AddValue(hand);
    source->mAnimation.AddValue(forearm);
    source->mChain.Add({nullptr, hand, &target, {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}});
    source->mChain.Add({nullptr, forearm, nullptr, {}, {0.0f, 0.5f, 0.0f}});
    source->mChain.Add({nullptr, nullptr, nullptr, {}, {}});
    LinkedList<SkeletonSolver, 0> skeletonList;
    skeletonList.AddTail(source);

    MetaClassDescription* d = GetMetaClassDescription<InverseKinematics>();
    void* memory = EngineHeap::Alloc(sizeof(InverseKinematics));
    d->CopyConstruct(memory, source);
    auto* copy = static_cast<InverseKinematics*>(memory);

    EXPECT_EQ(record->GetLockCount(), 2);
    EXPECT_EQ(copy->mhTargetAnimation.GetObjectInfo(), record);
    EXPECT_EQ(copy->mTargetNode, Symbol("hand"));
    EXPECT_EQ(copy->mChainLength, 2);
    EXPECT_EQ(copy->mpNext, nullptr);
    EXPECT_EQ(copy->mpPrev, nullptr);
    EXPECT_EQ(copy->mAnimation.mName, Symbol("ik"));
    ASSERT_EQ(copy->mChain.GetSize(), 3);
    EXPECT_EQ(copy->mChain.GetCapacity(), source->mChain.GetCapacity());
    ASSERT_EQ(copy->mAnimation.mValues.GetSize(), 2);
    EXPECT_EQ(copy->mChain[0].mpValue, copy->mAnimation.mValues[0].Get());
    EXPECT_EQ(copy->mChain[1].mpValue, copy->mAnimation.mValues[1].Get());
    EXPECT_NE(copy->mChain[0].mpValue, hand);
    EXPECT_EQ(copy->mChain[2].mpValue, nullptr);
    EXPECT_EQ(copy->mChain[0].mpValue->mName, Symbol("hand"));
    EXPECT_EQ(copy->mChain[0].mpValue->mRotation, hand->mRotation);
    EXPECT_EQ(copy->mChain[0].mpValue->mFlags, IKAnimatedValue::kChainFlags);
    EXPECT_EQ(copy->mChain[1].mpValue->mWeight, 0.5f);
    EXPECT_EQ(copy->mChain[0].mpTargetValue, &target);
    EXPECT_EQ(copy->mChain[0].mRestRotation, Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(copy->mChain[1].mRestPosition, Vector3(0.0f, 0.5f, 0.0f));

    skeletonList.Remove(source);
    delete source;
    EXPECT_EQ(record->GetLockCount(), 1);
    EXPECT_EQ(copy->mChain[1].mpValue->mName, Symbol("forearm"));
    d->Delete(copy);
}

TEST(InverseKinematicsAttach, CopyConstructCopiesNamesAndChainAndOwnsItsValues) {
    InverseKinematicsAttach source;
    source.mTargetNode = Symbol("hand_R");
    source.mAttachAgent = Symbol("default");
    source.mAttachNode = Symbol("handle");
    source.mChainLength = 3;
    IKAnimatedValue* elbow = NewJointValue("elbow_R", {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    source.mAnimation.AddValue(elbow);
    source.mChain.Add({nullptr, nullptr, {0.1f, 0.2f, 0.3f, 0.9f}});
    source.mChain.Add({nullptr, elbow, {0.0f, 0.0f, 1.0f, 0.0f}});

    InverseKinematicsAttach copy(source);
    EXPECT_EQ(copy.mTargetNode, Symbol("hand_R"));
    EXPECT_EQ(copy.mAttachAgent, Symbol("default"));
    EXPECT_EQ(copy.mAttachNode, Symbol("handle"));
    EXPECT_EQ(copy.mChainLength, 3);
    ASSERT_EQ(copy.mChain.GetSize(), 2);
    EXPECT_EQ(copy.mChain.GetCapacity(), source.mChain.GetCapacity());
    EXPECT_EQ(copy.mChain[0].mpValue, nullptr);
    EXPECT_EQ(copy.mChain[0].mRotation, Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
    ASSERT_EQ(copy.mAnimation.mValues.GetSize(), 1);
    EXPECT_EQ(copy.mChain[1].mpValue, copy.mAnimation.mValues[0].Get());
    EXPECT_NE(copy.mChain[1].mpValue, elbow);
    EXPECT_EQ(copy.mChain[1].mpValue->mName, Symbol("elbow_R"));

    copy.ReleaseChain();
    EXPECT_EQ(copy.mChain.GetSize(), 0);
    EXPECT_EQ(copy.mAnimation.mValues.GetSize(), 0);
    EXPECT_EQ(source.mChain[1].mpValue, elbow);
    EXPECT_EQ(elbow->mName, Symbol("elbow_R"));
}
