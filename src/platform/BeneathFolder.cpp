#include "platform/BeneathFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace BeneathFolder {

HeldDescriptor::~HeldDescriptor() {
    if (mFd >= 0) {
        const int saved = errno;
        close(mFd);
        errno = saved;
    }
}

namespace {

// One switch for the process: tests take the step-by-step walk that kernels without openat2
// take.
std::atomic<bool> gbForceWalk{false};

bool IsBadComponent(std::string_view part) {
    return part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos;
}

bool CheckName(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') {
        errno = EINVAL;
        return false;
    }
    for (std::size_t at = 0; at <= relative.size();) {
        std::size_t end = relative.find('/', at);
        if (end == std::string_view::npos)
            end = relative.size();
        if (IsBadComponent(relative.substr(at, end - at))) {
            errno = EINVAL;
            return false;
        }
        at = end + 1;
    }
    return true;
}

int OpenFolder(std::string_view folder) {
    const std::string path(folder);
    return open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// -1 (ENOSYS) when the kernel has no openat2.
int OpenAt2(int folder, const std::string& relative, int flags, int mode) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<unsigned long long>(mode) : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd;
    do
        fd = syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    while (fd < 0 && errno == EAGAIN); // a rename elsewhere in the kernel: try again
    return static_cast<int>(fd);
}

bool KernelHasOpenAt2() {
    static const bool has = [] {
        const int fd = OpenAt2(AT_FDCWD, ".", O_PATH | O_DIRECTORY, 0);
        if (fd >= 0)
            close(fd);
        return fd >= 0 || errno != ENOSYS;
    }();
    return has;
}

// Each folder of the name opened from the one before with O_NOFOLLOW, then the last component.
int Walk(int folder, std::string_view relative, int flags, int mode) {
    int current = dup(folder);
    if (current < 0)
        return -1;
    std::size_t at = 0;
    for (std::size_t slash; (slash = relative.find('/', at)) != std::string_view::npos; at = slash + 1) {
        const std::string part(relative.substr(at, slash - at));
        const int next = openat(current, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        close(current);
        if (next < 0) {
            // A link met as a folder fails with ENOTDIR under O_NOFOLLOW | O_DIRECTORY.
            errno = saved == ENOTDIR ? ELOOP : saved;
            return -1;
        }
        current = next;
    }
    const std::string last(relative.substr(at));
    const int fd = openat(current, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    int saved = errno;
    struct stat info;
    // As above for a last component opened as a folder: a link is ELOOP, as openat2 says.
    if (fd < 0 && saved == ENOTDIR && (flags & O_DIRECTORY) != 0 &&
        fstatat(current, last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        saved = ELOOP;
    close(current);
    errno = saved;
    return fd;
}

int OpenUnder(int folder, std::string_view relative, int flags, int mode) {
    if (!gbForceWalk.load(std::memory_order_relaxed) && KernelHasOpenAt2()) {
        const int fd = OpenAt2(folder, std::string(relative), flags, mode);
        if (fd >= 0 || errno != ENOSYS)
            return fd;
    }
    return Walk(folder, relative, flags, mode);
}

// The folder that holds the name's last component, opened beneath the folder; *last is that
// component.
int OpenParent(int folder, std::string_view relative, std::string* last) {
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos) {
        *last = std::string(relative);
        return dup(folder);
    }
    *last = std::string(relative.substr(slash + 1));
    return OpenUnder(folder, relative.substr(0, slash), O_PATH | O_DIRECTORY, 0);
}

} // namespace

int Open(std::string_view folder, std::string_view relative, int flags, int mode) {
    if (!CheckName(relative))
        return -1;
    const HeldDescriptor root(OpenFolder(folder));
    if (root.mFd < 0)
        return -1;
    return OpenUnder(root.mFd, relative, flags, mode);
}

namespace {

// Runs an operation on the name's last component from its parent folder's descriptor.
template <typename Operation> bool AtParent(std::string_view folder, std::string_view relative, Operation operation) {
    if (!CheckName(relative))
        return false;
    const HeldDescriptor root(OpenFolder(folder));
    if (root.mFd < 0)
        return false;
    std::string last;
    const HeldDescriptor parent(OpenParent(root.mFd, relative, &last));
    return parent.mFd >= 0 && operation(parent.mFd, last.c_str());
}

} // namespace

bool Unlink(std::string_view folder, std::string_view relative) {
    return AtParent(folder, relative, [](int parent, const char* last) { return unlinkat(parent, last, 0) == 0; });
}

bool Rename(std::string_view fromFolder, std::string_view fromRelative, std::string_view toFolder,
            std::string_view toRelative, unsigned flags) {
    if (!CheckName(fromRelative) || !CheckName(toRelative))
        return false;
    const HeldDescriptor fromRoot(OpenFolder(fromFolder));
    if (fromRoot.mFd < 0)
        return false;
    const HeldDescriptor toRoot(OpenFolder(toFolder));
    if (toRoot.mFd < 0)
        return false;
    std::string fromLast;
    std::string toLast;
    const HeldDescriptor from(OpenParent(fromRoot.mFd, fromRelative, &fromLast));
    if (from.mFd < 0)
        return false;
    const HeldDescriptor to(OpenParent(toRoot.mFd, toRelative, &toLast));
    return to.mFd >= 0 && renameat2(from.mFd, fromLast.c_str(), to.mFd, toLast.c_str(), flags) == 0;
}

bool MakeFolder(std::string_view folder, std::string_view relative, int mode) {
    return AtParent(folder, relative, [mode](int parent, const char* last) {
        return mkdirat(parent, last, static_cast<mode_t>(mode)) == 0;
    });
}

namespace {

bool RealPathOf(const std::string& path, std::string* real) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    *real = resolved;
    std::free(resolved);
    return true;
}

} // namespace

bool Locate(std::string_view bound, std::string_view diskPath, bool followLast, Place* place) {
    std::string path(diskPath);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::string_view last =
        slash == std::string::npos ? std::string_view() : std::string_view(path).substr(slash + 1);
    if (path.empty() || path.front() != '/' || IsBadComponent(last)) {
        errno = EINVAL;
        return false;
    }
    std::string realBound;
    if (!RealPathOf(std::string(bound), &realBound))
        return false;
    std::string real;
    if (!followLast || !RealPathOf(path, &real)) {
        if (followLast && errno != ENOENT)
            return false;
        // A new name, or one whose link is not followed: its folder's real place and the name.
        std::string realFolder;
        if (!RealPathOf(slash == 0 ? std::string("/") : path.substr(0, slash), &realFolder))
            return false;
        real = realFolder == "/" ? "/" + std::string(last) : realFolder + "/" + std::string(last);
    }
    const std::size_t start = realBound == "/" ? 1 : realBound.size() + 1;
    if (real.size() <= start || real.compare(0, realBound.size(), realBound) != 0 || real[start - 1] != '/') {
        errno = EXDEV;
        return false;
    }
    place->mFolder = std::move(realBound);
    place->mRelative = real.substr(start);
    return true;
}

bool HasResolveBeneath() {
    return KernelHasOpenAt2();
}

void ForceWalkForTesting(bool walk) {
    gbForceWalk.store(walk, std::memory_order_relaxed);
}

} // namespace BeneathFolder
