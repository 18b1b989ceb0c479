#include "resources/DirectoryZip.h"

#include "core/ByteOrder.h"
#include "core/Console.h"
#include "core/SpanReader.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"
#include "resources/FileSysBase.h"
#include "resources/FileZip.h"
#include "resources/ZipFileFunctions.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <minizip/unzip.h>

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kZip64EndRecordSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
// May follow the last central header, inside the directory's size.
constexpr uint32_t kDigitalSignatureSignature = 0x05054b50;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kZip64LocatorSize = 20;
// Without the extensible data a Zip64 end record may carry.
constexpr uint32_t kZip64EndRecordSize = 56;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kMaxCommentLength = 0xFFFF;
// A record's offset of the local header's offset, which the library does not report.
constexpr uint32_t kLocalHeaderOffsetField = 42;
constexpr std::size_t kMaxNameLength = 0xFFFF;
constexpr std::size_t kMaxExtraLength = 0xFFFF;
// General purpose flag bit 0.
constexpr uint32_t kFlagEncrypted = 0x1;
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;
// A 16-bit or 32-bit field of these values is in the Zip64 extra field (or end record).
constexpr uint16_t kZip64Marker16 = 0xFFFF;
constexpr uint32_t kZip64Marker32 = 0xFFFFFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;

String Lowered(const String& text) {
    String lowered = text;
    lowered.ToLower();
    return lowered;
}

const char* MethodName(uint32_t method) {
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

// One line on "FileSystem": "DirectoryZip::OpenZip: "<zip>"" and the text.
void LogOpenZip(const String& name, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogOpenZip(const String& name, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "DirectoryZip::OpenZip: \"%s\"%s\n", name.c_str(),
               text.c_str());
}

// What the end records say of the central directory, and where it must end: at the Zip64 end
// record when there is one, else at the end record.
struct EndRecords {
    uint32_t mEndRecordAt = 0;
    uint32_t mDirectoryEnd = 0;
    uint32_t mThisDisk = 0;
    uint32_t mDirectoryDisk = 0;
    uint32_t mDiskCount = 1;
    uint64_t mEntryCount = 0;
    uint64_t mDirectorySize = 0;
    uint64_t mDirectoryOffset = 0;
};

// The central directory's bytes and where they lie in the file: at, and shift past where the
// offsets say (the bytes of a stub before the zip).
struct DirectoryPlace {
    std::vector<uint8_t> mBytes;
    uint64_t mShift = 0;
    uint32_t mAt = 0;
};

// The end record at a position of the tail, read; false when it is not one.
bool ReadEndRecord(const SpanReader& tail, std::size_t at, EndRecords* records) {
    SpanReader record = tail.SectionAt(at, kEndRecordSize);
    if (record.ReadU32() != kEndRecordSignature)
        return false;
    records->mThisDisk = record.ReadU16();
    records->mDirectoryDisk = record.ReadU16();
    record.ReadU16(); // entries on this disk
    records->mEntryCount = record.ReadU16();
    records->mDirectorySize = record.ReadU32();
    records->mDirectoryOffset = record.ReadU32();
    return !record.IsFailed();
}

// The end record: searched from the end within the longest comment's reach, the last one whose
// comment ends the file, else the last one whose comment lies inside it (a comment may hold
// bytes that look like a record). The tail holds the file's last bytes.
std::optional<EndRecords> FindEndRecord(const SpanReader& tail, uint32_t tailStart) {
    const std::size_t span = tail.GetSize();
    if (span < kEndRecordSize)
        return std::nullopt;
    const std::size_t lowest =
        span > kEndRecordSize + kMaxCommentLength ? span - kEndRecordSize - kMaxCommentLength : 0;
    std::optional<EndRecords> fallback;
    for (std::size_t at = span - kEndRecordSize + 1; at-- > lowest;) {
        SpanReader record = tail.SectionAt(at, kEndRecordSize);
        if (record.ReadU32() != kEndRecordSignature)
            continue;
        record.Seek(20);
        const std::size_t commentLength = record.ReadU16();
        const std::size_t commentRoom = span - kEndRecordSize - at;
        if (commentLength > commentRoom)
            continue;
        EndRecords found;
        if (!ReadEndRecord(tail, at, &found))
            continue;
        found.mEndRecordAt = tailStart + static_cast<uint32_t>(at);
        found.mDirectoryEnd = found.mEndRecordAt;
        if (commentLength == commentRoom)
            return found;
        if (!fallback)
            fallback = found;
    }
    return fallback;
}

// Reads count bytes at the position, from the tail when it holds them, else from the file.
std::vector<uint8_t> ReadBytesAt(FileInterface& file, const std::vector<uint8_t>& tail, uint32_t tailStart,
                                 uint64_t position, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    if (position >= tailStart && position - tailStart <= tail.size() && count <= tail.size() - (position - tailStart)) {
        std::copy_n(tail.begin() + static_cast<std::ptrdiff_t>(position - tailStart), count, bytes.begin());
        return bytes;
    }
    if (position > ZipFileFunctions::kLastPosition ||
        ZipFileFunctions::ReadAt(file, static_cast<uint32_t>(position), bytes.data(), count) != count)
        bytes.clear();
    return bytes;
}

// The Zip64 end record the locator before the end record points to, over the end record's
// values. Looked for where the locator says, else right before the locator (a stub the offsets
// leave out). False when the locator is there but no record.
bool ReadZip64EndRecord(FileInterface& file, const std::vector<uint8_t>& tail, uint32_t tailStart,
                        EndRecords* records) {
    if (records->mEndRecordAt < kZip64LocatorSize + kZip64EndRecordSize)
        return true;
    const uint32_t locatorAt = records->mEndRecordAt - kZip64LocatorSize;
    const std::vector<uint8_t> locatorBytes = ReadBytesAt(file, tail, tailStart, locatorAt, kZip64LocatorSize);
    SpanReader locator(locatorBytes.data(), locatorBytes.size());
    if (locator.ReadU32() != kZip64LocatorSignature)
        return true;
    locator.ReadU32(); // the disk of the Zip64 end record
    const uint64_t statedAt = locator.ReadU64();
    records->mDiskCount = locator.ReadU32();
    for (const uint64_t at : {statedAt, uint64_t{locatorAt - kZip64EndRecordSize}}) {
        if (at > locatorAt - kZip64EndRecordSize)
            continue;
        const std::vector<uint8_t> bytes = ReadBytesAt(file, tail, tailStart, at, kZip64EndRecordSize);
        SpanReader record(bytes.data(), bytes.size());
        if (record.ReadU32() != kZip64EndRecordSignature)
            continue;
        record.Skip(8 + 2 + 2); // size of the rest, versions
        records->mThisDisk = record.ReadU32();
        records->mDirectoryDisk = record.ReadU32();
        record.ReadU64(); // entries on this disk
        records->mEntryCount = record.ReadU64();
        records->mDirectorySize = record.ReadU64();
        records->mDirectoryOffset = record.ReadU64();
        records->mDirectoryEnd = static_cast<uint32_t>(at);
        return !record.IsFailed();
    }
    return false;
}

// What one central header says, Zip64 values in place.
struct CentralHeader {
    uint16_t mFlags = 0;
    uint16_t mMethod = 0;
    uint32_t mCrc = 0;
    uint64_t mCompressedSize = 0;
    uint64_t mSize = 0;
    uint32_t mDisk = 0;
    uint64_t mLocalHeaderOffset = 0;
    std::string_view mName;
    std::span<const uint8_t> mExtra;
};

// Replaces the values marked as Zip64 by those of the entry's Zip64 extra field, in the field's
// order: uncompressed size, compressed size, local header offset, disk. Why not, or null. The
// library hands over the field but leaves it unread (Debian's minizip 1.1 compares the 32-bit
// marker with (unsigned long)-1, which is 2^64 - 1 on 64-bit Linux), so its sizes are the
// header's own markers.
const char* ReadZip64Values(CentralHeader* header) {
    const bool needSize = header->mSize == kZip64Marker32;
    const bool needCompressed = header->mCompressedSize == kZip64Marker32;
    const bool needOffset = header->mLocalHeaderOffset == kZip64Marker32;
    const bool needDisk = header->mDisk == kZip64Marker16;
    if (!needSize && !needCompressed && !needOffset && !needDisk)
        return nullptr;
    const char* const sizesMissing = "its sizes are marked as Zip64 but its Zip64 field does not hold them";
    const char* const placeMissing =
        "its header offset or disk is marked as Zip64 but its Zip64 field does not hold it";
    SpanReader extra(header->mExtra.data(), header->mExtra.size());
    while (extra.GetRemaining() >= 4) {
        const uint16_t id = extra.ReadU16();
        SpanReader field = extra.ReadSection(extra.ReadU16());
        if (field.IsFailed())
            break;
        if (id != kZip64ExtraId)
            continue;
        if (needSize)
            header->mSize = field.ReadU64();
        if (needCompressed)
            header->mCompressedSize = field.ReadU64();
        if (field.IsFailed())
            return sizesMissing;
        if (needOffset)
            header->mLocalHeaderOffset = field.ReadU64();
        if (needDisk)
            header->mDisk = field.ReadU32();
        return field.IsFailed() ? placeMissing : nullptr;
    }
    return needSize || needCompressed ? sizesMissing : placeMissing;
}

// Why an entry cannot be read, or null when it can. The header's values become the real ones.
// dataEnd: where the central directory begins, before which every entry's data lies; shift:
// the bytes before the zip that its offsets leave out.
const char* CheckEntry(CentralHeader* header, uint64_t shift, uint64_t dataEnd, char (&detail)[160]) {
    if ((header->mFlags & kFlagEncrypted) != 0)
        return "it is encrypted";
    if (header->mMethod != kMethodStored && header->mMethod != kMethodDeflated) {
        std::snprintf(detail, sizeof detail, "it is compressed with method %u (%s), which cannot be read",
                      static_cast<unsigned>(header->mMethod), MethodName(header->mMethod));
        return detail;
    }
    if (const char* reason = ReadZip64Values(header))
        return reason;
    if (header->mSize > ZipFileFunctions::kLastPosition || header->mCompressedSize > ZipFileFunctions::kLastPosition) {
        std::snprintf(detail, sizeof detail, "it is too large (%llu bytes; files are read up to %u bytes)",
                      static_cast<unsigned long long>(std::max(header->mSize, header->mCompressedSize)),
                      ZipFileFunctions::kLastPosition);
        return detail;
    }
    if (header->mDisk != 0) {
        std::snprintf(detail, sizeof detail, "it lies on disk %u, not on this one", header->mDisk);
        return detail;
    }
    // Every size here is below 2^32 and the offset below 2^64 - 2^33: nothing wraps.
    const uint64_t offset = header->mLocalHeaderOffset;
    if (offset > dataEnd || dataEnd - offset < shift) {
        std::snprintf(detail, sizeof detail, "its header offset %llu lies outside the zip's data",
                      static_cast<unsigned long long>(offset));
        return detail;
    }
    if (kLocalHeaderSize + uint64_t{header->mCompressedSize} > dataEnd - offset - shift) {
        std::snprintf(detail, sizeof detail,
                      "its compressed size of %llu bytes runs past the central directory (its header lies at offset "
                      "%llu)",
                      static_cast<unsigned long long>(header->mCompressedSize),
                      static_cast<unsigned long long>(offset));
        return detail;
    }
    header->mLocalHeaderOffset = offset + shift;
    return nullptr;
}

// A stored name for a console line: a NUL byte shows as "\0".
std::string ShownName(std::string_view stored) {
    std::string shown;
    for (const char c : stored) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

// An entry's name made relative: its folder ("a/b/", lower-cased, '/' between components, ""
// at the top) and its key (the file name lower-cased; empty for a folder's own entry). A
// leading separator, a drive and ".." components are dropped; true when any was.
bool SplitEntryName(std::string_view stored, std::string* folder, std::string_view* fileName) {
    bool dropped = false;
    folder->clear();
    if (stored.size() >= 2 && stored[1] == ':' &&
        ((stored[0] >= 'a' && stored[0] <= 'z') || (stored[0] >= 'A' && stored[0] <= 'Z'))) {
        stored.remove_prefix(2);
        dropped = true;
    }
    if (!stored.empty() && PlatformPath::IsSeparator(stored[0]))
        dropped = true;
    *fileName = PlatformPath::FileNamePart(stored);
    const std::string_view folderPart = stored.substr(0, stored.size() - fileName->size());
    std::size_t at = 0;
    while (at < folderPart.size()) {
        std::size_t end = at;
        while (end < folderPart.size() && !PlatformPath::IsSeparator(folderPart[end]))
            ++end;
        const std::string_view component = folderPart.substr(at, end - at);
        at = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            dropped = true;
            continue;
        }
        folder->append(component);
        folder->push_back('/');
    }
    if (*fileName == "..")
        dropped = true;
    if (*fileName == "." || *fileName == "..")
        *fileName = std::string_view();
    for (char& c : *folder) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return dropped;
}

// Whether a local header begins at the file position.
bool HasLocalHeaderAt(FileInterface& file, uint64_t position) {
    uint8_t signature[4];
    return position <= ZipFileFunctions::kLastPosition &&
           ZipFileFunctions::ReadAt(file, static_cast<uint32_t>(position), signature, 4) == 4 &&
           LoadLE32(signature) == kLocalHeaderSignature;
}

// Where the directory's first record places its entry's local header, as stated (Zip64 values
// read); nothing when the record cannot say.
std::optional<uint64_t> FirstHeaderOffset(const std::vector<uint8_t>& directory) {
    SpanReader record(directory.data(), directory.size());
    if (record.ReadU32() != kCentralHeaderSignature)
        return std::nullopt;
    CentralHeader header;
    record.Skip(2 + 2); // versions
    header.mFlags = record.ReadU16();
    header.mMethod = record.ReadU16();
    record.Skip(2 + 2); // time, date
    header.mCrc = record.ReadU32();
    header.mCompressedSize = record.ReadU32();
    header.mSize = record.ReadU32();
    const uint16_t nameLength = record.ReadU16();
    const uint16_t extraLength = record.ReadU16();
    record.ReadU16(); // comment length
    header.mDisk = record.ReadU16();
    record.Skip(2 + 4); // attributes
    header.mLocalHeaderOffset = record.ReadU32();
    record.Skip(nameLength);
    header.mExtra = record.ReadSpan(extraLength);
    if (record.IsFailed() || ReadZip64Values(&header) != nullptr)
        return std::nullopt;
    return header.mLocalHeaderOffset;
}

// Where the central directory lies, and its bytes: it must end where the end records begin.
// When the offsets leave out bytes before the zip (a self-extracting stub), everything lies that
// much further on; failing that, the directory is read where its offset says, as unzip does.
// A stub is taken first only when the first entry's local header lies where it then must: an
// end record that understates the directory's size also puts a record where a stub would end.
// Last, a stub whose first header is missing is taken all the same (its entries are each
// checked as they are listed). False when no place holds a directory.
bool LocateDirectory(FileInterface& file, const EndRecords& records, DirectoryPlace* place) {
    const uint64_t end = records.mDirectoryEnd;
    const uint64_t offset = records.mDirectoryOffset;
    if (records.mDirectorySize > end)
        return false;
    const auto directorySize = static_cast<uint32_t>(records.mDirectorySize);
    const auto sharedEnd = static_cast<uint32_t>(end);
    // Where the directory lies if it ends at the end records.
    const uint32_t endingAt = sharedEnd - directorySize;
    const bool stub = offset < endingAt;
    struct Candidate {
        bool mbTried;
        uint32_t mAt;
        uint64_t mShift;
        bool mbCheckFirstHeader;
    };
    const Candidate candidates[] = {
        {offset <= endingAt, endingAt, stub ? endingAt - offset : 0, stub},
        {offset < end && offset != endingAt, static_cast<uint32_t>(offset < end ? offset : 0), 0, false},
        {stub, endingAt, stub ? endingAt - offset : 0, false},
    };
    std::vector<uint8_t>& directory = place->mBytes;
    for (const Candidate& candidate : candidates) {
        if (!candidate.mbTried)
            continue;
        directory.resize(std::min(directorySize, sharedEnd - candidate.mAt));
        const auto length = static_cast<uint32_t>(directory.size());
        if (length < 4 || ZipFileFunctions::ReadAt(file, candidate.mAt, directory.data(), length) != length ||
            LoadLE32(directory.data()) != kCentralHeaderSignature)
            continue;
        if (candidate.mbCheckFirstHeader) {
            const std::optional<uint64_t> header = FirstHeaderOffset(directory);
            if (!header || !HasLocalHeaderAt(file, *header + candidate.mShift))
                continue;
        }
        place->mShift = candidate.mShift;
        place->mAt = candidate.mAt;
        return true;
    }
    return false;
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
    mbOpen = false;
    ForgetLastLookup();

    SetPath(name + "\\");
    mSource = ZipFileFunctions::Source();
    mSource.mpFolder = folder;

    WindowsError::SetLast(WindowsError::kErrorSuccess);
    FileInterface* file = ZipFileFunctions::OpenZipFile(mSource, name);
    if (file == nullptr) {
        // A file of 4 GB or more is refused by the file object itself, which says so.
        if (WindowsError::GetLast() != WindowsError::kErrorFileTooLarge)
            LogOpenZip(name, " is not a readable zip: it cannot be opened");
        return false;
    }
    mbOpen = ReadDirectory(*file, std::make_unique<ZipFileFunctions::Stream>(&mSource, file), name);
    if (!mbOpen) {
        CloseHandles();
        mEntries.clear();
        mFolders.clear();
    }
    mFindPosition = mEntries.end();
    return mbOpen;
}

bool DirectoryZip::ReadDirectory(FileInterface& file, std::unique_ptr<ZipFileFunctions::Stream> stream,
                                 const String& name) {
    const uint32_t size = file.GetSize();
    if (size > ZipFileFunctions::kLastPosition) {
        LogOpenZip(name, " is too large: zips are read up to %u bytes", ZipFileFunctions::kLastPosition);
        return false;
    }
    // The end record within the longest comment's reach, and room for the Zip64 locator and
    // record before it: one read for the whole end of the zip.
    const uint32_t tailSize =
        std::min(size, kZip64EndRecordSize + kZip64LocatorSize + kEndRecordSize + kMaxCommentLength);
    const uint32_t tailStart = size - tailSize;
    std::vector<uint8_t> tail(tailSize);
    if (ZipFileFunctions::ReadAt(file, tailStart, tail.data(), tailSize) != tailSize) {
        LogOpenZip(name, " is not a readable zip: it cannot be read");
        return false;
    }
    std::optional<EndRecords> records = FindEndRecord(SpanReader(tail.data(), tail.size()), tailStart);
    if (!records) {
        LogOpenZip(name, " is not a readable zip: it has no end record");
        return false;
    }
    if (!ReadZip64EndRecord(file, tail, tailStart, &*records)) {
        LogOpenZip(name, " is not a readable zip: its Zip64 end record is missing");
        return false;
    }
    if (records->mThisDisk != 0 || records->mDirectoryDisk != 0 || records->mDiskCount > 1) {
        LogOpenZip(name, ": split zip, not supported");
        return false;
    }
    // Nothing to list: the library misses an end record at offset 0, which an empty zip has.
    if (records->mEntryCount == 0 && records->mDirectorySize == 0)
        return true;

    DirectoryPlace place;
    if (!LocateDirectory(file, *records, &place)) {
        LogOpenZip(name, ": central directory damaged at entry 1");
        return false;
    }
    const std::vector<uint8_t>& directory = place.mBytes;
    const uint64_t shift = place.mShift;
    const uint32_t directoryAt = place.mAt;

    // The library is shown this directory and a plain end record after it, so it takes the bytes
    // the offsets leave out as a stub, as found here; it reads the directory from memory.
    const auto statedOffset = static_cast<uint32_t>(directoryAt - shift);
    const auto directoryLength = static_cast<uint32_t>(directory.size());
    ZipFileFunctions::ShowDirectory(&mSource, statedOffset, directoryLength, directoryAt + directoryLength);
    stream->Pin(tailStart, tail);
    stream->Pin(directoryAt, directory);
    void* handle = stream->OpenHandle(name);
    if (handle == nullptr) {
        LogOpenZip(name, " is not a readable zip");
        return false;
    }

    const DirectoryListing listing = ListEntries(handle, file, directory, statedOffset, shift, directoryAt, name);
    stream->Unpin();
    {
        // The handle that listed the zip serves as the pool's first.
        std::lock_guard<std::mutex> lock(mPoolMutex);
        mPool[0].mpHandle = handle;
        mPool[0].mpStream = std::move(stream);
    }
    if (listing.mRelativeNames > 0)
        LogOpenZip(name, ": entry names made relative: %u (the first: \"%s\")", listing.mRelativeNames,
                   listing.mFirstRelative.c_str());
    if (listing.mDamagedAt) {
        LogOpenZip(name, ": central directory damaged at entry %u", *listing.mDamagedAt);
        return listing.mCount > 0;
    }
    if (listing.mCount != records->mEntryCount) {
        LogOpenZip(name, ": the end record counts %llu entries, the central directory holds %u",
                   static_cast<unsigned long long>(records->mEntryCount), listing.mCount);
    }
    return true;
}

DirectoryZip::DirectoryListing DirectoryZip::ListEntries(void* handle, FileInterface& file,
                                                         const std::vector<uint8_t>& directory, uint32_t statedOffset,
                                                         uint64_t shift, uint32_t directoryAt, const String& name) {
    const auto directoryLength = static_cast<uint32_t>(directory.size());
    // Records are walked by the directory's size: the library's positions run from the stated
    // offset, and each record must end inside the directory.
    const SpanReader directoryBytes(directory.data(), directory.size(), std::string_view(name.c_str(), name.size()),
                                    directoryAt);
    const uint64_t directoryEnd = uint64_t{statedOffset} + directoryLength;
    std::vector<char> storedName(kMaxNameLength + 1);
    std::vector<uint8_t> extra(kMaxExtraLength);
    std::string folder;
    std::string lastFolder;
    bool anyFolder = false;
    DirectoryListing listing;
    char detail[160];
    for (int result = unzGoToFirstFile(handle);; result = unzGoToNextFile(handle)) {
        unz_file_info64 info{};
        const uint64_t recordAt = result == UNZ_OK ? unzGetOffset64(handle) : 0;
        if (result != UNZ_OK ||
            unzGetCurrentFileInfo64(handle, &info, storedName.data(), static_cast<uLong>(storedName.size()),
                                    extra.data(), static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK ||
            recordAt < statedOffset || recordAt > directoryEnd ||
            kCentralHeaderSize + info.size_filename + info.size_file_extra + info.size_file_comment >
                directoryEnd - recordAt) {
            listing.mDamagedAt = listing.mCount + 1;
            break;
        }
        const auto inDirectory = static_cast<std::size_t>(recordAt - statedOffset);
        const uint64_t recordEnd =
            recordAt + kCentralHeaderSize + info.size_filename + info.size_file_extra + info.size_file_comment;
        const uint32_t number = listing.mCount++;

        CentralHeader header;
        header.mFlags = static_cast<uint16_t>(info.flag);
        header.mMethod = static_cast<uint16_t>(info.compression_method);
        header.mCrc = static_cast<uint32_t>(info.crc);
        header.mCompressedSize = info.compressed_size;
        header.mSize = info.uncompressed_size;
        header.mDisk = static_cast<uint32_t>(info.disk_num_start);
        header.mLocalHeaderOffset = directoryBytes.SectionAt(inDirectory + kLocalHeaderOffsetField, 4).ReadU32();
        header.mName = std::string_view(storedName.data(), info.size_filename);
        header.mExtra = std::span<const uint8_t>(extra.data(), info.size_file_extra);

        std::string_view fileName;
        // A name holding a NUL would be a key no caller can ask for.
        const bool nulInName = header.mName.find('\0') != std::string_view::npos;
        if (!nulInName && SplitEntryName(header.mName, &folder, &fileName) && listing.mRelativeNames++ == 0)
            listing.mFirstRelative = String(header.mName);
        const bool folderEntry = !nulInName && fileName.empty();
        bool skipped = nulInName;
        if (nulInName) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                       "DirectoryZip::OpenZip: \"%s\" of \"%s\" is skipped: its name holds a NUL byte\n",
                       ShownName(header.mName).c_str(), name.c_str());
        } else if (!folderEntry) {
            const bool headerOffsetMarked = header.mLocalHeaderOffset == kZip64Marker32;
            const char* reason = CheckEntry(&header, shift, directoryAt, detail);
            // Behind a stub, a header found where the records place it shows the stub is real.
            if (reason == nullptr && shift > 0 && !HasLocalHeaderAt(file, header.mLocalHeaderOffset)) {
                std::snprintf(detail, sizeof detail, "there is no local header at offset %llu",
                              static_cast<unsigned long long>(header.mLocalHeaderOffset));
                reason = detail;
            }
            if (reason != nullptr) {
                const String stored(header.mName);
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                           "DirectoryZip::OpenZip: \"%s\" of \"%s\" is skipped: %s\n", stored.c_str(), name.c_str(),
                           reason);
                skipped = true;
            } else {
                String key(fileName);
                key.ToLower();
                zipFileInfo& entry = mEntries[std::move(key)];
                entry.mDirectoryOffset = static_cast<uint32_t>(recordAt);
                entry.mEntryNumber = number;
                entry.mSize = static_cast<uint32_t>(header.mSize);
                entry.mCrc = header.mCrc;
                entry.mLocalHeaderOffset = static_cast<uint32_t>(header.mLocalHeaderOffset);
                entry.mbHeaderOffsetInZip64 = headerOffsetMarked;
            }
        }
        // Entries come folder by folder: the set is asked once per run.
        if (!skipped && (!anyFolder || folder != lastFolder)) {
            mFolders.insert(String(folder));
            lastFolder = folder;
            anyFolder = true;
        }
        // The directory may end in a digital signature record.
        if (recordEnd == directoryEnd ||
            (directoryEnd - recordEnd >= 4 &&
             LoadLE32(directory.data() + (recordEnd - statedOffset)) == kDigitalSignatureSignature))
            break;
    }
    return listing;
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
    // The folders are relative to the zip: it answers for no folder of the disk.
    if (!PlatformPath::IsContainedName(path))
        return nullptr;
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
    String why;
    if (!file->OpenCurrent(this, *info, &why)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryZip::OpenFile: \"%s\" of \"%s\" cannot be opened: %s\n", name.c_str(),
                   ZipFileName().c_str(), why.c_str());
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

int DirectoryZip::TakeSlot(FileZip* file, void** handle, ZipFileFunctions::Stream** stream) {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    // Known with or without a handle, so that it forgets this directory when it goes.
    mOpenFiles.insert(file);
    for (int i = 0; i < kPoolSize; ++i) {
        PoolSlot& slot = mPool[i];
        if (slot.mbInUse)
            continue;
        if (slot.mpHandle == nullptr) {
            slot.mpStream = std::make_unique<ZipFileFunctions::Stream>(&mSource);
            slot.mpHandle = slot.mpStream->OpenHandle(ZipFileName());
        }
        if (slot.mpHandle == nullptr) {
            slot.mpStream.reset();
            return -1;
        }
        slot.mbInUse = true;
        *handle = slot.mpHandle;
        *stream = slot.mpStream.get();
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
    mPool[slot].mpStream->ClearPlacement();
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
