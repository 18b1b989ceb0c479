#include "app/Platform_PC.h"

#include "app/AppHooks.h"
#include "app/GameEngine.h"
#include "app/WindowsSystemInfo.h"
#include "core/Console.h"
#include "platform/DebugOutput.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBox.h"
#include "platform/PathResolver.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformPath.h"
#include "platform/ProcessorInfo.h"
#include "platform/SystemLocale.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "resources/DirectoryWin32.h"

#include <cstdio>
#include <string>

namespace {

// Captured at the first start of the process; a restart keeps it.
String gStartupDirectory;

String WithSeparator(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return String(path);
}

std::unique_ptr<FileSys_Directory> DirectoryOn(const String& path, bool refresh, uint32_t flags) {
    auto directory = std::make_unique<DirectoryWin32>();
    directory->Init(path, refresh, flags);
    return directory;
}

// The folder name the user folder is called by: one plain name, nothing that could reach
// another folder or be shared by every game.
bool IsSafeFolderName(const std::string& name) {
    return !name.empty() && name != "." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The text as C text: up to its first zero byte.
std::string CText(const String& text) {
    return std::string(text.c_str());
}

std::string ExecutableFileName() {
    return std::string(PlatformPath::FileNamePart(GameEngine::GetExecutablePath()));
}

// Makes parent/folderName/ (and parent when missing): true, with *path ending in '/', when it is
// a folder afterwards. A folder that is there but read-only is still the user's: what it holds
// is found, and writes fail as they do.
bool MakeUserFolder(const std::string& parent, const std::string& folderName, std::string* path) {
    const std::string folder = parent + "/" + folderName;
    if (!KnownFolders::MakeFolders(folder))
        return false;
    *path = folder + "/";
    return true;
}

// A folder of that name below folder, in any case; false when there is none.
bool FindSubfolder(const std::string& folder, const char* name, std::string* path) {
    return PathResolver::ResolveOnce(folder, name, PathResolver::eForReading, path) && PlatformDisk::IsDirectory(*path);
}

} // namespace

Platform_PC::Platform_PC(const String& startFolder) {
    if (!GameEngine::IsRestartRequested() || gStartupDirectory.empty()) {
        gStartupDirectory = WithSeparator(std::string(startFolder.c_str()));
    }
    mBaseDirectory = gStartupDirectory;
}

Platform_PC::~Platform_PC() {
    if (const auto shutdown = GetAppHooks().mpShutdownAchievements; shutdown != nullptr)
        shutdown();
}

bool Platform_PC::UnlockAchievement(const String& name) {
    const auto unlock = GetAppHooks().mpUnlockAchievement;
    return unlock != nullptr && unlock(name.c_str());
}

void Platform_PC::ResetStatsAndAchievements(bool achievementsToo) {
    if (const auto reset = GetAppHooks().mpResetAchievementStats; reset != nullptr)
        reset(achievementsToo);
}

void Platform_PC::StartExternalPlatforms() {
    if (const auto start = GetAppHooks().mpStartAchievements; start != nullptr)
        start();
}

const String& Platform_PC::GetStartupDirectory() {
    return gStartupDirectory;
}

void Platform_PC::GetProcessorCount(int32_t& out) {
    out = ProcessorInfo::GetProcessorCount();
}

bool Platform_PC::IsInternetAvailable() {
    return false;
}

bool Platform_PC::OpenURL(const String& /*target*/) {
    return false;
}

void Platform_PC::RequestRestart() {
    GameEngine::RequestRestart();
}

String Platform_PC::GetFatalErrorText(int32_t code) {
    switch (code) {
    case 1:
        return "Could not initialize Direct3D.\nMake sure you have current video drivers and\nclose any other "
               "applications that might be running.\nYou will need a video card that supports at least pixel "
               "shader version 1.4.\n";
    case 2:
        return "Could not initialize Audio Hardware.\nMake sure you have current audio drivers and\nclose any other "
               "applications that might be running.\n";
    case 3:
        return "Could not load game data!\nMake sure you are running the application from the\ndirectory it was "
               "installed to.\n";
    default: {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "Unknown error has occured: %d", code);
        return String(buffer);
    }
    }
}

void Platform_PC::FatalError(int32_t code) {
    const String text = GetFatalErrorText(code);
    MessageBox::Show(text.c_str(), "Error", Win32::kMbTaskModal | Win32::kMbOk);
    MessageBox::Show("Unfortunately, this error cannot be recovered.", "Error", Win32::kMbTaskModal);
    EndProcess(1);
}

void Platform_PC::GetOSDescription(String& out) {
    String text;
    GetOSDescriptionText(text);
    out = text;
}

void Platform_PC::GetCPUDescription(String& out) {
    String text;
    GetProcessorName(text);
    out = text;
}

void Platform_PC::GetGPUDescription(String& out) {
    String text;
    GetGraphicsAdapterDescription(text);
    out = text;
}

int32_t Platform_PC::GetSystemLanguage() {
    switch (SystemLocale::GetUserPrimaryLanguage()) {
    case Win32::kLangGerman:
        return 3;
    case Win32::kLangSpanish:
        return 4;
    case Win32::kLangFrench:
        return 1;
    case Win32::kLangItalian:
        return 2;
    default:
        return 0;
    }
}

void Platform_PC::GetLanguageName(String& out) {
    out.clear();
    const std::string key = ExecutableFileName();
    if (!mSettings.HasInstallKey(key)) {
        out = GetLanguageNameForIndex(GetSystemLanguage());
        return;
    }
    std::string language;
    if (mSettings.GetInstallValue(key, "Language", &language) && language.size() <= kMaxInstallValueLength)
        out = String(std::string(language.c_str()));
}

bool Platform_PC::VerifyParentalAccess() {
    return true;
}

bool Platform_PC::IsKeyPressed(int32_t keyCode) {
    const int32_t virtualKey = KeyCodeToVirtualKey(keyCode);
    return virtualKey != 0 && WindowSystem::Get().GetAsyncKeyState(virtualKey) != 0;
}

bool Platform_PC::SetRegistryValue(const String& key, const String& name, int32_t value) {
    return SetRegistryValue(key, name, String(std::to_string(value)));
}

bool Platform_PC::SetRegistryValue(const String& key, const String& name, const String& value) {
    return mSettings.SetValue(CText(key), CText(name), CText(value));
}

bool Platform_PC::GetRegistryValue(const String& key, const String& name, String& out) {
    std::string value;
    if (!mSettings.GetValue(CText(key), CText(name), &value))
        return false;
    out = String(std::string(value.c_str()));
    return true;
}

bool Platform_PC::GetInstallValue(const String& name, String& out) {
    std::string value;
    if (!mSettings.GetInstallValue(ExecutableFileName(), CText(name), &value) || value.size() > kMaxInstallValueLength)
        return false;
    out = String(std::string(value.c_str()));
    return true;
}

void Platform_PC::GetUserDirectory(std::unique_ptr<FileSys_Directory>& out) {
    out.reset();
    // The install's starter keeps its files beside it.
    if (std::string(GameEngine::GetExecutablePath()) == "autorun.exe") {
        out = DirectoryOn(mBaseDirectory, false, FileSys_Directory::kFlagUserStorage);
        return;
    }
    std::string folderName(PlatformPath::FileNamePart(PlatformPath::NormalizeAbsolute(CText(mBaseDirectory))));
    std::string installName;
    if (mSettings.GetInstallValue(ExecutableFileName(), "SaveGameFolderName", &installName) &&
        installName.size() <= kMaxInstallValueLength && IsSafeFolderName(installName))
        folderName = installName;

    std::string path;
    std::string documents;
    if ((KnownFolders::GetDocumentsFolder(false, &documents) || KnownFolders::GetDocumentsFolder(true, &documents)) &&
        MakeUserFolder(documents + "/" + kUserFolderName, folderName, &path)) {
        out = DirectoryOn(String(path), false, FileSys_Directory::kFlagUserStorage);
        return;
    }
    // Never the game's own folder: the user's files would mix with the game's, and a game
    // installed for everyone would share them. The freedesktop data folder instead.
    std::string data;
    bool found = KnownFolders::GetDataFolder(&data) && MakeUserFolder(data + "/" + kDataFolderName, folderName, &path);
    std::string home;
    if (!found && KnownFolders::GetHomeFolder(&home))
        found = MakeUserFolder((home == "/" ? "" : home) + "/.local/share/" + kDataFolderName, folderName, &path);
    if (!found) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: neither the documents folder nor the data folder of the user can hold the user's files; "
                   "preferences and saved games are not kept\n");
        return;
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "The documents folder cannot be used; the user folder is \"%s\"\n",
               path.c_str());
    out = DirectoryOn(String(path), false, FileSys_Directory::kFlagUserStorage);
}

void Platform_PC::GetGameDataDirectory(std::unique_ptr<FileSys_Directory>& out) {
    out.reset();
    const std::string base = CText(mBaseDirectory);
    if (!PlatformDisk::CanList(base))
        return;
    std::string data = base;
    std::string pack;
    if (FindSubfolder(base, "Pack", &pack)) {
        pack += '/';
        std::string defaultFolder;
        if (FindSubfolder(pack, "default", &defaultFolder)) {
            mBaseDirectory = String(pack);
            data = defaultFolder + '/';
        } else {
            data = pack;
        }
    }
    mbRunningFromPack = true;
    out = DirectoryOn(String(data), true, FileSys_Directory::kFlagRemovableMedia);
}

void Platform_PC::GetProjectDirectory(std::unique_ptr<FileSys_Directory>& out) {
    out = DirectoryOn(mBaseDirectory, false, 0);
}

void Platform_PC::GetToolDirectory(std::unique_ptr<FileSys_Directory>& out) {
    out = DirectoryOn(gStartupDirectory, false, 0);
}

void Platform_PC::DebugOutput(const char* text) {
    ::DebugOutput::Write(text);
}

int32_t Platform_PC::ReportAssert(const char* title, int32_t value1, int32_t value2, const char* text) {
    return ShowAssertBox(title, value1, value2, text);
}
