#include "scriptapi/ScriptFileAccess.h"

#include "app/GameEngine.h"
#include "core/ConsoleChannels.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"
#include "script/ScriptManager.h"

namespace ScriptFileAccess {

StorageAccess::StorageAccess() {
    GameEngine::EnterStorageAccess(true);
}

StorageAccess::~StorageAccess() {
    GameEngine::EnterStorageAccess(false);
}

namespace {

void RefuseScriptName(lua_State* L, const char* function, const String& name, const char* why) {
    ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, ": %s: \"%s\": %s\n", function, name.c_str(), why);
}

} // namespace

bool CheckName(lua_State* L, const char* function, const String& name, bool creating) {
    String why;
    if (FileSysBase::CheckScriptName(name, creating, &why))
        return true;
    RefuseScriptName(L, function, name, why.c_str());
    return false;
}

String FilePart(const String& name) {
    const std::size_t separator = name.find_last_of("\\/");
    return separator == String::npos ? name : String(name.substr(separator + 1));
}

std::string DiskFolderBelow(const std::string& root, const String& folder) {
    std::string disk = root;
    std::string_view rest(folder.data(), folder.size());
    while (!rest.empty() && (rest.back() == '\\' || rest.back() == '/'))
        rest.remove_suffix(1);
    if (rest.empty())
        return disk;
    disk += '/';
    for (char c : rest)
        disk += c == '\\' ? '/' : c;
    return disk;
}

bool WriteDirectory(lua_State* L, const char* function, const String& name, FileSys_Directory** directory,
                    String* fileName) {
    FileSysBase* fileSystem = FileSysBase::Get();
    *fileName = FilePart(name);
    if (fileSystem == nullptr || fileName->empty() || !CheckName(L, function, name, true))
        return false;
    const std::string root = fileSystem->GetScriptWriteRoot();
    if (root.empty()) {
        RefuseScriptName(L, function, name, "there is no user folder to write in");
        return false;
    }
    const std::string folder = DiskFolderBelow(root, name.FilePath());
    if (!fileSystem->MakeParentFolders(String(folder + "/" + std::string(fileName->c_str()))))
        return false;
    *directory = fileSystem->CreateDirectory(String(folder));
    if (*directory == nullptr) {
        RefuseScriptName(L, function, name, "its folder is not mounted");
        return false;
    }
    return true;
}

FileSys_Directory* WritableHolder(lua_State* L, const char* function, const String& name, bool* held) {
    *held = false;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || name.empty() || !CheckName(L, function, name, false))
        return nullptr;
    FileSys_Directory* holder = fileSystem->FindDirectoryForFile(name);
    if (holder == nullptr)
        return nullptr;
    *held = true;
    if (fileSystem->IsScriptWritableDirectory(holder))
        return holder;
    RefuseScriptName(L, function, name, "only files of the user folder can be changed");
    return nullptr;
}

bool DeleteFile(lua_State* L, const char* function, const String& name) {
    const StorageAccess access;
    if (!CheckName(L, function, name, false))
        return false;
    bool held = false;
    FileSys_Directory* holder = WritableHolder(L, function, name, &held);
    if (holder == nullptr)
        return !held;
    return holder->DeleteFile(name);
}

} // namespace ScriptFileAccess
