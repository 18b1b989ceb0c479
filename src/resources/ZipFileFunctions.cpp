#include "resources/ZipFileFunctions.h"

#include "core/ByteOrder.h"
#include "files/FileInterface.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include <minizip/unzip.h>

namespace {

constexpr uint32_t kMaxSignedSeek = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
constexpr uint32_t kEndRecordSignature = 0x06054b50;
// Taken as "walk the records until they end" by the library, whatever their number.
constexpr uint16_t kUncountedEntries = 0xFFFF;
// Reads smaller than this go through the stream's block: the library reads a record a byte or
// two at a time, and an entry's data in pieces of its 16 KB input buffer.
constexpr uint32_t kBlockSize = 16 * 1024;
// The most a read past the end is filled: more than the library's 16 KB input buffer.
constexpr uint32_t kMaxFill = 64 * 1024;
// No position of a zip the engine reads comes near: the library's placed header positions stay
// below 2^33.
constexpr uint64_t kMaxLibraryPosition = uint64_t{1} << 40;

// Moves the file to the position in signed 32-bit steps; false when a step fails.
bool PlaceFile(FileInterface& file, uint32_t position) {
    if (file.Tell() == position)
        return true;
    if (position <= kMaxSignedSeek)
        return file.Seek(static_cast<int32_t>(position), FileInterface::kSeekBegin) == position;
    return file.Seek(static_cast<int32_t>(kMaxSignedSeek), FileInterface::kSeekBegin) == kMaxSignedSeek &&
           file.Seek(static_cast<int32_t>(position - kMaxSignedSeek), FileInterface::kSeekCurrent) == position;
}

// The stream of every handle is the table's opaque value itself.
voidpf ZCALLBACK ZipFileFuncOpen(voidpf opaque, const void* name, int mode) {
    // The unzip library only reads.
    if ((mode & ZLIB_FILEFUNC_MODE_READ) == 0 || opaque == nullptr)
        return nullptr;
    auto* stream = static_cast<ZipFileFunctions::Stream*>(opaque);
    return stream->Open(String(name != nullptr ? static_cast<const char*>(name) : "")) ? stream : nullptr;
}

uLong ZCALLBACK ZipFileFuncRead(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
    // The library never asks for more than its input buffer or a record's name at once.
    const auto count = static_cast<uint32_t>(std::min<uLong>(size, std::numeric_limits<uint32_t>::max()));
    return static_cast<ZipFileFunctions::Stream*>(stream)->Read(buffer, count);
}

uLong ZCALLBACK ZipFileFuncWrite(voidpf /*opaque*/, voidpf /*stream*/, const void* /*buffer*/, uLong /*size*/) {
    return 0;
}

ZPOS64_T ZCALLBACK ZipFileFuncTell(voidpf /*opaque*/, voidpf stream) {
    return static_cast<ZipFileFunctions::Stream*>(stream)->Tell();
}

long ZCALLBACK ZipFileFuncSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    return static_cast<ZipFileFunctions::Stream*>(stream)->Seek(offset, origin) ? 0 : -1;
}

// 0 for a clean close, as the library's own stdio functions answer.
int ZCALLBACK ZipFileFuncClose(voidpf /*opaque*/, voidpf stream) {
    return static_cast<ZipFileFunctions::Stream*>(stream)->Close() ? 0 : -1;
}

int ZCALLBACK ZipFileFuncTestError(voidpf /*opaque*/, voidpf /*stream*/) {
    return 0;
}

} // namespace

void ZipFileFunctions::ShowDirectory(Source* source, uint32_t directoryOffset, uint32_t directorySize,
                                     uint32_t directoryEnd) {
    uint8_t* record = source->mEndRecord;
    StoreLE32(record, kEndRecordSignature);
    StoreLE16(record + 4, 0); // this disk
    StoreLE16(record + 6, 0); // the directory's disk
    StoreLE16(record + 8, kUncountedEntries);
    StoreLE16(record + 10, kUncountedEntries);
    StoreLE32(record + 12, directorySize);
    StoreLE32(record + 16, directoryOffset);
    StoreLE16(record + 20, 0); // comment length
    source->mDirectoryEnd = directoryEnd;
}

ZipFileFunctions::Stream::Stream(const Source* source, FileInterface* file) : mpSource(source), mpFile(file) {}

ZipFileFunctions::Stream::~Stream() {
    Close();
}

void* ZipFileFunctions::Stream::OpenHandle(const String& zipName) {
    zlib_filefunc64_def table{};
    table.zopen64_file = &ZipFileFuncOpen;
    table.zread_file = &ZipFileFuncRead;
    table.zwrite_file = &ZipFileFuncWrite;
    table.ztell64_file = &ZipFileFuncTell;
    table.zseek64_file = &ZipFileFuncSeek;
    table.zclose_file = &ZipFileFuncClose;
    table.zerror_file = &ZipFileFuncTestError;
    table.opaque = this;
    return unzOpen2_64(zipName.c_str(), &table);
}

void ZipFileFunctions::Stream::Pin(uint32_t position, std::span<const uint8_t> bytes) {
    mPinned.push_back({position, bytes});
}

void ZipFileFunctions::Stream::Unpin() {
    mPinned.clear();
    mpWindow = nullptr;
    mWindowLength = 0;
}

void ZipFileFunctions::Stream::PlaceNextSeek(uint32_t filePosition) {
    mShift = 0;
    mbPlaceNextSeek = true;
    mPlaceAt = filePosition;
}

void ZipFileFunctions::Stream::ClearPlacement() {
    mShift = 0;
    mbPlaceNextSeek = false;
}

bool ZipFileFunctions::Stream::Open(const String& name) {
    if (mpFile == nullptr)
        mpFile = OpenZipFile(*mpSource, name);
    mPosition = 0;
    return mpFile != nullptr;
}

bool ZipFileFunctions::Stream::Close() {
    if (mpFile == nullptr)
        return true;
    const bool closed = FileSysBase::CloseFileGlobal(mpFile);
    mpFile = nullptr;
    return closed;
}

uint64_t ZipFileFunctions::Stream::ViewEnd() const {
    return uint64_t{mpSource->mDirectoryEnd} + kEndRecordSize;
}

// Offsets from the current position or the end are signed, as the library passes them.
bool ZipFileFunctions::Stream::Seek(uint64_t offset, int origin) {
    int64_t target = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        if (offset > kMaxLibraryPosition)
            return false;
        if (mbPlaceNextSeek) {
            mbPlaceNextSeek = false;
            mShift = int64_t{mPlaceAt} - static_cast<int64_t>(offset);
        }
        target = static_cast<int64_t>(offset);
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        target = static_cast<int64_t>(mPosition) + static_cast<int64_t>(offset);
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        target = static_cast<int64_t>(ViewEnd()) - mShift + static_cast<int64_t>(offset);
        break;
    default:
        return false;
    }
    if (target < 0 || static_cast<uint64_t>(target) > kMaxLibraryPosition)
        return false;
    mPosition = static_cast<uint64_t>(target);
    return true;
}

uint32_t ZipFileFunctions::Stream::Read(void* buffer, uint32_t count) {
    // Positions are below 2^40 and shifts within +-2^40: the sum as unsigned wraps back.
    const uint64_t at = mPosition + static_cast<uint64_t>(mShift);
    if (at - mWindowStart < mWindowLength && count <= mWindowLength - (at - mWindowStart)) {
        const uint8_t* from = mpWindow + (at - mWindowStart);
        auto* out = static_cast<uint8_t*>(buffer);
        if (count <= 8) {
            for (uint32_t i = 0; i < count; ++i)
                out[i] = from[i];
        } else {
            std::memcpy(out, from, count);
        }
        mPosition += count;
        return count;
    }
    return ReadSlowly(static_cast<uint8_t*>(buffer), count);
}

uint32_t ZipFileFunctions::Stream::ReadSlowly(uint8_t* out, uint32_t count) {
    const int64_t start = static_cast<int64_t>(mPosition) + mShift;
    const uint64_t end = ViewEnd();
    if (count == 0 || mpFile == nullptr || start < 0 || static_cast<uint64_t>(start) >= end)
        return 0;
    auto at = static_cast<uint64_t>(start);
    uint32_t done = 0;
    while (done < count && at < end) {
        if (at >= mpSource->mDirectoryEnd) {
            const auto offset = static_cast<uint32_t>(at - mpSource->mDirectoryEnd);
            const uint32_t length = std::min(count - done, kEndRecordSize - offset);
            std::memcpy(out + done, mpSource->mEndRecord + offset, length);
            done += length;
            at += length;
            continue;
        }
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(count - done, mpSource->mDirectoryEnd - at));
        const uint32_t got = ReadFile(static_cast<uint32_t>(at), out + done, length);
        done += got;
        at += got;
        if (got < length) {
            mPosition += done;
            return done;
        }
    }
    // Past the end: zeros. The library refills its input 16 KB at a time, past the data of an
    // entry whose sizes it takes as unknown (Zip64), and never uses those bytes.
    if (done < count) {
        const uint32_t fill = std::min(count - done, kMaxFill);
        std::memset(out + done, 0, fill);
        done += fill;
    }
    mPosition += done;
    return done;
}

uint32_t ZipFileFunctions::Stream::ReadFile(uint32_t position, uint8_t* out, uint32_t count) {
    for (const Pinned& pinned : mPinned) {
        if (position >= pinned.mPosition && position - pinned.mPosition <= pinned.mBytes.size() &&
            count <= pinned.mBytes.size() - (position - pinned.mPosition)) {
            std::memcpy(out, pinned.mBytes.data() + (position - pinned.mPosition), count);
            mpWindow = pinned.mBytes.data();
            mWindowStart = pinned.mPosition;
            // Pinned bytes may run past the directory's end, where the library sees the end record.
            mWindowLength = std::min<uint64_t>(pinned.mBytes.size(), mpSource->mDirectoryEnd - pinned.mPosition);
            return count;
        }
    }
    if (mBlockLength > 0 && position >= mBlockStart && position - mBlockStart <= mBlockLength &&
        count <= mBlockLength - (position - mBlockStart)) {
        std::memcpy(out, mpBlock.get() + (position - mBlockStart), count);
        mpWindow = mpBlock.get();
        mWindowStart = mBlockStart;
        mWindowLength = mBlockLength;
        return count;
    }
    if (count >= kBlockSize)
        return ReadAt(*mpFile, position, out, count);
    // The block ends at the read when the library goes backwards (its search for the end
    // record), else it starts there.
    uint32_t start = position;
    if (mBlockLength > 0 && position < mBlockStart)
        start = position + count >= kBlockSize ? position + count - kBlockSize : 0;
    if (mpBlock == nullptr)
        mpBlock = std::make_unique<uint8_t[]>(kBlockSize);
    mBlockStart = start;
    mBlockLength = ReadAt(*mpFile, start, mpBlock.get(), std::min(kBlockSize, mpSource->mDirectoryEnd - start));
    mpWindow = mpBlock.get();
    mWindowStart = mBlockStart;
    mWindowLength = mBlockLength;
    if (position - start >= mBlockLength)
        return 0;
    const uint32_t length = std::min(count, mBlockLength - (position - start));
    std::memcpy(out, mpBlock.get() + (position - start), length);
    return length;
}

uint32_t ZipFileFunctions::Stream::ReadFileAt(uint32_t position, void* buffer, uint32_t count) {
    return mpFile != nullptr ? ReadAt(*mpFile, position, buffer, count) : 0;
}

FileInterface* ZipFileFunctions::OpenZipFile(const Source& source, const String& name) {
    FileInterface* file = nullptr;
    if (source.mpFolder != nullptr)
        file = source.mpFolder->OpenFile(String(PlatformPath::FileNamePart(name)), FileInterface::kModeRead);
    else
        file = OpenFileForZip(name.c_str(), "rb");
    // The stream owns the file and closes it itself; the folder may go first.
    if (file != nullptr)
        file->SetDirectory(nullptr);
    return file;
}

uint32_t ZipFileFunctions::ReadAt(FileInterface& file, uint32_t position, void* buffer, uint32_t count) {
    if (count == 0 || !PlaceFile(file, position))
        return 0;
    uint32_t total = 0;
    while (total < count) {
        const uint32_t got = file.Read(static_cast<char*>(buffer) + total, count - total);
        if (got == 0 || got > count - total)
            break;
        total += got;
    }
    return total;
}

FileInterface* OpenFileForZip(const char* name, const char* mode) {
    if (mode == nullptr)
        return nullptr;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr)
        return nullptr;
    const String path(name != nullptr ? name : "");
    FileInterface* file = nullptr;
    switch (mode[0]) {
    case 'r': {
        const String folder(PlatformPath::FolderPart(path));
        const String fileName(PlatformPath::FileNamePart(path));
        if (folder.empty()) {
            file = fileSystem->OpenFile(fileName, FileInterface::kModeRead, FileSysBase::kOpenAnywhere);
        } else if (FileSys_Directory* directory = fileSystem->FindDirectory(folder)) {
            file = directory->OpenFile(fileName, FileInterface::kModeRead);
        }
        break;
    }
    case 'w':
        file = fileSystem->OpenFile(path, FileInterface::kModeWrite, FileSysBase::kOpenAnywhere);
        break;
    case 'a':
        file = fileSystem->OpenFile(path, FileInterface::kModeAppend, FileSysBase::kOpenAnywhere);
        break;
    default:
        return nullptr;
    }
    // The stream owns the file and closes it itself; the folder may go first.
    if (file != nullptr)
        file->SetDirectory(nullptr);
    return file;
}
