// One engine frame and its render step.
#include "app/DisplaySettings.h"
#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "app/GameEngineState.h"
#include "app/GameWindow.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/CycleTimer.h"
#include "core/FrameTimer.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"
#include "render/RenderDevice.h"
#include "rendercounters/RenderCounters.h"
#include "resources/ObjCacheMgr.h"

namespace {

class FrameClock final : public Clock {
public:
    uint32_t GetMilliseconds() override {
        // Wraps as the system's count does.
        return static_cast<uint32_t>(static_cast<uint64_t>(mSeconds * 1000.0));
    }
    uint64_t GetCycleCount() override { return Clock::Get().GetCycleCount(); }
    uint64_t GetPerformanceCounter() override { return Clock::Get().GetPerformanceCounter(); }
    uint64_t GetPerformanceFrequency() override { return Clock::Get().GetPerformanceFrequency(); }
    int64_t GetCalendarTime() override { return Clock::Get().GetCalendarTime(); }

    void Advance(float seconds) {
        // Not a number or below zero stands still.
        if (seconds > 0.0f)
            mSeconds += seconds;
    }

private:
    double mSeconds = 0.0;
};

FrameClock& TheFrameClock() {
    static FrameClock& sClock = *new FrameClock();
    return sClock;
}

bool IsGameWindowShown() {
    GameWindow* window = GameWindow::Get();
    return window != nullptr && window->GetHWND() != kNoWindow &&
           WindowSystem::Get().IsWindowVisible(window->GetHWND());
}

// The frame's octree figures at kDetail on "Render" whenever they differ from the last frame
// drawn (--verbose shows them): how much of the static geometry the camera's walks culled.
void ReportOctreeFigures() {
    static RenderDevice::OctreeStatistics sLast;
    const RenderDevice::OctreeStatistics& now = RenderDevice::GetDrawStatistics().mOctrees;
    if (now == sLast)
        return;
    sLast = now;
    ConsoleLog(ConsoleLevel::kDetail, ConsoleChannel::kRender,
               "Octrees: %u nodes in view (%u triangles) drawn in %u runs, %u nodes culled (%u triangles)\n",
               static_cast<unsigned>(now.mNodesDrawn), static_cast<unsigned>(now.mTrianglesDrawn),
               static_cast<unsigned>(now.mRuns), static_cast<unsigned>(now.mNodesCulled),
               static_cast<unsigned>(now.mTrianglesCulled));
}

bool Render(bool prepareScenes) {
    RenderDevice::ResetDrawStatistics();
    if (prepareScenes)
        RunEngineStep(eEngineStepPrepareScenesToRender);
    // A display change only presents, which makes the device anew for the new mode.
    if (RenderDevice::GetDisplayState().mbDisplayChanged) {
        RenderCounters::RaiseRenderFrameNumber();
        RenderDevice::Present();
        return true;
    }
    if (!RenderCounters::IsRenderingEnabled())
        return false;
    if (const int32_t delay = RenderCounters::GetRenderDelay(); delay > 0) {
        RenderCounters::SetRenderDelay(delay - 1);
        return false;
    }
    // A render asked for while a frame is being drawn (a script calling Render) draws nothing.
    if (EngineState().mRenderGuard++ > 0) {
        --EngineState().mRenderGuard;
        return false;
    }
    bool presented = false;
    if (GameWindow::Get() != nullptr) {
        RenderDevice::ClearBackBuffer();
        ObjCacheMgr::AdvanceLoadingCall();
        RenderDevice::EnterFrame();
        RunEngineStep(eEngineStepNotifyEffectManagerFrame);
        RunEngineStep(eEngineStepRenderScenes);
        ReportOctreeFigures();
        // Black above and below a letterboxed picture, whatever the scenes left there.
        DrawLetterboxBars();
        if (RenderDevice::BeginScene()) {
            RunEngineStep(eEngineStepUpdateMessageMap);
            RenderDevice::EndScene();
        }
        RenderCounters::RaiseRenderFrameNumber();
        // A delay raised while drawing costs this frame's present.
        if (RenderCounters::GetRenderDelay() == 0) {
            RenderDevice::Present();
            RunEngineStep(eEngineStepNotifyFramePresented);
            presented = true;
        }
        RenderDevice::LeaveFrame();
        RunEngineStep(eEngineStepResetSkinningParameterCache);
        RunEngineStep(eEngineStepEndRenderScenes);
        RunEngineStep(eEngineStepResetRenderHeap);
    }
    --EngineState().mRenderGuard;
    RenderCounters::SetRenderDelay(0);
    return presented;
}

} // namespace

bool GameEngine::Loop() {
    // Keeps the cycle timer's calibration fresh (every 64th call recalibrates).
    CycleTimer::Global().GetSecondsPerCycle();
    EngineStepArgs args;
    args.mMinimumFrameTime = EngineState().mbFrameRendered ? kMinimumFrameTime : 0.0f;
    RunEngineStep(eEngineStepUpdateFrameTimer, args);
    RunEngineStep(eEngineStepReleaseEmptyPoolBlocks, args);

    FrameTimer& timer = GetFrameTimer();
    args.mScaledDelta = timer.GetFrameTime();
    args.mUnscaledDelta = timer.GetRawFrameTime();
    TheFrameClock().Advance(args.mUnscaledDelta);
    EngineState().mbFrameRendered = false;
    ++EngineState().mFramesRun;

    // Keyed to the process's frame number, which no restart resets: each happens once.
    const int32_t frame = timer.GetFrameNumber();
    if (frame == 3) {
        Handle<PropertySet>* prefs = GetPrefs();
        if (prefs != nullptr && prefs->GetObject() != nullptr)
            RunEngineStep(eEngineStepApplyWindowedPreference, args);
    }
    if (frame <= 1)
        RunEngineStep(eEngineStepShowSplashScreens, args);
    RunEngineStep(eEngineStepProcessSystemMessages, args);
    RunEngineStep(eEngineStepPurgeUnusedObjects, args);
    RunEngineStep(eEngineStepUpdatePlaybackControllers, args);

    // Game time stands still (0, or not a number): nothing that advances with it runs.
    if (args.mScaledDelta > 0.0f) {
        RunEngineStep(eEngineStepUpdateSoundSystem, args);
        RunEngineStep(eEngineStepUpdateModifiedSets, args);
        RunEngineStep(eEngineStepUpdateInputMappers, args);
        RunEngineStep(eEngineStepUpdateModifiedSets, args);
        RunEngineStep(eEngineStepUpdateScenes, args);
        RunEngineStep(eEngineStepSetupPendingAgents, args);
        RunEngineStep(eEngineStepUpdatePendingRestore, args);
        RunEngineStep(eEngineStepUpdateScripts, args);
        RunEngineStep(eEngineStepUpdateModifiedSets, args);
        RunEngineStep(eEngineStepUpdateDialogManager, args);
        RunEngineStep(eEngineStepUpdateModifiedSets, args);
        RunEngineStep(eEngineStepUpdateChoreInstances, args);
        RunEngineStep(eEngineStepUpdateAnimationManagers, args);
        RunEngineStep(eEngineStepUpdateModifiedSets, args);
        RunEngineStep(eEngineStepUpdateNavCams, args);
        RunEngineStep(eEngineStepUpdateMovers, args);
        RunEngineStep(eEngineStepUpdateTriggers, args);
        RunEngineStep(eEngineStepUpdatePeriodics, args);
        RunEngineStep(eEngineStepUpdateMovies, args);
        RunEngineStep(eEngineStepUpdateWalkAnimators, args);
        CallPostUpdateScript();
        RunEngineStep(eEngineStepUpdateModifiedSets, args);
        RunEngineStep(eEngineStepRunSteamCallbacks, args);
        EngineState().mbFrameRendered = RunEngineStep(eEngineStepRenderFrame, args);
    }
    return IsGameWindowShown();
}

Clock& GameEngine::GetFrameClock() {
    return TheFrameClock();
}

bool GameEngine::RenderFrame() {
    return Render(true);
}

bool GameEngine::RenderFrameNoScenePrep() {
    return Render(false);
}

bool GameEngine::WasFrameRendered() {
    return EngineState().mbFrameRendered;
}

void GameEngine::SetDoPostUpdateScriptCall(bool on) {
    EngineState().mbPostUpdateScriptCall = on;
}

bool GameEngine::GetDoPostUpdateScriptCall() {
    return EngineState().mbPostUpdateScriptCall;
}

void GameEngine::CallPostUpdateScript() {
    if (EngineState().mbPostUpdateScriptCall)
        RunEngineStep(eEngineStepCallPostUpdateScript);
}

int32_t GameEngine::GetFramesRun() {
    return EngineState().mFramesRun;
}

void GameEngine::SetFrameLimit(int32_t frames) {
    EngineState().mFrameLimit = frames > 0 ? frames : 0;
    EngineState().mFramesRun = 0;
}

void GameEngine::SetFramePaced(bool paced) {
    EngineState().mbFramePaced = paced;
}

bool GameEngine::IsFramePaced() {
    return EngineState().mbFramePaced;
}

bool GameEngine::IsFramePacedRun(const StartupOptions& options) {
    const bool flatOut = options.mFrameLimit > 0 || options.mFixedStep > 0.0f;
    return !options.mbHeadless || !flatOut;
}

int32_t GameEngine::GetFrameLimit() {
    return EngineState().mFrameLimit;
}

bool GameEngine::IsFrameLimitReached() {
    return EngineState().mFrameLimit > 0 && EngineState().mFramesRun >= EngineState().mFrameLimit;
}
