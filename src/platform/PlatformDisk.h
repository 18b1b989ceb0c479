#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files and folders on disk by path: existence, access bits, the read-only state, copying,
// deleting and making folders, shaped like the calls the engine's folder code was written
// against. Paths are disk paths with '/' used as given (no case folding, no containment: names
// from data go through PathResolver first). Every failure records its code for the calling
// thread (WindowsError::GetLast). Safe from any thread.
//
// The old system's read-only attribute is the owner's write permission here: a file without it
// is not writable, cannot be deleted and cannot be copied over, whoever runs the program.
namespace PlatformDisk {

// Records the code for a system call on path that failed with errno error. A missing name
// whose folder is missing too is kErrorPathNotFound, as the old system told them apart.
void RecordError(int error, std::string_view path);

// False with kErrorFileNotFound or kErrorPathNotFound when nothing of that name exists.
bool Exists(std::string_view path);
// True for a folder (symbolic links followed); false for a file or a missing path.
bool IsDirectory(std::string_view path);
// True when the folder can be listed and what it holds reached; otherwise false with the
// system's code: kErrorAccessDenied when a permission is missing, kErrorPathNotFound when it
// is no folder.
bool CanList(std::string_view folder);

// Access bits: kAccessReadable when the path exists and can be read, plus kAccessWritable when
// it can be written and is not read-only. 0 for a missing path.
enum AccessBits { kAccessWritable = 0x1, kAccessReadable = 0x2 };
int GetAccess(std::string_view path);

// The permission modes of the old C runtime's chmod: without kModeWrite the path becomes
// read-only (no write permission for anyone); with it the owner may write again. kModeRead
// makes sure the owner may read. Other bits are ignored.
enum AccessMode { kModeWrite = 0x80, kModeRead = 0x100 };
bool SetAccess(std::string_view path, int mode);

// The operations below that end in Beneath take an absolute path inside a bound folder and act
// on it where it lies now (BeneathFolder::Locate: the folders' links resolved, which must stay
// inside the bound) from the bound's descriptor, following no link: a path that leads out of the
// bound, or a link swapped into it after it was placed, fails with kErrorLeadsOutside and
// changes nothing outside. So a name from data or scripts never writes outside the folder it is
// written in, whatever another program does to the links in it meanwhile.

// SetAccess of the file the path leads to (a last link followed when it stays inside); a file
// with other names (hard links) is refused with kErrorHardLinked: its mode is theirs too.
bool SetAccessBeneath(std::string_view bound, std::string_view path, int mode);

// Copies a file's bytes, permissions and last-write time to target. The copy is written to a
// temporary file beside the target and renamed over it when complete, so a failed copy leaves
// the old target intact and no partial file. Fails with kErrorFileExists when failIfExists and
// the target exists, with kErrorAccessDenied when the target is a folder or read-only or the
// source is a folder.
bool CopyFile(std::string_view source, std::string_view target, bool failIfExists);
// The same with the temporary file made, renamed and removed beneath the bound; the source is
// read by its path.
bool CopyFileBeneath(std::string_view bound, std::string_view source, std::string_view target, bool failIfExists);

// The path with every symbolic link, "." and ".." resolved (realpath): where the system really
// opens it. False with the recorded code when a component is missing (a link that leads
// nowhere included) or cannot be examined.
bool RealPath(std::string_view path, std::string* real);
// Whether the path's last component is a symbolic link (whether or not it leads anywhere).
bool IsSymbolicLink(std::string_view path);

// Deletes a file (a symbolic link itself, not its target). A folder or a read-only file is
// refused with kErrorAccessDenied.
bool DeleteFile(std::string_view path);
bool DeleteFileBeneath(std::string_view bound, std::string_view path);

// Makes one folder: kErrorAlreadyExists when the name exists, kErrorPathNotFound when its
// parent does not.
bool MakeDirectory(std::string_view path);
bool MakeDirectoryBeneath(std::string_view bound, std::string_view path);

// Makes every missing folder of path below root, outermost first, each in the one before it
// opened beneath the root (as the Beneath operations above). The root itself must exist and is
// never made; a path outside root (compared exactly, '\\' taken as '/') or with a ".."
// component below it is refused with kErrorAccessDenied. A file standing where a folder belongs
// fails with kErrorAlreadyExists, an existing folder that is a symbolic link leading out of
// root, or a link swapped in on the way, with kErrorAccessDenied. True when path exists as a
// folder afterwards.
bool MakeDirectories(std::string_view root, std::string_view path);

// Deletes everything inside folder and keeps the folder itself, empty. Refused: an empty path
// (kErrorInvalidParameter), a missing folder (kErrorPathNotFound), the file-system root and any
// folder that is not one of the allowed roots or inside one after symbolic links and ".." are
// resolved (kErrorAccessDenied); the folder is opened beneath that root following no link.
// Symbolic links inside are deleted, never followed; folders of
// another file system mounted inside and folders nested deeper than kMaxDeleteDepth are left in
// place. Goes on past a failure and answers false with the first failure's code.
constexpr int kMaxDeleteDepth = 128;
bool DeleteContents(std::string_view folder, const std::vector<std::string>& allowedRoots);

} // namespace PlatformDisk
