#include "platform/PlatformFile.h"

#include "platform/WindowsError.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformFile {

namespace {

struct InjectedFailure {
    int count = 0;
    uint32_t code = WindowsError::kErrorSuccess;
};

thread_local InjectedFailure tInjected[eOperationCount];

bool TakeInjectedFailure(Operation operation) {
    InjectedFailure& failure = tInjected[operation];
    if (failure.count <= 0)
        return false;
    --failure.count;
    WindowsError::SetLast(failure.code);
    return true;
}

void RecordErrno(int error) {
    WindowsError::SetLast(WindowsError::FromErrno(error));
}

// A missing file in a missing folder is "path not found", as the old system told them apart.
void RecordMissing(const char* path) {
    std::string folder(path);
    const std::size_t slash = folder.find_last_of('/');
    struct stat info;
    if (slash != std::string::npos && slash != 0) {
        folder.resize(slash);
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            WindowsError::SetLast(WindowsError::kErrorPathNotFound);
            return;
        }
    }
    WindowsError::SetLast(WindowsError::kErrorFileNotFound);
}

} // namespace

Handle Open(const char* path, int mode) {
    if (TakeInjectedFailure(eOperationOpen))
        return kNoHandle;
    int flags = O_CLOEXEC;
    switch (mode) {
    case eModeWrite:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case eModeRead:
        flags |= O_RDONLY;
        break;
    case eModeAppend:
        flags |= O_RDWR | O_CREAT;
        break;
    default:
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return kNoHandle;
    }
    if (path == nullptr) {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return kNoHandle;
    }
    int fd;
    do {
        fd = open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT)
            RecordMissing(path);
        else
            RecordErrno(errno);
        return kNoHandle;
    }
    // A folder opens read-only on POSIX; the engine must see it refused like any other.
    struct stat info;
    if (fstat(fd, &info) != 0) {
        RecordErrno(errno);
        close(fd);
        return kNoHandle;
    }
    if (S_ISDIR(info.st_mode)) {
        close(fd);
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return kNoHandle;
    }
    if (mode == eModeAppend && lseek(fd, 0, SEEK_END) < 0) {
        RecordErrno(errno);
        close(fd);
        return kNoHandle;
    }
    return fd;
}

bool Close(Handle handle) {
    // The descriptor is gone even when close reports EINTR, so it is never retried.
    if (close(handle) != 0 && errno != EINTR) {
        RecordErrno(errno);
        return false;
    }
    return true;
}

uint32_t Seek(Handle handle, int32_t offset, int method) {
    if (TakeInjectedFailure(eOperationSeek))
        return kInvalidPosition;
    int64_t base;
    switch (method) {
    case eSeekBegin:
        base = 0;
        break;
    case eSeekCurrent: {
        const off_t current = lseek(handle, 0, SEEK_CUR);
        if (current < 0) {
            RecordErrno(errno);
            return kInvalidPosition;
        }
        base = current;
        break;
    }
    case eSeekEnd: {
        struct stat info;
        if (fstat(handle, &info) != 0) {
            RecordErrno(errno);
            return kInvalidPosition;
        }
        base = info.st_size;
        break;
    }
    default:
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return kInvalidPosition;
    }
    const int64_t target = base + offset;
    if (target < 0) {
        WindowsError::SetLast(WindowsError::kErrorNegativeSeek);
        return kInvalidPosition;
    }
    if (target >= int64_t{kInvalidPosition}) {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return kInvalidPosition;
    }
    if (lseek(handle, static_cast<off_t>(target), SEEK_SET) < 0) {
        RecordErrno(errno);
        return kInvalidPosition;
    }
    return static_cast<uint32_t>(target);
}

bool Read(Handle handle, void* buffer, uint32_t count, uint32_t* read) {
    uint32_t done = 0;
    bool ok = true;
    if (TakeInjectedFailure(eOperationRead)) {
        ok = false;
    } else {
        while (done < count) {
            const ssize_t n = ::read(handle, static_cast<char*>(buffer) + done, count - done);
            if (n > 0) {
                done += static_cast<uint32_t>(n);
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                WindowsError::SetLast(errno == EIO ? WindowsError::kErrorReadFault : WindowsError::FromErrno(errno));
                ok = false;
                break;
            }
        }
    }
    if (read != nullptr)
        *read = done;
    return ok;
}

bool Write(Handle handle, const void* buffer, uint32_t count, uint32_t* written) {
    uint32_t done = 0;
    bool ok = true;
    if (TakeInjectedFailure(eOperationWrite)) {
        ok = false;
    } else {
        while (done < count) {
            const ssize_t n = ::write(handle, static_cast<const char*>(buffer) + done, count - done);
            if (n > 0) {
                done += static_cast<uint32_t>(n);
            } else if (n == 0) {
                WindowsError::SetLast(WindowsError::kErrorWriteFault);
                ok = false;
                break;
            } else if (errno != EINTR) {
                const int error = errno;
                if (error == EIO)
                    WindowsError::SetLast(WindowsError::kErrorWriteFault);
                else if (error == EBADF && fcntl(handle, F_GETFD) != -1)
                    WindowsError::SetLast(WindowsError::kErrorAccessDenied); // open for reading only
                else
                    RecordErrno(error);
                ok = false;
                break;
            }
        }
    }
    if (written != nullptr)
        *written = done;
    return ok;
}

uint32_t GetSize(Handle handle) {
    struct stat info;
    if (fstat(handle, &info) != 0) {
        RecordErrno(errno);
        return kInvalidSize;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(info.st_size));
}

bool Flush(Handle handle) {
    if (fsync(handle) != 0) {
        RecordErrno(errno);
        return false;
    }
    return true;
}

bool Rename(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return false;
    }
    if (rename(from, to) != 0) {
        if (errno == ENOENT)
            RecordMissing(access(from, F_OK) != 0 ? from : to);
        else
            RecordErrno(errno);
        return false;
    }
    return true;
}

bool Delete(const char* path) {
    if (path == nullptr) {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return false;
    }
    if (unlink(path) != 0) {
        if (errno == ENOENT)
            RecordMissing(path);
        else
            RecordErrno(errno);
        return false;
    }
    return true;
}

void InjectFailures(Operation operation, int count, uint32_t code) {
    if (operation < 0 || operation >= eOperationCount)
        return;
    tInjected[operation].count = count;
    tInjected[operation].code = code;
}

int GetInjectedFailures(Operation operation) {
    if (operation < 0 || operation >= eOperationCount)
        return 0;
    return tInjected[operation].count;
}

void ClearInjectedFailures() {
    for (InjectedFailure& failure : tInjected)
        failure = InjectedFailure{};
}

} // namespace PlatformFile
