// Process-wide state of the engine that outlives its cycles: the executable's path, the restart
// flag, the pause state and the other switches of the run loop.
#include "app/Application.h"
#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "app/GameEngineState.h"
#include "app/Platform.h"
#include "core/CycleTimer.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"
#include "playback/PlaybackController.h"
#include "rendercounters/RenderCounters.h"
#include "resources/ObjCacheMgr.h"

#include <atomic>
#include <string>

void GameEngine::SetExecutablePath(const char* path) {
    EngineState().mExecutablePath = path != nullptr ? path : "";
}

const char* GameEngine::GetExecutablePath() {
    return EngineState().mExecutablePath.c_str();
}

const char* GameEngine::GetInstallFolder() {
    return EngineState().mExecutablePath.c_str();
}

void GameEngine::RequestRestart() {
    EngineState().mbRestartRequested.store(true);
}

bool GameEngine::IsRestartRequested() {
    return EngineState().mbRestartRequested.load();
}

void GameEngine::ClearRestartRequest() {
    EngineState().mbRestartRequested.store(false);
}

bool GameEngine::IsRunningFromCommandLine() {
    Application* app = Application::Get();
    return app != nullptr && app->mpCommandText != nullptr && app->mpCommandText[0] != '\0';
}

void GameEngine::SetFrameTimerMode(int32_t mode) {
    EngineState().mFrameTimerMode = mode;
}

int32_t GameEngine::GetFrameTimerMode() {
    return EngineState().mFrameTimerMode;
}

void GameEngine::RecordStartTime() {
    EngineState().mStartTime = Clock::Get().GetMilliseconds();
}

uint32_t GameEngine::GetStartTime() {
    return EngineState().mStartTime;
}

void GameEngine::SetPaused(bool paused) {
    if (paused == EngineState().mbPaused)
        return;
    EngineState().mbPaused = paused;
    EngineStepArgs args;
    args.mbPaused = paused;
    if (paused) {
        RunEngineStep(eEngineStepPauseMovies, args);
        RunEngineStep(eEngineStepPauseSoundChannels, args);
        RunEngineStep(eEngineStepSetMasterMute, args);
        return;
    }
    RunEngineStep(eEngineStepPauseMovies, args);
    RunEngineStep(eEngineStepPauseSoundChannels, args);
    PlaybackController::MarkAllRootsResumed();
    RunEngineStep(eEngineStepSetMasterMute, args);
    InitCycleTimer();
    ObjCacheMgr::ResetLoadingStamps();
    RenderCounters::RaiseRenderDelayTo(kResumeRenderDelay);
}

bool GameEngine::IsPaused() {
    return EngineState().mbPaused;
}

void GameEngine::SetApplicationActive(bool active) {
    EngineState().mbApplicationActive = active;
}

bool GameEngine::IsApplicationActive() {
    return EngineState().mbApplicationActive;
}

void GameEngine::SetRunInBackground(bool run) {
    EngineState().mbRunInBackground = run;
}

bool GameEngine::IsRunInBackground() {
    return EngineState().mbRunInBackground;
}

void GameEngine::ShowSystemCursor(bool show) {
    EngineState().mbSystemCursorShown = show;
    WindowSystem& system = WindowSystem::Get();
    if (show) {
        while (system.ShowCursor(true) < 0) {
        }
    } else {
        while (system.ShowCursor(false) > 0) {
        }
    }
}

bool GameEngine::IsSystemCursorShown() {
    return EngineState().mbSystemCursorShown;
}
