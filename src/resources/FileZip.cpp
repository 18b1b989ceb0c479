#include "resources/FileZip.h"

#include "core/ByteOrder.h"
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
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kLocalFixedBytes = 30;
// General purpose flag bit 3: the CRC-32 and sizes follow the data, the local header's are 0.
constexpr uint32_t kFlagSizesAfterData = 0x8;
// A 32-bit size of this value lies in the Zip64 extra field; the library does not compare it.
constexpr uint32_t kSizeInZip64Field = 0xFFFFFFFF;

String RefusalText(const char* format, ...) __attribute__((format(printf, 1, 2)));
String RefusalText(const char* format, ...) {
    char text[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return String(text);
}

// Why the library would not open the entry whose record is current on the handle: its local
// header, at the file position, compared field by field as the library compares it.
String ExplainRefusal(void* handle, ZipFileFunctions::Stream& stream, uint32_t position) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return String("its central-directory record cannot be read");
    uint8_t local[kLocalFixedBytes];
    if (stream.ReadFileAt(position, local, kLocalFixedBytes) != kLocalFixedBytes)
        return RefusalText("its local header at offset %u cannot be read", position);
    if (LoadLE32(local) != kLocalSignature)
        return RefusalText("there is no local header at offset %u", position);
    const uint32_t flags = LoadLE16(local + 6);
    const uint32_t method = LoadLE16(local + 8);
    const uint32_t crc = LoadLE32(local + 14);
    const uint32_t compressed = LoadLE32(local + 18);
    const uint32_t size = LoadLE32(local + 22);
    const uint32_t nameLength = LoadLE16(local + 26);
    if (method != info.compression_method)
        return RefusalText("its local header names compression method %u, the central directory %lu", method,
                           static_cast<unsigned long>(info.compression_method));
    const bool described = (flags & kFlagSizesAfterData) != 0;
    if (!described && crc != info.crc)
        return RefusalText("its local header states the CRC-32 0x%08x, the central directory 0x%08lx", crc,
                           static_cast<unsigned long>(info.crc));
    if (!described && compressed != kSizeInZip64Field && compressed != info.compressed_size)
        return RefusalText("its local header states %u bytes of data, the central directory %llu", compressed,
                           static_cast<unsigned long long>(info.compressed_size));
    if (!described && size != kSizeInZip64Field && size != info.uncompressed_size)
        return RefusalText("its local header states an uncompressed size of %u bytes, the central directory %llu", size,
                           static_cast<unsigned long long>(info.uncompressed_size));
    if (nameLength != info.size_filename)
        return RefusalText("its local header holds a name of %u bytes, the central directory one of %lu", nameLength,
                           static_cast<unsigned long>(info.size_filename));
    return String("the unzip library cannot start reading it");
}

} // namespace

FileZip::~FileZip() {
    Close();
}

bool FileZip::OpenCurrent(DirectoryZip* zip, const DirectoryZip::zipFileInfo& entry, String* why) {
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
    const bool placed = unzGoToFilePos64(handle, &position) == UNZ_OK;
    // The library took 0xFFFFFFFF for the header's offset: its first seek in opening the entry
    // is to the local header.
    if (placed && entry.mbHeaderOffsetInZip64)
        stream->PlaceNextSeek(entry.mLocalHeaderOffset);
    const bool opened = placed && unzOpenCurrentFile(handle) == UNZ_OK;
    if (!opened) {
        if (why != nullptr)
            *why = placed ? ExplainRefusal(handle, *stream, entry.mLocalHeaderOffset)
                          : String("its central-directory record cannot be found again");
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
