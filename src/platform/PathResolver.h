#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Finds the file on disk that a name from data or scripts means. Game data names ignore ASCII
// case and use '/' or '\\'; Linux names are exact. Each component is looked up in an index of
// the folder's names by lower case when the folder has one, else tried exactly first and then
// through an index built the first time the folder needs one. Indices are kept between calls.
// A folder the system watches for us (inotify) keeps its index until it reports a change, so
// the index is trusted without asking the disk and listed again once per change; a folder that
// cannot be watched checks its modification and change times on every use instead. DropCache
// forgets indices. Lookups from several threads may share one resolver; a folder is listed
// outside the resolver's lock, by one thread while the others wait for it.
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
    // Tests pass watch false to check the timestamps as on a system that cannot watch folders.
    explicit PathResolver(int settleSeconds = kDefaultSettleSeconds, bool watch = true)
        : mSettleSeconds(settleSeconds), mbWatch(watch) {}
    ~PathResolver();
    PathResolver(const PathResolver&) = delete;
    PathResolver& operator=(const PathResolver&) = delete;

    // Resolves name under root (a disk folder; '\\' in it is taken as '/'). On success
    // *diskPath is the full path with '/' separators and the answer is true. A name that
    // PlatformPath::IsContainedName refuses is not found when reading (kErrorFileNotFound)
    // and refused when writing (kErrorAccessDenied). Otherwise a missing last component fails
    // with kErrorFileNotFound, a missing folder or one that is a file with kErrorPathNotFound,
    // other system failures with their own code. The empty name resolves to the root itself,
    // which must be a folder. Symbolic links are followed. Once the resolver has link bounds
    // (SetLinkBounds), a name that passes a link must end where the system really finds it
    // inside the root or inside one of the bounds, and a link that leads nowhere is refused:
    // both fail with kErrorAccessDenied and WasLinkRefused.
    bool Resolve(std::string_view root, std::string_view name, Purpose purpose, std::string* diskPath);
    // The same, first giving the root an index when it has none, so later lookups in it cost no
    // call to the disk (folders that are searched again and again: the mounted ones).
    bool ResolveIndexed(std::string_view root, std::string_view name, Purpose purpose, std::string* diskPath);

    // Whether the folder (a disk path: '/' separators, none at the end) holds an entry of that one
    // name in any case, from the folder's index (made when missing): 1 or 0. -1 when the folder
    // cannot be listed; the caller then resolves the name. For lookups that pass many folders.
    int HasName(const std::string& folder, std::string_view name);

    // Calls visit with the lower case of every name in the folder (made when missing), for an
    // index over many folders. False, without a call, when the folder cannot be listed or the
    // system does not watch it: such a list would not be told of changes.
    bool ListNames(const std::string& folder, const std::function<void(std::string_view lowerName)>& visit);
    // Moves on whenever an index is forgotten (a reported change, a folder found changed,
    // DropCache): a list from ListNames holds while it stays the same, as of the changes taken
    // in (SyncScope). Read without the lock.
    uint64_t GetChangeCount() const { return mChangeCount.load(std::memory_order_acquire); }

    // While one lives on a thread, that thread's lookups with this resolver take the changes the
    // system reported once, when the scope began, instead of at every lookup: a walk through many
    // folders then asks the system once. Scopes nest.
    class SyncScope {
    public:
        explicit SyncScope(PathResolver& resolver);
        ~SyncScope();
        SyncScope(const SyncScope&) = delete;
        SyncScope& operator=(const SyncScope&) = delete;

    private:
        const PathResolver* mpPrevious;
    };

    // The folders (disk paths) that links passed in names may lead into besides the root of
    // the lookup; the resolver follows every link until this is first called. Their real paths
    // are taken now. Thread-safe.
    void SetLinkBounds(const std::vector<std::string>& folders);
    // Back to following every link.
    void ClearLinkBounds();
    bool HasLinkBounds() const;
    // Whether the real place of path (every link resolved) lies inside root's real place or one
    // of the bounds; true without bounds. False for a path that leads nowhere.
    bool IsWithinLinkBounds(std::string_view root, std::string_view path) const;
    // Whether the calling thread's last failed Resolve was refused for a link that leads out of
    // the bounds or nowhere.
    static bool WasLinkRefused();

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
    struct IndexEntry {
        std::string mName; // the smallest by bytes of the names with this lower case
        bool mbFolder = false;
        bool mbLink = false;
        bool mbOtherCases = false; // more than one name has this lower case
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    struct FolderIndex {
        FolderStamp mStamp;
        // An unsettled index is rebuilt on every use.
        bool mbSettled = false;
        // Set when the system watches the folder: the index holds until it reports a change.
        bool mbWatched = false;
        std::unordered_map<std::string, IndexEntry, NameHash, std::equal_to<>> mNames; // lower case -> entry
    };
    enum Answer { eUnknown, eFound, eMissing };

    // The folder's index when it is current; with build, made when missing or out of date.
    // Null when there is none.
    std::shared_ptr<const FolderIndex> CurrentIndex(const std::string& folder, bool build);
    // The entry whose lower case equals the component's, from the folder's index; with build,
    // the index is made when missing or out of date.
    Answer FindNoCase(const std::string& folder, std::string_view component, bool build, IndexEntry* found);
    // Lists the folder open on the descriptor, which it closes; the stamp is of the same folder.
    bool BuildIndex(int descriptor, FolderIndex* index);
    bool ResolveImpl(std::string_view root, std::string_view name, Purpose purpose, bool indexRoot,
                     std::string* diskPath);
    // Takes in the changes the system reported (mMutex held).
    void DrainChanges();
    // Forgets the indexes of the path and of every folder below it (mMutex held).
    void ForgetBelow(const std::string& path);
    void SyncChanges();
    // Watches a path (the folder's own, or a descriptor's under /proc) for the folder's lookups.
    int WatchFolder(const std::string& folder, const std::string& watched);

    const int mSettleSeconds;
    const bool mbWatch;
    std::atomic<bool> mbBounded{false}; // read on every lookup without the lock
    std::vector<std::string> mBounds;   // real paths, under mMutex
    mutable std::mutex mMutex;
    std::condition_variable mBuilt;
    int mListingCount = 0;
    std::unordered_map<std::string, std::shared_ptr<const FolderIndex>> mFolders;
    std::atomic<uint64_t> mChangeCount{0}; // moved on with every index taken out of mFolders
    std::unordered_set<std::string> mBuilding;
    // Folders being listed whose path was changed meanwhile: their listing is not trusted.
    std::unordered_set<std::string> mStaleBuilds;
    int mNotify = -1;
    bool mbNotifyTried = false;
    std::unordered_map<int, std::vector<std::string>> mWatched; // watch -> folders
    std::unordered_map<int, uint64_t> mWatchChanges;            // watch -> changes seen
};
