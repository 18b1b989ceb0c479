// The resource family: names to cache records, new resource files, preloading, unloading,
// reverting, saving, deleting and pinning cached resources, and the cache's manifest.
#include "app/GameEngine.h"
#include "containers/Set.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"
#include "resources/HandleBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "resources/ResourcesHooks.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFileAccess.h"
#include "scriptapi/ScriptFrame.h"

namespace {

// A resource argument: a name (the cache record of that name, made on first use, of the type
// its extension names; a record of another type gives none) or a resource's engine object. An
// engine object of anything else is a type mismatch, reported; other values give none.
HandleBase ToResourceHandle(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE) {
        if (!lua_isstring(L, index))
            return HandleBase();
        // A name the cache cannot make a record of comes back as the shared null record.
        HandleBase handle = ScriptManager::ToHandle(L, index);
        return handle.GetObjectInfo() != ObjCacheMgr::GetNullObjectInfo() ? handle : HandleBase();
    }
    Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, index, false);
    if (object == nullptr || object->mpObject == nullptr)
        return HandleBase();
    if (object->mpObjectDescription != GetMetaClassDescription<HandleObjectInfo>()) {
        ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, ": ScriptObject is not of requested type.\n");
        return HandleBase();
    }
    return HandleBase(static_cast<HandleObjectInfo*>(object->mpObject));
}

// Loads the resource's dependencies now; a failure is written with the record's name.
void PreloadDependencies(HandleBase& handle) {
    if (Meta::PerformOperation(&handle, GetMetaClassDescription<HandleBase>(), nullptr, eMetaOpLoadDependencies,
                               nullptr) != eMetaOp_Fail)
        return;
    String name;
    Meta::PerformOperation(&handle, GetMetaClassDescription<HandleBase>(), nullptr, eMetaOpGetObjectName, &name);
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "\"%s\": Failed to load all dependant resources.\n", name.c_str());
}

// Load and PreLoad: the resource's engine object, or nil with a located line when it exists
// nowhere. Nothing is loaded by Load itself: the cache loads on first use.
int NameToResource(lua_State* L, bool preload) {
    if (lua_type(L, 1) == LUA_TTABLE) {
        Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, 1, false);
        if (object == nullptr)
            return lua_gettop(L);
        lua_settop(L, 0);
        object->PushTable(L, false);
        return 1;
    }
    if (!lua_isstring(L, 1)) {
        lua_settop(L, 0);
        lua_pushnil(L);
        return 1;
    }
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    HandleBase handle;
    if (ScriptFileAccess::CheckName(L, preload ? "PreLoad" : "Load", name, false) && cache != nullptr) {
        const ScriptFileAccess::StorageAccess access;
        MetaClassDescription* type = MetaClassDescription::FindByExtension(name.Extension().c_str());
        handle = HandleBase(cache->FindOrAddObjectInfo(name, type));
        if (handle.GetObjectInfo() != ObjCacheMgr::GetNullObjectInfo() && handle.ObjectExists()) {
            if (preload)
                PreloadDependencies(handle);
        } else {
            ScriptManager::LogLocated(
                L, nullptr, preload ? ": Failed to preload \"%s\"\n" : ": Failed to load \"%s\"\n", name.c_str());
            handle = HandleBase();
        }
    }
    Ptr<ScriptObject> object = handle.GetObjectInfo() != nullptr ? GetScriptObjectForHandle(handle) : nullptr;
    if (object == nullptr || object->PushTable(L, false) == 0)
        lua_pushnil(L);
    return 1;
}

bool CreateResource(lua_State* L, String name, bool cacheOnly) {
    name.ToBackslashes();
    const String fileName = name.FileName();
    const String folder = name.FilePath();
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileName.empty() || fileSystem == nullptr || !ScriptFileAccess::CheckName(L, "Create", name, true))
        return false;
    // New files go where scripts may write, the user folder, whatever the flag says: a script
    // never writes into the installed game. Only a folder that is there can hold the file
    // already, so a cached object makes none.
    FileSys_Directory* directory = nullptr;
    String diskName = fileName;
    if (cacheOnly)
        directory = ScriptFileAccess::FindWriteDirectory(name, &diskName);
    else if (!ScriptFileAccess::WriteDirectory(L, "Create", name, &directory, &diskName))
        return false;
    if (directory != nullptr && (directory == fileSystem->GetDirectory(FileSysBase::kRootUser) ||
                                 directory == fileSystem->GetDirectory(FileSysBase::kRootGameData)))
        fileSystem->SetCurrentDirectory(directory);
    const String fullName = folder.empty() && directory != nullptr ? directory->GetPath() + fileName : name;
    bool exists = false;
    if (directory != nullptr) {
        exists = !directory->FindFirstFile(diskName).empty();
        directory->EndFind();
    }
    // A cached record of the name is there already too: the new object would have no record.
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cacheOnly && cache != nullptr && cache->ExistObject(fileName))
        exists = true;
    if (exists) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "File \"%s\" already exists!\n",
                   fullName.c_str());
        return false;
    }
    MetaClassDescription* type = MetaClassDescription::FindByExtension(fileName.Extension().c_str());
    if (type == nullptr || (cacheOnly && cache == nullptr))
        return false;
    void* object = type->New();
    if (object == nullptr)
        return false;
    String objectName = fileName;
    Meta::PerformOperation(object, type, nullptr, eMetaOpSetObjectName, &objectName);
    if (cacheOnly) {
        Ptr<HandleObjectInfo> record = cache->AddCachedObject(fileName, object, type);
        if (record == nullptr || record->GetObject() != object) {
            type->Delete(object);
            return false;
        }
        return true;
    }
    String written;
    const bool created = ScriptFileAccess::WriteNewObject(object, type, directory->GetPath() + diskName, &written);
    type->Delete(object);
    if (created)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "Created: \"%s\"\n", written.c_str());
    return created;
}

int Create(lua_State* L) {
    const ScriptArgs args(L);
    const String name = args.Text(1);
    // The in-user-folder flag (argument 2) changes nothing: every new file goes there.
    const bool cacheOnly = args.Count() == 3 && args.Bool(3);
    lua_settop(L, 0);
    const bool created = CreateResource(L, name, cacheOnly);
    lua_pushboolean(L, created ? 1 : 0);
    return 1;
}

int ResourceExists(lua_State* L) {
    bool exists = false;
    if (lua_type(L, 1) == LUA_TTABLE) {
        exists = ScriptManager::ToScriptObject(L, 1, false) != nullptr;
    } else if (lua_isstring(L, 1)) {
        ObjCacheMgr* cache = ObjCacheMgr::Get();
        exists = cache != nullptr && cache->ExistObject(ScriptArgs(L).Text(1));
    }
    lua_settop(L, 0);
    lua_pushboolean(L, exists ? 1 : 0);
    return 1;
}

int Load(lua_State* L) {
    return NameToResource(L, false);
}

int PreLoad(lua_State* L) {
    return NameToResource(L, true);
}

int UnloadAll(lua_State* L) {
    lua_settop(L, 0);
    if (ObjCacheMgr* cache = ObjCacheMgr::Get())
        cache->FlushCache();
    return 0;
}

int Unload(lua_State* L) {
    HandleBase handle = ToResourceHandle(L, 1);
    lua_settop(L, 0);
    if (HandleObjectInfo* record = handle.GetObjectInfo())
        record->Unload();
    return 0;
}

int ResourceSetNonPurgable(lua_State* L) {
    HandleBase handle = ToResourceHandle(L, 1);
    const bool persistent = ScriptArgs(L).Bool(2);
    lua_settop(L, 0);
    if (HandleObjectInfo* record = handle.GetObjectInfo())
        record->SetPersistent(persistent);
    return 0;
}

// True only when the object can be had after the reload: a failed reload is a failure.
int Revert(lua_State* L) {
    HandleBase handle = ToResourceHandle(L, 1);
    const String fileName = ScriptArgs(L).Count() == 2 ? ScriptArgs(L).Text(2) : String();
    lua_settop(L, 0);
    bool reverted = false;
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record != nullptr && ScriptFileAccess::CheckName(L, "Revert", fileName, false)) {
        const ScriptFileAccess::StorageAccess access;
        record->Reload(fileName);
        reverted = handle.GetObject() != nullptr;
    }
    lua_pushboolean(L, reverted ? 1 : 0);
    return 1;
}

// The record's file, when some folder holds it, must be one scripts may write.
bool MaySaveOver(lua_State* L, HandleObjectInfo* record) {
    const ResourcesHooks& hooks = GetResourcesHooks();
    FileSysBase* fileSystem = FileSysBase::Get();
    // The preferences are written by the application, to the user's own file.
    if (fileSystem == nullptr || (hooks.mpGetPrefsRecord != nullptr && hooks.mpGetPrefsRecord() == record))
        return true;
    FileSys_Directory* holder = fileSystem->FindDirectoryForFile(record->GetObjectName());
    if (holder == nullptr || fileSystem->IsScriptWritableDirectory(holder))
        return true;
    ScriptManager::LogLocated(L, ConsoleChannel::kScriptError,
                              ": Save: \"%s\": only files of the user folder can be written\n",
                              record->GetObjectName().c_str());
    return false;
}

int Save(lua_State* L) {
    HandleBase handle = ToResourceHandle(L, 1);
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr) {
        const String name = ScriptArgs(L).Text(1);
        lua_settop(L, 0);
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Save - can't find %s\n", name.c_str());
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_settop(L, 0);
    bool saved = false;
    if (MaySaveOver(L, record)) {
        const ScriptFileAccess::StorageAccess access;
        saved = record->QuickSave();
    }
    lua_pushboolean(L, saved ? 1 : 0);
    return 1;
}

int SavePrefs(lua_State* L) {
    bool saved = false;
    {
        const ScriptFileAccess::StorageAccess access;
        saved = GameEngine::SaveGamePrefs();
    }
    lua_pushboolean(L, saved ? 1 : 0);
    return lua_gettop(L);
}

int ResourceSetLoadingCall(lua_State* L) {
    const String command = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    ObjCacheMgr::SetLoadingCall(command);
    return 0;
}

// The record leaves the cache; false only when its file was there and could not be deleted
// (or scripts may not delete it).
int ResourceDelete(lua_State* L) {
    HandleBase handle = ToResourceHandle(L, 1);
    lua_settop(L, 0);
    HandleObjectInfo* record = handle.GetObjectInfo();
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (record == nullptr || cache == nullptr) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const String name = record->GetObjectName();
    record->Unload();
    if (Ptr<ScriptObject> bound = ScriptManager::FindScriptObject(record))
        bound->SetObject(nullptr, nullptr);
    record->SetPersistent(false);
    cache->FlushCachedObject(record);
    handle = HandleBase();
    const bool deleted = ScriptFileAccess::DeleteFile(L, "ResourceDelete", name);
    lua_pushboolean(L, deleted ? 1 : 0);
    return 1;
}

int ResourceGetName(lua_State* L) {
    String name;
    if (lua_type(L, 1) == LUA_TTABLE) {
        Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, 1, false);
        if (object != nullptr && object->mpObject != nullptr &&
            object->mpObjectDescription == GetMetaClassDescription<HandleObjectInfo>())
            name = static_cast<HandleObjectInfo*>(object->mpObject)->GetObjectName();
    }
    lua_settop(L, 0);
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// The names of every cache record, written where scripts may write.
int ResourceSaveManifest(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    FileSys_Directory* directory = nullptr;
    String fileName;
    if (cache == nullptr || !ScriptFileAccess::WriteDirectory(L, "ResourceSaveManifest", name, &directory, &fileName))
        return 0;
    Set<String> names;
    cache->CollectCachedObjects(names, nullptr);
    String written;
    ScriptFileAccess::WriteNewObject(&names, GetMetaClassDescription<Set<String>>(), directory->GetPath() + fileName,
                                     &written);
    return 0;
}

int ResourceLoadManifest(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    FileSysBase* fileSystem = FileSysBase::Get();
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (fileSystem == nullptr || cache == nullptr || name.empty() ||
        !ScriptFileAccess::CheckName(L, "ResourceLoadManifest", name, false))
        return 0;
    Set<String> names;
    {
        fileSystem->SetCurrentDirectoryByIndex(FileSysBase::kRootGameData);
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eModeRead))
            return 0;
        // A damaged manifest preloads nothing rather than part of a list.
        if (Meta::PerformSerialize(&names, GetMetaClassDescription<Set<String>>(), nullptr, stream) == eMetaOp_Fail ||
            stream.HasFailed())
            return 0;
    }
    for (const String& entry : names) {
        MetaClassDescription* type = MetaClassDescription::FindByExtension(entry.Extension().c_str());
        HandleBase handle(cache->FindOrAddObjectInfo(entry, type));
        if (handle.ObjectExists())
            PreloadDependencies(handle);
    }
    return 0;
}

int ResourcePurge(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

int ResourcePurgeUnreferencedObjects(lua_State* L) {
    return lua_gettop(L);
}

int ResourcePurgeToCeiling(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

} // namespace

void RegisterResourceFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"Create", &Create},
        {"ResourceExists", &ResourceExists},
        {"Load", &Load},
        {"PreLoad", &PreLoad},
        {"UnloadAll", &UnloadAll},
        {"Unload", &Unload},
        {"ResourceSetNonPurgable", &ResourceSetNonPurgable},
        {"Revert", &Revert},
        {"Save", &Save},
        {"SavePrefs", &SavePrefs},
        {"ResourceSetLoadingCall", &ResourceSetLoadingCall},
        {"ResourceDelete", &ResourceDelete},
        {"ResourceGetName", &ResourceGetName},
        {"ResourceSaveManifest", &ResourceSaveManifest},
        {"ResourceLoadManifest", &ResourceLoadManifest},
        {"ResourcePurge", &ResourcePurge},
        {"ResourcePurgeUnreferencedObjects", &ResourcePurgeUnreferencedObjects},
        {"ResourcePurgeToCeiling", &ResourcePurgeToCeiling},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eResource, kFunctions);
}
