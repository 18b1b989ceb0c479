// The file-system roots the platform gives besides the game data and the user folder: tool (3)
// and project (1).
#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/Platform.h"
#include "core/Console.h"
#include "platform/PathResolver.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"

#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kRootTool = 3;

// Without a "Pack" folder the start folder is the game data itself, which MountGameData mounts
// with its sub-folders: mounting the same folder first would keep that mount out.
bool HoldsPack(FileSys_Directory* folder) {
    std::string pack;
    return PathResolver::ResolveOnce(PlatformPath::ToDiskSeparators(folder->GetPath()), "Pack",
                                     PathResolver::eForReading, &pack) &&
           PlatformDisk::IsDirectory(pack);
}

} // namespace

void GameEngine::MountToolDirectory() {
    Application* app = Application::Get();
    Platform* platform = GetPlatform();
    if (app == nullptr || platform == nullptr)
        return;
    std::unique_ptr<FileSys_Directory> directory;
    platform->GetToolDirectory(directory);
    if (directory == nullptr)
        return;
    FileSysBase* fileSystem = app->mpFileSystem.get();
    FileSys_Directory* tool = app->AddMountedRoot(std::move(directory));
    if (HoldsPack(tool))
        fileSystem->AddDirectory(tool, true);
    fileSystem->SetDirectory(kRootTool, tool);
    fileSystem->SetCurrentDirectoryDirect(tool);
}

bool GameEngine::MountProjectDirectory() {
    Application* app = Application::Get();
    Platform* platform = GetPlatform();
    if (app == nullptr || platform == nullptr)
        return false;
    std::unique_ptr<FileSys_Directory> directory;
    platform->GetProjectDirectory(directory);
    if (directory == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: the platform gives no project folder; the engine cannot start\n");
        return false;
    }
    FileSysBase* fileSystem = app->mpFileSystem.get();
    FileSys_Directory* project = app->AddMountedRoot(std::move(directory));
    fileSystem->SetDirectory(FileSysBase::kRootProject, project);
    // The game data folder itself when there is no "Pack": mounted already, so not again.
    fileSystem->AddDirectory(project, false);
    return true;
}
