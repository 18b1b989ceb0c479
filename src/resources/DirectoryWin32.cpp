#include "resources/DirectoryWin32.h"

#include "core/Console.h"
#include "files/FileWin32.h"
#include "files/LogWindowsError.h"
#include "platform/BeneathFolder.h"
#include "platform/DirectoryEntry.h"
#include "platform/FolderIdentity.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"
#include "resources/FileSysBase.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace {

PathResolver& Resolver() {
    return DirectoryWin32::GetResolver();
}

// Plain loops: a walk through the mounted folders asks these of the same name in every folder.
bool HasWildcard(std::string_view text) {
    for (const char c : text) {
        if (c == '*' || c == '?')
            return true;
    }
    return false;
}

bool HasSeparator(std::string_view text) {
    for (const char c : text) {
        if (PlatformPath::IsSeparator(c))
            return true;
    }
    return false;
}

// A name that can stand for a file of the folder: inside it, with a real last component.
bool IsUsableName(std::string_view name) {
    const std::string_view last = PlatformPath::FileNamePart(name);
    return !last.empty() && last != "." && PlatformPath::IsContainedName(name);
}

std::string_view WithoutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && PlatformPath::IsSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// The folders the calling thread is refreshing, outermost first: a sub-folder that is one of
// them is a link back up the tree.
thread_local std::vector<FolderIdentity> tRefreshing;

class RefreshScope {
public:
    explicit RefreshScope(const FolderIdentity& identity) { tRefreshing.push_back(identity); }
    ~RefreshScope() { tRefreshing.pop_back(); }
    RefreshScope(const RefreshScope&) = delete;
    RefreshScope& operator=(const RefreshScope&) = delete;
};

} // namespace

PathResolver& DirectoryWin32::GetResolver() {
    // One resolver for every folder: its lower-case indices are per disk folder anyway.
    static PathResolver resolver;
    return resolver;
}

DirectoryWin32::DirectoryWin32(const String& path, bool refresh) {
    Init(path, refresh, 0);
}

DirectoryWin32::~DirectoryWin32() {
    DetachFromFileSystem();
    mSearch.Close();
}

void DirectoryWin32::SetPath(const String& path) {
    String stored = path;
    if (!stored.empty()) {
        if (!PlatformPath::IsSeparator(stored.front()))
            stored = String(PlatformCurrentDirectory::MakeAbsolute(stored));
        if (!PlatformPath::IsSeparator(stored.back()))
            stored += '/';
    }
    FileSys_Directory::SetPath(stored);
    CriticalSectionLock lock(mCacheLock);
    mDiskFolder.clear();
    mbDiskFolderResolved = false;
    mNameMap.clear();
}

std::string DirectoryWin32::GetDiskFolder() {
    CriticalSectionLock lock(mCacheLock);
    if (mbDiskFolderResolved)
        return mDiskFolder;
    std::string plain(WithoutTrailingSeparators(PlatformPath::ToDiskSeparators(mPath)));
    // A path put together by the engine ("global\") may differ in case from the folder on disk.
    if (!plain.empty() && plain.front() == '/') {
        const uint32_t recorded = WindowsError::GetLast();
        std::string resolved;
        if (Resolver().Resolve("/", std::string_view(plain).substr(1), PathResolver::eForReading, &resolved) &&
            PlatformDisk::IsDirectory(resolved)) {
            mDiskFolder = std::move(resolved);
            mbDiskFolderResolved = true;
        }
        WindowsError::SetLast(recorded);
    }
    if (!mbDiskFolderResolved)
        mDiskFolder = std::move(plain); // tried again next time: the folder may be made later
    return mDiskFolder;
}

bool DirectoryWin32::ResolveName(const String& name, PathResolver::Purpose purpose, std::string* diskPath) {
    if (!IsUsableName(name)) {
        WindowsError::SetLast(purpose == PathResolver::eForWriting ? WindowsError::kErrorAccessDenied
                                                                   : WindowsError::kErrorFileNotFound);
        return false;
    }
    if (mPath.empty()) {
        WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return false;
    }
    // The folder keeps an index, so names looked up here again and again cost no call to the disk.
    return Resolver().ResolveIndexed(GetDiskFolder(), name, purpose, diskPath);
}

std::string DirectoryWin32::GetWriteBound() {
    const std::string disk = GetDiskFolder();
    // The top folder of this directory's own tree, then any root of the file system closer to it.
    std::string bound = disk;
    for (FileSys_Directory* level = GetParent(); level != nullptr; level = level->GetParent()) {
        auto* folder = dynamic_cast<DirectoryWin32*>(level);
        std::string_view rest;
        if (folder != nullptr && !folder->mPath.empty()) {
            std::string above = folder->GetDiskFolder();
            if (PlatformPath::StripRoot(above, disk, &rest))
                bound = std::move(above);
        }
    }
    if (const FileSysBase* fileSystem = FileSysBase::Get()) {
        for (int number = 0; number < FileSysBase::kRootCount; ++number) {
            std::string root = fileSystem->GetRootDiskPath(number);
            std::string_view rest;
            if (root.size() > bound.size() && PlatformPath::StripRoot(root, disk, &rest))
                bound = std::move(root);
        }
    }
    return bound;
}

String DirectoryWin32::SubfolderPath(const std::string& name) const {
    return mPath + String(name) + mPath.back();
}

bool DirectoryWin32::MakeCurrent() {
    if (mPath.empty() || !PlatformCurrentDirectory::Set(GetDiskFolder()))
        return false;
    if (FileSysBase* fileSystem = FileSysBase::Get())
        fileSystem->SetCurrentDirectoryDirect(this);
    return true;
}

void DirectoryWin32::RefreshSubdirectories() {
    MakeCurrent();
    FolderIdentity own;
    if (!GetFolderIdentity(GetDiskFolder(), &own))
        return;
    if (tRefreshing.size() >= static_cast<std::size_t>(kMaxRefreshDepth)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryWin32::RefreshSubdirectories: \"%s\" lies too deep; its sub-folders are not mounted\n",
                   mPath.c_str());
        return;
    }
    RefreshScope scope(own);

    // Listed whole before any child is made: each child's own refresh runs searches of its own.
    Map<String, String> found;
    for (String path = FindFirstDirectory("*.*"); !path.empty(); path = FindNextDirectory("*.*")) {
        String key = path;
        key.ToLower();
        found[key] = path;
    }
    for (const auto& [key, path] : found) {
        bool mounted = false;
        for (int i = 0; i < GetChildCount() && !mounted; ++i)
            mounted = GetChild(i)->GetPath() == path;
        if (mounted)
            continue;
        const std::string disk =
            GetDiskFolder() + "/" + std::string(PlatformPath::FileNamePart(WithoutTrailingSeparators(path)));
        FolderIdentity identity;
        if (!GetFolderIdentity(disk, &identity))
            continue;
        if (PlatformDisk::IsSymbolicLink(disk) && !Resolver().IsWithinLinkBounds(GetDiskFolder(), disk)) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                       "DirectoryWin32::RefreshSubdirectories: \"%s\" is a symbolic link that leads outside the "
                       "mounted folders and is not mounted\n",
                       path.c_str());
            continue;
        }
        if (std::find(tRefreshing.begin(), tRefreshing.end(), identity) != tRefreshing.end()) {
            ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kFileSystem,
                       "DirectoryWin32::RefreshSubdirectories: \"%s\" leads back into a folder above it and is not "
                       "mounted\n",
                       path.c_str());
            continue;
        }
        auto child = std::make_unique<DirectoryWin32>();
        child->Init(path, true, mFlags);
        AddChild(child.get(), false);
        Adopt(child.release());
    }
}

FileSys_Directory* DirectoryWin32::CreateSubdirectory(const String& name) {
    if (name.empty() || HasSeparator(name) || name == "." || !PlatformPath::IsContainedName(name))
        return nullptr;
    MakeCurrent();
    std::string disk;
    // An existing folder of that name in another case is the one meant.
    if (!ResolveName(name, PathResolver::eForWriting, &disk))
        return nullptr;
    const std::string bound = GetWriteBound();
    PlatformDisk::MakeDirectoryBeneath(bound, disk); // fails when it exists already, which is fine
    const String path = SubfolderPath(std::string(PlatformPath::FileNamePart(disk)));
    if (FileSys_Directory* existing = FindDirectory(path))
        return existing;
    // A folder that lies outside the bound now (a link swapped in) is not mounted as one of ours.
    BeneathFolder::Place place;
    if (!BeneathFolder::Locate(bound, disk, true, &place) || !PlatformDisk::IsDirectory(disk))
        return nullptr;
    auto child = std::make_unique<DirectoryWin32>(path, true);
    child->SetDisabled(IsDisabled(), true, String());
    child->SetFlagsRecursive(GetMediaKind());
    FileSys_Directory* made = child.get();
    AddChild(made, false);
    Adopt(child.release());
    return made;
}

FileSys_Directory* DirectoryWin32::FindDirectory(const String& path) {
    if (path.empty())
        return nullptr;
    if (!HasSeparator(path)) {
        const std::string_view last = PlatformPath::FileNamePart(WithoutTrailingSeparators(mPath));
        if (!mPath.empty() && PlatformPath::ToLowerAscii(path) == PlatformPath::ToLowerAscii(last))
            return this;
    } else if (!mPath.empty() && PlatformPath::SamePath(path, mPath)) {
        return this;
    }
    for (int i = 0; i < GetChildCount(); ++i) {
        if (FileSys_Directory* found = GetChild(i)->FindDirectory(path))
            return found;
    }
    return nullptr;
}

void DirectoryWin32::DeleteContents() {
    ClearChildren();
    {
        CriticalSectionLock lock(mCacheLock);
        mNameMap.clear();
    }
    std::vector<std::string> roots;
    if (FileSysBase* fileSystem = FileSysBase::Get()) {
        for (int number : {FileSysBase::kRootUser, FileSysBase::kRootProject, FileSysBase::kRootTool}) {
            std::string root = fileSystem->GetRootDiskPath(number);
            if (!root.empty())
                roots.push_back(std::move(root));
        }
    }
    if (!PlatformDisk::DeleteContents(GetDiskFolder(), roots)) {
        const uint32_t code = WindowsError::GetLast();
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "DirectoryWin32::DeleteContents: Unable to delete the contents of \"%s\"\n", mPath.c_str());
        LogWindowsError(code);
    }
}

bool DirectoryWin32::ListNames(const std::function<void(std::string_view lowerName)>& visit) {
    if (mPath.empty())
        return true;
    return Resolver().ListNames(GetDiskFolder(), visit);
}

bool DirectoryWin32::HasFile(const String& name) {
    if (!IsUsableName(name) || mPath.empty())
        return false;
    const std::string_view last = PlatformPath::FileNamePart(name);
    if (!HasWildcard(last)) {
        // A bare name, the common case of a walk through the mounted folders: the folder's index
        // answers it without building paths.
        if (last.size() == name.size()) {
            const int held = Resolver().HasName(GetDiskFolder(), last);
            if (held == 0)
                WindowsError::SetLast(WindowsError::kErrorFileNotFound);
            if (held >= 0)
                return held == 1;
        }
        std::string disk;
        return ResolveName(name, PathResolver::eForReading, &disk);
    }
    const std::string_view folderPart = PlatformPath::FolderPart(name);
    std::string folder = GetDiskFolder();
    if (!folderPart.empty() && !Resolver().Resolve(GetDiskFolder(), folderPart, PathResolver::eForReading, &folder))
        return false;
    DirectorySearch search;
    DirectoryEntry entry;
    return search.First(folder, last, &entry);
}

FileInterface* DirectoryWin32::OpenFile(const String& name, int mode) {
    if (IsDisabled())
        return nullptr;
    const PathResolver::Purpose purpose =
        mode == FileInterface::kModeRead ? PathResolver::eForReading : PathResolver::eForWriting;
    std::string disk;
    if (!ResolveName(name, purpose, &disk)) {
        if (!PlatformPath::IsContainedName(name)) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                       "DirectoryWin32::OpenFile: \"%s\" does not name a file inside \"%s\"\n", name.c_str(),
                       mPath.c_str());
            return nullptr;
        }
        if (PathResolver::WasLinkRefused()) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                       "DirectoryWin32::OpenFile: \"%s\" in \"%s\" is a symbolic link that leads outside the "
                       "mounted folders or nowhere; it is not opened\n",
                       name.c_str(), mPath.c_str());
            return nullptr;
        }
        // Missing: the open below fails and says so as every failed open does.
        disk = GetDiskFolder() + "/" + PlatformPath::ToDiskSeparators(name);
    }
    auto file = std::make_unique<FileWin32>();
    // Files are written beneath the folder's bound: no link, however it came to be in the name,
    // leads a write out of it.
    const bool opened = purpose == PathResolver::eForReading
                            ? file->Open(String(disk), mode, GetMediaKind())
                            : file->OpenBeneath(GetWriteBound(), String(disk), mode, GetMediaKind());
    if (!opened) {
        CloseFile(file.release());
        return nullptr;
    }
    file->SetDirectory(this);
    return file.release();
}

FileInterface* DirectoryWin32::OpenFileBySymbol(const Symbol& symbol, int mode) {
    if (IsDisabled())
        return nullptr;
    SymbolLookup lookup;
    lookup.mSymbol = symbol;
    if (!ResolveSymbol(&lookup) || lookup.mpDirectory == nullptr)
        return nullptr;
    // The file lies in a folder below this one: that folder opens it, from its own path.
    if (lookup.mpDirectory != this)
        return lookup.mpDirectory->OpenFileBySymbol(symbol, mode);
    auto file = std::make_unique<FileWin32>();
    const String disk(GetDiskFolder() + "/" + std::string(lookup.mName));
    const bool opened = mode == FileInterface::kModeRead
                            ? file->Open(disk, mode, GetMediaKind())
                            : file->OpenBeneath(GetWriteBound(), disk, mode, GetMediaKind());
    if (!opened) {
        CloseFile(file.release());
        return nullptr;
    }
    file->SetDirectory(this);
    return file.release();
}

bool DirectoryWin32::ResolveSymbol(SymbolLookup* lookup) {
    if (IsDisabled())
        return false;
    SymbolLookup& last = LastLookup();
    if (last.mSymbol == lookup->mSymbol) {
        *lookup = last;
        return last.mbFound;
    }
    last = SymbolLookup();
    {
        CriticalSectionLock lock(mCacheLock);
        if (mNameMap.empty())
            FillNameMap();
        // The empty Symbol's entry only marks the folder as listed; it names no file.
        if (!lookup->mSymbol.IsEmpty()) {
            if (const String* name = mNameMap.Find(lookup->mSymbol)) {
                last.mSymbol = lookup->mSymbol;
                last.mbFound = true;
                last.mpDirectory = this;
                last.mName = *name;
            }
        }
    }
    if (last.mbFound) {
        *lookup = last;
        return true;
    }
    for (int i = 0; i < GetChildCount(); ++i) {
        if (GetChild(i)->ResolveSymbol(lookup))
            return true;
    }
    return false;
}

void DirectoryWin32::FillNameMap() {
    // Stored first, so a folder without files is not listed again.
    mNameMap[Symbol()] = String();
    DirectorySearch search;
    DirectoryEntry entry;
    if (!search.First(GetDiskFolder(), "*.*", &entry))
        return;
    do {
        // Names differing only in case share a Symbol: the one listed later is kept.
        if (!entry.mbHidden && !entry.mbDirectory)
            mNameMap[Symbol(entry.mName.c_str())] = String(entry.mName);
    } while (search.Next(&entry));
}

bool DirectoryWin32::GetFileTimes(const String& name, FileTimes* times) {
    std::string disk;
    DirectoryEntry entry;
    if (!ResolveName(name, PathResolver::eForReading, &disk) || !QueryEntry(disk, &entry))
        return false;
    times->mLastWriteTime = entry.mLastWriteTime;
    times->mCreationTime = entry.mCreationTime;
    return true;
}

bool DirectoryWin32::CopyFile(const String& source, const String& destination) {
    std::string from;
    std::string to;
    const bool copied = ResolveName(source, PathResolver::eForReading, &from) &&
                        ResolveName(destination, PathResolver::eForWriting, &to) &&
                        PlatformDisk::CopyFileBeneath(GetWriteBound(), from, to, false);
    if (!copied)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "Failed to copy file: %s\n", source.c_str());
    return copied;
}

bool DirectoryWin32::DeleteFile(const String& name) {
    std::string disk;
    if (ResolveName(name, PathResolver::eForReading, &disk) && PlatformDisk::DeleteFileBeneath(GetWriteBound(), disk))
        return true;
    const uint32_t code = WindowsError::GetLast();
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "Unable to delete file: %s%s\n", mPath.c_str(),
               name.c_str());
    LogWindowsError(code);
    return false;
}

bool DirectoryWin32::StartSearch(const String& pattern, DirectoryEntry* entry, String* prefix) {
    std::string_view relative = pattern;
    std::string_view inside;
    if (HasSeparator(pattern) && !mPath.empty() && PlatformPath::StripRoot(mPath, pattern, &inside))
        relative = inside;
    const std::string_view folderPart = PlatformPath::FolderPart(relative);
    const std::string_view namePattern = PlatformPath::FileNamePart(relative);
    if (namePattern.empty() || mPath.empty())
        return false;
    std::string folder;
    for (int attempt = 1;; ++attempt) {
        bool started;
        if (folderPart.empty()) {
            folder = GetDiskFolder();
            started = mSearch.First(folder, namePattern, entry);
        } else {
            started = Resolver().Resolve(GetDiskFolder(), folderPart, PathResolver::eForReading, &folder) &&
                      mSearch.First(folder, namePattern, entry);
        }
        if (started)
            break;
        if (attempt >= kMaxFindAttempts || !ShouldRetryAfterError())
            return false;
    }
    *prefix = mPath;
    if (!folderPart.empty()) {
        // The folders as they are on disk, so results name real folders.
        std::string_view below = std::string_view(folder).substr(GetDiskFolder().size());
        while (!below.empty() && below.front() == '/')
            below.remove_prefix(1);
        *prefix += String(below) + mPath.back();
    }
    return true;
}

bool DirectoryWin32::NextEntry(DirectoryEntry* entry) {
    // The folder was listed when the search started; the end of the list is the end.
    if (mSearch.Next(entry))
        return true;
    EndFind();
    return false;
}

String DirectoryWin32::FindFirstDirectory(const String& pattern) {
    EndFind();
    DirectoryEntry entry;
    if (IsDisabled() || !StartSearch(pattern, &entry, &mSearchPrefix))
        return String();
    do {
        if (entry.mbDirectory && !entry.mbHidden)
            return mSearchPrefix + String(entry.mName) + mPath.back();
    } while (NextEntry(&entry));
    return String();
}

String DirectoryWin32::FindNextDirectory(const String& /*pattern*/) {
    DirectoryEntry entry;
    if (IsDisabled() || !mSearch.IsOpen())
        return String();
    while (NextEntry(&entry)) {
        if (entry.mbDirectory && !entry.mbHidden)
            return mSearchPrefix + String(entry.mName) + mPath.back();
    }
    return String();
}

String DirectoryWin32::FindFirstFile(const String& pattern) {
    EndFind();
    DirectoryEntry entry;
    if (IsDisabled() || !StartSearch(pattern, &entry, &mSearchPrefix))
        return String();
    do {
        if (!entry.mbDirectory)
            return String(entry.mName);
    } while (NextEntry(&entry));
    return String();
}

String DirectoryWin32::FindNextFile(const String& /*pattern*/) {
    DirectoryEntry entry;
    if (IsDisabled() || !mSearch.IsOpen())
        return String();
    while (NextEntry(&entry)) {
        if (!entry.mbDirectory)
            return String(entry.mName);
    }
    return String();
}

int DirectoryWin32::GetFileAccess(const String& name) {
    std::string disk;
    if (!ResolveName(name, PathResolver::eForReading, &disk))
        return 0;
    return PlatformDisk::GetAccess(disk);
}

bool DirectoryWin32::SetFileAccess(const String& name, int access) {
    std::string disk;
    if (!ResolveName(name, PathResolver::eForReading, &disk))
        return false;
    int mode = 0;
    if ((access & kAccessWritable) != 0)
        mode |= PlatformDisk::kModeWrite;
    if ((access & kAccessReadable) != 0)
        mode |= PlatformDisk::kModeRead;
    return PlatformDisk::SetAccessBeneath(GetWriteBound(), disk, mode);
}

void DirectoryWin32::EndFind() {
    mSearch.Close();
    mSearchPrefix.clear();
}

bool DirectoryWin32::ReplaceFile(const String& source, const String& target) {
    std::string from;
    std::string to;
    if (!ResolveName(source, PathResolver::eForReading, &from) || !ResolveName(target, PathResolver::eForWriting, &to))
        return false;
    // A rename would replace a read-only file that a write could not open.
    if (PlatformDisk::Exists(to) && (PlatformDisk::GetAccess(to) & PlatformDisk::kAccessWritable) == 0) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    return PlatformFile::RenameBeneath(GetWriteBound(), from.c_str(), to.c_str());
}
