#pragma once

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

// A descriptor (O_CLOEXEC added) for the file under the folder, opened with open(2)'s flags and
// mode; -1 with errno on failure. The caller closes it.
int Open(std::string_view folder, std::string_view relative, int flags, int mode);
// unlink(2) of the name under the folder (the last component is never followed).
bool Unlink(std::string_view folder, std::string_view relative);
// rename(2) from one name under a folder to one under another (or the same) folder.
bool Rename(std::string_view fromFolder, std::string_view fromRelative, std::string_view toFolder,
            std::string_view toRelative);
// Whether the kernel resolves names with openat2 (the walk is used otherwise).
bool HasResolveBeneath();
// Tests: the walk even where openat2 is there.
void ForceWalkForTesting(bool walk);

} // namespace BeneathFolder
