#include "media/PayloadFile.h"

#include "core/Console.h"
#include "core/memory/StdAllocator.h"
#include "files/FileInterface.h"
#include "meta/MetaStream.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"

#include <vector>

namespace {

using PayloadBytes = std::vector<std::uint8_t, StdAllocator<std::uint8_t>>;

// The stored form around the blocks: a 4-byte magic outside them, then the blocks, whose size
// the stream's version sets; the first block starts with the class count, then one record
// (8-byte type hash, 4-byte version CRC) per class.
constexpr std::uint32_t kMagicBytes = 4;
constexpr std::uint32_t kClassCountBytes = 4;
constexpr std::uint32_t kClassRecordBytes = 12;
constexpr std::uint32_t kWrittenBlockSize = 256;

std::uint32_t BlockSize(int version) {
    return version == 1 ? 64 : version == 2 ? 128 : 256;
}

// The file's bytes from offset to its end; none when the offset lies at or past the end.
bool ReadTail(FileSys_Directory* directory, const String& name, std::int32_t offset, PayloadBytes& tail) {
    FileInterface* file = directory->OpenFile(name, FileInterface::kModeRead);
    if (file == nullptr)
        return false;
    const std::uint32_t size = file->GetSize();
    bool ok = true;
    if (offset >= 0 && static_cast<std::uint32_t>(offset) < size) {
        tail.resize(size - static_cast<std::uint32_t>(offset));
        ok = file->Seek(offset, FileInterface::kSeekBegin) == static_cast<std::uint32_t>(offset) &&
             file->Read(tail.data(), static_cast<std::uint32_t>(tail.size())) == tail.size();
    }
    return directory->CloseFile(file) && ok;
}

// Appends the bytes to the named file; the first one's position goes to offset.
bool Append(FileSys_Directory* directory, const String& name, const std::uint8_t* bytes, std::uint32_t count,
            std::uint32_t& offset) {
    FileInterface* file = directory->OpenFile(name, FileInterface::kModeAppend);
    if (file == nullptr)
        return false;
    offset = file->GetSize();
    const bool written = count == 0 || file->Write(bytes, count) == count;
    return directory->CloseFile(file) && written;
}

} // namespace

namespace PayloadFile {

std::uint32_t PayloadStart(MetaStream& stream) {
    const std::uint32_t position = stream.GetPos();
    if (!stream.IsBlockMode() || position < kMagicBytes)
        return position;
    const std::uint32_t block = BlockSize(stream.GetVersion());
    const std::uint32_t into = (position - kMagicBytes) % block;
    return into == 0 ? position : position + (block - into);
}

bool WriteHeader(void* object, MetaClassDescription* description, MetaOperation serialize, const String& path) {
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eModeWrite))
        return false;
    if (serialize(object, description, nullptr, &stream) == eMetaOp_Fail) {
        stream.Abandon();
        return false;
    }
    const std::uint32_t blocked =
        kClassCountBytes + kClassRecordBytes * static_cast<std::uint32_t>(stream.GetClassCount()) + stream.GetPos();
    const std::uint32_t padding = (kWrittenBlockSize - blocked % kWrittenBlockSize) % kWrittenBlockSize;
    const std::uint8_t zeros[kWrittenBlockSize] = {};
    if (stream.WriteData(zeros, padding) != padding) {
        stream.Abandon();
        return false;
    }
    return stream.Close();
}

bool Rewrite(const char* who, void* object, MetaClassDescription* description, MetaOperation serialize,
             const String& path, std::int32_t oldOffset, const std::uint8_t* payload, std::uint32_t payloadBytes,
             std::int32_t& newOffset, std::int32_t& newSize) {
    const String name(PlatformPath::FileNamePart(path));
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* directory = fileSystem != nullptr && !name.empty()
                                       ? fileSystem->FindDirectory(String(PlatformPath::FolderPart(path)))
                                       : nullptr;
    if (directory == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s: Unable to find \"%s\".\n", who, path.c_str());
        return false;
    }

    PayloadBytes tail;
    if (payload == nullptr) {
        if (!ReadTail(directory, name, oldOffset, tail)) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s: Unable to read \"%s\".\n", who, path.c_str());
            return false;
        }
        payload = tail.data();
        payloadBytes = static_cast<std::uint32_t>(tail.size());
    }

    // Writable, and still readable: on this platform access 1 alone would lock readers out.
    const int access = directory->GetFileAccess(name);
    directory->SetFileAccess(name, access | FileSys_Directory::kAccessWritable);

    const String newName = name + ".rewrite";
    std::uint32_t offset = 0;
    const bool ok = WriteHeader(object, description, serialize, String(PlatformPath::FolderPart(path)) + newName) &&
                    Append(directory, newName, payload, payloadBytes, offset) && directory->ReplaceFile(newName, name);
    if (!ok)
        directory->DeleteFile(newName);
    directory->SetFileAccess(name, access);

    if (!ok) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s: Unable to write \"%s\".\n", who, path.c_str());
        return false;
    }
    newOffset = static_cast<std::int32_t>(offset);
    newSize = static_cast<std::int32_t>(payloadBytes);
    return true;
}

} // namespace PayloadFile
