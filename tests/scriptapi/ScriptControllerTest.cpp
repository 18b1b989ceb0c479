// The controller family called from scripts: controllers played, paused, stopped, killed,
// waited for, faded, moved in time, flagged, found by name and asked for their parent, with the
// frames that advance them; the leak check when scripts drop one.
#include "ControllerTestCalls.h"
#include "ScriptFunctionFixture.h"

#include "scene/Scene.h"
#include "scene/SceneHooks.h"

#include "playback/PlaybackController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptControllerTest : public ScriptFunctionFixture {
protected:
    using Values = std::vector<std::string>;

    ScriptControllerTest() { ControllerTestCalls::Install(ScriptManager::GetState()); }
    ~ScriptControllerTest() override {
        ScriptManager::Shutdown();
        ControllerTestCalls::Release();
    }

    // One frame of the engine's order: the controllers' pass, then the script threads'.
    static void Frame(float step) {
        PlaybackController::UpdateAll(step, step);
        ScriptManager::Update(step);
    }

    static std::vector<Ptr<PlaybackController>>& Held() { return ControllerTestCalls::Held(); }
};

TEST_F(ScriptControllerTest, EveryFunctionOfTheFamilyIsAGlobalOfANewState) {
    static const char* const kNames[] = {
        "ControllerFind",
        "ControllerPlay",
        "ControllerPause",
        "ControllerStop",
        "ControllerKill",
        "ControllerWait",
        "ControllerFadeIn",
        "ControllerFadeOut",
        "ControllerFadeTo",
        "ControllerSetTimeScale",
        "ControllerGetLength",
        "ControllerSetLength",
        "ControllerIsPlaying",
        "ControllerIsPaused",
        "ControllerSetVolume",
        "ControllerSetLooping",
        "ControllerSetEndPause",
        "ControllerGetTime",
        "ControllerSetTime",
        "ControllerSetTimePercent",
        "ControllerGetContribution",
        "ControllerSetContribution",
        "ControllerDisableTimeSync",
        "ControllerSetVoice",
        "ControllerSetMusic",
        "ControllerSetAmbient",
        "ControllerSetLanguage",
        "ControllerSetName",
        "ControllerDrift",
        "ControllerSetPriority",
        "ControllerSetScene",
        "ControllerGetParent",
        "ControllerGetChore",
    };
    ScriptManager::Shutdown();
    Init();
    for (const char* name : kNames)
        EXPECT_EQ(Returns(std::string("return type(") + name + ")"), (Values{"\"function\""})) << name;
}

TEST_F(ScriptControllerTest, WithoutAControllerEachFunctionGivesItsDefaultAndChangesNothing) {
    ExpectCases({
        {"return ControllerGetLength(nil), ControllerGetTime(nil), ControllerGetContribution()", {"nil", "0", "0"}, {}},
        {"return ControllerIsPlaying(nil), ControllerIsPaused(nil), ControllerGetParent(nil), ControllerGetChore(nil)",
         {"false", "false", "nil", "nil"},
         {}},
        {"ControllerPlay() ControllerKill(nil) ControllerWait(nil) ControllerFadeTo(nil, 1, 0, true) "
         "ControllerSetLooping(nil, true) ControllerSetName(nil, 'x') return ControllerFind('x')",
         {"nil"},
         {}},
        // A value of another form is reported by the conversion, then treated as no controller.
        {"return ControllerGetLength(5)",
         {"nil"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)")}},
        {"return ControllerIsPlaying({})",
         {"false"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no script object)")}},
        {"return ControllerFind(), ControllerFind({}), ControllerFind('nobody')", {"nil", "nil", "nil"}, {}},
    });
}

TEST_F(ScriptControllerTest, AHandleObjectOfAnotherTypeIsAMismatchInsideAThread) {
    ExpectCases({
        {"ThreadStart(function()\n ControllerPlay(GetPreferences())\n end)",
         {},
         {Error("test:2: ScriptObject is not of requested type.")}},
        {"return ControllerGetLength(GetPreferences())", {"nil"}, {}},
    });
}

TEST_F(ScriptControllerTest, TimeIsAFractionOfTheLengthClampedOrWrapped) {
    ExpectCases({
        {"c = NewController(4) ControllerSetTimePercent(c, 0.5) return ControllerGetTime(c), HasFlag(c, 0x100000)",
         {"2", "false"},
         {}},
        {"ControllerSetTimePercent(c, 50) return ControllerGetTime(c)", {"4"}, {}},
        {"ControllerSetTime(c, -1) return ControllerGetTime(c), HasFlag(c, 0x100000)", {"3", "true"}, {}},
        {"ControllerSetLooping(c, true) ControllerSetTimePercent(c, 1.25) return ControllerGetTime(c)", {"1"}, {}},
        {"ControllerSetTime(c, 0/0) return ControllerGetTime(c)", {"0"}, {{1, "", "Bad time in PlaybackController"}}},
        {"ControllerSetLength(c, 6) return ControllerGetLength(c)", {"6"}, {}},
    });
}

TEST_F(ScriptControllerTest, FindAnswersTheLatestControllerOfTheName) {
    ExpectCases({
        {"a = NewController(1, 'walk') b = NewController(2, 'Walk') return ControllerGetLength(ControllerFind('WALK'))",
         {"2"},
         {}},
        {"ControllerSetName(b, 'run') return ControllerGetLength(ControllerFind('walk')), "
         "ControllerGetLength(ControllerFind('run'))",
         {"1", "2"},
         {}},
        // A name that is no text changes nothing; a number is a name.
        {"ControllerSetName(b, {}) ControllerSetName(a, 7) return ControllerGetLength(ControllerFind('run')), "
         "ControllerGetLength(ControllerFind(7)), ControllerFind('walk')",
         {"2", "1", "nil"},
         {}},
    });
}

TEST_F(ScriptControllerTest, TheParentIsTheRootByDefaultAndTheDirectParentOnRequest) {
    ExpectCases({
        {"root = NewController(1) return ControllerGetLength(ControllerGetParent(root)), ControllerGetParent(root, "
         "false), ControllerGetLength(ControllerGetParent(root, true))",
         {"1", "nil", "1"},
         {}},
        {"mid = NewController(2, 'mid', root) leaf = NewController(3, 'leaf', mid) "
         "return ControllerGetLength(ControllerGetParent(leaf)), ControllerGetLength(ControllerGetParent(leaf, "
         "false)), ControllerGetLength(ControllerGetParent(leaf, nil))",
         {"1", "2", "2"},
         {}},
        // The root decides whether the tree is paused.
        {"ControllerPause(root) return ControllerIsPaused(leaf), HasFlag(leaf, 0x20), ControllerIsPaused(root)",
         {"true", "false", "true"},
         {}},
    });
}

TEST_F(ScriptControllerTest, PlayPauseStopAndKillMoveTheControllerThroughItsStates) {
    ExpectCases({
        {"c = NewController(2) return ControllerIsPlaying(c), ControllerIsPaused(c)", {"false", "false"}, {}},
        {"ControllerPlay(c) return ControllerIsPlaying(c), ControllerIsPaused(c)", {"true", "false"}, {}},
        {"ControllerPause(c) return ControllerIsPlaying(c), ControllerIsPaused(c)", {"true", "true"}, {}},
        {"ControllerStop(c) return ControllerIsPlaying(c), ControllerIsPaused(c)", {"false", "false"}, {}},
        // Stopped, not ended: it plays again.
        {"ControllerPlay(c) return ControllerIsPlaying(c), HasFlag(c, 0x1000)", {"true", "false"}, {}},
        {"ThreadStart(function() ControllerWait(c) woke = true end) ControllerKill(c) "
         "return ControllerIsPlaying(c), HasFlag(c, 0x1000), woke",
         {"false", "true", "true"},
         {}},
    });
}

TEST_F(ScriptControllerTest, AWaitingThreadResumesInTheFrameThatCompletesTheController) {
    EXPECT_EQ(Returns("c = NewController(1) ControllerPlay(c) "
                      "t = ThreadStart(function() ControllerWait(c) woke = ControllerGetTime(c) end) "
                      "return ThreadIsSleeping(t), woke"),
              (Values{"true", "nil"}));
    Frame(0.5f); // clears the start mark
    Frame(0.5f);
    EXPECT_EQ(Returns("return woke"), (Values{"nil"}));
    Frame(0.5f); // reaches the end
    Frame(0.0f); // completes it
    EXPECT_EQ(Returns("return woke, ControllerIsPlaying(c), GetNumExecutingThreads()"), (Values{"1", "false", "0"}));
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{});
}

TEST_F(ScriptControllerTest, AWaitOnAControllerThatDoesNotPlayReturnsAtOnce) {
    ExpectCases({
        {"idle = NewController(1) t = ThreadStart(function() ControllerWait(idle) after = true end) "
         "return after, ThreadIsRunning(t)",
         {"true", "false"},
         {}},
        {"killed = NewController(1) ControllerPlay(killed) ControllerKill(killed) "
         "ThreadStart(function() ControllerWait(killed) afterKill = true end) return afterKill",
         {"true"},
         {}},
        // Outside a thread there is nothing to suspend.
        {"p = NewController(1) ControllerPlay(p) ControllerWait(p) return 'on'", {"\"on\""}, {}},
    });
}

TEST_F(ScriptControllerTest, AWaitEndsWhenTheControllerIsKilledWithoutCompleting) {
    ExpectCases({
        {"a = NewController(10) ControllerPlay(a) ThreadStart(function() ControllerWait(a) fadedOut = true end) "
         "ControllerFadeOut(a, 0) return fadedOut",
         {"true"},
         {}},
        {"b = NewController(10) ControllerSetLooping(b, true) ControllerPlay(b) "
         "ThreadStart(function() ControllerWait(b) leaked = true end) b = nil collectgarbage('collect') return leaked",
         {"true"},
         {{2, "", "Possibly leaked playback controller"}}},
        // Stopped is not ended: the wait goes on until it plays to its end or dies.
        {"c = NewController(10) ControllerPlay(c) t = ThreadStart(function() ControllerWait(c) stopped = true end) "
         "ControllerStop(c) local early = stopped ControllerKill(c) return early, stopped",
         {"nil", "true"},
         {}},
    });
}

TEST_F(ScriptControllerTest, FadesMoveTheContributionAndEndOrPauseTheController) {
    ExpectCases({
        {"c = NewController(10) ControllerPlay(c) ControllerFadeOut(c, 0) return ControllerIsPlaying(c), "
         "HasFlag(c, 0x1000)",
         {"false", "true"},
         {}},
        {"z = NewController(10) ControllerPlay(z) ControllerSetContribution(z, 0) ControllerFadeOut(z, 2) "
         "return ControllerIsPlaying(z)",
         {"false"},
         {}},
        {"f = NewController(10) ControllerPlay(f) ControllerFadeTo(f, 1, 0.5, true) "
         "g = NewController(10) ControllerPlay(g) ControllerFadeTo(g, 1, 0.5) "
         "h = NewController(10) ControllerPlay(h) ControllerFadeTo(h, 1, 1, true) "
         "return ControllerGetContribution(f), ControllerIsPaused(f), ControllerIsPaused(h)",
         {"1", "false", "true"},
         {}},
    });
    Frame(0.5f); // clears the start marks
    Frame(0.5f);
    EXPECT_EQ(Returns("return ControllerGetContribution(f), ControllerIsPaused(f)"), (Values{"0.75", "false"}));
    Frame(0.5f);
    ExpectCases({
        {"return ControllerGetContribution(f), ControllerIsPaused(f), ControllerGetContribution(g), "
         "ControllerIsPaused(g)",
         {"0.5", "true", "0.5", "false"},
         {}},
        // Volume is the contribution; a fade-in starts from 0 and plays.
        {"v = NewController(10) ControllerSetVolume(v, 0.25) ControllerFadeIn(v, 1) "
         "return ControllerGetContribution(v), ControllerIsPlaying(v)",
         {"0", "true"},
         {}},
    });
    Frame(0.5f);
    Frame(1.0f);
    EXPECT_EQ(Returns("return ControllerGetContribution(v)"), (Values{"0.25"}));
}

TEST_F(ScriptControllerTest, AFadeOutEndsTheControllerAndWakesItsWaiter) {
    EXPECT_EQ(Returns("c = NewController(10) ControllerPlay(c) ControllerFadeOut(c, 1) "
                      "ThreadStart(function() ControllerWait(c) woke = true end) return woke"),
              (Values{"nil"}));
    Frame(0.5f);
    Frame(1.0f);
    Frame(0.0f);
    EXPECT_EQ(Returns("return woke, ControllerIsPlaying(c), ControllerGetContribution(c)"),
              (Values{"true", "false", "0"}));
}

TEST_F(ScriptControllerTest, TimeScaleScalesTheStepAndZeroFreezes) {
    EXPECT_EQ(Returns("a = NewController(10) ControllerSetTimeScale(a, 2) ControllerPlay(a) "
                      "b = NewController(10) ControllerSetTimeScale(b, 0) ControllerPlay(b)"),
              Values{});
    Frame(0.5f);
    Frame(0.5f);
    EXPECT_EQ(Returns("return ControllerGetTime(a), ControllerGetTime(b)"), (Values{"1", "0"}));
}

TEST_F(ScriptControllerTest, EachSetterSetsOrClearsOnlyItsBit) {
    struct FlagCase {
        const char* mFunction;
        std::uint32_t mBit;
    };
    static const FlagCase kCases[] = {
        {"ControllerSetLooping", 0x40},    {"ControllerSetEndPause", 0x20000}, {"ControllerDisableTimeSync", 0x8000},
        {"ControllerSetVoice", 0x2000},    {"ControllerSetMusic", 0x10000},    {"ControllerSetAmbient", 0x80000},
        {"ControllerSetLanguage", 0x2000}, {"ControllerDrift", 0x40000},
    };
    for (const FlagCase& c : kCases) {
        SCOPED_TRACE(c.mFunction);
        const std::string bit = std::to_string(c.mBit);
        const std::string f = c.mFunction;
        EXPECT_EQ(Returns("c = NewController(1) " + f + "(c, true) local on = HasFlag(c, " + bit + ") " + f +
                          "(c, 1) local again = HasFlag(c, " + bit + ") " + f +
                          "(c, false) return on, again, HasFlag(c, " + bit + "), HasFlag(c, 0xFFFFFF - " + bit + ")"),
                  (Values{"true", "true", "false", "false"}));
    }
    ExpectCases({
        {"c = NewController(1) ControllerSetLanguage(c, true) ControllerSetVoice(c, false) return HasFlag(c, 0x2000)",
         {"false"},
         {}},
        {"ControllerSetPriority(c, 2.9) local up = Priority(c) ControllerSetPriority(c, -2.9) return up, Priority(c)",
         {"2", "-2"},
         {}},
    });
}

TEST_F(ScriptControllerTest, DroppingAPlayingLoopingControllerIsReportedUnlessItDrifts) {
    ExpectCases({
        {"c = NewController(4) ControllerSetLooping(c, true) ControllerPlay(c) c = nil collectgarbage('collect')",
         {},
         {{2, "", "Possibly leaked playback controller"}}},
        {"d = NewController(4) ControllerSetLooping(d, true) ControllerPlay(d) ControllerDrift(d, true) d = nil "
         "collectgarbage('collect')",
         {},
         {}},
        // Stopped or killed: nothing to report.
        {"e = NewController(4) ControllerPlay(e) ControllerStop(e) e = nil collectgarbage('collect')", {}, {}},
        {"k = NewController(4) ControllerPlay(k) ControllerKill(k) k = nil collectgarbage('collect')", {}, {}},
    });
    // The leaked one was stopped and killed; the drifting one plays on.
    EXPECT_TRUE(Held()[0]->TestFlags(PlaybackFlags::kKilled));
    EXPECT_FALSE(Held()[0]->IsActive());
    EXPECT_TRUE(Held()[1]->IsActive());
}

// Every push of a controller is a new table (so that dropping one can be reported); == sees
// through them to the controller.
TEST_F(ScriptControllerTest, TwoTablesOfOneControllerAreEqual) {
    ExpectCases({
        {"a = NewController(1, 'walk') b = NewController(2, 'run') local f = ControllerFind('walk') "
         "return rawequal(f, a), f == a, a == f, ControllerFind('walk') == ControllerFind('WALK'), a ~= b, f == b",
         {"false", "true", "true", "true", "true", "false"},
         {}},
        {"child = NewController(1, 'child', a) return ControllerGetParent(child) == a, "
         "ControllerGetParent(child) == child",
         {"true", "false"},
         {}},
        // Only other controllers compare equal; a table of the same fields is not one.
        {"return a == {}, a == setmetatable({}, getmetatable(a)), a == 'walk', a == 1",
         {"false", "false", "false", "false"},
         {}},
    });
    // A table whose controller is gone equals no other, not even one of another gone controller.
    EXPECT_EQ(Returns("c = NewController(3, 'gone') d = ControllerFind('gone')"), Values{});
    Held().clear();
    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(Returns("return c == d, c == a"), (Values{"false", "false"}));
}

TEST_F(ScriptControllerTest, TheTableOfADeletedControllerStandsForNoController) {
    EXPECT_EQ(Returns("c = NewController(4, 'gone') ControllerPlay(c)"), Values{});
    Held().clear();
    PlaybackController::DeleteUnreferenced();
    ExpectCases({
        {"ControllerPlay(c) ControllerSetTime(c, 1) ControllerWait(c) return ControllerGetLength(c), "
         "ControllerIsPlaying(c), ControllerFind('gone')",
         {"nil", "false", "nil"},
         {}},
    });
}

TEST_F(ScriptControllerTest, TheSceneIsKeptOnTheRootOfTheTree) {
    RegisterSceneTypes();
    const Handle<Scene> room = mpApplication->mpObjCache->AddCachedObject<Scene>("room.scene", new Scene());
    ExpectCases(
        {{"root = NewController(1) kid = NewController(1, 'kid', root) ControllerSetScene(kid, 'room')", {}, {}}});
    EXPECT_EQ(Held()[0]->GetScene(), room.GetObject());
    EXPECT_EQ(Held()[1]->GetScene(), room.GetObject());
}

TEST_F(ScriptControllerTest, AMissingSceneLeavesTheControllerWithoutOne) {
    // The lines are the cache's, which tried to load the scene.
    ExpectCases({{"c = NewController(1) ControllerSetScene(c, 'nowhere') ControllerSetScene(c) return 0",
                  {"0"},
                  {{0, "", "MetaStream::Open: Unable to open \"nowhere.scene\"."},
                   {1, "Cache", "Failed to load: nowhere.scene"}}}});
    EXPECT_EQ(Held()[0]->GetScene(), nullptr);
}

} // namespace
