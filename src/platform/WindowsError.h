#pragma once

#include <cstdint>
#include <string>

// The error codes the engine's file code reports and tests, with the numbers and texts of the
// system it was written for, so logs and retry decisions read as they always have. Every
// platform file call that fails records its code for the calling thread, where GetLast finds
// it; a successful call leaves the recorded code alone.
namespace WindowsError {

constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorTooManyOpenFiles = 4;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorNotSameDevice = 17;
constexpr uint32_t kErrorWriteProtect = 19;
constexpr uint32_t kErrorNoMoreFiles = 18;
constexpr uint32_t kErrorBadUnit = 20;
constexpr uint32_t kErrorNotReady = 21;
constexpr uint32_t kErrorWriteFault = 29;
constexpr uint32_t kErrorReadFault = 30;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorWrongDisk = 34;
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorOpenFailed = 110;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorNegativeSeek = 131;
constexpr uint32_t kErrorDirNotEmpty = 145;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr uint32_t kErrorFileTooLarge = 223;
constexpr uint32_t kErrorIoDevice = 1117;
constexpr uint32_t kErrorCantResolveFilename = 1921;
// An errno with no counterpart above is reported as this bit plus the errno (the system
// leaves codes with this bit to applications), with the C library's text.
constexpr uint32_t kErrnoCodeBit = 0x20000000;
// Codes of our own for what the old system had no name for, above every errno value.
// A pipe, socket or device where a file was expected: the engine opens regular files only.
constexpr uint32_t kErrorNotRegularFile = kErrnoCodeBit | 0x10000;
// A socket where a file was expected: it cannot even be opened, and the system's answer
// (no such device) would send the reader looking for hardware.
constexpr uint32_t kErrorIsSocket = kErrnoCodeBit | 0x10001;
// A regular file with more names than the one written (hard links): a write would change the
// file those other names show too, wherever they are.
constexpr uint32_t kErrorHardLinked = kErrnoCodeBit | 0x10002;
// A name that leads out of the folder it is written in, through a symbolic link (one swapped in
// after the name was checked, too).
constexpr uint32_t kErrorLeadsOutside = kErrnoCodeBit | 0x10003;

// The calling thread's recorded code; 0 until a platform call fails.
uint32_t GetLast();
void SetLast(uint32_t code);

// The code for an errno value; 0 gives kErrorSuccess.
uint32_t FromErrno(int error);

// The system's text for a code, without a line ending.
std::string GetText(uint32_t code);

// "WINDOWS ERROR: (" code ") " text "\n": the line the engine logs for a failed system call.
std::string FormatLogLine(uint32_t code);

// The codes after which a call on removable media is worth repeating: path not found,
// invalid handle, bad unit, not ready, read fault, wrong disk, open failed.
bool IsDeviceNotReady(uint32_t code);

} // namespace WindowsError
