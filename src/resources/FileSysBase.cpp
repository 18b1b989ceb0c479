#include "resources/FileSysBase.h"

#include "core/Console.h"
#include "core/TlsPtr.h"
#include "core/memory/EngineHeap.h"
#include "files/FileInterface.h"
#include "files/LogWindowsError.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"
#include "resources/DirectoryWin32.h"
#include "resources/DirectoryZip.h"
#include "resources/KRArchive.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

namespace {

FileSysBase* gpFileSysBase = nullptr;

const char* const kRootLabels[FileSysBase::kRootCount] = {
    "User directory is: ",
    "Project directory is: ",
    "Game Data directory is: ",
    "Tool directory is: ",
};

bool IsRootNumber(int number) {
    return number >= 0 && number < FileSysBase::kRootCount;
}

// An absolute disk path without separators at the end.
std::string ToAbsoluteDiskPath(std::string_view path) {
    std::string disk = PlatformCurrentDirectory::MakeAbsolute(path);
    while (disk.size() > 1 && disk.back() == '/')
        disk.pop_back();
    return disk;
}

} // namespace

// The per-thread state, with every thread's object also known to the file system, so that a
// directory being destroyed can be taken out of all of them.
class FileSysBase::ThreadDataSlot : public TlsPtrBase {
public:
    explicit ThreadDataSlot(FileSysBase* owner) : mpOwner(owner) {}
    ~ThreadDataSlot() override { DestroyAll(); }

    ThreadData* Get() { return static_cast<ThreadData*>(GetObjectPointer()); }

protected:
    void* CreateObject() override {
        auto* data = new ThreadData();
        std::lock_guard<std::mutex> lock(mpOwner->mThreadDataMutex);
        mpOwner->mAllThreadData.push_back(data);
        return data;
    }
    void DestroyObject(void* object) override {
        auto* data = static_cast<ThreadData*>(object);
        {
            std::lock_guard<std::mutex> lock(mpOwner->mThreadDataMutex);
            auto& all = mpOwner->mAllThreadData;
            all.erase(std::remove(all.begin(), all.end(), data), all.end());
        }
        data->mpCurrentDirectory = nullptr;
        delete data;
    }

private:
    FileSysBase* mpOwner;
};

// Every bare name of the mounted tree, lower case, with the directories that hold one in the
// order a walk of the tree asks them (the mounted list front to back, each directory before
// its children, as each kind of directory searches). A lookup is then one probe; what can
// change without the tree changing (disabled bits, an archive's data file) is asked of the
// holders found. Valid while the tree, the mounts and every listed folder stay as they were.
struct FileSysBase::NameIndex {
    enum Kind : uint8_t { eFolder, eZip, eArchive };
    struct Node {
        FileSys_Directory* mpDirectory;
        int32_t mParent; // -1 for a mounted directory
    };
    struct Holder {
        int32_t mNode;
        Kind mKind;
        // The walk would make the holder current: a folder's search passes it on.
        bool mbMadeCurrent;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    std::vector<Node> mNodes;
    std::unordered_map<std::string, std::vector<Holder>, NameHash, std::equal_to<>> mNames;
    std::vector<int32_t> mFolders; // the folders' nodes: a miss of one sets the error
    uint64_t mTreeGeneration = 0;
    uint64_t mMountChanges = 0;
    uint64_t mResolverChanges = 0;
    // False when some directory cannot list its names: lookups walk the tree instead.
    bool mbUsable = false;

    void Add(std::string_view lowerName, const Holder& holder) {
        auto it = mNames.find(lowerName);
        if (it == mNames.end())
            it = mNames.emplace(std::string(lowerName), std::vector<Holder>()).first;
        if (it->second.empty() || it->second.back().mNode != holder.mNode)
            it->second.push_back(holder);
    }

    // Adds the directory and what its search reaches; false when a directory cannot list its
    // names (or is of a kind whose search is not known here).
    bool AddTree(FileSys_Directory* directory, int32_t parent, bool madeCurrent) {
        const auto node = static_cast<int32_t>(mNodes.size());
        mNodes.push_back({directory, parent});
        const std::type_info& type = typeid(*directory);
        if (type == typeid(DirectoryWin32)) {
            auto* folder = static_cast<DirectoryWin32*>(directory);
            const Holder holder{node, eFolder, madeCurrent};
            if (!folder->ListNames([&](std::string_view name) { Add(name, holder); }))
                return false;
            mFolders.push_back(node);
            // A folder's search makes a holder found below it current.
            for (int i = 0; i < directory->GetChildCount(); ++i)
                if (!AddTree(directory->GetChild(i), node, true))
                    return false;
            return true;
        }
        if (type == typeid(DirectoryZip)) {
            auto* zip = static_cast<DirectoryZip*>(directory);
            const Holder holder{node, eZip, madeCurrent};
            for (const auto& [name, info] : zip->GetEntries())
                Add(std::string_view(name), holder);
            for (int i = 0; i < directory->GetChildCount(); ++i)
                if (!AddTree(directory->GetChild(i), node, madeCurrent))
                    return false;
            return true;
        }
        if (type == typeid(KRArchive)) {
            // An archive's search does not go into its children.
            const Holder holder{node, eArchive, madeCurrent};
            static_cast<KRArchive*>(directory)->ListNames([&](std::string_view name) { Add(name, holder); });
            return true;
        }
        return false;
    }

    // Whether a walk reaches the node: it and every directory above it are enabled.
    bool Reached(int32_t node) const {
        for (; node >= 0; node = mNodes[static_cast<std::size_t>(node)].mParent)
            if (mNodes[static_cast<std::size_t>(node)].mpDirectory->IsDisabled())
                return false;
        return true;
    }
};

FileSysBase::FileSysBase() : mpThreadData(std::make_unique<ThreadDataSlot>(this)) {
    gpFileSysBase = this;
    SetFileSystemAccess(this);
}

FileSysBase::~FileSysBase() {
    if (gpFileSysBase == this)
        gpFileSysBase = nullptr;
    if (GetFileSystemAccess() == this)
        SetFileSystemAccess(nullptr);
    // Unlinked without a word and without being destroyed: their owners may mount them in the
    // next file system.
    while (mDirectories.RemoveHead() != nullptr) {
    }
    mpThreadData.reset();
    for (Ptr<FileSys_Directory>& root : mRoots)
        root = nullptr;
    if (gpFileSysBase == nullptr)
        DirectoryWin32::GetResolver().ClearLinkBounds();
}

FileSysBase* FileSysBase::Get() {
    return gpFileSysBase;
}

FileSysBase::ThreadData* FileSysBase::GetThreadData() {
    return mpThreadData->Get();
}

bool FileSysBase::SetDirectory(int number, FileSys_Directory* directory) {
    if (!IsRootNumber(number))
        return true;
    mRoots[number] = directory;
    if (directory != nullptr)
        ConsoleLog(ConsoleLevel::kNotice, nullptr, "%s%s\n", kRootLabels[number], directory->GetPath().c_str());
    UpdateLinkBounds();
    return true;
}

void FileSysBase::UpdateLinkBounds() {
    // Links in mounted folders may lead anywhere inside the roots, and nowhere else.
    std::vector<std::string> roots;
    for (int number = 0; number < kRootCount; ++number) {
        std::string root = GetRootDiskPath(number);
        if (!root.empty())
            roots.push_back(std::move(root));
    }
    if (roots.empty())
        DirectoryWin32::GetResolver().ClearLinkBounds();
    else
        DirectoryWin32::GetResolver().SetLinkBounds(roots);
}

FileSys_Directory* FileSysBase::GetDirectory(int number) const {
    return IsRootNumber(number) ? mRoots[number].Get() : nullptr;
}

String FileSysBase::GetDirectoryPath(int number) {
    FileSys_Directory* root = GetDirectory(number);
    return root != nullptr ? root->GetPath() : String();
}

std::string FileSysBase::GetRootDiskPath(int number) const {
    FileSys_Directory* root = GetDirectory(number);
    if (root == nullptr)
        return std::string();
    // A folder knows its path as the disk spells it.
    if (auto* folder = dynamic_cast<DirectoryWin32*>(root))
        return folder->GetDiskFolder();
    const String path = root->GetPath();
    return path.empty() ? std::string() : ToAbsoluteDiskPath(path);
}

bool FileSysBase::FindContainingRoot(const std::string& diskPath, const int* numbers, int count, bool allowSame,
                                     std::string* root) const {
    for (int i = 0; i < count; ++i) {
        const std::string candidate = GetRootDiskPath(numbers[i]);
        std::string_view rest;
        if (candidate.empty() || !PlatformPath::StripRoot(candidate, diskPath, &rest))
            continue;
        if ((rest.empty() && !allowSame) || !PlatformPath::IsContainedName(rest))
            continue;
        *root = candidate;
        return true;
    }
    return false;
}

void FileSysBase::ClearRoots() {
    for (Ptr<FileSys_Directory>& root : mRoots)
        root = nullptr;
    GetThreadData()->mpCurrentDirectory = nullptr;
    UpdateLinkBounds();
}

bool FileSysBase::SetCurrentDirectory(FileSys_Directory* directory) {
    if (directory == nullptr || !directory->MakeCurrent())
        return false;
    SetCurrentDirectoryDirect(directory);
    return true;
}

bool FileSysBase::SetCurrentDirectory(Directory* directory) {
    return SetCurrentDirectory(dynamic_cast<FileSys_Directory*>(directory));
}

bool FileSysBase::SetCurrentDirectoryByIndex(int number) {
    FileSys_Directory* root = GetDirectory(number);
    return root != nullptr && SetCurrentDirectory(root);
}

bool FileSysBase::SetCurrentDirectoryByPath(const String& path) {
    return SetCurrentDirectory(FindDirectory(path));
}

void FileSysBase::SetCurrentDirectoryDirect(FileSys_Directory* directory) {
    GetThreadData()->mpCurrentDirectory = directory;
}

FileSys_Directory* FileSysBase::GetCurrentDirectory() {
    return GetThreadData()->mpCurrentDirectory;
}

String FileSysBase::GetCurrentDirectoryPath() {
    FileSys_Directory* current = GetCurrentDirectory();
    return current != nullptr ? current->GetPath() : String();
}

bool FileSysBase::AddDirectory(FileSys_Directory* directory, bool atFront) {
    if (directory == nullptr)
        return false;
    const String path = directory->GetPath();
    for (FileSys_Directory* mounted = mDirectories.GetHead(); mounted != nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted)) {
        if (mounted == directory || PlatformPath::SamePath(mounted->GetPath(), path))
            return false;
    }
    // Linked into some other list: it cannot be in two.
    if (directory->mpPrev != nullptr || directory->mpNext != nullptr)
        return false;
    if (atFront)
        mDirectories.AddHead(directory);
    else
        mDirectories.AddTail(directory);
    mMountChanges.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void FileSysBase::RemoveDirectoryA(FileSys_Directory* directory) {
    if (directory == nullptr)
        return;
    const bool mounted =
        mDirectories.GetHead() == directory || directory->mpPrev != nullptr || directory->mpNext != nullptr;
    if (!mounted)
        return;
    String shown = directory->GetPath();
    shown.ToForwardSlashes();
    ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kFileSystem, "FileSysBase::RemoveDirectoryA: Removing -: %s\n",
               shown.c_str());
    mDirectories.Remove(directory);
    mMountChanges.fetch_add(1, std::memory_order_acq_rel);
}

void FileSysBase::OnDirectoryDestroyed(FileSys_Directory* directory) {
    if (directory == nullptr)
        return;
    ThreadData* own = GetThreadData();
    if (own->mpCurrentDirectory == directory) {
        own->mpCurrentDirectory = nullptr;
        FileSys_Directory* gameData = mRoots[kRootGameData].Get();
        if (gameData != directory)
            SetCurrentDirectory(gameData);
    }
    RemoveDirectoryA(directory);
    for (Ptr<FileSys_Directory>& root : mRoots) {
        if (root.Get() == directory)
            root = nullptr;
    }
    std::lock_guard<std::mutex> lock(mThreadDataMutex);
    for (ThreadData* data : mAllThreadData) {
        FileSys_Directory* expected = directory;
        data->mpCurrentDirectory.compare_exchange_strong(expected, nullptr);
    }
}

FileSys_Directory* FileSysBase::FindDirectory(const String& path) {
    for (FileSys_Directory* mounted = mDirectories.GetHead(); mounted != nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted)) {
        if (FileSys_Directory* found = mounted->FindDirectory(path))
            return found;
    }
    return nullptr;
}

FileSys_Directory* FileSysBase::FindDirectoryForFile(const String& name) {
    const PathResolver::SyncScope scope(DirectoryWin32::GetResolver());
    bool answered = false;
    bool timeWalk = false;
    FileSys_Directory* indexed = FindInNameIndex(name, &answered, &timeWalk);
    if (answered)
        return indexed;
    const auto start = timeWalk ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    FileSys_Directory* holder = nullptr;
    for (FileSys_Directory* mounted = mDirectories.GetHead(); mounted != nullptr && holder == nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted))
        holder = mounted->FindDirectoryForFile(name);
    if (timeWalk) {
        const auto spent = std::chrono::steady_clock::now() - start;
        mStaleWalkNanos.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count(),
                                  std::memory_order_relaxed);
    }
    return holder;
}

bool FileSysBase::IsNameIndexCurrent(const NameIndex& index) const {
    return index.mTreeGeneration == FileSys_Directory::GetTreeGeneration() &&
           index.mMountChanges == mMountChanges.load(std::memory_order_acquire) &&
           index.mResolverChanges == DirectoryWin32::GetResolver().GetChangeCount();
}

std::shared_ptr<const FileSysBase::NameIndex> FileSysBase::BuildNameIndex() {
    auto index = std::make_shared<NameIndex>();
    // Taken before listing: a change meanwhile leaves the index out of date, not wrong.
    index->mTreeGeneration = FileSys_Directory::GetTreeGeneration();
    index->mMountChanges = mMountChanges.load(std::memory_order_acquire);
    index->mResolverChanges = DirectoryWin32::GetResolver().GetChangeCount();
    index->mbUsable = true;
    for (FileSys_Directory* mounted = mDirectories.GetHead(); mounted != nullptr && index->mbUsable;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted))
        index->mbUsable = index->AddTree(mounted, -1, false);
    if (!index->mbUsable) {
        index->mNames.clear();
        index->mNodes.clear();
    }
    return index;
}

void FileSysBase::UpdateNameIndex() {
    const PathResolver::SyncScope scope(DirectoryWin32::GetResolver());
    bool timeWalk = false;
    CurrentNameIndex(true, &timeWalk);
}

std::shared_ptr<const FileSysBase::NameIndex> FileSysBase::CurrentNameIndex(bool force, bool* timeWalk) {
    std::shared_ptr<const NameIndex> current;
    {
        std::lock_guard<std::mutex> lock(mNameIndexMutex);
        current = mpNameIndex;
    }
    if (current != nullptr && IsNameIndexCurrent(*current))
        return current;
    if (!force && current != nullptr &&
        mStaleWalkNanos.load(std::memory_order_relaxed) < mLastBuildNanos.load(std::memory_order_relaxed)) {
        *timeWalk = true;
        return nullptr;
    }
    if (mbBuildingNameIndex.exchange(true, std::memory_order_acq_rel))
        return nullptr; // another thread builds it; meanwhile the walk answers
    const auto start = std::chrono::steady_clock::now();
    current = BuildNameIndex();
    const auto spent = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard<std::mutex> lock(mNameIndexMutex);
        mpNameIndex = current;
    }
    mLastBuildNanos.store(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count(),
                          std::memory_order_relaxed);
    mStaleWalkNanos.store(0, std::memory_order_relaxed);
    mbBuildingNameIndex.store(false, std::memory_order_release);
    // Changed while it was built: this once, the walk answers.
    return IsNameIndexCurrent(*current) ? current : nullptr;
}

FileSys_Directory* FileSysBase::FindInNameIndex(const String& name, bool* answered, bool* timeWalk) {
    *answered = false;
    *timeWalk = false;
    // Bare names only, as every folder takes them: no folder part, no pattern.
    char lower[256];
    if (name.empty() || name.size() > sizeof lower || name == "." || name == ".." ||
        !PlatformPath::IsContainedName(name))
        return nullptr;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '/' || c == '\\' || c == '*' || c == '?')
            return nullptr;
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    const std::shared_ptr<const NameIndex> current = CurrentNameIndex(false, timeWalk);
    if (current == nullptr)
        return nullptr;
    const NameIndex& index = *current;
    if (!index.mbUsable)
        return nullptr;
    *answered = true;
    auto found = index.mNames.find(std::string_view(lower, name.size()));
    int32_t holderNode = std::numeric_limits<int32_t>::max();
    FileSys_Directory* holder = nullptr;
    bool madeCurrent = false;
    if (found != index.mNames.end()) {
        for (const NameIndex::Holder& candidate : found->second) {
            if (!index.Reached(candidate.mNode))
                continue;
            FileSys_Directory* directory = index.mNodes[static_cast<std::size_t>(candidate.mNode)].mpDirectory;
            // An archive answers only while its data file can be read.
            if (candidate.mKind == NameIndex::eArchive && directory->FindDirectoryForFile(name) == nullptr)
                continue;
            holder = directory;
            holderNode = candidate.mNode;
            madeCurrent = candidate.mbMadeCurrent;
            break;
        }
    }
    // A folder the walk asked before the holder said it had no such file.
    for (const int32_t folder : index.mFolders) {
        if (folder >= holderNode)
            break;
        if (index.Reached(folder)) {
            WindowsError::SetLast(WindowsError::kErrorFileNotFound);
            break;
        }
    }
    if (holder != nullptr && madeCurrent)
        SetCurrentDirectory(holder);
    return holder;
}

bool FileSysBase::FileExists(const String& name) {
    return !name.empty() && FindDirectoryForFile(name) != nullptr;
}

bool FileSysBase::ResolveSymbol(SymbolLookup* lookup) {
    for (FileSys_Directory* mounted = mDirectories.GetHead(); mounted != nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted)) {
        if (mounted->ResolveSymbol(lookup))
            return true;
    }
    return false;
}

void FileSysBase::CollectFileNames(Set<String>& set, const String& pattern) {
    for (FileSys_Directory* mounted = mDirectories.GetHead(); mounted != nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted))
        mounted->CollectFileNames(set, pattern);
}

void FileSysBase::CollectFileNamesWithExtension(Set<String>& set, const String& extension) {
    CollectFileNames(set, "*." + extension);
}

void FileSysBase::CollectFilePaths(Map<String, String>& map, const String& pattern) {
    for (FileSys_Directory* mounted = mDirectories.GetHead(); mounted != nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted))
        mounted->CollectFilePaths(map, pattern);
}

bool FileSysBase::DeleteFile(const String& name) {
    FileSys_Directory* holder = FindDirectoryForFile(name);
    return holder != nullptr && holder->DeleteFile(name);
}

bool FileSysBase::CopyFile(const String& source, const String& destination) {
    FileSys_Directory* holder = FindDirectoryForFile(source);
    return holder != nullptr && holder->CopyFile(source, destination);
}

int FileSysBase::GetFileAccess(const String& name) {
    FileSys_Directory* holder = FindDirectoryForFile(name);
    return holder != nullptr ? holder->GetFileAccess(name) : 0;
}

bool FileSysBase::SetFileAccess(const String& name, int access) {
    FileSys_Directory* holder = FindDirectoryForFile(name);
    return holder != nullptr && holder->SetFileAccess(name, access);
}

bool FileSysBase::GetFileTimes(const String& name, FileSys_Directory::FileTimes* times) {
    FileSys_Directory* holder = FindDirectoryForFile(name);
    return holder != nullptr && holder->GetFileTimes(name, times);
}

bool FileSysBase::IsFileNearReadPosition(const String& name, uint32_t limit) {
    FileSys_Directory* holder = FindDirectoryForFile(name);
    return holder != nullptr && holder->IsFileNearReadPosition(name, limit);
}

FileInterface* FileSysBase::OpenFile(const String& name, int mode, int where) {
    FileSys_Directory* directory = nullptr;
    String nameThere = name;
    if (mode == FileInterface::kModeWrite) {
        // The folder part chose the directory; the bare name is what is written there.
        if (!SetCurrentDirectoryByPath(String(PlatformPath::FolderPart(name))) && mRoots[kRootGameData])
            SetCurrentDirectory(mRoots[kRootGameData].Get());
        directory = GetCurrentDirectory();
        nameThere = String(PlatformPath::FileNamePart(name));
    } else if (where == kOpenFromArchive) {
        FileSys_Directory* holder = FindDirectoryForFile(name);
        if (holder != nullptr && holder->GetStoredPath().Extension() == "krarch")
            directory = holder;
    } else {
        directory = FindDirectoryForFile(name);
    }
    if (directory == nullptr)
        return nullptr;
    FileInterface* file = directory->OpenFile(nameThere, mode);
    if (file == nullptr)
        return nullptr;
    file->SetDirectory(directory);
    SetCurrentDirectory(directory);
    return file;
}

FileInterface* FileSysBase::OpenFileBySymbol(const Symbol& symbol, int mode) {
    SymbolLookup lookup;
    lookup.mSymbol = symbol;
    FileInterface* file = nullptr;
    for (FileSys_Directory* mounted = mDirectories.GetHead(); mounted != nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted)) {
        if (mounted->ResolveSymbol(&lookup)) {
            if (lookup.mpDirectory != nullptr)
                file = lookup.mpDirectory->OpenFileBySymbol(symbol, mode);
            break;
        }
    }
    if (file != nullptr) {
        file->SetDirectory(lookup.mpDirectory);
        SetCurrentDirectory(lookup.mpDirectory);
    }
    return file;
}

FileInterface* FileSysBase::OpenFileStdio(const char* name, const char* mode) {
    if (mode == nullptr)
        return nullptr;
    int fileMode;
    switch (mode[0]) {
    case 'r':
        fileMode = FileInterface::kModeRead;
        break;
    case 'w':
        fileMode = FileInterface::kModeWrite;
        break;
    case 'a':
        fileMode = FileInterface::kModeAppend;
        break;
    default:
        return nullptr;
    }
    return OpenFile(String(name), fileMode, kOpenAnywhere);
}

bool FileSysBase::CloseFileGlobal(FileInterface* file) {
    if (file == nullptr)
        return false;
    if (FileSys_Directory* directory = file->GetDirectory())
        return directory->CloseFile(file);
    const bool closed = file->Close();
    delete file;
    return closed;
}

bool FileSysBase::CloseFileAndClear(Ptr<FileInterface>& holder) {
    FileInterface* file = holder.Get();
    holder = nullptr;
    return CloseFileGlobal(file);
}

namespace {

// size * count as a 32-bit count, or false when it does not fit.
bool StdioByteCount(std::size_t size, std::size_t count, uint32_t* bytes) {
    if (size != 0 && count > std::numeric_limits<uint32_t>::max() / size)
        return false;
    *bytes = static_cast<uint32_t>(size * count);
    return true;
}

} // namespace

uint32_t FileSysBase::FileStdioSeek(FileInterface* file, int32_t offset, int origin) {
    return file != nullptr ? file->Seek(offset, origin) : 0;
}

uint32_t FileSysBase::FileStdioTell(FileInterface* file) {
    return file != nullptr ? file->Tell() : 0;
}

uint32_t FileSysBase::FileStdioRead(void* buffer, std::size_t size, std::size_t count, FileInterface* file) {
    uint32_t bytes = 0;
    if (file == nullptr || !StdioByteCount(size, count, &bytes))
        return 0;
    return file->Read(buffer, bytes);
}

uint32_t FileSysBase::FileStdioWrite(const void* buffer, std::size_t size, std::size_t count, FileInterface* file) {
    uint32_t bytes = 0;
    if (file == nullptr || !StdioByteCount(size, count, &bytes))
        return 0;
    return file->Write(buffer, bytes);
}

String FileSysBase::FindFirstFile(const String& pattern) {
    FileSys_Directory* current = GetCurrentDirectory();
    return current != nullptr ? current->FindFirstFile(pattern) : String();
}

String FileSysBase::FindNextFile(const String& pattern) {
    FileSys_Directory* current = GetCurrentDirectory();
    return current != nullptr ? current->FindNextFile(pattern) : String();
}

String FileSysBase::FindFirstDirectory(const String& pattern) {
    FileSys_Directory* current = GetCurrentDirectory();
    return current != nullptr ? current->FindFirstDirectory(pattern) : String();
}

String FileSysBase::FindNextDirectory(const String& pattern) {
    FileSys_Directory* current = GetCurrentDirectory();
    return current != nullptr ? current->FindNextDirectory(pattern) : String();
}

bool FileSysBase::CanResolvePath(String* name) {
    if (name->empty())
        return false;
    const std::string_view beforeSemicolon = std::string_view(*name).substr(0, name->find(';'));
    if (beforeSemicolon.find_first_of("\\/") != std::string_view::npos)
        return true;
    if (name->size() > 2 && (*name)[1] == ':')
        return true;
    const PathResolver::SyncScope scope(DirectoryWin32::GetResolver());
    for (FileSys_Directory* mounted = mDirectories.GetHead(); mounted != nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted)) {
        if (mounted->ExpandPath(name))
            return true;
    }
    return false;
}

FileSys_Directory* FileSysBase::CreateDirectory(const String& path) {
    if (FileSys_Directory* found = FindDirectory(path))
        return found;
    // Up the path to the deepest level that is mounted, remembering the components below it.
    std::vector<String> missing;
    std::string rest(path);
    FileSys_Directory* level = nullptr;
    while (level == nullptr) {
        while (rest.size() > 1 && PlatformPath::IsSeparator(rest.back()))
            rest.pop_back();
        const std::string_view component = PlatformPath::FileNamePart(rest);
        std::string folder(PlatformPath::FolderPart(rest));
        if (folder.empty() || folder.size() >= rest.size())
            return nullptr; // used up without a mounted level
        if (!component.empty() && component != ".")
            missing.emplace_back(component);
        rest = std::move(folder);
        level = FindDirectory(String(rest));
    }
    for (auto it = missing.rbegin(); it != missing.rend() && level != nullptr; ++it)
        level = level->CreateSubdirectory(*it);
    return level;
}

bool FileSysBase::CreateEmptyFile(const String& path) {
    FileSys_Directory* folder = CreateDirectory(String(PlatformPath::FolderPart(path)));
    if (folder == nullptr)
        return false;
    const bool exists = !folder->FindFirstFile(String(PlatformPath::FileNamePart(path))).empty();
    folder->EndFind();
    if (exists)
        return false;
    FileInterface* file = OpenFile(path, FileInterface::kModeWrite, kOpenAnywhere);
    if (file == nullptr)
        return false;
    CloseFile(file);
    return true;
}

bool FileSysBase::MakeParentFolders(const String& diskPath) {
    const std::string target = PlatformCurrentDirectory::MakeAbsolute(diskPath);
    if (PlatformDisk::IsDirectory(target))
        return true;
    const std::string parent = ToAbsoluteDiskPath(PlatformPath::FolderPart(target));
    static const int kWritableRoots[] = {kRootUser, kRootProject, kRootTool};
    std::string root;
    if (!FindContainingRoot(parent, kWritableRoots, 3, true, &root)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "FileSysBase::MakeParentFolders: \"%s\" lies outside the user, project and tool folders\n",
                   diskPath.c_str());
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
        return false;
    }
    return PlatformDisk::MakeDirectories(root, parent);
}

bool FileSysBase::ExtractFileFromArchive(const String& name, const String& diskPath) {
    if (!FileExists(name))
        return false;
    FileInterface* file = OpenFile(name, FileInterface::kModeRead, kOpenFromArchive);
    if (file == nullptr)
        return false;
    const uint32_t size = file->Seek(0, FileInterface::kSeekEnd);
    file->Seek(0, FileInterface::kSeekBegin);
    if (size == 0 || size == FileInterface::kInvalidPosition) {
        CloseFile(file);
        return false;
    }
    // Only into the user's and the tool's folders, whatever the caller names.
    const std::string target = ToAbsoluteDiskPath(diskPath);
    static const int kExtractRoots[] = {kRootUser, kRootTool};
    std::string root;
    if (!FindContainingRoot(target, kExtractRoots, 2, false, &root)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "FileSysBase::ExtractFileFromArchive: \"%s\" lies outside the user and tool folders\n",
                   diskPath.c_str());
        CloseFile(file);
        return false;
    }
    auto* buffer = static_cast<char*>(EngineHeap::Alloc(static_cast<std::size_t>(size) + 1));
    if (buffer == nullptr) {
        CloseFile(file);
        return false;
    }
    const uint32_t read = file->Read(buffer, size);
    CloseFile(file);
    buffer[read] = '\0';

    bool written = false;
    const std::string temporary = target + ".tmp";
    if (read != size) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "FileSysBase::ExtractFileFromArchive: Unable to read \"%s\"\n", name.c_str());
    } else if (PlatformDisk::Exists(target) && (PlatformDisk::GetAccess(target) & PlatformDisk::kAccessWritable) == 0) {
        WindowsError::SetLast(WindowsError::kErrorAccessDenied);
    } else if (PlatformDisk::MakeDirectories(root, PlatformPath::FolderPart(target))) {
        // Beneath the root, so a link in the target's folders cannot lead the file out of it.
        const PlatformFile::Handle out = PlatformFile::OpenBeneath(root, temporary.c_str(), PlatformFile::eModeWrite);
        if (out != PlatformFile::kNoHandle) {
            const bool complete = PlatformFile::Write(out, buffer, size, nullptr) && PlatformFile::Flush(out);
            const bool closed = PlatformFile::Close(out);
            written = complete && closed && PlatformFile::RenameBeneath(root, temporary.c_str(), target.c_str());
            if (!written) {
                const uint32_t code = WindowsError::GetLast();
                PlatformDisk::DeleteFileBeneath(root, temporary);
                WindowsError::SetLast(code);
            }
        }
    }
    EngineHeap::Free(buffer);
    if (!written && read == size) {
        const uint32_t code = WindowsError::GetLast();
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "FileSysBase::ExtractFileFromArchive: Unable to write \"%s\"\n", diskPath.c_str());
        LogWindowsError(code);
    }
    return written;
}

void FileSysBase::SetLastError(int32_t value) {
    ThreadData* data = GetThreadData();
    data->mLastErrorCode = WindowsError::GetLast();
    data->mErrorValue = value;
}

uint32_t FileSysBase::GetLastError(int32_t* value) {
    ThreadData* data = GetThreadData();
    if (value != nullptr)
        *value = data->mErrorValue;
    return data->mLastErrorCode;
}

bool FileSysBase::IsDeviceNotReadyError() {
    return WindowsError::IsDeviceNotReady(GetThreadData()->mLastErrorCode);
}
