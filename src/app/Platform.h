#pragma once

#include "containers/Ptr.h"
#include "core/JobManager_Async.h"
#include "core/String.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/FileSys_Directory.h"
#include "resources/Handle.h"

#include <cstdint>
#include <memory>

class ScriptObject;

// The platform kinds that effect binaries are stored and looked up by.
enum PlatformKind : int32_t {
    ePlatformKind_None = 0,
    ePlatformKind_All = 1,
    ePlatformKind_PC = 2,
    ePlatformKind_Wii = 3,
    ePlatformKind_Xbox = 4,
    ePlatformKind_PS3 = 5,
    ePlatformKind_Mac = 6,
    ePlatformKind_iPhone = 7,
};
// "None", "All", "PC", ...; "Unknown" for any other value.
const char* GetPlatformKindName(int32_t kind);

// The one place where the engine asks the machine for what differs between target systems:
// processors, language, the folders of user data and game data, small persistent settings,
// descriptions of the hardware, fatal errors, online services and debug output. The bodies here
// give neutral answers; Platform_PC is the implementation the engine creates. Exactly one
// platform object exists while the engine cycle runs (Create .. Destroy), and it owns the job
// manager. It also keeps the platform preferences read from "prefs_platform.prop".
//
// Main thread only; job workers never call it.
class Platform {
public:
    static constexpr int32_t kLanguageCount = 9;
    static constexpr int32_t kDefaultSaveGameSize = 3145728;
    static constexpr const char* kPrefsFileName = "prefs_platform.prop";

    Platform();
    // Deletes the job manager.
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Leaves out unchanged.
    virtual void GetProcessorCount(int32_t& out);
    virtual bool IsInternetAvailable();
    // Scripts pass their thread; nothing puts it to waiting.
    virtual void RequestSignIn(bool signIn, const Ptr<ScriptObject>& thread);
    virtual bool IsUserSignedIn();
    // True on the first enter of storage access, false on the last leave.
    virtual void SetStorageAccessActive(bool active);
    virtual bool OpenURL(const String& target);
    virtual void OpenStore();
    virtual void RequestRestart();
    // Once per pass of the run loop.
    virtual void Update();
    // 1 Direct3D, 2 audio hardware, 3 no game data; the engine's implementation never returns.
    virtual void FatalError(int32_t code);
    virtual bool IsSystemPaused();
    // Usage statistics; empty texts here.
    virtual void GetOSDescription(String& out);
    virtual void GetCPUDescription(String& out);
    virtual void GetGPUDescription(String& out);
    // A language index of GetLanguageNameForIndex.
    virtual int32_t GetSystemLanguage();
    virtual void GetLanguageName(String& out);
    virtual bool VerifyParentalAccess();
    virtual bool IsRunningFromPack();
    // An engine key code (the virtual key of most keys, kKeyCodeMouse... for the buttons).
    virtual bool IsKeyPressed(int32_t keyCode);
    // Per-user settings found by a key and a name; false when nothing could be stored or read
    // (out then unchanged).
    virtual bool SetRegistryValue(const String& key, const String& name, int32_t value);
    virtual bool SetRegistryValue(const String& key, const String& name, const String& value);
    virtual bool GetRegistryValue(const String& key, const String& name, String& out);
    // A value the installer left under the executable's install key; false (out unchanged) when
    // the key or the value is missing or the value is longer than the engine reads.
    virtual bool GetInstallValue(const String& name, String& out);
    virtual bool UnlockAchievement(const String& name);
    virtual void ResetStatsAndAchievements(bool achievementsToo);
    virtual void GetAchievements(const Ptr<ScriptObject>& thread);
    virtual void StartExternalPlatforms();
    virtual void ShowAchievementsUI();
    virtual void SetUserContext(const String& state, const String& context);
    // The file-system roots start-up mounts: user (0), game data (2), project (1), tool (3).
    // Null here.
    virtual void GetUserDirectory(std::unique_ptr<FileSys_Directory>& out);
    virtual void GetGameDataDirectory(std::unique_ptr<FileSys_Directory>& out);
    virtual void GetProjectDirectory(std::unique_ptr<FileSys_Directory>& out);
    virtual void GetToolDirectory(std::unique_ptr<FileSys_Directory>& out);
    virtual bool BeginSaveGame();
    virtual bool EndSaveGame();
    virtual void StoreGamePrefs(PropertySet* gamePrefs);
    virtual void DebugPrintAt(float x, float y, float scale, int32_t color, const char* text);
    virtual void DebugOutput(const char* text);
    virtual int32_t ReportAssert(const char* title, int32_t value1, int32_t value2, const char* text);
    // At the end of LoadPlatformPrefs, whether or not the file loaded.
    virtual void OnPlatformPrefsLoaded(Handle<PropertySet>& prefs);

    // Makes the platform object (a Platform_PC on the start folder: the game's data folder, or
    // the working folder when empty) and then its job manager, with one worker per processor
    // it reports. Nothing happens while a platform exists.
    static void Create(const String& startFolder = String());
    // Deletes the platform object.
    static void Destroy();

    static int32_t GetPlatformKind() { return ePlatformKind_PC; }
    // "english", "french", "italian", "german", "spanish", "japanese", "dutch", "simple
    // chinese", "korean" for 0 to 8; "english" for any other index.
    static String GetLanguageNameForIndex(int32_t index);

    // Reads "prefs_platform.prop" through the object cache into the platform preferences
    // (unchanged when it cannot be loaded), logs the outcome and calls OnPlatformPrefsLoaded.
    static void LoadPlatformPrefs();
    // The platform preferences; every construction of a platform resets them.
    static int32_t GetSaveGameSize();
    static String GetSaveGameFilePrefix();
    // For a language index 0 to 8; empty outside.
    static String GetSaveGameTitle(int32_t languageIndex);
    static String GetSaveGameSubtitle(int32_t languageIndex);
    static String GetSaveGameDescription(int32_t languageIndex);
    static bool GetRequireSignIn();
    static Handle<Z4Texture> GetResetTexture();

    // Formats into 1024 bytes (longer output is cut) and hands the text to the platform's
    // DebugOutput; to the debug output itself when there is no platform.
    static void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Ends the console's unfinished line, so that it is delivered whole before anything else.
    static void CompleteConsoleLine();
    // Completes the console's line and ends the process at once with the exit code: the end of a
    // fatal error and of the assertion box.
    [[noreturn]] static void EndProcess(int exitCode);

    // Shared with the archives and streams the engine hands it to and with their job sets:
    // destroying the platform lets go of it, and the last of them destroys it.
    const std::shared_ptr<JobManager_Async>& GetJobManager() const { return mpJobManager; }

private:
    std::shared_ptr<JobManager_Async> mpJobManager;
};

// The platform object; null outside Platform::Create .. Platform::Destroy.
Platform* GetPlatform();
