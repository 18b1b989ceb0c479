#include "scriptapi/ScriptFileAccess.h"

#include "app/GameEngine.h"
#include "core/ConsoleChannels.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/PlatformPath.h"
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

FileSys_Directory* FindWriteDirectory(const String& name, String* diskName) {
    FileSysBase* fileSystem = FileSysBase::Get();
    std::string diskPath;
    String why;
    if (fileSystem == nullptr || !fileSystem->ResolveScriptPath(name, FileSysBase::eScriptPathWrite, &diskPath, &why))
        return nullptr;
    *diskName = String(PlatformPath::FileNamePart(diskPath));
    return fileSystem->CreateDirectory(String(PlatformPath::FolderPart(diskPath)));
}

bool WriteDirectory(lua_State* L, const char* function, const String& name, FileSys_Directory** directory,
                    String* diskName) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || FilePart(name).empty() || !CheckName(L, function, name, true))
        return false;
    std::string diskPath;
    String why;
    if (!fileSystem->ResolveScriptPath(name, FileSysBase::eScriptPathWrite, &diskPath, &why)) {
        // A checked name stays below the root, so its missing folders may be made there.
        const std::string root = fileSystem->GetScriptWriteRoot();
        if (root.empty()) {
            RefuseScriptName(L, function, name, why.c_str());
            return false;
        }
        const std::string relative = PlatformPath::ToDiskSeparators(std::string_view(name.data(), name.size()));
        if (!fileSystem->MakeParentFolders(String(root + "/" + relative)))
            return false;
        if (!fileSystem->ResolveScriptPath(name, FileSysBase::eScriptPathWrite, &diskPath, &why)) {
            RefuseScriptName(L, function, name, why.c_str());
            return false;
        }
    }
    *diskName = String(PlatformPath::FileNamePart(diskPath));
    *directory = fileSystem->CreateDirectory(String(PlatformPath::FolderPart(diskPath)));
    if (*directory == nullptr) {
        RefuseScriptName(L, function, name, "its folder is not mounted");
        return false;
    }
    return true;
}

bool WriteNewObject(void* object, MetaClassDescription* type, const String& path, String* written) {
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eModeWrite))
        return false;
    if (Meta::PerformSerialize(object, type, nullptr, stream) == eMetaOp_Fail || stream.HasFailed()) {
        stream.Abandon();
        return false;
    }
    *written = stream.GetFullName();
    return stream.Close();
}

bool CreateNewFile(lua_State* L, const char* function, const String& requested, const char* defaultFolder, void* object,
                   MetaClassDescription* type, String* written) {
    // The extension goes on the file name: a '.' in a folder name is no extension.
    String fileName = requested.FileName();
    if (fileName.empty())
        return false;
    fileName.SetExtension(type->mpExt);
    const String folder = requested.FilePath();
    const String relative = (folder.empty() ? String(defaultFolder) : folder) + fileName;
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* directory = nullptr;
    String diskName;
    if (fileSystem == nullptr || !WriteDirectory(L, function, relative, &directory, &diskName))
        return false;
    // The file where it would be written, not anywhere on the search path.
    const bool exists = !directory->FindFirstFile(diskName).empty();
    directory->EndFind();
    if (exists)
        return false;
    fileSystem->SetCurrentDirectory(directory);
    return WriteNewObject(object, type, directory->GetPath() + diskName, written);
}

bool CheckWriteTarget(lua_State* L, const char* function, FileSys_Directory* holder, const String& name) {
    FileSysBase* fileSystem = FileSysBase::Get();
    String why;
    if (fileSystem == nullptr || fileSystem->CheckScriptWriteTarget(holder, name, &why))
        return fileSystem != nullptr;
    RefuseScriptName(L, function, name, why.c_str());
    return false;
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
    if (!fileSystem->IsScriptWritableDirectory(holder)) {
        RefuseScriptName(L, function, name, "only files of the user folder can be changed");
        return nullptr;
    }
    return CheckWriteTarget(L, function, holder, name) ? holder : nullptr;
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
