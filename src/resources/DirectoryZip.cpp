#include "resources/DirectoryZip.h"

#include "core/ByteOrder.h"
#include "core/Console.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"
#include "resources/FileZip.h"
#include "resources/ZipFileFunctions.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <minizip/unzip.h>

namespace {

// The end of central directory record: signature, then (from byte 10) the entry count, the
// central directory's size and offset, and the comment's length.
constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kMaxCommentLength = 0xFFFF;
// General purpose flag bit 0.
constexpr uint32_t kFlagEncrypted = 0x1;
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;
// A 32-bit size or offset of this value is in the Zip64 extra field.
constexpr uint64_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr std::size_t kMaxExtraLength = 0xFFFF;

String Lowered(const String& text) {
    String lowered = text;
    lowered.ToLower();
    return lowered;
}

unzFile OpenHandle(const String& zipName, ZipFileFunctions::Source* source) {
    zlib_filefunc64_def functions;
    ZipFileFunctions::Fill(&functions, source);
    return unzOpen2_64(zipName.c_str(), &functions);
}

const char* MethodName(uLong method) {
    switch (method) {
    case 1:
        return "Shrink";
    case 6:
        return "Implode";
    case 9:
        return "Deflate64";
    case 12:
        return "bzip2";
    case 14:
        return "LZMA";
    case 93:
        return "Zstandard";
    case 95:
        return "XZ";
    case 98:
        return "PPMd";
    default:
        return "unknown";
    }
}

// What the end record says, and where it ends.
struct EndRecord {
    uint32_t mEnd = 0;
    uint32_t mEntryCount = 0;
    uint32_t mDirectorySize = 0;
};

// The end record: searched from the end within the longest comment's reach (the unzip library's
// own search stops short of it, and misses a record at offset 0), the last one whose comment
// ends the file, else the last one whose comment lies inside it (a comment may hold bytes that
// look like a record). Empty when there is none or the file cannot be read.
std::optional<EndRecord> FindEndRecord(FileInterface& file, uint32_t size) {
    if (size < kEndRecordSize)
        return std::nullopt;
    const uint32_t span = std::min(size, kEndRecordSize + kMaxCommentLength);
    const uint32_t start = size - span;
    std::vector<unsigned char> tail(span);
    if (file.Seek(0, FileInterface::kSeekBegin) == FileInterface::kInvalidPosition)
        return std::nullopt;
    // The file may be larger than a signed seek reaches: step there from the start.
    for (uint32_t position = 0; position < start;) {
        const uint32_t step = std::min<uint32_t>(start - position, std::numeric_limits<int32_t>::max());
        if (file.Seek(static_cast<int32_t>(step), FileInterface::kSeekCurrent) != position + step)
            return std::nullopt;
        position += step;
    }
    if (file.Read(tail.data(), span) != span)
        return std::nullopt;
    std::optional<EndRecord> fallback;
    for (uint32_t at = span - kEndRecordSize + 1; at-- > 0;) {
        const unsigned char* record = tail.data() + at;
        const uint32_t commentRoom = span - kEndRecordSize - at;
        if (LoadLE32(record) != kEndRecordSignature || LoadLE16(record + 20) > commentRoom)
            continue;
        EndRecord found;
        found.mEnd = start + at + kEndRecordSize;
        found.mEntryCount = LoadLE16(record + 10);
        found.mDirectorySize = LoadLE32(record + 12);
        if (LoadLE16(record + 20) == commentRoom)
            return found;
        if (!fallback)
            fallback = found;
    }
    return fallback;
}

// Replaces the sizes marked as Zip64 by the values of the entry's Zip64 extra field (in the
// field's order: uncompressed, then compressed). False when a marked size is missing from it.
bool ReadZip64Sizes(const unsigned char* extra, std::size_t length, uint64_t* uncompressed, uint64_t* compressed) {
    const bool needUncompressed = *uncompressed == kZip64Marker;
    const bool needCompressed = *compressed == kZip64Marker;
    if (!needUncompressed && !needCompressed)
        return true;
    std::size_t at = 0;
    while (length - at >= 4) {
        const uint32_t id = LoadLE16(extra + at);
        const uint32_t dataLength = LoadLE16(extra + at + 2);
        at += 4;
        if (dataLength > length - at)
            return false;
        if (id == kZip64ExtraId) {
            const std::size_t needed = (needUncompressed ? 8u : 0u) + (needCompressed ? 8u : 0u);
            if (dataLength < needed)
                return false;
            const unsigned char* values = extra + at;
            if (needUncompressed) {
                *uncompressed = LoadLE64(values);
                values += 8;
            }
            if (needCompressed)
                *compressed = LoadLE64(values);
            return true;
        }
        at += dataLength;
    }
    return false;
}

// Why an entry cannot be read, or null when it can. Its sizes become the real ones.
const char* CheckEntry(const unz_file_info64& info, const unsigned char* extra, uint64_t* uncompressed,
                       uint64_t* compressed, char (&detail)[160]) {
    *uncompressed = info.uncompressed_size;
    *compressed = info.compressed_size;
    if ((info.flag & kFlagEncrypted) != 0)
        return "it is encrypted";
    if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflated) {
        std::snprintf(detail, sizeof detail, "it is compressed with method %u (%s), which cannot be read",
                      static_cast<unsigned>(info.compression_method), MethodName(info.compression_method));
        return detail;
    }
    if (!ReadZip64Sizes(extra, std::min<std::size_t>(info.size_file_extra, kMaxExtraLength), uncompressed, compressed))
        return "its sizes are marked as Zip64 but its Zip64 field does not hold them";
    if (*uncompressed > ZipFileFunctions::kLastPosition || *compressed > ZipFileFunctions::kLastPosition) {
        std::snprintf(detail, sizeof detail, "it is too large (%llu bytes; files are read up to %u bytes)",
                      static_cast<unsigned long long>(std::max(*uncompressed, *compressed)),
                      ZipFileFunctions::kLastPosition);
        return detail;
    }
    return nullptr;
}

} // namespace

FileSys_Directory* DirectoryZip::Mount(FileSys_Directory* folder, const String& filePath, const String& /*fileName*/,
                                       uint32_t mediaKind) {
    auto* zip = new DirectoryZip();
    zip->SetFlagsRecursive(mediaKind);
    zip->OpenZip(filePath, folder);
    return zip;
}

DirectoryZip::~DirectoryZip() {
    DetachFromFileSystem();
    CloseHandles();
}

void DirectoryZip::CloseHandles() {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    for (FileZip* file : mOpenFiles)
        file->Detach();
    mOpenFiles.clear();
    for (PoolSlot& slot : mPool) {
        if (slot.mpHandle != nullptr)
            unzClose(slot.mpHandle);
        slot = PoolSlot();
    }
}

bool DirectoryZip::OpenZip(const String& name, FileSys_Directory* folder) {
    CloseHandles();
    mEntries.clear();
    mFolders.clear();
    mFindPosition = mEntries.end();
    ForgetLastLookup();

    SetPath(name + "\\");
    mSource = ZipFileFunctions::Source();
    mSource.mpFolder = folder;

    // The size and the end record first: the library cannot tell a file too large from a
    // damaged one, and misses some end records.
    FileInterface* file = ZipFileFunctions::OpenZipFile(mSource, name);
    if (file == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryZip::OpenZip: \"%s\" is not a readable zip: it cannot be opened\n", name.c_str());
        return false;
    }
    const uint32_t size = file->GetSize();
    std::optional<EndRecord> endRecord;
    if (size <= ZipFileFunctions::kLastPosition)
        endRecord = FindEndRecord(*file, size);
    FileSysBase::CloseFileGlobal(file);
    if (size > ZipFileFunctions::kLastPosition) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryZip::OpenZip: \"%s\" is too large: zips are read up to %u bytes\n", name.c_str(),
                   ZipFileFunctions::kLastPosition);
        return false;
    }
    if (!endRecord) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryZip::OpenZip: \"%s\" is not a readable zip: it has no end record\n", name.c_str());
        return false;
    }
    // Nothing to list: the library refuses an end record at offset 0, which an empty zip has.
    if (endRecord->mEntryCount == 0 && endRecord->mDirectorySize == 0)
        return true;
    mSource.mEnd = endRecord->mEnd;

    unzFile handle = OpenHandle(name, &mSource);
    if (handle == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryZip::OpenZip: \"%s\" is not a readable zip\n", name.c_str());
        return false;
    }
    // The listing handle serves as the pool's first.
    mPool[0].mpHandle = handle;

    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle, &global) == UNZ_OK && global.number_entry == 0)
        return true;
    std::vector<char> storedName(kMaxStoredNameLength + 1);
    std::vector<unsigned char> extra(kMaxExtraLength);
    int result = unzGoToFirstFile(handle);
    int count = 0;
    while (result == UNZ_OK) {
        unz64_file_pos position{};
        unz_file_info64 info{};
        if (unzGetFilePos64(handle, &position) != UNZ_OK ||
            unzGetCurrentFileInfo64(handle, &info, storedName.data(), static_cast<uLong>(storedName.size()),
                                    extra.data(), static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK) {
            result = UNZ_BADZIPFILE;
            break;
        }
        ++count;
        const std::size_t length = info.size_filename < storedName.size() ? info.size_filename : storedName.size();
        const String stored(storedName.data(), length);
        const String entryFolder = Lowered(String(PlatformPath::FolderPart(stored)));
        const String key = Lowered(String(PlatformPath::FileNamePart(stored)));
        // A folder's own entry: its folder is known, and an empty key would end every find.
        if (key.empty()) {
            mFolders.insert(entryFolder);
            result = unzGoToNextFile(handle);
            continue;
        }
        uint64_t uncompressed = 0;
        uint64_t compressed = 0;
        char detail[160];
        if (const char* reason = CheckEntry(info, extra.data(), &uncompressed, &compressed, detail)) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                       "DirectoryZip::OpenZip: \"%s\" of \"%s\" is skipped: %s\n", stored.c_str(), name.c_str(),
                       reason);
            result = unzGoToNextFile(handle);
            continue;
        }
        mFolders.insert(entryFolder);
        zipFileInfo& entry = mEntries[key];
        entry.mDirectoryOffset = static_cast<uint32_t>(position.pos_in_zip_directory);
        entry.mEntryNumber = static_cast<uint32_t>(position.num_of_file);
        entry.mSize = static_cast<uint32_t>(uncompressed);
        entry.mCrc = static_cast<uint32_t>(info.crc);
        result = unzGoToNextFile(handle);
    }
    if (result != UNZ_END_OF_LIST_OF_FILE) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryZip::OpenZip: the central directory of \"%s\" is damaged after %d entries\n", name.c_str(),
                   count);
    }
    mFindPosition = mEntries.end();
    return true;
}

bool DirectoryZip::IsOpen() {
    // The listing handle stays in the pool's first slot until the zip is closed.
    std::lock_guard<std::mutex> lock(mPoolMutex);
    return mPool[0].mpHandle != nullptr;
}

String DirectoryZip::ZipFileName() const {
    const String path = GetPath();
    return path.empty() ? path : String(path.substr(0, path.size() - 1));
}

FileSys_Directory* DirectoryZip::FindDirectory(const String& path) {
    if (path.empty())
        return nullptr;
    if (PlatformPath::SamePath(path, mPath))
        return this;
    for (const String& folder : mFolders) {
        if (!folder.empty() && PlatformPath::SamePath(path, folder))
            return this;
    }
    return nullptr;
}

FileInterface* DirectoryZip::OpenFile(const String& name, int mode) {
    if (IsDisabled() || mode != FileInterface::kModeRead)
        return nullptr;
    const zipFileInfo* info = mEntries.Find(Lowered(name));
    if (info == nullptr)
        return nullptr;
    auto file = std::make_unique<FileZip>();
    file->SetName(name);
    file->SetDirectory(this);
    if (!file->OpenCurrent(this, *info)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryZip::OpenFile: \"%s\" of \"%s\" cannot be opened\n", name.c_str(), ZipFileName().c_str());
        file->Close();
        return nullptr;
    }
    if (!file->HasHandle()) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryZip::OpenFile: all %d handles of \"%s\" are in use; \"%s\" reads nothing\n", kPoolSize,
                   ZipFileName().c_str(), name.c_str());
    }
    return file.release();
}

int DirectoryZip::TakeSlot(FileZip* file, void** handle) {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    // Known with or without a handle, so that it forgets this directory when it goes.
    mOpenFiles.insert(file);
    for (int i = 0; i < kPoolSize; ++i) {
        PoolSlot& slot = mPool[i];
        if (slot.mbInUse)
            continue;
        if (slot.mpHandle == nullptr)
            slot.mpHandle = OpenHandle(ZipFileName(), &mSource);
        if (slot.mpHandle == nullptr)
            return -1;
        slot.mbInUse = true;
        *handle = slot.mpHandle;
        return i;
    }
    return -1;
}

void DirectoryZip::ReleaseSlot(FileZip* file, int slot) {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    mOpenFiles.erase(file);
    if (slot < 0 || slot >= kPoolSize || !mPool[slot].mbInUse)
        return;
    unzCloseCurrentFile(mPool[slot].mpHandle);
    mPool[slot].mbInUse = false;
}

int DirectoryZip::GetHandlesInUse() {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    int count = 0;
    for (const PoolSlot& slot : mPool)
        count += slot.mbInUse ? 1 : 0;
    return count;
}

String DirectoryZip::FindFirstFile(const String& pattern) {
    mFindPosition = mEntries.begin();
    return FindNextFile(pattern);
}

String DirectoryZip::FindNextFile(const String& pattern) {
    if (IsDisabled()) {
        mFindPosition = mEntries.end();
        return String();
    }
    const String lowered = Lowered(pattern);
    while (mFindPosition != mEntries.end()) {
        const String& key = (mFindPosition++)->first;
        if (lowered.WildcardMatch(key))
            return key;
    }
    return String();
}

void DirectoryZip::EndFind() {
    mFindPosition = mEntries.end();
}

void DirectoryZip::CollectFileNames(Set<String>& set, const String& pattern) {
    if (IsDisabled())
        return;
    const String lowered = Lowered(pattern);
    for (const auto& [key, info] : mEntries) {
        if (lowered.WildcardMatch(key))
            set.insert(key);
    }
}

FileSys_Directory* DirectoryZip::FindDirectoryForFile(const String& name) {
    if (IsDisabled())
        return nullptr;
    if (mEntries.Find(Lowered(name)) != nullptr)
        return this;
    for (int i = 0; i < GetChildCount(); ++i) {
        if (FileSys_Directory* holder = GetChild(i)->FindDirectoryForFile(name))
            return holder;
    }
    return nullptr;
}
