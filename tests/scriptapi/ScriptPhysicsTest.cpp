// The physics family over a real scene: throws and pushes started from scripts, how they end,
// the done-moving callbacks, and the moves refused.
#include "SceneScriptFixture.h"

#include "motion/PhysicsMover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Values = std::vector<std::string>;

// Agents a and b stand at the origin of the open scene "room"; OnDone (registered as the
// done-moving callback) appends each name it gets to the global log. Frames step by a tenth of
// a second.
class ScriptPhysicsTest : public SceneScriptFixture {
protected:
    ScriptPhysicsTest() : mFrames(0.1f) {
        OpenScene("room", {{"a", mPlainClass}, {"b", mPlainClass}});
        EXPECT_EQ(Returns(kTextHelpers + std::string(R"(
            log = ""
            function OnDone(name) log = log .. name .. ";" end
            PhysicsSetDoneMovingCallback('OnDone'))")),
                  Values{});
        mpConsole->Clear();
    }
    ~ScriptPhysicsTest() override {
        Physics::StopAllMovingAgents(false);
        Physics::ClearDoneMovingCallbacks();
    }

    static void Frames(int count) { FixedFrames::Run(count); }
    static ConsoleLine NotMoving(const std::string& name) {
        return {0, "", "Warning, unable to locate physics positions for agent: " + name};
    }

    FixedFrames mFrames;
};

TEST_F(ScriptPhysicsTest, PositionOfAnAgentNotMovingIsZeroWithAWarningAndSilentForNoAgent) {
    ExpectCases({
        {"return V(PhysicsGetMovingAgentPos('a'))", {"\"0.000,0.000,0.000\""}, {NotMoving("a")}},
        {"return V(PhysicsGetMovingAgentPos('nobody'))", {"\"0.000,0.000,0.000\""}, {}},
        {"PhysicsMoveAgentToByTime('nobody', {x=1, y=0, z=0}, 1, true, false) PhysicsStopMovingAgent('nobody', true) "
         "return log",
         {"\"\""},
         {}},
    });
}

TEST_F(ScriptPhysicsTest, AThrowWithGravityArcsThroughTheTargetAfterItsTimeAndCallsBackWithTheName) {
    Returns("PhysicsMoveAgentToByTime('a', {x=4, y=0, z=0}, 2, true, true)");
    Frames(10);
    EXPECT_EQ(Returns("return V(PhysicsGetMovingAgentPos('a')), V(AgentGetPos('a')), log"),
              (Values{"\"2.000,4.900,0.000\"", "\"2.000,4.900,0.000\"", "\"\""}));
    Frames(11);
    EXPECT_EQ(Returns("return V(AgentGetPos('a')), log"), (Values{"\"4.000,0.000,0.000\"", "\"a;\""}));
}

TEST_F(ScriptPhysicsTest, EndModeTimeIgnoresCaseAndAnyOtherTextRunsUntilStopped) {
    // Without gravity both keep their speed of 1 a second, so only the time can end them.
    Returns("PhysicsMoveAgentThroughByTime('a', {x=1, y=0, z=0}, 1, true, false, 'TIME') "
            "PhysicsMoveAgentThroughBySpeed('b', {x=0, y=0, z=1}, 1, true, false, 'whenever')");
    Frames(12);
    EXPECT_EQ(Returns("return log, V(AgentGetPos('a'))"), (Values{"\"a;\"", "\"1.000,0.000,0.000\""}));
    EXPECT_EQ(Physics::GetMovingAgentCount(), 1);
    // A push by velocity in end mode "time" ends after its time too.
    Returns("PhysicsMoveAgent('a', {x=0, y=1, z=0}, {x=0, y=0, z=0}, true, 'time', 0.5)");
    Frames(6);
    EXPECT_EQ(Returns("return log"), Values{"\"a;a;\""});
}

TEST_F(ScriptPhysicsTest, StoppingCallsBackOnlyWhenAskedAndStopAllGoesFromTheLastStarted) {
    ExpectCases({
        {"PhysicsMoveAgent('a', {x=1, y=0, z=0}, {x=0, y=0, z=0}, true, 'stopped') PhysicsStopMovingAgent('a') "
         "return log",
         {"\"\""},
         {}},
        {"PhysicsMoveAgent('a', {x=1, y=0, z=0}, {x=0, y=0, z=0}, true, 'stopped') PhysicsStopMovingAgent('a', true) "
         "return log",
         {"\"a;\""},
         {}},
        {"log = '' PhysicsMoveAgent('a', {x=1, y=0, z=0}, {x=0, y=0, z=0}, true, 'stopped') "
         "PhysicsMoveAgent('b', {x=1, y=0, z=0}, {x=0, y=0, z=0}, true, 'stopped') "
         "PhysicsStopAllMovingAgents(true) return log",
         {"\"b;a;\""},
         {}},
        {"log = '' PhysicsMoveAgent('a', {x=1, y=0, z=0}, {x=0, y=0, z=0}, true, 'stopped') "
         "PhysicsStopAllMovingAgents() return log",
         {"\"\""},
         {}},
        // A second registration of the same name calls it twice.
        {"PhysicsSetDoneMovingCallback('OnDone') PhysicsMoveAgent('a', {x=1, y=0, z=0}, {x=0, y=0, z=0}, true, "
         "'stopped') PhysicsStopMovingAgent('a', true) return log",
         {"\"a;a;\""},
         {}},
    });
    EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
}

// A new top-level script (a save load, a restart) builds a new script state; the callbacks
// stay registered and find their functions there, also one defined after its registration.
TEST_F(ScriptPhysicsTest, DoneMovingCallbacksFindTheirFunctionsByNameWhenAMoveEnds) {
    Returns("PhysicsSetDoneMovingCallback('Later')");
    ASSERT_TRUE(ScriptManager::Initialize());
    Returns(R"(
        log = ""
        function OnDone(name) log = log .. name .. ";" end
        function Later(name) log = log .. "later " .. name .. ";" end)");
    Returns("PhysicsMoveAgentToByTime('a', {x=1, y=0, z=0}, 0.5, true, false)");
    Frames(6);
    EXPECT_EQ(Returns("return log"), Values{"\"a;later a;\""});

    // Without a function of that name in the state the callback calls nothing.
    Returns("Later = nil log = '' PhysicsMoveAgent('b', {x=1, y=0, z=0}, {x=0, y=0, z=0}, true, 'stopped') "
            "PhysicsStopMovingAgent('b', true)");
    EXPECT_EQ(Returns("return log"), Values{"\"b;\""});
    EXPECT_TRUE(mpConsole->LinesOn("ScriptError").empty());
}

TEST_F(ScriptPhysicsTest, ANewMoveReplacesTheOldSilentlyAndAMoveToWhereTheAgentStandsStartsNothing) {
    Returns("PhysicsMoveAgentToByTime('a', {x=4, y=0, z=0}, 2, true, false) "
            "PhysicsMoveAgentToByTime('a', {x=0, y=0, z=2}, 1, true, false)");
    Frames(11);
    EXPECT_EQ(Returns("return log, V(AgentGetPos('a'))"), (Values{"\"a;\"", "\"0.000,0.000,2.000\""}));
    ExpectCases({{"PhysicsMoveAgentToBySpeed('a', {x=0, y=0, z=2}, 3, true, false) return log, "
                  "V(PhysicsGetMovingAgentPos('a'))",
                  {"\"a;\"", "\"0.000,0.000,0.000\""},
                  {NotMoving("a")}}});
}

TEST_F(ScriptPhysicsTest, TimesAndSpeedsNotPositiveOrNotFiniteStartNoMove) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"PhysicsMoveAgentToByTime('a', {x=1, y=0, z=0}, 0, true, false)", "MoveAgentToByTime: time"},
        {"PhysicsMoveAgentToByTime('a', {x=1, y=0, z=0}, -1, true, false)", "MoveAgentToByTime: time"},
        {"PhysicsMoveAgentToByTime('a', {x=1, y=0, z=0}, math.huge, true, false)", "MoveAgentToByTime: time"},
        {"PhysicsMoveAgentThroughByTime('a', {x=1, y=0, z=0}, 0/0, true, true, 'time')",
         "MoveAgentThroughByTime: time"},
        {"PhysicsMoveAgentToBySpeed('a', {x=1, y=0, z=0}, 0, true, false)", "MoveAgentToBySpeed: speed"},
        {"PhysicsMoveAgentThroughBySpeed('a', {x=1, y=0, z=0}, -math.huge, true, false, 'time')",
         "MoveAgentThroughBySpeed: speed"},
        // Finite speed, but a time that overflows.
        {"PhysicsMoveAgentToBySpeed('a', {x=1000, y=0, z=0}, 1e-37, true, false)", "MoveAgentToByTime: time"},
        {"PhysicsMoveAgent('a', {x=1, y=0, z=0}, {x=0, y=0, z=0}, true, 'time', 0)", "MoveAgent: time"},
    };
    for (const auto& [snippet, refusal] : rows) {
        SCOPED_TRACE(snippet);
        // A move already running stops too.
        Returns("PhysicsMoveAgent('a', {x=1, y=0, z=0}, {x=0, y=0, z=0}, true, 'stopped')");
        mpConsole->Clear();
        EXPECT_EQ(Returns(snippet), Values{});
        EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
        ASSERT_EQ(mpConsole->Lines().size(), 1u);
        EXPECT_EQ(mpConsole->Lines()[0].text.rfind("Physics::" + refusal + " must be greater than 0", 0), 0u);
    }
    EXPECT_EQ(Returns("return log"), Values{"\"\""});
}

// The four sets of calls built together: path agents, physics, agent screen and agent modules.
TEST_F(ScriptPhysicsTest, WalkingPhysicsScreenAndModuleCallsAreGlobalsOfEveryNewState) {
    static const char* const kNames[] = {
        "PathAgentTo",
        "PathAgentToAndWait",
        "PathAgentWait",
        "PathAgentStop",
        "PathAgentIsPathing",
        "PathAgentGetSpeedScale",
        "PathAgentSetSpeedScale",
        "PathAgentSetMaxPathLength",
        "PathAgentDoesPathReachDestination",
        "PathAgentIsBlocked",
        "PathAgentGetPathDistanceRemaining",
        "PathAgentGetWalkBoxes",
        "PathAgentFacePos",
        "PathAgentFaceAgent",
        "PathAgentFaceCamera",
        "PathAgentMatchAgent",
        "PathAgentGetUsePosition",
        "PhysicsMoveAgentToByTime",
        "PhysicsMoveAgentToBySpeed",
        "PhysicsMoveAgentThroughByTime",
        "PhysicsMoveAgentThroughBySpeed",
        "PhysicsMoveAgent",
        "PhysicsStopMovingAgent",
        "PhysicsStopAllMovingAgents",
        "PhysicsGetMovingAgentPos",
        "PhysicsSetDoneMovingCallback",
        "AgentGetScreenPos",
        "AgentGetSelectionScreenPos",
        "AgentSetWorldPosFromScreenPos",
        "AgentGetWorldPosFromScreenPos",
        "AgentSetWorldPosFromCursorPos",
        "AgentGetWorldPosFromCursorPos",
        "AgentAtCursorPos",
        "AgentAtScreenPos",
        "AgentIsUnderCursor",
        "AgentIsOnScreen",
        "AgentGetPixelScale",
        "AgentGetCamera",
        "AgentCollide",
        "AgentContaining",
        "AgentGetSelectionCenter",
        "AgentGetCorner",
        "AgentHide",
        "AgentIsHidden",
        "AgentPreLoad",
        "AgentResetSkeletonHomogenousInfo",
        "AgentSetLightingForAllTextures",
        "AgentHasAlphaBlendedTexture",
        "AgentEnableMover",
    };
    Returns("PathAgentTo = nil PhysicsMoveAgent = nil AgentGetCorner = nil");
    ScriptManager::Shutdown();
    Init();
    for (const char* name : kNames)
        EXPECT_EQ(Returns(std::string("return type(") + name + ")"), (Values{"\"function\""})) << name;
}

} // namespace
