#include "files/FileWin32.h"

#include "core/Console.h"
#include "files/LogWindowsError.h"
#include "platform/WindowsError.h"

#include <string>

std::string FileWin32::GetRefusalReason(uint32_t error) {
    switch (error) {
    case WindowsError::kErrorNotRegularFile:
        return "it is not a regular file but a pipe, socket or device";
    case WindowsError::kErrorIsSocket:
        return "it is a socket, not a regular file";
    case WindowsError::kErrorFileTooLarge:
        return "it is 4 GB or larger, beyond the 32-bit sizes of the engine's files";
    case WindowsError::kErrorHardLinked:
        return "it has other names (hard links) that a write would change too";
    case WindowsError::kErrorLeadsOutside:
        return "it leads through a symbolic link out of the folder it is written in";
    case WindowsError::kErrorTooManyOpenFiles:
        return "the process has no file descriptor left (limit " + std::to_string(PlatformFile::GetDescriptorLimit()) +
               ")";
    default:
        return std::string();
    }
}

FileWin32::~FileWin32() {
    // Closed here: nothing can reach the handle once the object is gone.
    if (IsOpen())
        PlatformFile::Close(mHandle);
}

bool FileWin32::Open(const String& name, int mode, uint32_t flags) {
    return OpenIn(std::string_view(), name, mode, flags);
}

bool FileWin32::OpenBeneath(std::string_view bound, const String& name, int mode, uint32_t flags) {
    return OpenIn(bound, name, mode, flags);
}

bool FileWin32::OpenIn(std::string_view bound, const String& name, int mode, uint32_t flags) {
    if (IsOpen())
        Close();
    mName = name;
    SetFlags(flags);
    if (mode == kModeRead)
        mFlags |= kFlagOpenForRead;
    else if (mode == kModeWrite || mode == kModeAppend)
        mFlags |= kFlagOpenForWrite;

    String path(name);
    path.ToForwardSlashes();
    PlatformFile::Handle handle = PlatformFile::kNoHandle;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        handle = bound.empty() ? PlatformFile::Open(path.c_str(), mode)
                               : PlatformFile::OpenBeneath(bound, path.c_str(), mode);
        if (handle != PlatformFile::kNoHandle || !ShouldRetryAfterError())
            break;
    }
    if (handle == PlatformFile::kNoHandle) {
        const uint32_t error = WindowsError::GetLast();
        // A refusal the error codes have no name for gets one line that says what it is, rather
        // than a system error text that would mislead.
        if (const std::string reason = GetRefusalReason(error); !reason.empty()) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                       "FileWin32::Open: \"%s\" is not opened: %s\n", mName.c_str(), reason.c_str());
            return false;
        }
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "FileWin32::Open\n");
        LogWindowsError(error);
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "FileWin32::Open:Failed to open \"%s\"\n",
                   mName.c_str());
        return false;
    }
    mHandle = handle;
    mPosition = 0;
    if (mode == kModeAppend)
        Seek(0, kSeekEnd);
    return true;
}

bool FileWin32::Close() {
    if (!IsOpen())
        return false;
    const bool closed = PlatformFile::Close(mHandle);
    mHandle = PlatformFile::kNoHandle;
    mPosition = 0;
    return closed;
}

uint32_t FileWin32::Seek(int32_t offset, int origin) {
    if (!IsOpen())
        return 0;
    if (origin == kSeekBegin && static_cast<uint32_t>(offset) == mPosition)
        return mPosition;
    const int method = origin == kSeekCurrent ? PlatformFile::eSeekCurrent
                       : origin == kSeekEnd   ? PlatformFile::eSeekEnd
                                              : PlatformFile::eSeekBegin;
    uint32_t position = PlatformFile::kInvalidPosition;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        position = PlatformFile::Seek(mHandle, offset, method);
        if (position != PlatformFile::kInvalidPosition || !ShouldRetryAfterError())
            break;
    }
    // A failed seek leaves the file where it was, so the cached position stays true.
    if (position == PlatformFile::kInvalidPosition)
        return kInvalidPosition;
    mPosition = position;
    return position;
}

uint32_t FileWin32::Tell() {
    return IsOpen() ? mPosition : 0;
}

uint32_t FileWin32::GetSize() {
    return PlatformFile::GetSize(mHandle);
}

uint32_t FileWin32::Read(void* buffer, uint32_t count) {
    if (!IsOpen())
        return 0;
    uint32_t total = 0;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        // A retry goes on from where the failed call stopped.
        uint32_t read = 0;
        const bool ok = PlatformFile::Read(mHandle, static_cast<char*>(buffer) + total, count - total, &read);
        total += read;
        if (ok || !ShouldRetryAfterError())
            break;
    }
    mPosition += total;
    return total;
}

uint32_t FileWin32::Write(const void* buffer, uint32_t count) {
    if (!IsOpen())
        return 0;
    uint32_t written = 0;
    PlatformFile::Write(mHandle, buffer, count, &written);
    mPosition += written;
    return written;
}

bool FileWin32::ShouldRetryAfterError() {
    return IsRemovableMedia() && WindowsError::IsDeviceNotReady(WindowsError::GetLast());
}

bool FileWin32::Flush() {
    return IsOpen() && PlatformFile::Flush(mHandle);
}
