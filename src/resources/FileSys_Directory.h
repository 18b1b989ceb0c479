#pragma once

#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "containers/Vector.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "files/FileSystemAccess.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class FileInterface;
class FileSys_Directory;

// What FileSys_Directory::ResolveSymbol looks for (mSymbol, the Symbol of a file name) and
// what it finds: the directory that holds the file and the file's name as stored there.
struct SymbolLookup {
    Symbol mSymbol;
    bool mbFound = false;
    FileSys_Directory* mpDirectory = nullptr;
    String mName;
};

// Makes, opens and returns the directory for one archive or zip file that
// FileSys_Directory::MountArchives found in folder, or null. The file is opened through that
// folder, never looked up by path, which an earlier archive or zip may claim. filePath is the
// folder's path followed by fileName; the directory's GetPath must name that file (a trailing
// separator is allowed), so a second MountArchives recognises it as mounted. The folder takes
// ownership.
using ArchiveMounter = FileSys_Directory* (*)(FileSys_Directory* folder, const String& filePath, const String& fileName,
                                              uint32_t mediaKind);
// The mounter of "*.krarch" files and that of "*.zip" files.
struct ArchiveMounters {
    ArchiveMounter mpArchive = nullptr;
    ArchiveMounter mpZip = nullptr;
};

// A directory of the file system: a folder on disk, an archive or a zip file. Directories form
// trees: each keeps an ordered list of children, and FileSysBase keeps the list of mounted
// top-level directories (through the ListNode links). Lookups walk a tree depth-first, the
// directory before its children and earlier children (with their whole subtrees) before later
// ones; the first hit wins.
//
// Names given to a directory are relative to it; '/' and '\' both separate. Paths compare by
// PlatformPath::SamePath (separators alike, ASCII case ignored).
//
// Ownership: the child list does not own. A directory owns the directories it made itself
// (sub-folders, mounted archives and zips) and destroys them with itself, so dropping one from
// the child list (DeleteContents) never leaves a file it opened with a dangling owner. A
// directory is the child of at most one parent; destroying it takes it out of its parent's
// list, out of the mounted list, out of the roots and out of every thread's current directory.
//
// It is also the directory the code below the file system (the meta stream) sees through
// FileSystemAccess.
//
// Threads: the tree is built and changed on the main thread; other threads only look up in it.
class FileSys_Directory : public ListNode<FileSys_Directory, 0>, public FileSystemAccess::Directory {
public:
    // Flags word.
    static constexpr uint32_t kFlagRemovableMedia = 0x2; // failed searches may be repeated
    static constexpr uint32_t kFlagUserStorage = 0x4;
    static constexpr uint32_t kFlagDisabled = 0x8;
    static constexpr uint32_t kFlagOtherMedia = 0x40;

    // Access bits.
    static constexpr int kAccessWritable = 0x1;
    static constexpr int kAccessReadable = 0x2;

    // Times of a file: 100 ns ticks since 1601-01-01 UTC.
    struct FileTimes {
        uint64_t mLastWriteTime = 0;
        uint64_t mCreationTime = 0;
    };

    FileSys_Directory() = default;
    FileSys_Directory(const FileSys_Directory&) = delete;
    FileSys_Directory& operator=(const FileSys_Directory&) = delete;

    // The virtual operations, in the order of their slots.

    ~FileSys_Directory() override;
    // Stores the path, takes the flags (keeping the disabled bit), mounts sub-folders when
    // refresh is true, then SetFlagsRecursive(flags).
    virtual void Init(const String& path, bool refresh, uint32_t flags);
    virtual String GetPath() const { return mPath; }
    // The path as messages show it: '/' only, one at a time, and no separator after the name of
    // an archive or zip file.
    String GetDisplayPath() const;
    virtual void SetPath(const String& path) { mPath = path; }
    // Makes this directory the calling thread's current directory (never the process's).
    virtual bool MakeCurrent() = 0;
    // Sets or clears the disabled bit when the filter is empty or the path contains it
    // (ignoring case); with recursive, every child tests the filter against its own path.
    virtual void SetDisabled(bool disabled, bool recursive, const String& pathFilter);
    bool IsDisabled() override { return (mFlags & kFlagDisabled) != 0; }
    virtual void RefreshSubdirectories() {}
    // The child directory for a folder name inside this one, made when missing; null when it
    // cannot be had.
    virtual FileSys_Directory* CreateSubdirectory(const String& name) = 0;
    // A null directory, this directory or one already in the list is ignored; one in another
    // directory's list moves here.
    virtual void AddChild(FileSys_Directory* directory, bool atFront);
    // Keeps the children in ascending order of their paths lower-cased, with separators
    // compared as '\' (so folders on either system order alike); an equal key goes before the
    // existing one.
    virtual void InsertChild(FileSys_Directory* directory);
    // This directory or the first of its subtree whose path is the given one, or whose last
    // component is the given bare folder name (ignoring case). Disabled directories count.
    virtual FileSys_Directory* FindDirectory(const String& path) = 0;
    virtual Set<String> GetChildPaths();
    virtual void DeleteContents() {}
    // Mounts every archive and zip file lying in this directory (each once, through
    // KRArchive::Mount and DirectoryZip::Mount), then does the same in every child. When the
    // process runs out of file descriptors, the file that found none is not mounted, one line on
    // "FileSystem" says so, and the walk mounts nothing more; what it mounted stays, and
    // descriptors held back during the walk are free again.
    void MountArchives();
    // The same through other mounters; a null one mounts nothing.
    virtual void MountArchives(const ArchiveMounters& mounters);
    // Whether the name (relative, folders allowed, wildcards in its last component match
    // too) is here. Does not look at the disabled bit.
    virtual bool HasFile(const String& name) = 0;
    // Opens the file of that name here; the caller gives it back through FileSysBase::CloseFile.
    // Modes are FileInterface's. Null when disabled or when the file cannot be opened.
    FileInterface* OpenFile(const String& name, int mode) override = 0;
    virtual FileInterface* OpenFileBySymbol(const Symbol& /*symbol*/, int /*mode*/) { return nullptr; }
    // Closes and deletes a file this directory opened; false for null, else the close result.
    virtual bool CloseFile(FileInterface* file);
    virtual bool GetFileTimes(const String& /*name*/, FileTimes* /*times*/) { return false; }
    virtual bool IsFileNearReadPosition(const String& /*name*/, uint32_t /*limit*/) { return false; }
    virtual bool CopyFile(const String& source, const String& destination) = 0;
    bool DeleteFile(const String& name) override = 0;
    // Finds: the first call starts a search (ending any running one), next calls go on with the
    // same pattern until the empty String; EndFind abandons it. One search per directory.
    virtual String FindFirstDirectory(const String& pattern) = 0;
    virtual String FindNextDirectory(const String& pattern) = 0;
    virtual String FindFirstFile(const String& pattern) = 0;
    virtual String FindNextFile(const String& pattern) = 0;
    // kAccessWritable and kAccessReadable; 0 for a missing file.
    virtual int GetFileAccess(const String& name) = 0;
    virtual bool SetFileAccess(const String& name, int access) = 0;
    // map[lower-cased file name] = path of the file, for every file matching the pattern in
    // this tree; an entry already there is kept, so the first directory in search order wins.
    virtual void CollectFilePaths(Map<String, String>& map, const String& pattern);
    // The lower-cased names of every file matching the pattern in this tree.
    virtual void CollectFileNames(Set<String>& set, const String& pattern);
    // The directory of this tree that holds the file, or null. A hit in a child also makes it
    // the calling thread's current directory.
    virtual FileSys_Directory* FindDirectoryForFile(const String& name);
    virtual bool ResolveSymbol(SymbolLookup* /*lookup*/) { return false; }
    // Prefixes the name with the path of the directory that holds it; false (name unchanged)
    // when none does.
    virtual bool ExpandPath(String* name);
    virtual bool ReservedCheck(int /*a*/, int /*b*/, int /*c*/) { return true; }
    // Every directory of this tree takes the flags, keeping its own disabled bit.
    virtual void SetFlagsRecursive(uint32_t flags);
    virtual bool IsRemovableMedia() const { return (mFlags & kFlagRemovableMedia) != 0; }
    virtual bool IsUserStorage() const { return (mFlags & kFlagUserStorage) != 0; }
    virtual bool IsOtherMedia() const { return (mFlags & kFlagOtherMedia) != 0; }
    // 2 removable, else 4 user storage, else 64 other media, else 1: the flags files opened
    // here and directories mounted inside receive.
    virtual uint32_t GetMediaKind() const;
    virtual bool ShouldRetryAfterError() const;
    // The path as stored (never replaced, unlike GetPath).
    virtual String GetStoredPath() const { return mPath; }
    virtual void EndFind() {}
    // Puts the file named source in place of the file named target in one step (both names in
    // this directory), so a reader finds the old file or the new one, never part of either.
    // False when it cannot; the target is then as it was.
    bool ReplaceFile(const String& /*source*/, const String& /*target*/) override { return false; }

    uint32_t GetFlags() const { return mFlags; }
    int GetChildCount() const { return static_cast<int>(mChildren.size()); }
    // Null past the end.
    FileSys_Directory* GetChild(int index) const;
    FileSys_Directory* GetParent() const { return mpParent; }
    // Moves on whenever a tree changes (children, disabled state, what a zip or an archive
    // holds, destruction): an answer kept from an earlier value may be out of date.
    static uint64_t GetTreeGeneration();
    // Takes a directory out of the child list (it is not destroyed); false when not a child.
    bool RemoveChild(FileSys_Directory* directory);

protected:
    // Empties the child list without destroying anything.
    void ClearChildren();
    // This directory destroys the given one with itself.
    void Adopt(FileSys_Directory* directory);
    // Leaves the file system: mounted list, roots, current directories. Idempotent; derived
    // destructors call it first, so nothing reaches them half destroyed.
    void DetachFromFileSystem();

    // The calling thread's last answer of a symbol resolution, shared by every directory: a
    // repeated Symbol is answered from it. Every thread's is forgotten whenever a tree changes
    // (children, disabled state, mounting, destruction), so it never names a directory that is
    // gone or no longer searched.
    static SymbolLookup& LastLookup();
    static void ForgetLastLookup();

    String mPath;
    // Read by lookups on any thread while a rewrite disables the directory on another.
    std::atomic<uint32_t> mFlags{0};

private:
    void MountFiles(const char* pattern, ArchiveMounter mounter);

    Vector<Ptr<FileSys_Directory>> mChildren;
    FileSys_Directory* mpParent = nullptr;
    std::vector<std::unique_ptr<FileSys_Directory>> mOwned;
    bool mbDetached = false;
};
