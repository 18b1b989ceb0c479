#include "scriptapi/ScriptFileAccess.h"

#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "files/LogWindowsError.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/BeneathFolder.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"
#include "script/ScriptManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

namespace ScriptFileAccess {

StorageAccess::StorageAccess() {
    GameEngine::EnterStorageAccess(true);
}

StorageAccess::~StorageAccess() {
    GameEngine::EnterStorageAccess(false);
}

namespace {

void RefuseScriptName(lua_State* L, const char* function, const String& name, const char* why) {
    ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, ": %s: \"%s\": %s\n", function, name.c_str(), why);
}

using BeneathFolder::HeldDescriptor;

// The disk path of a name a folder on disk holds (or would hold, for writing).
bool HeldDiskPath(DirectoryWin32* folder, const String& name, PathResolver::Purpose purpose, std::string* disk) {
    return DirectoryWin32::GetResolver().Resolve(folder->GetDiskFolder(), std::string_view(name.data(), name.size()),
                                                 purpose, disk);
}

// Keeps errno as the thread's last platform error, for the lines the failure writes.
bool FailWithErrno() {
    WindowsError::SetLast(WindowsError::FromErrno(errno));
    return false;
}

// What the name is now, the last component never followed, opened beneath the user folder;
// false with errno when it is not there or not the scripts' to change.
bool StatScriptFile(const FileSysBase& files, const std::string& disk, struct stat* info) {
    const HeldDescriptor fd(files.OpenScriptFile(disk, FileSysBase::eScriptPathWrite, O_PATH | O_NOFOLLOW, 0));
    return fd.mFd >= 0 && fstat(fd.mFd, info) == 0;
}

bool RemoveHeldFile(const FileSysBase& files, const std::string& disk) {
    struct stat info;
    if (!StatScriptFile(files, disk, &info))
        return FailWithErrno();
    if (S_ISDIR(info.st_mode) || (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0)) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    return files.RemoveScriptFile(disk) || FailWithErrno();
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The source's bytes, permissions and last-write time into the open temporary file.
bool CopyContents(int in, const struct stat& source, int out) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got)))
            return false;
    }
    const timespec times[2] = {{0, UTIME_NOW}, source.st_mtim};
    return fchmod(out, source.st_mode & 07777) == 0 && futimens(out, times) == 0 && fsync(out) == 0;
}

// A copy through a temporary file beside the target renamed over it, every open, the rename and
// the removal beneath the user folder, so a link swapped in after the checks leads nowhere. A
// read-only or folder target is refused, as the folders' own copy does.
bool CopyHeldFile(const FileSysBase& files, const std::string& from, const std::string& to) {
    struct stat target;
    if (StatScriptFile(files, to, &target) && (S_ISDIR(target.st_mode) || (target.st_mode & S_IWUSR) == 0)) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    const HeldDescriptor in(files.OpenScriptFile(from, FileSysBase::eScriptPathWrite, O_RDONLY | O_NONBLOCK, 0));
    struct stat source;
    if (in.mFd < 0 || fstat(in.mFd, &source) != 0)
        return FailWithErrno();
    if (!S_ISREG(source.st_mode)) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    static thread_local std::mt19937 random{std::random_device{}()};
    const std::string folder(PlatformPath::FolderPart(to));
    const std::string base(PlatformPath::FileNamePart(to).substr(0, 200));
    std::string temp;
    int out = -1;
    for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
        temp = folder + "." + base + ".copy-" + std::to_string(random() % 1000000000u);
        out = files.OpenScriptFile(temp, FileSysBase::eScriptPathWrite, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0)
        return FailWithErrno();
    bool copied = CopyContents(in.mFd, source, out);
    const int error = errno;
    copied = close(out) == 0 && copied;
    if (copied && files.RenameScriptFile(temp, to))
        return true;
    errno = copied ? errno : error;
    FailWithErrno();
    files.RemoveScriptFile(temp);
    return false;
}

// As the folders' own access change does, the system's access of the file itself (not of a
// link) changed through a descriptor opened beneath the user folder.
bool SetHeldFileAccess(const FileSysBase& files, const std::string& disk, int access) {
    const HeldDescriptor fd(files.OpenScriptFile(disk, FileSysBase::eScriptPathWrite, O_PATH | O_NOFOLLOW, 0));
    struct stat info;
    if (fd.mFd < 0 || fstat(fd.mFd, &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    // The mode belongs to the file: its other names (hard links) elsewhere would change too.
    if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
        WindowsError::SetLast(WindowsError::kErrorHardLinked);
        return false;
    }
    mode_t permissions = info.st_mode & 07777;
    if ((access & FileSys_Directory::kAccessWritable) != 0)
        permissions |= S_IWUSR;
    else
        permissions &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    if ((access & FileSys_Directory::kAccessReadable) != 0)
        permissions |= S_IRUSR;
    // A descriptor opened for its path alone changes access through its entry under /proc.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.mFd);
    return chmod(self.c_str(), permissions) == 0;
}

} // namespace

bool CheckName(lua_State* L, const char* function, const String& name, bool creating) {
    String why;
    if (FileSysBase::CheckScriptName(name, creating, &why))
        return true;
    RefuseScriptName(L, function, name, why.c_str());
    return false;
}

String FilePart(const String& name) {
    const std::size_t separator = name.find_last_of("\\/");
    return separator == String::npos ? name : String(name.substr(separator + 1));
}

FileSys_Directory* FindWriteDirectory(const String& name, String* diskName) {
    FileSysBase* fileSystem = FileSysBase::Get();
    std::string diskPath;
    String why;
    if (fileSystem == nullptr || !fileSystem->ResolveScriptPath(name, FileSysBase::eScriptPathWrite, &diskPath, &why))
        return nullptr;
    *diskName = String(PlatformPath::FileNamePart(diskPath));
    return fileSystem->CreateDirectory(String(PlatformPath::FolderPart(diskPath)));
}

bool WriteDirectory(lua_State* L, const char* function, const String& name, FileSys_Directory** directory,
                    String* diskName) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || FilePart(name).empty() || !CheckName(L, function, name, true))
        return false;
    std::string diskPath;
    String why;
    if (!fileSystem->ResolveScriptPath(name, FileSysBase::eScriptPathWrite, &diskPath, &why)) {
        // A checked name stays below the root, so its missing folders may be made there.
        const std::string root = fileSystem->GetScriptWriteRoot();
        if (root.empty()) {
            RefuseScriptName(L, function, name, why.c_str());
            return false;
        }
        const std::string relative = PlatformPath::ToDiskSeparators(std::string_view(name.data(), name.size()));
        if (!fileSystem->MakeParentFolders(String(root + "/" + relative)))
            return false;
        if (!fileSystem->ResolveScriptPath(name, FileSysBase::eScriptPathWrite, &diskPath, &why)) {
            RefuseScriptName(L, function, name, why.c_str());
            return false;
        }
    }
    *diskName = String(PlatformPath::FileNamePart(diskPath));
    *directory = fileSystem->CreateDirectory(String(PlatformPath::FolderPart(diskPath)));
    if (*directory == nullptr) {
        RefuseScriptName(L, function, name, "its folder is not mounted");
        return false;
    }
    return true;
}

bool WriteNewObject(void* object, MetaClassDescription* type, const String& path, String* written) {
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eModeWrite))
        return false;
    if (Meta::PerformSerialize(object, type, nullptr, stream) == eMetaOp_Fail || stream.HasFailed()) {
        stream.Abandon();
        return false;
    }
    *written = stream.GetFullName();
    return stream.Close();
}

bool CreateNewFile(lua_State* L, const char* function, const String& requested, const char* defaultFolder, void* object,
                   MetaClassDescription* type, String* written) {
    // The extension goes on the file name: a '.' in a folder name is no extension.
    String fileName = requested.FileName();
    if (fileName.empty())
        return false;
    fileName.SetExtension(type->mpExt);
    const String folder = requested.FilePath();
    const String relative = (folder.empty() ? String(defaultFolder) : folder) + fileName;
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* directory = nullptr;
    String diskName;
    if (fileSystem == nullptr || !WriteDirectory(L, function, relative, &directory, &diskName))
        return false;
    // The file where it would be written, not anywhere on the search path.
    const bool exists = !directory->FindFirstFile(diskName).empty();
    directory->EndFind();
    if (exists)
        return false;
    fileSystem->SetCurrentDirectory(directory);
    return WriteNewObject(object, type, directory->GetPath() + diskName, written);
}

bool CheckWriteTarget(lua_State* L, const char* function, FileSys_Directory* holder, const String& name) {
    FileSysBase* fileSystem = FileSysBase::Get();
    String why;
    if (fileSystem == nullptr || fileSystem->CheckScriptWriteTarget(holder, name, &why))
        return fileSystem != nullptr;
    RefuseScriptName(L, function, name, why.c_str());
    return false;
}

FileSys_Directory* WritableHolder(lua_State* L, const char* function, const String& name, bool* held) {
    *held = false;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || name.empty() || !CheckName(L, function, name, false))
        return nullptr;
    FileSys_Directory* holder = fileSystem->FindDirectoryForFile(name);
    if (holder == nullptr)
        return nullptr;
    *held = true;
    if (!fileSystem->IsScriptWritableDirectory(holder)) {
        RefuseScriptName(L, function, name, "only files of the user folder can be changed");
        return nullptr;
    }
    return CheckWriteTarget(L, function, holder, name) ? holder : nullptr;
}

bool DeleteFile(lua_State* L, const char* function, const String& name) {
    const StorageAccess access;
    if (!CheckName(L, function, name, false))
        return false;
    bool held = false;
    FileSys_Directory* holder = WritableHolder(L, function, name, &held);
    if (holder == nullptr)
        return !held;
    auto* folder = dynamic_cast<DirectoryWin32*>(holder);
    if (folder == nullptr)
        return holder->DeleteFile(name);
    std::string disk;
    if (HeldDiskPath(folder, name, PathResolver::eForReading, &disk) && RemoveHeldFile(*FileSysBase::Get(), disk))
        return true;
    const uint32_t code = WindowsError::GetLast();
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "Unable to delete file: %s%s\n",
               holder->GetPath().c_str(), name.c_str());
    LogWindowsError(code);
    return false;
}

bool CopyFile(FileSys_Directory* holder, const String& source, const String& destination) {
    auto* folder = dynamic_cast<DirectoryWin32*>(holder);
    if (folder == nullptr)
        return holder->CopyFile(source, destination);
    std::string from;
    std::string to;
    if (HeldDiskPath(folder, source, PathResolver::eForReading, &from) &&
        HeldDiskPath(folder, destination, PathResolver::eForWriting, &to) &&
        CopyHeldFile(*FileSysBase::Get(), from, to))
        return true;
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "Failed to copy file: %s\n", source.c_str());
    return false;
}

bool SetFileAccess(FileSys_Directory* holder, const String& name, int access) {
    auto* folder = dynamic_cast<DirectoryWin32*>(holder);
    if (folder == nullptr)
        return holder->SetFileAccess(name, access);
    std::string disk;
    return HeldDiskPath(folder, name, PathResolver::eForReading, &disk) &&
           SetHeldFileAccess(*FileSysBase::Get(), disk, access);
}

} // namespace ScriptFileAccess
