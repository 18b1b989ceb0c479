// The engine cycle as the executable drives it: start-up, the boot, the run loop, quitting,
// restarting and shut-down.
#include "AppEngineFixture.h"
#include "app/AppHooks.h"
#include "app/HardwareExit.h"
#include "app/Platform.h"
#include "platform/HeadlessRenderBackend.h"
#include "platform/PlatformPath.h"
#include "platform/RenderBackend.h"
#include "platform/SingleInstanceLock.h"
#include "platform/WindowsConstants.h"
#include "render/RenderDevice.h"
#include "resources/FileSysBase.h"
#include "testsupport/EngineStepRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EngineCycleTest : public AppEngineFixture {};

// Everything a cycle makes is gone after Main.
void ExpectNothingLeft() {
    EXPECT_EQ(Application::Get(), nullptr);
    EXPECT_EQ(GetPlatform(), nullptr);
    EXPECT_EQ(FileSysBase::Get(), nullptr);
    EXPECT_EQ(GameWindow::Get(), nullptr);
    EXPECT_FALSE(RenderDevice::IsCreated());
}

// The script runtime's loader finds the boot script (the start-up suite tests it); app only
// follows the boot step's answer.
TEST_F(EngineCycleTest, ABootStepThatFindsNoBootScriptEndsMainWithItsOwnExitCode) {
    Write("other.lua", "print(1)\n");
    EngineStepRecorder steps;
    steps.Replace(eEngineStepSetBootScript, [](const EngineStepArgs&) { return false; });
    EXPECT_EQ(GameEngine::Main(Options()), GameEngine::kExitNoBootScript);
    EXPECT_EQ(steps.Count(eEngineStepSetBootScript), 1);
    EXPECT_EQ(steps.Count(eEngineStepUpdateFrameTimer), 0);
    ExpectNothingLeft();
}

TEST_F(EngineCycleTest, StartUpAndShutDownRunTheirStepsInTheirOrder) {
    Write("_boot.lua", "print(1)\n");
    EngineStepRecorder steps;
    Start();
    const std::vector<EngineStepId> startUp = {
        eEngineStepResetDlg20Mode,          eEngineStepInitDirectInput,          eEngineStepInitKeyNames,
        eEngineStepSetUpSystemMessages,     eEngineStepUsageStatisticsAtStartup, eEngineStepInitModulePropertyHandles,
        eEngineStepRegisterStartupCommands, eEngineStepInitGameLogicProps,       eEngineStepRemoveStaleSaveFiles,
        eEngineStepInitSoundSystem,         eEngineStepCreateDlgManager,         eEngineStepStartScripts,
        eEngineStepInitDialogSystem,        eEngineStepLoadGameLanguageDatabase, eEngineStepSaveGamePrefs,
    };
    EXPECT_EQ(steps.Calls(), startUp);

    steps.Clear();
    GameEngine::Shutdown();
    const std::vector<EngineStepId> shutDown = {
        eEngineStepUsageStatisticsAtShutdown,
        eEngineStepSaveGamePrefs,
        eEngineStepCallShutdownCallback,
        eEngineStepRemoveAllScenes,
        eEngineStepReleaseLanguageDatabaseRecord,
        eEngineStepRemoveInputEventHandlers,
        eEngineStepKillAllControllers,
        eEngineStepReleaseCursorState,
        eEngineStepDeleteStartupCommands,
        eEngineStepUpdateModifiedSets,
        eEngineStepResetDialogManager,
        eEngineStepUpdateModifiedSets,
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
        eEngineStepDeleteUnreferencedControllers,
        eEngineStepResetSkinningParameterCache,
        eEngineStepSaveGamePrefs,
        eEngineStepShutdownSoundSystem,
        eEngineStepReleaseNotesAndMail,
    };
    EXPECT_EQ(steps.Calls(), shutDown);
    ExpectNothingLeft();
}

TEST_F(EngineCycleTest, StartUpAndShutDownEachSayOnceThatThePreferencesWereSaved) {
    Write("_boot.lua", "print(1)\n");
    const std::string saved = "HandleObjectInfo::QuickSave: Saved to \"prefs.prop\".";
    EngineStepRecorder steps;
    Start();
    EXPECT_EQ(CountLogged(saved), 1) << mLog;
    GameEngine::Shutdown();
    // The quick-save says it; the last write after the cache's flush is the same event.
    EXPECT_EQ(steps.Count(eEngineStepSaveGamePrefs), 3);
    EXPECT_EQ(CountLogged(saved), 2) << mLog;
    ExpectNothingLeft();
}

TEST_F(EngineCycleTest, StartUpNamesTheStepsThatAreNotBuiltAtItsDebugLevel) {
    Write("_boot.lua", "print(1)\n");
    StartupOptions options = Options();
    options.mbVerbose = true;
    ASSERT_TRUE(GameEngine::Initialize(options));
    EXPECT_TRUE(Logged("Engine steps not built yet: ResetDlg20Mode, InitDirectInput, ")) << mLog;
    // Rows of the libraries above app are set by start-up, which this suite leaves out.
    EXPECT_TRUE(Logged(", ScriptManager::Startup, ")) << mLog;
    // What is built runs and is not named.
    EXPECT_FALSE(Logged("PlaybackController::UpdateAll")) << mLog;
    EXPECT_FALSE(Logged("GameEngine::RenderFrame")) << mLog;
    GameEngine::Shutdown();

    mLog.clear();
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_FALSE(Logged("Engine steps not built yet")) << "a debug line stays out of the plain log";
}

TEST_F(EngineCycleTest, StartUpLeavesTheScratchBufferMadeAndUnlockedAndTheResetReasonClear) {
    Write("_boot.lua", "print(1)\n");
    GameEngine::SetResetCode(GameEngine::kResetReasonReset, true);
    GameEngine::SetResetUserBit(2, true);
    Start();
    EXPECT_TRUE(GameEngine::IsTempBufferAllocated());
    EXPECT_FALSE(GameEngine::IsTempBufferLocked());
    EXPECT_EQ(GameEngine::GetResetCode() & GameEngine::kResetReasonMask, 0u);
    // The user bits outlive start-ups: scripts read them after a reset.
    EXPECT_TRUE(GameEngine::GetResetUserBit(2));
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    EXPECT_EQ(GameEngine::GetFrameTimerMode(), 1);
}

TEST_F(EngineCycleTest, AFailingStartUpWithARestartPendingEndsInsteadOfLooping) {
    Write("_boot.lua", "print(1)\n");
    // A start-up without type registration fails (missing game data ends the process instead).
    const AppHooks installed = GetAppHooks();
    SetAppHooks(AppHooks{});
    GameEngine::RequestRestart();
    const int exitCode = GameEngine::Main(Options());
    SetAppHooks(installed);
    EXPECT_EQ(exitCode, GameEngine::kExitFailed);
    EXPECT_EQ(CountLogged("Error: start-up installed no type registration"), 1) << mLog;
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    ExpectNothingLeft();
}

TEST_F(EngineCycleTest, HidingTheGameWindowEndsTheRunThroughTheQuitMessage) {
    Write("_boot.lua", "print(1)\n");
    EngineStepRecorder steps;
    int frames = 0;
    steps.Replace(eEngineStepUpdateScripts, [&](const EngineStepArgs&) {
        if (++frames == 2)
            WindowSystem::Get().ShowWindow(Window(), Win32::kSwHide);
        return true;
    });
    EXPECT_EQ(GameEngine::Main(Options(100)), GameEngine::kExitQuit);
    EXPECT_EQ(GameEngine::GetFramesRun(), 2);
    ExpectNothingLeft();
}

TEST_F(EngineCycleTest, ClosingTheGameWindowEndsTheRunAfterItsPass) {
    Write("_boot.lua", "print(1)\n");
    EngineStepRecorder steps;
    steps.Replace(eEngineStepUpdateScripts, [&](const EngineStepArgs&) {
        WindowSystem::Get().SendMessage(Window(), Win32::kWmClose, 0, 0);
        return true;
    });
    EXPECT_EQ(GameEngine::Main(Options(100)), GameEngine::kExitQuit);
    EXPECT_EQ(GameEngine::GetFramesRun(), 1);
    ExpectNothingLeft();
}

} // namespace
