// The chain solver, the joint values and the two inverse-kinematics kinds bound to a skeleton.
#include "MotionSolveTestSupport.h"

#include "animation/ComputedValue.h"
#include "meta/Meta.h"
#include "motion/IKAnimatedValue.h"
#include "motion/InverseKinematics.h"
#include "motion/InverseKinematicsAttach.h"
#include "motion/InverseKinematicsSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Records of a chain from its local transforms (end first, the base last), world parts by the
// node rule.
std::vector<IKJointState> Chain(const Transform& base, const std::vector<Transform>& joints) {
    std::vector<IKJointState> records(joints.size() + 1);
    IKJointState& top = records.back();
    top.mLocalRotation = base.mRot;
    top.mLocalPosition = base.mTrans;
    top.mWorldRotation = base.mRot;
    top.mWorldPosition = base.mTrans;
    for (int i = static_cast<int>(joints.size()) - 1; i >= 0; --i) {
        records[i].mLocalRotation = joints[i].mRot;
        records[i].mLocalPosition = joints[i].mTrans;
        UpdateJointWorld(records[i], records[i + 1]);
    }
    return records;
}

// An upright arm of two unit bones: end (hand), elbow, shoulder, then the base.
std::vector<IKJointState> UprightArm(const Transform& base = Transform()) {
    return Chain(base, {Transform(Quaternion(), Vector3(0.0f, 1.0f, 0.0f)),
                        Transform(Quaternion(), Vector3(0.0f, 1.0f, 0.0f)), Transform()});
}

} // namespace

TEST(RotationBetween, TurnsTheFirstUnitVectorOntoTheSecond) {
    struct Case {
        const char* name;
        Vector3 from;
        Vector3 to;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"itself", Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)},
        {"a quarter turn", Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
        {"an eighth turn", Vector3(0.0f, 1.0f, 0.0f), Vector3(h, h, 0.0f)},
        {"opposite, along X", Vector3(1.0f, 0.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f)},
        {"opposite, along Y", Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f)},
        {"opposite, slanted", Vector3(h, 0.0f, h), Vector3(-h, 0.0f, -h)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternion q = RotationBetween(c.from, c.to);
        EXPECT_NEAR(Dot(q, q), 1.0f, 1e-5f);
        ExpectNear(c.from * q, c.to);
    }
    EXPECT_EQ(RotationBetween(Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 1.0f)), Quaternion());
    // A half turn: no scalar part, its axis perpendicular to the vector.
    for (const Vector3& v : {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(h, h, 0.0f)}) {
        const Quaternion half = RotationBetween(v, v * -1.0f);
        EXPECT_NEAR(half.w, 0.0f, 1e-6f);
        EXPECT_NEAR(Dot(Vector3(half.x, half.y, half.z), v), 0.0f, 1e-6f);
    }
}

TEST(SolveIKChain, LeavesTheChainAloneWhenNothingCanOrNeedBeDone) {
    struct Case {
        const char* name;
        int n;
        Vector3 target;
    };
    const Case cases[] = {
        {"one joint: only the end and its base", 1, Vector3(1.0f, 1.0f, 0.0f)},
        {"the end within 0.01 of the target", 3, Vector3(0.005f, 2.0f, 0.0f)},
        {"a target that is not a number", 3, Vector3(NAN, 1.0f, 0.0f)},
        // The elbow sits on the target: turning it keeps the end a bone away, turning the
        // shoulder only moves the target's line, so the solve ends after its passes without
        // improvement.
        {"a target on the elbow", 3, Vector3(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IKJointState> records = UprightArm();
        const std::vector<IKJointState> before = records;
        EXPECT_FALSE(SolveIKChain(records.data(), c.n, c.target));
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].mLocalRotation, before[i].mLocalRotation);
            EXPECT_EQ(records[i].mWorldPosition, before[i].mWorldPosition);
        }
    }
}

TEST(SolveIKChain, BringsTheEndWithinAHundredthOfAReachableTarget) {
    const Quaternion tilted = AxisAngle(Vector3(1.0f, 0.0f, 1.0f), 1.2f);
    struct Case {
        const char* name;
        Transform base;
        Vector3 target;
    };
    // The world turns of joints under a turned base must not throw the solve off.
    const Case cases[] = {
        {"to the side", Transform(), Vector3(1.0f, 1.0f, 0.0f)},
        {"close below", Transform(), Vector3(0.5f, -0.5f, 0.3f)},
        {"under a base turned a quarter", Transform(AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f), Vector3()),
         Vector3(-1.0f, 0.0f, 1.0f)},
        {"under a tilted, moved base", Transform(tilted, Vector3(3.0f, 0.0f, -2.0f)), Vector3(4.0f, 1.0f, -2.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IKJointState> records = UprightArm(c.base);
        ASSERT_TRUE(SolveIKChain(records.data(), 3, c.target));
        EXPECT_LT(Length(records[0].mWorldPosition - c.target), 0.0101f);
        // The bones keep their lengths and the base does not move.
        EXPECT_NEAR(Length(records[0].mWorldPosition - records[1].mWorldPosition), 1.0f, 1e-4f);
        EXPECT_EQ(records[3].mWorldPosition, c.base.mTrans);
        // The world parts agree with the local ones.
        std::vector<IKJointState> rebuilt = records;
        for (int i = 2; i >= 0; --i)
            UpdateJointWorld(rebuilt[i], rebuilt[i + 1]);
        ExpectNear(rebuilt[0].mWorldPosition, records[0].mWorldPosition, 1e-4f);
    }
}

// The best distance starts at the chain's own, so a target however far gets the chain
// stretched towards it, and the solve ends at the reach plus 0.01.
TEST(SolveIKChain, StretchesTheChainTowardsATargetOutOfReach) {
    for (const float distance : {3.0f, 150.0f}) {
        SCOPED_TRACE(distance);
        std::vector<IKJointState> records = UprightArm();
        const Vector3 target = Vector3(1.0f, 0.0f, 0.0f) * distance;
        ASSERT_TRUE(SolveIKChain(records.data(), 3, target));
        EXPECT_LT(Length(records[0].mWorldPosition - target), distance - 2.0f + 0.0101f);
        EXPECT_GT(records[0].mWorldPosition.x, 1.98f);
    }
}

TEST(IKAnimatedValue, GivesItsRotationWithItsWeightAndLeavesTheRestToLowerPriorities) {
    for (const float weight : {0.0f, 0.25f, 1.0f}) {
        SCOPED_TRACE(weight);
        IKAnimatedValue value;
        value.mRotation = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.5f);
        value.mWeight = weight;
        ComputedValue<Transform> record;
        record.mValue.mTrans = Vector3(5.0f, 5.0f, 5.0f);
        record.mTransContribution = 0.5f;
        value.ComputeValue(&record, 3.0f, 0.5f);
        EXPECT_EQ(record.mValue.mRot, value.mRotation);
        EXPECT_EQ(record.mRotContribution, weight);
        EXPECT_EQ(record.mTransContribution, 0.0f);
        EXPECT_EQ(record.mPassThrough, 1.0f - weight);
    }
}

TEST_F(MotionSolveTest, AttachChainLengthDecidesWhichJointsArePublished) {
    Ptr<Agent> arm = Arm("arm");
    struct Case {
        int chainLength;
        std::vector<Symbol> values;
    };
    const Case cases[] = {{1, {}}, {2, {Symbol("elbow")}}, {3, {Symbol("elbow"), Symbol("shoulder")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chainLength);
        InverseKinematicsAttach ik;
        mResource.mResourceProperties.SetKeyValue<Symbol>(Symbol("Target Node"), Symbol("hand"), true);
        mResource.mResourceProperties.SetKeyValue<std::int32_t>(Symbol("Chain Length"), c.chainLength, true);
        ChorePlayContext context = Context(arm.Get());
        EXPECT_EQ(Meta::PerformOperation(&ik, GetMetaClassDescription<InverseKinematicsAttach>(), nullptr, eMetaOpPlay,
                                         &context),
                  eMetaOp_Succeed);
        EXPECT_EQ(ik.mTargetNode, Symbol("hand"));
        EXPECT_EQ(ik.mChainLength, c.chainLength);
        ASSERT_EQ(ik.mChain.GetSize(), 3);
        EXPECT_EQ(ik.mChain[0].mpValue, nullptr);
        std::vector<Symbol> names;
        for (const Ptr<AnimationValueInterfaceBase>& value : ik.mAnimation.mValues) {
            names.push_back(value->mName);
            EXPECT_EQ(value->mFlags, IKAnimatedValue::kChainFlags);
        }
        EXPECT_EQ(names, c.values);
        // The chain stops at the skeleton's root node, which is no joint.
        ASSERT_TRUE(ik.mpBaseNode);
        EXPECT_EQ(ik.mpBaseNode->mName, Symbol("Skeleton Instance"));
        EXPECT_EQ(ik.mpSkeletonInstance.Get(), SkeletonInstance::FindOnAgent(arm.Get()));
        EXPECT_EQ(ik.mpController, mpController);
        EXPECT_EQ(ik.mpProps.Get(), &mResource.mResourceProperties);
        Unplay(arm.Get());
    }
}

TEST_F(MotionSolveTest, AttachTurnsTheJointsAboveTheEndSoItReachesTheAttachNode) {
    Ptr<Agent> arm = Arm("arm");
    Ptr<Agent> prop = Agent::CreateAgent(String("prop"), nullptr);
    prop->GetNode()->mLocalPosition = Vector3(1.0f, 1.0f, 0.0f);
    prop->GetNode()->Invalidate();
    PropertySet& keys = mResource.mResourceProperties;
    keys.SetKeyValue<Symbol>(Symbol("Target Node"), Symbol("hand"), true);
    keys.SetKeyValue<std::int32_t>(Symbol("Chain Length"), 3, true);
    keys.SetKeyValue<Symbol>(Symbol("Attach Agent"), Symbol("prop"), true);
    keys.SetKeyValue<Symbol>(Symbol("Attach Node"), Symbol("default"), true);
    InverseKinematicsAttach ik;
    ChorePlayContext context = Context(arm.Get());
    Meta::PerformOperation(&ik, GetMetaClassDescription<InverseKinematicsAttach>(), nullptr, eMetaOpPlay, &context);
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(arm.Get());
    EXPECT_EQ(instance->mSolvers.GetCount(), 1);
    EXPECT_NE(instance->FindNodeData(Symbol("elbow"))->mFlags & SklNodeData::eSolverDriven, 0u);
    EXPECT_EQ(instance->FindNodeData(Symbol("hand"))->mFlags & SklNodeData::eSolverDriven, 0u);

    Pose(arm.Get());
    EXPECT_LT(Length(WorldPosition(arm.Get(), "hand") - Vector3(1.0f, 1.0f, 0.0f)), 0.0101f);
    // The weights count only in the solver pass.
    for (const Ptr<AnimationValueInterfaceBase>& value : ik.mAnimation.mValues)
        EXPECT_EQ(static_cast<IKAnimatedValue*>(value.Get())->mWeight, 0.0f);

    // A key change after apply only stores; a missing attach agent leaves the pose alone.
    keys.SetKeyValue<Symbol>(Symbol("Attach Agent"), Symbol("nobody"), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(ik.mAttachAgent, Symbol("nobody"));
    EXPECT_EQ(ik.mChain.GetSize(), 3);
    const Vector3 held = WorldPosition(arm.Get(), "hand");
    Pose(arm.Get());
    ExpectNear(WorldPosition(arm.Get(), "hand"), held, 1e-4f);

    // The controller's end lets the object go.
    instance->RemoveSolvers(mpController.Get());
    EXPECT_TRUE(instance->mSolvers.IsEmpty());
    EXPECT_EQ(ik.mpSkeletonInstance.Get(), nullptr);
    EXPECT_EQ(ik.mpProps.Get(), nullptr);
    EXPECT_FALSE(ik.mpBaseNode);
    Unplay(arm.Get());
}

TEST_F(MotionSolveTest, AttachWithTheDefaultNamesReachesForTheAgentsOwnNode) {
    Ptr<Agent> arm = Arm("arm");
    InverseKinematicsAttach ik;
    ik.mAttachAgent = Symbol("default");
    ik.mAttachNode = Symbol("default");
    ik.mTargetNode = Symbol("hand");
    ik.mChainLength = 3;
    mResource.mResourceProperties.SetKeyValue<Symbol>(Symbol("Target Node"), Symbol("hand"), true);
    ChorePlayContext context = Context(arm.Get());
    Meta::PerformOperation(&ik, GetMetaClassDescription<InverseKinematicsAttach>(), nullptr, eMetaOpPlay, &context);
    EXPECT_EQ(ik.FindAttachNode(), arm->GetNode());
    Pose(arm.Get());
    // The agent's node is the shoulder's place: the end folds back as near as it can.
    EXPECT_LT(Length(WorldPosition(arm.Get(), "hand")), 0.0101f);
    Unplay(arm.Get());
}

TEST_F(MotionSolveTest, InverseKinematicsTakesTheTargetPosesEndPlaceAndTurn) {
    const Quaternion quarter = AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    // The pose bends the elbow a quarter turn: the hand at (-1, 1, 0), turned a quarter.
    auto* pose = static_cast<Animation*>(MetaClassDescription_Typed<Animation>::New());
    pose->mLength = 2.0f;
    pose->AddValue(new FixedTransformValue("elbow", Transform(quarter, Vector3(0.0f, 1.0f, 0.0f)), 0x3000000));
    pose->AddValue(new FixedTransformValue("hand", Transform(Quaternion(), Vector3(0.0f, 1.0f, 0.0f)), 0x3000000));
    Handle<Animation> handle = mCache.AddCachedObject<Animation>(String("pose.anm"), pose);

    struct Case {
        int chainLength;
        Vector3 hand;
    };
    // With one joint nothing turns but the hand, which only takes the pose's world turn.
    const Case cases[] = {{1, Vector3(0.0f, 2.0f, 0.0f)}, {3, Vector3(-1.0f, 1.0f, 0.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chainLength);
        Ptr<Agent> arm = Arm(c.chainLength == 1 ? "short" : "long");
        InverseKinematics ik;
        ik.mhTargetAnimation = HandleLock<Animation>(handle);
        mResource.mResourceProperties.SetKeyValue<Symbol>(Symbol("Target Node"), Symbol("hand"), true);
        mResource.mResourceProperties.SetKeyValue<std::int32_t>(Symbol("Chain Length"), c.chainLength, true);
        ChorePlayContext context = Context(arm.Get());
        Meta::PerformOperation(&ik, GetMetaClassDescription<InverseKinematics>(), nullptr, eMetaOpPlay, &context);
        ASSERT_EQ(ik.mChain.GetSize(), 3);
        EXPECT_NE(ik.mChain[0].mpTargetValue, nullptr);
        EXPECT_EQ(ik.mChain[2].mpTargetValue, nullptr); // the pose has no shoulder
        EXPECT_EQ(ik.mAnimation.mValues.GetSize(), c.chainLength);

        Pose(arm.Get());
        EXPECT_LT(Length(WorldPosition(arm.Get(), "hand") - c.hand), 0.0101f);
        ExpectSameRotation(WorldRotation(arm.Get(), "hand"), quarter, 1e-4f);
        Unplay(arm.Get());
    }
}

TEST_F(MotionSolveTest, ApplyWithoutSkeletonOrControllerLeavesTheObjectUnbound) {
    Ptr<Agent> bare = Agent::CreateAgent(String("bare"), nullptr);
    Ptr<Agent> arm = Arm("arm");
    struct Case {
        const char* name;
        Agent* agent;
        bool controller;
    };
    const Case cases[] = {{"no skeleton", bare.Get(), true}, {"no controller", arm.Get(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InverseKinematics ik;
        ChorePlayContext context = Context(c.agent);
        if (!c.controller)
            context.mpController = nullptr;
        EXPECT_EQ(
            Meta::PerformOperation(&ik, GetMetaClassDescription<InverseKinematics>(), nullptr, eMetaOpPlay, &context),
            eMetaOp_Succeed);
        EXPECT_EQ(ik.mpSkeletonInstance.Get(), nullptr);
        EXPECT_EQ(ik.mChain.GetSize(), 0);
        ik.Solve(); // nothing to solve
    }
}
