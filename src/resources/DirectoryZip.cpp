#include "resources/DirectoryZip.h"

#include "core/Console.h"
#include "platform/PlatformPath.h"
#include "resources/FileZip.h"
#include "resources/ZipFileFunctions.h"

#include <memory>
#include <vector>

#include <minizip/unzip.h>

namespace {

const char kChannel[] = "FileSystem";

String Lowered(const String& text) {
    String lowered = text;
    lowered.ToLower();
    return lowered;
}

unzFile OpenHandle(const String& zipName) {
    zlib_filefunc_def functions;
    ZipFileFunctions::Fill(&functions);
    return unzOpen2(zipName.c_str(), &functions);
}

} // namespace

FileSys_Directory* DirectoryZip::Mount(const String& filePath, const String& /*fileName*/, uint32_t mediaKind) {
    auto* zip = new DirectoryZip();
    zip->SetFlagsRecursive(mediaKind);
    zip->OpenZip(filePath);
    return zip;
}

DirectoryZip::~DirectoryZip() {
    DetachFromFileSystem();
    CloseHandles();
}

void DirectoryZip::CloseHandles() {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    for (FileZip* file : mOpenFiles)
        file->Detach();
    mOpenFiles.clear();
    for (PoolSlot& slot : mPool) {
        if (slot.mpHandle != nullptr)
            unzClose(slot.mpHandle);
        slot = PoolSlot();
    }
}

bool DirectoryZip::OpenZip(const String& name) {
    CloseHandles();
    mEntries.clear();
    mFolders.clear();
    mFindPosition = mEntries.end();
    ForgetLastLookup();

    const String folder(PlatformPath::FolderPart(name));
    SetPath(name + "\\");
    unzFile handle = OpenHandle(name);
    if (handle == nullptr) {
        ConsoleLog(0, kChannel, "DirectoryZip::OpenZip: \"%s\" is not a readable zip\n", name.c_str());
        return false;
    }
    // The listing handle serves as the pool's first.
    mPool[0].mpHandle = handle;

    unz_global_info global{};
    if (unzGetGlobalInfo(handle, &global) == UNZ_OK && global.number_entry == 0)
        return true;
    std::vector<char> storedName(kMaxStoredNameLength + 1);
    int result = unzGoToFirstFile(handle);
    int count = 0;
    while (result == UNZ_OK) {
        unz_file_pos position{};
        unz_file_info info{};
        if (unzGetFilePos(handle, &position) != UNZ_OK ||
            unzGetCurrentFileInfo(handle, &info, storedName.data(), static_cast<uLong>(storedName.size()), nullptr, 0,
                                  nullptr, 0) != UNZ_OK) {
            result = UNZ_BADZIPFILE;
            break;
        }
        const std::size_t length = info.size_filename < storedName.size() ? info.size_filename : storedName.size();
        const String stored(storedName.data(), length);
        mFolders.insert(Lowered(folder + String(PlatformPath::FolderPart(stored))));
        const String key = Lowered(String(PlatformPath::FileNamePart(stored)));
        // A folder's own entry: its folder is known, and an empty key would end every find.
        if (!key.empty()) {
            zipFileInfo& entry = mEntries[key];
            entry.mDirectoryOffset = static_cast<uint32_t>(position.pos_in_zip_directory);
            entry.mEntryNumber = static_cast<uint32_t>(position.num_of_file);
            entry.mSize = static_cast<uint32_t>(info.uncompressed_size);
        }
        ++count;
        result = unzGoToNextFile(handle);
    }
    if (result != UNZ_END_OF_LIST_OF_FILE) {
        ConsoleLog(0, kChannel, "DirectoryZip::OpenZip: the central directory of \"%s\" is damaged after %d entries\n",
                   name.c_str(), count);
    }
    mFindPosition = mEntries.end();
    return true;
}

String DirectoryZip::ZipFileName() const {
    const String path = GetPath();
    return path.empty() ? path : String(path.substr(0, path.size() - 1));
}

FileSys_Directory* DirectoryZip::FindDirectory(const String& path) {
    if (path.empty())
        return nullptr;
    if (PlatformPath::SamePath(path, mPath))
        return this;
    for (const String& folder : mFolders) {
        if (!folder.empty() && PlatformPath::SamePath(path, folder))
            return this;
    }
    return nullptr;
}

FileInterface* DirectoryZip::OpenFile(const String& name, int mode) {
    if (IsDisabled() || mode != FileInterface::kModeRead)
        return nullptr;
    const zipFileInfo* info = mEntries.Find(Lowered(name));
    if (info == nullptr)
        return nullptr;
    auto file = std::make_unique<FileZip>();
    file->SetName(name);
    file->SetDirectory(this);
    if (!file->OpenCurrent(this, info->mDirectoryOffset, info->mEntryNumber, info->mSize)) {
        ConsoleLog(0, kChannel, "DirectoryZip::OpenFile: \"%s\" of \"%s\" cannot be opened\n", name.c_str(),
                   ZipFileName().c_str());
        file->Close();
        return nullptr;
    }
    if (!file->HasHandle()) {
        ConsoleLog(0, kChannel, "DirectoryZip::OpenFile: all %d handles of \"%s\" are in use; \"%s\" reads nothing\n",
                   kPoolSize, ZipFileName().c_str(), name.c_str());
    }
    return file.release();
}

int DirectoryZip::TakeSlot(FileZip* file, void** handle) {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    // Known with or without a handle, so that it forgets this directory when it goes.
    mOpenFiles.insert(file);
    for (int i = 0; i < kPoolSize; ++i) {
        PoolSlot& slot = mPool[i];
        if (slot.mbInUse)
            continue;
        if (slot.mpHandle == nullptr)
            slot.mpHandle = OpenHandle(ZipFileName());
        if (slot.mpHandle == nullptr)
            return -1;
        slot.mbInUse = true;
        *handle = slot.mpHandle;
        return i;
    }
    return -1;
}

void DirectoryZip::ReleaseSlot(FileZip* file, int slot) {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    mOpenFiles.erase(file);
    if (slot < 0 || slot >= kPoolSize || !mPool[slot].mbInUse)
        return;
    unzCloseCurrentFile(mPool[slot].mpHandle);
    mPool[slot].mbInUse = false;
}

int DirectoryZip::GetHandlesInUse() {
    std::lock_guard<std::mutex> lock(mPoolMutex);
    int count = 0;
    for (const PoolSlot& slot : mPool)
        count += slot.mbInUse ? 1 : 0;
    return count;
}

String DirectoryZip::FindFirstFile(const String& pattern) {
    mFindPosition = mEntries.begin();
    return FindNextFile(pattern);
}

String DirectoryZip::FindNextFile(const String& pattern) {
    if (IsDisabled()) {
        mFindPosition = mEntries.end();
        return String();
    }
    const String lowered = Lowered(pattern);
    while (mFindPosition != mEntries.end()) {
        const String& key = (mFindPosition++)->first;
        if (lowered.WildcardMatch(key))
            return key;
    }
    return String();
}

void DirectoryZip::EndFind() {
    mFindPosition = mEntries.end();
}

void DirectoryZip::CollectFileNames(Set<String>& set, const String& pattern) {
    if (IsDisabled())
        return;
    const String lowered = Lowered(pattern);
    for (const auto& [key, info] : mEntries) {
        if (lowered.WildcardMatch(key))
            set.insert(key);
    }
}

FileSys_Directory* DirectoryZip::FindDirectoryForFile(const String& name) {
    if (IsDisabled())
        return nullptr;
    if (mEntries.Find(Lowered(name)) != nullptr)
        return this;
    for (int i = 0; i < GetChildCount(); ++i) {
        if (FileSys_Directory* holder = GetChild(i)->FindDirectoryForFile(name))
            return holder;
    }
    return nullptr;
}
