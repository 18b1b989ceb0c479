// Process-wide state of the engine that outlives its cycles: the executable's path, the restart
// flag, the pause state and the other switches of the run loop.
#include "app/Application.h"
#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "app/Platform.h"
#include "core/CycleTimer.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"
#include "playback/PlaybackController.h"
#include "rendercounters/RenderCounters.h"
#include "resources/ObjCacheMgr.h"

#include <atomic>
#include <string>

namespace {
std::string gExecutablePath;
std::atomic<bool> gbRestartRequested{false};
bool gbPaused = false;
bool gbApplicationActive = false;
// Never set by the engine itself.
bool gbRunInBackground = false;
bool gbSystemCursorShown = true;
int32_t gFrameTimerMode = 0;
uint32_t gStartTime = 0;
} // namespace

void GameEngine::SetExecutablePath(const char* path) {
    gExecutablePath = path != nullptr ? path : "";
}

const char* GameEngine::GetExecutablePath() {
    return gExecutablePath.c_str();
}

const char* GameEngine::GetInstallFolder() {
    return gExecutablePath.c_str();
}

void GameEngine::RequestRestart() {
    gbRestartRequested.store(true);
}

bool GameEngine::IsRestartRequested() {
    return gbRestartRequested.load();
}

void GameEngine::ClearRestartRequest() {
    gbRestartRequested.store(false);
}

bool GameEngine::IsRunningFromCommandLine() {
    Application* app = Application::Get();
    return app != nullptr && app->mpCommandText != nullptr && app->mpCommandText[0] != '\0';
}

void GameEngine::SetFrameTimerMode(int32_t mode) {
    gFrameTimerMode = mode;
}

int32_t GameEngine::GetFrameTimerMode() {
    return gFrameTimerMode;
}

void GameEngine::RecordStartTime() {
    gStartTime = Clock::Get().GetMilliseconds();
}

uint32_t GameEngine::GetStartTime() {
    return gStartTime;
}

void GameEngine::SetPaused(bool paused) {
    if (paused == gbPaused)
        return;
    gbPaused = paused;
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
    return gbPaused;
}

void GameEngine::SetApplicationActive(bool active) {
    gbApplicationActive = active;
}

bool GameEngine::IsApplicationActive() {
    return gbApplicationActive;
}

void GameEngine::SetRunInBackground(bool run) {
    gbRunInBackground = run;
}

bool GameEngine::IsRunInBackground() {
    return gbRunInBackground;
}

void GameEngine::ShowSystemCursor(bool show) {
    gbSystemCursorShown = show;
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
    return gbSystemCursorShown;
}
