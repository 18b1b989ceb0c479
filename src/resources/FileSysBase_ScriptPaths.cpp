// Where a path that a script names may lead: reads inside the roots, writes in the user folder.
#include "core/Console.h"
#include "platform/BeneathFolder.h"
#include "platform/DirectorySearch.h"
#include "platform/PathResolver.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformPath.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"

#include <atomic>
#include <cerrno>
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

namespace {

constexpr const char* kLinkLeadsOut = "it leads through a symbolic link outside the folders scripts may use";
constexpr const char* kEngineOwnedFile = "the user's preference file is written by the engine only";

void ReportLinkRefused(std::string_view name) {
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
               "The script path \"%.*s\" leads through a symbolic link outside the folders scripts may use; it is "
               "refused\n",
               static_cast<int>(name.size()), name.data());
}

std::string WithoutTrailingSlash(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

} // namespace

const char* FileSysBase::CheckScriptWritePath(const std::string& diskPath) const {
    // Where the system really writes: the folder with every link resolved, and the target of a
    // last component that is a link (one that leads nowhere would be made where it points).
    std::string realFolder;
    if (!PlatformDisk::RealPath(WithoutTrailingSlash(PlatformPath::FolderPart(diskPath)), &realFolder))
        return kLinkLeadsOut;
    const bool link = PlatformDisk::IsSymbolicLink(diskPath);
    std::string realTarget = realFolder + "/" + std::string(PlatformPath::FileNamePart(diskPath));
    if (link && !PlatformDisk::RealPath(diskPath, &realTarget))
        return kLinkLeadsOut;
    for (int root : {kRootUser, kRootGameData}) {
        if (root == kRootGameData && !IsScriptToolMode())
            break;
        const std::string folder = GetRootDiskPath(root);
        std::string realRoot;
        if (folder.empty() || !PlatformDisk::RealPath(folder, &realRoot))
            continue;
        if (!PlatformPath::IsInsideFolder(realRoot, realFolder) || !PlatformPath::IsInsideFolder(realRoot, realTarget))
            continue;
        // The engine writes the user's preferences itself, keeping what only the user may set.
        if (root == kRootUser && PlatformPath::FolderPart(realTarget).size() == realRoot.size() + 1 &&
            PlatformPath::ToLowerAscii(PlatformPath::FileNamePart(realTarget)) == kUserPrefsFileName)
            return kEngineOwnedFile;
        return nullptr;
    }
    return kLinkLeadsOut;
}

bool FileSysBase::ResolveScriptPath(const String& path, ScriptPathUse use, std::string* diskPath, String* why) const {
    const std::string_view name(path.data(), path.size());
    if (name.empty() || !PlatformPath::IsContainedName(name)) {
        *why = "the path must be relative, without a drive or \"..\"";
        return false;
    }
    PathResolver& resolver = DirectoryWin32::GetResolver();
    bool anyRoot = false;
    bool linkRefused = false;
    if (use == eScriptPathRead) {
        for (int root : {kRootUser, kRootProject, kRootGameData, kRootTool}) {
            const std::string folder = GetRootDiskPath(root);
            if (folder.empty())
                continue;
            anyRoot = true;
            if (resolver.Resolve(folder, name, PathResolver::eForReading, diskPath))
                return true;
            linkRefused = linkRefused || PathResolver::WasLinkRefused();
        }
        if (linkRefused)
            ReportLinkRefused(name);
        *why = linkRefused ? kLinkLeadsOut
               : anyRoot   ? "No such file or directory"
                           : "no folder is mounted to read from";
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
        if (resolver.Resolve(folder, name, PathResolver::eForWriting, diskPath)) {
            // A link inside the roots may still lead out of the folder scripts write in.
            const char* refusal = CheckScriptWritePath(*diskPath);
            if (refusal == nullptr)
                return true;
            if (refusal == kEngineOwnedFile) {
                *why = refusal;
                return false;
            }
            linkRefused = true;
            continue;
        }
        linkRefused = linkRefused || PathResolver::WasLinkRefused();
    }
    if (linkRefused)
        ReportLinkRefused(name);
    *why = linkRefused ? kLinkLeadsOut : anyRoot ? "No such file or directory" : "there is no user folder to write in";
    return false;
}

namespace {

// Where a script path lies now: its real root and the rest below it.
struct ScriptPlace {
    std::string mRoot;
    std::string mRelative;
};

// The real form of a resolved disk path and the root it lies in, by the rules of
// ResolveScriptPath; false with errno.
bool PlaceScriptPath(const FileSysBase& files, const std::string& diskPath, FileSysBase::ScriptPathUse use,
                     ScriptPlace* place) {
    std::string real;
    if (!PlatformDisk::RealPath(diskPath, &real)) {
        // A new name: its folder's real form and the name itself (a link there is refused by
        // the open, which follows none).
        std::string realFolder;
        if (!PlatformDisk::RealPath(WithoutTrailingSlash(PlatformPath::FolderPart(diskPath)), &realFolder)) {
            errno = ENOENT;
            return false;
        }
        real = realFolder + "/" + std::string(PlatformPath::FileNamePart(diskPath));
    }
    const bool write = use == FileSysBase::eScriptPathWrite;
    for (int root :
         {FileSysBase::kRootUser, FileSysBase::kRootProject, FileSysBase::kRootGameData, FileSysBase::kRootTool}) {
        if (write && root != FileSysBase::kRootUser &&
            (root != FileSysBase::kRootGameData || !FileSysBase::IsScriptToolMode()))
            continue;
        const std::string folder = files.GetRootDiskPath(root);
        std::string realRoot;
        if (folder.empty() || !PlatformDisk::RealPath(folder, &realRoot) || real.size() <= realRoot.size() + 1 ||
            !PlatformPath::IsInsideFolder(realRoot, real))
            continue;
        place->mRelative = real.substr(realRoot == "/" ? 1 : realRoot.size() + 1);
        if (write && root == FileSysBase::kRootUser && place->mRelative.find('/') == std::string::npos &&
            PlatformPath::ToLowerAscii(place->mRelative) == FileSysBase::kUserPrefsFileName)
            break; // the engine's own file
        place->mRoot = realRoot;
        return true;
    }
    errno = EACCES;
    return false;
}

} // namespace

int FileSysBase::OpenScriptFile(const std::string& diskPath, ScriptPathUse use, int flags, int mode) const {
    ScriptPlace place;
    if (!PlaceScriptPath(*this, diskPath, use, &place))
        return -1;
    return BeneathFolder::Open(place.mRoot, place.mRelative, flags, mode);
}

bool FileSysBase::RemoveScriptFile(const std::string& diskPath) const {
    ScriptPlace place;
    if (!PlaceScriptPath(*this, diskPath, eScriptPathWrite, &place))
        return false;
    return BeneathFolder::Unlink(place.mRoot, place.mRelative);
}

bool FileSysBase::RenameScriptFile(const std::string& fromDiskPath, const std::string& toDiskPath) const {
    ScriptPlace from;
    ScriptPlace to;
    if (!PlaceScriptPath(*this, fromDiskPath, eScriptPathWrite, &from) ||
        !PlaceScriptPath(*this, toDiskPath, eScriptPathWrite, &to))
        return false;
    return BeneathFolder::Rename(from.mRoot, from.mRelative, to.mRoot, to.mRelative);
}

bool FileSysBase::CheckScriptWriteTarget(FileSys_Directory* holder, const String& name, String* why) const {
    auto* folder = dynamic_cast<DirectoryWin32*>(holder);
    if (folder == nullptr)
        return true; // archives and zip files are never written by scripts
    std::string disk;
    if (!DirectoryWin32::GetResolver().Resolve(folder->GetDiskFolder(), std::string_view(name.data(), name.size()),
                                               PathResolver::eForWriting, &disk) &&
        !PathResolver::WasLinkRefused())
        return true; // a name that is not there: the operation itself fails and says so
    const char* refusal = disk.empty() ? kLinkLeadsOut : CheckScriptWritePath(disk);
    if (refusal == nullptr)
        return true;
    if (refusal == kLinkLeadsOut)
        ReportLinkRefused(std::string_view(name.data(), name.size()));
    *why = refusal;
    return false;
}

bool FileSysBase::IsInUserFolder(FileSys_Directory* directory) const {
    const std::string user = GetRootDiskPath(kRootUser);
    for (FileSys_Directory* level = directory; level != nullptr; level = level->GetParent()) {
        if (level == GetDirectory(kRootUser) || level->IsUserStorage())
            return true;
        std::string_view rest;
        if (auto* folder = dynamic_cast<DirectoryWin32*>(level);
            folder != nullptr && !user.empty() && PlatformPath::StripRoot(user, folder->GetDiskFolder(), &rest))
            return true;
    }
    return false;
}

namespace {

FileSys_Directory* FindOutsideUserFolder(const FileSysBase& files, FileSys_Directory* directory, const String& name) {
    if (directory->IsDisabled() || files.IsInUserFolder(directory))
        return nullptr;
    // Archives and zip files answer for themselves and what they hold.
    if (dynamic_cast<DirectoryWin32*>(directory) == nullptr)
        return directory->FindDirectoryForFile(name);
    if (directory->HasFile(name))
        return directory;
    for (int i = 0; i < directory->GetChildCount(); ++i) {
        if (FileSys_Directory* holder = FindOutsideUserFolder(files, directory->GetChild(i), name))
            return holder;
    }
    return nullptr;
}

} // namespace

FileSys_Directory* FileSysBase::FindGameDirectoryForFile(const String& name) {
    const PathResolver::SyncScope scope(DirectoryWin32::GetResolver());
    FileSys_Directory* holder = nullptr;
    for (FileSys_Directory* mounted = GetMountedHead(); mounted != nullptr && holder == nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted))
        holder = FindOutsideUserFolder(*this, mounted, name);
    return holder;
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
