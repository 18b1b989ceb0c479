// The file family: the roots' paths, completing and finding names, existence tests, deleting,
// copying and access changes within the user folder, the file-name helpers, and the scripts'
// own working folder.
#include "core/Console.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFileAccess.h"
#include "scriptapi/ScriptFrame.h"

namespace {

// SetFileAccess's flags: bit 0 makes the file writable.
constexpr int kAccessWritable = 1;
constexpr int kAccessReadOnly = 2;

void PushFileText(lua_State* L, const String& text) {
    lua_pushlstring(L, text.data(), text.size());
}

// A found name, or nil for none.
void PushFoundFile(lua_State* L, const String& name) {
    if (name.empty())
        lua_pushnil(L);
    else
        PushFileText(L, name);
}

int FileCompleteName(lua_State* L) {
    String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem != nullptr && !name.empty() && ScriptFileAccess::CheckName(L, "FileCompleteName", name, false))
        fileSystem->CanResolvePath(&name);
    PushFileText(L, name);
    return 1;
}

int FileFindFirst(lua_State* L) {
    const ScriptArgs args(L);
    const String pattern = args.Text(1);
    const String folder = args.Text(2);
    lua_settop(L, 0);
    String found;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem != nullptr && ScriptFileAccess::CheckName(L, "FileFindFirst", pattern, false)) {
        const ScriptFileAccess::StorageAccess access;
        fileSystem->SetCurrentDirectoryByIndex(FileSysBase::kRootGameData);
        fileSystem->SetCurrentDirectoryByPath(folder);
        found = fileSystem->FindFirstFile(pattern);
    }
    PushFoundFile(L, found);
    return 1;
}

int FileFindNext(lua_State* L) {
    const String pattern = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    String found;
    if (FileSysBase* fileSystem = FileSysBase::Get()) {
        const ScriptFileAccess::StorageAccess access;
        found = fileSystem->FindNextFile(pattern);
    }
    PushFoundFile(L, found);
    return 1;
}

// Only the file part counts; a script file may be there in its enciphered form.
int FileExists(lua_State* L) {
    String name = ScriptFileAccess::FilePart(ScriptArgs(L).Text(1));
    lua_settop(L, 0);
    bool exists = false;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem != nullptr && !name.empty() && ScriptFileAccess::CheckName(L, "FileExists", name, false)) {
        const ScriptFileAccess::StorageAccess access;
        exists = fileSystem->FileExists(name);
        if (!exists && name.Extension().EqualsNoCase(String("lua")))
            exists = fileSystem->FileExists(name.SetExtension("lenc"));
    }
    lua_pushboolean(L, exists ? 1 : 0);
    return 1;
}

// From the scripts' working folder (inside the install tree), not the engine's search path.
int FileExistsGlobal(lua_State* L) {
    const String path = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    bool exists = false;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem != nullptr && !path.empty() && ScriptFileAccess::CheckName(L, "FileExistsGlobal", path, false))
        exists = fileSystem->ScriptWorkingPathExists(path);
    lua_pushboolean(L, exists ? 1 : 0);
    return 1;
}

int FileDelete(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    if (!name.empty())
        ScriptFileAccess::DeleteFile(L, "FileDelete", name);
    return 0;
}

int FileIsLastErrorCorruptSaveFile(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    return 1;
}

int FileClearLastErrorCorruptSaveFile(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

int PushRootFolderPath(lua_State* L, int root) {
    lua_settop(L, 0);
    FileSysBase* fileSystem = FileSysBase::Get();
    PushFileText(L, fileSystem != nullptr ? fileSystem->GetDirectoryPath(root) : String());
    return 1;
}

int FileGetHomeDirectory(lua_State* L) {
    return PushRootFolderPath(L, FileSysBase::kRootGameData);
}

int FileGetProjectDirectory(lua_State* L) {
    return PushRootFolderPath(L, FileSysBase::kRootProject);
}

int FileGetUserDirectory(lua_State* L) {
    const ScriptFileAccess::StorageAccess access;
    return PushRootFolderPath(L, FileSysBase::kRootUser);
}

int FileGetWorkingDirectory(lua_State* L) {
    lua_settop(L, 0);
    FileSysBase* fileSystem = FileSysBase::Get();
    PushFileText(L, fileSystem != nullptr ? fileSystem->GetCurrentDirectoryPath() : String());
    return 1;
}

int FileGetFileName(lua_State* L) {
    const String name = ScriptFileAccess::FilePart(ScriptArgs(L).Text(1));
    lua_settop(L, 0);
    PushFileText(L, name);
    return 1;
}

int FileSetExtention(lua_State* L) {
    const ScriptArgs args(L);
    String name = args.Text(1);
    const String extension = args.Text(2);
    lua_settop(L, 0);
    PushFileText(L, name.SetExtension(extension.c_str()));
    return 1;
}

int FileStripExtention(lua_State* L) {
    String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    PushFileText(L, name.RemoveExtension());
    return 1;
}

// The copy lands beside the source, so both must be in a folder scripts may write.
int FileCopy(lua_State* L) {
    const ScriptArgs args(L);
    const String source = args.Text(1);
    const String destination = args.Text(2);
    lua_settop(L, 0);
    if (source.empty() || destination.empty() || !ScriptFileAccess::CheckName(L, "FileCopy", destination, true))
        return 0;
    const ScriptFileAccess::StorageAccess access;
    bool held = false;
    FileSys_Directory* holder = ScriptFileAccess::WritableHolder(L, "FileCopy", source, &held);
    if (holder != nullptr && ScriptFileAccess::CheckWriteTarget(L, "FileCopy", holder, destination))
        ScriptFileAccess::CopyFile(holder, source, destination);
    return 0;
}

void SetScriptFileAccess(lua_State* L, const char* function, int access) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    const ScriptFileAccess::StorageAccess storage;
    bool held = false;
    if (FileSys_Directory* holder = ScriptFileAccess::WritableHolder(L, function, name, &held))
        ScriptFileAccess::SetFileAccess(holder, name, access);
}

int FileMakeWriteable(lua_State* L) {
    SetScriptFileAccess(L, "FileMakeWriteable", kAccessWritable);
    return 0;
}

int FileMakeReadOnly(lua_State* L) {
    SetScriptFileAccess(L, "FileMakeReadOnly", kAccessReadOnly);
    return 0;
}

// The process's working folder never changes: scripts get a working folder of their own, which
// only enters folders of the install tree.
int FileSetCWD(lua_State* L) {
    const String path = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    FileSysBase* fileSystem = FileSysBase::Get();
    String why;
    if (fileSystem != nullptr && fileSystem->SetScriptWorkingFolder(path, &why))
        return 0;
    String doubled;
    for (char c : std::string_view(path.data(), path.size())) {
        doubled += c;
        if (c == '\\')
            doubled += c;
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "Unable to set current working directory to %s\n", doubled.c_str());
    return 0;
}

} // namespace

void RegisterFileFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"FileCompleteName", &FileCompleteName},
        {"FileFindFirst", &FileFindFirst},
        {"FileFindNext", &FileFindNext},
        {"FileExists", &FileExists},
        {"FileExistsGlobal", &FileExistsGlobal},
        {"FileDelete", &FileDelete},
        {"FileIsLastErrorCorruptSaveFile", &FileIsLastErrorCorruptSaveFile},
        {"FileClearLastErrorCorruptSaveFile", &FileClearLastErrorCorruptSaveFile},
        {"FileGetHomeDirectory", &FileGetHomeDirectory},
        {"FileGetProjectDirectory", &FileGetProjectDirectory},
        {"FileGetUserDirectory", &FileGetUserDirectory},
        {"FileGetWorkingDirectory", &FileGetWorkingDirectory},
        {"FileGetFileName", &FileGetFileName},
        {"FileSetExtention", &FileSetExtention},
        {"FileStripExtention", &FileStripExtention},
        {"FileCopy", &FileCopy},
        {"FileMakeWriteable", &FileMakeWriteable},
        {"FileMakeReadOnly", &FileMakeReadOnly},
        {"FileSetCWD", &FileSetCWD},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eFile, kFunctions);
}
