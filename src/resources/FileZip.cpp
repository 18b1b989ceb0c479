#include "resources/FileZip.h"

#include "core/Console.h"
#include "core/Crc.h"
#include "resources/DirectoryZip.h"
#include "resources/ZipFileFunctions.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <minizip/unzip.h>

namespace {

// One library call moves at most this much, so its int answer cannot overflow.
constexpr uint32_t kMaxReadPerCall = 1u << 30;

} // namespace

FileZip::~FileZip() {
    Close();
}

bool FileZip::OpenCurrent(DirectoryZip* zip, const DirectoryZip::zipFileInfo& entry) {
    mpZip = zip;
    mSize = entry.mSize;
    mExpectedCrc = entry.mCrc;
    mCrc = 0;
    mbFailed = false;
    mPosition = 0;
    mFlags |= kFlagOpenForRead | kFlagInZip;
    if (zip == nullptr)
        return false;
    mZipName = zip->ZipFileName();
    void* handle = nullptr;
    ZipFileFunctions::Stream* stream = nullptr;
    mSlot = zip->TakeSlot(this, &handle, &stream);
    if (mSlot < 0)
        return true;
    unz64_file_pos position{};
    position.pos_in_zip_directory = entry.mDirectoryOffset;
    position.num_of_file = entry.mEntryNumber;
    bool opened = unzGoToFilePos64(handle, &position) == UNZ_OK;
    // The library took 0xFFFFFFFF for the header's offset: its first seek in opening the entry
    // is to the local header.
    if (opened && entry.mbHeaderOffsetInZip64)
        stream->PlaceNextSeek(entry.mLocalHeaderOffset);
    opened = opened && unzOpenCurrentFile(handle) == UNZ_OK;
    if (!opened) {
        zip->ReleaseSlot(this, mSlot);
        mSlot = -1;
        mpZip = nullptr;
        return false;
    }
    mpHandle = handle;
    return true;
}

bool FileZip::Close() {
    if (mpZip != nullptr)
        mpZip->ReleaseSlot(this, mSlot);
    mpHandle = nullptr;
    mSlot = -1;
    mpZip = nullptr;
    return true;
}

void FileZip::Detach() {
    mpHandle = nullptr;
    mSlot = -1;
    mpZip = nullptr;
    SetDirectory(nullptr);
}

void FileZip::LogFailure(const char* format, ...) {
    if (mbFailureLogged)
        return;
    mbFailureLogged = true;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "FileZip::Read: \"%s\" of \"%s\" %s\n",
               mName.c_str(), mZipName.c_str(), text);
}

uint32_t FileZip::Read(void* buffer, uint32_t count) {
    if (mpHandle == nullptr || buffer == nullptr || mbFailed || mPosition >= mSize)
        return 0;
    uint32_t remaining = std::min(count, mSize - mPosition);
    uint32_t total = 0;
    while (remaining > 0) {
        const uint32_t want = std::min(remaining, kMaxReadPerCall);
        const int got = unzReadCurrentFile(mpHandle, static_cast<char*>(buffer) + total, want);
        if (got < 0) {
            // What the call delivered before failing is in the buffer and in the library's count
            // of bytes out.
            const uint64_t before = uint64_t{mPosition} + total;
            const uint64_t out = unztell64(mpHandle);
            if (out > before)
                total += static_cast<uint32_t>(std::min<uint64_t>(out - before, want));
            mbFailed = true;
            if (got == UNZ_ERRNO)
                LogFailure("cannot be read at byte %u", mPosition + total);
            // Inflating can go no further: the compressed data ended first.
            else if (got == Z_BUF_ERROR)
                LogFailure("ends at byte %u of %u", mPosition + total, mSize);
            else
                LogFailure("is damaged at byte %u (zlib error %d)", mPosition + total, got);
            break;
        }
        // The library never delivers more than asked; a zero is the end of the entry's data.
        if (got == 0 || static_cast<uint32_t>(got) > want) {
            mbFailed = true;
            LogFailure("ends at byte %u of %u", mPosition + total, mSize);
            break;
        }
        total += static_cast<uint32_t>(got);
        remaining -= static_cast<uint32_t>(got);
    }
    mCrc = CRC32(mCrc, buffer, total);
    if (!mbFailed && mPosition + total == mSize && mCrc != mExpectedCrc) {
        mbFailed = true;
        LogFailure("is damaged: its CRC-32 is 0x%08x, not 0x%08x", mCrc, mExpectedCrc);
        return 0;
    }
    mPosition += total;
    return total;
}
