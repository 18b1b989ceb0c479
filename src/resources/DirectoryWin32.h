#pragma once

#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "platform/CriticalSection.h"
#include "platform/DirectorySearch.h"
#include "platform/PathResolver.h"
#include "resources/FileSys_Directory.h"

#include <functional>
#include <string>

class PathResolver;

// A folder on disk as a directory of the file system. Its path ends in a separator ('/' is
// appended when missing; a relative path is taken from the calling thread's current folder
// when it is set). Sub-folders it mounts or makes get paths ending in the same separator.
//
// Names given to it are relative to the folder, with folders allowed ("sub\a.txt"); HasFile,
// OpenFile and the other operations on a named file all look at that same relative path. Each
// component is matched exactly first and otherwise ignoring ASCII case (PathResolver), since
// game data names ignore case and Linux names do not; a write to a name that exists in another
// case replaces that file. A name that could leave the folder ("..", a leading separator, a
// drive prefix) is never found and never written (PlatformPath::IsContainedName).
//
// Everything that changes the disk (writing and appending, replacing, deleting, copying over,
// access changes, new sub-folders) happens beneath the folder's write bound (GetWriteBound), from
// its descriptor and following no link (the Beneath operations of PlatformFile and
// PlatformDisk): a link in the name, or one another program swaps in after the name was
// checked, that leads out of the bound makes the operation fail and changes nothing outside.
// Writes also refuse a file with other names (hard links). Reads follow links within the
// resolver's bounds.
//
// Making a folder current changes only the calling thread's logical current folder.
class DirectoryWin32 : public FileSys_Directory {
public:
    // From the Symbol of each file name to the name as the folder lists it.
    using NameMap = Map<Symbol, String>;

    // Attempts of one search on removable media, the first included.
    static constexpr int kMaxFindAttempts = 4;
    // Folder levels one refresh mounts below the folder it starts from; deeper ones are left
    // out (logged), so a tree that links into itself cannot make the refresh endless.
    static constexpr int kMaxRefreshDepth = 64;

    DirectoryWin32() = default;
    // Init(path, refresh, 0).
    DirectoryWin32(const String& path, bool refresh);
    ~DirectoryWin32() override;

    void SetPath(const String& path) override;
    bool MakeCurrent() override;
    // Mounts every sub-folder not yet a child, in order of their lower-cased paths, each
    // refreshed in turn; hidden folders and folders that lead back into one being refreshed
    // (links) are left out.
    void RefreshSubdirectories() override;
    // One folder name (no separators, not "." or ".."): the existing sub-folder of that name
    // in any case, else a new one.
    FileSys_Directory* CreateSubdirectory(const String& name) override;
    FileSys_Directory* FindDirectory(const String& path) override;
    // Drops the children from the list and deletes everything inside the folder, which stays,
    // empty. Only within the user, project or tool root of the file system; refused (logged)
    // anywhere else, for an empty path and for "/".
    void DeleteContents() override;
    bool HasFile(const String& name) override;
    // A FileWin32 over the file. Reading needs the file; writing and appending need its folder.
    FileInterface* OpenFile(const String& name, int mode) override;
    // The file whose name's Symbol this is, in this folder or below (ResolveSymbol).
    FileInterface* OpenFileBySymbol(const Symbol& symbol, int mode) override;
    bool GetFileTimes(const String& name, FileTimes* times) override;
    // Overwrites the destination. A failure logs "Failed to copy file: " and the source name.
    bool CopyFile(const String& source, const String& destination) override;
    // A failure logs "Unable to delete file: " and the path, then the system error.
    bool DeleteFile(const String& name) override;
    // Results are full sub-folder paths ending in the separator; ".", "..", hidden folders and
    // files are skipped. The pattern may name folders below this one.
    String FindFirstDirectory(const String& pattern) override;
    String FindNextDirectory(const String& pattern) override;
    // Results are bare names; folders are skipped, hidden files are not. A pattern that begins
    // with this folder's path is taken relative to it.
    String FindFirstFile(const String& pattern) override;
    String FindNextFile(const String& pattern) override;
    int GetFileAccess(const String& name) override;
    // Without kAccessWritable the file becomes read-only; with it the owner may write again.
    // False when the file is missing or its mode cannot be changed.
    bool SetFileAccess(const String& name, int access) override;
    // Lists the folder once, on the first resolution that reaches it, into the name map, which
    // is not refreshed afterwards; a repeated Symbol is answered from the calling thread's last
    // answer. Any thread.
    bool ResolveSymbol(SymbolLookup* lookup) override;
    void EndFind() override;
    // Refused when the target is read-only.
    bool ReplaceFile(const String& source, const String& target) override;

    // The resolver of every folder's names. A walk through many folders holds a
    // PathResolver::SyncScope on it, so the changes the system reported are taken in once.
    static PathResolver& GetResolver();

    // The folder as the disk knows it: '/' separators, no trailing one, each component in the
    // case it has on disk when the folder exists. Any thread.
    std::string GetDiskFolder();
    // The disk folder every change this directory makes stays beneath: of the top folder of its
    // own tree and the file system's roots, the innermost that holds this folder (the user
    // folder for everything below it, even when it lies inside the game's folder).
    std::string GetWriteBound();
    // Not while other threads resolve Symbols here.
    const NameMap& GetNameMap() const { return mNameMap; }
    // Calls visit with the lower case of every name HasFile answers yes for when given it bare,
    // for an index over the mounted tree (PathResolver::ListNames). False, without a call, when
    // the names cannot be known that way; true without one for a directory without a path.
    bool ListNames(const std::function<void(std::string_view lowerName)>& visit);

private:
    // The disk path of a relative name that names a file or folder inside this one.
    bool ResolveName(const String& name, PathResolver::Purpose purpose, std::string* diskPath);
    // Starts the one search of this folder; *prefix gets the folder's path followed by the
    // pattern's folder part as it is on disk.
    bool StartSearch(const String& pattern, DirectoryEntry* entry, String* prefix);
    bool NextEntry(DirectoryEntry* entry);
    void FillNameMap();
    String SubfolderPath(const std::string& name) const;

    // Guards what lookups on any thread fill in on first use: the disk folder and the name map.
    CriticalSection mCacheLock;
    std::string mDiskFolder;
    bool mbDiskFolderResolved = false;
    DirectorySearch mSearch;
    String mSearchPrefix;
    NameMap mNameMap;
};
