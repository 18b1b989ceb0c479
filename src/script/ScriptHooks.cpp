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
    if (object->mTableRef >= 0 && ScriptManager::GetState() != nullptr) {
        ScriptObject* released = object.Get();
        object = nullptr;
        released->ReleaseToLua(ScriptManager::GetState(), false);
    } else {
        ScriptObject* unused = object.Get();
        object = nullptr;
        delete unused;
    }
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
