#pragma once

#include "core/ByteOrder.h"
#include "core/String.h"
#include "core/memory/StdAllocator.h"
#include "files/Blowfish.h"
#include "meta/SerializedVersionInfo.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class FileInterface;
class FileMemory;
class FileSystemAccess;
class JobManager;
class MetaClassDescription;

// Error flag: the stream failed (bad header, too many classes, damaged or short data, a version
// or size mismatch found by a serialiser). Sticky until the stream is destroyed.
inline constexpr std::uint32_t kMetaStreamErrorFailed = 2;

// The tagged object stream of typed data files: a 4-byte magic (the stream version and whether
// the rest is block-transformed), a class table naming each serialised type by hash with the
// version CRC of its layout, then the body that the types' serialise operations fill with raw
// little-endian values, length-prefixed strings and size-prefixed sections.
//
// Reading opens the file by its bare name through the installed file system. Writing collects
// the body in memory; Close creates the file, always in the block form 0x64AFDEAA, writing it
// to a temporary file beside the target that replaces the target only once it is complete.
//
// A reader never stops on bad data: each problem sets kMetaStreamErrorFailed (the first one per
// stream also writes a console line with the file and offset), reads past the end deliver
// zeros, and counts and lengths are checked against the bytes left before anything is
// allocated. Callers check GetErrorFlags after serialising.
//
// Main thread only: the block-write switch is process-wide, so two streams must not be closed
// at the same time.
class MetaStream {
public:
    enum Mode : std::int32_t {
        eModeRead = 0,
        eModeWrite = 1,
    };

    // The accepted magics (file order is little-endian: MBIN is stored as "NIBM").
    static constexpr std::uint32_t kMagicMBIN = 0x4D42494E;    // version 1, plain
    static constexpr std::uint32_t kMagicMBES = 0x4D424553;    // version 1, blocks 64/64/100
    static constexpr std::uint32_t kMagicV2A = 0xFB4A1764;     // version 2, blocks 128/32/80
    static constexpr std::uint32_t kMagicV2B = 0xEB794091;     // version 2, blocks 128/32/80
    static constexpr std::uint32_t kMagicV2C = 0x64AFDEFB;     // version 2, blocks 128/32/80
    static constexpr std::uint32_t kMagicMTRE = 0x4D545245;    // version 3, plain
    static constexpr std::uint32_t kMagicBlocked = 0x64AFDEAA; // version 3, blocks 256/8/24; what Close writes

    static constexpr std::uint32_t kMaxClasses = 1000;
    static constexpr std::int32_t kBlockBufferSize = 512;

    // One type of the class table. The version record is one a reader may load for the entry
    // and cache here; the stream owns it.
    struct ClassEntry {
        std::uint64_t mTypeSymbolCrc = 0;
        std::uint32_t mVersionCrc = 0;
        SerializedVersionInfo* mpVersionInfo = nullptr;
    };

    // Called for a stored member that the current type no longer has; true when it consumed
    // the member's bytes.
    using MissingMemberHandler = bool (*)(MetaStream* stream, const SerializedVersionInfo::MemberDesc* member,
                                          void* userData);

    MetaStream();
    // Closes (so a write stream still open writes its file), then frees the class table.
    ~MetaStream();
    MetaStream(const MetaStream&) = delete;
    MetaStream& operator=(const MetaStream&) = delete;

    // A stream still open is closed first.
    // Mode eModeRead: opens the bare file name (after the last '/' or '\') through the file
    // system, at startOffset when it is above 0, and reads the header and class table. False
    // with one console line when the file cannot be opened (error flags unchanged), and with
    // kMetaStreamErrorFailed when the header is not a meta stream's, holds more than 1000
    // classes or cannot be read whole. An empty file opens as a plain version-1 stream without
    // classes.
    // Mode eModeWrite: picks the directory the file will be written to (the name's folder when
    // the file system has it, else the game-data root, with a console line) and starts an empty
    // body in memory. False only when no file system is installed.
    bool Open(const String& name, int mode, std::int32_t startOffset = 0);
    // Reading: closes the file; true. Writing: writes header, class table and body to a
    // temporary file in the write directory and puts it in place of the target; false, with
    // the target untouched, when the directory is gone or disabled or anything fails (a
    // console line says which, except for a disabled directory). True when nothing is open.
    bool Close();
    // Writing: as Close, but the stream goes into out at its position, not into a file of its
    // own: the caller owns out (and where the bytes end up), and may write more after them.
    // False, with a console line, when the body is incomplete or a write failed. The stream is
    // closed either way; a read stream is closed and answers false.
    bool CloseInto(FileInterface& out);
    // Closes without writing anything: a write stream's body is dropped and the target stays as
    // it was (for a serialise that failed half way). Reading: as Close.
    void Abandon();

    // Writing: the bytes taken (fewer only when the file failed). While the block-write switch
    // is on (inside Close) the bytes are gathered into transformed blocks.
    std::uint32_t WriteData(const void* source, std::uint32_t count);
    // Reading: the bytes delivered from the data; the rest of destination is zero-filled and
    // the stream fails when the data ends first.
    std::uint32_t ReadData(void* destination, std::uint32_t count);

    // Plain numbers as the little-endian bytes of their width. Writing: true when the stream
    // took every byte. Reading: true when the data held every byte; otherwise the value is 0 (not
    // a mix of its bytes and zeros) and the stream has failed, with its one console line.
    bool Serialize(std::uint8_t& value);
    bool Serialize(std::uint16_t& value);
    bool Serialize(std::uint32_t& value);
    bool Serialize(std::int32_t& value);
    bool Serialize(std::uint64_t& value);
    bool Serialize(float& value);
    // count plain numbers (integers, float, double, long32, ulong32): the bytes of count calls
    // of Serialize, moved in one write or read. Writing: true when the stream took every byte.
    // Reading: true when the data held every byte; otherwise every value it did not hold whole
    // is 0 and the stream has failed, with its one console line.
    template <class T> bool SerializeArray(T* values, std::uint32_t count);

    // A u32 byte length and the bytes. Reading a length of 0 leaves the text as it was (a
    // default survives an empty stored value); a text is cut at its first zero byte; a length
    // beyond the bytes left fails the stream and leaves the text. False when the stream failed
    // doing it.
    bool SerializeString(String& text);
    bool SerializeStdString(std::string& text);

    // A size-prefixed section: the u32 size counts itself. Reading checks the size against the
    // bytes left; EndBlock moves to the recorded end when the contents were read short and
    // fails the stream when they ran past it.
    void BeginBlock();
    void EndBlock();
    // Reading: moves to the recorded end of the innermost open section (nothing when none).
    void SkipToBlockEnd();
    // Reading: the bytes between the position and the innermost open section's end (0 when the
    // position is past it); GetBytesLeft when no section is open.
    std::uint32_t GetBlockBytesLeft();

    // The position in the file that the next read or write concerns.
    std::uint32_t GetPos();
    // Reading: the bytes of data after the current position (0 when nothing is open). Readers
    // check counts read from a file against it before allocating.
    std::uint32_t GetBytesLeft();
    // Writing and plain reading: the file's own seek (origins of FileInterface). Block-mode
    // reading can only move forward, reading and dropping the bytes; a target behind the
    // position fails the stream and answers FileInterface::kInvalidPosition.
    std::uint32_t Seek(std::int32_t position, int origin);
    // Moves count bytes from the current position. Reading forward fails the stream when the
    // data ends first; only plain reading and writing can move back.
    void Advance(std::int32_t count);

    // Writing: adds the layout's type hash and version CRC unless the type is already listed.
    void AddClassEntry(const SerializedVersionInfo& info);
    // The entry of the description's type hash, or null.
    ClassEntry* FindClassEntry(MetaClassDescription* description);
    std::int32_t GetClassCount() const { return static_cast<std::int32_t>(mClasses.size()); }
    const ClassEntry& GetClassEntry(std::int32_t index) const { return mClasses[static_cast<std::size_t>(index)]; }

    void AddMissingMemberHandler(MissingMemberHandler handler, void* userData);
    // Removes the most recently added entry with this handler and user data.
    void RemoveMissingMemberHandler(MissingMemberHandler handler, void* userData);
    bool HasMissingMemberHandler() const { return !mMissingMemberHandlers.empty(); }
    // Calls the most recently added handler only; false when there is none.
    bool CallMissingMemberHandler(const SerializedVersionInfo::MemberDesc& member);

    std::uint32_t GetErrorFlags() const { return mErrorFlags; }
    // ORs the flags in.
    void SetErrorFlags(std::uint32_t flags) { mErrorFlags |= flags; }
    // kMetaStreamErrorFailed is set: a read may have delivered zeros, a write lost bytes.
    bool HasFailed() const { return (mErrorFlags & kMetaStreamErrorFailed) != 0; }
    // Sets kMetaStreamErrorFailed. Unless the stream had failed before, writes one console line
    // (level 0, "FileSystem"): MetaStream: "<file>": <what> at offset 0x<position>.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // As Fail, for lines that carry their own context: unless the stream had failed before, the
    // line is written as given, at level 0 on the channel (null for none).
    void FailWithLine(const char* channel, const char* format, ...) __attribute__((format(printf, 3, 4)));

    int GetMode() const { return mMode; }
    bool IsRead() const { return mMode == eModeRead; }
    bool IsWrite() const { return mMode != eModeRead; }
    // 1, 2 or 3, from the magic.
    int GetVersion() const { return mVersion; }
    bool IsBlockMode() const { return mbBlockMode; }
    FileInterface* GetFile() const { return mpFile; }
    const String& GetFileName() const { return mFileName; }
    // The current directory's path and the file name; for messages.
    const String& GetFullName() const { return mFullName; }
    const String& GetWriteDirectory() const { return mWriteDirectory; }

    // The switch that makes WriteData gather blocks; on only inside Close, and only for the
    // closing thread, so streams written meanwhile on other threads write plainly.
    static bool IsBlockWriteOn() { return sbBlockWrite; }

    // The job manager whose workers transform the blocks of large bodies (written by Close,
    // read in large pieces), the calling thread taking part; null (the default) keeps all of it
    // on the calling thread. Small bodies never go to it. Thread-safe: the manager is shared,
    // each large read or write (and each caller of GetJobManager) holding it for its use, so
    // one that SetJobManager replaces lives on until the last of them lets it go.
    static void SetJobManager(std::shared_ptr<JobManager> manager);
    static std::shared_ptr<JobManager> GetJobManager();

private:
    struct HandlerEntry {
        MissingMemberHandler mpHandler;
        void* mpUserData;
    };
    class BlockWriteScope;
    struct BlockJobs;

    bool OpenForRead(std::int32_t startOffset);
    bool OpenForWrite(const String& name);
    bool ReadClassTable(std::uint32_t count);
    bool CloseWrite();
    // The header, class table and body, at out's position; false when a write failed.
    bool WriteStreamTo(FileInterface& out);
    void ReleaseFile();
    void ClearClassTable();

    void SetBlockParameters(std::int32_t blockSize, std::int32_t cipherPeriod, std::int32_t inversionPeriod);
    void ResetBlockState();
    // Undoes (reading) or applies (writing) in place the transform of the block with the
    // current index.
    void TransformBlock(std::uint8_t* block, bool decipher);
    // The same for the block with the given index; reads only the stream's block settings.
    void TransformBlockAt(std::int32_t index, std::uint8_t* block, bool decipher) const;
    // Writing: the transformed block of the current index from source into destination.
    void EncodeBlock(std::uint8_t* destination, const std::uint8_t* source);
    // What the jobs of a large body transform: runs of whole blocks, one run a job.
    struct BlockRun {
        std::uint8_t* mpBlocks;
        std::uint32_t mCount;
        std::int32_t mFirstIndex;
        // When not null: which thread transforms the run (the first to claim it), and when it is
        // done.
        std::atomic<int>* mpState;
    };
    static constexpr int kRunFree = 0;
    static constexpr int kRunClaimed = 1;
    static constexpr int kRunDone = 2;
    static void TransformRun(const void* jobs, int run);
    // Reading: want bytes of whole blocks straight into bytes, a piece at a time, each piece's
    // blocks handed to the jobs while the next piece is read; answers the bytes of whole blocks
    // delivered.
    std::uint32_t ReadBlocksAsJobs(JobManager& manager, std::uint8_t* bytes, std::uint32_t want);
    // Close: the body's whole blocks transformed where they lie (a page a job when a manager is
    // given), each page written out once it is done: the body is dropped after Close, so its
    // pages need no copy of their own.
    void WriteBodyInPlace(JobManager* manager, FileMemory& body, std::uint32_t bodyLength);
    // Close into a file in memory at its end: the body's whole blocks transformed straight from
    // the body's pages into the file's own (runs of blocks as jobs when a manager is given), one
    // pass over the bytes with no copy of the file between.
    struct DirectJobs;
    static void TransformDirectRun(const void* jobs, int run);
    bool WriteBodyDirect(JobManager* manager, FileMemory& body, std::uint32_t bodyLength, FileMemory& out);
    // Writing before Close: a large write into the body, its pages filled by the jobs (the
    // calling thread taking part); answers the bytes taken.
    struct BodyCopyJobs;
    static void CopyBodyRun(const void* jobs, int run);
    std::uint32_t WriteBodyAsJobs(JobManager& manager, FileMemory& body, const std::uint8_t* source,
                                  std::uint32_t count);
    // Writing inside Close: a transformed block into the staging area, written out when full.
    void StageBlock(const std::uint8_t* source);
    void FlushStaging();

    // The bytes the data could deliver, without zero-filling or failing; destination null
    // drops them.
    std::uint32_t ReadAvailable(void* destination, std::uint32_t count);
    std::uint32_t ReadBlocks(void* destination, std::uint32_t count);
    std::uint32_t WriteBlocks(const void* source, std::uint32_t count);
    // Reading: moves to the target, forward only in block mode.
    void MoveTo(std::uint32_t target);
    void Skip(std::uint32_t count);

    // The value's little-endian bytes, written or read whole.
    template <class Bits> bool SerializeBits(Bits& value);
    bool ReadText(std::uint32_t length, String& text);
    // Sets the failed flag; true when the stream had not failed before.
    bool MarkFailed();

    static thread_local bool sbBlockWrite;

    std::vector<HandlerEntry, StdAllocator<HandlerEntry>> mMissingMemberHandlers;
    FileInterface* mpFile = nullptr;
    FileSystemAccess* mpFileSystem = nullptr; // what the read file came from
    String mFullName;
    String mFileName;
    std::int32_t mMode = eModeRead;
    std::vector<std::uint32_t, StdAllocator<std::uint32_t>> mSectionStack;
    std::vector<ClassEntry, StdAllocator<ClassEntry>> mClasses;
    String mWriteDirectory;
    std::uint32_t mErrorFlags = 0;
    std::int32_t mFailures = 0;
    bool mbWriteFailed = false;
    int mVersion = 1;
    bool mbBlockMode = false;
    Blowfish mCipher;
    std::uint8_t mBlockBuffer[kBlockBufferSize] = {};
    std::int32_t mBlockSize = 64;
    std::int32_t mCipherPeriod = 64;
    std::int32_t mInversionPeriod = 100;
    std::uint32_t mBlockPosition = 0;
    std::int32_t mBlockIndex = 0;
    std::int32_t mBlockFill = 0;
    // Close gathers transformed blocks here and writes them in large pieces.
    std::uint8_t* mpStaging = nullptr;
    std::uint32_t mStagingFill = 0;
    // Reading: the bytes of the current block that the file delivered (the final block may be
    // short).
    std::int32_t mBlockLength = 0;
    // Reading: the file's size when it was opened.
    std::uint32_t mDataSize = 0;
};

template <class T> bool MetaStream::SerializeArray(T* values, std::uint32_t count) {
    constexpr std::uint32_t kWidth = sizeof(T);
    constexpr bool kLittleEndian = std::endian::native == std::endian::little;
    // Pieces keep byte counts in 32 bits and, when the bytes need reordering, fit the buffer.
    constexpr std::uint32_t kBufferBytes = 512;
    constexpr std::uint32_t kPiece = kLittleEndian ? (1u << 30) / kWidth : kBufferBytes / kWidth;
    bool whole = true;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(kPiece, count - done);
        const std::uint32_t length = n * kWidth;
        if (IsWrite()) {
            if constexpr (kLittleEndian) {
                whole &= WriteData(values + done, length) == length;
            } else {
                std::uint8_t buffer[kBufferBytes];
                StoreLEArray(buffer, values + done, n);
                whole &= WriteData(buffer, length) == length;
            }
        } else {
            auto* bytes = reinterpret_cast<std::uint8_t*>(values + done);
            const std::uint32_t delivered = ReadData(bytes, length);
            const std::uint32_t read = delivered / kWidth;
            LoadLEArray(values + done, bytes, read);
            if (delivered < length) {
                // Cut short: zeros from the value the data ended in, not a mix of bytes and zeros.
                std::memset(static_cast<void*>(values + done + read), 0, std::size_t{count - done - read} * kWidth);
                return false;
            }
        }
        done += n;
    }
    return whole;
}
