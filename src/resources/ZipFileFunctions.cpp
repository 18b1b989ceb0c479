#include "resources/ZipFileFunctions.h"

#include "files/FileInterface.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"

#include <cstdint>
#include <limits>

#include <minizip/ioapi.h>

namespace {

// Counts above 32 bits are cut to what one engine call can move; the library asks again.
uint32_t ClampCount(uLong count) {
    return count > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(count);
}

voidpf ZCALLBACK ZipFileFuncOpen(voidpf /*opaque*/, const char* name, int mode) {
    return OpenFileForZip(name, (mode & ZLIB_FILEFUNC_MODE_READ) != 0 ? "rb" : "wb");
}

uLong ZCALLBACK ZipFileFuncRead(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
    return static_cast<FileInterface*>(stream)->Read(buffer, ClampCount(size));
}

uLong ZCALLBACK ZipFileFuncWrite(voidpf /*opaque*/, voidpf stream, const void* buffer, uLong size) {
    return static_cast<FileInterface*>(stream)->Write(buffer, ClampCount(size));
}

long ZCALLBACK ZipFileFuncTell(voidpf /*opaque*/, voidpf stream) {
    const uint32_t position = static_cast<FileInterface*>(stream)->Tell();
    return position == FileInterface::kInvalidPosition ? -1L : static_cast<long>(position);
}

long ZCALLBACK ZipFileFuncSeek(voidpf /*opaque*/, voidpf stream, uLong offset, int origin) {
    auto* file = static_cast<FileInterface*>(stream);
    if (origin == ZLIB_FILEFUNC_SEEK_SET && offset == file->Tell())
        return 0;
    // Engine positions are 32-bit and signed on the way in.
    if (offset > static_cast<uLong>(std::numeric_limits<int32_t>::max()))
        return -1;
    int engineOrigin = FileInterface::kSeekBegin;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        engineOrigin = FileInterface::kSeekCurrent;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        engineOrigin = FileInterface::kSeekEnd;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    const uint32_t position = file->Seek(static_cast<int32_t>(offset), engineOrigin);
    return position == FileInterface::kInvalidPosition ? -1L : 0L;
}

// 0 for a clean close, as the library's own stdio functions answer.
int ZCALLBACK ZipFileFuncClose(voidpf /*opaque*/, voidpf stream) {
    return FileSysBase::CloseFileGlobal(static_cast<FileInterface*>(stream)) ? 0 : -1;
}

int ZCALLBACK ZipFileFuncTestError(voidpf /*opaque*/, voidpf /*stream*/) {
    return 0;
}

} // namespace

void ZipFileFunctions::Fill(void* fileFunctionTable) {
    auto* table = static_cast<zlib_filefunc_def*>(fileFunctionTable);
    table->zopen_file = &ZipFileFuncOpen;
    table->zread_file = &ZipFileFuncRead;
    table->zwrite_file = &ZipFileFuncWrite;
    table->ztell_file = &ZipFileFuncTell;
    table->zseek_file = &ZipFileFuncSeek;
    table->zclose_file = &ZipFileFuncClose;
    table->zerror_file = &ZipFileFuncTestError;
    table->opaque = nullptr;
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
