#include "platform/PathResolver.h"

#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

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

bool PathResolver::Resolve(std::string_view root, std::string_view name, Purpose purpose, std::string* diskPath) {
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
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        std::string candidate = Join(folder, components[i]);
        struct stat info;
        bool found = stat(candidate.c_str(), &info) == 0;
        if (!found) {
            if (errno != ENOENT) {
                WindowsError::SetLast(errno == ENOTDIR ? WindowsError::kErrorPathNotFound
                                                       : WindowsError::FromErrno(errno));
                return false;
            }
            std::string actual;
            if (FindNoCase(folder, components[i], &actual)) {
                candidate = Join(folder, actual);
                found = stat(candidate.c_str(), &info) == 0;
            }
        }
        if (!found) {
            // Only the root is unchecked here; every deeper folder was seen to be one.
            if (i == 0 && !IsFolder(folder)) {
                WindowsError::SetLast(WindowsError::kErrorPathNotFound);
                return false;
            }
            if (last && purpose == eForWriting) {
                *diskPath = Join(folder, components[i]);
                return true;
            }
            WindowsError::SetLast(last ? WindowsError::kErrorFileNotFound : WindowsError::kErrorPathNotFound);
            return false;
        }
        if (!last && !S_ISDIR(info.st_mode)) {
            WindowsError::SetLast(WindowsError::kErrorPathNotFound);
            return false;
        }
        folder = std::move(candidate);
    }
    *diskPath = std::move(folder);
    return true;
}

void PathResolver::DropCache(std::string_view folder) {
    const std::string key = NormalizeFolder(folder);
    std::lock_guard<std::mutex> lock(mMutex);
    mFolders.erase(key);
}

void PathResolver::DropCache() {
    std::lock_guard<std::mutex> lock(mMutex);
    mFolders.clear();
}

int PathResolver::GetListingCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mListingCount;
}

bool PathResolver::ResolveOnce(std::string_view root, std::string_view name, Purpose purpose, std::string* diskPath) {
    PathResolver resolver;
    return resolver.Resolve(root, name, purpose, diskPath);
}

bool PathResolver::FindNoCase(const std::string& folder, std::string_view component, std::string* found) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mFolders.find(folder);
    if (it != mFolders.end()) {
        struct stat info;
        const FolderIndex& index = it->second;
        const bool current = index.mbSettled && stat(folder.c_str(), &info) == 0 &&
                             info.st_dev == index.mStamp.mDevice && info.st_ino == index.mStamp.mInode &&
                             SameTime(info.st_mtim, index.mStamp.mModified) &&
                             SameTime(info.st_ctim, index.mStamp.mChanged);
        if (!current)
            mFolders.erase(it);
        else {
            auto name = index.mNames.find(PlatformPath::ToLowerAscii(component));
            if (name == index.mNames.end())
                return false;
            *found = name->second;
            return true;
        }
    }
    FolderIndex index;
    if (!BuildIndex(folder, &index))
        return false;
    auto name = index.mNames.find(PlatformPath::ToLowerAscii(component));
    const bool hit = name != index.mNames.end();
    if (hit)
        *found = name->second;
    mFolders.emplace(folder, std::move(index));
    return hit;
}

bool PathResolver::BuildIndex(const std::string& folder, FolderIndex* index) {
    // The stamp is taken before the listing: a change in between leaves the stamp stale, so
    // the next use lists again instead of trusting an index that may have missed the change.
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    index->mStamp.mDevice = info.st_dev;
    index->mStamp.mInode = info.st_ino;
    index->mStamp.mModified = info.st_mtim;
    index->mStamp.mChanged = info.st_ctim;
    const time_t newest = info.st_mtim.tv_sec > info.st_ctim.tv_sec ? info.st_mtim.tv_sec : info.st_ctim.tv_sec;
    index->mbSettled = newest + mSettleSeconds < now.tv_sec;

    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    ++mListingCount;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Names that differ only in case: the smallest by bytes wins, whatever the listing order.
        auto [it, added] = index->mNames.try_emplace(PlatformPath::ToLowerAscii(name), name);
        if (!added && std::string_view(it->second) > name)
            it->second = name;
    }
    closedir(dir);
    return true;
}
