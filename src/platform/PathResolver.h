#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

// Finds the file on disk that a name from data or scripts means. Game data names ignore ASCII
// case and use '/' or '\\'; Linux names are exact. Each component is tried exactly first and
// otherwise looked up in an index of the folder's names by lower case, built the first time
// the folder needs one. Indices are kept between calls and rebuilt by themselves when the
// folder has changed since (its modification and change times); DropCache forgets them.
// Lookups from several threads may share one resolver.
class PathResolver {
public:
    enum Purpose {
        // Every component must exist.
        eForReading,
        // The folders must exist; the last component may be missing, and then it is kept as
        // given. An existing entry that differs only in case is used instead, so a write
        // replaces "Save.dat" rather than adding "save.dat" beside it.
        eForWriting,
    };

    // An index is trusted only while the folder's last change lies more than settleSeconds
    // before its listing: timestamps move in coarse steps, so a folder changed again within
    // the same step would keep its times and hide the change. Tests pass a negative value to
    // trust an index at once.
    static constexpr int kDefaultSettleSeconds = 3;
    explicit PathResolver(int settleSeconds = kDefaultSettleSeconds) : mSettleSeconds(settleSeconds) {}
    PathResolver(const PathResolver&) = delete;
    PathResolver& operator=(const PathResolver&) = delete;

    // Resolves name under root (a disk folder; '\\' in it is taken as '/'). On success
    // *diskPath is the full path with '/' separators and the answer is true. A name that
    // PlatformPath::IsContainedName refuses is not found when reading (kErrorFileNotFound)
    // and refused when writing (kErrorAccessDenied). Otherwise a missing last component fails
    // with kErrorFileNotFound, a missing folder or one that is a file with kErrorPathNotFound,
    // other system failures with their own code. The empty name resolves to the root itself,
    // which must be a folder. Symbolic links inside the root are followed: they are placed by
    // whoever installed the data, never by a name.
    bool Resolve(std::string_view root, std::string_view name, Purpose purpose, std::string* diskPath);

    // Forgets the index of one folder (its disk path as Resolve builds it), or of all folders.
    void DropCache(std::string_view folder);
    void DropCache();

    // How many folder listings the resolver has made, for tests of the cache.
    int GetListingCount() const;

    // The same as a resolver of its own that is thrown away afterwards.
    static bool ResolveOnce(std::string_view root, std::string_view name, Purpose purpose, std::string* diskPath);

private:
    struct FolderStamp {
        uint64_t mDevice = 0;
        uint64_t mInode = 0;
        timespec mModified{};
        timespec mChanged{};
    };
    struct FolderIndex {
        FolderStamp mStamp;
        // An unsettled index is rebuilt on every use.
        bool mbSettled = false;
        std::unordered_map<std::string, std::string> mNames; // lower case -> name on disk
    };

    // The name on disk whose lower case equals the component's, or false.
    bool FindNoCase(const std::string& folder, std::string_view component, std::string* found);
    bool BuildIndex(const std::string& folder, FolderIndex* index);

    const int mSettleSeconds;
    mutable std::mutex mMutex;
    int mListingCount = 0;
    std::unordered_map<std::string, FolderIndex> mFolders;
};
