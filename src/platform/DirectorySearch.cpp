#include "platform/DirectorySearch.h"

#include "platform/PathResolver.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>

namespace {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool ListedBefore(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char ua = static_cast<unsigned char>(UpperAscii(a[i]));
        const unsigned char ub = static_cast<unsigned char>(UpperAscii(b[i]));
        if (ua != ub)
            return ua < ub;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

} // namespace

bool DirectorySearch::First(std::string_view folder, std::string_view pattern, DirectoryEntry* entry) {
    Close();
    std::string path = PlatformPath::ToDiskSeparators(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        const int error = errno;
        // A missing folder is a missing path, whatever is missing above it.
        if (error == ENOENT || error == ENOTDIR)
            WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        else
            PlatformDisk::RecordError(error, path);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* found = readdir(dir)) {
        const std::string_view name(found->d_name);
        if (name != "." && name != ".." && PlatformPath::MatchesPattern(pattern, name))
            names.emplace_back(name);
    }
    closedir(dir);
    if (names.empty()) {
        WindowsError::SetLast(WindowsError::kErrorFileNotFound);
        return false;
    }
    std::sort(names.begin(), names.end(), ListedBefore);
    mFolder = std::move(path);
    mNames = std::move(names);
    mNextName = 0;
    mbOpen = true;
    if (Next(entry))
        return true;
    // Everything listed was deleted before it could be examined.
    WindowsError::SetLast(WindowsError::kErrorFileNotFound);
    return false;
}

bool DirectorySearch::FirstUnder(PathResolver& resolver, std::string_view root, std::string_view searchName,
                                 DirectoryEntry* entry) {
    Close();
    const std::string_view folderPart = PlatformPath::FolderPart(searchName);
    std::string folder;
    if (!resolver.Resolve(root, folderPart, PathResolver::eForReading, &folder)) {
        if (WindowsError::GetLast() == WindowsError::kErrorFileNotFound && PlatformPath::IsContainedName(folderPart))
            WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return false;
    }
    return First(folder, PlatformPath::FileNamePart(searchName), entry);
}

bool DirectorySearch::Next(DirectoryEntry* entry) {
    if (!mbOpen) {
        WindowsError::SetLast(WindowsError::kErrorInvalidHandle);
        return false;
    }
    // An entry skipped because it has gone must not leave its code behind a success.
    const uint32_t recorded = WindowsError::GetLast();
    while (mNextName < mNames.size()) {
        const std::string& name = mNames[mNextName++];
        if (QueryEntry(mFolder + (mFolder == "/" ? "" : "/") + name, entry)) {
            WindowsError::SetLast(recorded);
            return true;
        }
    }
    Close();
    WindowsError::SetLast(WindowsError::kErrorNoMoreFiles);
    return false;
}

void DirectorySearch::Close() {
    mbOpen = false;
    mFolder.clear();
    mNames.clear();
    mNextName = 0;
}
