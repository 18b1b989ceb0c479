#pragma once

#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/FileSys_Directory.h"
#include "resources/ZipFileFunctions.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class FileInterface;
class FileZip;

// A zip file mounted as a read-only directory: its entries are found and opened by their bare
// file name, lower-cased, whatever folder of the zip they lie in (of several entries with the
// same file name, the one listed last in the central directory wins).
//
// The unzip library (minizip) walks the central directory and reads the entries, through
// ZipFileFunctions over the engine's file objects. The zip layer reads the end record (and the
// Zip64 one) and the whole central directory in two reads, shows the library that directory
// from memory with a plain end record (ZipFileFunctions::ShowDirectory), and walks it with the
// library by its size (not by the end record's count, which writers of old kept modulo
// 65,536); nothing of an entry is read until it is opened. A zip preceded by a stub its offsets
// leave out (a self-extracting zip) is read as if the stub were not there. Entry names are made
// relative: a leading separator, a drive and ".." components are dropped (one line per zip
// says so), so the folder set never names a folder outside the zip.
//
// Only stored and deflated entries that are not encrypted, lie on this one disk, and whose
// sizes and data fit the 32-bit positions of file objects can be read. Any other entry is
// skipped when the zip opens, with one line: it claims no name, so a lookup goes on to the next
// directory that holds one. Sizes, the local header's offset and the disk number are read from
// the Zip64 extra field where the header says so: the library leaves that field unread.
//
// Entries open as FileZip objects, each reading through one slot of this zip's own pool of
// kPoolSize unzip handles; a slot's handle is opened the first time it is needed and kept until
// the directory goes.
//
// The zip is outside input: every size and offset is checked against the file before it is
// used, an entry never reads past its uncompressed size and a read that reaches its end fails
// unless the CRC-32 agrees. A zip that cannot be read (or is 4 GiB - 1 bytes or larger), a
// split zip, and one whose directory is damaged at its first entry stay mounted and empty, with
// one line on "FileSystem"; a directory damaged later keeps the entries before the damage.
//
// Threads: the entry table does not change after OpenZip; entries may be opened, read and
// closed from any thread (the pool is guarded), one thread per open file.
class DirectoryZip : public FileSys_Directory {
public:
    // Where an entry lies: its record in the central directory (the library's unz64_file_pos:
    // offset as the zip states it, and index), its uncompressed size, the CRC-32 its bytes must
    // have, and where its local header lies in the file; the library is placed there when it
    // cannot find the header itself (mbHeaderOffsetInZip64).
    struct zipFileInfo {
        static void RegisterMetaClass(MetaClassDescription*) {}

        uint32_t mDirectoryOffset = 0;
        uint32_t mEntryNumber = 0;
        uint32_t mSize = 0;
        uint32_t mCrc = 0;
        uint32_t mLocalHeaderOffset = 0;
        bool mbHeaderOffsetInZip64 = false;
    };
    using EntryMap = Map<String, zipFileInfo>;

    static constexpr int kPoolSize = 8;

    // The "*.zip" mounter of FileSys_Directory::MountArchives: a new
    // zip directory with the folder's media kind, opened on filePath through the folder that
    // found it.
    static FileSys_Directory* Mount(FileSys_Directory* folder, const String& filePath, const String& fileName,
                                    uint32_t mediaKind);

    DirectoryZip() = default;
    // Files still open from it read nothing afterwards.
    ~DirectoryZip() override;

    // Reads the entry list of the zip file named name: with a folder, the name's file-name part
    // opened in that folder, which must outlive this directory; without one, a bare name is
    // looked up through the file system and a path is read from the mounted folder of that path
    // (OpenFileForZip). The path becomes name followed by '\'. Keys: the bare file names,
    // lower-cased; folders: each entry's folder part made relative (separators as '/'),
    // lower-cased, so a zip never answers for a folder of the disk. Entries that name a folder
    // (a name ending in a separator, "." or "..") add their folder and no key; entries that
    // cannot be read add neither (logged). False, with the directory left empty and a line on
    // "FileSystem", when the file is not a readable zip, is too large, is split, or its central
    // directory is damaged at its first entry; a valid zip without entries is true.
    bool OpenZip(const String& name, FileSys_Directory* folder = nullptr);
    // Whether the last OpenZip succeeded: false for a zip mounted empty because of a failure.
    bool IsOpen() const { return mbOpen; }

    // FileSys_Directory. Lookups, finds and opens honour the disabled bit, as every other
    // directory's do.
    bool MakeCurrent() override { return true; }
    FileSys_Directory* CreateSubdirectory(const String& /*name*/) override { return nullptr; }
    // This zip for its own path, or for a relative path (lower-cased, separators alike) in the
    // folder set; null for the empty path and for any path that is not relative.
    FileSys_Directory* FindDirectory(const String& path) override;
    Set<String> GetChildPaths() override { return Set<String>(); }
    // Nothing inside a zip can be mounted: its entries cannot seek.
    using FileSys_Directory::MountArchives;
    void MountArchives(const ArchiveMounters& /*mounters*/) override {}
    bool HasFile(const String& /*name*/) override { return false; }
    // Reading only: a FileZip over the entry whose key is the name lower-cased, named as the
    // caller wrote it. Null for another mode, a name the zip does not hold, or an entry the
    // library cannot open (its local header unreadable or disagreeing; logged). With every slot
    // of the pool in use, the file has no handle and reads nothing (logged).
    FileInterface* OpenFile(const String& name, int mode) override;
    bool CopyFile(const String& /*source*/, const String& /*destination*/) override { return false; }
    bool DeleteFile(const String& /*name*/) override { return false; }
    String FindFirstDirectory(const String& /*pattern*/) override { return String(); }
    String FindNextDirectory(const String& /*pattern*/) override { return String(); }
    // Keys in byte order that match the pattern, lower-cased (String::WildcardMatch); the
    // empty String at the end and after it until the next FindFirstFile.
    String FindFirstFile(const String& pattern) override;
    String FindNextFile(const String& pattern) override;
    int GetFileAccess(const String& /*name*/) override { return kAccessReadable; }
    bool SetFileAccess(const String& /*name*/, int /*access*/) override { return false; }
    void CollectFilePaths(Map<String, String>& /*map*/, const String& /*pattern*/) override {}
    // The keys matching the pattern.
    void CollectFileNames(Set<String>& set, const String& pattern) override;
    // This zip when it holds the name (lower-cased, exactly), else the first child that does.
    // The calling thread's current directory is left alone.
    FileSys_Directory* FindDirectoryForFile(const String& name) override;
    bool ExpandPath(String* /*name*/) override { return false; }
    void EndFind() override;

    const EntryMap& GetEntries() const { return mEntries; }
    const Set<String>& GetFolders() const { return mFolders; }
    // Pool slots lent to an open file.
    int GetHandlesInUse();

private:
    friend class FileZip;

    struct PoolSlot {
        // The library's unzFile, and the stream it reads through.
        void* mpHandle = nullptr;
        std::unique_ptr<ZipFileFunctions::Stream> mpStream;
        bool mbInUse = false;
    };

    // A slot with an open handle on the zip file, marked in use, for the file; -1 when every
    // slot is busy or no handle can be opened. Either way the file is known as open until
    // ReleaseSlot.
    int TakeSlot(FileZip* file, void** handle, ZipFileFunctions::Stream** stream);
    // Closes the slot's entry and frees the slot (-1: none).
    void ReleaseSlot(FileZip* file, int slot);
    // The zip file's name: the path without its last character.
    String ZipFileName() const;
    void CloseHandles();
    // OpenZip's reading of the end records and the central directory from the open zip file,
    // which the stream owns; on success the stream's handle is the pool's first.
    bool ReadDirectory(FileInterface& file, std::unique_ptr<ZipFileFunctions::Stream> stream, const String& name);
    // What walking the central directory's records found; the entries and folders are added as
    // they are read.
    struct DirectoryListing {
        uint32_t mCount = 0;
        std::optional<uint32_t> mDamagedAt; // the entry number, from 1
        uint32_t mRelativeNames = 0;
        String mFirstRelative;
    };
    // Walks the records of the directory (its bytes at directoryAt, stated at statedOffset) through
    // the library's handle. With a shift (a stub the offsets leave out), each entry's local
    // header is looked for in the file before the entry is listed.
    DirectoryListing ListEntries(void* handle, FileInterface& file, const std::vector<uint8_t>& directory,
                                 uint32_t statedOffset, uint64_t shift, uint32_t directoryAt, const String& name);

    ZipFileFunctions::Source mSource;
    EntryMap mEntries;
    EntryMap::const_iterator mFindPosition = mEntries.end();
    Set<String> mFolders;
    bool mbOpen = false;

    std::mutex mPoolMutex;
    PoolSlot mPool[kPoolSize];
    std::set<FileZip*> mOpenFiles;
};

META_TYPE_NAME(DirectoryZip::zipFileInfo, "struct DirectoryZip::zipFileInfo");
