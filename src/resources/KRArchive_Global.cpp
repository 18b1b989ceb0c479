// The list of every archive object, global archives and the parent search of KRArchive.

#include "core/Console.h"
#include "platform/PlatformPath.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// "global", the part of a global archive's file name that its suffix leaves out.
constexpr std::size_t kGlobalPrefixLength = 6;

std::mutex& ArchiveListMutex() {
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: archives that outlive static destruction still find it.
std::vector<KRArchive*>& ArchiveList() {
    static auto* list = new std::vector<KRArchive*>();
    return *list;
}

// A path as messages show it: '/' only, like every other path the log names.
String Shown(String path) {
    path.ToForwardSlashes();
    return path;
}

std::vector<KRArchive*> ArchiveListSnapshot() {
    std::lock_guard<std::mutex> lock(ArchiveListMutex());
    return ArchiveList();
}

} // namespace

void KRArchive::EnterArchiveList(KRArchive* archive) {
    std::lock_guard<std::mutex> lock(ArchiveListMutex());
    ArchiveList().push_back(archive);
}

void KRArchive::LeaveArchiveList(KRArchive* archive) {
    std::vector<KRArchive*> others;
    {
        std::lock_guard<std::mutex> lock(ArchiveListMutex());
        std::vector<KRArchive*>& list = ArchiveList();
        list.erase(std::remove(list.begin(), list.end(), archive), list.end());
        others = list;
    }
    // Nobody keeps pointing at it: as a parent, or as the table a find is walking. Each under
    // its archive's lock (taken after the list's is let go: opening takes them the other way
    // round), so a lookup under way on another thread finishes with the archive still whole.
    // Archives are destroyed on the main thread only, so none of the others goes meanwhile.
    for (KRArchive* other : others) {
        CriticalSectionLock lock(other->mLock);
        if (other->mpParentArchive == archive)
            other->mpParentArchive = nullptr;
        if (other->mpFindArchive == archive)
            other->mpFindArchive = nullptr;
    }
}

bool KRArchive::IsArchiveListEmpty() {
    std::lock_guard<std::mutex> lock(ArchiveListMutex());
    return ArchiveList().empty();
}

void KRArchive::FindParent() {
    ConsoleLog(ConsoleLevel::kDetail, nullptr, "Looking for globals for %s\n", Shown(mPath).c_str());
    const std::string_view ownName = PlatformPath::FileNamePart(mPath);
    for (KRArchive* global : ArchiveListSnapshot()) {
        if (!global->mbGlobal)
            continue;
        const std::string_view globalName = PlatformPath::FileNamePart(global->mPath);
        const std::string_view suffix =
            globalName.size() > kGlobalPrefixLength ? globalName.substr(kGlobalPrefixLength) : std::string_view();
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Checking global archive with suffix %s...\n",
                   std::string(suffix).c_str());
        if (ownName.find(suffix) != std::string_view::npos) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Match! Setting as parent...\n");
            mpParentArchive = global;
            return;
        }
    }
}

std::unique_ptr<FileSys_Directory> KRArchive::InitGlobalArchives(const String& basePath) {
    const String path = basePath + "global\\";
    auto folder = std::make_unique<DirectoryWin32>();
    folder->Init(path, false, kFlagRemovableMedia);
    ConsoleLog(ConsoleLevel::kNotice, nullptr, "InitGlobalArchives: path is %s\n", Shown(path).c_str());
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem != nullptr)
        fileSystem->AddDirectory(folder.get(), true);

    // Listed first, so that opening the archives (which looks files up) cannot disturb the
    // folder's running search.
    const String pattern = "global*.krarch";
    std::vector<String> names;
    for (String name = folder->FindFirstFile(pattern); !name.empty(); name = folder->FindNextFile(pattern))
        names.push_back(name);
    folder->EndFind();

    for (const String& name : names) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Found global archive: %s\n", name.c_str());
        auto* archive = new KRArchive();
        archive->OpenArchive(folder->GetStoredPath() + name, folder.get());
        archive->mbGlobal = true;
    }
    if (!names.empty()) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Found global archives...adding global directory\n");
        return folder;
    }
    ConsoleLog(ConsoleLevel::kNotice, nullptr, "No global archives found\n");
    if (fileSystem != nullptr)
        fileSystem->RemoveDirectoryA(folder.get());
    return nullptr;
}

void KRArchive::ReleaseGlobalArchives() {
    const std::vector<KRArchive*> archives = ArchiveListSnapshot();
    for (KRArchive* archive : archives) {
        CriticalSectionLock lock(archive->mLock);
        archive->mpParentArchive = nullptr;
    }
    for (KRArchive* archive : archives) {
        if (archive->mbGlobal)
            delete archive;
    }
}
