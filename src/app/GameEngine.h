#pragma once

#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "core/GameEngineCore.h"
#include "core/String.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSys_Directory.h"
#include "resources/Handle.h"

#include <cstdint>
#include <memory>
#include <set>

class Clock;
class KRArchive;
struct WindowMessage;

// What the command line asks of a start.
struct StartupOptions {
    // The game's data folder; empty for the process's working folder.
    String mDataFolder;
    // No window and no sound device.
    bool mbHeadless = false;
    // The console's diagnostic detail (levels above 0) goes to standard error too.
    bool mbVerbose = false;
    // Frames after which the run quits through the normal quit path; 0 for no limit. Without a
    // fixed step, each of them lasts kMinimumFrameTime of game time.
    int32_t mFrameLimit = 0;
    // Seconds every frame measures instead of the real clock, so a run replays exactly; 0
    // for the real clock.
    float mFixedStep = 0.0f;
    // A start-up command text ("LoadScript other.lua"; see StartupCommands.h); empty for none.
    String mCommandLine;
    // A tool's work (writing the module files): run once the engine has started, instead of
    // the game, then the engine shuts down. Its result is the exit code: kExitQuit when it
    // answered true, kExitFailed otherwise. Null for a game run.
    bool (*mpToolRun)() = nullptr;
};

// The engine cycle: start-up, the run with its message loop and engine frames, shut-down, and
// restarts that keep the game window and the render device. The steps that are other
// subsystems' work go through the engine step table (app/EngineSteps.h). Also the engine's
// small services: the flags word, names, storage access, the hardware exits, and (from
// GameEngineCore) the main thread, its scratch memory and the frame timer.
//
// Main thread only.
class GameEngine : public GameEngineCore {
public:
    // Exit codes of the process. A quit, whoever asked for it, ends with kExitQuit.
    static constexpr int kExitQuit = 0;
    // Start-up failed: no game data, no render device, no sound, no project folder.
    static constexpr int kExitFailed = 1;
    // The command line was refused (the executable's own).
    static constexpr int kExitUsage = 2;
    // The boot step found no boot script it could read (eEngineStepSetBootScript answered false).
    static constexpr int kExitNoBootScript = 3;

    // Minimum frame time asked of the frame timer after a frame that was presented.
    static constexpr float kMinimumFrameTime = 0.02f;
    // Frames that rendering is held for after the game resumes.
    static constexpr int32_t kResumeRenderDelay = 4;

    // The process: one engine per executable and game data folder (a second process on the
    // same game ends at once with kExitQuit, saying so on standard error), then the restart
    // loop as Main runs it.
    static int ProcessEntry(const StartupOptions& options);
    // The restart loop: Initialize, the boot step (the script runtime finds the boot script and
    // makes it pending; kExitNoBootScript when it cannot), Run, Shutdown;
    // again while a restart is requested. A start-up that fails while a restart is pending ends
    // the loop. The exit code. Both entries make the data folder absolute and plain once
    // (PlatformCurrentDirectory::MakeAbsoluteFolder: a cycle moves the thread's current folder,
    // and a restart must find the same game); everything below takes it as it is.
    static int Main(const StartupOptions& options);

    // Builds the engine; false (logged) when a stage fails, after which Shutdown still runs.
    static bool Initialize(const StartupOptions& options);
    // Shows the game window and runs the message loop until the quit message; then takes the
    // scenes down and, unless a restart is pending, the game window.
    static int Run();
    // The run of the start-up commands "Run" and "LoadScript": the command text kept, the
    // application marked in run, Run inline. 1 without an application.
    static int RunWithCommand(const char* command);
    // Tears down whatever Initialize built, in the reverse order of the layers; safe after a
    // failed or no Initialize. Keeps the game window and the render device while a restart is
    // pending.
    static void Shutdown();
    // Makes the game window and the render device, or, on a restart, keeps both and rebuilds the
    // device's own resources. False when the device cannot be made.
    static bool CreateGameWindow();
    static bool CreateAndShowGameWindow();
    // A first start shows the new window with one frame (the background colour) before the
    // game loads; a shown window, or none, is left as it is.
    static void ShowFirstFrame();

    // One engine frame; false when there is no game window or it is hidden.
    static bool Loop();
    // The render step of a frame (also the script function Render). False when nothing was
    // presented: a frame held by the render delay, rendering switched off, a nested call.
    static bool RenderFrame();
    static bool RenderFrameNoScenePrep();
    // Whether the previous render step presented; it decides the next minimum frame time.
    static bool WasFrameRendered();

    // The script hook "EnginePostUpdate", called near the end of each advancing frame while on.
    static void SetDoPostUpdateScriptCall(bool on);
    static bool GetDoPostUpdateScriptCall();
    static void CallPostUpdateScript();

    // Pause: no engine frames while paused (unless running in the background). Pausing pauses
    // movies and sounds and mutes the master group; resuming undoes that, marks every root
    // controller resumed and holds rendering for kResumeRenderDelay frames.
    static void SetPaused(bool paused);
    static bool IsPaused();
    // Set by the game window when the application gains or loses activation.
    static void SetApplicationActive(bool active);
    static bool IsApplicationActive();
    static void SetRunInBackground(bool run);
    static bool IsRunInBackground();
    // The system cursor as the run loop keeps it in step with the game cursor.
    static void ShowSystemCursor(bool show);
    static bool IsSystemCursorShown();

    // Frames run since the frame limit was set (Main sets it), across restarts; with a limit
    // the run loop quits once it is reached (0: none).
    static int32_t GetFramesRun();
    static void SetFrameLimit(int32_t frames);
    // Whether each pass of the run loop lasts at least kMinimumFrameTime, sleeping the rest
    // (Application::RunOnce, FramePacer); off unless set, so tests and tools run flat out.
    static void SetFramePaced(bool paced);
    static bool IsFramePaced();
    // What a run of these options asks: paced with a window, and headless unless a frame limit or a
    // fixed step asks for the frames as fast as they come.
    static bool IsFramePacedRun(const StartupOptions& options);
    static int32_t GetFrameLimit();
    static bool IsFrameLimitReached();
    // A clock that runs with the frames: each frame moves it by the time the frame stands for
    // before the time scale (under a fixed step, exactly the step); its other counters are the
    // system clock's. What the sound capture mixes by, so the capture keeps step with the game.
    static Clock& GetFrameClock();

    // Mounts the platform's game data folder as root 2 at the front of the search list, its
    // "Localized" folder (every localisation switched off), its global archives and every
    // archive and zip file in it, then loads the platform preferences. Without game data the
    // platform's fatal error 3 ends the process (after a line saying why); false only when the
    // platform returns from it.
    // startDirectory is the data folder as Main passes it down: absolute and plain.
    static bool MountGameData(const String& startDirectory);
    // The platform's user folder as root 0 at the front of the search list, with its archives.
    // Without one nothing is mounted, and the preferences are neither made nor saved.
    static void MountUserDirectory();
    // The platform's tool folder as root 3 at the front of the search list, and the calling
    // thread's folder; nothing when the platform gives none.
    static void MountToolDirectory();
    // The platform's project folder as root 1 at the end; false when the platform gives none.
    static bool MountProjectDirectory();

    // The key callback of "Open Localizations": switches every localisation off, then on for
    // each name that has a sub-folder of "Localized" ("Enabled localization: " or "Failed to
    // enable localization: " at level 1).
    static void EnableLocalizations(const Set<String>& names);
    // Adds the lower-cased name to "Open Localizations" in the main preferences, or removes it;
    // the key callback applies the change at the next modification pass.
    static void SetLocalizationEnabled(String name, bool enabled);
    // A language by the game language, any other localisation by its enabled sub-folder of
    // "Localized".
    static bool IsLocalizationEnabled(const String& name);
    // The enabled state of every sub-folder of "Localized" by lower-cased name: languages in
    // the first map, the others in the second.
    static void CollectLocalizations(Map<String, bool>& languages, Map<String, bool>& others);
    // Keeps only the current language among the language localisations of "Open
    // Localizations": the game language (Dialog 2.0) or the language database's name.
    static void UpdateLanguageLocalizations();
    // Makes "<system language>.langdb" the language database when a mounted directory holds
    // it; otherwise a warning line.
    static void SelectSystemLanguageDatabase();

    // Builds the preference chain: the game preferences ("game_prefs.prop") read from the
    // user's "prefs.prop", made first when no mounted directory holds one or Space was held at
    // start, with the "prefs_*" files beside "prefs_gamewindow.prop" as their parents, under
    // the main preferences. A user file that cannot be read is kept as "prefs.prop.bad" and
    // made anew; the game preferences then start from the defaults. Always true.
    static bool LoadPrefs();
    // Attaches the engine's key callbacks to the main preferences, selects the language
    // database, sets the in-memory defaults of "prefs_gamewindow.prop" and
    // "prefs_general.prop" and fires every callback once with the stored values.
    static void ApplyPrefs();
    // Copies the main preferences' own keys into the game preferences and writes those to the
    // user folder's "prefs.prop" (a temporary file renamed over it). False when nothing was
    // written: an executable named "autorun.exe", no game preferences, no "prefs.prop" found,
    // no user folder, a user file that could not be read (it is not replaced), or a failed
    // write.
    static bool SaveGamePrefs();
    // The usage statistics in the main preferences: at start-up the launch count and the
    // platform's descriptions; at shut-down (not before a restart) the shut-down count and the
    // execution times. Nothing without main preferences.
    static void RecordStartupUsage();
    static void RecordShutdownUsage();

    // Whether the Space key was down when Initialize began: LoadPrefs then makes the user's
    // "prefs.prop" anew, windowed.
    static void SetSpaceHeldAtStart(bool held);
    static bool WasSpaceHeldAtStart();

    // What the preference callbacks keep for code that reads them every frame.
    struct PrefMirrors {
        float mVolumeMaster = 1.0f;
        float mVolumeVoice = 1.0f;
        float mVolumeSound = 1.0f;
        float mVolumeMusic = 1.0f;
        float mVolumeAmbient = 1.0f;
        float mAudioMixMaster = 1.0f;
        float mAudioMixVoice = 1.0f;
        float mAudioMixSound = 1.0f;
        float mAudioMixMusic = 1.0f;
        float mAudioMixAmbient = 1.0f;
        bool mbSubtitlesEnabled = true;
        float mQuantizeFps = 24.0f;
        float mQuantizeNoise = 0.25f;
    };
    static const PrefMirrors& GetPrefMirrors();
    // The application's mirror of "Chore Agent Group Filter Includes Nonskeleton"; true
    // without an application.
    static bool GetChoreAgentGroupFilter();
    // "Timed Text Min Seconds" and "Timed Text Seconds Per Letter" from the main preferences,
    // else their defaults.
    static constexpr float kDefaultTimedTextMinSeconds = 1.0f;
    static constexpr float kDefaultTimedTextSecondsPerLetter = 0.075f;
    static float GetTimedTextMinSeconds();
    static float GetTimedTextSecondsPerLetter();
    // Writes both defaults into the main preferences (shut-down, before the last save).
    static void ResetTimedTextPrefs();

    // "SQL Use Only Local Database" from the main preferences, read at every call; false
    // without them or the key.
    static bool UseOnlyLocalDatabase();

    // The main and the game preferences; null outside an engine cycle.
    static Handle<PropertySet>* GetPrefs();
    static Handle<PropertySet>* GetGamePrefs();
    // The main preferences' set, loaded on demand; null outside an engine cycle.
    static PropertySet* GetLoadedPrefs();

    // The full path of the executable, stored once by the process entry; "" until then.
    static void SetExecutablePath(const char* path);
    static const char* GetExecutablePath();
    // The executable's path as the install folder ("z4.mll" does not exist here).
    static const char* GetInstallFolder();

    // The restart flag: set by the platform's restart request, cleared by a start-up that
    // succeeded. A restart keeps the start folder the first start captured.
    static void RequestRestart();
    static bool IsRestartRequested();
    static void ClearRestartRequest();

    // Whether a start-up command text reached the engine; none does yet, so always false.
    static bool IsRunningFromCommandLine();
    // The frame timer's mode (start-up sets 1) and the millisecond clock when start-up began.
    static void SetFrameTimerMode(int32_t mode);
    static int32_t GetFrameTimerMode();
    static void RecordStartTime();
    static uint32_t GetStartTime();

    // The engine flags word: bits 0-3 the sub-project index (1-based, 0 none), bits 4-6 the
    // reset reason (kResetReason...), bits 8-15 eight reset user bits. Starts as kInitialFlags.
    static constexpr uint32_t kInitialFlags = 0x10;
    static constexpr uint32_t kSubProjectMask = 0x0F;
    static constexpr uint32_t kResetReasonMask = 0x70;
    static constexpr uint32_t kResetReasonReset = 0x20;
    static constexpr uint32_t kResetUserBitsMask = 0xFF00;
    // Replace: the reset reason bits are cleared first; otherwise the value is ORed in.
    static void SetResetCode(uint32_t value, bool replace);
    static uint32_t GetResetCode();
    // Bits 0-7; any other index is ignored (false).
    static void SetResetUserBit(int32_t index, bool on);
    static bool GetResetUserBit(int32_t index);
    static void SetFlagsWord(uint32_t flags);
    static void ClearSubProject();
    static void ClearResetUserBits();
    // The 1-based index of the project folder's sub-folder of that name, in enumeration order,
    // into bits 0-3 (masked to them); unchanged when none matches.
    static void SetSubProject(const String& name);

    // Nested storage access: the platform hears the first enter and the last leave.
    static void EnterStorageAccess(bool enter);
    static int32_t GetStorageAccessCount();

    // The game's names. Texts longer than a buffer are cut to it: 511, 511, 127 and 63 bytes.
    static constexpr uint32_t kGameNameSize = 512;
    static constexpr uint32_t kFriendlyNameSize = 512;
    static constexpr uint32_t kSaveDataGameNameSize = 128;
    static constexpr uint32_t kSaveDataCommentSize = 64;
    static void SetGameName(const char* name);
    static const char* GetGameName();
    static void SetFriendlyName(const char* name);
    // The friendly name, or the game name while the friendly name is empty.
    static const char* GetFriendlyName();
    static void SetSaveDataGameName(const char* name);
    // The save-data game name, or the friendly-name rule while it is empty.
    static const char* GetSaveDataGameName();
    static void SetSaveDataComment(const char* comment);
    // The flags word, the storage access count, the names, the user data and the shut-down
    // callback's name as a new process has them (a test's end puts them back in one call).
    static void ResetServices();
    static const char* GetSaveDataComment();
    // Always empty.
    static const char* GetProjectName();

    // User data lives in a folder, never in an archive.
    static bool IsUserDataInArchive();
    // The first sub-directory of the user folder (root 0) in name order when it is an archive.
    static KRArchive* GetUserDataArchive();
    // Keeps a directory for the rest of the engine cycle.
    static void AddRootDirectory(std::unique_ptr<FileSys_Directory> directory);
    // The word archive headers carry: 0.
    static int32_t GetArchiveHeaderValue();
    static int32_t GetNumberOfProcessors();
    static bool IsRunningFromPack();

    // The script function named by RegisterShutdownCallback (ScriptManager::SetShutdownCallback),
    // called at shut-down.
    static void CallShutdownCallback();

    // Hardware exits (app/HardwareExit.h): one object per kind for the life of the process.
    class HardwareExit;
    class HardwareExitReset;
    class HardwareExitPower;
    class HardwareExitChannel;
    class HardwareExitDataScreen;
    class HardwareExitManual;
    // The reset exit.
    static HardwareExit* GetHardwareExit();
    static HardwareExit* GetPowerExit();
    static HardwareExit* GetChannelExit();
    static HardwareExit* GetDataScreenExit();
    static HardwareExit* GetManualExit();
    // Polls the reset exit and, only when that poll answers false, the power exit.
    static void PollHardwareExits(bool force);
    // Empties the set and puts the reset and the power exit in it.
    static void CollectPolledExits(std::set<HardwareExit*>& exits);

    // The run loop's message pump and filters (Application).
    static bool PreTranslateMessage(const WindowMessage& message);
    static void PumpMessages();

private:
    // Main's loop over options whose data folder is made absolute and plain.
    static int RunCycles(const StartupOptions& options);
};
