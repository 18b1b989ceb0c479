#include "resources/ZipFileFunctions.h"

#include "files/FileInterface.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include <minizip/ioapi.h>

namespace {

constexpr uint32_t kMaxSignedSeek = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
// The most a read past the end record is filled: more than the library's 16 KB input buffer.
constexpr uint64_t kMaxFill = 64 * 1024;

// One open stream: the file and the library's position in it, which the file follows only when
// bytes are read.
struct ZipStream {
    FileInterface* mpFile = nullptr;
    uint64_t mPosition = 0;
    uint32_t mEnd = 0;
};

// Moves the file to the position in signed 32-bit steps; false when a step fails.
bool PlaceFile(FileInterface* file, uint32_t position) {
    if (file->Tell() == position)
        return true;
    if (position <= kMaxSignedSeek)
        return file->Seek(static_cast<int32_t>(position), FileInterface::kSeekBegin) == position;
    return file->Seek(static_cast<int32_t>(kMaxSignedSeek), FileInterface::kSeekBegin) == kMaxSignedSeek &&
           file->Seek(static_cast<int32_t>(position - kMaxSignedSeek), FileInterface::kSeekCurrent) == position;
}

voidpf ZCALLBACK ZipFileFuncOpen(voidpf opaque, const void* name, int mode) {
    // The unzip library only reads.
    if ((mode & ZLIB_FILEFUNC_MODE_READ) == 0 || opaque == nullptr)
        return nullptr;
    const auto* source = static_cast<const ZipFileFunctions::Source*>(opaque);
    FileInterface* file =
        ZipFileFunctions::OpenZipFile(*source, String(name != nullptr ? static_cast<const char*>(name) : ""));
    if (file == nullptr)
        return nullptr;
    const uint32_t size = file->GetSize();
    auto* stream = new ZipStream();
    stream->mpFile = file;
    stream->mEnd = std::min({source->mEnd, size, ZipFileFunctions::kLastPosition});
    return stream;
}

uLong ZCALLBACK ZipFileFuncRead(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
    auto* zipStream = static_cast<ZipStream*>(stream);
    if (size == 0 || zipStream->mPosition >= zipStream->mEnd ||
        !PlaceFile(zipStream->mpFile, static_cast<uint32_t>(zipStream->mPosition)))
        return 0;
    const auto inView = static_cast<uint32_t>(std::min<uint64_t>(size, zipStream->mEnd - zipStream->mPosition));
    const uint32_t got = zipStream->mpFile->Read(buffer, inView);
    uint64_t delivered = got;
    if (got == inView && size > inView) {
        const uint64_t fill = std::min<uint64_t>(size - inView, kMaxFill);
        std::memset(static_cast<char*>(buffer) + inView, 0, fill);
        delivered += fill;
    }
    zipStream->mPosition += delivered;
    return static_cast<uLong>(delivered);
}

uLong ZCALLBACK ZipFileFuncWrite(voidpf /*opaque*/, voidpf /*stream*/, const void* /*buffer*/, uLong /*size*/) {
    return 0;
}

ZPOS64_T ZCALLBACK ZipFileFuncTell(voidpf /*opaque*/, voidpf stream) {
    return static_cast<ZipStream*>(stream)->mPosition;
}

// Only moves the stream's position; the file follows at the next read. Offsets from the current
// position or the end are signed, as the library passes them.
long ZCALLBACK ZipFileFuncSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    auto* zipStream = static_cast<ZipStream*>(stream);
    int64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = static_cast<int64_t>(zipStream->mPosition);
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = zipStream->mEnd;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    if (origin == ZLIB_FILEFUNC_SEEK_SET && offset > ZipFileFunctions::kLastPosition)
        return -1;
    const int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0 || target > int64_t{ZipFileFunctions::kLastPosition})
        return -1;
    zipStream->mPosition = static_cast<uint64_t>(target);
    return 0;
}

// 0 for a clean close, as the library's own stdio functions answer.
int ZCALLBACK ZipFileFuncClose(voidpf /*opaque*/, voidpf stream) {
    auto* zipStream = static_cast<ZipStream*>(stream);
    const bool closed = FileSysBase::CloseFileGlobal(zipStream->mpFile);
    delete zipStream;
    return closed ? 0 : -1;
}

int ZCALLBACK ZipFileFuncTestError(voidpf /*opaque*/, voidpf /*stream*/) {
    return 0;
}

} // namespace

FileInterface* ZipFileFunctions::OpenZipFile(const Source& source, const String& name) {
    FileInterface* file = nullptr;
    if (source.mpFolder != nullptr)
        file = source.mpFolder->OpenFile(String(PlatformPath::FileNamePart(name)), FileInterface::kModeRead);
    else
        file = OpenFileForZip(name.c_str(), "rb");
    // The unzip handle owns the stream and closes it itself; the folder may go first.
    if (file != nullptr)
        file->SetDirectory(nullptr);
    return file;
}

void ZipFileFunctions::Fill(void* fileFunctionTable64, Source* source) {
    auto* table = static_cast<zlib_filefunc64_def*>(fileFunctionTable64);
    table->zopen64_file = &ZipFileFuncOpen;
    table->zread_file = &ZipFileFuncRead;
    table->zwrite_file = &ZipFileFuncWrite;
    table->ztell64_file = &ZipFileFuncTell;
    table->zseek64_file = &ZipFileFuncSeek;
    table->zclose_file = &ZipFileFuncClose;
    table->zerror_file = &ZipFileFuncTestError;
    table->opaque = source;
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
    // The unzip handle owns the stream and closes it itself; the folder may go first.
    if (file != nullptr)
        file->SetDirectory(nullptr);
    return file;
}
