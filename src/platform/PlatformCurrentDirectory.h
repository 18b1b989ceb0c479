#pragma once

#include <string>
#include <string_view>

// The calling thread's current folder, kept apart from the process working directory, which
// the program never changes (it is shared by every thread, and the sound threads open files
// while the main thread moves between folders). A thread starts in the working directory the
// process had when the thread first asked.
namespace PlatformCurrentDirectory {

// Makes folder (a disk path, '\\' taken as '/'; a relative one is taken from the current
// folder) the calling thread's current folder. It must exist and be a folder; otherwise false
// with kErrorPathNotFound (or the system's code) and nothing changes.
bool Set(std::string_view folder);

// The calling thread's current folder: an absolute disk path without a trailing '/'.
std::string Get();

// An absolute disk path for path: as it is when it starts with '/', else below the calling
// thread's current folder. '\\' is taken as '/'; nothing is checked on disk.
std::string MakeAbsolute(std::string_view path);

// A folder as the user names it (the game's data folder) in the one form the engine passes
// down: MakeAbsolute of it, the current folder when empty, in PlatformPath::NormalizeAbsolute's
// plain form (no "." or "..", one '/' between components, none at the end).
std::string MakeAbsoluteFolder(std::string_view folder);

} // namespace PlatformCurrentDirectory
