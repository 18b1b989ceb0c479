// The engine cycle as the executable drives it: start-up, the boot, the run loop, quitting,
// restarting and shut-down.
#include "app/EngineFixture.h"
#include "app/EngineStepRecorder.h"
#include "app/HardwareExit.h"
#include "app/Platform.h"
#include "platform/HeadlessRenderBackend.h"
#include "platform/PlatformPath.h"
#include "platform/RenderBackend.h"
#include "platform/SingleInstanceLock.h"
#include "platform/WindowsConstants.h"
#include "render/RenderDevice.h"
#include "resources/FileSysBase.h"
#include "script/ScriptManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EngineCycleTest : public EngineFixture {};

// Everything a cycle makes is gone after Main.
void ExpectNothingLeft() {
    EXPECT_EQ(Application::Get(), nullptr);
    EXPECT_EQ(GetPlatform(), nullptr);
    EXPECT_EQ(FileSysBase::Get(), nullptr);
    EXPECT_EQ(GameWindow::Get(), nullptr);
    EXPECT_FALSE(RenderDevice::IsCreated());
}

TEST_F(EngineCycleTest, MainBootsTheScriptOnTheFirstAdvancingFrameAndQuitsAtTheFrameLimit) {
    Write("_boot.lua", "print('booted')\n");
    EngineStepRecorder steps;
    // The first frame takes no game time.
    int timerCalls = 0;
    steps.Replace(eEngineStepUpdateFrameTimer, [&](const EngineStepArgs& args) {
        GameEngine::GetFrameTimer().SetTimeScale(++timerCalls == 1 ? 0.0f : 1.0f);
        GameEngine::UpdateFrameTimer(args.mMinimumFrameTime);
        return true;
    });

    EXPECT_EQ(GameEngine::Main(Options(4)), GameEngine::kExitQuit) << mLog;

    EXPECT_EQ(GameEngine::GetFramesRun(), 4);
    EXPECT_EQ(steps.Count(eEngineStepUpdateFrameTimer), 4);
    EXPECT_EQ(steps.Count(eEngineStepSetBootScript), 1);
    // Frames 2 to 4 advanced; the first of them ran the script once.
    EXPECT_EQ(steps.Count(eEngineStepUpdateScripts), 3);
    EXPECT_EQ(CountLogged("[ScriptOutput] booted\n"), 1) << mLog;
    EXPECT_TRUE(Logged("Found \"_boot.lua\" (16 bytes) in " + DataPath() + "/\n")) << mLog;
    ExpectNothingLeft();
}

TEST_F(EngineCycleTest, AQuitRequestedByTheGameEndsTheRunWithExitCodeZero) {
    Write("_boot.lua", "print('leaving')\nEngineQuit()\nprint('still running the file')\n");
    EXPECT_EQ(GameEngine::Main(Options(1000)), GameEngine::kExitQuit) << mLog;
    // The quit is pumped in the pass of the frame that asked for it.
    EXPECT_EQ(GameEngine::GetFramesRun(), 1);
    EXPECT_TRUE(Logged("[ScriptOutput] leaving\n[ScriptOutput] still running the file\n")) << mLog;
    ExpectNothingLeft();
}

TEST_F(EngineCycleTest, ScriptErrorsOfTheBootScriptAreLoggedAndTheRunGoesOn) {
    Write("_boot.lua", "print('first')\nlocal x = nil + 1\n");
    EXPECT_EQ(GameEngine::Main(Options(3)), GameEngine::kExitQuit);
    EXPECT_TRUE(Logged("[ScriptOutput] first\n")) << mLog;
    EXPECT_TRUE(Logged("[ScriptError] _boot.lua:2: attempt to perform arithmetic on a nil value\n")) << mLog;
    EXPECT_EQ(GameEngine::GetFramesRun(), 3);
}

TEST_F(EngineCycleTest, ADataFolderWithoutTheBootScriptFailsWithItsOwnExitCode) {
    Write("other.lua", "print(1)\n");
    EngineStepRecorder steps;
    EXPECT_EQ(GameEngine::Main(Options()), GameEngine::kExitNoBootScript);
    EXPECT_TRUE(Logged("Error: no mounted folder, archive or zip file holds \"_boot.lua\"; there is nothing to boot\n"))
        << mLog;
    EXPECT_EQ(steps.Count(eEngineStepUpdateFrameTimer), 0);
    EXPECT_EQ(steps.Count(eEngineStepSetBootScript), 0);
    ExpectNothingLeft();
}

TEST_F(EngineCycleTest, StartUpAndShutDownRunTheirStepsInTheirOrder) {
    Write("_boot.lua", "print(1)\n");
    EngineStepRecorder steps;
    Start();
    const std::vector<EngineStepId> startUp = {
        eEngineStepResetDlg20Mode,
        eEngineStepInitDirectInput,
        eEngineStepInitKeyNames,
        eEngineStepSetUpSystemMessages,
        eEngineStepUsageStatisticsAtStartup,
        eEngineStepInitModulePropertyHandles,
        eEngineStepRegisterStartupCommands,
        eEngineStepInitGameLogicProps,
        eEngineStepInitSoundSystem,
        eEngineStepCreateDlgManager,
        eEngineStepStartScripts,
        eEngineStepInitDialogSystem,
        eEngineStepLoadGameLanguageDatabase,
        eEngineStepSaveGamePrefs,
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

TEST_F(EngineCycleTest, StartUpNamesTheStepsThatAreNotBuiltAtItsDebugLevel) {
    Write("_boot.lua", "print(1)\n");
    StartupOptions options = Options();
    options.mbVerbose = true;
    ASSERT_TRUE(GameEngine::Initialize(options));
    EXPECT_TRUE(Logged("Engine steps not built yet: ResetDlg20Mode, InitDirectInput, ")) << mLog;
    // What is built runs and is not named.
    EXPECT_FALSE(Logged("ScriptManager::Startup, ")) << mLog;
    EXPECT_FALSE(Logged("Agent::SetupPendingAgents")) << mLog;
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

TEST_F(EngineCycleTest, ShutDownCallsTheNamedScriptFunctionWhileTheScriptsStillRun) {
    Write("_boot.lua", "function OnLeave() print('leaving the game') end\n"
                       "function OnLeaveBroken() local x = nil + 1 end\n");
    struct Case {
        const char* mpName;
        const char* mpExpected;
    };
    for (const Case& c :
         {Case{"OnLeave", "[ScriptOutput] leaving the game\n"},
          Case{"OnLeaveBroken", "[ScriptError] _boot.lua:2: attempt to perform arithmetic on a nil value\n"},
          Case{"Missing", ""}}) {
        SCOPED_TRACE(c.mpName);
        mLog.clear();
        GameEngine::SetShutdownCallback(String(c.mpName));
        EngineStepRecorder steps;
        std::vector<bool> scriptsRunning;
        steps.Observe(eEngineStepCallShutdownCallback,
                      [&](const EngineStepArgs&) { scriptsRunning.push_back(ScriptManager::GetState() != nullptr); });
        EXPECT_EQ(GameEngine::Main(Options(2)), GameEngine::kExitQuit) << mLog;
        EXPECT_EQ(scriptsRunning, std::vector<bool>{true});
        EXPECT_EQ(steps.CallsAmong({eEngineStepCallShutdownCallback, eEngineStepShutdownScripts}),
                  (std::vector<EngineStepId>{eEngineStepCallShutdownCallback, eEngineStepShutdownScripts}));
        if (*c.mpExpected != '\0') {
            EXPECT_EQ(CountLogged(c.mpExpected), 1) << mLog;
        }
        EXPECT_EQ(CountLogged("[ScriptError]"), c.mpName == std::string("OnLeaveBroken") ? 1 : 0) << mLog;
    }
    GameEngine::SetShutdownCallback(String());
}

TEST_F(EngineCycleTest, ARestartKeepsTheWindowAndTheDeviceAndBootsAgain) {
    Write("_boot.lua", "if GetResetUserBit(0) then\n"
                       "  print('second boot, reset code ' .. GetResetCode())\n"
                       "  EngineQuit()\n"
                       "else\n"
                       "  SetResetUserBit(0, true)\n"
                       "  print('first boot')\n"
                       "  ResetSystemHardware()\n"
                       "end\n");
    auto* headless = dynamic_cast<HeadlessRenderBackend*>(&RenderBackend::Get());
    ASSERT_NE(headless, nullptr);
    const int createsBefore = headless->GetCounters().mCreates;
    // As in a fresh process: the frame-keyed steps happen in this run.
    GameEngine::GetFrameTimer() = FrameTimer();
    EngineStepRecorder steps;
    std::vector<WindowHandle> windows;
    steps.Observe(eEngineStepSetBootScript, [&](const EngineStepArgs&) { windows.push_back(Window()); });
    std::vector<int32_t> windowedFrames;
    steps.Observe(eEngineStepApplyWindowedPreference,
                  [&](const EngineStepArgs&) { windowedFrames.push_back(GameEngine::GetFrameNumber()); });
    std::vector<bool> restarting;
    steps.Observe(eEngineStepStartScripts,
                  [&](const EngineStepArgs& args) { restarting.push_back(args.mbRestarting); });

    EXPECT_EQ(GameEngine::Main(Options(100)), GameEngine::kExitQuit) << mLog;

    EXPECT_TRUE(Logged("[ScriptOutput] first boot\n")) << mLog;
    EXPECT_TRUE(Logged("[ScriptOutput] second boot, reset code 1\n")) << mLog;
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_NE(windows[0], kNoWindow);
    EXPECT_EQ(windows[1], windows[0]);
    EXPECT_EQ(restarting, (std::vector<bool>{false, true}));
    // One device for both cycles.
    EXPECT_EQ(headless->GetCounters().mCreates - createsBefore, 1);
    // Keyed to the frame number, which the restart does not reset.
    EXPECT_EQ(steps.Count(eEngineStepShowSplashScreens), 1);
    // Frame 3 was the second cycle's first.
    EXPECT_EQ(windowedFrames, std::vector<int32_t>{3});
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    ExpectNothingLeft();
}

TEST_F(EngineCycleTest, AFailingStartUpWithARestartPendingEndsInsteadOfLooping) {
    Write("_boot.lua", "print(1)\n");
    std::filesystem::remove_all(DataPath());
    GameEngine::RequestRestart();
    EXPECT_EQ(GameEngine::Main(Options()), GameEngine::kExitFailed);
    EXPECT_EQ(CountLogged("does not exist or is not a folder"), 1) << mLog;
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

TEST_F(EngineCycleTest, ASecondProcessOnTheSameGameEndsAtOnceAndOneOnAnotherGameRuns) {
    GameEngine::SetExecutablePath("/opt/games/quillfen");
    Write("_boot.lua", "print('running')\nEngineQuit()\n");
    SingleInstanceLock other;
    ASSERT_EQ(other.Acquire("quillfen", DataPath()), SingleInstanceLock::eAcquired);
    {
        EngineStepRecorder steps;
        EXPECT_EQ(GameEngine::ProcessEntry(Options()), GameEngine::kExitQuit);
        EXPECT_TRUE(steps.Calls().empty());
        EXPECT_TRUE(Logged("quillfen: another process runs the game in \"" + DataPath() + "\"; this one ends\n"))
            << mLog;
        EXPECT_FALSE(Logged("running")) << mLog;
    }

    const std::string otherGame = mFolder / "other";
    std::filesystem::create_directories(otherGame);
    mFolder.WriteFile("other/_boot.lua", "print('the other game runs')\nEngineQuit()\n");
    StartupOptions options = Options();
    options.mDataFolder = String(otherGame);
    EXPECT_EQ(GameEngine::ProcessEntry(options), GameEngine::kExitQuit);
    EXPECT_TRUE(Logged("[ScriptOutput] the other game runs\n")) << mLog;
    GameEngine::SetExecutablePath("");
}

} // namespace
