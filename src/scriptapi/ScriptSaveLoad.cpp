// The save family: saves under a name or the next free number, the pending load or new game,
// a save's image and the run-time property sets, and emptying the user folder.
#include "containers/Set.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFileAccess.h"
#include "scriptapi/ScriptFrame.h"
#include "services/SaveGame.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kNumberSeparator[] = " - ";

int SaveLoadNoEffect(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

int SaveLoadKeepArguments(lua_State* L) {
    return lua_gettop(L);
}

// The with-image flag: true unless a second argument says otherwise.
bool SaveWithImage(const ScriptArgs& args) {
    return args.Count() == 2 ? args.Bool(2) : true;
}

int SaveLoadRemoveUserFiles(lua_State* L) {
    lua_settop(L, 0);
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* user = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootUser) : nullptr;
    if (user == nullptr)
        return 0;
    const ScriptFileAccess::StorageAccess access;
    Set<String> names;
    user->CollectFileNames(names, String("*.*"));
    for (const String& name : names)
        user->DeleteFile(name);
    return 0;
}

int SaveLoadHasAvailableSpace(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, 1);
    return 1;
}

int SaveLoadCreateBanner(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    return 1;
}

int SaveGameByName(lua_State* L) {
    const ScriptArgs args(L);
    String name = ScriptFileAccess::FilePart(args.Text(1));
    const bool withImage = SaveWithImage(args);
    lua_settop(L, 0);
    bool saved = false;
    if (!name.empty() && ScriptFileAccess::CheckName(L, "SaveGame", name, true)) {
        if (FileSysBase* fileSystem = FileSysBase::Get())
            fileSystem->SetCurrentDirectoryByIndex(FileSysBase::kRootUser);
        name.SetExtension(SaveGame::kSaveExtension);
        saved = SaveGame::Save(name, withImage);
    }
    if (saved)
        lua_pushlstring(L, name.data(), name.size());
    else
        lua_pushnil(L);
    return 1;
}

// The number a save's name carries after its last " - ", read as atoi reads it (0 without
// digits), held to what the next number can be formatted from.
int SaveNumber(const String& fileName) {
    const std::size_t at = fileName.rfind(kNumberSeparator);
    const char* text = fileName.c_str() + (at == String::npos ? 0 : at + sizeof(kNumberSeparator) - 1);
    const long number = std::strtol(text, nullptr, 10);
    if (number < 0)
        return 0;
    return number >= INT_MAX ? INT_MAX - 1 : static_cast<int>(number);
}

// "<base> - NN.save" one above the highest number of the user folder's saves whose names
// contain the base; empty when the base is refused or there is no user folder.
String NextSaveName(lua_State* L, const String& name) {
    String base = ScriptFileAccess::FilePart(name);
    base.RemoveExtension();
    const std::size_t cut = base.find(kNumberSeparator);
    if (cut != String::npos)
        base = String(base.substr(0, cut).c_str());
    if (base.empty() || !ScriptFileAccess::CheckName(L, "SaveGameIncremental", base, true))
        return String();
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* user = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootUser) : nullptr;
    if (user == nullptr)
        return String();
    fileSystem->SetCurrentDirectory(user);
    Set<String> found;
    user->CollectFileNames(found, "*" + base + "*." + SaveGame::kSaveExtension);
    int highest = 0;
    for (const String& fileName : found) {
        const int number = SaveNumber(fileName);
        if (number > highest)
            highest = number;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02d", highest + 1);
    return base + kNumberSeparator + number + "." + SaveGame::kSaveExtension;
}

// The name written, or "" when nothing was: a failed save is not reported as a save.
int SaveGameIncremental(lua_State* L) {
    const ScriptArgs args(L);
    const String name = args.Text(1);
    const bool withImage = SaveWithImage(args);
    lua_settop(L, 0);
    String written;
    if (!name.empty()) {
        const ScriptFileAccess::StorageAccess access;
        written = NextSaveName(L, name);
        if (!written.empty() && !SaveGame::Save(written, withImage))
            written = String();
    }
    lua_pushlstring(L, written.data(), written.size());
    return 1;
}

int LoadGame(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    if (!name.empty() && ScriptFileAccess::CheckName(L, "LoadGame", name, false))
        SaveGame::RequestLoad(name);
    return 0;
}

// The empty name cancels a pending load.
int NewGame(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    if (name.empty() || ScriptFileAccess::CheckName(L, "NewGame", name, false))
        SaveGame::SetPendingLoad(name);
    return 0;
}

int CacheSaveGameImage(lua_State* L) {
    SaveGame::CacheSaveGameImage();
    return lua_gettop(L);
}

int GetSaveGameImage(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    Handle<Z4Texture> image;
    if (!name.empty() && ScriptFileAccess::CheckName(L, "GetSaveGameImage", name, false))
        image = SaveGame::GetSaveGameImage(name);
    if (image.GetObject() == nullptr || ScriptObject::PushForHandle(L, image, ScriptObject::TextureHandle) == 0)
        lua_pushnil(L);
    return 1;
}

int SaveLoadClearRuntimeProperties(lua_State* L) {
    SaveGame::ClearRuntimeProperties(false);
    return lua_gettop(L);
}

int SaveLoadGetRuntimeProperties(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    const Handle<PropertySet> set = name.empty() ? Handle<PropertySet>() : FindOrCreatePropertySet(name);
    if (set.GetObject() == nullptr || ScriptObject::PushForHandle(L, set, ScriptObject::PropertySetHandle) == 0)
        lua_pushnil(L);
    return 1;
}

int SaveLoadGetSystemWriteOpUnderwayMessage(lua_State* L) {
    lua_settop(L, 0);
    lua_pushliteral(L, "");
    return 1;
}

} // namespace

void RegisterSaveLoadFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"SaveLoadPreSave", &SaveLoadNoEffect},
        {"SaveLoadPostSave", &SaveLoadNoEffect},
        {"SaveLoadRemoveUserFiles", &SaveLoadRemoveUserFiles},
        {"SaveLoadHasAvailableSpace", &SaveLoadHasAvailableSpace},
        {"SaveLoadCreateBanner", &SaveLoadCreateBanner},
        {"SaveGame", &SaveGameByName},
        {"SaveGameIncremental", &SaveGameIncremental},
        {"LoadGame", &LoadGame},
        {"NewGame", &NewGame},
        {"CacheSaveGameImage", &CacheSaveGameImage},
        {"GetSaveGameImage", &GetSaveGameImage},
        {"SaveLoadClearRuntimeProperties", &SaveLoadClearRuntimeProperties},
        {"SaveLoadGetRuntimeProperties", &SaveLoadGetRuntimeProperties},
        {"SaveLoadSetSaveDisplayName", &SaveLoadKeepArguments},
        {"SaveLoadGetSystemWriteOpUnderwayMessage", &SaveLoadGetSystemWriteOpUnderwayMessage},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eSaveLoad, kFunctions);
}
