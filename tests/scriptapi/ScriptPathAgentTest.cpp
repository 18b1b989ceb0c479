// The path-agent family over a real scene: walks started, awaited and stopped, questions about
// the current path, turning, matching and the use position.
#include "SceneScriptFixture.h"

#include "motion/PathMover.h"
#include "motion/PathTo.h"
#include "motion/WalkBoxes.h"
#include "propertyset/PropertySet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Values = std::vector<std::string>;

// The scene "room" walks on a strip of two triangles from (0, 0, 0) to (4, 0, 1). Hero (a walker
// with the path-to module: walk radius 0.5, use direction +z) stands at (0.5, 0, 0.5); Chair is a
// second walker at (3, 0, 0.5); Box (selectable, no path-to) at (2, 0, 3); Cam the scene's
// camera at (0, 5, 0). Frames step by a tenth of a second.
class ScriptPathAgentTest : public SceneScriptFixture {
protected:
    ScriptPathAgentTest() : mFrames(0.1f) {
        mWalkBoxes = ObjCacheMgr::Get()->AddCachedObject<WalkBoxes>(
            String("strip.wbox"), static_cast<WalkBoxes*>(GetMetaClassDescription<WalkBoxes>()->New()));
        WalkBoxes& w = *mWalkBoxes.GetObject();
        w.AddTri(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(4.0f, 0.0f, 0.0f), false);
        w.AddTri(Vector3(4.0f, 0.0f, 1.0f), Vector3(4.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), false);
        mPathToFile = MakeSet("pathing.prop");
        PathTo::SetModuleDefaults(*mPathToFile.GetObject());
        mWalkerClass = ClassOf("walker.prop", mPathToFile);
        Scene* room = OpenScene(
            "room", {{"Hero", mWalkerClass}, {"Chair", mWalkerClass}, {"Box", mBoxClass}, {"Cam", mCameraClass}});
        room->SetWalkBoxes(mWalkBoxes);
        for (const char* name : {"Hero", "Chair"}) {
            Ptr<Agent> agent = Find(name);
            if (PathTo::FromAgent(agent.Get()) == nullptr)
                PathTo::AttachToAgent(agent, mPathToFile);
        }
        EXPECT_EQ(Returns(kTextHelpers + std::string(R"(
            CameraPush('Cam')
            AgentSetPos('Hero', {x=0.5, y=0, z=0.5})
            AgentSetPos('Chair', {x=3, y=0, z=0.5})
            AgentSetPos('Box', {x=2, y=0, z=3})
            AgentSetPos('Cam', {x=0, y=5, z=0}))")),
                  Values{});
        mpConsole->Clear();
    }
    static void Frame() { FixedFrames::Run(1); }
    static void Frames(int count) { FixedFrames::Run(count); }
    static ConsoleLine NoPath() { return {2, "", "PathMover::PathToPosFailed to find path..."}; }

    FixedFrames mFrames;
    Handle<WalkBoxes> mWalkBoxes;
    Handle<PropertySet> mPathToFile;
    Handle<PropertySet> mWalkerClass;
};

TEST_F(ScriptPathAgentTest, AWalkStartsAControllerWhosePathReachesTheGoalAndEndsThere) {
    ExpectCasesUpToLevel(
        {
            {"c = PathAgentTo('Hero', {x=3.5, y=0, z=0.5}) return type(c), PathAgentIsPathing('Hero')",
             {"\"table\"", "true"},
             {}},
            {"return PathAgentDoesPathReachDestination('Hero'), PathAgentIsBlocked('Hero'), "
             "N(PathAgentGetPathDistanceRemaining('Hero'))",
             {"true", "false", "\"3.000\""},
             {}},
        },
        2);
    Frames(100);
    EXPECT_EQ(Returns("return PathAgentIsPathing('Hero'), PathAgentGetPathDistanceRemaining('Hero'), "
                      "PathAgentDoesPathReachDestination('Hero')"),
              (Values{"false", "0", "false"}));
}

TEST_F(ScriptPathAgentTest, AnUnreachableGoalReturnsAtOnceWithTheFailedSearchLine) {
    // Every triangle switched off: nowhere to stand, so no search can succeed.
    Returns("WalkBoxesDisableTri('strip', 0) WalkBoxesDisableTri('strip', 1)");
    ExpectCasesUpToLevel(
        {
            {"return PathAgentTo('Hero', {x=3.5, y=0, z=0.5})", {"nil"}, {NoPath()}},
            {"return PathAgentToAndWait('Hero', {x=3.5, y=0, z=0.5})", {}, {NoPath()}},
            {"t = ThreadStart(function() PathAgentToAndWait('Hero', {x=3.5, y=0, z=0.5}) back = true end) "
             "return back, PathAgentIsPathing('Hero')",
             {"true", "false"},
             {NoPath()}},
            // A goal where the agent stands gives a path of no length: the same failure.
            {"WalkBoxesEnableAll('strip') return PathAgentTo('Hero', {x=0.5, y=0, z=0.5})", {"nil"}, {NoPath()}},
        },
        2);
}

TEST_F(ScriptPathAgentTest, WaitingThreadsWakeAtTheEndOrWhenTheWalkIsStoppedOrReplaced) {
    EXPECT_EQ(Returns("a = ThreadStart(function() PathAgentToAndWait('Hero', {x=3.5, y=0, z=0.5}) heroDone = true end) "
                      "b = ThreadStart(function() PathAgentWait('Hero') waitDone = true end) "
                      "c = ThreadStart(function() PathAgentWait('Chair') chairDone = true end) "
                      "return heroDone, waitDone, chairDone"),
              (Values{"nil", "nil", "true"}));
    Frame();
    EXPECT_EQ(Returns("return heroDone, waitDone"), (Values{"nil", "nil"}));
    Frames(100);
    EXPECT_EQ(Returns("return heroDone, waitDone"), (Values{"true", "true"}));

    EXPECT_EQ(Returns("d = ThreadStart(function() PathAgentToAndWait('Chair', {x=0.5, y=0, z=0.5}) stopped = true end) "
                      "PathAgentStop('Chair') return stopped, PathAgentIsPathing('Chair')"),
              (Values{"true", "false"}));
    // A new search that fails still ends the walk in progress.
    EXPECT_EQ(
        Returns("e = ThreadStart(function() PathAgentToAndWait('Chair', {x=0.5, y=0, z=0.5}) replaced = true end) "
                "PathAgentTo('Chair', {x=3, y=0, z=0.5}) return replaced, PathAgentIsPathing('Chair')"),
        (Values{"true", "false"}));
}

TEST_F(ScriptPathAgentTest, QueriesAnswerDefaultsForAbsentAgentsAndAgentsThatNeverWalked) {
    ExpectCasesUpToLevel(
        {
            {"return PathAgentIsPathing('Box'), PathAgentGetSpeedScale('Box'), "
             "PathAgentGetPathDistanceRemaining('Box'), PathAgentDoesPathReachDestination('Box'), "
             "PathAgentIsBlocked('Box')",
             {"false", "1", "0", "false", "false"},
             {}},
            {"return PathAgentTo('nobody', {x=1, y=0, z=0.5}), PathAgentIsPathing('nobody'), "
             "PathAgentGetSpeedScale('nobody'), PathAgentGetPathDistanceRemaining('nobody'), "
             "PathAgentGetWalkBoxes('nobody'), V(PathAgentGetUsePosition('nobody', 'Box'))",
             {"nil", "false", "0", "0", "nil", "\"0.000,0.000,0.000\""},
             {}},
            {"PathAgentSetSpeedScale('Hero', 2.5) PathAgentSetSpeedScale('Hero', 0) return "
             "PathAgentGetSpeedScale('Hero')",
             {"2.5"},
             {}},
            {"return select('#', PathAgentWait('Box')), select('#', PathAgentStop('nobody'))", {"0", "0"}, {}},
        },
        2);
    // The queries attached a path mover to an agent that never walked.
    EXPECT_NE(PathMover::FromAgent(Find("Box").Get(), false), nullptr);
}

TEST_F(ScriptPathAgentTest, APathOverADisabledTriangleIsBlockedAndTheMaxLengthKeyReachesTheNextWalk) {
    Returns("PathAgentTo('Hero', {x=3.5, y=0, z=0.5})");
    EXPECT_EQ(Returns("WalkBoxesDisableTri('strip', 1) return PathAgentIsBlocked('Hero')"), Values{"true"});
    Returns("WalkBoxesEnableAll('strip') PathAgentSetMaxPathLength('Hero', 1.5)");
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(PathTo::FromAgent(Find("Hero").Get())->mMaxPathLength, 1.5f);
    Returns("PathAgentTo('Hero', {x=3.5, y=0, z=0.5})");
    Frames(100);
    // The walk stopped at the limit, not at the goal.
    EXPECT_EQ(Returns("return PathAgentIsPathing('Hero')"), Values{"false"});
    float traveled = 0.0f;
    Find("Hero")->GetRuntimeProperties()->GetKeyValue<float>(Symbol(PathTo::kKeyDistanceTraveled), traveled, true);
    EXPECT_NEAR(traveled, 1.5f, 0.6f);
}

TEST_F(ScriptPathAgentTest, WalkBoxesAreTheAgentsOwnElseTheScenes) {
    EXPECT_EQ(Returns("local w = PathAgentGetWalkBoxes('Hero') return type(w), ResourceGetName(w)"),
              (Values{"\"table\"", "\"strip.wbox\""}));
}

TEST_F(ScriptPathAgentTest, FacingTurnsOnlyAboutTheUpAxisAndMatchingCopiesTheWorldPlace) {
    ExpectCasesUpToLevel(
        {
            {"PathAgentFacePos('Hero', {x=1.5, y=10, z=0.5}) return V(AgentGetForwardVec('Hero'))",
             {"\"1.000,0.000,0.000\""},
             {}},
            // Straight above: no direction to turn to, the facing stays.
            {"PathAgentFacePos('Hero', {x=0.5, y=7, z=0.5}) return V(AgentGetForwardVec('Hero'))",
             {"\"1.000,0.000,0.000\""},
             {}},
            {"PathAgentFaceAgent('Hero', 'Box') return V(AgentGetForwardVec('Hero'))", {"\"0.514,0.000,0.857\""}, {}},
            {"PathAgentFaceCamera('Hero') return V(AgentGetForwardVec('Hero'))", {"\"-0.707,0.000,-0.707\""}, {}},
            {"PathAgentFaceAgent('Hero', 'nobody') PathAgentFaceCamera('nobody') return V(AgentGetForwardVec('Hero'))",
             {"\"-0.707,0.000,-0.707\""},
             {}},
            {"AgentSetRot('Box', {x=0, y=90, z=0}) AgentAttach('Chair', 'Cam') PathAgentMatchAgent('Chair', 'Box') "
             "return V(AgentGetWorldPos('Chair')), V(AgentGetForwardVec('Chair')), V(AgentGetPos('Chair'))",
             {"\"2.000,0.000,3.000\"", "\"1.000,0.000,0.000\"", "\"2.000,-5.000,3.000\""},
             {}},
        },
        2);
}

TEST_F(ScriptPathAgentTest, UsePositionStepsOutAlongTheObjectsUseDirectionByBothRadii) {
    ExpectCasesUpToLevel(
        {
            // Both walk radii 0.5 along Chair's +z.
            {"return V(PathAgentGetUsePosition('Hero', 'Chair'))", {"\"3.000,0.000,1.500\""}, {}},
            {"AgentSetRot('Chair', {x=0, y=90, z=0}) return V(PathAgentGetUsePosition('Hero', 'Chair'))",
             {"\"4.000,0.000,0.500\""},
             {}},
            // Only Hero's radius, along Box's own +z.
            {"return V(PathAgentGetUsePosition('Hero', 'Box'))", {"\"2.000,0.000,3.500\""}, {}},
            {"return V(PathAgentGetUsePosition('Box', 'Box'))", {"\"2.000,0.000,3.000\""}, {}},
        },
        2);
    // A use direction of no length: the object's own position.
    Returns("AgentSetProperty('Chair', 'Use Direction', {x=0, y=0, z=0})");
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(Returns("return V(PathAgentGetUsePosition('Hero', 'Chair'))"), Values{"\"3.000,0.000,0.500\""});
}

} // namespace
