// Mounting the game data: the data folder, its "Localized" folder, global archives, archives
// and zip files; and switching localisations on and off.
#include "app/AppHooks.h"
#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/Platform.h"
#include "core/Console.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"
#include "resources/DirectoryWin32.h"
#include "resources/DirectoryZip.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kOpenLocalizations = "Open Localizations";
constexpr const char* kGameLanguageDatabase = "Game Language Database";
// The extension of the language database type.
constexpr const char* kLanguageDatabaseExtension = "langdb";

String LocalizedPath() {
    FileSysBase* fileSystem = FileSysBase::Get();
    return fileSystem != nullptr ? fileSystem->GetDirectoryPath(FileSysBase::kRootGameData) + "Localized\\" : String();
}

// The "Localized" folder of the game data among the mounted directories; null without one.
FileSys_Directory* FindLocalized() {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || fileSystem->GetDirectory(FileSysBase::kRootGameData) == nullptr)
        return nullptr;
    return fileSystem->FindDirectory(LocalizedPath());
}

bool IsLanguageName(const String& name) {
    const auto isLanguage = GetAppHooks().mpIsLanguageName;
    return isLanguage != nullptr && isLanguage(name);
}

bool IsDlg20SystemEnabled() {
    const auto enabled = GetAppHooks().mpIsDlg20SystemEnabled;
    return enabled != nullptr && enabled();
}

bool EqualIgnoringCase(const String& a, const String& b) {
    return PlatformPath::ToLowerAscii(a) == PlatformPath::ToLowerAscii(b);
}

// Why a folder on disk cannot be listed, for a message; empty when it can be.
std::string ListingProblem(const std::string& diskFolder) {
    if (PlatformDisk::CanList(diskFolder))
        return std::string();
    const uint32_t code = WindowsError::GetLast();
    return code == WindowsError::kErrorAccessDenied ? "permission denied" : WindowsError::GetText(code);
}

std::string ListingProblem(FileSys_Directory* folder) {
    return ListingProblem(PlatformPath::ToDiskSeparators(folder->GetPath()));
}

// One line per archive and zip file mounted below the directory, with the files it holds, so
// the log shows what the game data consists of. One whose file could not be opened or read
// mounted empty: it is said to be skipped (its reader said why).
void LogMountedFiles(FileSys_Directory* directory) {
    for (int i = 0; i < directory->GetChildCount(); ++i) {
        FileSys_Directory* child = directory->GetChild(i);
        const char* kind = nullptr;
        bool open = false;
        int count = 0;
        if (auto* archive = dynamic_cast<KRArchive*>(child)) {
            // Its own entries: a name lookup also reaches those of its global parent.
            kind = "archive";
            open = archive->IsOpen();
            count = archive->GetEntryCount();
        } else if (auto* zip = dynamic_cast<DirectoryZip*>(child)) {
            kind = "zip file";
            open = zip->IsOpen();
            Set<String> names;
            child->CollectFileNames(names, "*");
            count = static_cast<int>(names.size());
        }
        if (kind != nullptr) {
            const String path = child->GetDisplayPath();
            if (open)
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Mounted %s \"%s\" (%d files)\n", kind, path.c_str(),
                           count);
            else
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Skipped %s \"%s\": it cannot be read\n", kind,
                           path.c_str());
        }
        LogMountedFiles(child);
    }
}

} // namespace

bool GameEngine::MountGameData(const String& startDirectory) {
    Application* app = Application::Get();
    Platform* platform = GetPlatform();
    if (app == nullptr || platform == nullptr)
        return false;
    FileSysBase* fileSystem = app->mpFileSystem.get();

    std::unique_ptr<FileSys_Directory> found;
    platform->GetGameDataDirectory(found);
    if (found == nullptr) {
        const std::string diskFolder(startDirectory.c_str());
        if (!PlatformDisk::IsDirectory(diskFolder))
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Error: the game data folder \"%s\" does not exist or is not a folder\n", diskFolder.c_str());
        else
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: the game data folder \"%s\" cannot be read: %s\n",
                       diskFolder.c_str(), ListingProblem(diskFolder).c_str());
        platform->FatalError(3);
        return false;
    }

    FileSys_Directory* data = app->AddMountedRoot(std::move(found));
    fileSystem->SetDirectory(FileSysBase::kRootGameData, data);
    fileSystem->AddDirectory(data, true);
    fileSystem->SetCurrentDirectoryByIndex(FileSysBase::kRootGameData);
    const String dataPath = data->GetPath();

    // A "global" folder makes the data a pack: its archives become the parents of the archives
    // named with their suffix. The refresh above mounted the folder as a plain sub-folder too;
    // it leaves the tree, so its archives are not mounted a second time, as plain ones.
    if (platform->IsRunningFromPack()) {
        if (FileSys_Directory* globalFolder = data->FindDirectory(dataPath + "global\\")) {
            app->mpGlobalArchives = KRArchive::InitGlobalArchives(dataPath);
            if (app->mpGlobalArchives != nullptr && globalFolder != data)
                data->RemoveChild(globalFolder);
        }
    }

    // Every localisation starts switched off; files directly inside "Localized" are found.
    if (FileSys_Directory* localized = data->FindDirectory(LocalizedPath())) {
        if (localized != data) {
            localized->SetDisabled(true, true, String());
            localized->SetDisabled(false, false, String());
            fileSystem->AddDirectory(localized, true);
        }
    }

    data->MountArchives();
    LogMountedFiles(data);
    Platform::LoadPlatformPrefs();
    return true;
}

void GameEngine::MountUserDirectory() {
    Application* app = Application::Get();
    Platform* platform = GetPlatform();
    if (app == nullptr || platform == nullptr)
        return;
    std::unique_ptr<FileSys_Directory> found;
    platform->GetUserDirectory(found);
    if (found == nullptr)
        return;
    FileSys_Directory* user = app->AddMountedRoot(std::move(found));
    FileSysBase* fileSystem = app->mpFileSystem.get();
    fileSystem->AddDirectory(user, true);
    fileSystem->SetDirectory(FileSysBase::kRootUser, user);
    user->MountArchives();
}

void GameEngine::EnableLocalizations(const Set<String>& names) {
    const String localizedPath = LocalizedPath();
    FileSys_Directory* localized = FindLocalized();
    if (localized == nullptr)
        return;
    localized->SetDisabled(true, true, String());
    localized->SetDisabled(false, false, String());
    // Sub-folders of a "Localized" folder that cannot be listed are unknown: say why.
    const std::string localizedProblem = ListingProblem(localized);
    for (const String& name : names) {
        FileSys_Directory* folder = localized->FindDirectory(localizedPath + name + "\\");
        if (folder == nullptr || folder == localized) {
            if (localizedProblem.empty())
                ConsoleLog(ConsoleLevel::kNotice, nullptr, "Failed to enable localization: \"%s\"\n", name.c_str());
            else
                ConsoleLog(ConsoleLevel::kNotice, nullptr,
                           "Failed to enable localization: \"%s\": the folder \"%s\" cannot be read: %s\n",
                           name.c_str(), localized->GetDisplayPath().c_str(), localizedProblem.c_str());
            continue;
        }
        if (const std::string problem = ListingProblem(folder); !problem.empty()) {
            ConsoleLog(ConsoleLevel::kNotice, nullptr,
                       "Failed to enable localization: \"%s\": the folder \"%s\" cannot be read: %s\n", name.c_str(),
                       folder->GetDisplayPath().c_str(), problem.c_str());
            continue;
        }
        folder->SetDisabled(false, true, String());
        folder->MountArchives();
        ConsoleLog(ConsoleLevel::kNotice, nullptr, "Enabled localization: \"%s\"\n", name.c_str());
    }
}

void GameEngine::SetLocalizationEnabled(String name, bool enabled) {
    PropertySet* prefs = GetLoadedPrefs();
    if (prefs == nullptr)
        return;
    Set<String> open;
    prefs->GetKeyValue<Set<String>>(Symbol(kOpenLocalizations), open, true);
    name.ToLower();
    if (enabled)
        open.insert(name);
    else
        open.erase(name);
    prefs->SetKeyValue<Set<String>>(Symbol(kOpenLocalizations), open, true);
}

bool GameEngine::IsLocalizationEnabled(const String& name) {
    String plain;
    for (char c : PlatformPath::FileNamePart(name)) {
        if (c != '\\' && c != '/')
            plain += c;
    }
    plain.ToLower();
    if (IsLanguageName(plain)) {
        const auto getLanguage = GetAppHooks().mpGetGameLanguage;
        return EqualIgnoringCase(plain, getLanguage != nullptr ? getLanguage() : String());
    }
    FileSys_Directory* localized = FindLocalized();
    if (localized == nullptr)
        return false;
    FileSys_Directory* folder = localized->FindDirectory(LocalizedPath() + plain + "\\");
    return folder != nullptr && folder != localized && !folder->IsDisabled();
}

void GameEngine::CollectLocalizations(Map<String, bool>& languages, Map<String, bool>& others) {
    FileSys_Directory* localized = FindLocalized();
    if (localized == nullptr)
        return;
    for (int i = 0; i < localized->GetChildCount(); ++i) {
        // Archives mounted inside are no localisations.
        auto* folder = dynamic_cast<DirectoryWin32*>(localized->GetChild(i));
        if (folder == nullptr)
            continue;
        std::string path(folder->GetPath());
        while (!path.empty() && PlatformPath::IsSeparator(path.back()))
            path.pop_back();
        String name{std::string(PlatformPath::FileNamePart(path))};
        name.ToLower();
        const bool enabled = IsLocalizationEnabled(name);
        (IsLanguageName(name) ? languages : others)[name] = enabled;
    }
}

void GameEngine::UpdateLanguageLocalizations() {
    PropertySet* prefs = GetLoadedPrefs();
    FileSysBase* fileSystem = FileSysBase::Get();
    if (prefs == nullptr || fileSystem == nullptr)
        return;
    Set<String> open;
    prefs->GetKeyValue<Set<String>>(Symbol(kOpenLocalizations), open, true);
    const AppHooks& hooks = GetAppHooks();
    if (IsDlg20SystemEnabled()) {
        const String language = hooks.mpGetGameLanguage != nullptr ? hooks.mpGetGameLanguage() : String();
        std::vector<String> others;
        for (const String& name : open) {
            if (hooks.mpIsLanguageLocalization != nullptr && hooks.mpIsLanguageLocalization(name) && name != language)
                others.push_back(name);
        }
        for (const String& name : others)
            open.erase(name);
    } else {
        String database;
        prefs->GetKeyValue<String>(Symbol(kGameLanguageDatabase), database, true);
        Set<String> files;
        fileSystem->CollectFileNames(files, String("*.") + kLanguageDatabaseExtension);
        for (const String& file : files) {
            const bool current = file == database;
            const String name = file.substr(0, file.rfind('.'));
            if (current)
                open.insert(name);
            else
                open.erase(name);
        }
    }
    for (const String& name : open)
        ConsoleLog(ConsoleLevel::kDetail, nullptr, "Open localization: %s\n", name.c_str());
    prefs->SetKeyValue<Set<String>>(Symbol(kOpenLocalizations), open, true);
}

void GameEngine::SelectSystemLanguageDatabase() {
    PropertySet* prefs = GetLoadedPrefs();
    Platform* platform = GetPlatform();
    if (prefs == nullptr || platform == nullptr)
        return;
    String language;
    platform->GetLanguageName(language);
    if (language.empty())
        return;
    const AppHooks& hooks = GetAppHooks();
    if (IsDlg20SystemEnabled()) {
        if (hooks.mpSetGameLanguage != nullptr)
            hooks.mpSetGameLanguage(language);
        return;
    }
    const String database = language + "." + kLanguageDatabaseExtension;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || !fileSystem->FileExists(database)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, unable to find language database \"%s\" to match system language setting \"%s\".\n",
                   database.c_str(), language.c_str());
        return;
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr,
               "Enabling language database \"%s\" to match system language setting \"%s\".\n", database.c_str(),
               language.c_str());
    if (hooks.mpSetGameLanguageDatabase != nullptr)
        hooks.mpSetGameLanguageDatabase(database);
    prefs->SetKeyValue<String>(Symbol(kGameLanguageDatabase), database, true);
    UpdateLanguageLocalizations();
}
