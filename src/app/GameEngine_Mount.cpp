// Mounting the game data: the data folder, its "Localized" folder, global archives, archives
// and zip files; and switching localisations on and off.
#include "app/Application.h"
#include "app/GameEngine.h"
#include "core/Console.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/PlatformDisk.h"
#include "resources/DirectoryWin32.h"
#include "resources/DirectoryZip.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"

#include <memory>
#include <string>

namespace {

constexpr int kRootGameData = 2;

String LocalizedPath() {
    FileSysBase* fileSystem = FileSysBase::Get();
    return fileSystem != nullptr ? fileSystem->GetDirectoryPath(kRootGameData) + "Localized\\" : String();
}

// One line per archive and zip file mounted below the directory, with the files it holds, so
// the log shows what the game data consists of.
void LogMountedFiles(FileSys_Directory* directory) {
    for (int i = 0; i < directory->GetChildCount(); ++i) {
        FileSys_Directory* child = directory->GetChild(i);
        const char* kind = nullptr;
        int count = 0;
        if (auto* archive = dynamic_cast<KRArchive*>(child)) {
            // Its own entries: a name lookup also reaches those of its global parent.
            kind = "archive";
            count = archive->GetEntryCount();
        } else if (dynamic_cast<DirectoryZip*>(child) != nullptr) {
            kind = "zip file";
            Set<String> names;
            child->CollectFileNames(names, "*");
            count = static_cast<int>(names.size());
        }
        if (kind != nullptr) {
            // An archive's path ends in a separator after its file name.
            String path = child->GetPath();
            if (!path.empty() && (path.back() == '\\' || path.back() == '/'))
                path.pop_back();
            ConsoleLog(1, nullptr, "Mounted %s \"%s\" (%d files)\n", kind, path.c_str(), count);
        }
        LogMountedFiles(child);
    }
}

} // namespace

bool GameEngine::MountGameData(const String& dataFolder) {
    Application* app = Application::Get();
    if (app == nullptr)
        return false;
    FileSysBase* fileSystem = app->mpFileSystem.get();

    const std::string diskFolder =
        dataFolder.empty() ? PlatformCurrentDirectory::Get() : PlatformCurrentDirectory::MakeAbsolute(dataFolder);
    if (!PlatformDisk::IsDirectory(diskFolder)) {
        ConsoleLog(0, nullptr, "Error: the game data folder \"%s\" does not exist or is not a folder\n",
                   diskFolder.c_str());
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
    for (const String& name : names) {
        FileSys_Directory* folder = localized->FindDirectory(localizedPath + name + "\\");
        if (folder != nullptr && folder != localized) {
            folder->SetDisabled(false, true, String());
            folder->MountArchives();
            ConsoleLog(1, nullptr, "Enabled localization: \"%s\"\n", name.c_str());
        } else {
            ConsoleLog(1, nullptr, "Failed to enable localization: \"%s\"\n", name.c_str());
        }
    }
}
