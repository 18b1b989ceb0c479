#pragma once

#include "app/Platform.h"
#include "platform/SettingsStore.h"

// The engine's platform on this system. The start folder (the game's data folder) is taken once
// per process, at the first start; a restart keeps it. The folders follow from it:
// - game data: its "Pack" folder, or "Pack/default" when that exists (the base folder then
//   becomes "Pack"), as an installed game has them; without "Pack" the start folder itself, as
//   in games copied out of their installer. None when the start folder is missing or unreadable.
// - user: the documents folder's "Quillfen Games/<name>/", made when missing, where name is the
//   install value "SaveGameFolderName" or the base folder's last component. When the documents
//   folder cannot hold it, "quillfen/<name>/" in $XDG_DATA_HOME, else in the home folder's
//   ".local/share", with one line saying where; never the game's own folder (none at all,
//   with a line, when no folder can be written).
// - project: the base folder; tool: the start folder.
// Registry values are a SettingsStore; install values are read from it, never written.
class Platform_PC : public Platform {
public:
    static constexpr const char* kUserFolderName = "Quillfen Games";
    // Below the freedesktop data folder, where the user folder goes without a documents folder.
    static constexpr const char* kDataFolderName = "quillfen";
    // Install values longer than this are not taken: a value is read into 1024 bytes.
    static constexpr size_t kMaxInstallValueLength = 1022;

    // startFolder: the game's data folder, absolute and plain
    // (PlatformCurrentDirectory::MakeAbsoluteFolder), as the engine cycle passes it down.
    explicit Platform_PC(const String& startFolder = String());
    // Shuts the achievement bridge down.
    ~Platform_PC() override;

    void GetProcessorCount(int32_t& out) override;
    // Answers false and looks nothing up: the engine has no use for the network.
    bool IsInternetAvailable() override;
    // Answers false and opens nothing.
    bool OpenURL(const String& target) override;
    void RequestRestart() override;
    // The two boxes on the message-box sink, then the process ends with exit code 1.
    void FatalError(int32_t code) override;
    void GetOSDescription(String& out) override;
    void GetCPUDescription(String& out) override;
    void GetGPUDescription(String& out) override;
    // From the locale (LC_ALL, LC_MESSAGES, LANG): German 3, Spanish 4, French 1, Italian 2,
    // any other language 0.
    int32_t GetSystemLanguage() override;
    // The install value "Language" when the install key exists (empty without the value); the
    // system language's name when it does not.
    void GetLanguageName(String& out) override;
    // No parental controls here: always true.
    bool VerifyParentalAccess() override;
    bool IsRunningFromPack() override { return mbRunningFromPack; }
    bool IsKeyPressed(int32_t keyCode) override;
    bool SetRegistryValue(const String& key, const String& name, int32_t value) override;
    bool SetRegistryValue(const String& key, const String& name, const String& value) override;
    bool GetRegistryValue(const String& key, const String& name, String& out) override;
    bool GetInstallValue(const String& name, String& out) override;
    // Through the achievement bridge (AppHooks); false or nothing while it is not running.
    bool UnlockAchievement(const String& name) override;
    void ResetStatsAndAchievements(bool achievementsToo) override;
    // Asks for the bridge, which the next advancing frame brings up once. The thread is not
    // pinned to a processor: nothing here needs it.
    void StartExternalPlatforms() override;
    void GetUserDirectory(std::unique_ptr<FileSys_Directory>& out) override;
    void GetGameDataDirectory(std::unique_ptr<FileSys_Directory>& out) override;
    void GetProjectDirectory(std::unique_ptr<FileSys_Directory>& out) override;
    void GetToolDirectory(std::unique_ptr<FileSys_Directory>& out) override;
    void DebugOutput(const char* text) override;
    int32_t ReportAssert(const char* title, int32_t value1, int32_t value2, const char* text) override;

    // The fatal error's first text for a code.
    static String GetFatalErrorText(int32_t code);
    // The start folder of the process, ending in '/'.
    static const String& GetStartupDirectory();
    // The base folder: the start folder, or its "Pack" folder once the game data was found in
    // "Pack/default". Ends in '/'.
    const String& GetBaseDirectory() const { return mBaseDirectory; }
    SettingsStore& GetSettings() { return mSettings; }

private:
    String mBaseDirectory;
    bool mbRunningFromPack = false;
    SettingsStore mSettings;
};
