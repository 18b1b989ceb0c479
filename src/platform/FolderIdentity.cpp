#include "platform/FolderIdentity.h"

#include "platform/PlatformDisk.h"
#include "platform/WindowsError.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

bool GetFolderIdentity(std::string_view path, FolderIdentity* identity) {
    const std::string diskPath(path);
    struct stat info;
    if (stat(diskPath.c_str(), &info) != 0) {
        PlatformDisk::RecordError(errno, diskPath);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return false;
    }
    identity->mDevice = static_cast<uint64_t>(info.st_dev);
    identity->mInode = static_cast<uint64_t>(info.st_ino);
    return true;
}
