#pragma once

#include "platform/DirectoryEntry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class PathResolver;

// A folder search in the manner of the old system's first / next / close calls. The folder is
// listed once, when the search starts, and is not held open: a search that is never closed
// leaks nothing. Entries come in the order of their upper-cased names (the order the old
// system's folder listings had; names equal so are ordered by bytes); each is examined when it
// is reached, and one deleted since the listing is skipped. "." and ".." never appear.
// One search belongs to one thread at a time.
class DirectorySearch {
public:
    // Ends any running search, lists the folder (a disk path) and gives the first entry whose
    // name matches pattern (PlatformPath::MatchesPattern). False when the folder is missing or
    // is a file (kErrorPathNotFound) or when nothing matches (kErrorFileNotFound); no search
    // then runs.
    bool First(std::string_view folder, std::string_view pattern, DirectoryEntry* entry);

    // The same for a search name from data, as the old system took "folder\\pattern": the
    // folder part is resolved under root through the resolver (case-insensitively, refused when
    // it would leave the root, kErrorPathNotFound when missing); its last component is the
    // pattern.
    bool FirstUnder(PathResolver& resolver, std::string_view root, std::string_view searchName, DirectoryEntry* entry);

    // The next matching entry. At the end false with kErrorNoMoreFiles, and the search is over;
    // without a running search false with kErrorInvalidHandle.
    bool Next(DirectoryEntry* entry);

    void Close();
    bool IsOpen() const { return mbOpen; }

private:
    std::string mFolder;
    std::vector<std::string> mNames;
    std::size_t mNextName = 0;
    bool mbOpen = false;
};
