// The data-file checksum footer of FileSysBase.

#include "core/ByteOrder.h"
#include "core/Crc.h"
#include "core/memory/EngineHeap.h"
#include "files/FileInterface.h"
#include "resources/FileSysBase.h"

namespace {

constexpr uint32_t kInvalidSize = 0xFFFFFFFF;

// Writes the bytes as the whole new file: into "<name>.tmp" beside it, which then replaces it.
// On failure the file is as it was and the temporary file is gone.
bool RewriteThroughTemporary(FileSys_Directory* holder, const String& name, const uint8_t* bytes, uint32_t count) {
    const String temporary = name + ".tmp";
    FileInterface* out = holder->OpenFile(temporary, FileInterface::kModeWrite);
    if (out == nullptr)
        return false;
    const bool complete = out->Write(bytes, count) == count;
    const bool closed = FileSysBase::CloseFileGlobal(out);
    if (complete && closed && holder->ReplaceFile(temporary, name))
        return true;
    holder->DeleteFile(temporary);
    return false;
}

} // namespace

bool FileSysBase::ReadChecksumFooter(const String& name, uint32_t* crc) {
    *crc = 0;
    FileSys_Directory* holder = FindDirectoryForFile(name);
    if (holder == nullptr)
        return false;
    FileInterface* file = holder->OpenFile(name, FileInterface::kModeRead);
    if (file == nullptr)
        return false;
    bool found = false;
    const uint32_t size = file->GetSize();
    if (size != kInvalidSize && size >= kChecksumFooterSize) {
        const uint32_t start = size - kChecksumFooterSize;
        uint8_t footer[kChecksumFooterSize];
        if (file->Seek(static_cast<int32_t>(start), FileInterface::kSeekBegin) == start &&
            file->Read(footer, kChecksumFooterSize) == kChecksumFooterSize &&
            LoadLE32(footer) == kChecksumFooterMagic) {
            found = true;
            *crc = LoadLE32(footer + 4);
        }
    }
    CloseFile(file);
    return found;
}

bool FileSysBase::HasChecksumFooter(const String& name) {
    uint32_t crc = 0;
    return ReadChecksumFooter(name, &crc);
}

bool FileSysBase::ComputeFileChecksum(const String& name, uint32_t* crc, bool append) {
    *crc = 0;
    uint32_t storedCrc = 0;
    const bool hasFooter = ReadChecksumFooter(name, &storedCrc);
    FileSys_Directory* holder = FindDirectoryForFile(name);
    if (holder == nullptr)
        return false;
    FileInterface* file = holder->OpenFile(name, FileInterface::kModeRead);
    if (file == nullptr)
        return false;
    const uint32_t size = file->GetSize();
    // The footer must fit behind the contents in a 32-bit size.
    if (size == kInvalidSize || (hasFooter && size < kChecksumFooterSize) ||
        (!hasFooter && append && size > kInvalidSize - kChecksumFooterSize)) {
        CloseFile(file);
        return false;
    }
    const uint32_t length = hasFooter ? size - kChecksumFooterSize : size;
    auto* buffer = static_cast<uint8_t*>(EngineHeap::Alloc(static_cast<std::size_t>(length) + kChecksumFooterSize));
    if (buffer == nullptr) {
        CloseFile(file);
        return false;
    }
    const bool complete = file->Seek(0, FileInterface::kSeekBegin) == 0 && file->Read(buffer, length) == length;
    bool result = complete;
    if (complete) {
        const uint32_t value = CRC32(0, buffer, length);
        *crc = value;
        if (append) {
            StoreLE32(buffer + length, kChecksumFooterMagic);
            StoreLE32(buffer + length + 4, value);
            CloseFile(file);
            file = nullptr;
            result = RewriteThroughTemporary(holder, name, buffer, length + kChecksumFooterSize);
        }
    }
    EngineHeap::Free(buffer);
    if (file != nullptr)
        CloseFile(file);
    return result;
}

bool FileSysBase::AppendChecksumFooter(const String& name) {
    uint32_t crc = 0;
    return ComputeFileChecksum(name, &crc, true);
}

bool FileSysBase::VerifyFileChecksum(const String& name) {
    uint32_t stored = 0;
    uint32_t computed = 0;
    return ReadChecksumFooter(name, &stored) && ComputeFileChecksum(name, &computed, false) && stored == computed;
}
