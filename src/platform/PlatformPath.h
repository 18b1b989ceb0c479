#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text rules for the names that data and scripts hand to the file layer. Such names use '/'
// or '\\' alike and ignore ASCII case; on disk only '/' separates and case matters, so these
// helpers stand between the two. Nothing here touches the disk; all of it is thread-safe.
namespace PlatformPath {

inline bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The one containment check for names from data and scripts, taken relative to the folder
// they are looked up in. False for a name that could leave that folder or is not relative:
// a ".." component anywhere (also "a/../b"), a leading separator ("/etc", "\\\\server"), a
// drive prefix ("C:", "c:x"), or a NUL byte. The empty name (the folder itself) and "."
// components are contained. Readers treat a refused name as not found, writers refuse it.
bool IsContainedName(std::string_view name);

// The components of a name, split at either separator; empty and "." components are dropped.
// The views point into the name.
std::vector<std::string_view> SplitComponents(std::string_view name);

// The text after the last separator (all of it when there is none), and the text up to and
// including that separator (empty when there is none).
std::string_view FileNamePart(std::string_view name);
std::string_view FolderPart(std::string_view name);

// Every '\\' becomes '/': the form the disk layer hands to the system.
std::string ToDiskSeparators(std::string_view path);

std::string ToLowerAscii(std::string_view text);

// An absolute disk path in its plain form, by its text alone: '\\' taken as '/', repeated
// separators and "." components dropped, ".." taking away the component before it (never above
// "/"), no separator at the end ("/" stays "/"). A path not starting with a separator is taken
// as starting with one.
std::string NormalizeAbsolute(std::string_view path);

// Whether two paths name the same place by the engine's rules: separators compare alike, ASCII
// letters ignore case, and separators at the end do not count ("A\\b\\" equals "a/B").
bool SamePath(std::string_view a, std::string_view b);

// When path lies inside root by the rules of SamePath (root itself included), *rest gets the
// part of path after root with its leading separators removed, and the answer is true.
// "/games/x" is not inside "/games/xy".
bool StripRoot(std::string_view root, std::string_view path, std::string_view* rest);

// Whether path is folder or lies below it, comparing bytes exactly, as the disk does (for real
// paths: '/' only, no separator at the end); "/games/x" is not inside "/games/xy".
bool IsInsideFolder(std::string_view folder, std::string_view path);

// Whether a folder listing's name matches a search pattern by the rules of the old system's
// folder searches, which data relies on:
// - ASCII letters ignore case; '*' matches any run of characters, dots included, or none;
// - '?' matches exactly one character other than '.' ("a?c" matches "abc", not "a.c");
// - a '.' that ends the pattern or is followed by '*' or '?' also matches the end of a name
//   without one, so "*.*" matches "README" as well as "a.b", and "readme.*" matches "readme";
// - a '*' just before a '.' cannot take the name's last dot, so "*." matches names without an
//   extension only.
// The pattern is one name: a separator in it matches nothing on this system.
bool MatchesPattern(std::string_view pattern, std::string_view name);

} // namespace PlatformPath
