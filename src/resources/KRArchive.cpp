#include "resources/KRArchive.h"

#include "core/ByteOrder.h"
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "core/JobManagerSlot.h"
#include "core/SpanReader.h"
#include "files/FileInterface.h"
#include "files/SymbolCodeTable.h"
#include "files/SymbolCodeTableFile.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive_File.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <zlib.h>

namespace {

// Bytes of a directory entry besides its name: name length, reserved, offset, size.
constexpr uint32_t kEntryFixedBytes = 16;
// Deflate cannot expand a stream by more than this (a run of length codes of 258 bytes each
// packed into a quarter bit); a directory claiming more than its compressed size allows is
// refused before anything is allocated for it.
constexpr int64_t kMaxInflateRatio = 1032;

String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
String Format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return String(text);
}

void LogRefusal(const String& path, const String& reason) {
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "KRArchive::OpenArchive: \"%s\" is refused: %s\n",
               path.c_str(), reason.c_str());
}

// Inflates a raw deflate stream that must end having produced exactly expected bytes. The
// output grows with what the stream produces rather than with what it claims.
bool InflateExactly(const uint8_t* source, uint32_t sourceLength, uint32_t expected, std::vector<uint8_t>* out) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = sourceLength;
    out->resize(std::min<std::size_t>(expected, std::max<std::size_t>(65536, std::size_t(sourceLength) * 8)));
    bool ended = false;
    for (;;) {
        if (stream.total_out == out->size() && out->size() < expected)
            out->resize(std::min<std::size_t>(expected, out->size() * 2));
        stream.next_out = out->data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(out->size() - stream.total_out);
        const uLong consumed = stream.total_in;
        const uLong produced = stream.total_out;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        // Damaged, or stuck: the input ended, or the output is full at the size expected.
        if ((result != Z_OK && result != Z_BUF_ERROR) || (stream.total_in == consumed && stream.total_out == produced))
            break;
    }
    const bool exact = ended && stream.total_out == expected;
    inflateEnd(&stream);
    return exact;
}

// The process's job manager for inflating blocks, set by its owner for its lifetime
// (KRArchive::SetJobManager); held for each read, as a restart may take it away meanwhile.
JobManagerSlot gJobManager;

} // namespace

// The header fields, read in order from the data file within its size; a refusal names the
// field and the offset where the file ends.
class KRArchive::HeaderReader {
public:
    // The plain directory: the main thread's scratch buffer when it is free and large enough,
    // otherwise a heap block.
    class DirectoryBuffer {
    public:
        explicit DirectoryBuffer(uint32_t size) {
            if (size == 0)
                return;
            if (IsMainThread() && !GameEngineCore::IsTempBufferLocked() && size < GameEngineCore::GetTempBufferFree()) {
                mpBytes = static_cast<uint8_t*>(GameEngineCore::LockTempBuffer());
                mbScratch = mpBytes != nullptr;
            }
            if (mpBytes == nullptr) {
                mpHeap.reset(new (std::nothrow) uint8_t[size]);
                mpBytes = mpHeap.get();
            }
        }
        ~DirectoryBuffer() {
            if (mbScratch)
                GameEngineCore::UnlockTempBuffer();
        }
        DirectoryBuffer(const DirectoryBuffer&) = delete;
        DirectoryBuffer& operator=(const DirectoryBuffer&) = delete;

        uint8_t* Get() const { return mpBytes; }

    private:
        uint8_t* mpBytes = nullptr;
        bool mbScratch = false;
        std::unique_ptr<uint8_t[]> mpHeap;
    };

    HeaderReader(FileInterface& file, uint32_t size, const String& path) : mFile(file), mSize(size), mPath(path) {}

    FileInterface& File() { return mFile; }
    uint32_t Position() const { return mPosition; }
    uint32_t Remaining() const { return mSize - mPosition; }
    bool ReadBytes(void* destination, uint32_t count) {
        if (count > Remaining())
            return false;
        const uint32_t got = mFile.Read(destination, count);
        mPosition += got;
        return got == count;
    }
    bool ReadInt32(int32_t* value) {
        uint8_t bytes[4];
        if (!ReadBytes(bytes, 4))
            return false;
        *value = static_cast<int32_t>(LoadLE32(bytes));
        return true;
    }
    // After a reader that moved the file on its own.
    void Resync() { mPosition = mFile.Tell(); }

    // Refuses the archive for a file that ends inside field.
    bool Truncated(const char* field) const {
        LogRefusal(mPath, Format("the file ends in the %s (offset 0x%x of 0x%x bytes)", field, mPosition, mSize));
        return false;
    }

    // The plain directory's bytes, owned by the reader (see ReadDirectoryBytes).
    std::unique_ptr<DirectoryBuffer> mpPlainDirectory;
    std::vector<uint8_t> mInflatedDirectory;

private:
    FileInterface& mFile;
    uint32_t mSize;
    uint32_t mPosition = 0;
    const String& mPath;
};

KRArchive::KRArchive() {
    EnterArchiveList(this);
}

KRArchive::~KRArchive() {
    DetachFromFileSystem();
    {
        CriticalSectionLock lock(mLock);
        for (KRArchive_File* file : mOpenFiles)
            file->OnArchiveDestroyed(this, true);
        mOpenFiles.clear();
        Reset();
    }
    LeaveArchiveList(this);
    ReleaseStagingBufferIfUnused();
}

void KRArchive::SetJobManager(std::shared_ptr<JobManager> manager) {
    gJobManager.Set(std::move(manager));
}

std::shared_ptr<JobManager> KRArchive::GetJobManager() {
    return gJobManager.Get();
}

FileSys_Directory* KRArchive::Mount(FileSys_Directory* folder, const String& filePath, const String& /*fileName*/,
                                    uint32_t mediaKind) {
    auto* archive = new KRArchive();
    archive->SetFlagsRecursive(mediaKind);
    archive->OpenArchive(filePath, folder);
    return archive;
}

void KRArchive::Reset() {
    ReleaseChunkReading();
    if (mpDataFile != nullptr) {
        FileSysBase::CloseFileGlobal(mpDataFile);
        mpDataFile = nullptr;
    }
    mFileTable.clear();
    mpNames.reset();
    mFolderSet.clear();
    mpSymbolTable.reset();
    mChunkTable.clear();
    mChunkStarts.clear();
    mpFindArchive = nullptr;
    mbEnciphered = false;
    mDataStart = 0;
    mDataSize = 0;
    mReservedWord = kDefaultReservedWord;
    mDataMode = kDataModeStored;
    mReservedPair[0] = mReservedPair[1] = 0;
    mbFirstStreamSwitch = false;
    mbSecondStreamSwitch = false;
    mChunkSizeKB = kDefaultChunkSizeKB;
    mReadPosition = 0;
    mpParentArchive = nullptr;
}

bool KRArchive::OpenArchive(const String& path, FileSys_Directory* folder) {
    CriticalSectionLock lock(mLock);
    // Files of an earlier opening would read the new tables through their old windows.
    for (KRArchive_File* file : mOpenFiles)
        file->OnArchiveDestroyed(this, false);
    mOpenFiles.clear();
    Reset();
    SetPath(path);
    ForgetLastLookup();

    const String fileName(PlatformPath::FileNamePart(path));
    FileSysBase* fileSystem = FileSysBase::Get();
    // The retry is bounded: the recorded error that drives it may never change.
    for (int attempt = 0; (folder != nullptr || fileSystem != nullptr) && attempt < kMaxOpenAttempts; ++attempt) {
        // By name, the first folder holding a file of that name would answer, not this one.
        mpDataFile = folder != nullptr
                         ? folder->OpenFile(fileName, FileInterface::kModeRead)
                         : fileSystem->OpenFile(fileName, FileInterface::kModeRead, FileSysBase::kOpenAnywhere);
        if (mpDataFile != nullptr || !ShouldRetryAfterError())
            break;
    }
    if (mpDataFile == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Failed to open archive: \"%s\".\n", path.c_str());
        return false;
    }
    // The folder that opened the data file may go before the archive does: the archive closes
    // the file itself.
    mpDataFile->SetDirectory(nullptr);
    // Reading it would take the other archive's lock inside this one's, and two such archives
    // inside each other read from two threads would wait on each other for ever.
    if (mpDataFile->IsInArchive()) {
        LogRefusal(mPath, "its file lies inside another archive");
        Reset();
        return false;
    }
    if (!ReadHeaderAndDirectory()) {
        Reset();
        return false;
    }
    FindParent();
    if (IsChunked() && !PrepareChunkReading()) {
        LogRefusal(mPath, "no memory for reading its chunks");
        Reset();
        return false;
    }
    return true;
}

bool KRArchive::ReadHeaderAndDirectory() {
    FileInterface& file = *mpDataFile;
    const uint32_t fileSize = file.GetSize();
    if (fileSize == KRArchive::kInvalidSize || fileSize > KRArchive::kMaxPosition) {
        LogRefusal(mPath, "its size cannot be had or is beyond 2 GB");
        return false;
    }
    if (file.Seek(0, FileInterface::kSeekBegin) != 0) {
        LogRefusal(mPath, "its file cannot be read from the start");
        return false;
    }
    HeaderReader reader(file, fileSize, mPath);
    DirectorySizes sizes;
    if (!ReadHeaderFields(reader, &sizes) || !CheckDirectorySizes(sizes))
        return false;
    uint8_t* directory = nullptr;
    if (!ReadDirectoryBytes(reader, sizes, &directory))
        return false;
    mDataStart = int32_t(reader.Position());
    int64_t dataArea = 0;
    if (!LayOutDataArea(fileSize, &dataArea))
        return false;

    String reason;
    if (!ParseDirectory(directory, uint32_t(sizes.mPlain), uint32_t(dataArea), uint32_t(mDataStart), &reason)) {
        LogRefusal(mPath, reason);
        return false;
    }
    return true;
}

bool KRArchive::ReadHeaderFields(HeaderReader& reader, DirectorySizes* sizes) {
    int32_t version = 0;
    if (!reader.ReadInt32(&version))
        return reader.Truncated("version");
    if (version < 1) {
        // No header at all: the value is the plain directory's size.
        sizes->mPlain = version;
        return true;
    }
    // A newer writer's fields are unknown: read as the newest known, they would be misread.
    if (version > kNewestVersion) {
        LogRefusal(mPath,
                   Format("its version %d is newer than %d, the newest this engine reads", version, kNewestVersion));
        return false;
    }
    int32_t value = 0;
    if (!reader.ReadInt32(&value))
        return reader.Truncated("enciphered flag");
    mbEnciphered = value != 0;
    if (version >= 2 && !reader.ReadInt32(&mReservedWord))
        return reader.Truncated("reserved word");
    if (version >= 3 && !ReadChunkTable(reader))
        return false;
    if (version >= 4 && (!reader.ReadInt32(&mReservedPair[0]) || !reader.ReadInt32(&mReservedPair[1])))
        return reader.Truncated("reserved pair");
    if (version >= 5) {
        int32_t first = 0, second = 0;
        if (!reader.ReadInt32(&first) || !reader.ReadInt32(&second))
            return reader.Truncated("stream switches");
        mbFirstStreamSwitch = first != 0;
        mbSecondStreamSwitch = second != 0;
    }
    if (version >= 7) {
        if (!reader.ReadInt32(&mChunkSizeKB))
            return reader.Truncated("chunk size");
        if (mChunkSizeKB < 1 || mChunkSizeKB > kMaxChunkSizeKB) {
            LogRefusal(mPath,
                       Format("the chunk size of %d KB is not between 1 and %d KB", mChunkSizeKB, kMaxChunkSizeKB));
            return false;
        }
    }
    if (version >= 8 && !ReadSymbolTable(reader))
        return false;
    if (!reader.ReadInt32(&sizes->mPlain))
        return reader.Truncated("directory size");
    if (version >= 6 && IsChunked() && !reader.ReadInt32(&sizes->mCompressed))
        return reader.Truncated("compressed directory size");
    return true;
}

bool KRArchive::ReadChunkTable(HeaderReader& reader) {
    int32_t chunkCount = 0;
    if (!reader.ReadInt32(&mDataMode))
        return reader.Truncated("data mode");
    if (!reader.ReadInt32(&chunkCount))
        return reader.Truncated("chunk count");
    if (chunkCount < 0 || uint32_t(chunkCount) > reader.Remaining() / 4) {
        LogRefusal(mPath, Format("the chunk count %d does not fit the 0x%x bytes left at offset 0x%x", chunkCount,
                                 reader.Remaining(), reader.Position()));
        return false;
    }
    mChunkTable.resize(std::size_t(chunkCount));
    for (int32_t& stored : mChunkTable) {
        if (!reader.ReadInt32(&stored))
            return reader.Truncated("chunk table");
    }
    if (!reader.ReadInt32(&mDataSize))
        return reader.Truncated("data size");
    return true;
}

bool KRArchive::ReadSymbolTable(HeaderReader& reader) {
    uint8_t present = 0;
    if (!reader.ReadBytes(&present, 1))
        return reader.Truncated("symbol table flag");
    if (present == 0)
        return true;
    auto table = std::make_unique<SymbolCodeTable>();
    if (!ReadSymbolCodeTable(reader.File(), *table)) {
        LogRefusal(mPath, Format("its symbol table does not read (offset 0x%x)", reader.Position()));
        return false;
    }
    mpSymbolTable = std::move(table);
    reader.Resync();
    return true;
}

bool KRArchive::CheckDirectorySizes(const DirectorySizes& sizes) const {
    if (sizes.mPlain < 0) {
        LogRefusal(mPath, Format("the directory size %d is negative", sizes.mPlain));
        return false;
    }
    if (IsChunked()) {
        for (std::size_t i = 0; i < mChunkTable.size(); ++i) {
            if (mChunkTable[i] < 1 || uint32_t(mChunkTable[i]) > kStagingBufferSize) {
                LogRefusal(mPath, Format("chunk %zu has a stored size of %d bytes (at most %u)", i, mChunkTable[i],
                                         kStagingBufferSize));
                return false;
            }
        }
    }
    return true;
}

bool KRArchive::ReadDirectoryBytes(HeaderReader& reader, const DirectorySizes& sizes, uint8_t** directory) {
    // The plain directory: read as it stands, or inflated into a buffer that grows only with
    // what the stream really produces, so a false size costs nothing.
    const int32_t directorySize = sizes.mPlain;
    const int32_t compressedSize = sizes.mCompressed;
    if (compressedSize >= 0) {
        if (uint32_t(compressedSize) > reader.Remaining()) {
            LogRefusal(mPath, Format("the compressed directory of %d bytes does not fit the 0x%x bytes left",
                                     compressedSize, reader.Remaining()));
            return false;
        }
        if (int64_t{directorySize} > int64_t{compressedSize} * kMaxInflateRatio + 64) {
            LogRefusal(mPath, Format("a compressed directory of %d bytes cannot inflate to %d bytes", compressedSize,
                                     directorySize));
            return false;
        }
        std::vector<uint8_t> compressed(static_cast<std::size_t>(compressedSize));
        if (!reader.ReadBytes(compressed.data(), uint32_t(compressedSize)))
            return reader.Truncated("compressed directory");
        if (!InflateExactly(compressed.data(), uint32_t(compressedSize), uint32_t(directorySize),
                            &reader.mInflatedDirectory)) {
            LogRefusal(mPath, Format("the compressed directory does not inflate to its %d bytes", directorySize));
            return false;
        }
        *directory = reader.mInflatedDirectory.data();
    } else {
        if (uint32_t(directorySize) > reader.Remaining()) {
            LogRefusal(mPath, Format("the directory of %d bytes does not fit the 0x%x bytes left at offset 0x%x",
                                     directorySize, reader.Remaining(), reader.Position()));
            return false;
        }
        reader.mpPlainDirectory = std::make_unique<HeaderReader::DirectoryBuffer>(uint32_t(directorySize));
        *directory = reader.mpPlainDirectory->Get();
        if (directorySize > 0 && *directory == nullptr) {
            LogRefusal(mPath, Format("no memory for a directory of %d bytes", directorySize));
            return false;
        }
        if (!reader.ReadBytes(*directory, uint32_t(directorySize)))
            return reader.Truncated("directory");
    }
    if (mbEnciphered && directorySize >= 8) {
        mBlowfish.InitDefaultKey();
        mBlowfish.Decrypt(*directory, std::size_t(directorySize) & ~std::size_t(7));
    }
    return true;
}

bool KRArchive::LayOutDataArea(uint32_t fileSize, int64_t* dataArea) {
    const int64_t chunkLength = ChunkLength();
    const int64_t dataBytes = int64_t{fileSize} - mDataStart;
    if (IsChunked()) {
        const int64_t streamLength = chunkLength * int64_t(mChunkTable.size());
        if (streamLength > KRArchive::kMaxPosition - mDataStart) {
            LogRefusal(mPath, Format("%zu chunks of %d KB reach beyond 2 GB", mChunkTable.size(), mChunkSizeKB));
            return false;
        }
        mChunkStarts.assign(1, 0);
        for (int32_t stored : mChunkTable)
            mChunkStarts.push_back(mChunkStarts.back() + stored);
        if (mChunkStarts.back() > dataBytes) {
            LogRefusal(mPath, Format("its chunks need 0x%llx bytes but 0x%llx follow the directory",
                                     static_cast<unsigned long long>(mChunkStarts.back()),
                                     static_cast<unsigned long long>(dataBytes)));
            return false;
        }
    }
    *dataArea = IsChunked() ? chunkLength * int64_t(mChunkTable.size()) : dataBytes;
    if (mDataSize < 0 || (!IsChunked() && mDataSize > *dataArea) ||
        (IsChunked() && mDataSize > std::max(*dataArea, dataBytes))) {
        LogRefusal(mPath, Format("the data size %d does not fit its data area of 0x%llx bytes", mDataSize,
                                 static_cast<unsigned long long>(*dataArea)));
        return false;
    }
    return true;
}

bool KRArchive::ParseDirectory(const uint8_t* bytes, uint32_t size, uint32_t dataArea, uint32_t dataStart,
                               String* reason) {
    // An empty directory holds neither count: nothing is in the archive.
    if (size == 0)
        return true;
    SpanReader reader(bytes, size);
    auto truncated = [&](const char* what) {
        *reason = Format("the directory ends in %s (offset 0x%zx of %u bytes)", what, reader.GetPosition(), size);
        return false;
    };

    const int32_t folderCount = reader.ReadI32();
    if (reader.IsFailed())
        return truncated("the folder count");
    if (folderCount < 0 || !reader.CanHold(uint32_t(folderCount), 4)) {
        *reason = Format("the folder count %d does not fit the directory's %u bytes", folderCount, size);
        return false;
    }
    FileSysBase* fileSystem = FileSysBase::Get();
    const String gameData = fileSystem != nullptr ? fileSystem->GetDirectoryPath(FileSysBase::kRootGameData) : String();
    Set<String> folders;
    for (int32_t i = 0; i < folderCount; ++i) {
        const int32_t length = reader.ReadI32();
        if (reader.IsFailed())
            return truncated("a folder name length");
        if (length < 0 || !reader.CanRead(uint32_t(length))) {
            *reason = Format("folder %d has a name of %d bytes where 0x%zx remain", i, length, reader.GetRemaining());
            return false;
        }
        folders.insert(ToLowerCopy(gameData + String(reader.ReadText(uint32_t(length)))));
    }

    const int32_t fileCount = reader.ReadI32();
    if (reader.IsFailed())
        return truncated("the file count");
    if (fileCount < 0 || !reader.CanHold(uint32_t(fileCount), kEntryFixedBytes)) {
        *reason = Format("the file count %d does not fit the directory's %u bytes", fileCount, size);
        return false;
    }
    struct Parsed {
        std::string_view mName;
        FileInfo mInfo;
    };
    std::vector<Parsed> parsed;
    parsed.reserve(std::size_t(fileCount));
    std::size_t namesBytes = 0;
    for (int32_t i = 0; i < fileCount; ++i) {
        const int32_t length = reader.ReadI32();
        if (reader.IsFailed())
            return truncated("a file name length");
        if (length < 0 || !reader.CanRead(uint32_t(length))) {
            *reason = Format("file %d has a name of %d bytes where 0x%zx remain", i, length, reader.GetRemaining());
            return false;
        }
        const std::string_view name = reader.ReadText(uint32_t(length));
        FileInfo info;
        reader.ReadI32(); // reserved
        info.mOffset = reader.ReadI32();
        info.mSize = reader.ReadI32();
        if (reader.IsFailed())
            return truncated("a file entry");
        if (info.mOffset < 0 || info.mSize < 0 || int64_t{info.mOffset} + info.mSize > int64_t{dataArea}) {
            *reason = Format("file \"%.*s\" at 0x%x, %d bytes, lies outside the data area of 0x%x bytes at 0x%x",
                             length > 200 ? 200 : length, name.data(), uint32_t(info.mOffset), info.mSize, dataArea,
                             dataStart);
            return false;
        }
        parsed.push_back({name, info});
        namesBytes += std::size_t(length) + 1;
    }

    mFolderSet = std::move(folders);
    mpNames.reset(new char[namesBytes + 1]);
    char* names = mpNames.get();
    for (const Parsed& entry : parsed) {
        std::memcpy(names, entry.mName.data(), entry.mName.size());
        names[entry.mName.size()] = '\0';
        // Equal names keep their directory order: the multimap inserts after its equals.
        mFileTable.emplace(std::string_view(names, entry.mName.size()), entry.mInfo);
        names += entry.mName.size() + 1;
    }
    return true;
}

const KRArchive::FileInfo* KRArchive::FindFirstEntry(std::string_view name) const {
    auto it = mFileTable.find(name);
    if (it == mFileTable.end())
        return nullptr;
    // find may land on any of several equals; the first is at the lower bound.
    return &mFileTable.lower_bound(name)->second;
}

KRArchive* KRArchive::FindHolder(std::string_view name) {
    // Each table under its own archive's lock, taken child first as opening does.
    CriticalSectionLock lock(mLock);
    if (mFileTable.find(name) != mFileTable.end())
        return this;
    return mpParentArchive != nullptr ? mpParentArchive->FindHolder(name) : nullptr;
}

std::vector<KRArchive::FileInfo> KRArchive::FindEntries(const String& name) const {
    CriticalSectionLock lock(mLock);
    std::vector<FileInfo> entries;
    auto range = mFileTable.equal_range(std::string_view(name));
    for (auto it = range.first; it != range.second; ++it)
        entries.push_back(it->second);
    return entries;
}

String KRArchive::GetPath() const {
    CriticalSectionLock lock(mLock);
    return mPath + "\\";
}

String KRArchive::GetStoredPath() const {
    CriticalSectionLock lock(mLock);
    return mPath;
}

FileSys_Directory* KRArchive::FindDirectory(const String& path) {
    if (IsDisabled() || path.empty())
        return nullptr;
    return FindDirectoryInChain(path, this);
}

FileSys_Directory* KRArchive::FindDirectoryInChain(const String& path, KRArchive* asked) {
    CriticalSectionLock lock(mLock);
    if (!mPath.empty() && PlatformPath::SamePath(path, mPath))
        return this;
    for (const String& folder : mFolderSet) {
        if (PlatformPath::SamePath(path, folder))
            return asked;
    }
    return mpParentArchive != nullptr ? mpParentArchive->FindDirectoryInChain(path, asked) : nullptr;
}

FileInterface* KRArchive::OpenFile(const String& name, int mode) {
    return OpenEntry(name, mode, this);
}

FileInterface* KRArchive::OpenEntry(const String& name, int mode, KRArchive* opener) {
    if (IsDisabled())
        return nullptr;
    CriticalSectionLock lock(mLock);
    if (mode == FileInterface::kModeWrite)
        return nullptr;
    const String key = ToLowerCopy(name);
    auto range = mFileTable.equal_range(std::string_view(key));
    if (range.first == range.second)
        return mpParentArchive != nullptr ? mpParentArchive->OpenEntry(name, mode, opener) : nullptr;

    // Of several copies, the one nearest to where the data file stands.
    const int64_t standing = mpDataFile != nullptr ? int64_t{mpDataFile->Tell()} - mDataStart : 0;
    const FileInfo* nearest = nullptr;
    int64_t nearestDistance = 0;
    for (auto it = range.first; it != range.second; ++it) {
        const int64_t distance = std::abs(int64_t{it->second.mOffset} - standing);
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = &it->second;
            nearestDistance = distance;
            if (distance == 0)
                break;
        }
    }

    auto* file = new KRArchive_File();
    file->Open(name, mode, GetMediaKind());
    file->SetWindow(this, opener, mDataStart + nearest->mOffset, nearest->mSize);
    return file;
}

bool KRArchive::IsFileNearReadPosition(const String& name, uint32_t limit) {
    const String key = ToLowerCopy(name);
    CriticalSectionLock lock(mLock);
    KRArchive* holder = FindHolder(std::string_view(key));
    if (holder == nullptr)
        return false;
    CriticalSectionLock holderLock(holder->mLock);
    // The holder's table may have changed since it was found.
    const FileInfo* info = holder->FindFirstEntry(std::string_view(key));
    return info != nullptr && holder->IsRangeNearReadPosition(holder->mDataStart + info->mOffset, info->mSize, limit);
}

String KRArchive::FindFirstFile(const String& pattern) {
    if (IsDisabled())
        return String();
    CriticalSectionLock lock(mLock);
    mpFindArchive = this;
    mFindPosition = mFileTable.begin();
    return NextFindMatch(pattern);
}

String KRArchive::FindNextFile(const String& pattern) {
    if (IsDisabled())
        return String();
    CriticalSectionLock lock(mLock);
    return NextFindMatch(pattern);
}

String KRArchive::NextFindMatch(const String& pattern) {
    const String loweredPattern = ToLowerCopy(pattern);
    while (mpFindArchive != nullptr) {
        while (mFindPosition != mpFindArchive->mFileTable.end()) {
            const std::string_view name = (mFindPosition++)->first;
            String candidate(name);
            candidate.ToLower();
            if (loweredPattern.WildcardMatch(candidate))
                return candidate;
        }
        mpFindArchive = mpFindArchive->mpParentArchive;
        if (mpFindArchive != nullptr)
            mFindPosition = mpFindArchive->mFileTable.begin();
    }
    return String();
}

void KRArchive::EndFind() {
    CriticalSectionLock lock(mLock);
    mpFindArchive = nullptr;
}

void KRArchive::CollectFilePaths(Map<String, String>& map, const String& pattern) {
    if (IsDisabled())
        return;
    CriticalSectionLock lock(mLock);
    const String loweredPattern = ToLowerCopy(pattern);
    const String path = GetPath();
    for (const auto& [name, info] : mFileTable) {
        String key(name);
        if (loweredPattern.WildcardMatch(key) && map.find(key) == map.end())
            map[key] = path + key;
    }
    if (mpParentArchive != nullptr)
        mpParentArchive->CollectFilePaths(map, pattern);
}

void KRArchive::CollectFileNames(Set<String>& set, const String& pattern) {
    if (IsDisabled())
        return;
    CriticalSectionLock lock(mLock);
    const String loweredPattern = ToLowerCopy(pattern);
    for (const auto& [name, info] : mFileTable) {
        String key(name);
        if (loweredPattern.WildcardMatch(key))
            set.insert(key);
    }
    if (mpParentArchive != nullptr)
        mpParentArchive->CollectFileNames(set, pattern);
}

void KRArchive::ListNames(const std::function<void(std::string_view lowerName)>& visit) const {
    // The parent pointer is read under the lock too: a reopening clears it. Child before parent,
    // as every lookup takes them.
    CriticalSectionLock lock(mLock);
    for (const auto& [name, info] : mFileTable)
        visit(name);
    if (mpParentArchive != nullptr)
        mpParentArchive->ListNames(visit);
}

FileSys_Directory* KRArchive::FindDirectoryForFile(const String& name) {
    if (IsDisabled())
        return nullptr;
    const String key = ToLowerCopy(name);
    // Held across both questions, so a reopening cannot close the data file in between.
    CriticalSectionLock lock(mLock);
    if (FindHolder(std::string_view(key)) == nullptr)
        return nullptr;
    return mpDataFile != nullptr && mpDataFile->ReservedCheck() ? this : nullptr;
}

bool KRArchive::ExpandPath(String* name) {
    if (IsDisabled())
        return false;
    const String pattern = ToLowerCopy(*name);
    CriticalSectionLock lock(mLock);
    for (const auto& [entry, info] : mFileTable) {
        String candidate(entry);
        if (pattern.WildcardMatch(candidate)) {
            *name = candidate;
            return true;
        }
    }
    return mpParentArchive != nullptr && mpParentArchive->ExpandPath(name);
}

bool KRArchive::IsChunkCached(int chunk) const {
    CriticalSectionLock lock(mLock);
    return chunk >= 0 && std::size_t(chunk) < mChunkEntries.size() && mChunkEntries[std::size_t(chunk)] != nullptr;
}

uint32_t KRArchive::SeekData(int32_t position, int origin) {
    CriticalSectionLock lock(mLock);
    if (IsChunked()) {
        if (origin == FileInterface::kSeekBegin)
            mReadPosition = position;
        return static_cast<uint32_t>(mReadPosition);
    }
    return mpDataFile != nullptr ? mpDataFile->Seek(position, origin) : 0;
}

uint32_t KRArchive::ReadData(void* buffer, uint32_t count, const char* entry) {
    CriticalSectionLock lock(mLock);
    if (IsChunked())
        return ReadChunked(buffer, count, entry);
    return mpDataFile != nullptr ? mpDataFile->Read(buffer, count) : 0;
}

uint32_t KRArchive::ReadLocked(int32_t position, void* buffer, uint32_t count, const char* entry) {
    if (IsChunked()) {
        mReadPosition = position;
        return ReadChunked(buffer, count, entry);
    }
    if (mpDataFile == nullptr || mpDataFile->Seek(position, FileInterface::kSeekBegin) != uint32_t(position))
        return 0;
    return mpDataFile->Read(buffer, count);
}

bool KRArchive::IsRangeNearReadPosition(int32_t position, int32_t length, uint32_t limit) {
    CriticalSectionLock lock(mLock);
    if (mpDataFile == nullptr)
        return false;
    if (!IsChunked())
        return mpDataFile->IsRangeNearReadPosition(uint32_t(position), uint32_t(length), limit);
    const int64_t offset = int64_t{position} - mDataStart;
    if (offset < 0 || mChunkTable.empty())
        return false;
    const std::size_t chunk = std::min(std::size_t(offset / ChunkLength()), mChunkTable.size() - 1);
    return mpDataFile->IsRangeNearReadPosition(uint32_t(mDataStart + mChunkStarts[chunk]), uint32_t(length), limit);
}

void KRArchive::AttachFile(KRArchive_File* file) {
    CriticalSectionLock lock(mLock);
    mOpenFiles.insert(file);
}

void KRArchive::DetachFile(KRArchive_File* file) {
    CriticalSectionLock lock(mLock);
    mOpenFiles.erase(file);
}
