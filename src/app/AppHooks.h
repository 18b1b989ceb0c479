#pragma once

#include "core/String.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

struct GameCursorQuad;

// What app asks of the start-up layer above it. Each hook is set by the Install<Lib>Hooks() of
// the library named beside it, through SetAppHooks. Main thread only.
struct AppHooks {
    // startup: registers every library's types, lowest library first. GameEngine::Initialize
    // calls it at every start of an engine cycle, since shut-down may free every description;
    // without it the engine does not start.
    void (*mpRegisterEngineTypes)() = nullptr;
    // script: stores the top-level script that the next advancing frame starts on a new script
    // state, with the value of its global "loaded" (ScriptManager::SetBootScript). Null: the
    // start-up command "LoadScript" fails.
    void (*mpSetBootScript)(const String& name, bool loaded) = nullptr;
    // script: calls the global script function of that name with text as its one argument, a
    // string value that is never pasted into script text (ScriptManager::CallFunctionWithString);
    // false, with a console line, when there is no script state or no such function. Null: the
    // start-up command "SetLanguageDatabase" fails.
    bool (*mpCallScriptFunction)(const char* function, const String& text) = nullptr;

    // language: whether a localisation's name is one of the known languages, and
    // whether it is a language localisation. Null: no name is.
    bool (*mpIsLanguageName)(const String& name) = nullptr;
    bool (*mpIsLanguageLocalization)(const String& name) = nullptr;
    // language: the game language (null: empty), and the key callbacks of "Game
    // Language" and "Game Language Database". Null: nothing changes.
    String (*mpGetGameLanguage)() = nullptr;
    void (*mpSetGameLanguage)(const String& language) = nullptr;
    void (*mpSetGameLanguageDatabase)(const String& database) = nullptr;
    // dlg runtime: whether the Dialog 2.0 system is on. Null: the classic dialogs.
    bool (*mpIsDlg20SystemEnabled)() = nullptr;
    // dlg runtime: the key callbacks of "Enable Dialog System 2.0", "Game
    // Language", "Dialog Debugging Mode" and "Choice Presentation Properties". Null: nothing.
    void (*mpOnEnableDialogSystemChanged)(bool enabled) = nullptr;
    void (*mpOnDialogGameLanguageChanged)(const String& language) = nullptr;
    void (*mpOnDialogDebuggingModeChanged)(bool enabled) = nullptr;
    void (*mpOnChoicePresentationChanged)(const Handle<PropertySet>& properties) = nullptr;

    // input: queues an engine input event (InputMapper::QueueEvent with
    // controller -1 and no data); withAgent asks for the agent under the cursor
    // (GameWindow::GetAgentAtCursorPos (true)) as its agent. Null: the event is dropped.
    void (*mpQueueInputEvent)(int code, int type, float x, float y, bool withAgent) = nullptr;
    // input: switches game input on or off; events queued while it is
    // off are dropped. Null: nothing.
    void (*mpSetGameInputActive)(bool active) = nullptr;
    // startup, for scene: every camera's projection follows the new window size (Camera::UpdateAllProjections).
    // Null: nothing.
    void (*mpUpdateAllProjections)() = nullptr;
    // startup, for scene: the game cursor's rollover tracking gets the mouse position in window
    // pixels; inactive: the window is not active and nothing is under the mouse. Called by
    // UpdateGameCursor. Null: nothing is tracked.
    void (*mpTrackRollover)(bool active, int x, int y) = nullptr;
    // startup, for scene: forgets the rolled-over agent without rolling it off. Called by
    // ReleaseCursorState. Null: nothing.
    void (*mpReleaseRolloverState)() = nullptr;
    // renderframe (screen quads): draws the game cursor's quad with alpha test
    // blending. Called by UpdateGameCursor. Null: nothing is drawn.
    void (*mpDrawCursorQuad)(const GameCursorQuad& quad) = nullptr;
    // services (achievements): the platform's start request, unlock by name, statistics reset
    // and shut-down (SteamRequestStart, SteamUnlockAchievement, SteamResetStats, SteamShutdown).
    // Null: nothing starts, and unlocks and resets answer false.
    void (*mpStartAchievements)() = nullptr;
    bool (*mpUnlockAchievement)(const char* name) = nullptr;
    bool (*mpResetAchievementStats)(bool achievementsToo) = nullptr;
    void (*mpShutdownAchievements)() = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpRegisterEngineTypes", mpRegisterEngineTypes != nullptr);
        visit("mpSetBootScript", mpSetBootScript != nullptr);
        visit("mpCallScriptFunction", mpCallScriptFunction != nullptr);
        visit("mpIsLanguageName", mpIsLanguageName != nullptr);
        visit("mpIsLanguageLocalization", mpIsLanguageLocalization != nullptr);
        visit("mpGetGameLanguage", mpGetGameLanguage != nullptr);
        visit("mpSetGameLanguage", mpSetGameLanguage != nullptr);
        visit("mpSetGameLanguageDatabase", mpSetGameLanguageDatabase != nullptr);
        visit("mpIsDlg20SystemEnabled", mpIsDlg20SystemEnabled != nullptr);
        visit("mpOnEnableDialogSystemChanged", mpOnEnableDialogSystemChanged != nullptr);
        visit("mpOnDialogGameLanguageChanged", mpOnDialogGameLanguageChanged != nullptr);
        visit("mpOnDialogDebuggingModeChanged", mpOnDialogDebuggingModeChanged != nullptr);
        visit("mpOnChoicePresentationChanged", mpOnChoicePresentationChanged != nullptr);
        visit("mpQueueInputEvent", mpQueueInputEvent != nullptr);
        visit("mpSetGameInputActive", mpSetGameInputActive != nullptr);
        visit("mpUpdateAllProjections", mpUpdateAllProjections != nullptr);
        visit("mpTrackRollover", mpTrackRollover != nullptr);
        visit("mpReleaseRolloverState", mpReleaseRolloverState != nullptr);
        visit("mpDrawCursorQuad", mpDrawCursorQuad != nullptr);
        visit("mpStartAchievements", mpStartAchievements != nullptr);
        visit("mpUnlockAchievement", mpUnlockAchievement != nullptr);
        visit("mpResetAchievementStats", mpResetAchievementStats != nullptr);
        visit("mpShutdownAchievements", mpShutdownAchievements != nullptr);
    }
};
static_assert(sizeof(AppHooks) == 23 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const AppHooks& GetAppHooks();
// Replaces every hook at once: an installer copies GetAppHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetAppHooks(const AppHooks& hooks);

// What app answers for the libraries below it:
// - message boxes (platform) are written to the engine console, at level 0 without a channel,
//   as "caption: text" (the console's writer puts them on standard error); without a console
//   they stay headless boxes on standard error;
// - assertion reports (CoreHooks::mpReportAssert) go to the platform object's ReportAssert;
// - the frame timer asks the platform object whether the system pauses the game
//   (CoreHooks::mpIsSystemPaused; never without a platform object);
// - the object cache's quick-save of the main preferences (ResourcesHooks::mpGetPrefsRecord,
//   mpSavePrefs) saves the game preferences to the user's "prefs.prop"
//   (GameEngine::SaveGamePrefs);
// - the render device reads the main preferences (RenderHooks::mpGetMainPrefs), the display
//   settings (mpGetDisplayState, mpComputeLetterboxViewport, and the key callbacks mpSetWindowed
//   and mpSetFullscreenSize) and the game window (mpGetGameWindowRect, mpPrepareGameWindow).
void InstallAppHooks();
