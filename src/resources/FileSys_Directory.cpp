#include "resources/FileSys_Directory.h"

#include "core/Console.h"
#include "files/FileInterface.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"
#include "resources/DirectoryWin32.h"
#include "resources/DirectoryZip.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// Each mounted archive and zip file keeps its file open. While a walk mounts them, these
// descriptors are held back, so that running out leaves the engine enough to go on with.
constexpr int kMountReserve = 32;
// What one mount may open at once beyond the reserve: its file, a folder listing, a handle.
// Mounting stops before a mount could run short, so nothing fails half-way for want of one.
constexpr int kMountHeadroom = 4;

// One walk of MountArchives over a tree, on the thread that runs it.
struct MountRun {
    PlatformFile::DescriptorReserve mReserve{kMountReserve};
    bool mbOutOfDescriptors = false;
};
thread_local MountRun* tpMountRun = nullptr;

// Moves on whenever a tree changes: a thread's last answer from an earlier generation is void.
std::atomic<uint64_t> gLookupGeneration{0};

struct ThreadLastLookup {
    SymbolLookup mLookup;
    uint64_t mGeneration = 0;
};
thread_local ThreadLastLookup tLastLookup;

// The ordering key of a child: its path lower-cased, separators as '\', so a tree of '/' paths
// orders exactly as the same tree of '\' paths did.
String OrderKey(const String& path) {
    String key = path;
    key.ToLower();
    for (char& c : key) {
        if (c == '/')
            c = '\\';
    }
    return key;
}

} // namespace

SymbolLookup& FileSys_Directory::LastLookup() {
    const uint64_t generation = gLookupGeneration.load(std::memory_order_acquire);
    if (tLastLookup.mGeneration != generation) {
        tLastLookup.mLookup = SymbolLookup();
        tLastLookup.mGeneration = generation;
    }
    return tLastLookup.mLookup;
}

uint64_t FileSys_Directory::GetTreeGeneration() {
    return gLookupGeneration.load(std::memory_order_acquire);
}

void FileSys_Directory::ForgetLastLookup() {
    gLookupGeneration.fetch_add(1, std::memory_order_acq_rel);
}

FileSys_Directory::~FileSys_Directory() {
    DetachFromFileSystem();
    ClearChildren();
    if (mpParent != nullptr)
        mpParent->RemoveChild(this);
    mOwned.clear();
}

void FileSys_Directory::DetachFromFileSystem() {
    if (mbDetached)
        return;
    mbDetached = true;
    ForgetLastLookup();
    if (FileSysBase* fileSystem = FileSysBase::Get())
        fileSystem->OnDirectoryDestroyed(this);
}

void FileSys_Directory::Init(const String& path, bool refresh, uint32_t flags) {
    SetPath(path);
    mFlags = (flags & ~kFlagDisabled) | (mFlags & kFlagDisabled);
    if (refresh)
        RefreshSubdirectories();
    SetFlagsRecursive(flags);
}

void FileSys_Directory::SetDisabled(bool disabled, bool recursive, const String& pathFilter) {
    ForgetLastLookup();
    if (pathFilter.empty() || GetPath().ContainsNoCase(pathFilter)) {
        if (disabled)
            mFlags |= kFlagDisabled;
        else
            mFlags &= ~kFlagDisabled;
    }
    if (recursive) {
        for (const Ptr<FileSys_Directory>& child : mChildren)
            child->SetDisabled(disabled, recursive, pathFilter);
    }
}

void FileSys_Directory::AddChild(FileSys_Directory* directory, bool atFront) {
    if (directory == nullptr || directory == this ||
        std::find(mChildren.begin(), mChildren.end(), Ptr<FileSys_Directory>(directory)) != mChildren.end())
        return;
    ForgetLastLookup();
    if (directory->mpParent != nullptr)
        directory->mpParent->RemoveChild(directory);
    mChildren.insert(atFront ? mChildren.begin() : mChildren.end(), Ptr<FileSys_Directory>(directory));
    directory->mpParent = this;
}

void FileSys_Directory::InsertChild(FileSys_Directory* directory) {
    if (directory == nullptr || directory == this ||
        std::find(mChildren.begin(), mChildren.end(), Ptr<FileSys_Directory>(directory)) != mChildren.end())
        return;
    const String key = OrderKey(directory->GetPath());
    auto position = mChildren.begin();
    while (position != mChildren.end() && OrderKey((*position)->GetPath()) < key)
        ++position;
    ForgetLastLookup();
    if (directory->mpParent != nullptr)
        directory->mpParent->RemoveChild(directory);
    mChildren.insert(position, Ptr<FileSys_Directory>(directory));
    directory->mpParent = this;
}

FileSys_Directory* FileSys_Directory::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return mChildren[static_cast<std::size_t>(index)].Get();
}

bool FileSys_Directory::RemoveChild(FileSys_Directory* directory) {
    auto it = std::find(mChildren.begin(), mChildren.end(), Ptr<FileSys_Directory>(directory));
    if (it == mChildren.end())
        return false;
    ForgetLastLookup();
    mChildren.erase(it);
    if (directory->mpParent == this)
        directory->mpParent = nullptr;
    return true;
}

void FileSys_Directory::ClearChildren() {
    ForgetLastLookup();
    for (const Ptr<FileSys_Directory>& child : mChildren) {
        if (child->mpParent == this)
            child->mpParent = nullptr;
    }
    mChildren.clear();
}

void FileSys_Directory::Adopt(FileSys_Directory* directory) {
    if (directory != nullptr)
        mOwned.emplace_back(directory);
}

Set<String> FileSys_Directory::GetChildPaths() {
    Set<String> paths;
    for (const Ptr<FileSys_Directory>& child : mChildren)
        paths.insert(child->GetPath());
    return paths;
}

String FileSys_Directory::GetDisplayPath() const {
    String shown;
    for (char c : GetPath()) {
        if (c == '\\')
            c = '/';
        if (c != '/' || shown.empty() || shown.back() != '/')
            shown += c;
    }
    // An archive or zip file is a file: no separator after its name.
    if (dynamic_cast<const DirectoryWin32*>(this) == nullptr && shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return shown;
}

void FileSys_Directory::MountArchives() {
    MountArchives(ArchiveMounters{&KRArchive::Mount, &DirectoryZip::Mount});
}

void FileSys_Directory::MountArchives(const ArchiveMounters& mounters) {
    // The outermost call of the thread's walk owns its state.
    std::optional<MountRun> own;
    if (tpMountRun == nullptr)
        tpMountRun = &own.emplace();
    MakeCurrent();
    MountFiles("*.krarch", mounters.mpArchive);
    MountFiles("*.zip", mounters.mpZip);
    // By index: a child's own mounting may not change this list, but nothing here relies on it.
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->MountArchives(mounters);
    if (own)
        tpMountRun = nullptr;
}

void FileSys_Directory::MountFiles(const char* pattern, ArchiveMounter mounter) {
    const String path = GetPath();
    // Sorted and without duplicates; a file already mounted (a second call) is left alone.
    Set<String> names;
    for (String name = FindFirstFile(pattern); !name.empty(); name = FindNextFile(pattern)) {
        if (FindDirectory(path + name + "\\") == nullptr)
            names.insert(name);
    }
    if (mounter == nullptr)
        return;
    for (const String& name : names) {
        if (tpMountRun->mbOutOfDescriptors)
            return;
        FileSys_Directory* directory = nullptr;
        bool outOfDescriptors = !PlatformFile::HasSpareDescriptors(kMountHeadroom);
        if (!outOfDescriptors) {
            WindowsError::SetLast(WindowsError::kErrorSuccess);
            directory = mounter(this, path + name, name, GetMediaKind());
            outOfDescriptors = WindowsError::GetLast() == WindowsError::kErrorTooManyOpenFiles;
        }
        if (outOfDescriptors) {
            // Mounting stops here, and the reserve goes back for what the engine opens next;
            // what is mounted already stays.
            delete directory;
            tpMountRun->mbOutOfDescriptors = true;
            tpMountRun->mReserve.Release();
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                       "FileSys_Directory::MountArchives: the process has run out of file descriptors (limit %u): "
                       "\"%s\" and the archives and zip files after it are not mounted\n",
                       PlatformFile::GetDescriptorLimit(), (path + name).c_str());
            return;
        }
        if (directory == nullptr)
            continue;
        InsertChild(directory);
        Adopt(directory);
    }
}

bool FileSys_Directory::CloseFile(FileInterface* file) {
    if (file == nullptr)
        return false;
    const bool closed = file->Close();
    delete file;
    return closed;
}

void FileSys_Directory::CollectFilePaths(Map<String, String>& map, const String& pattern) {
    if (IsDisabled())
        return;
    for (String name = FindFirstFile(pattern); !name.empty(); name = FindNextFile(pattern)) {
        name.ToLower();
        String key(PlatformPath::FileNamePart(name));
        if (map.find(key) == map.end())
            map[key] = GetPath() + name;
    }
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->CollectFilePaths(map, pattern);
}

void FileSys_Directory::CollectFileNames(Set<String>& set, const String& pattern) {
    if (IsDisabled())
        return;
    for (String name = FindFirstFile(pattern); !name.empty(); name = FindNextFile(pattern)) {
        name.ToLower();
        set.insert(String(PlatformPath::FileNamePart(name)));
    }
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->CollectFileNames(set, pattern);
}

FileSys_Directory* FileSys_Directory::FindDirectoryForFile(const String& name) {
    if (IsDisabled())
        return nullptr;
    if (HasFile(name))
        return this;
    for (int i = 0; i < GetChildCount(); ++i) {
        if (FileSys_Directory* holder = GetChild(i)->FindDirectoryForFile(name)) {
            if (FileSysBase* fileSystem = FileSysBase::Get())
                fileSystem->SetCurrentDirectory(holder);
            return holder;
        }
    }
    return nullptr;
}

bool FileSys_Directory::ExpandPath(String* name) {
    FileSys_Directory* holder = FindDirectoryForFile(*name);
    if (holder == nullptr)
        return false;
    *name = holder->GetPath() + *name;
    return true;
}

void FileSys_Directory::SetFlagsRecursive(uint32_t flags) {
    mFlags = (flags & ~kFlagDisabled) | (mFlags & kFlagDisabled);
    for (const Ptr<FileSys_Directory>& child : mChildren)
        child->SetFlagsRecursive(flags);
}

uint32_t FileSys_Directory::GetMediaKind() const {
    if (IsRemovableMedia())
        return kFlagRemovableMedia;
    if (IsUserStorage())
        return kFlagUserStorage;
    if (IsOtherMedia())
        return kFlagOtherMedia;
    return 1;
}

bool FileSys_Directory::ShouldRetryAfterError() const {
    if (!IsRemovableMedia())
        return false;
    FileSysBase* fileSystem = FileSysBase::Get();
    return fileSystem != nullptr && fileSystem->IsDeviceNotReadyError();
}
