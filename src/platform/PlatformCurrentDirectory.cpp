#include "platform/PlatformCurrentDirectory.h"

#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformCurrentDirectory {

namespace {

thread_local std::string tCurrent;

std::string& Current() {
    if (tCurrent.empty()) {
        char buffer[PATH_MAX];
        tCurrent = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    }
    return tCurrent;
}

} // namespace

bool Set(std::string_view folder) {
    std::string path = MakeAbsolute(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        const int error = errno;
        WindowsError::SetLast(error == ENOENT || error == ENOTDIR ? WindowsError::kErrorPathNotFound
                                                                  : WindowsError::FromErrno(error));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return false;
    }
    Current() = std::move(path);
    return true;
}

std::string Get() {
    return Current();
}

std::string MakeAbsolute(std::string_view path) {
    std::string diskPath = PlatformPath::ToDiskSeparators(path);
    if (!diskPath.empty() && diskPath.front() == '/')
        return diskPath;
    const std::string& current = Current();
    if (diskPath.empty())
        return current;
    return current + (current == "/" ? "" : "/") + diskPath;
}

std::string MakeAbsoluteFolder(std::string_view folder) {
    return PlatformPath::NormalizeAbsolute(MakeAbsolute(folder));
}

} // namespace PlatformCurrentDirectory
