#pragma once

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/JobManager.h"
#include "core/String.h"
#include "files/Blowfish.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "platform/CriticalSection.h"
#include "resources/FileSys_Directory.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

class FileInterface;
class KRArchive_File;
class SymbolCodeTable;

// One archive file ("*.krarch") mounted as a directory whose files are the archive's entries.
//
// File layout (all integers little-endian int32; a field exists only from the version named):
//   version (a value below 1 is instead the plain directory's size and nothing else follows),
//   enciphered (1), reserved word (2), data mode (3: 2 = chunked, else stored), chunk count
//   and that many stored chunk sizes (3), data size (3), reserved pair (4), two stream
//   switches (5), chunk size in KB (7), a symbol-table byte and the table (8), directory size
//   (1), compressed directory size (6, chunked mode only), then the directory: folder count,
//   each folder {length, bytes}, file count, each file {name length, name, reserved, offset,
//   size}. Versions above 8 are refused. The data area follows the directory: stored entries lie
//   at data start + offset; chunked archives hold chunks of chunk size x 1024 bytes of the
//   uncompressed stream, each raw-deflated (stored size below the chunk length) or raw
//   (stored size at least the chunk length). An enciphered archive enciphers the plain
//   directory and every stored chunk over their leading whole 8-byte blocks.
//
// The archive is outside input: every count, size, offset and length is checked against the
// directory and the file before anything is allocated, and an archive that fails a check is
// refused with one console line. A refused archive, like one whose file cannot be opened,
// stays mounted and empty.
//
// Lookups that fail here continue in the parent archive (a global archive, see
// InitGlobalArchives). Entry names are lower-case; a name asked for is lower-cased first.
//
// Threads: files and lookups may be used from any thread while the archive is opened anew or
// rewritten on another. Every lookup, file operation and data read holds the archive's lock
// (and each parent's in turn, child first), so reads of one archive take turns while reads of
// different archives run side by side. Files of a reopened or rewritten archive stop reading.
// Destroying an archive while other threads use it is not allowed.
class KRArchive : public FileSys_Directory {
public:
    // One entry of the directory: offset (from the data start when stored, in the
    // uncompressed stream when chunked) and size in bytes; the third word is unused.
    struct FileInfo {
        static void RegisterMetaClass(MetaClassDescription*) {}

        int32_t mOffset = 0;
        int32_t mSize = 0;
        int32_t mReserved = 0;
    };
    // Orders FileInfo records by offset (signed): one record per offset.
    struct FileInfoCompare {
        static void RegisterMetaClass(MetaClassDescription*) {}

        bool operator()(const FileInfo& a, const FileInfo& b) const { return a.mOffset < b.mOffset; }
    };
    using FileInfoSet = Set<FileInfo, FileInfoCompare>;

    // A chunk of a chunked archive held inflated for the next small read of it.
    struct CacheEntry;
    // An enciphered chunk stored raw, deciphered where it is staged and copied by a job.
    struct RawChunkJob {
        const Blowfish* mpCipher;
        uint8_t* mpStaged;
        uint32_t mStored;
        uint32_t mInChunk;
        uint32_t mTake;
        uint8_t* mpDestination;
    };

    // Positions in the archive's file are signed 32-bit; a file object's size when it has none.
    static constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
    static constexpr uint32_t kInvalidSize = 0xFFFFFFFF;

    static constexpr int32_t kDataModeStored = 1;
    static constexpr int32_t kDataModeChunked = 2;
    static constexpr int32_t kNewestVersion = 8;
    static constexpr int32_t kDefaultReservedWord = 2;
    static constexpr int32_t kDefaultChunkSizeKB = 64;
    // Chunks are staged whole, so a chunk can be no larger than the staging buffer.
    static constexpr int32_t kMaxChunkSizeKB = 2048;
    // A read's buffer for stored chunk bytes before they are inflated: a read stages at most
    // this much per wait for its jobs. Reads running at once each take one from a shared stock.
    static constexpr uint32_t kStagingBufferSize = 2 * 1024 * 1024;
    static constexpr int kMaxCacheEntries = 8;
    // Attempts to open the archive's file on removable media, the first included.
    static constexpr int kMaxOpenAttempts = 4;

    KRArchive();
    // Closes the data file, frees the chunk cache, leaves the list of archives and stops
    // being anyone's parent. Files still open from it read nothing afterwards.
    ~KRArchive() override;

    // Opens the archive file at path: its data file is the path's file name opened in folder
    // (the folder that holds it), or without one looked up through the file system by that
    // name; then the header and directory are read and the parent is looked for among the
    // global archives. False, with the archive left empty, when the file cannot be opened
    // ("Failed to open archive: ...") or is refused (one line on "FileSystem"). Main thread (it
    // makes the chunk cache's pool); other threads may use the archive meanwhile.
    bool OpenArchive(const String& path, FileSys_Directory* folder = nullptr);
    // Whether the last OpenArchive succeeded: false for an archive mounted empty.
    bool IsOpen() const { return mpDataFile != nullptr; }

    // The archive's data stream, which its files read through; positions count from the start
    // of the archive file (data start + offset). Stored: the data file's seek and read. Chunked:
    // SeekData sets the read position for origin 0 only and answers it; ReadData inflates the
    // chunks the read touches and answers the bytes delivered: every byte before the first
    // chunk that cannot be read or inflated, none of it (never garbage), with one line on
    // "FileSystem" naming the archive, the entry (when given) and the chunk. A chunked read
    // waits for every job it submitted before it returns.
    uint32_t SeekData(int32_t position, int origin);
    uint32_t ReadData(void* buffer, uint32_t count, const char* entry = nullptr);
    // Whether reading length bytes at position (counted as for SeekData) would be cheap.
    bool IsRangeNearReadPosition(int32_t position, int32_t length, uint32_t limit);

    // Global archives: the "global*.krarch" files of basePath + "global\\". The folder is
    // mounted at the front of the search list and returned for the caller to keep while it
    // holds any; each archive in it is opened and flagged global, and every archive opened
    // afterwards whose file name contains a global archive's name after "global" takes the
    // first such (in creation order) as its parent. Null, with the folder dropped, when it
    // holds none.
    static std::unique_ptr<FileSys_Directory> InitGlobalArchives(const String& basePath);
    // Clears every archive's parent, then destroys every global archive.
    static void ReleaseGlobalArchives();

    // The "*.krarch" mounter of FileSys_Directory::MountArchives:
    // a new archive with the folder's media kind, opened on filePath in that folder (kept, empty,
    // when the open fails).
    static FileSys_Directory* Mount(FileSys_Directory* folder, const String& filePath, const String& fileName,
                                    uint32_t mediaKind);

    // The job manager whose workers inflate chunks; chunked archives opened while none is set
    // inflate on the reading thread. Shared: an archive's job sets hold it (JobManager_Async), so
    // one that is replaced lives on until the archives opened with it are gone.
    static void SetJobManager(std::shared_ptr<JobManager> manager);
    static std::shared_ptr<JobManager> GetJobManager();

    // FileSys_Directory. GetPath is the archive's path followed by '\'.
    String GetPath() const override;
    String GetStoredPath() const override;
    bool MakeCurrent() override { return true; }
    FileSys_Directory* CreateSubdirectory(const String& /*name*/) override { return nullptr; }
    // An archive has no children.
    void AddChild(FileSys_Directory* /*directory*/, bool /*atFront*/) override {}
    void InsertChild(FileSys_Directory* /*directory*/) override {}
    // This archive, or one of its parents, when the path names it (as its path followed by a
    // separator); this archive when the path is one of the folders of this archive or of a
    // parent. Null when disabled.
    FileSys_Directory* FindDirectory(const String& path) override;
    Set<String> GetChildPaths() override { return Set<String>(); }
    // An archive holds nothing to mount.
    using FileSys_Directory::MountArchives;
    void MountArchives(const ArchiveMounters& /*mounters*/) override {}
    bool HasFile(const String& /*name*/) override { return false; }
    // Reading only. The entry of that name (lower-cased); among entries sharing the name, the
    // one nearest to where the data file stands. Falls through to the parent.
    FileInterface* OpenFile(const String& name, int mode) override;
    bool GetFileTimes(const String& /*name*/, FileTimes* /*times*/) override { return false; }
    bool IsFileNearReadPosition(const String& name, uint32_t limit) override;
    bool CopyFile(const String& /*source*/, const String& /*destination*/) override { return false; }
    // RemoveFile of the name lower-cased, as lookups take it.
    bool DeleteFile(const String& name) override;
    String FindFirstDirectory(const String& /*pattern*/) override { return String(); }
    String FindNextDirectory(const String& /*pattern*/) override { return String(); }
    // Entry names matching the pattern (String::WildcardMatch), this archive's table first,
    // then each parent's.
    String FindFirstFile(const String& pattern) override;
    String FindNextFile(const String& pattern) override;
    int GetFileAccess(const String& /*name*/) override { return kAccessReadable; }
    bool SetFileAccess(const String& /*name*/, int /*access*/) override { return false; }
    void CollectFilePaths(Map<String, String>& map, const String& pattern) override;
    void CollectFileNames(Set<String>& set, const String& pattern) override;
    // This archive when it or a parent holds the name (exactly, lower-cased); only this
    // archive's disabled bit counts.
    FileSys_Directory* FindDirectoryForFile(const String& name) override;
    // Calls visit with every name FindDirectoryForFile knows (lower case), this archive's and
    // its parents', for an index over the mounted tree.
    void ListNames(const std::function<void(std::string_view lowerName)>& visit) const;
    // The first entry name of this archive or a parent that the name, lower-cased, matches as
    // a pattern replaces it (the bare entry name).
    bool ExpandPath(String* name) override;
    void EndFind() override;

    // What the archive holds.
    bool IsEnciphered() const { return mbEnciphered; }
    bool IsGlobal() const { return mbGlobal; }
    bool IsChunked() const { return mDataMode == kDataModeChunked; }
    KRArchive* GetParentArchive() const { return mpParentArchive; }
    int32_t GetDataStart() const { return mDataStart; }
    int32_t GetDataSize() const { return mDataSize; }
    int32_t GetReservedWord() const { return mReservedWord; }
    int32_t GetDataMode() const { return mDataMode; }
    int32_t GetReservedPairSecond() const { return mReservedPair[1]; }
    bool GetFirstStreamSwitch() const { return mbFirstStreamSwitch; }
    bool GetSecondStreamSwitch() const { return mbSecondStreamSwitch; }
    int32_t GetChunkSizeKB() const { return mChunkSizeKB; }
    const std::vector<int32_t>& GetChunkTable() const { return mChunkTable; }
    // Null when the archive carries none.
    SymbolCodeTable* GetSymbolTable() const { return mpSymbolTable.get(); }
    const Set<String>& GetFolderSet() const { return mFolderSet; }
    int GetEntryCount() const { return static_cast<int>(mFileTable.size()); }
    // Every entry of that exact name, in table order.
    std::vector<FileInfo> FindEntries(const String& name) const;
    // The chunk cache: entries in use, and whether a chunk is held.
    int GetCacheEntryCount() const { return mCacheEntryCount; }
    bool IsChunkCached(int chunk) const;

    CriticalSection& GetLock() { return mLock; }

    // Building and rewriting (KRArchive_Build.cpp, KRArchive_Update.cpp). Every rewrite puts the
    // whole new archive in "<name>.tmp" beside the archive file, checks every write, flushes it
    // and renames it over the file; the archive then reads the new file. On any failure the
    // call answers false, logged, with the file and the archive as they were. Work files lie in
    // the tool directory (root 3): "data.temp", "uncompress_data.temp", "temp.data",
    // "uncompressed_temp.data", "compressed_temp.data"; each is deleted once used. The archive
    // is disabled while it is rewritten (its earlier state is restored after), and files open
    // from it stop reading once a rewrite succeeds. Main thread, one rewrite at a time: the
    // archive's lock is held only while its data is read and while it takes the new file, never
    // while the file system is searched (which takes other archives' locks).

    // The fraction done, 0 to 1.
    using ProgressCallback = std::function<void(float)>;
    // A file waiting to be built into the archive: a path whose folder part a mounted directory
    // holds, or an open file object (the caller's, left open); the folder index names the entry
    // of the queue's folder names it adds to the archive's folders (-1: none).
    struct QueuedFile {
        String mName;
        int32_t mFolderIndex = -1;
        FileInterface* mpFile = nullptr;
    };
    // "user.krarch" is filled with zeros up to this size whenever it is rewritten; 0 turns the
    // padding off. A setting of the platform.
    static constexpr uint32_t kDefaultSaveGameSize = 3145728;
    static void SetSaveGameSize(uint32_t bytes);
    static uint32_t GetSaveGameSize();

    // The form Build writes: data mode (kDataModeChunked, else stored), encipherment, and the
    // chunk size in KB (1 to kMaxChunkSizeKB). Only before the archive reads a file (false,
    // unchanged, once it does, or for a chunk size outside the range); rewrites keep the form
    // the archive has.
    bool SetDataMode(int32_t mode);
    bool SetEnciphered(bool enciphered);
    bool SetChunkSizeKB(int32_t kilobytes);

    // Queues a file by path; sourceFolder is the folder it came from, kept (relative to the game
    // data directory, lower-case) among the archive's folders. False, queuing nothing, when the
    // name is queued already and replace is false; replace queues it again.
    bool QueueFile(const String& name, const String& sourceFolder, bool replace);
    // Queues an open file under its own name (GetName); the same rule for names queued twice.
    bool QueueFileObject(FileInterface* file, bool replace);
    const std::vector<QueuedFile>& GetQueue() const { return mQueue; }
    const DCArray<String>& GetQueueFolders() const { return mQueueFolders; }
    // Makes the archive file at the archive's path (SetPath) from the queue alone, then reads
    // it. Entries are the queued files' lower-cased file names, in queue order in the data; a
    // queued path whose folder is not mounted is skipped ("KRArchive::AddQueuedFile: Unable to
    // find directory ..."), one that cannot be opened is skipped silently. Every Build empties
    // the queue, whether or not it succeeds. The progress sees each queued file added (1/n ..
    // 1), then the chunks compressed (chunked mode) and the data copied.
    bool Build(const ProgressCallback& progress = nullptr);
    // Gives entries new contents and adds new ones: map from a replacement file (found by its
    // file name through the file system) to the entry it stands for. An entry is found by its
    // name lower-cased, else by its lower-cased file name, which names an added entry. Only
    // the replaced entries change size; what follows each moves with it. False, changing
    // nothing, when a replacement cannot be opened or read, two replace the same entry, or a
    // replaced entry shares bytes with another.
    bool UpdateFiles(const Map<String, String>& replacements);
    // Takes out the first entry of that name (exact); what follows moves down. A chunked archive
    // is rebuilt whole. False when there is no such entry or the rewrite fails.
    bool RemoveFile(const String& name);
    // Keeps only the entries whose names are not in the set, their bytes packed in table order.
    bool RemoveFiles(const Set<String>& names);
    // The header and directory of the archive's present tables, at the output's position.
    bool WriteHeader(FileInterface* output);

private:
    friend class KRArchiveRewrite;

    friend class KRArchive_File;
    using FileTable = std::multimap<std::string_view, FileInfo>;

    // Empties the archive: tables, header fields, data file, chunk state.
    void Reset();
    // After a rewrite: reads the new file in place of the old one, keeping the parent; files
    // open from the old one stop reading (KRArchive_Build.cpp).
    bool AdoptRewrittenFile(FileInterface* file);
    // Reads header and directory from the open data file; false (logged) when refused. Its
    // steps: the header's fields by version, the chunk table, the symbol table, the checks of
    // the sizes read, the directory's bytes (inflated and deciphered), the data area.
    class HeaderReader;
    struct DirectorySizes {
        int32_t mPlain = 0;
        int32_t mCompressed = -1; // none stored
    };
    bool ReadHeaderAndDirectory();
    bool ReadHeaderFields(HeaderReader& reader, DirectorySizes* sizes);
    bool ReadChunkTable(HeaderReader& reader);
    bool ReadSymbolTable(HeaderReader& reader);
    bool CheckDirectorySizes(const DirectorySizes& sizes) const;
    bool ReadDirectoryBytes(HeaderReader& reader, const DirectorySizes& sizes, uint8_t** directory);
    // Where the chunks start, and the data area's size (the unpacked stream of a chunked archive).
    bool LayOutDataArea(uint32_t fileSize, int64_t* dataArea);
    bool ParseDirectory(const uint8_t* bytes, uint32_t size, uint32_t fileSize, uint32_t dataStart, String* reason);
    void FindParent();
    FileInterface* OpenEntry(const String& name, int mode, KRArchive* opener);
    FileSys_Directory* FindDirectoryInChain(const String& path, KRArchive* asked);
    // The list of every archive object, in creation order (KRArchive_Global.cpp).
    static void EnterArchiveList(KRArchive* archive);
    static void LeaveArchiveList(KRArchive* archive);
    static bool IsArchiveListEmpty();
    // First entry of that exact name in this archive only, or null.
    const FileInfo* FindFirstEntry(std::string_view name) const;
    // The archive of the chain (this, then parents) holding the name, with its table range.
    KRArchive* FindHolder(std::string_view name);
    String NextFindMatch(const String& pattern);

    // Chunked reading (KRArchive_Chunked.cpp).
    bool PrepareChunkReading();
    void ReleaseChunkReading();
    // One read through the chunks, in named steps (KRArchive_Chunked.cpp).
    class ChunkRead;
    uint32_t ReadChunked(void* buffer, uint32_t count, const char* entry);
    // SeekData to position and ReadData, for a caller that holds the archive's lock.
    uint32_t ReadLocked(int32_t position, void* buffer, uint32_t count, const char* entry);
    CacheEntry* TakeCacheEntry(int chunk);
    void TouchCacheEntry(CacheEntry* entry);
    void ForgetCacheEntry(CacheEntry* entry);
    // Frees the stock of staging buffers once no archive object is left.
    static void ReleaseStagingBufferIfUnused();
    int64_t ChunkLength() const { return int64_t{mChunkSizeKB} * 1024; }

    // Open files, so that they stop reading when the archive goes.
    void AttachFile(KRArchive_File* file);
    void DetachFile(KRArchive_File* file);

    bool mbEnciphered = false;
    bool mbGlobal = false;
    KRArchive* mpParentArchive = nullptr;

    // Entry names, each followed by a zero byte; the file table's keys point into it.
    std::unique_ptr<char[]> mpNames;
    int32_t mDataStart = 0;
    int32_t mDataSize = 0;
    int32_t mReservedWord = kDefaultReservedWord;
    int32_t mDataMode = kDataModeStored;
    int32_t mReservedPair[2] = {0, 0};
    bool mbFirstStreamSwitch = false;
    bool mbSecondStreamSwitch = false;
    int32_t mChunkSizeKB = kDefaultChunkSizeKB;
    std::vector<int32_t> mChunkTable;
    // Where each chunk's stored bytes start, from the data start; one more than the chunks.
    std::vector<int64_t> mChunkStarts;
    int32_t mReadPosition = 0;
    std::unique_ptr<SymbolCodeTable> mpSymbolTable;
    Set<String> mFolderSet;
    FileTable mFileTable;

    // The running find: whose table, and where in it.
    KRArchive* mpFindArchive = nullptr;
    FileTable::const_iterator mFindPosition;

    FileInterface* mpDataFile = nullptr;
    Blowfish mBlowfish;
    mutable CriticalSection mLock;
    std::set<KRArchive_File*> mOpenFiles;

    // The build queue.
    Set<String> mQueuedNames;
    DCArray<String> mQueueFolders;
    std::vector<QueuedFile> mQueue;

    // Two, so that a read's next batch is staged while the last one inflates.
    std::unique_ptr<JobSet> mpJobSets[2];
    int mCacheEntryCount = 0;
    CacheEntry* mpCacheOldest = nullptr;
    CacheEntry* mpCacheNewest = nullptr;
    std::vector<CacheEntry*> mChunkEntries;
    // A read's bookkeeping per batch, kept so that reads allocate nothing.
    std::vector<int64_t> mBatchJobChunks[2];
    std::vector<uint8_t> mBatchFromCache;
    std::vector<RawChunkJob> mBatchRawChunks[2];
};

META_TYPE_NAME(KRArchive::FileInfo, "struct KRArchive::FileInfo");
META_TYPE_NAME(KRArchive::FileInfoCompare, "struct FileInfoCompare");
