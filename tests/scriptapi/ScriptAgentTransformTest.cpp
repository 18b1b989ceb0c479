// The agent family's positions, rotations, directions, space conversions and turns.
#include "ScriptAgentTestFixture.h"

#include "animation/Skeleton.h"
#include "animation/SkeletonInstance.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "meta/MetaClassDescription_Typed.h"

namespace {

// Tom at (1, 2, 3); Base at (10, 0, 0) turned 90 degrees about up, Arm hanging from it one
// unit along Base's forward (so at (11, 0, 0) in the world).
const std::string kScene = R"(
    tom = AgentCreate("Tom", "a.prop", {x=1, y=2, z=3})
    base = AgentCreate("Base", "a.prop", {x=10, y=0, z=0}, {x=0, y=90, z=0})
    arm = AgentCreate("Arm", "a.prop")
    AgentAttach(arm, base, false)
    AgentSetPos(arm, {x=0, y=0, z=1}))";

const std::string kUnknownJoint = "Unable to find node named \"Nose\"";

class ScriptAgentTransformTest : public ScriptAgentTest {
protected:
    ScriptAgentTransformTest() { EXPECT_EQ(Run(kScene), ""); }

    // Gives Tom a skeleton of two joints under its node: "Head" one unit up, "Hand" half a
    // unit ahead of the head.
    void GiveTomASkeleton() {
        // The cache frees its objects through the type's typed entries.
        auto* skeleton = static_cast<Skeleton*>(MetaClassDescription_Typed<Skeleton>::New());
        Skeleton::Entry head;
        head.mJointName = Symbol("Head");
        head.mLocalPos = Vector3(0.0f, 1.0f, 0.0f);
        skeleton->mEntries.AppendElement(head);
        Skeleton::Entry hand;
        hand.mJointName = Symbol("Hand");
        hand.mParentIndex = 0;
        hand.mLocalPos = Vector3(0.0f, 0.0f, 0.5f);
        skeleton->mEntries.AppendElement(hand);
        const Handle<Skeleton> handle = mpApplication->mpObjCache->AddCachedObject<Skeleton>("tom.skl", skeleton);
        const Ptr<Agent> tom = Agent::FindAgent(Symbol("Tom"));
        ASSERT_NE(SkeletonInstance::Create(*skeleton, tom, Ptr<Node>(tom->GetNode()), handle), nullptr);
    }
};

TEST_F(ScriptAgentTransformTest, PositionsAreLocalToTheParentOrInTheWorld) {
    ExpectCases({
        {"return V(AgentGetPos(tom)), V(AgentGetWorldPos(tom)), V(AgentGetPos(tom, ''))",
         {"\"1.000,2.000,3.000\"", "\"1.000,2.000,3.000\"", "\"1.000,2.000,3.000\""},
         {}},
        {"return V(AgentGetPos(arm)), V(AgentGetWorldPos(arm))",
         {"\"0.000,0.000,1.000\"", "\"11.000,0.000,0.000\""},
         {}},
        // The world place is brought back into the parent's space.
        {"AgentSetWorldPos(arm, {x=10, y=0, z=-2}) return V(AgentGetWorldPos(arm)), V(AgentGetPos(arm))",
         {"\"10.000,0.000,-2.000\"", "\"2.000,0.000,0.000\""},
         {}},
        {"AgentSetWorldPos(tom, {x=4, y=5, z=6}) return V(AgentGetPos(tom))", {"\"4.000,5.000,6.000\""}, {}},
        {"AgentSetPos(tom, '7,8,9') return V(AgentGetWorldPos(tom))", {"\"7.000,8.000,9.000\""}, {}},
        {"AgentSetPos('Nobody', {x=1, y=1, z=1}) AgentSetWorldPos('Nobody', {x=1, y=1, z=1}) "
         "return AgentGetPos('Nobody'), AgentGetWorldPos('Nobody'), AgentGetRot('Nobody')",
         {"nil", "nil", "nil"},
         {}},
    });
}

TEST_F(ScriptAgentTransformTest, RotationsAreEulerDegreesOrQuaternions) {
    const ConsoleLine kNoQuaternion = Error("test:1 Quaternion parameter is not a string or lua table!");
    ExpectCases({
        {"return V(AgentGetRot(base)), V(AgentGetWorldRot(base)), V(AgentGetWorldRotQuat(base))",
         {"\"0.000,90.000,0.000\"", "\"0.000,90.000,0.000\"", "\"0.000,0.707,0.000,0.707\""},
         {}},
        // Not normalised.
        {"AgentSetRotFromQuat(tom, {x=0, y=0, z=0, w=2}) return V(AgentGetWorldRotQuat(tom))",
         {"\"0.000,0.000,0.000,2.000\""},
         {}},
        {"AgentSetRotFromQuat(tom, true) return V(AgentGetWorldRotQuat(tom))",
         {"\"0.000,0.000,0.000,1.000\""},
         {kNoQuaternion}},
        {"AgentSetRot(tom, {x=0, y=-90, z=0}) return V(AgentGetRot(tom))", {"\"0.000,-90.000,0.000\""}, {}},
        // Under a parent turned 90 degrees the local turn is what is left.
        {"AgentSetWorldRot(arm, {x=0, y=45, z=0}) return V(AgentGetWorldRot(arm)), V(AgentGetRot(arm))",
         {"\"0.000,45.000,0.000\"", "\"0.000,-45.000,0.000\""},
         {}},
        {"AgentSetWorldRotFromQuat(arm, {x=0, y=0, z=0, w=1}) return V(AgentGetWorldRotQuat(arm)), "
         "V(AgentGetRot(arm))",
         {"\"0.000,0.000,0.000,1.000\"", "\"0.000,-90.000,0.000\""},
         {}},
        {"AgentSetRotFromQuat(tom, {x=0, y=1, z=0, w=0}) AgentSetWorldRotFromQuat(tom) "
         "return V(AgentGetWorldRotQuat(tom))",
         {"\"0.000,0.000,0.000,1.000\""},
         {kNoQuaternion}},
        {"return AgentGetWorldRot('Nobody'), AgentGetWorldRotQuat('Nobody')", {"nil", "nil"}, {}},
    });
}

TEST_F(ScriptAgentTransformTest, NamedJointsAreFoundInTheSkeletonOnly) {
    ExpectCases({
        {"return AgentHasNode(tom, 'Head'), AgentHasNode(tom, ''), AgentHasNode('Nobody', 'Head')",
         {"false", "false", "false"},
         {}},
        {"return AgentGetPos(tom, 'Nose')", {"nil"}, {Error(kUnknownJoint)}},
        {"return AgentGetWorldPos(tom, 'Nose')", {"nil"}, {Error(kUnknownJoint)}},
        // Unlike the positions, the rotation of an unknown joint is no turn at all.
        {"return V(AgentGetRot(tom, 'Nose'))", {"\"0.000,0.000,0.000\""}, {Error(kUnknownJoint)}},
        {"AgentSetRot(tom, {x=0, y=90, z=0}, 'Nose') return V(AgentGetRot(tom))",
         {"\"0.000,0.000,0.000\""},
         {Error(kUnknownJoint)}},
        // The node name only counts from a third argument.
        {"AgentSetRot(tom, {x=0, y=90, z=0}) AgentSetRotFromQuat(tom, {x=0, y=0, z=0, w=1}, 'Nose') "
         "return V(AgentGetRot(tom))",
         {"\"0.000,90.000,0.000\""},
         {Error(kUnknownJoint)}},
    });
    GiveTomASkeleton();
    ExpectCases({
        {"return AgentHasNode(tom, 'Head'), AgentHasNode(tom, 'hand'), AgentHasNode(tom, 'Nose')",
         {"true", "true", "false"},
         {}},
        {"AgentSetRotFromQuat(tom, I) return V(AgentGetPos(tom, 'Head')), "
         "V(AgentGetWorldPos(tom, 'Hand'))",
         {"\"0.000,1.000,0.000\"", "\"1.000,3.000,3.500\""},
         {}},
        {"AgentSetRot(tom, {x=0, y=90, z=0}, 'Head') return V(AgentGetRot(tom, 'Head')), V(AgentGetRot(tom)), "
         "V(AgentGetWorldPos(tom, 'Hand'))",
         {"\"0.000,90.000,0.000\"", "\"0.000,0.000,0.000\"", "\"1.500,3.000,3.000\""},
         {}},
    });
}

TEST_F(ScriptAgentTransformTest, IncrementsTurnAboutTheAgentsOwnAxesByTheWholeAngle) {
    ExpectCases({
        {"AgentIncYRot(tom, 90) return V(AgentGetWorldRotQuat(tom))", {"\"0.000,0.707,0.000,0.707\""}, {}},
        {"AgentIncYRot(tom, 90) return V(AgentGetWorldRotQuat(tom))", {"\"0.000,1.000,0.000,0.000\""}, {}},
        {"AgentSetRotFromQuat(tom, I) AgentIncRot(tom, {x=0, y=2, z=0}, 90) local a = V(AgentGetWorldRotQuat(tom)) "
         "AgentSetRotFromQuat(tom, I) AgentIncRot(tom, {x=0, y=1, z=0}, 90) return a, V(AgentGetWorldRotQuat(tom))",
         {"\"0.000,0.707,0.000,0.707\"", "\"0.000,0.707,0.000,0.707\""},
         {}},
        // The second turn is about the agent's own x axis after the first: it tips forward down.
        {"AgentSetRotFromQuat(tom, I) AgentIncYRot(tom, 90) AgentIncRot(tom, {x=1, y=0, z=0}, 90) "
         "return V(AgentGetForwardVec(tom))",
         {"\"0.000,-1.000,0.000\""},
         {}},
        {"AgentSetRotFromQuat(tom, I) AgentIncRot(tom, {x=0, y=0, z=0}, 90) return V(AgentGetWorldRotQuat(tom))",
         {"\"0.000,0.000,0.000,1.000\""},
         {}},
        {"AgentIncYRot('Nobody', 90) AgentIncRot('Nobody', {x=0, y=1, z=0}, 90)", {}, {}},
    });
}

TEST_F(ScriptAgentTransformTest, DirectionsAndConversionsUseTheAgentsOwnSpace) {
    ExpectCases({
        {"return V(AgentGetForwardVec(tom)), V(AgentGetRightVec(tom))",
         {"\"0.000,0.000,1.000\"", "\"-1.000,0.000,0.000\""},
         {}},
        {"return V(AgentGetForwardVec(base)), V(AgentGetRightVec(base))",
         {"\"1.000,0.000,0.000\"", "\"0.000,0.000,1.000\""},
         {}},
        // Arm is unturned itself: its world directions are Base's; three arguments mean local.
        {"return V(AgentGetForwardVec(arm)), V(AgentGetForwardVec(arm, true)), V(AgentGetForwardVec(arm, true, 1))",
         {"\"0.000,0.000,1.000\"", "\"1.000,0.000,0.000\"", "\"0.000,0.000,1.000\""},
         {}},
        {"return V(AgentLocalToWorld(base, {x=0, y=0, z=2})), V(AgentWorldToLocal(base, {x=12, y=1, z=0}))",
         {"\"12.000,0.000,0.000\"", "\"0.000,1.000,2.000\""},
         {}},
        {"return V(AgentRotateToWorld(base, {x=0, y=0, z=2})), V(AgentRotateToLocal(base, {x=2, y=0, z=0}))",
         {"\"2.000,0.000,0.000\"", "\"0.000,0.000,2.000\""},
         {}},
        {"return AgentGetForwardVec('Nobody'), AgentLocalToWorld('Nobody', {x=0, y=0, z=0})", {"nil", "nil"}, {}},
        {"return N(AgentDistanceToAgent(base, arm)), AgentDistanceToAgent(base, 'Nobody')", {"\"1.000\"", "0"}, {}},
    });
}

TEST_F(ScriptAgentTransformTest, AnglesToATargetAreYawThenPitchInTheAgentsSpace) {
    ASSERT_EQ(Run("a = AgentCreate('A', 'a.prop')"), "");
    ExpectCases({
        {"local yaw, pitch = AgentGetAnglesTo(a, {x=0, y=0, z=5}) return N(yaw), N(pitch)",
         {"\"0.000\"", "\"0.000\""},
         {}},
        {"local yaw, pitch = AgentGetAnglesTo(a, {x=-1, y=0, z=0}) return N(yaw), N(pitch)",
         {"\"-90.000\"", "\"0.000\""},
         {}},
        {"local yaw, pitch = AgentGetAnglesTo(a, {x=0, y=1, z=0}) return N(yaw), N(pitch)",
         {"\"0.000\"", "\"-90.000\""},
         {}},
        // The offset moves the agent's eye: the target is then straight below.
        {"local yaw, pitch = AgentGetAnglesTo(a, {x=0, y=0, z=1}, {x=0, y=2, z=1}) return N(yaw), N(pitch)",
         {"\"0.000\"", "\"90.000\""},
         {}},
        // Base faces +x: a target ahead of it is straight ahead.
        {"local yaw, pitch = AgentGetAnglesTo(base, {x=20, y=0, z=0}) return N(yaw), N(pitch)",
         {"\"0.000\"", "\"0.000\""},
         {}},
        {"return AgentGetAnglesTo('Nobody', {x=1, y=0, z=0})", {"0", "0"}, {}},
    });
}

TEST_F(ScriptAgentTransformTest, TurningTowardsATargetIsLimitedByRateTimesFrameTime) {
    GameEngineCore::GetFrameTimer().SetFrameTimeOverride(0.1f);
    GameEngineCore::GetFrameTimer().Update(0.0f);
    ASSERT_FLOAT_EQ(GameEngineCore::GetFrameTime(), 0.1f);
    ASSERT_EQ(Run("a = AgentCreate('A', 'a.prop') b = AgentCreate('B', 'a.prop')"), "");
    ExpectCases({
        // 45 degrees to the left: 9 degrees this frame.
        {"return AgentTurnTowards(a, 90, {x=1, y=0, z=1}), V(AgentGetRot(a))", {"false", "\"0.000,9.000,0.000\""}, {}},
        {"AgentSetRotFromQuat(a, I) return AgentTurnTowards(a, 90, {x=-1, y=0, z=1}), V(AgentGetRot(a))",
         {"false", "\"0.000,-9.000,0.000\""},
         {}},
        // 5 degrees away: the whole of it, and facing.
        {"AgentSetRotFromQuat(a, I) local x = math.sin(math.rad(5)) local z = math.cos(math.rad(5)) "
         "return AgentTurnTowards(a, 90, {x=x, y=0, z=z}), V(AgentGetRot(a))",
         {"true", "\"0.000,5.000,0.000\""},
         {}},
        // Straight ahead at a rate of 0: not reported as facing.
        {"return AgentTurnTowards(b, 0, {x=0, y=0, z=1}), AgentTurnTowards('Nobody', 90, {x=1, y=0, z=0})",
         {"false", "false"},
         {}},
    });
    GameEngineCore::GetFrameTimer().SetFrameTimeOverride(0.0f);
    GameEngineCore::GetFrameTimer().Update(0.0f);
}

TEST_F(ScriptAgentTransformTest, FacingAPointTurnsTheForwardAxisToIt) {
    ExpectCases({
        {"AgentFacePos(tom, {x=2, y=2, z=3}) return V(AgentGetForwardVec(tom))", {"\"1.000,0.000,0.000\""}, {}},
        {"AgentFacePos(tom, {x=1, y=2, z=3}) return V(AgentGetWorldRotQuat(tom))", {"\"0.000,0.000,0.000,1.000\""}, {}},
        // Under Base, turned 90 degrees: the world point is taken into Base's space.
        {"AgentFacePos(arm, {x=11, y=0, z=5}) return V(AgentGetForwardVec(arm, true))", {"\"0.000,0.000,1.000\""}, {}},
        {"AgentFacePos('Nobody', {x=1, y=0, z=0})", {}, {}},
    });
}

} // namespace
