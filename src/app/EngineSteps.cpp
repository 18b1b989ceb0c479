#include "app/EngineSteps.h"

#include "app/DisplaySettings.h"
#include "app/GameCursor.h"
#include "app/GameEngine.h"
#include "app/GameLogicProps.h"
#include "app/GameWindow.h"
#include "app/StartupCommands.h"
#include "app/SystemMessages.h"
#include "core/Periodic.h"
#include "core/Symbol.h"
#include "core/memory/MemoryPool.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "render/LinearHeap.h"
#include "resources/ObjCacheMgr.h"

#include <iterator>

namespace {

// The rows app fills itself: its own work and that of the libraries below it.
bool UpdateFrameTimer(const EngineStepArgs& args) {
    GameEngine::UpdateFrameTimer(args.mMinimumFrameTime);
    return true;
}

// This platform has no system messages to set up: the step is there, and empty.
bool SetUpSystemMessages(const EngineStepArgs&) {
    return true;
}

// The stored "Windowed" preference, applied once the first frames have drawn.
bool ApplyWindowedPreference(const EngineStepArgs&) {
    Handle<PropertySet>* prefs = GameEngine::GetPrefs();
    PropertySet* set = prefs != nullptr ? prefs->GetObject() : nullptr;
    if (set == nullptr)
        return true;
    // Without the key the game runs in a window.
    bool windowed = true;
    set->GetKeyValue<bool>(Symbol("Windowed"), windowed, true);
    SetWindowed(windowed);
    return true;
}

bool PurgeUnusedObjects(const EngineStepArgs&) {
    if (ObjCacheMgr* cache = ObjCacheMgr::Get())
        cache->Purge();
    return true;
}

bool UpdatePlaybackControllers(const EngineStepArgs& args) {
    PlaybackController::UpdateAll(args.mScaledDelta, args.mUnscaledDelta);
    return true;
}

// The quick-save of the main preferences, which writes the game preferences to the user's
// "prefs.prop" (GameEngine::SaveGamePrefs, through the object cache's hook); at the end of a
// shut-down the write itself.
bool SaveGamePrefs(const EngineStepArgs& args) {
    if (args.mbFinalSave)
        GameEngine::SaveGamePrefs();
    else if (Handle<PropertySet>* prefs = GameEngine::GetPrefs())
        prefs->QuickSave();
    return true;
}

bool ResetRenderHeap(const EngineStepArgs&) {
    LinearHeap::GetRenderHeap().Reset();
    return true;
}

// In the order of EngineStepId.
constinit EngineStep gSteps[] = {
    {"ResetDlg20Mode", "dlg", nullptr},
    {"InitDirectInput", "input", nullptr},
    {"InputMapper::InitKeyNames", "input", nullptr},
    {"InitSystemMessages", "app", &SetUpSystemMessages},
    {"GameEngine::RecordStartupUsage", "app", EngineStepCall<&GameEngine::RecordStartupUsage>},
    {"InitModulePropertyHandles", "scene", nullptr},
    {"RegisterStartupCommands", "app", EngineStepCall<&RegisterStartupCommands, &GameEngine::RunWithCommand>},
    {"InitGameLogicProps", "app", EngineStepCall<&InitGameLogicProps>},
    {"SaveGame::RemoveStaleTemporaries", "services", nullptr},
    {"InitSoundSystem", "media", nullptr},
    {"DlgManager::Create", "dlg", nullptr},
    {"ScriptManager::Startup", "script", nullptr},
    {"DialogManager::Initialize", "dialog", nullptr},
    {"GetGameLanguageDatabase", "language", nullptr},
    {"GameEngine::SaveGamePrefs", "app", &SaveGamePrefs},
    {"ScriptManager::SetBootScript", "script", nullptr},
    {"Scene::RemoveAll", "scene", nullptr},
    {"GameEngine::UpdateFrameTimer", "core", &UpdateFrameTimer},
    {"MemoryPool::ReleaseAllEmptyBlocks", "core", EngineStepCall<&MemoryPool::ReleaseAllEmptyBlocks>},
    {"SetWindowed", "app", &ApplyWindowedPreference},
    {"ShowSplashScreens", "renderframe", nullptr},
    {"PendingSystemMessages::Process", "app", EngineStepCall<&ProcessPendingSystemMessages>},
    {"ObjCacheMgr::PurgeUnused", "resources", &PurgeUnusedObjects},
    {"PlaybackController::UpdateAll", "playback", &UpdatePlaybackControllers},
    {"UpdateSoundSystem", "media", nullptr},
    {"PropertySet::UpdateModifiedSets", "propertyset", EngineStepCall<&PropertySet::UpdateModifiedSets>},
    {"InputMapper::ProcessEvents", "input", nullptr},
    {"Scene::UpdateAll", "scene", nullptr},
    {"Agent::SetupPendingAgents", "scene", nullptr},
    {"SaveGame::UpdatePendingRestore", "services", nullptr},
    {"ScriptManager::Update", "script", nullptr},
    {"DialogManager::Update", "dialog", nullptr},
    {"ChoreInst::UpdateAll", "chore", nullptr},
    {"AnimationManager::UpdateAll", "animation", nullptr},
    {"NavCam::PeriodicCall", "motion", nullptr},
    {"Mover::UpdateAll", "motion", nullptr},
    {"Trigger::UpdateAll", "scene", nullptr},
    {"Periodic::UpdateAll", "core", EngineStepCall<&Periodic::UpdateAll>},
    {"MoviePlayer::UpdateAll", "media", nullptr},
    {"WalkAnimator::UpdateAll", "motion", nullptr},
    {"ScriptManager::CallFunctionNoThread", "script", nullptr},
    {"SteamAchieve::RunCallbacks", "services", nullptr},
    {"GameEngine::RenderFrame", "app", EngineStepResult<&GameEngine::RenderFrame>},
    {"Scene::PrepareToRender", "scene", nullptr},
    {"NotifyEffectManagerFrame", "renderframe", nullptr},
    {"RenderScenes", "renderframe", nullptr},
    {"GameWindow::UpdateMessageMap", "app", EngineStepCall<&GameWindow::UpdateMessageMap>},
    {"GameWindow::NotifyFramePresented", "app", EngineStepCall<&GameWindow::NotifyFramePresented>},
    {"ResetSkinningParameterCache", "renderframe", nullptr},
    {"Scene::EndRender", "scene", nullptr},
    {"LinearHeap::Reset", "render", &ResetRenderHeap},
    {"GameEngine::RecordShutdownUsage", "app", EngineStepCall<&GameEngine::RecordShutdownUsage>},
    {"GameEngine::CallShutdownCallback", "script", nullptr},
    {"ClearLanguageDatabasePersistence", "language", nullptr},
    {"InputMapper::DeactivateAll", "input", nullptr},
    {"PlaybackController::KillAll", "playback", EngineStepCall<&PlaybackController::KillAll>},
    {"ReleaseCursorState", "app", EngineStepCall<&ReleaseCursorState>},
    {"DeleteStartupCommands", "app", EngineStepCall<&DeleteStartupCommands>},
    {"DialogManager::Reset", "dialog", nullptr},
    {"ScriptManager::Shutdown", "script", nullptr},
    {"ActingPaletteClass::DeleteAllStatuses", "chore", nullptr},
    {"DialogUI::Reset", "language", nullptr},
    {"ReleaseDialogGlobalPropertySet", "dialog", nullptr},
    {"DlgManager::Destroy", "dlg", nullptr},
    {"ReleaseGameLogicProps", "app", EngineStepCall<&ReleaseGameLogicProps>},
    {"PlaybackController::DeleteUnreferenced", "playback", EngineStepCall<&PlaybackController::DeleteUnreferenced>},
    {"ReleaseGameLanguageDatabase", "language", nullptr},
    {"Camera::DeleteProjectionCameras", "scene", nullptr},
    {"ReleaseModulePropertyHandles", "scene", nullptr},
    {"ResetSaveGameState", "services", nullptr},
    {"ShutdownSoundSystem", "media", nullptr},
    {"ReleaseNotesAndMail", "services", nullptr},
    {"MoviePlayer::PauseAll", "media", nullptr},
    {"PauseAllChannels", "media", nullptr},
    {"SetMasterMute", "media", nullptr},
};
static_assert(std::size(gSteps) == eEngineStepCount, "every step needs its row");

bool IsStep(EngineStepId id) {
    return id >= 0 && id < eEngineStepCount;
}

} // namespace

const EngineStep& GetEngineStep(EngineStepId id) {
    static constexpr EngineStep kNone{"", "", nullptr};
    return IsStep(id) ? gSteps[id] : kNone;
}

void SetEngineStep(EngineStepId id, EngineStepFunction function) {
    if (IsStep(id))
        gSteps[id].mpRun = function;
}

bool RunEngineStep(EngineStepId id, const EngineStepArgs& args) {
    if (!IsStep(id) || gSteps[id].mpRun == nullptr)
        return true;
    return gSteps[id].mpRun(args);
}

std::string ListEmptyEngineSteps() {
    std::string names;
    for (const EngineStep& step : gSteps) {
        if (step.mpRun != nullptr)
            continue;
        if (!names.empty())
            names += ", ";
        names += step.mpName;
    }
    return names;
}
