#include "platform/PlatformDisk.h"

#include "platform/BeneathFolder.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformDisk {

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr uint32_t kCopyBufferSize = 64 * 1024;
// Room left for the temporary name's decoration within the 255 bytes a name may have.
constexpr std::size_t kMaxTempBaseName = 200;

std::string NormalizeDiskPath(std::string_view path) {
    std::string result = PlatformPath::ToDiskSeparators(path);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & S_IWUSR) == 0;
}

// Keeps the first failure of a walk that goes on past failures.
void KeepFirst(uint32_t* first, uint32_t code) {
    if (*first == WindowsError::kErrorSuccess)
        *first = code;
}

// Empties the folder open as folderFd (which it takes over), depth levels below the folder
// the caller named.
void ClearFolder(int folderFd, dev_t device, int depth, uint32_t* firstError) {
    DIR* dir = fdopendir(folderFd);
    if (dir == nullptr) {
        KeepFirst(firstError, WindowsError::FromErrno(errno));
        close(folderFd);
        return;
    }
    // Names are collected first: deleting while reading may make a listing skip entries.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    const int fd = dirfd(dir);
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) // gone already: that is what was asked
                KeepFirst(firstError, WindowsError::FromErrno(errno));
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (info.st_dev != device) {
                KeepFirst(firstError, WindowsError::kErrorAccessDenied);
                continue;
            }
            if (depth + 1 >= kMaxDeleteDepth) {
                KeepFirst(firstError, WindowsError::kErrorFilenameTooLong);
                continue;
            }
            const int childFd = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                KeepFirst(firstError, WindowsError::FromErrno(errno));
                continue;
            }
            ClearFolder(childFd, device, depth + 1, firstError);
            if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                KeepFirst(firstError, WindowsError::FromErrno(errno));
        } else if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            KeepFirst(firstError, WindowsError::FromErrno(errno));
        }
    }
    closedir(dir);
}

// The canonical form of a path (links and ".." resolved), or empty when it does not exist.
std::string Canonical(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result(resolved);
    free(resolved);
    return result;
}

bool IsInsideOrSame(const std::string& path, const std::string& root) {
    if (root.empty() || root == "/")
        return false;
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

using BeneathFolder::HeldDescriptor;

// A failure of an operation beneath a bound folder: a link on the way (ELOOP) or a place out of
// the bound (EXDEV) is named as that.
void RecordErrorBeneath(int error, std::string_view path) {
    if (error == ELOOP || error == EXDEV)
        WindowsError::SetLast(WindowsError::kErrorLeadsOutside);
    else
        RecordError(error, path);
}

// The entry at a path inside the bound as it is now, its last component followed only when asked;
// a descriptor for its path alone (-1 with errno).
int OpenEntryBeneath(std::string_view bound, const std::string& path, bool followLast) {
    BeneathFolder::Place place;
    if (!BeneathFolder::Locate(bound, path, followLast, &place))
        return -1;
    return BeneathFolder::Open(place.mFolder, place.mRelative, O_PATH | O_NOFOLLOW, 0);
}

// Where a copy writes: by path, or beneath a bound folder when one is given.
class CopyTarget {
public:
    explicit CopyTarget(const std::string_view* bound) : mpBound(bound) {}

    // stat(2) of the target, its last component followed.
    bool Stat(const std::string& path, struct stat* info) const {
        if (mpBound == nullptr)
            return stat(path.c_str(), info) == 0;
        const HeldDescriptor fd(OpenEntryBeneath(*mpBound, path, true));
        return fd.mFd >= 0 && fstat(fd.mFd, info) == 0;
    }
    // A new temporary file beside the target; *temp gets its path. -1 with errno.
    int CreateTemporary(const std::string& target, std::string* temp) const {
        std::string base(PlatformPath::FolderPart(target));
        base += '.';
        base += PlatformPath::FileNamePart(target).substr(0, kMaxTempBaseName);
        base += ".copy-";
        if (mpBound == nullptr) {
            *temp = base + "XXXXXX";
            return mkostemp(temp->data(), O_CLOEXEC);
        }
        static thread_local std::mt19937 random{std::random_device{}()};
        BeneathFolder::Place place;
        for (int attempt = 0; attempt < 16; ++attempt) {
            *temp = base + std::to_string(random() % 1000000000u);
            if (!BeneathFolder::Locate(*mpBound, *temp, false, &place))
                return -1;
            const int fd = BeneathFolder::Open(place.mFolder, place.mRelative, O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        return -1;
    }
    // rename(2) with renameat2's flags; errno as the system's.
    bool Rename(const std::string& from, const std::string& to, unsigned flags) const {
        if (mpBound == nullptr)
            return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0;
        BeneathFolder::Place source;
        BeneathFolder::Place target;
        return BeneathFolder::Locate(*mpBound, from, false, &source) &&
               BeneathFolder::Locate(*mpBound, to, false, &target) &&
               BeneathFolder::Rename(source.mFolder, source.mRelative, target.mFolder, target.mRelative, flags);
    }
    void Remove(const std::string& path) const {
        BeneathFolder::Place place;
        if (mpBound == nullptr)
            unlink(path.c_str());
        else if (BeneathFolder::Locate(*mpBound, path, false, &place))
            BeneathFolder::Unlink(place.mFolder, place.mRelative);
    }
    void RecordFailure(int error, std::string_view path) const {
        if (mpBound == nullptr)
            RecordError(error, path);
        else
            RecordErrorBeneath(error, path);
    }

private:
    const std::string_view* mpBound;
};

bool CopyFileTo(std::string_view source, std::string_view target, bool failIfExists, const CopyTarget& side);

// The permissions a file of this mode takes for the access asked: the owner's read and write
// bits added, every write bit taken away for a read-only file.
mode_t AccessPermissions(mode_t current, int mode) {
    mode_t permissions = current & 07777;
    if ((mode & kModeWrite) != 0)
        permissions |= S_IWUSR;
    else
        permissions &= ~kAnyWrite;
    if ((mode & kModeRead) != 0)
        permissions |= S_IRUSR;
    return permissions;
}

} // namespace

void RecordError(int error, std::string_view path) {
    if (error != ENOENT) {
        WindowsError::SetLast(error == ENOTDIR ? WindowsError::kErrorPathNotFound : WindowsError::FromErrno(error));
        return;
    }
    const std::string folder = NormalizeDiskPath(PlatformPath::FolderPart(PlatformPath::ToDiskSeparators(path)));
    struct stat info;
    if (!folder.empty() && (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return;
    }
    WindowsError::SetLast(WindowsError::kErrorFileNotFound);
}

bool Exists(std::string_view path) {
    const std::string diskPath(path);
    struct stat info;
    if (stat(diskPath.c_str(), &info) != 0) {
        RecordError(errno, diskPath);
        return false;
    }
    return true;
}

bool IsDirectory(std::string_view path) {
    const std::string diskPath(path);
    struct stat info;
    if (stat(diskPath.c_str(), &info) != 0) {
        RecordError(errno, diskPath);
        return false;
    }
    return S_ISDIR(info.st_mode);
}

bool CanList(std::string_view folder) {
    const std::string diskPath(folder);
    DIR* dir = opendir(diskPath.c_str());
    if (dir == nullptr) {
        RecordError(errno, diskPath);
        return false;
    }
    closedir(dir);
    // Listing needs the read permission; reaching what is listed needs the search one.
    struct stat info;
    if (stat((diskPath + "/.").c_str(), &info) != 0) {
        RecordError(errno, diskPath);
        return false;
    }
    return true;
}

int GetAccess(std::string_view path) {
    const std::string diskPath(path);
    struct stat info;
    if (stat(diskPath.c_str(), &info) != 0) {
        RecordError(errno, diskPath);
        return 0;
    }
    int bits = 0;
    if (access(diskPath.c_str(), R_OK) == 0)
        bits |= kAccessReadable;
    // access() alone would call a read-only file writable for the superuser.
    if (!IsReadOnly(info) && access(diskPath.c_str(), W_OK) == 0)
        bits |= kAccessWritable;
    return bits;
}

bool SetAccess(std::string_view path, int mode) {
    const std::string diskPath(path);
    struct stat info;
    if (stat(diskPath.c_str(), &info) != 0) {
        RecordError(errno, diskPath);
        return false;
    }
    const mode_t permissions = AccessPermissions(info.st_mode, mode);
    if (chmod(diskPath.c_str(), permissions) != 0) {
        RecordError(errno, diskPath);
        return false;
    }
    return true;
}

bool CopyFile(std::string_view source, std::string_view target, bool failIfExists) {
    return CopyFileTo(source, target, failIfExists, CopyTarget(nullptr));
}

bool CopyFileBeneath(std::string_view bound, std::string_view source, std::string_view target, bool failIfExists) {
    return CopyFileTo(source, target, failIfExists, CopyTarget(&bound));
}

namespace {

bool CopyFileTo(std::string_view source, std::string_view target, bool failIfExists, const CopyTarget& side) {
    const std::string sourcePath(source);
    const std::string targetPath(target);
    struct stat targetInfo;
    if (side.Stat(targetPath, &targetInfo)) {
        if (failIfExists) {
            WindowsError::SetLast(WindowsError::kErrorFileExists);
            return false;
        }
        if (S_ISDIR(targetInfo.st_mode) || IsReadOnly(targetInfo)) {
            WindowsError::SetLast(WindowsError::kErrorAccessDenied);
            return false;
        }
    }
    const PlatformFile::Handle in = PlatformFile::Open(sourcePath.c_str(), PlatformFile::eModeRead);
    if (in == PlatformFile::kNoHandle)
        return false;
    struct stat sourceInfo;
    if (fstat(in, &sourceInfo) != 0) {
        RecordError(errno, sourcePath);
        PlatformFile::Close(in);
        return false;
    }

    std::string temp;
    const PlatformFile::Handle out = side.CreateTemporary(targetPath, &temp);
    if (out < 0) {
        side.RecordFailure(errno, targetPath);
        PlatformFile::Close(in);
        return false;
    }

    // The first failure's code: later clean-up calls must not replace it.
    uint32_t error = WindowsError::kErrorSuccess;
    auto fail = [&error] {
        const uint32_t code = WindowsError::GetLast();
        KeepFirst(&error, code != WindowsError::kErrorSuccess ? code : WindowsError::kErrorInvalidFunction);
    };
    std::vector<char> buffer(kCopyBufferSize);
    for (;;) {
        uint32_t read = 0;
        if (!PlatformFile::Read(in, buffer.data(), kCopyBufferSize, &read)) {
            fail();
            break;
        }
        if (read == 0)
            break;
        if (!PlatformFile::Write(out, buffer.data(), read, nullptr)) {
            fail();
            break;
        }
    }
    if (error == WindowsError::kErrorSuccess) {
        // The copy keeps the source's permissions and last-write time, as the old copy did.
        const timespec times[2] = {{0, UTIME_NOW}, sourceInfo.st_mtim};
        if (fchmod(out, sourceInfo.st_mode & 07777) != 0 || futimens(out, times) != 0) {
            RecordError(errno, targetPath);
            fail();
        }
    }
    if (error == WindowsError::kErrorSuccess && !PlatformFile::Flush(out))
        fail();
    PlatformFile::Close(in);
    if (!PlatformFile::Close(out))
        fail();
    if (error == WindowsError::kErrorSuccess) {
        if (!failIfExists) {
            if (!side.Rename(temp, targetPath, 0)) {
                side.RecordFailure(errno, targetPath);
                fail();
            }
        } else if (!side.Rename(temp, targetPath, RENAME_NOREPLACE)) {
            // Another writer may have made the target since the check above. A file system that
            // cannot refuse to replace leaves only that check.
            if (errno != EINVAL) {
                KeepFirst(&error, errno == EEXIST ? WindowsError::kErrorFileExists : WindowsError::FromErrno(errno));
            } else if (!side.Rename(temp, targetPath, 0)) {
                side.RecordFailure(errno, targetPath);
                fail();
            }
        }
    }
    if (error == WindowsError::kErrorSuccess)
        return true;
    side.Remove(temp);
    WindowsError::SetLast(error);
    return false;
}

} // namespace

bool RealPath(std::string_view path, std::string* real) {
    const std::string diskPath(path);
    char* resolved = realpath(diskPath.c_str(), nullptr);
    if (resolved == nullptr) {
        RecordError(errno, diskPath);
        return false;
    }
    *real = resolved;
    std::free(resolved);
    return true;
}

bool IsSymbolicLink(std::string_view path) {
    const std::string diskPath(path);
    struct stat info;
    return lstat(diskPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool DeleteFile(std::string_view path) {
    const std::string diskPath(path);
    struct stat info;
    if (lstat(diskPath.c_str(), &info) != 0) {
        RecordError(errno, diskPath);
        return false;
    }
    if (S_ISDIR(info.st_mode) || (!S_ISLNK(info.st_mode) && IsReadOnly(info))) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    return PlatformFile::Delete(diskPath.c_str());
}

bool DeleteFileBeneath(std::string_view bound, std::string_view path) {
    const std::string diskPath(path);
    BeneathFolder::Place place;
    if (!BeneathFolder::Locate(bound, diskPath, false, &place)) {
        RecordErrorBeneath(errno, diskPath);
        return false;
    }
    const HeldDescriptor entry(BeneathFolder::Open(place.mFolder, place.mRelative, O_PATH | O_NOFOLLOW, 0));
    struct stat info;
    if (entry.mFd < 0 || fstat(entry.mFd, &info) != 0) {
        RecordErrorBeneath(errno, diskPath);
        return false;
    }
    if (S_ISDIR(info.st_mode) || (!S_ISLNK(info.st_mode) && IsReadOnly(info))) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    if (!BeneathFolder::Unlink(place.mFolder, place.mRelative)) {
        RecordErrorBeneath(errno, diskPath);
        return false;
    }
    return true;
}

bool SetAccessBeneath(std::string_view bound, std::string_view path, int mode) {
    const std::string diskPath(path);
    const HeldDescriptor entry(OpenEntryBeneath(bound, diskPath, true));
    struct stat info;
    if (entry.mFd < 0 || fstat(entry.mFd, &info) != 0) {
        RecordErrorBeneath(errno, diskPath);
        return false;
    }
    // The mode belongs to the file, not the name: other names elsewhere would change with it.
    if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
        WindowsError::SetLast(WindowsError::kErrorHardLinked);
        return false;
    }
    const mode_t permissions = AccessPermissions(info.st_mode, mode);
    // A descriptor opened for its path alone changes the mode through its entry under /proc.
    const std::string self = "/proc/self/fd/" + std::to_string(entry.mFd);
    if (chmod(self.c_str(), permissions) != 0) {
        RecordError(errno, diskPath);
        return false;
    }
    return true;
}

bool MakeDirectoryBeneath(std::string_view bound, std::string_view path) {
    const std::string diskPath(path);
    BeneathFolder::Place place;
    if (!BeneathFolder::Locate(bound, diskPath, false, &place) ||
        !BeneathFolder::MakeFolder(place.mFolder, place.mRelative, 0777)) {
        RecordErrorBeneath(errno, diskPath);
        return false;
    }
    return true;
}

bool MakeDirectory(std::string_view path) {
    const std::string diskPath(path);
    if (mkdir(diskPath.c_str(), 0777) != 0) {
        RecordError(errno, diskPath);
        return false;
    }
    return true;
}

bool MakeDirectories(std::string_view root, std::string_view path) {
    const std::string rootPath = NormalizeDiskPath(root);
    const std::string fullPath = NormalizeDiskPath(path);
    if (rootPath.empty() || fullPath.compare(0, rootPath.size(), rootPath) != 0) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    std::string_view rest = std::string_view(fullPath).substr(rootPath.size());
    if (!rest.empty() && rest.front() != '/' && rootPath != "/") {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied); // "/games/xy" is not below "/games/x"
        return false;
    }
    if (!PlatformPath::IsContainedName(rest.empty() || rest.front() != '/' ? rest : rest.substr(1))) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    if (!IsDirectory(rootPath)) {
        WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return false;
    }
    // Each folder is made in the one before it, opened from the root's descriptor without
    // following a link: a link swapped in on the way makes the rest fail instead of leading out.
    std::string current = rootPath;
    for (std::string_view component : PlatformPath::SplitComponents(rest)) {
        if (current.back() != '/')
            current += '/';
        current += component;
        BeneathFolder::Place place;
        if (BeneathFolder::Locate(rootPath, current, false, &place) &&
            BeneathFolder::MakeFolder(place.mFolder, place.mRelative, 0777))
            continue;
        int error = errno;
        if (error == EEXIST) {
            // A folder that is a link must lead inside the root: folders are made below it.
            const HeldDescriptor existing(OpenEntryBeneath(rootPath, current, true));
            struct stat info;
            if (existing.mFd >= 0 && fstat(existing.mFd, &info) == 0 && S_ISDIR(info.st_mode))
                continue;
            if (existing.mFd >= 0) {
                WindowsError::SetLast(WindowsError::kErrorAlreadyExists);
                return false;
            }
            error = errno;
        }
        if (error == ELOOP || error == EXDEV) {
            WindowsError::SetLast(WindowsError::kErrorAccessDenied);
            return false;
        }
        RecordError(error, current);
        return false;
    }
    return true;
}

bool DeleteContents(std::string_view folder, const std::vector<std::string>& allowedRoots) {
    if (folder.empty()) {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return false;
    }
    const std::string diskPath = NormalizeDiskPath(folder);
    if (diskPath == "/") {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    const std::string canonical = Canonical(diskPath);
    if (canonical.empty()) {
        const int error = errno;
        WindowsError::SetLast(error == ENOENT || error == ENOTDIR ? WindowsError::kErrorPathNotFound
                                                                  : WindowsError::FromErrno(error));
        return false;
    }
    std::string allowedRoot;
    for (const std::string& root : allowedRoots) {
        const std::string realRoot = root.empty() ? std::string() : Canonical(NormalizeDiskPath(root));
        if (IsInsideOrSame(canonical, realRoot)) {
            allowedRoot = realRoot;
            break;
        }
    }
    if (allowedRoot.empty() || canonical == "/") {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    // Opened from the root's descriptor following no link: one swapped in since the check
    // cannot turn the deletion on a folder elsewhere.
    const int fd = canonical == allowedRoot
                       ? open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                       : BeneathFolder::Open(allowedRoot, std::string_view(canonical).substr(allowedRoot.size() + 1),
                                             O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) {
        RecordError(errno, canonical);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        RecordError(errno, canonical);
        close(fd);
        return false;
    }
    uint32_t firstError = WindowsError::kErrorSuccess;
    ClearFolder(fd, info.st_dev, 0, &firstError);
    if (firstError != WindowsError::kErrorSuccess) {
        WindowsError::SetLast(firstError);
        return false;
    }
    return true;
}

} // namespace PlatformDisk
