// Look-at and eyes: the angle rules, binding to an agent and turning its joints.
#include "MotionSolveTestSupport.h"

#include "animation/ComputedValue.h"
#include "meta/Meta.h"
#include "motion/ProceduralEyes.h"
#include "motion/Procedural_Eyes_Value.h"
#include "motion/Procedural_LookAt.h"
#include "motion/Procedural_LookAt_Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kDegree = 0.017453292f;

Quaternion LookAngles(float yawDegrees, float pitchDegrees) {
    Quaternion q;
    q.SetEuler(pitchDegrees * -kDegree, yawDegrees * kDegree, 0.0f);
    return q;
}

Procedural_LookAt::Constraint Window(float maxLR, float minLR, float maxUp, float minUp, float offsetLR = 0.0f,
                                     float offsetUD = 0.0f) {
    return {maxLR, minLR, maxUp, minUp, offsetLR, offsetUD};
}

Vector3 Heading(float yawDegrees, float pitchDegrees) {
    const float yaw = yawDegrees * kDegree;
    const float pitch = pitchDegrees * kDegree;
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

} // namespace

TEST(Procedural_LookAt, TurnsWithinTheNearestWindowAndAddsItsOffsets) {
    struct Case {
        const char* name;
        std::vector<Procedural_LookAt::Constraint> constraints;
        int forced;
        Vector3 direction;
        float yaw;
        float pitch;
    };
    const Procedural_LookAt::Constraint standard = Window(30.0f, -30.0f, 35.0f, -20.0f);
    const std::vector<Case> cases = {
        {"straight ahead", {standard}, -1, Vector3(0.0f, 0.0f, 1.0f), 0.0f, 0.0f},
        {"inside the window", {standard}, -1, Heading(20.0f, 10.0f), 20.0f, 10.0f},
        {"45 to the right", {standard}, -1, Heading(45.0f, 0.0f), 30.0f, 0.0f},
        {"45 to the left", {standard}, -1, Heading(-45.0f, 0.0f), -30.0f, 0.0f},
        {"45 down", {standard}, -1, Heading(0.0f, -45.0f), 0.0f, -20.0f},
        {"straight above: no yaw, pitch 90 clamped", {standard}, -1, Vector3(0.0f, 4.0f, 0.0f), 0.0f, 35.0f},
        {"straight behind", {standard}, -1, Vector3(0.0f, 0.0f, -2.0f), -30.0f, 0.0f},
        {"no constraints", {}, -1, Heading(45.0f, 20.0f), 0.0f, 0.0f},
        {"the nearer window wins and brings its offsets",
         {standard, Window(40.0f, -50.0f, 35.0f, -20.0f, 5.0f, 2.0f)},
         -1,
         Heading(60.0f, 0.0f),
         45.0f,
         2.0f},
        {"equal distances: the earlier window wins",
         {standard, Window(30.0f, -30.0f, 35.0f, -20.0f, 7.0f, 7.0f)},
         -1,
         Heading(60.0f, 0.0f),
         30.0f,
         0.0f},
        {"a window closed on one axis leaves it to the others",
         {Window(30.0f, -30.0f, 10.0f, 10.0f)},
         -1,
         Heading(0.0f, 45.0f),
         0.0f,
         0.0f},
        {"a forced constraint is the only one",
         {standard, Window(40.0f, -50.0f, 35.0f, -20.0f, 5.0f, 2.0f)},
         0,
         Heading(60.0f, 0.0f),
         30.0f,
         0.0f},
        // Scripts set the index: one that names no constraint restricts nothing.
        {"a forced index past the end is ignored",
         {standard, Window(40.0f, -50.0f, 35.0f, -20.0f, 5.0f, 2.0f)},
         5,
         Heading(60.0f, 0.0f),
         45.0f,
         2.0f},
        {"a target on the host", {standard}, -1, Vector3(), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Procedural_LookAt lookAt;
        for (const Procedural_LookAt::Constraint& constraint : c.constraints)
            lookAt.mConstraints.AppendElement(constraint);
        lookAt.mForcedConstraint = c.forced;
        ExpectSameRotation(lookAt.RotationTowards(c.direction), LookAngles(c.yaw, c.pitch), 1e-5f);
    }
}

TEST(ProceduralEyes, TurnWithinTheirFixedLimits) {
    struct Case {
        const char* name;
        Vector3 direction;
        float yaw;
        float pitch;
    };
    const Case cases[] = {
        {"straight ahead", Vector3(0.0f, 0.0f, 3.0f), 0.0f, 0.0f},
        {"inside the limits", Heading(-25.0f, 15.0f), -25.0f, 15.0f},
        {"60 to the right", Heading(60.0f, 0.0f), 40.0f, 0.0f},
        {"60 to the left", Heading(-60.0f, 0.0f), -40.0f, 0.0f},
        {"high up", Heading(0.0f, 70.0f), 0.0f, 35.0f},
        {"straight below", Vector3(0.0f, -2.0f, 0.0f), 0.0f, -20.0f},
    };
    ProceduralEyes eyes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameRotation(eyes.RotationTowards(c.direction), LookAngles(c.yaw, c.pitch), 1e-5f);
    }
}

TEST(ProceduralEyes, TwoValuesTakeTenTimesTheMixerWeightAndOneItsFixedWeight) {
    ProceduralEyes eyes;
    MetaClassDescription* d = GetMetaClassDescription<ProceduralEyes>();
    ASSERT_EQ(Meta::PerformOperation(&eyes, d, nullptr, eMetaOpPlay, nullptr), eMetaOp_Succeed);
    struct Case {
        float weight;
        float scaled;
    };
    for (const Case& c : {Case{0.05f, 0.5f}, Case{0.1f, 1.0f}, Case{0.6f, 1.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.weight);
        for (Procedural_Eyes_Value* value : {eyes.mpEyeValue0, eyes.mpEyeValue1, eyes.mpFixedWeightValue}) {
            ComputedValue<Transform> record;
            record.mTransContribution = 1.0f;
            value->ComputeValue(&record, 0.0f, c.weight);
            // No agent: the rotation is the identity.
            EXPECT_EQ(record.mValue.mRot, Quaternion());
            EXPECT_EQ(record.mTransContribution, 0.0f);
            EXPECT_NEAR(record.mRotContribution, value == eyes.mpFixedWeightValue ? 0.1f : c.scaled, 1e-6f);
        }
    }
}

TEST_F(MotionSolveTest, TheLookAtTurnsItsPrivateNodeOrTheHostJointTowardsTheTarget) {
    struct Case {
        const char* name;
        bool usePrivate;
        const char* targetAgent;
        Symbol valueName;
        // Where the turned node sits: the private node takes its parent's place (zero offset),
        // so it turns the host about the parent joint.
        Vector3 pivot;
        float yaw;
    };
    const Case cases[] = {
        {"private node", true, "target", Symbol("elbow:procedural look"), Vector3(), 20.0f},
        {"the joint itself", false, "target", Symbol("elbow"), Vector3(0.0f, 1.0f, 0.0f), 20.0f},
        // Only "cam" exactly means the camera: "Cam" is an agent's name, and there is none.
        {"no such agent", true, "Cam", Symbol("elbow:procedural look"), Vector3(), 0.0f},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<Agent> host = Arm(("host" + std::to_string(++round)).c_str());
        Ptr<Agent> target = Agent::CreateAgent(String("target"), nullptr);
        // 20 degrees to the right of the pivot, level with it, five units away.
        target->GetNode()->mLocalPosition = c.pivot + Heading(20.0f, 0.0f) * 5.0f;
        target->GetNode()->Invalidate();
        PropertySet& keys = mResource.mResourceProperties;
        keys.SetKeyValue<bool>(Symbol("Use Private Node"), c.usePrivate, true);
        keys.SetKeyValue<String>(Symbol("Target Agent"), String(c.targetAgent), true);
        keys.SetKeyValue<String>(Symbol("Target Agent Node"), String(), true);
        keys.SetKeyValue<Vector3>(Symbol("Target Agent Node Offset"), Vector3(), true);
        keys.SetKeyValue<String>(Symbol("Host Agent Node"), String("elbow"), true);
        DCArray<Procedural_LookAt::Constraint> constraints;
        constraints.AppendElement(Procedural_LookAt::Constraint());
        keys.SetKeyValue<DCArray<Procedural_LookAt::Constraint>>(Symbol("Constraints"), constraints, true);

        Procedural_LookAt* lookAt = Procedural_LookAt::Create();
        ASSERT_NE(lookAt, nullptr);
        ChorePlayContext context = Context(host.Get());
        MetaClassDescription* d = GetMetaClassDescription<Procedural_LookAt>();
        ASSERT_EQ(Meta::PerformOperation(lookAt, d, nullptr, eMetaOpPlay, &context), eMetaOp_Succeed);
        EXPECT_EQ(lookAt->mHostNode, "elbow");
        EXPECT_EQ(lookAt->mTargetAgent, c.targetAgent);
        EXPECT_EQ(lookAt->mConstraints.GetSize(), 1);
        EXPECT_EQ(lookAt->GetLookAtValue()->mName, c.valueName);

        // Applying puts the private node between the elbow and its parent, without moving the
        // elbow, whether or not the value drives it.
        SkeletonInstance* instance = SkeletonInstance::FindOnAgent(host.Get());
        Node* elbow = instance->FindNodeData(Symbol("elbow"))->mpNode.Get();
        SklExtraNodeData* extra = instance->FindOrAddNode(Symbol("elbow:procedural look"), false);
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(elbow->mpParent, extra->mpNode.Get());
        EXPECT_EQ(extra->mpNode->mpParent, instance->FindNodeData(Symbol("shoulder"))->mpNode.Get());
        EXPECT_EQ(extra->mFlags & SklNodeData::eBlendFromBase, 0u);
        ExpectNear(elbow->GetGlobalTransform().mTrans, Vector3(0.0f, 1.0f, 0.0f));

        Pose(host.Get());
        ExpectSameRotation(WorldRotation(host.Get(), "elbow"), LookAngles(c.yaw, 0.0f), 1e-5f);
        // Measured from the neutral pose: the turn does not feed back into the next frame.
        Pose(host.Get());
        ExpectSameRotation(WorldRotation(host.Get(), "elbow"), LookAngles(c.yaw, 0.0f), 1e-5f);
        Unplay(host.Get());
        d->Delete(lookAt);
        Ptr<Agent> gone = host;
        Agent::DeleteAgent(gone);
        gone = target;
        Agent::DeleteAgent(gone);
    }
}

TEST_F(MotionSolveTest, AHostThatIsNoJointGetsADetachedPrivateNodeAndNoTurn) {
    Ptr<Agent> host = Arm("host");
    Procedural_LookAt lookAt;
    lookAt.mHostNode = "tail";
    lookAt.mpAgent = host.Get();
    lookAt.SetupPrivateNode();
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(host.Get());
    EXPECT_EQ(instance->FindOrAddNode(Symbol("tail:procedural look"), false), nullptr);
    Node* look = lookAt.GetLookNode();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->mName, Symbol("tail:procedural look"));
    EXPECT_EQ(look->mpParent, nullptr);
    EXPECT_EQ(look->mpFirstChild, nullptr);

    lookAt.mbUsePrivateNode = false;
    EXPECT_EQ(lookAt.GetLookNode(), nullptr);
    // No target agent: the identity.
    lookAt.mTargetAgent = "nobody";
    EXPECT_EQ(lookAt.Solve(), Quaternion());
}

TEST_F(MotionSolveTest, TheEyesMeasureFromTheirReferenceJointAndLookAtTheOriginWithoutCamera) {
    Ptr<Agent> face = Arm("face");
    ProceduralEyes eyes;
    eyes.mpEyeValue0->mName = Symbol("hand");
    eyes.mpEyeValue1->mName = Symbol("elbow");
    eyes.mpFixedWeightValue->mName = Symbol("hand");
    // Without agent: the identity.
    EXPECT_EQ(eyes.Solve(), Quaternion());
    ChorePlayContext context = Context(face.Get());
    context.mpAddAnimatedValue = nullptr; // bound, not played
    ASSERT_EQ(Meta::PerformOperation(&eyes, GetMetaClassDescription<ProceduralEyes>(), nullptr, eMetaOpPlay, &context),
              eMetaOp_Succeed);
    EXPECT_EQ(eyes.mpAgent.Get(), face.Get());
    // No scene, so no camera: the eyes look at the world origin, straight below the elbow.
    ExpectSameRotation(eyes.Solve(), LookAngles(0.0f, -20.0f), 1e-5f);
}
