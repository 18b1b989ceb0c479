#include "platform/PlatformFile.h"
#include "platform/PlatformFileFaults.h"

#include "platform/BeneathFolder.h"

#include "platform/WindowsError.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformFile {

namespace {

struct InjectedFailure {
    int skip = 0;
    int count = 0;
    uint32_t code = WindowsError::kErrorSuccess;
};

thread_local InjectedFailure tInjected[eOperationCount];

bool TakeInjectedFailure(Operation operation) {
    InjectedFailure& failure = tInjected[operation];
    if (failure.count <= 0)
        return false;
    if (failure.skip > 0) {
        --failure.skip;
        return false;
    }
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

namespace {

// open(2)'s flags for a mode, without O_TRUNC: a file is emptied only once it is known to be one
// the engine may write. -1 for an unknown mode.
int OpenFlags(int mode) {
    // Non-blocking, so that a pipe cannot hold the open until a writer comes; cleared once the
    // file is known to be regular. No terminal becomes the controlling one.
    const int common = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    switch (mode) {
    case eModeWrite:
    case eModeAppend:
        return common | O_RDWR | O_CREAT;
    case eModeRead:
        return common | O_RDONLY;
    default:
        return -1;
    }
}

// The checks of an opened descriptor and what the mode asks then (size limit, truncation, the
// end for appending); closes it on failure.
Handle FinishOpen(int fd, int mode) {
    const bool writing = mode != eModeRead;
    if (!PrepareOpened(fd, writing, mode == eModeWrite)) {
        close(fd);
        return kNoHandle;
    }
    // Sizes and positions are 32 bits: a larger file would be read as its low bits.
    struct stat info;
    if (mode != eModeWrite && fstat(fd, &info) != 0) {
        RecordErrno(errno);
        close(fd);
        return kNoHandle;
    }
    if (mode != eModeWrite && static_cast<uint64_t>(info.st_size) >= kInvalidSize) {
        close(fd);
        WindowsError::SetLast(WindowsError::kErrorFileTooLarge);
        return kNoHandle;
    }
    if (mode == eModeAppend && lseek(fd, 0, SEEK_END) < 0) {
        RecordErrno(errno);
        close(fd);
        return kNoHandle;
    }
    return fd;
}

// A failed open's code: a missing file in a missing folder is "path not found", a socket says
// so, and a link out of the folder written in is named as that.
void RecordOpenError(int error, const char* path) {
    struct stat info;
    if (error == ENOENT)
        RecordMissing(path);
    else if (error == ENXIO && stat(path, &info) == 0 && S_ISSOCK(info.st_mode))
        WindowsError::SetLast(WindowsError::kErrorIsSocket);
    else if (error == ENXIO && stat(path, &info) == 0 && !S_ISREG(info.st_mode))
        WindowsError::SetLast(WindowsError::kErrorNotRegularFile); // a pipe without a reader
    else
        RecordErrno(error);
}

void RecordBeneathError(int error, const char* path) {
    if (error == ELOOP || error == EXDEV)
        WindowsError::SetLast(WindowsError::kErrorLeadsOutside);
    else
        RecordOpenError(error, path);
}

} // namespace

bool PrepareOpened(Handle fd, bool writing, bool truncate) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        RecordErrno(errno);
        return false;
    }
    // A folder opens read-only on POSIX; the engine must see it refused like any other.
    if (S_ISDIR(info.st_mode)) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        WindowsError::SetLast(WindowsError::kErrorNotRegularFile);
        return false;
    }
    if (writing && info.st_nlink > 1) {
        WindowsError::SetLast(WindowsError::kErrorHardLinked);
        return false;
    }
    const int statusFlags = fcntl(fd, F_GETFL);
    if (statusFlags < 0 || fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0 ||
        (truncate && info.st_size != 0 && ftruncate(fd, 0) != 0)) {
        RecordErrno(errno);
        return false;
    }
    return true;
}

Handle Open(const char* path, int mode) {
    if (TakeInjectedFailure(eOperationOpen))
        return kNoHandle;
    const int flags = OpenFlags(mode);
    if (flags < 0 || path == nullptr) {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return kNoHandle;
    }
    int fd;
    do {
        fd = open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        RecordOpenError(errno, path);
        return kNoHandle;
    }
    return FinishOpen(fd, mode);
}

Handle OpenBeneath(std::string_view bound, const char* path, int mode) {
    if (TakeInjectedFailure(eOperationOpen))
        return kNoHandle;
    const int flags = OpenFlags(mode);
    if (flags < 0 || path == nullptr) {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return kNoHandle;
    }
    BeneathFolder::Place place;
    int fd = -1;
    if (BeneathFolder::Locate(bound, path, true, &place)) {
        do {
            fd = BeneathFolder::Open(place.mFolder, place.mRelative, flags, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        RecordBeneathError(errno, path);
        return kNoHandle;
    }
    return FinishOpen(fd, mode);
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
    if (static_cast<uint64_t>(info.st_size) >= kInvalidSize) {
        WindowsError::SetLast(WindowsError::kErrorFileTooLarge);
        return kInvalidSize;
    }
    return static_cast<uint32_t>(info.st_size);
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

bool RenameBeneath(std::string_view bound, const char* from, const char* to) {
    if (from == nullptr || to == nullptr) {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return false;
    }
    BeneathFolder::Place source;
    BeneathFolder::Place target;
    if (!BeneathFolder::Locate(bound, from, false, &source) || !BeneathFolder::Locate(bound, to, false, &target) ||
        !BeneathFolder::Rename(source.mFolder, source.mRelative, target.mFolder, target.mRelative)) {
        if (errno == ENOENT)
            RecordMissing(access(from, F_OK) != 0 ? from : to);
        else
            RecordBeneathError(errno, to);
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

uint32_t GetDescriptorLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return limit.rlim_cur > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(limit.rlim_cur);
}

bool HasSpareDescriptors(int count) {
    DescriptorReserve probe(count);
    if (probe.GetHeld() >= count)
        return true;
    WindowsError::SetLast(WindowsError::kErrorTooManyOpenFiles);
    return false;
}

DescriptorReserve::DescriptorReserve(int count) {
    if (count > kMaxCount)
        count = kMaxCount;
    if (count <= 0)
        return;
    const int first = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (first < 0)
        return;
    mHandles[mHeld++] = first;
    while (mHeld < count) {
        const int copy = fcntl(first, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            break;
        mHandles[mHeld++] = copy;
    }
}

DescriptorReserve::~DescriptorReserve() {
    Release();
}

void DescriptorReserve::Release() {
    while (mHeld > 0)
        close(mHandles[--mHeld]);
}

void InjectFailures(Operation operation, int count, uint32_t code) {
    InjectFailuresAfter(operation, 0, count, code);
}

void InjectFailuresAfter(Operation operation, int skip, int count, uint32_t code) {
    if (operation < 0 || operation >= eOperationCount)
        return;
    tInjected[operation].skip = skip;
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
