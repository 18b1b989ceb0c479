#pragma once

#include <string>
#include <string_view>

// Opens, removes and renames a file by a name relative to a folder, without following any
// symbolic link on the way: the folder is opened once (its own path may hold links) and the name
// is resolved from that descriptor, so a link swapped into the name between a caller's check and
// the operation makes it fail instead of leading elsewhere. With the kernel's openat2 and
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where it has them, else a walk component by component
// with O_NOFOLLOW. The relative name has '/' separators and no "." or ".." component; such a
// name, an empty one and any link in it fail with errno set (ELOOP for a link, EXDEV for a name
// leading out, EINVAL for a bad name). Safe from any thread.
namespace BeneathFolder {

// Closes a descriptor when it goes, keeping errno for the caller's report.
struct HeldDescriptor {
    explicit HeldDescriptor(int fd) : mFd(fd) {}
    ~HeldDescriptor();
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;
    int mFd;
};

// A descriptor (O_CLOEXEC added) for the file under the folder, opened with open(2)'s flags and
// mode; -1 with errno on failure. The caller closes it.
int Open(std::string_view folder, std::string_view relative, int flags, int mode);
// unlink(2) of the name under the folder (the last component is never followed).
bool Unlink(std::string_view folder, std::string_view relative);
// renameat2(2) from one name under a folder to one under another (or the same) folder; flags
// as renameat2's (RENAME_NOREPLACE).
bool Rename(std::string_view fromFolder, std::string_view fromRelative, std::string_view toFolder,
            std::string_view toRelative, unsigned flags = 0);
// mkdir(2) of the name under the folder.
bool MakeFolder(std::string_view folder, std::string_view relative, int mode);

// Where an absolute disk path lies below a bound folder, as the system finds it now: the
// bound's real path and the path's real form below it, for the operations above. Every link is
// resolved, the last component's only with followLast; a missing last component is kept as
// given. The bound's own path may hold links. False with errno: EXDEV when the path leads out of
// the bound or is the bound itself, ENOENT when its folder is missing, EINVAL for a path without
// a last component.
struct Place {
    std::string mFolder;
    std::string mRelative;
};
bool Locate(std::string_view bound, std::string_view diskPath, bool followLast, Place* place);
// Whether the kernel resolves names with openat2 (the walk is used otherwise).
bool HasResolveBeneath();
// Tests: the walk even where openat2 is there.
void ForceWalkForTesting(bool walk);

} // namespace BeneathFolder
