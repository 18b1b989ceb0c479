#include "files/FileSystemAccess.h"

namespace {

FileSystemAccess* gpFileSystemAccess = nullptr;

} // namespace

FileSystemAccess* GetFileSystemAccess() {
    return gpFileSystemAccess;
}

void SetFileSystemAccess(FileSystemAccess* fileSystem) {
    gpFileSystemAccess = fileSystem;
}
