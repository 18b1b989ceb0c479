// Archive building: the build queue, the header writer, chunk compression, and the rewrite of
// an archive file through a temporary file (KRArchiveRewrite), which every rewrite shares.
#include "resources/KRArchive.h"

#include "core/ByteOrder.h"
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "core/RawDeflate.h"
#include "files/Blowfish.h"
#include "files/FileInterface.h"
#include "files/FileWin32.h"
#include "files/SymbolCodeTable.h"
#include "files/SymbolCodeTableFile.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchiveRewrite.h"
#include "resources/KRArchive_File.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const char kUserArchiveName[] = "user.krarch";

// Below this much free scratch space the copies take a heap block instead.
constexpr uint32_t kMinScratchPiece = 64 * 1024;

std::atomic<uint32_t> gSaveGameSize{KRArchive::kDefaultSaveGameSize};

std::string LoweredBytes(const std::string& text) {
    return PlatformPath::ToLowerAscii(text);
}

void PutInt32(std::string& out, int32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, static_cast<uint32_t>(value));
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

bool WriteAll(FileInterface* file, const void* bytes, std::size_t count) {
    return count <= std::numeric_limits<uint32_t>::max() &&
           file->Write(bytes, static_cast<uint32_t>(count)) == static_cast<uint32_t>(count);
}

// The leading whole 8-byte blocks, with the cipher's default key.
void Encipher(uint8_t* bytes, std::size_t count) {
    if (count < 8)
        return;
    Blowfish cipher;
    cipher.InitDefaultKey();
    cipher.Encrypt(bytes, count & ~std::size_t(7));
}

void Report(const KRArchive::ProgressCallback* progress, float fraction) {
    if (progress != nullptr && *progress)
        (*progress)(fraction);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Settings and the queue.

void KRArchive::SetSaveGameSize(uint32_t bytes) {
    gSaveGameSize = bytes;
}

uint32_t KRArchive::GetSaveGameSize() {
    return gSaveGameSize;
}

bool KRArchive::SetDataMode(int32_t mode) {
    CriticalSectionLock lock(mLock);
    if (mpDataFile != nullptr)
        return false;
    mDataMode = mode;
    return true;
}

bool KRArchive::SetEnciphered(bool enciphered) {
    CriticalSectionLock lock(mLock);
    if (mpDataFile != nullptr)
        return false;
    mbEnciphered = enciphered;
    return true;
}

bool KRArchive::SetChunkSizeKB(int32_t kilobytes) {
    CriticalSectionLock lock(mLock);
    if (mpDataFile != nullptr || kilobytes < 1 || kilobytes > kMaxChunkSizeKB)
        return false;
    mChunkSizeKB = kilobytes;
    return true;
}

bool KRArchive::QueueFile(const String& name, const String& sourceFolder, bool replace) {
    CriticalSectionLock lock(mLock);
    if (!replace && mQueuedNames.find(name) != mQueuedNames.end())
        return false;
    // Folders are kept relative to the game data directory: only a leading copy of its path
    // is taken off.
    String folder = ToLowerCopy(sourceFolder);
    FileSysBase* fileSystem = FileSysBase::Get();
    const String gameData =
        fileSystem != nullptr ? ToLowerCopy(fileSystem->GetDirectoryPath(FileSysBase::kRootGameData)) : String();
    if (!gameData.empty() && folder.StartsWith(gameData))
        folder.erase(0, gameData.size());
    int32_t index = -1;
    for (int i = 0; i < mQueueFolders.GetSize(); ++i) {
        if (mQueueFolders[i] == folder) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        if (!mQueueFolders.AppendElement(folder))
            return false;
        index = mQueueFolders.GetSize() - 1;
    }
    mQueuedNames.insert(name);
    mQueue.push_back({name, index, nullptr});
    return true;
}

bool KRArchive::QueueFileObject(FileInterface* file, bool replace) {
    if (file == nullptr)
        return false;
    CriticalSectionLock lock(mLock);
    const String name = file->GetName();
    if (!replace && mQueuedNames.find(name) != mQueuedNames.end())
        return false;
    mQueuedNames.insert(name);
    mQueue.push_back({name, -1, file});
    return true;
}

// ---------------------------------------------------------------------------------------------
// Building.

namespace {

// Appends one queued file's bytes to the output and lists it in the image. True also when the
// file is skipped (its folder is not mounted, or it cannot be opened); false when its bytes
// cannot be moved, which spoils the output.
bool AddQueuedFile(KRArchiveRewrite& rewrite, const DCArray<String>& folders, FileInterface* output,
                   const KRArchive::QueuedFile& record, KRArchiveRewrite::Image* image) {
    const String name = ToLowerCopy(record.mName);
    const String fileName(PlatformPath::FileNamePart(name));
    FileInterface* source = record.mpFile;
    bool opened = false;
    if (source == nullptr) {
        const String folder(PlatformPath::FolderPart(name));
        FileSysBase* fileSystem = FileSysBase::Get();
        FileSys_Directory* directory = fileSystem != nullptr ? fileSystem->FindDirectory(folder) : nullptr;
        if (directory == nullptr) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "KRArchive::AddQueuedFile: Unable to find directory \"%s\"\n",
                       folder.c_str());
            return true;
        }
        // A missing file is passed over without the folder's complaint.
        source = directory->HasFile(fileName) ? directory->OpenFile(fileName, FileInterface::kModeRead) : nullptr;
        if (source == nullptr)
            return true;
        source->SetDirectory(directory);
        opened = true;
    }
    bool ok = true;
    const uint32_t size = source->GetSize();
    const uint32_t offset = output->Tell();
    if (size == KRArchive::kInvalidSize || int64_t{offset} + size > KRArchive::kMaxPosition)
        ok = rewrite.Fail("\"%s\" does not fit an archive", record.mName.c_str());
    else if (source->Seek(0, FileInterface::kSeekBegin) != 0)
        ok = rewrite.Fail("\"%s\" cannot be read from its start", record.mName.c_str());
    else
        ok = rewrite.Copy(source, output, size, record.mName.c_str());
    if (ok) {
        image->mEntries.push_back({std::string(fileName), static_cast<int32_t>(offset), static_cast<int32_t>(size)});
        ConsoleLog(ConsoleLevel::kNotice, nullptr, "Added: \"%s\" to archive.\n", fileName.c_str());
        if (record.mFolderIndex >= 0 && record.mFolderIndex < folders.GetSize())
            image->mFolders.emplace_back(folders[record.mFolderIndex]);
    }
    if (opened)
        FileSysBase::CloseFileGlobal(source);
    return ok;
}

} // namespace

bool KRArchive::Build(const ProgressCallback& progress) {
    KRArchiveRewrite rewrite(*this, "KRArchive::Build");
    const ProgressCallback* report = progress ? &progress : nullptr;
    KRArchiveRewrite::Image image;

    // Every queued record is taken now, whatever becomes of the build.
    std::vector<QueuedFile> queue;
    DCArray<String> folders;
    {
        CriticalSectionLock lock(mLock);
        queue.swap(mQueue);
        folders = mQueueFolders;
        mQueuedNames.clear();
        mQueueFolders.Resize(0);
    }

    const bool chunked = IsChunked();
    const char* uncompressedName = chunked ? "uncompress_data.temp" : "data.temp";
    FileInterface* target = rewrite.OpenWork(uncompressedName, FileInterface::kModeWrite);
    if (target == nullptr)
        return false;
    const bool adds = mDataMode == kDataModeStored || mDataMode == kDataModeChunked;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        Report(report, float(i + 1) / float(queue.size()));
        if (adds && !AddQueuedFile(rewrite, folders, target, queue[i], &image))
            return false;
    }
    FileInterface* data = rewrite.FinishData(target, uncompressedName, "data.temp", image, report);
    return data != nullptr && rewrite.WriteArchiveFile(data, image, report);
}

bool KRArchive::WriteHeader(FileInterface* output) {
    if (output == nullptr)
        return false;
    CriticalSectionLock lock(mLock);
    KRArchiveRewrite rewrite(*this, "KRArchive::WriteHeader");
    KRArchiveRewrite::Image image = rewrite.CurrentImage();
    return rewrite.WriteHeader(output, image);
}

bool KRArchive::AdoptRewrittenFile(FileInterface* file) {
    CriticalSectionLock lock(mLock);
    for (KRArchive_File* open : mOpenFiles)
        open->OnArchiveDestroyed(this, false);
    mOpenFiles.clear();
    KRArchive* parent = mpParentArchive;
    Reset();
    ForgetLastLookup();
    mpDataFile = file;
    mpDataFile->SetDirectory(nullptr);
    if (!ReadHeaderAndDirectory()) {
        Reset();
        return false;
    }
    mpParentArchive = parent;
    if (IsChunked() && !PrepareChunkReading()) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "KRArchive::OpenArchive: \"%s\" is refused: no memory for reading its chunks\n", mPath.c_str());
        Reset();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// KRArchiveRewrite.

KRArchiveRewrite::KRArchiveRewrite(KRArchive& archive, const char* operation)
    : mArchive(archive), mpOperation(operation) {
    mbWasDisabled = archive.IsDisabled();
    archive.SetDisabled(true, true, String());
}

KRArchiveRewrite::~KRArchiveRewrite() {
    for (FileInterface* file : mOpenWorkFiles)
        FileSysBase::CloseFileGlobal(file);
    ReleaseBuffer();
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* tool = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootTool) : nullptr;
    if (tool != nullptr) {
        for (const String& name : mWorkFiles)
            tool->DeleteFile(name);
    }
    mArchive.SetDisabled(mbWasDisabled, true, String());
}

bool KRArchiveRewrite::Fail(const char* format, ...) {
    if (mbFailed)
        return false;
    mbFailed = true;
    char reason[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "%s: \"%s\" is not rewritten: %s\n", mpOperation,
               mArchive.mPath.c_str(), reason);
    return false;
}

KRArchiveRewrite::Image KRArchiveRewrite::CurrentImage() const {
    CriticalSectionLock lock(mArchive.mLock);
    Image image;
    FileSysBase* fileSystem = FileSysBase::Get();
    // The reader put the game data directory's path in front of each stored folder name.
    const String gameData =
        fileSystem != nullptr ? ToLowerCopy(fileSystem->GetDirectoryPath(FileSysBase::kRootGameData)) : String();
    for (const String& folder : mArchive.mFolderSet) {
        if (!gameData.empty() && folder.StartsWith(gameData))
            image.mFolders.emplace_back(folder.substr(gameData.size()));
        else
            image.mFolders.emplace_back(folder);
    }
    for (const auto& [name, info] : mArchive.mFileTable)
        image.mEntries.push_back({std::string(name), info.mOffset, info.mSize});
    image.mChunkTable = mArchive.mChunkTable;
    image.mDataSize = mArchive.mDataSize;
    return image;
}

bool KRArchiveRewrite::WriteHeader(FileInterface* output, Image& image) {
    const KRArchive& archive = mArchive;
    const bool chunked = archive.IsChunked();

    std::vector<std::string> folders;
    for (const std::string& folder : image.mFolders)
        folders.push_back(LoweredBytes(folder));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<Entry> entries = image.mEntries;
    for (Entry& entry : entries)
        entry.mName = LoweredBytes(entry.mName);
    // std::string orders bytes as unsigned, as the reader's table does.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.mName < b.mName; });

    std::string directory;
    PutInt32(directory, static_cast<int32_t>(folders.size()));
    for (const std::string& folder : folders) {
        PutInt32(directory, static_cast<int32_t>(folder.size()));
        directory += folder;
    }
    PutInt32(directory, static_cast<int32_t>(entries.size()));
    int64_t end = 0;
    for (const Entry& entry : entries) {
        PutInt32(directory, static_cast<int32_t>(entry.mName.size()));
        directory += entry.mName;
        PutInt32(directory, 0);
        PutInt32(directory, entry.mOffset);
        PutInt32(directory, entry.mSize);
        end = std::max(end, int64_t{entry.mOffset} + entry.mSize);
    }
    if (directory.size() > std::size_t(KRArchive::kMaxPosition))
        return Fail("its directory is beyond 2 GB");
    if (!chunked)
        image.mDataSize = static_cast<int32_t>(std::min(end, KRArchive::kMaxPosition));
    const auto directorySize = static_cast<int32_t>(directory.size());
    if (archive.mbEnciphered)
        Encipher(reinterpret_cast<uint8_t*>(directory.data()), directory.size());

    std::string head;
    PutInt32(head, KRArchive::kNewestVersion);
    PutInt32(head, archive.mbEnciphered ? 1 : 0);
    PutInt32(head, archive.mReservedWord);
    PutInt32(head, archive.mDataMode);
    const std::vector<int32_t>& chunks = chunked ? image.mChunkTable : std::vector<int32_t>();
    PutInt32(head, static_cast<int32_t>(chunks.size()));
    for (int32_t stored : chunks)
        PutInt32(head, stored);
    PutInt32(head, image.mDataSize);
    PutInt32(head, 0);
    PutInt32(head, archive.mReservedPair[1]);
    PutInt32(head, archive.mbFirstStreamSwitch ? 1 : 0);
    PutInt32(head, archive.mbSecondStreamSwitch ? 1 : 0);
    PutInt32(head, archive.mChunkSizeKB);
    head += static_cast<char>(archive.mpSymbolTable != nullptr ? 1 : 0);
    if (!WriteAll(output, head.data(), head.size()) ||
        (archive.mpSymbolTable != nullptr && !WriteSymbolCodeTable(*output, *archive.mpSymbolTable)))
        return Fail("its header cannot be written");

    std::string tail;
    PutInt32(tail, directorySize);
    if (chunked) {
        // An enciphered directory hardly shrinks: the buffer takes the worst case.
        std::string packed(RawDeflateBound(static_cast<uint32_t>(directory.size())), '\0');
        uint32_t packedLength = static_cast<uint32_t>(packed.size());
        if (RawDeflate(packed.data(), &packedLength, directory.data(), static_cast<uint32_t>(directory.size()), 9) != 0)
            return Fail("its directory cannot be compressed");
        PutInt32(tail, static_cast<int32_t>(packedLength));
        tail.append(packed.data(), packedLength);
    } else {
        tail += directory;
    }
    if (!WriteAll(output, tail.data(), tail.size()))
        return Fail("its directory cannot be written");
    return true;
}

FileInterface* KRArchiveRewrite::OpenWork(const char* name, int mode) {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* tool = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootTool) : nullptr;
    if (tool == nullptr) {
        Fail("there is no tool directory for \"%s\"", name);
        return nullptr;
    }
    FileInterface* file = tool->OpenFile(name, mode);
    if (file == nullptr) {
        Fail("the work file \"%s\" cannot be opened", name);
        return nullptr;
    }
    file->SetDirectory(tool);
    mOpenWorkFiles.push_back(file);
    if (mode != FileInterface::kModeRead && std::find(mWorkFiles.begin(), mWorkFiles.end(), name) == mWorkFiles.end())
        mWorkFiles.emplace_back(name);
    return file;
}

bool KRArchiveRewrite::CloseWork(FileInterface*& file) {
    if (file == nullptr)
        return true;
    mOpenWorkFiles.erase(std::remove(mOpenWorkFiles.begin(), mOpenWorkFiles.end(), file), mOpenWorkFiles.end());
    const String name = file->GetName();
    const bool written = file->IsOpenForWrite();
    const bool closed = FileSysBase::CloseFileGlobal(file);
    file = nullptr;
    if (!closed && written)
        return Fail("the work file \"%s\" cannot be closed", name.c_str());
    return true;
}

bool KRArchiveRewrite::EnsureBuffer() {
    if (mpBuffer != nullptr)
        return true;
    if (IsMainThread() && !GameEngineCore::IsTempBufferLocked() &&
        GameEngineCore::GetTempBufferFree() >= kMinScratchPiece) {
        mBufferSize = GameEngineCore::GetTempBufferFree();
        mpBuffer = static_cast<uint8_t*>(GameEngineCore::LockTempBuffer());
        mbScratch = mpBuffer != nullptr;
    }
    if (mpBuffer == nullptr) {
        mpHeapBuffer.reset(new (std::nothrow) uint8_t[kHeapPieceSize]);
        mpBuffer = mpHeapBuffer.get();
        mBufferSize = kHeapPieceSize;
    }
    return mpBuffer != nullptr || Fail("no memory for copying");
}

void KRArchiveRewrite::ReleaseBuffer() {
    if (mbScratch)
        GameEngineCore::UnlockTempBuffer();
    mbScratch = false;
    mpHeapBuffer.reset();
    mpBuffer = nullptr;
    mBufferSize = 0;
}

bool KRArchiveRewrite::Copy(FileInterface* source, FileInterface* output, uint32_t count, const char* what,
                            const KRArchive::ProgressCallback* progress, uint32_t total, uint32_t done) {
    if (count > 0 && !EnsureBuffer())
        return false;
    uint32_t copied = 0;
    while (copied < count) {
        const uint32_t want = std::min(mBufferSize, count - copied);
        const uint32_t got = source->Read(mpBuffer, want);
        if (got != want)
            return Fail("%s cannot be read (%u bytes of %u)", what, copied + std::min(got, want), count);
        if (output->Write(mpBuffer, got) != got)
            return Fail("the bytes of %s cannot be written", what);
        copied += got;
        if (total > 0)
            Report(progress, 1.0f - float(total - done - copied) / float(total));
    }
    return true;
}

bool KRArchiveRewrite::CopyFromData(int64_t offset, uint32_t count, FileInterface* output) {
    if (count > 0 && !EnsureBuffer())
        return false;
    uint32_t copied = 0;
    while (copied < count) {
        const int64_t position = int64_t{mArchive.mDataStart} + offset + copied;
        const uint32_t want = std::min(mBufferSize, count - copied);
        bool reached = false;
        uint32_t got = 0;
        {
            // Seek and read as one step: files still open on other threads read through the
            // same data stream.
            CriticalSectionLock lock(mArchive.mLock);
            reached = position <= KRArchive::kMaxPosition &&
                      mArchive.SeekData(static_cast<int32_t>(position), FileInterface::kSeekBegin) ==
                          static_cast<uint32_t>(position);
            if (reached)
                got = mArchive.ReadData(mpBuffer, want);
        }
        if (!reached)
            return Fail("its data cannot be reached at 0x%llx", static_cast<unsigned long long>(position));
        if (got != want)
            return Fail("its data cannot be read at 0x%llx", static_cast<unsigned long long>(position));
        if (output->Write(mpBuffer, want) != want)
            return Fail("its data cannot be written to the work file");
        copied += want;
    }
    return true;
}

bool KRArchiveRewrite::WriteCompressedChunks(FileInterface* output, FileInterface* source,
                                             const KRArchive::ProgressCallback* progress, std::vector<int32_t>* table) {
    const auto chunkLength = static_cast<uint32_t>(mArchive.ChunkLength());
    const uint32_t total = source->GetSize();
    if (total == KRArchive::kInvalidSize || source->Seek(0, FileInterface::kSeekBegin) != 0)
        return Fail("the uncompressed data cannot be read");
    std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[chunkLength]);
    std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[chunkLength]);
    if (input == nullptr || packed == nullptr)
        return Fail("no memory for chunks of %u bytes", chunkLength);
    table->clear();
    int64_t storedTotal = 0;
    for (uint32_t consumed = 0; consumed < total;) {
        Report(progress, float(consumed) / float(total));
        const uint32_t want = std::min(chunkLength, total - consumed);
        if (source->Read(input.get(), want) != want)
            return Fail("the uncompressed data cannot be read at 0x%x", consumed);
        std::memset(input.get() + want, 0, chunkLength - want);
        consumed += want;

        uint32_t storedLength = chunkLength;
        const int result = RawDeflate(packed.get(), &storedLength, input.get(), chunkLength, 9);
        uint8_t* stored = packed.get();
        // A chunk that does not shrink is stored raw: a stored size of a whole chunk reads as raw.
        if (result == -5 || (result == 0 && storedLength >= chunkLength)) {
            stored = input.get();
            storedLength = chunkLength;
        } else if (result != 0) {
            return Fail("a chunk cannot be compressed (zlib %d)", result);
        }
        if (mArchive.mbEnciphered)
            Encipher(stored, storedLength);
        if (output->Write(stored, storedLength) != storedLength)
            return Fail("a compressed chunk cannot be written");
        storedTotal += storedLength;
        if (storedTotal > KRArchive::kMaxPosition)
            return Fail("its compressed data is beyond 2 GB");
        table->push_back(static_cast<int32_t>(storedLength));
    }
    return true;
}

FileInterface* KRArchiveRewrite::FinishData(FileInterface*& uncompressed, const char* uncompressedName,
                                            const char* compressedName, Image& image,
                                            const KRArchive::ProgressCallback* progress) {
    if (!CloseWork(uncompressed))
        return nullptr;
    FileInterface* data = OpenWork(uncompressedName, FileInterface::kModeRead);
    if (data == nullptr || !mArchive.IsChunked())
        return data;
    FileInterface* compressed = OpenWork(compressedName, FileInterface::kModeWrite);
    if (compressed == nullptr)
        return nullptr;
    const bool written = WriteCompressedChunks(compressed, data, progress, &image.mChunkTable);
    CloseWork(data);
    if (!written || !CloseWork(compressed))
        return nullptr;
    FileInterface* result = OpenWork(compressedName, FileInterface::kModeRead);
    if (result == nullptr)
        return nullptr;
    const uint32_t size = result->GetSize();
    if (size == KRArchive::kInvalidSize || size > KRArchive::kMaxPosition) {
        Fail("its compressed data cannot be measured");
        return nullptr;
    }
    image.mDataSize = static_cast<int32_t>(size);
    return result;
}

bool KRArchiveRewrite::WriteArchiveFile(FileInterface* dataFile, Image& image,
                                        const KRArchive::ProgressCallback* progress) {
    FileSysBase* fileSystem = FileSysBase::Get();
    const String path = mArchive.mPath;
    const String fileName(PlatformPath::FileNamePart(path));
    const String folderPath(PlatformPath::FolderPart(path));
    FileSys_Directory* folder =
        fileSystem != nullptr && !folderPath.empty() ? fileSystem->FindDirectory(folderPath) : nullptr;
    if (fileName.empty())
        return Fail("the archive has no path");
    if (folder == nullptr || folder == &mArchive)
        return Fail("its folder \"%s\" is not mounted", folderPath.c_str());

    const uint32_t total = dataFile->GetSize();
    if (total == KRArchive::kInvalidSize || dataFile->Seek(0, FileInterface::kSeekBegin) != 0)
        return Fail("its new data cannot be read");

    const String temporary = fileName + ".tmp";
    FileInterface* output = folder->OpenFile(temporary, FileInterface::kModeWrite);
    if (output == nullptr)
        return Fail("\"%s\" cannot be made in \"%s\"", temporary.c_str(), folderPath.c_str());
    bool ok = WriteHeader(output, image) && Copy(dataFile, output, total, "the new data", progress, total, 0);

    if (ok && fileName == kUserArchiveName) {
        const uint32_t pad = KRArchive::GetSaveGameSize();
        const uint32_t size = output->GetSize();
        if (pad > 0 && size != KRArchive::kInvalidSize) {
            if (size > pad) {
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "******** Archive is bigger than pad size!\n");
            } else if (size < pad && EnsureBuffer()) {
                std::memset(mpBuffer, 0, mBufferSize);
                for (uint32_t left = pad - size; ok && left > 0;) {
                    const uint32_t piece = std::min(left, mBufferSize);
                    ok = output->Write(mpBuffer, piece) == piece || Fail("its padding cannot be written");
                    left -= piece;
                }
            } else if (size < pad) {
                ok = false;
            }
        }
    }
    if (ok) {
        if (auto* disk = dynamic_cast<FileWin32*>(output); disk != nullptr && !disk->Flush())
            ok = Fail("\"%s\" cannot be flushed", temporary.c_str());
    }
    if (!FileSysBase::CloseFileGlobal(output) && ok)
        ok = Fail("\"%s\" cannot be closed", temporary.c_str());
    if (ok && !folder->ReplaceFile(temporary, fileName))
        ok = Fail("\"%s\" cannot be renamed over it", temporary.c_str());
    if (!ok) {
        folder->DeleteFile(temporary);
        return false;
    }
    ReleaseBuffer();

    FileInterface* reopened = folder->OpenFile(fileName, FileInterface::kModeRead);
    if (reopened == nullptr)
        return Fail("the new file cannot be opened");
    if (!mArchive.AdoptRewrittenFile(reopened))
        return Fail("the new file does not read back");
    return true;
}
