#include "app/GameEngine.h"
#include "app/GameEngineState.h"

#include "app/AppHooks.h"
#include "app/Application.h"
#include "app/ConsoleLineWriter.h"
#include "app/DisplaySettings.h"
#include "app/EngineSteps.h"
#include "app/GameWindow.h"
#include "app/Platform.h"
#include "core/Console.h"
#include "core/FrameTimer.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaStream.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/PlatformDrivers.h"
#include "platform/PlatformPath.h"
#include "platform/SingleInstanceLock.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "propertyset/MainPrefs.h"
#include "render/RenderDevice.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/KRArchive.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The options with the data folder in the one form passed down from here.
StartupOptions WithDataFolderResolved(const StartupOptions& startOptions) {
    StartupOptions options = startOptions;
    options.mDataFolder = String(PlatformCurrentDirectory::MakeAbsoluteFolder(std::string(startOptions.mDataFolder)));
    return options;
}

// Never destroyed, only emptied by the shut-down: a process that ends without it (exit from
// anywhere) keeps the engine as it is instead of tearing it down after the statics it uses.
std::unique_ptr<Application>& gpOwnedApplication = *new std::unique_ptr<Application>();
// Made once per process and kept across restarts, as the render device is. Never destroyed,
// like the application.
std::unique_ptr<GameWindow_PC>& gpGameWindow = *new std::unique_ptr<GameWindow_PC>();

constexpr const char* kMessageBoxCaption = "Quillfen Games";

// The main preferences: a runtime set that receives every value set while the game runs and is
// never written itself (its values reach the disk through the game preferences).
bool MakeMainPrefs(Application* app) {
    auto* prefs = new PropertySet();
    if (prefs == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: no memory for the main preferences\n");
        return false;
    }
    app->mPrefs = app->mpObjCache->AddCachedObject<PropertySet>("prefs.prop", prefs);
    HandleObjectInfo* record = app->mPrefs.GetObjectInfo();
    if (record == nullptr || record->GetObject() != prefs) {
        // Not taken by the cache: still ours.
        delete prefs;
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: the main preferences cannot be cached\n");
        return false;
    }
    record->SetPersistent(true);
    // Locked for the whole cycle, so that flushing the cache at shut-down keeps them to the end.
    record->ModifyLockCount(1);
    app->mbPrefsLocked = true;
    prefs->mPropertyFlags.Set(PropertySet::kFlagNotSerializable);
    return true;
}

} // namespace

GameEngineState& EngineState() {
    // Never destroyed, like the application: a process that ends without the shut-down keeps it.
    static GameEngineState& state = *new GameEngineState();
    return state;
}

int GameEngine::ProcessEntry(const StartupOptions& startOptions) {
    const StartupOptions options = WithDataFolderResolved(startOptions);
    // One binary serves many games: the lock is per executable and game data folder. It lives
    // as long as the process, restarts included.
    static SingleInstanceLock sInstanceLock;
    const std::string executable(PlatformPath::FileNamePart(GetExecutablePath()));
    const std::string dataFolder(options.mDataFolder.c_str());
    if (sInstanceLock.Acquire(executable, dataFolder) == SingleInstanceLock::eHeldElsewhere) {
        DebugOutput::Printf("%s: another process runs the game in \"%s\"; this one ends\n",
                            executable.empty() ? "quillfen" : executable.c_str(), dataFolder.c_str());
        return kExitQuit;
    }
    return RunCycles(options);
}

int GameEngine::Main(const StartupOptions& startOptions) {
    return RunCycles(WithDataFolderResolved(startOptions));
}

int GameEngine::RunCycles(const StartupOptions& options) {
    // A frame limit without a fixed step still gives each frame the minimum frame's game time:
    // headless frames run flat out and would otherwise carry almost none.
    const bool limitedOnly = options.mFrameLimit > 0 && options.mFixedStep <= 0.0f;
    GetFrameTimer().SetFixedStep(limitedOnly ? kMinimumFrameTime : options.mFixedStep);
    SetFrameLimit(options.mFrameLimit);
    SetFramePaced(IsFramePacedRun(options));
    EngineState().mbBootScriptFirst = true;
    int exitCode = kExitFailed;
    do {
        const bool restarting = IsRestartRequested();
        if (!Initialize(options)) {
            exitCode = EngineState().mbBootScriptMissing ? kExitNoBootScript : kExitFailed;
            // Starting again would fail again: the process ends instead of looping.
            if (restarting)
                ClearRestartRequest();
            Shutdown();
            break;
        }
        if (options.mpToolRun != nullptr) {
            exitCode = options.mpToolRun() ? kExitQuit : kExitFailed;
            ClearRestartRequest();
            Shutdown();
            break;
        }
        // Once a process: the drivers do not change across restarts.
        static bool sbDriversSaid = false;
        if (!sbDriversSaid) {
            sbDriversSaid = true;
            ConsoleLog(ConsoleLevel::kDetail, nullptr, "Drivers: %s\n", PlatformDrivers::Describe().c_str());
        }
        if (Application* app = Application::Get()) {
            // The start-up text is kept until here and never acted on: every start boots
            // "_boot.lua".
            if (app->mpCommandText != nullptr && app->mpCommandText[0] != '\0')
                ConsoleLog(ConsoleLevel::kMessage, nullptr,
                           "The start-up command \"%s\" is not run: every start boots \"%s\"\n", app->mpCommandText,
                           kBootScriptName);
            app->mpCommandText = nullptr;
            app->mbInRun = true;
        }
        Run();
        exitCode = kExitQuit;
        // The frame limit ends the process, a restart asked for meanwhile included.
        if (IsFrameLimitReached())
            ClearRestartRequest();
        Shutdown();
    } while (IsRestartRequested());
    // What the process runs next (a test's own loop) is not paced unless it asks.
    SetFramePaced(false);
    EngineState().mbBootScriptFirst = false;
    EngineState().mbBootScriptMissing = false;
    return exitCode;
}

bool GameEngine::Initialize(const StartupOptions& options) {
    const bool restarting = IsRestartRequested();
    InitMainThread();
    RecordStartTime();
    // Space held while the game starts asks for fresh, windowed preferences.
    SetSpaceHeldAtStart((WindowSystem::Get().GetAsyncKeyState(Win32::kVkSpace) & 0x8000) != 0);
    SetGameName("");
    SetFriendlyName("");
    // The scratch buffer exists from start-up on.
    LockTempBuffer();
    UnlockTempBuffer();
    if (Application::Get() != nullptr)
        return true;

    gpOwnedApplication = std::make_unique<Application>();
    Application* app = gpOwnedApplication.get();
    EngineState().mCommandText = options.mCommandLine;
    app->mpCommandText = EngineState().mCommandText.c_str();
    app->SetLogLevel(options.mbVerbose ? ConsoleLineWriter::kVerboseMaxLevel : ConsoleLineWriter::kDefaultMaxLevel);
    app->mbChoreAgentGroupFilter = true;
    SetFrameTimerMode(1);
    RunEngineStep(eEngineStepResetDlg20Mode);
    if (const std::string notBuilt = ListEmptyEngineSteps(); !notBuilt.empty())
        ConsoleLog(kEngineStepsNotBuiltLevel, nullptr, "Engine steps not built yet: %s\n", notBuilt.c_str());

    if (!MakeMainPrefs(app))
        return false;
    // Every type, so files naming one by hash or extension find it.
    void (*registerEngineTypes)() = GetAppHooks().mpRegisterEngineTypes;
    if (registerEngineTypes == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: start-up installed no type registration; the engine cannot start\n");
        return false;
    }
    registerEngineTypes();
    // The platform and its job workers before mounting: an archive binds to the manager there
    // is when it opens.
    Platform::Create(options.mDataFolder);
    KRArchive::SetJobManager(GetPlatform()->GetJobManager());
    MetaStream::SetJobManager(GetPlatform()->GetJobManager());

    MountToolDirectory();
    RunEngineStep(eEngineStepInitDirectInput);
    RunEngineStep(eEngineStepInitKeyNames);
    RunEngineStep(eEngineStepSetUpSystemMessages);
    if (!MountGameData(options.mDataFolder))
        return false;
    // The script runtime finds and reads the boot script in the game's data; it says why when
    // it cannot. A folder that holds no game leaves nothing behind in the user's folders. A
    // tool's run boots nothing: it may prepare a game that has no boot script yet.
    EngineState().mbBootScriptMissing =
        EngineState().mbBootScriptFirst && options.mpToolRun == nullptr && !RunEngineStep(eEngineStepSetBootScript);
    if (EngineState().mbBootScriptMissing)
        return false;
    MountUserDirectory();
    if (!LoadPrefs())
        return false;
    if (!MountProjectDirectory())
        return false;
    RunEngineStep(eEngineStepUsageStatisticsAtStartup);
    ApplyPrefs();
    RunEngineStep(eEngineStepInitModulePropertyHandles);
    GetFrameTimer().SetTimeSource(FrameTimer::eTimeSourceMilliseconds);
    RunEngineStep(eEngineStepRegisterStartupCommands);
    RunEngineStep(eEngineStepInitGameLogicProps);
    // The user folder is mounted and no save can be under way: what a killed one left goes.
    RunEngineStep(eEngineStepRemoveStaleSaveFiles);

    if (!CreateGameWindow()) {
        GetPlatform()->FatalError(1);
        return false;
    }
    ShowFirstFrame();
    EngineStepArgs args;
    args.mbRestarting = restarting;
    if (!RunEngineStep(eEngineStepInitSoundSystem, args)) {
        GetPlatform()->FatalError(2);
        return false;
    }
    // The subsystems made anew hear the preference values once.
    if (PropertySet* prefs = GetLoadedPrefs(); restarting && prefs != nullptr)
        prefs->CallAllCallbacks();
    RunEngineStep(eEngineStepCreateDlgManager, args);
    RunEngineStep(eEngineStepStartScripts, args);
    RunEngineStep(eEngineStepInitDialogSystem, args);
    RunEngineStep(eEngineStepLoadGameLanguageDatabase, args);

    SetResetCode(0, true);
    ClearRestartRequest();
    RunEngineStep(eEngineStepSaveGamePrefs, args);
    return true;
}

void GameEngine::ShowFirstFrame() {
    // Loading the game (the boot script opens its first scene) may take seconds: the player sees
    // the window with a frame in it meanwhile, not an empty one or none.
    if (gpGameWindow == nullptr || gpGameWindow->GetHWND() == kNoWindow ||
        WindowSystem::Get().IsWindowVisible(gpGameWindow->GetHWND()))
        return;
    // A device's first clear and present are slow on a software rasteriser (it builds their
    // programs then): done into the hidden window, so the shown one gets its frame at once.
    RenderDevice::ClearBackBuffer();
    RenderDevice::Present();
    // Activation waits for the run, as before.
    gpGameWindow->Show(Win32::kSwShowNa);
    RenderDevice::ClearBackBuffer();
    RenderDevice::Present();
}

bool GameEngine::CreateGameWindow() {
    if (gpGameWindow != nullptr && gpGameWindow->GetHWND() != kNoWindow) {
        // A restart: the window and the device stay; only the device's own resources are new.
        RenderDevice::RestoreAfterRestart();
        return true;
    }
    gpGameWindow.reset();
    gpGameWindow = std::make_unique<GameWindow_PC>();
    if (!gpGameWindow->Create())
        return false;
    LoadDisplaySizes();
    return RenderDevice::Create(gpGameWindow->GetHWND());
}

bool GameEngine::CreateAndShowGameWindow() {
    if (!CreateGameWindow())
        return false;
    gpGameWindow->Show(Win32::kSwShowNormal);
    ShowSystemCursor(false);
    return true;
}

int GameEngine::Run() {
    // What the window-hosting layer needs; here only the parental check can refuse.
    if (!EngineState().mbHostingSetUp) {
        Platform* platform = GetPlatform();
        if (platform != nullptr && !platform->VerifyParentalAccess()) {
            MessageBox::Show("The application failed to intialize.", kMessageBoxCaption, Win32::kMbOk);
            return 1;
        }
        EngineState().mbHostingSetUp = true;
    }
    Application* app = Application::Get();
    // No start-up text reaches the run: the window is shown and the boot script runs.
    if (gpGameWindow != nullptr)
        gpGameWindow->Show(Win32::kSwShowNormal);
    if (app == nullptr)
        return 1;
    app->Run();
    RunEngineStep(eEngineStepRemoveAllScenes);
    if (!IsRestartRequested() && gpGameWindow != nullptr) {
        gpGameWindow->Destroy();
        gpGameWindow.reset();
    }
    app->mExitCode = 1;
    app->mbInRun = false;
    return 1;
}

int GameEngine::RunWithCommand(const char* command) {
    Application* app = Application::Get();
    if (app == nullptr)
        return 1;
    EngineState().mCommandText = command != nullptr ? command : "";
    app->mpCommandText = command != nullptr ? EngineState().mCommandText.c_str() : nullptr;
    app->mbInRun = true;
    return Run();
}

void GameEngine::Shutdown() {
    Application* app = Application::Get();
    if (app == nullptr && GetPlatform() == nullptr && gpGameWindow == nullptr)
        return;
    const bool restarting = IsRestartRequested();
    EngineStepArgs args;
    args.mbRestarting = restarting;

    // A start that found nothing to boot read no preferences of the user's: none are written.
    const bool keepPrefs = !EngineState().mbBootScriptMissing;
    if (!restarting && GetLoadedPrefs() != nullptr && keepPrefs) {
        RunEngineStep(eEngineStepUsageStatisticsAtShutdown, args);
        RunEngineStep(eEngineStepSaveGamePrefs, args);
    }
    RunEngineStep(eEngineStepCallShutdownCallback, args);
    RunEngineStep(eEngineStepRemoveAllScenes, args);
    RunEngineStep(eEngineStepReleaseLanguageDatabaseRecord, args);
    RunEngineStep(eEngineStepRemoveInputEventHandlers, args);
    RunEngineStep(eEngineStepKillAllControllers, args);
    RunEngineStep(eEngineStepReleaseCursorState, args);
    RunEngineStep(eEngineStepDeleteStartupCommands, args);
    RunEngineStep(eEngineStepUpdateModifiedSets, args);
    RunEngineStep(eEngineStepResetDialogManager, args);
    RunEngineStep(eEngineStepUpdateModifiedSets, args);
    RunEngineStep(eEngineStepShutdownScripts, args);
    RunEngineStep(eEngineStepDeleteActingStatuses, args);
    if (app != nullptr)
        RunEngineStep(eEngineStepResetDialogUI, args);
    RunEngineStep(eEngineStepReleaseDialogGlobals, args);
    RunEngineStep(eEngineStepDestroyDlgManager, args);
    RunEngineStep(eEngineStepReleaseGameLogicProps, args);
    RunEngineStep(eEngineStepDeleteUnreferencedControllers, args);
    RunEngineStep(eEngineStepReleaseGameLanguageDatabase, args);
    RunEngineStep(eEngineStepDeleteProjectionCameras, args);
    RunEngineStep(eEngineStepReleaseModulePropertyHandles, args);
    RunEngineStep(eEngineStepResetSaveGameState, args);
    RunEngineStep(eEngineStepDeleteUnreferencedControllers, args);
    RunEngineStep(eEngineStepResetSkinningParameterCache, args);

    ObjCacheMgr* cache = app != nullptr ? app->mpObjCache.get() : nullptr;
    if (cache != nullptr) {
        cache->ClearPersistentFlags();
        cache->FlushCache();
    }
    if (RenderDevice::IsCreated()) {
        if (restarting)
            RenderDevice::ReleaseForRestart();
        else
            RenderDevice::Shutdown();
    }
    if (cache != nullptr) {
        ResetTimedTextPrefs();
        if (keepPrefs) {
            EngineStepArgs finalSave = args;
            finalSave.mbFinalSave = true;
            RunEngineStep(eEngineStepSaveGamePrefs, finalSave);
        }
        app->ReleasePrefs();
        cache->ClearPersistentFlags();
        cache->FlushCache();
    }
    RunEngineStep(eEngineStepShutdownSoundSystem, args);
    RunEngineStep(eEngineStepReleaseNotesAndMail, args);
    EngineState().mbHostingSetUp = false;

    if (!restarting && gpGameWindow != nullptr) {
        gpGameWindow->Destroy();
        gpGameWindow.reset();
    }
    gpOwnedApplication.reset();
    // The platform's workers are handed out no more. A thread still using them (a stream read
    // on another thread, a job set it made) holds them: the last user destroys them.
    if (Platform* platform = GetPlatform();
        platform != nullptr && KRArchive::GetJobManager() == platform->GetJobManager())
        KRArchive::SetJobManager(nullptr);
    if (Platform* platform = GetPlatform();
        platform != nullptr && MetaStream::GetJobManager() == platform->GetJobManager())
        MetaStream::SetJobManager(nullptr);
    Platform::Destroy();
    MetaClassDescription::FreeAll();
}

Handle<PropertySet>* GameEngine::GetPrefs() {
    return GetMainPrefs();
}

Handle<PropertySet>* GameEngine::GetGamePrefs() {
    return GetUserGamePrefs();
}
