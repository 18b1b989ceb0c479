// Where a path that a script names may lead: reads inside the roots, writes in the user folder.
#include "platform/PathResolver.h"
#include "platform/PlatformPath.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"

#include <atomic>
#include <initializer_list>

namespace {

std::atomic<bool> gbScriptToolMode{false};

} // namespace

void FileSysBase::SetScriptToolMode(bool on) {
    gbScriptToolMode.store(on);
}

bool FileSysBase::IsScriptToolMode() {
    return gbScriptToolMode.load();
}

bool FileSysBase::ResolveScriptPath(const String& path, ScriptPathUse use, std::string* diskPath, String* why) const {
    const std::string_view name(path.data(), path.size());
    if (name.empty() || !PlatformPath::IsContainedName(name)) {
        *why = "the path must be relative, without a drive or \"..\"";
        return false;
    }
    PathResolver& resolver = DirectoryWin32::GetResolver();
    bool anyRoot = false;
    if (use == eScriptPathRead) {
        for (int root : {kRootUser, kRootProject, kRootGameData, kRootTool}) {
            const std::string folder = GetRootDiskPath(root);
            if (folder.empty())
                continue;
            anyRoot = true;
            if (resolver.Resolve(folder, name, PathResolver::eForReading, diskPath))
                return true;
        }
        *why = anyRoot ? "No such file or directory" : "no folder is mounted to read from";
        return false;
    }
    const bool toolMode = IsScriptToolMode();
    for (int root : {kRootUser, kRootGameData}) {
        if (root == kRootGameData && !toolMode)
            break;
        const std::string folder = GetRootDiskPath(root);
        if (folder.empty())
            continue;
        anyRoot = true;
        if (resolver.Resolve(folder, name, PathResolver::eForWriting, diskPath))
            return true;
    }
    *why = anyRoot ? "No such file or directory" : "there is no user folder to write in";
    return false;
}
