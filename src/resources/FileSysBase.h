#pragma once

#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "files/FileSystemAccess.h"
#include "resources/FileSys_Directory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FileInterface;

// The file system: four root directories, the list of mounted top-level directories in which
// every lookup happens (front to back, each tree depth-first), and per-thread state (the
// current directory and a recorded error). Everything that opens, closes, copies, deletes or
// finds a file by name goes through it; it forwards each request to the first directory that
// holds the file.
//
// One object at a time: its constructor makes it the process's file system (Get, and the
// FileSystemAccess of the layers below) and its destructor undoes that. It neither owns nor
// destroys the directories mounted in it.
//
// Threads: mounting and the roots change on the main thread only; other threads (the sound
// layer's) open, read and close files, each with its own current directory and recorded error.
// The process working directory is never changed.
class FileSysBase : public FileSystemAccess {
public:
    // Root numbers: kRootUser (saves and user files), kRootProject, kRootGameData (the fallback
    // current directory), kRootTool.
    static constexpr int kRootCount = 4;

    // The where argument of OpenFile.
    static constexpr int kOpenAnywhere = 1;
    static constexpr int kOpenFromArchive = 6; // only a file inside an archive

    // The per-thread state.
    class ThreadData {
    public:
        uint32_t mLastErrorCode = 0;
        int32_t mErrorValue = 1;
        std::atomic<FileSys_Directory*> mpCurrentDirectory{nullptr};
    };

    FileSysBase();
    ~FileSysBase() override;
    FileSysBase(const FileSysBase&) = delete;
    FileSysBase& operator=(const FileSysBase&) = delete;

    // The process's file system, or null.
    static FileSysBase* Get();

    // Roots. Numbers outside 0 to 3 are ignored (null, empty).
    // Stores the root (null clears it) and logs its path; it is not mounted. Always true. The
    // roots bound where symbolic links in mounted folders may lead (PathResolver::SetLinkBounds
    // of the folders' resolver): a link that leads out of every root is not followed.
    bool SetDirectory(int number, FileSys_Directory* directory);
    FileSys_Directory* GetDirectory(int number) const;
    String GetDirectoryPath(int number) override;
    // Every root and the calling thread's current directory become null.
    void ClearRoots();

    // The calling thread's current directory.
    // False for null or when the directory cannot be made current.
    bool SetCurrentDirectory(FileSys_Directory* directory);
    bool SetCurrentDirectory(Directory* directory) override;
    bool SetCurrentDirectoryByIndex(int number) override;
    bool SetCurrentDirectoryByPath(const String& path) override;
    // Stores it without asking the directory (folders call this from their MakeCurrent).
    void SetCurrentDirectoryDirect(FileSys_Directory* directory);
    FileSys_Directory* GetCurrentDirectory();
    String GetCurrentDirectoryPath() override;

    // The search list. AddDirectory links the directory at the front or the back; a directory
    // already mounted, or one whose path is the path of a mounted one, is not mounted again
    // (false). RemoveDirectoryA unlinks a mounted directory (logged) and does nothing for
    // others; neither destroys it.
    bool AddDirectory(FileSys_Directory* directory, bool atFront);
    void RemoveDirectoryA(FileSys_Directory* directory);
    int GetMountedCount() const { return mDirectories.GetCount(); }
    FileSys_Directory* GetMountedHead() const { return mDirectories.GetHead(); }
    FileSys_Directory* FindDirectory(const String& path) override;
    // Bare names (no folder part, no pattern) are answered from an index over the mounted tree,
    // the same answer the walk gives. An index out of date (files, mounts or the tree changed)
    // is rebuilt once the walks made meanwhile took as long as its last building.
    FileSys_Directory* FindDirectoryForFile(const String& name);
    // Whether the directory is the user folder or lies in it: the user root and what it mounted
    // (its folders, archives and zip files carry its user-storage flag), or a folder on disk
    // below the user root's folder, however it came to be mounted.
    bool IsInUserFolder(FileSys_Directory* directory) const;
    // The first directory that holds the file in the order FindDirectoryForFile walks, leaving
    // out the user folder and everything in it: where script files are loaded from, so a file a
    // script wrote never runs as the game's code. Null when no other directory holds it.
    FileSys_Directory* FindGameDirectoryForFile(const String& name);
    // Brings the index of bare names up to date now (tests, and after mounting).
    void UpdateNameIndex();
    // False for an empty name.
    bool FileExists(const String& name);
    bool ResolveSymbol(SymbolLookup* lookup);
    void CollectFileNames(Set<String>& set, const String& pattern);
    // The pattern "*." + extension.
    void CollectFileNamesWithExtension(Set<String>& set, const String& extension);
    void CollectFilePaths(Map<String, String>& map, const String& pattern);

    // Files by name, in the directory that holds them; with none: nothing, 0 or false.
    bool DeleteFile(const String& name);
    bool CopyFile(const String& source, const String& destination);
    int GetFileAccess(const String& name);
    bool SetFileAccess(const String& name, int access);
    bool GetFileTimes(const String& name, FileSys_Directory::FileTimes* times);
    bool IsFileNearReadPosition(const String& name, uint32_t limit);

    // Opening and closing. Reading and appending open a file the search finds (append does not
    // create). Writing goes to the mounted folder named by the name's folder part, else to the
    // game data root, else to the current directory, and writes the bare file name there. A
    // successful open makes the file's directory current. Files come back through CloseFile.
    FileInterface* OpenFile(const String& name, int mode, int where = kOpenAnywhere) override;
    FileInterface* OpenFileBySymbol(const Symbol& symbol, int mode);
    // The first letter of the mode selects it: 'r' read, 'w' write, 'a' append; anything else
    // (and a null mode) gives null. A null name is the empty name.
    FileInterface* OpenFileStdio(const char* name, const char* mode);
    // Hands the file to the directory that opened it, or closes and deletes it; false for null.
    bool CloseFile(FileInterface* file) override { return CloseFileGlobal(file); }
    static bool CloseFileGlobal(FileInterface* file);
    // Takes the file out of the holder (left null) and closes it.
    static bool CloseFileAndClear(Ptr<FileInterface>& holder);
    // The file operations for code written against C streams; 0 for a null file. A size times
    // count beyond 32 bits moves nothing.
    static uint32_t FileStdioSeek(FileInterface* file, int32_t offset, int origin);
    static uint32_t FileStdioTell(FileInterface* file);
    static uint32_t FileStdioRead(void* buffer, std::size_t size, std::size_t count, FileInterface* file);
    static uint32_t FileStdioWrite(const void* buffer, std::size_t size, std::size_t count, FileInterface* file);

    // Finds in the calling thread's current directory; empty without one.
    String FindFirstFile(const String& pattern);
    String FindNextFile(const String& pattern);
    String FindFirstDirectory(const String& pattern);
    String FindNextDirectory(const String& pattern);

    // Whether the name can be written to: true for a path (it holds a separator before any ';',
    // or a drive prefix) or for a name some mounted directory holds, which then becomes the
    // full path.
    bool CanResolvePath(String* name);
    // The directory of a folder path, making the missing levels below the deepest mounted one;
    // null when no level of it is mounted or a level cannot be made.
    FileSys_Directory* CreateDirectory(const String& path);
    // Makes the folders and an empty file; false when the file exists or cannot be made.
    bool CreateEmptyFile(const String& path);
    // Makes every folder of a disk path up to its last separator, within the user, project or
    // tool root (a relative path is taken from the thread's current folder), each beneath the
    // root (PlatformDisk::MakeDirectories). False outside them, when a link leads a level out of
    // the root, or when a folder cannot be made.
    bool MakeParentFolders(const String& diskPath);
    // Copies a file found inside an archive to a disk path within the user or tool root,
    // through a temporary file renamed over the target, both beneath the root. False when there is no such file in an
    // archive, it is empty, or the target is refused or cannot be written.
    bool ExtractFileFromArchive(const String& name, const String& diskPath);

    // The calling thread's recorded error: SetLastError records the platform's last error code
    // and the value; nothing in the file system records one itself.
    void SetLastError(int32_t value);
    uint32_t GetLastError(int32_t* value);
    // Whether the recorded code is one after which a call on removable media is repeated.
    bool IsDeviceNotReadyError();

    // The stream layer reports damaged data here; nothing is done with it.
    void OnCorruptData() {}

    // The checksum footer: the last 8 bytes of a file, 0xBEBEF00D and the CRC-32 of the bytes
    // before them, both little-endian. Files are found in the mounted directories and opened
    // through the holder. A rewrite goes to "<name>.tmp" in the same folder, renamed over the
    // file, so a failure leaves the file as it was.
    static constexpr uint32_t kChecksumFooterMagic = 0xBEBEF00D;
    static constexpr uint32_t kChecksumFooterSize = 8;
    // Whether the file ends in a footer; its stored CRC goes to *crc (0 without one).
    bool ReadChecksumFooter(const String& name, uint32_t* crc);
    bool HasChecksumFooter(const String& name);
    // The CRC-32 of the contents without any footer; with append, the file is rewritten as
    // those contents and a fresh footer. False (and *crc 0) when the file cannot be read whole.
    bool ComputeFileChecksum(const String& name, uint32_t* crc, bool append);
    bool AppendChecksumFooter(const String& name);
    // True only when the file has a footer whose CRC is the one computed.
    bool VerifyFileChecksum(const String& name);

    // For directories being destroyed: out of the mounted list (logged when it was there), the
    // roots and every thread's current directory; the calling thread falls back to the game
    // data root.
    void OnDirectoryDestroyed(FileSys_Directory* directory);

    // The disk form (absolute, '/' separators, none at the end) of a root's path; empty when
    // the root is unset.
    std::string GetRootDiskPath(int number) const;

    // The one policy for file paths that scripts name (Lua's io and os libraries, the script
    // file functions). A path must be relative and stay below where it is taken: no leading
    // separator, drive prefix, ".." component or NUL byte. Reads take the first of the user,
    // project, game data and tool roots that holds the file; writes, appends, renames and
    // deletes happen in the user root only (and the game data root as well in tool mode).
    // Names ignore ASCII case as everywhere. True with the file's disk path; false with the
    // reason, in the words of the C library where there is one ("No such file or directory").
    // The system follows symbolic links: a read must really end inside one of the roots, a
    // write, rename or delete inside the user root (its folder, and the target of a last
    // component that is a link); a path that does not is refused with a line on "FileSystem".
    // The user's preference file (kUserPrefsFileName) is refused for writing.
    enum ScriptPathUse { eScriptPathRead, eScriptPathWrite };
    bool ResolveScriptPath(const String& path, ScriptPathUse use, std::string* diskPath, String* why) const;
    // The operations on a disk path ResolveScriptPath gave, so that nothing can redirect them
    // after the check: the path's real form (every link resolved now) is checked again by the
    // same rules, and the operation runs on it from the real root's folder without following
    // any link (BeneathFolder): a link swapped in meanwhile makes it fail. OpenScriptFile gives
    // a descriptor (open(2)'s flags and mode; the caller closes it) or -1; the others true or
    // false; errno says why (EACCES for a place scripts may not use that way).
    int OpenScriptFile(const std::string& diskPath, ScriptPathUse use, int flags, int mode) const;
    bool RemoveScriptFile(const std::string& diskPath) const;
    bool RenameScriptFile(const std::string& fromDiskPath, const std::string& toDiskPath) const;
    // The user's preference file in the user root: the engine writes it, scripts never do.
    static constexpr const char* kUserPrefsFileName = "prefs.prop";
    // Null when scripts may write the disk path, every link resolved (see above); otherwise why
    // not. The user's preference file is not theirs to write, rename or delete either.
    const char* CheckScriptWritePath(const std::string& diskPath) const;
    // For a file that scripts change through the directory that holds it (delete, copy over,
    // rename, access): whether the name there really lies where scripts may write; false with
    // the reason otherwise (and a line when a link leads out of it).
    bool CheckScriptWriteTarget(FileSys_Directory* holder, const String& name, String* why) const;
    // Tool mode lets scripts write in the game data root too. Off unless a tool turns it on.
    static void SetScriptToolMode(bool on);
    static bool IsScriptToolMode();
    // The same policy for names the script functions hand to the file system: false with the
    // reason for a name that is not relative (leading separator, drive prefix), holds a ".."
    // component or a NUL byte, and, when creating, for a '*' or '?' (a new file's name is
    // never a pattern).
    static bool CheckScriptName(const String& name, bool creating, String* why);
    // Whether scripts may write, delete or change the access of files the directory holds: it
    // is the user root or lies below it, or, in tool mode, the game data root or below it.
    bool IsScriptWritableDirectory(FileSys_Directory* directory) const;
    // The disk folder scripts write a new file of this (checked) relative name in: the user
    // root, or the game data root in tool mode when there is no user root. Empty without one.
    std::string GetScriptWriteRoot() const;
    // The folder scripts' own working folder names (FileSetCWD, FileExistsGlobal): a disk path
    // inside the install tree (the game data and project roots and what lies below them). It
    // starts as the game data root. SetScriptWorkingFolder takes a relative path (from the
    // working folder) or an absolute one, and only a folder of the install tree that exists;
    // false with the reason, the working folder unchanged, otherwise. Main thread only.
    bool SetScriptWorkingFolder(const String& path, String* why);
    std::string GetScriptWorkingFolder() const;
    // Whether a path from the working folder (relative, its last component may be a pattern)
    // names anything: a file or a folder.
    bool ScriptWorkingPathExists(const String& path) const;

private:
    class ThreadDataSlot;

    // Gives the folders' resolver the roots as the places links may lead to.
    void UpdateLinkBounds();

    struct NameIndex;

    ThreadData* GetThreadData();
    // The holder of a bare name from the index over the mounted tree; *answered false when the
    // index cannot answer (a name it does not cover, a directory that cannot list its names, an
    // index out of date that is not rebuilt yet: then *timeWalk asks for the walk's time).
    FileSys_Directory* FindInNameIndex(const String& name, bool* answered, bool* timeWalk);
    // The current index, rebuilt when out of date unless force is false and walks are still
    // cheaper; null when it cannot be had now.
    std::shared_ptr<const NameIndex> CurrentNameIndex(bool force, bool* timeWalk);
    bool IsNameIndexCurrent(const NameIndex& index) const;
    // Lists every mounted directory's names, without a lock of the file system's: directories
    // take their own locks, and may look files up while they hold them.
    std::shared_ptr<const NameIndex> BuildNameIndex();
    // The root among the given numbers that contains the disk path below it (or is it, when
    // allowSame); *root gets its disk form.
    bool FindContainingRoot(const std::string& diskPath, const int* numbers, int count, bool allowSame,
                            std::string* root) const;

    Ptr<FileSys_Directory> mRoots[kRootCount];
    LinkedList<FileSys_Directory, 0> mDirectories;
    // Moves on with every mount and unmount.
    std::atomic<uint64_t> mMountChanges{0};
    // Lookups take the index under the mutex and use it after letting go; a lookup that finds
    // it out of date builds the next one while the others walk the tree.
    std::mutex mNameIndexMutex;
    std::shared_ptr<const NameIndex> mpNameIndex;
    std::atomic<bool> mbBuildingNameIndex{false};
    // Rebuilding costs as much as many walks: an index out of date is rebuilt once the walks
    // made since it went out of date took as long as building it did, so folders that change
    // all the time cost at most twice what walks alone would.
    std::atomic<int64_t> mLastBuildNanos{0};
    std::atomic<int64_t> mStaleWalkNanos{0};
    std::mutex mThreadDataMutex;
    std::vector<ThreadData*> mAllThreadData;
    std::unique_ptr<ThreadDataSlot> mpThreadData;
    // Empty: the game data root.
    std::string mScriptWorkingFolder;
};
