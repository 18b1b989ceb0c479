#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the file layer knows about one name in a folder: what a folder listing reports and what
// a query of a single file answers. Times are 100 ns ticks since 1601-01-01 00:00 UTC, the
// form stored files and the engine's file-time record use.
struct DirectoryEntry {
    std::string mName; // as it is on disk
    bool mbDirectory = false;
    bool mbHidden = false; // a name starting with '.', this system's hidden files
    uint64_t mSize = 0;    // 0 for folders
    uint64_t mLastWriteTime = 0;
    // The birth time where the file system records one; otherwise the inode change time stands
    // in (the nearest Linux has) and mbCreationIsBirthTime is false.
    uint64_t mCreationTime = 0;
    bool mbCreationIsBirthTime = false;
};

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochOffsetSeconds = 11644473600;

// Ticks since 1601 for a time since 1970; times before 1601 give 0.
uint64_t FileTimeFromUnixTime(int64_t seconds, int64_t nanoseconds);

// Fills the entry for one path (symbolic links followed); mName gets the path's last component.
// False with the recorded code when the path cannot be examined (kErrorFileNotFound,
// kErrorPathNotFound, ...); the entry is then unchanged.
bool QueryEntry(std::string_view path, DirectoryEntry* entry);
