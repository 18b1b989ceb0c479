#include "script/ScriptHooks.h"

#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySetHooks.h"
#include "resources/ResourcesHooks.h"
#include "script/ScriptManager.h"

namespace {

ScriptHooks gHooks;

// The loading-progress command runs to its end now, not as a thread left for later frames.
void RunLoadingCall(const String& command) {
    const bool threadCalls = ScriptManager::AreThreadCallsOn();
    ScriptManager::SetThreadCalls(false);
    ScriptManager::Execute(command);
    ScriptManager::SetThreadCalls(threadCalls);
}

// A controller being deleted: its table stays with Lua but no longer leads to it.
void UnbindController(PlaybackController* controller) {
    Ptr<ScriptObject> object = ScriptObject::UnbindAll(controller);
    if (object == nullptr)
        return;
    ScriptObject* record = object.Get();
    object = nullptr;
    // Protected: a controller may go inside a destructor, or under a thread's script function.
    // A release that fails (the memory limit) deletes the record instead: its table's userdata
    // then leads nowhere.
    bool released = false;
    if (lua_State* main = ScriptManager::GetState(); main != nullptr && record->mTableRef >= 0) {
        ScriptManager::ProtectedCall(main, [&](lua_State* L) {
            record->ReleaseToLua(L, false);
            released = true;
        });
    }
    if (!released)
        delete record;
}

// A key's value scripts hold by address is going: its tables lead nowhere from now on.
void UnbindKeyValue(void* value, MetaClassDescription* type) {
    ScriptObject::UnbindDeletedObject(ScriptObject::BindingAddress(value, type));
}

} // namespace

const ScriptHooks& GetScriptHooks() {
    return gHooks;
}

void SetScriptHooks(const ScriptHooks& hooks) {
    gHooks = hooks;
}

void InstallScriptHooks() {
    PlaybackHooks playback = GetPlaybackHooks();
    playback.mpUnbindScriptObject = &UnbindController;
    SetPlaybackHooks(playback);

    PropertySetHooks propertySet = GetPropertySetHooks();
    propertySet.mpUnbindValue = &UnbindKeyValue;
    SetPropertySetHooks(propertySet);

    ResourcesHooks resources = GetResourcesHooks();
    resources.mpRunLoadingCall = &RunLoadingCall;
    SetResourcesHooks(resources);

    luaL_setloadfilehook(&ScriptManager::LuaLoadFile);
    luaL_setfopenhook(&ScriptManager::OpenLuaFile);
    // The collection pacing measures from the program's start.
    ScriptManager::ResetPacingStamp();
}
