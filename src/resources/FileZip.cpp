#include "resources/FileZip.h"

#include "core/Console.h"
#include "core/Crc.h"
#include "core/SpanReader.h"
#include "resources/DirectoryZip.h"
#include "resources/ZipFileFunctions.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kLocalHeaderSize = 30;
// Compressed bytes taken from the zip per read of a deflated entry.
constexpr uint32_t kInputSize = 64 * 1024;

} // namespace

struct FileZip::Inflater {
    Inflater() { mbReady = inflateInit2(&mStream, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (mbReady)
            inflateEnd(&mStream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream mStream{};
    bool mbReady = false;
    std::unique_ptr<uint8_t[]> mpInput = std::make_unique<uint8_t[]>(kInputSize);
};

FileZip::FileZip() = default;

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
    mMethod = entry.mMethod;
    mFlags |= kFlagOpenForRead | kFlagInZip;
    if (zip == nullptr)
        return false;
    mZipName = zip->ZipFileName();
    FileInterface* stream = nullptr;
    mSlot = zip->TakeSlot(this, &stream);
    if (mSlot < 0)
        return true;

    uint8_t bytes[kLocalHeaderSize];
    const uint32_t got = ZipFileFunctions::ReadAt(*stream, entry.mLocalHeaderOffset, bytes, kLocalHeaderSize);
    SpanReader header(bytes, got, mZipName.c_str(), entry.mLocalHeaderOffset);
    const uint32_t signature = header.ReadU32();
    header.Skip(2 + 2); // version, flags
    const uint16_t method = header.ReadU16();
    header.Skip(2 + 2 + 4 + 4 + 4); // time, date, CRC-32 and sizes: the central directory's count
    const uint32_t nameLength = header.ReadU16();
    const uint32_t extraLength = header.ReadU16();
    // Below 2^32 + 2^17: nothing wraps.
    const uint64_t dataStart = uint64_t{entry.mLocalHeaderOffset} + kLocalHeaderSize + nameLength + extraLength;
    const uint64_t zipSize = stream->GetSize();
    bool sound = !header.IsFailed() && signature == kLocalHeaderSignature && method == entry.mMethod &&
                 dataStart <= zipSize && entry.mCompressedSize <= zipSize - dataStart;
    if (sound && mMethod == DirectoryZip::kMethodDeflated) {
        mpInflater = std::make_unique<Inflater>();
        sound = mpInflater->mbReady;
    }
    if (!sound) {
        zip->ReleaseSlot(this, mSlot);
        mSlot = -1;
        mpZip = nullptr;
        mpInflater.reset();
        return false;
    }
    mpStream = stream;
    mDataPosition = static_cast<uint32_t>(dataStart);
    mCompressedLeft = entry.mCompressedSize;
    return true;
}

bool FileZip::Close() {
    if (mpZip != nullptr)
        mpZip->ReleaseSlot(this, mSlot);
    mpStream = nullptr;
    mSlot = -1;
    mpZip = nullptr;
    mpInflater.reset();
    return true;
}

void FileZip::Detach() {
    mpStream = nullptr;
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

uint32_t FileZip::ReadStored(char* buffer, uint32_t count) {
    const uint32_t want = std::min(count, mCompressedLeft);
    const uint32_t got = ZipFileFunctions::ReadAt(*mpStream, mDataPosition, buffer, want);
    mDataPosition += got;
    mCompressedLeft -= got;
    if (got < want) {
        mbFailed = true;
        LogFailure("cannot be read at byte %u", mPosition + got);
    } else if (got < count) {
        mbFailed = true;
        LogFailure("ends at byte %u of %u", mPosition + got, mSize);
    }
    return got;
}

uint32_t FileZip::ReadDeflated(char* buffer, uint32_t count) {
    z_stream& stream = mpInflater->mStream;
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = count;
    while (stream.avail_out > 0) {
        if (stream.avail_in == 0 && mCompressedLeft > 0) {
            const uint32_t want = std::min(kInputSize, mCompressedLeft);
            const uint32_t got = ZipFileFunctions::ReadAt(*mpStream, mDataPosition, mpInflater->mpInput.get(), want);
            if (got == 0) {
                mbFailed = true;
                LogFailure("cannot be read at byte %u", mPosition + (count - stream.avail_out));
                break;
            }
            mDataPosition += got;
            mCompressedLeft -= got;
            stream.next_in = mpInflater->mpInput.get();
            stream.avail_in = got;
        }
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_OK || (result == Z_STREAM_END && stream.avail_out == 0))
            continue;
        mbFailed = true;
        const uint32_t delivered = count - stream.avail_out;
        // The stream ends, or its data does (no progress without input), before the entry's size.
        if (result == Z_STREAM_END || (result == Z_BUF_ERROR && stream.avail_in == 0 && mCompressedLeft == 0))
            LogFailure("ends at byte %u of %u", mPosition + delivered, mSize);
        else
            LogFailure("is damaged at byte %u (zlib error %d)", mPosition + delivered, result);
        break;
    }
    return count - stream.avail_out;
}

uint32_t FileZip::Read(void* buffer, uint32_t count) {
    if (mpStream == nullptr || buffer == nullptr || mbFailed || mPosition >= mSize)
        return 0;
    const uint32_t wanted = std::min(count, mSize - mPosition);
    char* out = static_cast<char*>(buffer);
    const uint32_t total =
        mMethod == DirectoryZip::kMethodDeflated ? ReadDeflated(out, wanted) : ReadStored(out, wanted);
    mCrc = CRC32(mCrc, buffer, total);
    if (!mbFailed && mPosition + total == mSize && mCrc != mExpectedCrc) {
        mbFailed = true;
        LogFailure("is damaged: its CRC-32 is 0x%08x, not 0x%08x", mCrc, mExpectedCrc);
        return 0;
    }
    mPosition += total;
    return total;
}
