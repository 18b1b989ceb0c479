#include "resources/ZipFileFunctions.h"

#include "files/FileInterface.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"

#include <cstdint>
#include <limits>

namespace {

constexpr uint32_t kMaxSignedSeek = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

// Moves the file to the position in signed 32-bit steps; false when a step fails.
bool PlaceFile(FileInterface& file, uint32_t position) {
    if (file.Tell() == position)
        return true;
    if (position <= kMaxSignedSeek)
        return file.Seek(static_cast<int32_t>(position), FileInterface::kSeekBegin) == position;
    return file.Seek(static_cast<int32_t>(kMaxSignedSeek), FileInterface::kSeekBegin) == kMaxSignedSeek &&
           file.Seek(static_cast<int32_t>(position - kMaxSignedSeek), FileInterface::kSeekCurrent) == position;
}

} // namespace

FileInterface* ZipFileFunctions::OpenZipFile(const Source& source, const String& name) {
    FileInterface* file = nullptr;
    if (source.mpFolder != nullptr)
        file = source.mpFolder->OpenFile(String(PlatformPath::FileNamePart(name)), FileInterface::kModeRead);
    else
        file = OpenFileForZip(name.c_str(), "rb");
    // The zip directory owns the stream and closes it itself; the folder may go first.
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
    // The zip directory owns the stream and closes it itself; the folder may go first.
    if (file != nullptr)
        file->SetDirectory(nullptr);
    return file;
}
