// One engine frame and its render step, counted through the engine step table.
#include "AppEngineFixture.h"
#include "core/Periodic.h"
#include "platform/HeadlessRenderBackend.h"
#include "platform/RenderBackend.h"
#include "platform/WindowsConstants.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"
#include "testsupport/EngineStepRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

class EngineFrameTest : public AppEngineFixture {
protected:
    void SetUp() override {
        AppEngineFixture::SetUp();
        Write("_boot.lua", "print(1)\n");
        Start();
        // As the run shows it: visible and active.
        GameWindow::Get()->Show(Win32::kSwShowNormal);
        RenderCounters::SetRenderDelay(0);
    }
    static int Presents() {
        auto* headless = dynamic_cast<HeadlessRenderBackend*>(&RenderBackend::Get());
        return headless != nullptr ? headless->GetCounters().mPresents : -1;
    }
};

// The rows a frame runs before it looks at game time, in order.
const std::vector<EngineStepId> kEveryFrame = {eEngineStepUpdateFrameTimer,         eEngineStepReleaseEmptyPoolBlocks,
                                               eEngineStepApplyWindowedPreference,  eEngineStepShowSplashScreens,
                                               eEngineStepProcessSystemMessages,    eEngineStepPurgeUnusedObjects,
                                               eEngineStepUpdatePlaybackControllers};

// The rows of a frame in which game time advances, after those, in order (the post-update hook
// is off).
const std::vector<EngineStepId> kAdvancing = {eEngineStepUpdateSoundSystem,
                                              eEngineStepUpdateModifiedSets,
                                              eEngineStepUpdateInputMappers,
                                              eEngineStepUpdateModifiedSets,
                                              eEngineStepUpdateScenes,
                                              eEngineStepSetupPendingAgents,
                                              eEngineStepUpdatePendingRestore,
                                              eEngineStepUpdateScripts,
                                              eEngineStepUpdateModifiedSets,
                                              eEngineStepUpdateDialogManager,
                                              eEngineStepUpdateModifiedSets,
                                              eEngineStepUpdateChoreInstances,
                                              eEngineStepUpdateAnimationManagers,
                                              eEngineStepUpdateModifiedSets,
                                              eEngineStepUpdateNavCams,
                                              eEngineStepUpdateMovers,
                                              eEngineStepUpdateTriggers,
                                              eEngineStepUpdatePeriodics,
                                              eEngineStepUpdateMovies,
                                              eEngineStepUpdateWalkAnimators,
                                              eEngineStepUpdateModifiedSets,
                                              eEngineStepRunSteamCallbacks,
                                              eEngineStepRenderFrame};

std::vector<EngineStepId> FrameRows() {
    std::vector<EngineStepId> rows = kEveryFrame;
    rows.insert(rows.end(), kAdvancing.begin(), kAdvancing.end());
    rows.push_back(eEngineStepCallPostUpdateScript);
    return rows;
}

TEST_F(EngineFrameTest, AFrameWithoutGameTimeRunsOnlyTheStepsBeforeTheGameTimeCheck) {
    struct Case {
        const char* name;
        float timeScale;
        float step;
    };
    const Case cases[] = {
        {"time scale 0", 0.0f, kStep},
        {"a stall of more than 5 s", 1.0f, 6.0f},
        {"a negative time scale", -1.0f, kStep},
        {"a time scale that is not a number", std::numeric_limits<float>::quiet_NaN(), kStep},
    };
    // Past the frame-keyed steps, so every frame runs the same rows.
    for (int i = 0; i < 3; ++i)
        GameEngine::Loop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameTimer& timer = GameEngine::GetFrameTimer();
        timer.SetTimeScale(c.timeScale);
        timer.SetFixedStep(c.step);
        EngineStepRecorder steps;
        EXPECT_TRUE(GameEngine::Loop());
        const std::vector<EngineStepId> expected = {eEngineStepUpdateFrameTimer, eEngineStepReleaseEmptyPoolBlocks,
                                                    eEngineStepProcessSystemMessages, eEngineStepPurgeUnusedObjects,
                                                    eEngineStepUpdatePlaybackControllers};
        EXPECT_EQ(steps.CallsAmong(FrameRows()), expected);
        EXPECT_EQ(steps.LastArguments(eEngineStepUpdatePlaybackControllers).mScaledDelta > 0.0f, false);
        EXPECT_FALSE(GameEngine::WasFrameRendered());
    }
}

TEST_F(EngineFrameTest, AnAdvancingFrameRunsEveryStepInOrderWithTheFrameTimersDeltas) {
    for (int i = 0; i < 3; ++i)
        GameEngine::Loop();
    FrameTimer& timer = GameEngine::GetFrameTimer();
    timer.SetTimeScale(0.5f);
    EngineStepRecorder steps;
    EXPECT_TRUE(GameEngine::Loop());

    std::vector<EngineStepId> expected = {eEngineStepUpdateFrameTimer, eEngineStepReleaseEmptyPoolBlocks,
                                          eEngineStepProcessSystemMessages, eEngineStepPurgeUnusedObjects,
                                          eEngineStepUpdatePlaybackControllers};
    expected.insert(expected.end(), kAdvancing.begin(), kAdvancing.end());
    EXPECT_EQ(steps.CallsAmong(FrameRows()), expected);
    const EngineStepArgs args = steps.LastArguments(eEngineStepUpdateMovers);
    EXPECT_FLOAT_EQ(args.mScaledDelta, kStep * 0.5f);
    EXPECT_FLOAT_EQ(args.mUnscaledDelta, kStep);
    EXPECT_FLOAT_EQ(steps.LastArguments(eEngineStepUpdatePlaybackControllers).mScaledDelta, kStep * 0.5f);
    EXPECT_TRUE(GameEngine::WasFrameRendered());
}

TEST_F(EngineFrameTest, TheMinimumFrameTimeFollowsWhetherThePreviousFrameWasPresented) {
    // A frame without game time renders nothing.
    GameEngine::GetFrameTimer().SetTimeScale(0.0f);
    GameEngine::Loop();
    GameEngine::GetFrameTimer().SetTimeScale(1.0f);
    EngineStepRecorder steps;
    std::vector<float> minimum;
    steps.Observe(eEngineStepUpdateFrameTimer,
                  [&](const EngineStepArgs& args) { minimum.push_back(args.mMinimumFrameTime); });
    GameEngine::Loop(); // presented
    RenderCounters::SetRenderDelay(1);
    GameEngine::Loop(); // held by the delay
    GameEngine::Loop(); // presented
    GameEngine::GetFrameTimer().SetTimeScale(0.0f);
    GameEngine::Loop(); // no game time: no render step
    GameEngine::Loop();
    const std::vector<float> expected = {0.0f, GameEngine::kMinimumFrameTime, 0.0f, GameEngine::kMinimumFrameTime,
                                         0.0f};
    EXPECT_EQ(minimum, expected);
}

TEST_F(EngineFrameTest, SplashScreensOnlyOnTheFirstFrameAndTheWindowedSwitchOnlyOnTheThird) {
    // As in a fresh process.
    GameEngine::GetFrameTimer() = FrameTimer();
    GameEngine::GetFrameTimer().SetFixedStep(kStep);
    EngineStepRecorder steps;
    std::vector<int32_t> splashFrames;
    std::vector<int32_t> windowedFrames;
    steps.Observe(eEngineStepShowSplashScreens,
                  [&](const EngineStepArgs&) { splashFrames.push_back(GameEngine::GetFrameNumber()); });
    steps.Observe(eEngineStepApplyWindowedPreference,
                  [&](const EngineStepArgs&) { windowedFrames.push_back(GameEngine::GetFrameNumber()); });
    for (int i = 0; i < 6; ++i)
        GameEngine::Loop();
    EXPECT_EQ(splashFrames, std::vector<int32_t>{1});
    EXPECT_EQ(windowedFrames, std::vector<int32_t>{3});
}

TEST_F(EngineFrameTest, ARenderDelayOfThreeSkipsExactlyTheNextThreeRenderSteps) {
    EngineStepRecorder steps;
    const int presentsBefore = Presents();
    RenderCounters::SetRenderDelay(3);
    std::vector<bool> rendered;
    for (int i = 0; i < 5; ++i) {
        GameEngine::Loop();
        rendered.push_back(GameEngine::WasFrameRendered());
    }
    EXPECT_EQ(rendered, (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(steps.Count(eEngineStepRenderFrame), 5);
    EXPECT_EQ(steps.Count(eEngineStepRenderScenes), 2);
    EXPECT_EQ(Presents() - presentsBefore, 2);
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 0);
}

TEST_F(EngineFrameTest, ADelayRaisedWhileDrawingCostsThatFramesPresentOnly) {
    EngineStepRecorder steps;
    int draws = 0;
    steps.Observe(eEngineStepRenderScenes, [&](const EngineStepArgs&) {
        if (++draws == 1)
            RenderCounters::RaiseRenderDelayTo(5);
    });
    const int presentsBefore = Presents();
    const int32_t renderFrame = RenderCounters::GetRenderFrameNumber();
    GameEngine::Loop();
    EXPECT_FALSE(GameEngine::WasFrameRendered());
    EXPECT_EQ(Presents(), presentsBefore);
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 0);
    // Drawn, so it counts as a render frame.
    EXPECT_EQ(RenderCounters::GetRenderFrameNumber(), renderFrame + 1);
    GameEngine::Loop();
    EXPECT_TRUE(GameEngine::WasFrameRendered());
    EXPECT_EQ(Presents(), presentsBefore + 1);
    EXPECT_EQ(steps.Count(eEngineStepNotifyFramePresented), 1);
}

TEST_F(EngineFrameTest, ARenderRequestedWhileAFrameIsDrawnDrawsNothing) {
    EngineStepRecorder steps;
    std::vector<bool> nested;
    steps.Observe(eEngineStepRenderScenes, [&](const EngineStepArgs&) { nested.push_back(GameEngine::RenderFrame()); });
    const int presentsBefore = Presents();
    GameEngine::Loop();
    EXPECT_EQ(nested, std::vector<bool>{false});
    EXPECT_EQ(steps.Count(eEngineStepRenderScenes), 1);
    EXPECT_EQ(Presents(), presentsBefore + 1);
    EXPECT_TRUE(GameEngine::WasFrameRendered());
    // The guard is free again: a render outside the frame draws.
    EXPECT_TRUE(GameEngine::RenderFrame());
}

TEST_F(EngineFrameTest, WithRenderingSwitchedOffNothingIsDrawn) {
    EngineStepRecorder steps;
    RenderCounters::SetRenderingEnabled(false);
    RenderCounters::SetRenderDelay(2);
    GameEngine::Loop();
    EXPECT_FALSE(GameEngine::WasFrameRendered());
    EXPECT_EQ(steps.Count(eEngineStepRenderScenes), 0);
    // The delay waits for rendering to come back.
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 2);
}

TEST_F(EngineFrameTest, TheFrameAnswersFalseOnceTheGameWindowIsHiddenOrGone) {
    EXPECT_TRUE(GameEngine::Loop());
    WindowSystem::Get().ShowWindow(Window(), Win32::kSwHide);
    EXPECT_FALSE(GameEngine::Loop());
    WindowSystem::Get().ShowWindow(Window(), Win32::kSwShowNormal);
    EXPECT_TRUE(GameEngine::Loop());
    WindowSystem::Get().DestroyWindow(Window());
    EXPECT_EQ(GameWindow::Get(), nullptr);
    EXPECT_FALSE(GameEngine::Loop());
}

TEST_F(EngineFrameTest, ThePostUpdateScriptHookIsCalledOnlyWhileItIsOn) {
    EngineStepRecorder steps;
    GameEngine::Loop();
    EXPECT_EQ(steps.Count(eEngineStepCallPostUpdateScript), 0);
    GameEngine::SetDoPostUpdateScriptCall(true);
    GameEngine::Loop();
    EXPECT_EQ(steps.Count(eEngineStepCallPostUpdateScript), 1);
    // Between the walk animators and the last flush of property changes.
    const std::vector<EngineStepId> around = steps.CallsAmong(
        {eEngineStepUpdateWalkAnimators, eEngineStepCallPostUpdateScript, eEngineStepRunSteamCallbacks});
    EXPECT_EQ(around, (std::vector<EngineStepId>{eEngineStepUpdateWalkAnimators, eEngineStepRunSteamCallbacks,
                                                 eEngineStepUpdateWalkAnimators, eEngineStepCallPostUpdateScript,
                                                 eEngineStepRunSteamCallbacks}));
    // Not while game time stands still.
    GameEngine::GetFrameTimer().SetTimeScale(0.0f);
    GameEngine::Loop();
    EXPECT_EQ(steps.Count(eEngineStepCallPostUpdateScript), 1);
}

class CountingPeriodic final : public Periodic {
public:
    void PeriodicCall() override { ++mCalls; }
    int mCalls = 0;
};

TEST_F(EngineFrameTest, PeriodicObjectsAreCalledOncePerAdvancingFrame) {
    CountingPeriodic periodic;
    GameEngine::Loop();
    GameEngine::Loop();
    EXPECT_EQ(periodic.mCalls, 2);
    GameEngine::GetFrameTimer().SetTimeScale(0.0f);
    GameEngine::Loop();
    EXPECT_EQ(periodic.mCalls, 2);
}

TEST_F(EngineFrameTest, PausingAndResumingDoWhatThePauseStateAsks) {
    EngineStepRecorder steps;
    Ptr<PlaybackController> root(new PlaybackController());
    Ptr<PlaybackController> child(new PlaybackController());
    ASSERT_TRUE(child->SetParent(root.Get()));
    Ptr<PlaybackController> other(new PlaybackController());

    GameEngine::SetPaused(true);
    const std::vector<EngineStepId> pauseRows = {eEngineStepPauseMovies, eEngineStepPauseSoundChannels,
                                                 eEngineStepSetMasterMute};
    EXPECT_EQ(steps.Calls(), pauseRows);
    for (const EngineStepArgs& args : steps.Arguments())
        EXPECT_TRUE(args.mbPaused);
    // No change, nothing done.
    steps.Clear();
    GameEngine::SetPaused(true);
    EXPECT_TRUE(steps.Calls().empty());
    EXPECT_FALSE(root->TestFlags(PlaybackFlags::kResynchronise));

    RenderCounters::SetRenderDelay(1);
    GameEngine::SetPaused(false);
    EXPECT_EQ(steps.Calls(), pauseRows);
    for (const EngineStepArgs& args : steps.Arguments())
        EXPECT_FALSE(args.mbPaused);
    EXPECT_EQ(RenderCounters::GetRenderDelay(), GameEngine::kResumeRenderDelay);
    // Every root is marked; a child is reached through its root.
    EXPECT_TRUE(root->TestFlags(PlaybackFlags::kResynchronise));
    EXPECT_TRUE(other->TestFlags(PlaybackFlags::kResynchronise));
    EXPECT_FALSE(child->TestFlags(PlaybackFlags::kResynchronise));

    // A longer delay stays as it is.
    GameEngine::SetPaused(true);
    RenderCounters::SetRenderDelay(9);
    GameEngine::SetPaused(false);
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 9);
    child->Kill();
    root->Kill();
    other->Kill();
}

} // namespace
