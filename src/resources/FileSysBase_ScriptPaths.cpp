// Where a path that a script names may lead: reads inside the roots, writes in the user folder.
#include "platform/DirectorySearch.h"
#include "platform/PathResolver.h"
#include "platform/PlatformDisk.h"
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

bool FileSysBase::CheckScriptName(const String& name, bool creating, String* why) {
    const std::string_view text(name.data(), name.size());
    if (!PlatformPath::IsContainedName(text)) {
        *why = "the path must be relative, without a drive or \"..\"";
        return false;
    }
    if (creating && text.find_first_of("*?") != std::string_view::npos) {
        *why = "a new file's name cannot hold '*' or '?'";
        return false;
    }
    return true;
}

bool FileSysBase::IsScriptWritableDirectory(FileSys_Directory* directory) const {
    // Only folders on disk can be written; archives and zips never are.
    auto* folder = dynamic_cast<DirectoryWin32*>(directory);
    if (folder == nullptr)
        return false;
    const std::string disk = folder->GetDiskFolder();
    for (int root : {kRootUser, kRootGameData}) {
        if (root == kRootGameData && !IsScriptToolMode())
            break;
        const std::string base = GetRootDiskPath(root);
        std::string_view rest;
        if (!base.empty() && PlatformPath::StripRoot(base, disk, &rest) && PlatformPath::IsContainedName(rest))
            return true;
    }
    return false;
}

std::string FileSysBase::GetScriptWriteRoot() const {
    std::string root = GetRootDiskPath(kRootUser);
    if (root.empty() && IsScriptToolMode())
        root = GetRootDiskPath(kRootGameData);
    return root;
}

namespace {

// The install tree's roots: what the game was installed with, never the user's folder.
constexpr int kInstallRoots[] = {FileSysBase::kRootGameData, FileSysBase::kRootProject};

} // namespace

bool FileSysBase::SetScriptWorkingFolder(const String& path, String* why) {
    const std::string_view name(path.data(), path.size());
    std::string target;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
        if (name.find('\0') != std::string_view::npos) {
            *why = "the path holds a NUL byte";
            return false;
        }
        target = PlatformPath::NormalizeAbsolute(name);
    } else {
        if (!PlatformPath::IsContainedName(name)) {
            *why = "the path must be relative, without a drive or \"..\"";
            return false;
        }
        const std::string base = GetScriptWorkingFolder();
        if (base.empty() || !DirectoryWin32::GetResolver().Resolve(base, name, PathResolver::eForReading, &target)) {
            *why = "No such file or directory";
            return false;
        }
    }
    bool inside = false;
    for (int root : kInstallRoots) {
        const std::string base = GetRootDiskPath(root);
        std::string_view rest;
        if (!base.empty() && PlatformPath::StripRoot(base, target, &rest) && PlatformPath::IsContainedName(rest))
            inside = true;
    }
    if (!inside) {
        *why = "only folders of the game's install tree can be entered";
        return false;
    }
    if (!PlatformDisk::IsDirectory(target)) {
        *why = "No such file or directory";
        return false;
    }
    mScriptWorkingFolder = target;
    return true;
}

std::string FileSysBase::GetScriptWorkingFolder() const {
    if (!mScriptWorkingFolder.empty()) {
        // A working folder whose root went away falls back with it.
        for (int root : kInstallRoots) {
            const std::string base = GetRootDiskPath(root);
            std::string_view rest;
            if (!base.empty() && PlatformPath::StripRoot(base, mScriptWorkingFolder, &rest))
                return mScriptWorkingFolder;
        }
    }
    return GetRootDiskPath(kRootGameData);
}

bool FileSysBase::ScriptWorkingPathExists(const String& path) const {
    const std::string_view name(path.data(), path.size());
    const std::string base = GetScriptWorkingFolder();
    if (name.empty() || base.empty() || !PlatformPath::IsContainedName(name))
        return false;
    DirectorySearch search;
    DirectoryEntry entry;
    const bool found = search.FirstUnder(DirectoryWin32::GetResolver(), base, name, &entry);
    search.Close();
    return found;
}
