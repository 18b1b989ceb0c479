#include "platform/WindowsError.h"

#include <cerrno>
#include <cstring>

namespace WindowsError {

namespace {

thread_local uint32_t tLastError = kErrorSuccess;

struct CodeText {
    uint32_t code;
    const char* text;
};

constexpr CodeText kTexts[] = {
    {kErrorSuccess, "The operation completed successfully."},
    {kErrorInvalidFunction, "Incorrect function."},
    {kErrorFileNotFound, "The system cannot find the file specified."},
    {kErrorPathNotFound, "The system cannot find the path specified."},
    {kErrorTooManyOpenFiles, "The system cannot open the file."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The handle is invalid."},
    {kErrorNotEnoughMemory, "Not enough storage is available to process this command."},
    {kErrorNotSameDevice, "The system cannot move the file to a different disk drive."},
    {kErrorWriteProtect, "The media is write protected."},
    {kErrorNoMoreFiles, "There are no more files."},
    {kErrorBadUnit, "The system cannot find the device specified."},
    {kErrorNotReady, "The device is not ready."},
    {kErrorWriteFault, "The system cannot write to the specified device."},
    {kErrorReadFault, "The system cannot read from the specified device."},
    {kErrorSharingViolation, "The process cannot access the file because it is being used by another process."},
    {kErrorWrongDisk, "The wrong diskette is in the drive."},
    {kErrorFileExists, "The file exists."},
    {kErrorInvalidParameter, "The parameter is incorrect."},
    {kErrorOpenFailed, "The system cannot open the device or file specified."},
    {kErrorDiskFull, "There is not enough space on the disk."},
    {kErrorNegativeSeek, "An attempt was made to move the file pointer before the beginning of the file."},
    {kErrorDirNotEmpty, "The directory is not empty."},
    {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
    {kErrorFilenameTooLong, "The filename or extension is too long."},
    {kErrorFileTooLarge, "The file size exceeds the limit allowed and cannot be saved."},
    {kErrorIoDevice, "The request could not be performed because of an I/O device error."},
    {kErrorCantResolveFilename, "The name of the file cannot be resolved by the system."},
    {kErrorNotRegularFile, "The name is not a regular file but a pipe, socket or device."},
    {kErrorIsSocket, "The name is a socket, not a regular file."},
    {kErrorHardLinked, "The file has other names (hard links); writing it would change them too."},
    {kErrorLeadsOutside, "The name leads through a symbolic link out of the folder it is written in."},
};

} // namespace

uint32_t GetLast() {
    return tLastError;
}

void SetLast(uint32_t code) {
    tLastError = code;
}

uint32_t FromErrno(int error) {
    switch (error) {
    case 0:
        return kErrorSuccess;
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
        return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return kErrorAccessDenied;
    case EROFS:
        return kErrorWriteProtect;
    case EBADF:
        return kErrorInvalidHandle;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case EXDEV:
        return kErrorNotSameDevice;
    case ENXIO:
    case ENODEV:
        return kErrorBadUnit;
    case ENOMEDIUM:
        return kErrorNotReady;
    case EMEDIUMTYPE:
        return kErrorWrongDisk;
    case EIO:
        return kErrorIoDevice;
    case EBUSY:
    case ETXTBSY:
        return kErrorSharingViolation;
    case EINVAL:
        return kErrorInvalidParameter;
    case ENOSPC:
    case EDQUOT:
        return kErrorDiskFull;
    case EFBIG:
    case EOVERFLOW:
        return kErrorFileTooLarge;
    case ENOTEMPTY:
        return kErrorDirNotEmpty;
    case EEXIST:
        return kErrorAlreadyExists;
    case ENAMETOOLONG:
        return kErrorFilenameTooLong;
    case ELOOP:
        return kErrorCantResolveFilename;
    default:
        return kErrnoCodeBit | static_cast<uint32_t>(error);
    }
}

std::string GetText(uint32_t code) {
    for (const CodeText& entry : kTexts) {
        if (entry.code == code)
            return entry.text;
    }
    if ((code & kErrnoCodeBit) != 0) {
        char buffer[256];
        // The GNU strerror_r returns the text, which may or may not be in the buffer.
        return strerror_r(static_cast<int>(code & ~kErrnoCodeBit), buffer, sizeof buffer);
    }
    return "Unknown error " + std::to_string(code) + ".";
}

std::string FormatLogLine(uint32_t code) {
    return "WINDOWS ERROR: (" + std::to_string(code) + ") " + GetText(code) + "\n";
}

bool IsDeviceNotReady(uint32_t code) {
    switch (code) {
    case kErrorPathNotFound:
    case kErrorInvalidHandle:
    case kErrorBadUnit:
    case kErrorNotReady:
    case kErrorReadFault:
    case kErrorWrongDisk:
    case kErrorOpenFailed:
        return true;
    default:
        return false;
    }
}

} // namespace WindowsError
