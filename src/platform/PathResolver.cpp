#include "platform/PathResolver.h"

#include "platform/PlatformDisk.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The resolver whose reported changes the calling thread has taken in for its current scope.
thread_local const PathResolver* tSyncedBy = nullptr;
// Whether the calling thread's last lookup was refused for a link: kept per thread, as errno
// is, so a caller of a lookup that answers only yes or no can say why.
thread_local bool tLinkRefused = false;

std::string NormalizeFolder(std::string_view folder) {
    std::string result = PlatformPath::ToDiskSeparators(folder);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string Join(const std::string& folder, std::string_view name) {
    std::string result = folder;
    if (result.empty() || result.back() != '/')
        result += '/';
    result += name;
    return result;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

PathResolver::~PathResolver() {
    if (mNotify >= 0)
        close(mNotify);
}

PathResolver::SyncScope::SyncScope(PathResolver& resolver) : mpPrevious(tSyncedBy) {
    if (tSyncedBy != &resolver) {
        resolver.SyncChanges();
        tSyncedBy = &resolver;
    }
}

PathResolver::SyncScope::~SyncScope() {
    tSyncedBy = mpPrevious;
}

bool PathResolver::Resolve(std::string_view root, std::string_view name, Purpose purpose, std::string* diskPath) {
    return ResolveImpl(root, name, purpose, false, diskPath);
}

bool PathResolver::ResolveIndexed(std::string_view root, std::string_view name, Purpose purpose,
                                  std::string* diskPath) {
    return ResolveImpl(root, name, purpose, true, diskPath);
}

void PathResolver::SetLinkBounds(const std::vector<std::string>& folders) {
    std::vector<std::string> bounds;
    for (const std::string& folder : folders) {
        std::string real;
        if (PlatformDisk::RealPath(NormalizeFolder(folder), &real))
            bounds.push_back(std::move(real));
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mBounds = std::move(bounds);
    mbBounded.store(true, std::memory_order_release);
}

void PathResolver::ClearLinkBounds() {
    std::lock_guard<std::mutex> lock(mMutex);
    mbBounded.store(false, std::memory_order_release);
    mBounds.clear();
}

bool PathResolver::HasLinkBounds() const {
    return mbBounded.load(std::memory_order_acquire);
}

bool PathResolver::IsWithinLinkBounds(std::string_view root, std::string_view path) const {
    if (!HasLinkBounds())
        return true;
    const uint32_t recorded = WindowsError::GetLast();
    std::string real;
    std::string realRoot;
    const bool resolved = PlatformDisk::RealPath(path, &real);
    const bool inRoot = resolved && !root.empty() && PlatformDisk::RealPath(NormalizeFolder(root), &realRoot) &&
                        PlatformPath::IsInsideFolder(realRoot, real);
    WindowsError::SetLast(recorded);
    if (!resolved)
        return false;
    if (inRoot)
        return true;
    std::lock_guard<std::mutex> lock(mMutex);
    for (const std::string& bound : mBounds) {
        if (PlatformPath::IsInsideFolder(bound, real))
            return true;
    }
    return false;
}

bool PathResolver::WasLinkRefused() {
    return tLinkRefused;
}

int PathResolver::HasName(const std::string& folder, std::string_view name) {
    if (tSyncedBy != this)
        SyncChanges();
    IndexEntry entry;
    switch (FindNoCase(folder, name, true, &entry)) {
    case eFound:
        return 1;
    case eMissing:
        return 0;
    default:
        return -1;
    }
}

bool PathResolver::ResolveImpl(std::string_view root, std::string_view name, Purpose purpose, bool indexRoot,
                               std::string* diskPath) {
    tLinkRefused = false;
    if (!PlatformPath::IsContainedName(name)) {
        WindowsError::SetLast(purpose == eForWriting ? WindowsError::kErrorAccessDenied
                                                     : WindowsError::kErrorFileNotFound);
        return false;
    }
    std::string folder = NormalizeFolder(root);
    if (folder.empty()) {
        WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return false;
    }
    const std::vector<std::string_view> components = PlatformPath::SplitComponents(name);
    if (components.empty()) {
        if (!IsFolder(folder)) {
            WindowsError::SetLast(WindowsError::kErrorPathNotFound);
            return false;
        }
        *diskPath = folder;
        return true;
    }
    if (tSyncedBy != this)
        SyncChanges();
    const bool bounded = HasLinkBounds();
    bool passedLink = false;
    // A name that passed a link must end inside the root or the bounds.
    auto refuseLink = []() {
        tLinkRefused = true;
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    };
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        std::string candidate;
        bool found = false;
        bool isFolder = false;
        // An index answers without the disk, unless the name may be one of several that differ
        // only in case: then the exact one is asked for first.
        IndexEntry entry;
        Answer known = FindNoCase(folder, components[i], indexRoot && i == 0, &entry);
        if (known == eFound && entry.mbOtherCases && entry.mName != components[i])
            known = eUnknown;
        if (known == eFound) {
            candidate = Join(folder, entry.mName);
            found = true;
            isFolder = entry.mbFolder;
            passedLink = passedLink || entry.mbLink;
        } else if (known == eUnknown) {
            candidate = Join(folder, components[i]);
            struct stat info;
            found = lstat(candidate.c_str(), &info) == 0;
            if (!found) {
                if (errno != ENOENT) {
                    WindowsError::SetLast(errno == ENOTDIR ? WindowsError::kErrorPathNotFound
                                                           : WindowsError::FromErrno(errno));
                    return false;
                }
                if (FindNoCase(folder, components[i], true, &entry) == eFound) {
                    candidate = Join(folder, entry.mName);
                    found = lstat(candidate.c_str(), &info) == 0;
                }
            }
            if (found && S_ISLNK(info.st_mode)) {
                passedLink = true;
                if (stat(candidate.c_str(), &info) != 0) {
                    // A link that leads nowhere: a write through it would make its target.
                    if (bounded)
                        return refuseLink();
                    found = false;
                }
            }
            isFolder = found && S_ISDIR(info.st_mode);
        }
        if (!found) {
            // Only the root is unchecked here; every deeper folder was seen to be one, and so was
            // a folder whose index answered.
            if (i == 0 && known != eMissing && !IsFolder(folder)) {
                WindowsError::SetLast(WindowsError::kErrorPathNotFound);
                return false;
            }
            // Whatever is missing below a link that leads out is none of the root's: a writer
            // that makes the missing folders would make them there.
            if (bounded && passedLink && !IsWithinLinkBounds(root, folder))
                return refuseLink();
            if (last && purpose == eForWriting) {
                *diskPath = Join(folder, components[i]);
                return true;
            }
            WindowsError::SetLast(last ? WindowsError::kErrorFileNotFound : WindowsError::kErrorPathNotFound);
            return false;
        }
        if (!last && !isFolder) {
            WindowsError::SetLast(WindowsError::kErrorPathNotFound);
            return false;
        }
        folder = std::move(candidate);
    }
    if (bounded && passedLink && !IsWithinLinkBounds(root, folder))
        return refuseLink();
    *diskPath = std::move(folder);
    return true;
}

void PathResolver::DropCache(std::string_view folder) {
    const std::string key = NormalizeFolder(folder);
    std::lock_guard<std::mutex> lock(mMutex);
    mFolders.erase(key);
    mChangeCount.fetch_add(1, std::memory_order_acq_rel);
}

void PathResolver::DropCache() {
    std::lock_guard<std::mutex> lock(mMutex);
    mFolders.clear();
    mChangeCount.fetch_add(1, std::memory_order_acq_rel);
}

int PathResolver::GetListingCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mListingCount;
}

bool PathResolver::ResolveOnce(std::string_view root, std::string_view name, Purpose purpose, std::string* diskPath) {
    PathResolver resolver;
    return resolver.Resolve(root, name, purpose, diskPath);
}

void PathResolver::SyncChanges() {
    std::lock_guard<std::mutex> lock(mMutex);
    DrainChanges();
}

void PathResolver::ForgetBelow(const std::string& path) {
    const std::string prefix = path == "/" ? path : path + "/";
    const auto below = [&](const std::string& other) {
        return other == path || other.compare(0, prefix.size(), prefix) == 0;
    };
    for (auto it = mFolders.begin(); it != mFolders.end();) {
        if (below(it->first))
            it = mFolders.erase(it);
        else
            ++it;
    }
    // A listing under way there may be of the folder the path led to before.
    for (const std::string& building : mBuilding) {
        if (below(building))
            mStaleBuilds.insert(building);
    }
}

void PathResolver::DrainChanges() {
    if (mNotify < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    // Paths whose folders to forget, each once however often it was reported: another program
    // renaming in a loop reports the same few names thousands of times.
    std::vector<std::string> changedPaths;
    const auto changed = [&changedPaths](std::string path) {
        if (std::find(changedPaths.begin(), changedPaths.end(), path) == changedPaths.end())
            changedPaths.push_back(std::move(path));
    };
    for (;;) {
        const ssize_t got = read(mNotify, buffer, sizeof buffer);
        if (got <= 0)
            break; // EAGAIN: nothing more reported
        for (const char* p = buffer; p < buffer + got;) {
            inotify_event event;
            std::memcpy(&event, p, sizeof event);
            const char* named = p + sizeof event;
            const std::string_view entry(named, event.len > 0 ? strnlen(named, event.len) : 0);
            p += sizeof event + event.len;
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                // Changes were lost: nothing listed so far can be trusted.
                mFolders.clear();
                mChangeCount.fetch_add(1, std::memory_order_acq_rel);
                for (auto& [watch, changes] : mWatchChanges)
                    ++changes;
                continue;
            }
            auto watched = mWatched.find(event.wd);
            if (watched == mWatched.end())
                continue;
            ++mWatchChanges[event.wd];
            mChangeCount.fetch_add(1, std::memory_order_acq_rel);
            for (const std::string& folder : watched->second) {
                mFolders.erase(folder);
                // The path may name another folder now, and so may every path below it: the
                // folder's own when it went or moved, an entry's when one was made, removed or
                // renamed in it (a link or folder put in place of another).
                if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0)
                    changed(folder);
                else if (!entry.empty())
                    changed(Join(folder, entry));
            }
            if ((event.mask & IN_IGNORED) != 0)
                mWatched.erase(watched);
        }
    }
    for (const std::string& path : changedPaths)
        ForgetBelow(path);
}

int PathResolver::WatchFolder(const std::string& folder, const std::string& watched) {
    if (!mbWatch)
        return -1;
    if (!mbNotifyTried) {
        mbNotifyTried = true;
        mNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    if (mNotify < 0)
        return -1;
    // Changes of the names in the folder, and the folder itself going or moving.
    const int watch = inotify_add_watch(mNotify, watched.c_str(),
                                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                            IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD);
    if (watch < 0)
        return -1; // out of watches, say: the folder's times are checked instead
    std::vector<std::string>& folders = mWatched[watch];
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
    return watch;
}

bool PathResolver::ListNames(const std::string& folder, const std::function<void(std::string_view lowerName)>& visit) {
    if (tSyncedBy != this)
        SyncChanges();
    const std::shared_ptr<const FolderIndex> index = CurrentIndex(folder, true);
    if (index == nullptr || !index->mbWatched)
        return false;
    for (const auto& [lower, entry] : index->mNames)
        visit(lower);
    return true;
}

PathResolver::Answer PathResolver::FindNoCase(const std::string& folder, std::string_view component, bool build,
                                              IndexEntry* found) {
    const std::shared_ptr<const FolderIndex> index = CurrentIndex(folder, build);
    if (index == nullptr)
        return eUnknown;
    // Lower-cased on the stack: this runs for every folder a lookup passes.
    char inlineLower[256];
    std::string longLower;
    char* lower = inlineLower;
    if (component.size() > sizeof inlineLower) {
        longLower.resize(component.size());
        lower = longLower.data();
    }
    for (std::size_t i = 0; i < component.size(); ++i) {
        const char c = component[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    auto name = index->mNames.find(std::string_view(lower, component.size()));
    if (name == index->mNames.end())
        return eMissing;
    *found = name->second;
    return eFound;
}

std::shared_ptr<const PathResolver::FolderIndex> PathResolver::CurrentIndex(const std::string& folder, bool build) {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        auto it = mFolders.find(folder);
        if (it != mFolders.end()) {
            struct stat info;
            const FolderIndex& kept = *it->second;
            const bool current =
                kept.mbWatched ||
                (kept.mbSettled && stat(folder.c_str(), &info) == 0 && info.st_dev == kept.mStamp.mDevice &&
                 info.st_ino == kept.mStamp.mInode && SameTime(info.st_mtim, kept.mStamp.mModified) &&
                 SameTime(info.st_ctim, kept.mStamp.mChanged));
            if (current)
                return it->second;
            mFolders.erase(it);
            mChangeCount.fetch_add(1, std::memory_order_acq_rel);
        }
        if (!build)
            return nullptr;
        if (mBuilding.count(folder) == 0) {
            // Listed outside the lock, by this thread alone; others wanting it wait.
            mBuilding.insert(folder);
            // The parent is watched first, so a folder or link put in the path's place from now
            // on is reported; then the folder is opened once, and its watch, stamp and listing
            // are all of the folder that descriptor holds.
            const std::size_t slash = folder.find_last_of('/');
            const std::string parent = slash == std::string::npos ? "" : slash == 0 ? "/" : folder.substr(0, slash);
            if (!parent.empty() && parent != folder)
                WatchFolder(parent, parent);
            const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int watch = descriptor >= 0 ? WatchFolder(folder, "/proc/self/fd/" + std::to_string(descriptor)) : -1;
            const uint64_t changesBefore = watch >= 0 ? mWatchChanges[watch] : 0;
            lock.unlock();
            auto built = std::make_shared<FolderIndex>();
            const bool listed = descriptor >= 0 && BuildIndex(descriptor, built.get());
            lock.lock();
            mBuilding.erase(folder);
            mBuilt.notify_all();
            if (!listed) {
                mStaleBuilds.erase(folder);
                return nullptr;
            }
            ++mListingCount;
            // A change reported while listing may be missing from the list: then the index is
            // not trusted on the watch's word.
            DrainChanges();
            const bool pathChanged = mStaleBuilds.erase(folder) > 0;
            built->mbWatched = watch >= 0 && mWatchChanges[watch] == changesBefore && !pathChanged;
            mFolders[folder] = built;
            return built;
        }
        mBuilt.wait(lock);
    }
}

bool PathResolver::BuildIndex(int descriptor, FolderIndex* index) {
    // The stamp is taken before the listing: a change in between leaves the stamp stale, so
    // the next use lists again instead of trusting an index that may have missed the change.
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISDIR(info.st_mode)) {
        close(descriptor);
        return false;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    index->mStamp.mDevice = info.st_dev;
    index->mStamp.mInode = info.st_ino;
    index->mStamp.mModified = info.st_mtim;
    index->mStamp.mChanged = info.st_ctim;
    const time_t newest = info.st_mtim.tv_sec > info.st_ctim.tv_sec ? info.st_mtim.tv_sec : info.st_ctim.tv_sec;
    index->mbSettled = newest + mSettleSeconds < now.tv_sec;

    DIR* dir = fdopendir(descriptor);
    if (dir == nullptr) {
        close(descriptor);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        bool isLink = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat own;
            isLink = fstatat(descriptor, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        }
        if (isLink || entry->d_type == DT_UNKNOWN) {
            struct stat target;
            isFolder = fstatat(descriptor, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        // Names that differ only in case: the smallest by bytes wins, whatever the listing order.
        auto [it, added] = index->mNames.try_emplace(PlatformPath::ToLowerAscii(name));
        if (added || std::string_view(it->second.mName) > name) {
            it->second.mName = name;
            it->second.mbFolder = isFolder;
            it->second.mbLink = isLink;
        }
        if (!added)
            it->second.mbOtherCases = true;
    }
    closedir(dir);
    return true;
}
