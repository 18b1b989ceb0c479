#include "platform/SingleInstanceLock.h"

#include "platform/KnownFolders.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxNamePart = 48;

std::string SafeNamePart(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, kMaxNamePart)) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        out += safe ? c : '_';
    }
    if (out.empty() || out.front() == '.')
        out.insert(out.begin(), '_');
    return out;
}

uint64_t Fnv1a64(std::string_view text) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The folder comes absolute and plain (PlatformCurrentDirectory::MakeAbsoluteFolder); links are
// resolved here, so two names of one folder share one lock.
std::string CanonicalFolder(std::string_view dataFolder) {
    const std::string folder(dataFolder);
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved) != nullptr)
        return resolved;
    return PlatformPath::NormalizeAbsolute(folder);
}

} // namespace

bool SingleInstanceLock::GetDefaultFolder(std::string* folder) {
    if (KnownFolders::GetRuntimeFolder(folder) && PlatformDisk::IsDirectory(*folder))
        return true;
    std::string cache;
    if (!KnownFolders::GetCacheFolder(&cache) || !KnownFolders::MakeFolders(cache))
        return false;
    *folder = cache;
    return true;
}

std::string SingleInstanceLock::LockFileName(std::string_view executableName, std::string_view dataFolder) {
    const std::string canonical = CanonicalFolder(dataFolder);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(canonical)));
    return SafeNamePart(PlatformPath::FileNamePart(executableName)) + "-" +
           SafeNamePart(PlatformPath::FileNamePart(canonical)) + "-" + hash + ".lock";
}

SingleInstanceLock::Result SingleInstanceLock::Acquire(const std::string& folder, std::string_view executableName,
                                                       std::string_view dataFolder) {
    Release();
    if (folder.empty()) {
        WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return eUnavailable;
    }
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + LockFileName(executableName, dataFolder);
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) {
        PlatformDisk::RecordError(errno, path);
        return eUnavailable;
    }
    while (flock(file, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        close(file);
        if (error == EWOULDBLOCK) {
            WindowsError::SetLast(WindowsError::kErrorAlreadyExists);
            return eHeldElsewhere;
        }
        PlatformDisk::RecordError(error, path);
        return eUnavailable;
    }
    // The holder's process id, a note for whoever looks at the file; the lock holds without it.
    char pid[32];
    const int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(file, 0) == 0) {
        [[maybe_unused]] const ssize_t written = write(file, pid, static_cast<size_t>(length));
    }
    mFile = file;
    mPath = path;
    return eAcquired;
}

SingleInstanceLock::Result SingleInstanceLock::Acquire(std::string_view executableName, std::string_view dataFolder) {
    std::string folder;
    if (!GetDefaultFolder(&folder)) {
        Release();
        return eUnavailable;
    }
    return Acquire(folder, executableName, dataFolder);
}

void SingleInstanceLock::Release() {
    if (mFile >= 0)
        close(mFile);
    mFile = -1;
    mPath.clear();
}
