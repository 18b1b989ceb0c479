// Mounting the game data: the data folder, its "Localized" folder, global archives, archives
// and zip files; and switching localisations on and off.
#include "app/Application.h"
#include "app/GameEngine.h"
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

namespace {

constexpr int kRootGameData = 2;

String LocalizedPath() {
    FileSysBase* fileSystem = FileSysBase::Get();
    return fileSystem != nullptr ? fileSystem->GetDirectoryPath(kRootGameData) + "Localized\\" : String();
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
            const String path = GameEngine::GetDisplayPath(child);
            if (open)
                ConsoleLog(0, nullptr, "Mounted %s \"%s\" (%d files)\n", kind, path.c_str(), count);
            else
                ConsoleLog(0, nullptr, "Skipped %s \"%s\": it cannot be read\n", kind, path.c_str());
        }
        LogMountedFiles(child);
    }
}

// The absolute form of a folder given on the command line, with one '/' between components
// and none of "." : the form every path of the game data prints in.
std::string CleanFolderPath(const String& folder) {
    const std::string absolute =
        folder.empty() ? PlatformCurrentDirectory::Get() : PlatformCurrentDirectory::MakeAbsolute(folder);
    std::string clean;
    for (std::string_view component : PlatformPath::SplitComponents(absolute)) {
        clean += '/';
        clean += component;
    }
    return clean.empty() ? std::string("/") : clean;
}

} // namespace

bool GameEngine::MountGameData(const String& dataFolder) {
    Application* app = Application::Get();
    if (app == nullptr)
        return false;
    FileSysBase* fileSystem = app->mpFileSystem.get();

    const std::string diskFolder = CleanFolderPath(dataFolder);
    if (!PlatformDisk::IsDirectory(diskFolder)) {
        ConsoleLog(0, nullptr, "Error: the game data folder \"%s\" does not exist or is not a folder\n",
                   diskFolder.c_str());
        return false;
    }
    if (const std::string problem = ListingProblem(diskFolder); !problem.empty()) {
        ConsoleLog(0, nullptr, "Error: the game data folder \"%s\" cannot be read: %s\n", diskFolder.c_str(),
                   problem.c_str());
        return false;
    }

    FileSys_Directory* data = app->AddMountedRoot(std::make_unique<DirectoryWin32>(String(diskFolder), true));
    fileSystem->SetDirectory(kRootGameData, data);
    fileSystem->AddDirectory(data, true);
    fileSystem->SetCurrentDirectoryByIndex(kRootGameData);
    const String dataPath = data->GetPath();

    // A "global" folder makes the data a pack: its archives become the parents of the archives
    // named with their suffix. The refresh above mounted the folder as a plain sub-folder too;
    // it leaves the tree, so its archives are not mounted a second time, as plain ones.
    if (FileSys_Directory* globalFolder = data->FindDirectory(dataPath + "global\\")) {
        app->mpGlobalArchives = KRArchive::InitGlobalArchives(dataPath);
        if (app->mpGlobalArchives != nullptr && globalFolder != data)
            data->RemoveChild(globalFolder);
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
    return true;
}

void GameEngine::EnableLocalizations(const Set<String>& names) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr)
        return;
    const String localizedPath = LocalizedPath();
    FileSys_Directory* localized = fileSystem->FindDirectory(localizedPath);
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
                ConsoleLog(0, nullptr, "Failed to enable localization: \"%s\"\n", name.c_str());
            else
                ConsoleLog(0, nullptr, "Failed to enable localization: \"%s\": the folder \"%s\" cannot be read: %s\n",
                           name.c_str(), GameEngine::GetDisplayPath(localized).c_str(), localizedProblem.c_str());
            continue;
        }
        if (const std::string problem = ListingProblem(folder); !problem.empty()) {
            ConsoleLog(0, nullptr, "Failed to enable localization: \"%s\": the folder \"%s\" cannot be read: %s\n",
                       name.c_str(), GameEngine::GetDisplayPath(folder).c_str(), problem.c_str());
            continue;
        }
        folder->SetDisabled(false, true, String());
        folder->MountArchives();
        ConsoleLog(0, nullptr, "Enabled localization: \"%s\"\n", name.c_str());
    }
}
