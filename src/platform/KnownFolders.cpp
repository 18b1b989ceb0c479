#include "platform/KnownFolders.h"

#include "platform/PlatformDisk.h"
#include "platform/WindowsError.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace KnownFolders {

namespace {

bool FromVariable(const char* name, std::string* folder) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return false;
    std::string path = value;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    *folder = path;
    return true;
}

bool BelowHome(const char* variable, const char* name, std::string* folder) {
    if (FromVariable(variable, folder))
        return true;
    std::string home;
    if (!GetHomeFolder(&home))
        return false;
    *folder = (home == "/" ? "" : home) + "/" + name;
    return true;
}

} // namespace

bool GetHomeFolder(std::string* folder) {
    if (FromVariable("HOME", folder))
        return true;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        std::string path = found->pw_dir;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        *folder = path;
        return true;
    }
    WindowsError::SetLast(WindowsError::kErrorPathNotFound);
    return false;
}

bool GetDocumentsFolder(bool create, std::string* folder) {
    std::string path;
    if (!BelowHome("XDG_DOCUMENTS_DIR", "Documents", &path))
        return false;
    if (create ? !MakeFolders(path) : !PlatformDisk::IsDirectory(path)) {
        if (!create)
            WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return false;
    }
    *folder = path;
    return true;
}

bool GetDataFolder(std::string* folder) {
    return BelowHome("XDG_DATA_HOME", ".local/share", folder);
}

bool GetConfigFolder(std::string* folder) {
    return BelowHome("XDG_CONFIG_HOME", ".config", folder);
}

bool GetCacheFolder(std::string* folder) {
    return BelowHome("XDG_CACHE_HOME", ".cache", folder);
}

bool GetRuntimeFolder(std::string* folder) {
    if (FromVariable("XDG_RUNTIME_DIR", folder))
        return true;
    WindowsError::SetLast(WindowsError::kErrorPathNotFound);
    return false;
}

bool MakeFolders(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return false;
    }
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            PlatformDisk::RecordError(errno, prefix);
            return false;
        }
        if (end == std::string::npos)
            break;
    }
    if (!PlatformDisk::IsDirectory(path)) {
        WindowsError::SetLast(WindowsError::kErrorAlreadyExists);
        return false;
    }
    return true;
}

} // namespace KnownFolders
