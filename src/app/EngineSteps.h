#pragma once

#include <cstdint>
#include <string>

// The steps of the engine cycle that are another subsystem's work, in the order the cycle runs
// them: start-up, the boot, the run, one engine frame, its render step, shut-down and pausing.
// GameEngine runs each through this table, so the cycle says in one place what it calls, a test
// can count or replace any step, and a subsystem that is not built yet is a visible empty row
// rather than a call that pretends to have run.
//
// A row names the subsystem's entry and the library it comes from. Rows of app and the libraries
// below it are filled where the table is defined; rows of the libraries above are set by the
// start-up layer (src/startup) through SetEngineStep, like any hook. An empty row is skipped;
// start-up lists the empty rows on one console line at level kNotBuiltLevel.
//
// Main thread only.

// What a step is handed.
struct EngineStepArgs {
    // Frame steps: the frame timer's scaled delta (game time) and its unscaled delta, seconds.
    float mScaledDelta = 0.0f;
    float mUnscaledDelta = 0.0f;
    // The frame timer's step: the minimum frame time the frame asks for.
    float mMinimumFrameTime = 0.0f;
    // Start-up and shut-down steps: an engine restart is in progress (start-up) or pending
    // (shut-down).
    bool mbRestarting = false;
    // Pause steps: true when pausing, false when resuming.
    bool mbPaused = false;
    // The preferences step: the last write at shut-down, which says nothing (the quick-save
    // before it said "Saved to" already).
    bool mbFinalSave = false;
};

// A step's result: false when a start-up stage failed (the cycle says what follows); the
// render step's is whether the frame was presented; every other step answers true.
using EngineStepFunction = bool (*)(const EngineStepArgs& args);

enum EngineStepId : int {
    // GameEngine::Initialize
    eEngineStepResetDlg20Mode,
    eEngineStepInitDirectInput,
    eEngineStepInitKeyNames,
    eEngineStepSetUpSystemMessages,
    eEngineStepUsageStatisticsAtStartup,
    eEngineStepInitModulePropertyHandles,
    eEngineStepRegisterStartupCommands,
    eEngineStepInitGameLogicProps,
    eEngineStepRemoveStaleSaveFiles,
    eEngineStepInitSoundSystem, // false: fatal error 2
    eEngineStepCreateDlgManager,
    eEngineStepStartScripts,
    eEngineStepInitDialogSystem,
    eEngineStepLoadGameLanguageDatabase,
    eEngineStepSaveGamePrefs, // also at shut-down
    // GameEngine::Main
    eEngineStepSetBootScript,
    // GameEngine::Run and shut-down
    eEngineStepRemoveAllScenes,
    // GameEngine::Loop, before game time is looked at
    eEngineStepUpdateFrameTimer,
    eEngineStepReleaseEmptyPoolBlocks,
    eEngineStepApplyWindowedPreference,
    eEngineStepShowSplashScreens,
    eEngineStepProcessSystemMessages,
    eEngineStepPurgeUnusedObjects,
    eEngineStepUpdatePlaybackControllers,
    // GameEngine::Loop, only while game time advances
    eEngineStepUpdateSoundSystem,
    eEngineStepUpdateModifiedSets, // several times per frame, and at shut-down
    eEngineStepUpdateInputMappers,
    eEngineStepUpdateScenes,
    eEngineStepSetupPendingAgents,
    eEngineStepUpdatePendingRestore,
    eEngineStepUpdateScripts,
    eEngineStepUpdateDialogManager,
    eEngineStepUpdateChoreInstances,
    eEngineStepUpdateAnimationManagers,
    eEngineStepUpdateNavCams,
    eEngineStepUpdateMovers,
    eEngineStepUpdateTriggers,
    eEngineStepUpdatePeriodics,
    eEngineStepUpdateMovies,
    eEngineStepUpdateWalkAnimators,
    eEngineStepCallPostUpdateScript,
    eEngineStepRunSteamCallbacks,
    eEngineStepRenderFrame,
    // GameEngine::RenderFrame
    eEngineStepPrepareScenesToRender,
    eEngineStepNotifyEffectManagerFrame,
    eEngineStepRenderScenes,
    eEngineStepUpdateMessageMap,
    eEngineStepNotifyFramePresented,
    eEngineStepResetSkinningParameterCache, // also at shut-down
    eEngineStepEndRenderScenes,
    eEngineStepResetRenderHeap,
    // GameEngine::Shutdown
    eEngineStepUsageStatisticsAtShutdown,
    eEngineStepCallShutdownCallback,
    eEngineStepReleaseLanguageDatabaseRecord,
    eEngineStepRemoveInputEventHandlers,
    eEngineStepKillAllControllers,
    eEngineStepReleaseCursorState,
    eEngineStepDeleteStartupCommands,
    eEngineStepResetDialogManager,
    eEngineStepShutdownScripts,
    eEngineStepDeleteActingStatuses,
    eEngineStepResetDialogUI,
    eEngineStepReleaseDialogGlobals,
    eEngineStepDestroyDlgManager,
    eEngineStepReleaseGameLogicProps,
    eEngineStepDeleteUnreferencedControllers,
    eEngineStepReleaseGameLanguageDatabase,
    eEngineStepDeleteProjectionCameras,
    eEngineStepReleaseModulePropertyHandles,
    eEngineStepResetSaveGameState,
    eEngineStepShutdownSoundSystem,
    eEngineStepReleaseNotesAndMail,
    // GameEngine::SetPaused
    eEngineStepPauseMovies,
    eEngineStepPauseSoundChannels,
    eEngineStepSetMasterMute,
    eEngineStepCount
};

// The row of a subsystem's entry that needs nothing of the step's arguments: Entry(args...) with
// the values given here, and the row answers true. EngineStepResult answers the entry's own
// bool (a start-up stage that can fail, the render step).
template <auto Entry, auto... Args> bool EngineStepCall(const EngineStepArgs&) {
    Entry(Args...);
    return true;
}
template <auto Entry> bool EngineStepResult(const EngineStepArgs&) {
    return Entry();
}

struct EngineStep {
    // The subsystem's entry, as the log names it ("ScriptManager::Update").
    const char* mpName;
    // The library that provides it ("script"); a later library of the same subsystem for work
    // that is not built yet.
    const char* mpLibrary;
    // Null while that library does not provide it.
    EngineStepFunction mpRun;
};

// The console level of the start-up line that names the empty rows.
inline constexpr int kEngineStepsNotBuiltLevel = 3;

const EngineStep& GetEngineStep(EngineStepId id);
// Sets one row. The start-up layer only (and tests, which restore what they found).
void SetEngineStep(EngineStepId id, EngineStepFunction function);
// Runs the row; an empty row runs nothing and answers true.
bool RunEngineStep(EngineStepId id, const EngineStepArgs& args = EngineStepArgs());
// The names of the empty rows in table order, joined by ", "; empty when every row is set.
std::string ListEmptyEngineSteps();
