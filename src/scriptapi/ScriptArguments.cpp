// Agent and scene arguments of script functions, and what the script runtime and the scenes ask
// of this layer about agents and the value types of the libraries above the script runtime.
#include "scriptapi/ScriptArguments.h"
#include "chore/AnimOrChore.h"
#include "core/Console.h"
#include "language/LanguageResProxy.h"
#include "meta/Meta.h"
#include "meta/MetaOperation.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptArgs.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/SceneScriptCalls.h"
#include "scriptapi/ScriptAgentCommon.h"
#include "scriptapi/ScriptApiHooks.h"

namespace {

HandleObjectInfo* GetAgentProperties(void* agent) {
    return static_cast<Agent*>(agent)->GetRuntimePropertiesHandle().GetObjectInfo();
}

bool PushValueOfTypeAbove(lua_State* L, const void* value, MetaClassDescription* type) {
    if (type == GetMetaClassDescription<LanguageResProxy>()) {
        String text;
        Meta::PerformOperation(const_cast<void*>(value), type, nullptr, eMetaOpToString, &text);
        lua_pushlstring(L, text.data(), text.size());
        return true;
    }
    if (type == GetMetaClassDescription<AnimOrChore>()) {
        const auto& reference = *static_cast<const AnimOrChore*>(value);
        // The chore wins when both resolve.
        HandleObjectInfo* record = nullptr;
        if (reference.mhAnim.GetObject() != nullptr)
            record = reference.mhAnim.GetObjectInfo();
        if (reference.mhChore.GetObject() != nullptr)
            record = reference.mhChore.GetObjectInfo();
        if (record == nullptr)
            lua_pushnil(L);
        else
            ScriptManager::RetrieveScriptObject(record, GetMetaClassDescription<HandleObjectInfo>())
                ->PushTable(L, false);
        return true;
    }
    return false;
}

bool StoreTableOfTypeAbove(lua_State* L, int index, PropertySet* set, const Symbol& key,
                           MetaClassDescription* keyType) {
    if (keyType != GetMetaClassDescription<AnimOrChore>())
        return false;
    HandleObjectInfo* record = ScriptManager::ToHandleObjectInfo(L, index);
    MetaClassDescription* recordType = record != nullptr ? record->GetTypeDescription() : nullptr;
    AnimOrChore value;
    if (recordType == GetMetaClassDescription<Animation>())
        value.SetAnimation(Handle<Animation>(record));
    else if (recordType == GetMetaClassDescription<Chore>())
        value.SetChore(Handle<Chore>(record));
    else
        return true;
    set->SetKeyValue<AnimOrChore>(key, value, true);
    return true;
}

void PushAgentTable(lua_State* L, void* agent) {
    ScriptAgentCalls::PushAgent(L, static_cast<Agent*>(agent));
}

void CallSetupAgentHooks(Agent* agent) {
    ScriptManager::CallAgentSetupCallbacks(&PushAgentTable, agent);
}

// The agent's table may stay with Lua; it no longer leads to the agent.
void ReleaseAgentScriptObject(Agent* agent) {
    ScriptObject::UnbindDeletedObject(agent);
}

void CallSceneFunction(const char* function, Scene* scene) {
    if (scene == nullptr || !ScriptManager::FunctionExists(function))
        return;
    Ptr<ScriptObject> object = GetScriptObjectForHandle(scene->GetHandle());
    ScriptManager::CallFunctionWithObjects(function, object.Get(), nullptr);
}

} // namespace

Ptr<Agent> ScriptApi::ToAgent(lua_State* L, int index) {
    if (lua_isstring(L, index))
        return Agent::FindAgent(Symbol(ScriptArgs(L).Text(index)));
    Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, index, false);
    if (object == nullptr || object->mpObject == nullptr)
        return nullptr;
    if (object->mpObjectDescription == GetMetaClassDescription<Agent>())
        return static_cast<Agent*>(object->mpObject);
    if (object->mpObjectDescription == GetMetaClassDescription<HandleObjectInfo>()) {
        auto* record = static_cast<HandleObjectInfo*>(object->mpObject);
        if (record->GetTypeDescription() == GetMetaClassDescription<Agent>())
            return static_cast<Agent*>(HandleBase(record).GetObject());
        ScriptObject::ReportTypeMismatch();
    }
    return nullptr;
}

Ptr<ScriptObject> ScriptApi::GetAgentScriptObject(Agent* agent, ScriptObject::Kind kind) {
    Ptr<ScriptObject> object = ScriptManager::RetrieveScriptObject(agent, GetMetaClassDescription<Agent>());
    if (object != nullptr)
        object->SetKind(kind);
    return object;
}

Ptr<Scene> ScriptApi::ToScene(lua_State* L, int index) {
    if (lua_isnil(L, index) || lua_isnone(L, index))
        return nullptr;
    if (lua_isstring(L, index))
        return ScriptManager::ToHandle<Scene>(L, index).GetObject();
    Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, index, false);
    if (object == nullptr || object->mpObject == nullptr)
        return nullptr;
    if (object->mpObjectDescription == GetMetaClassDescription<HandleObjectInfo>())
        return ScriptManager::ToHandle<Scene>(L, index).GetObject();
    if (object->mpObjectDescription == GetMetaClassDescription<Agent>())
        return static_cast<Agent*>(object->mpObject)->GetScene();
    return nullptr;
}

Ptr<PlaybackController> ScriptApi::ToController(lua_State* L, int index) {
    if (lua_isnil(L, index) || lua_isnone(L, index))
        return nullptr;
    Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, index, false);
    if (object == nullptr || object->mpObject == nullptr)
        return nullptr;
    if (object->mpObjectDescription == GetMetaClassDescription<PlaybackController>())
        return static_cast<PlaybackController*>(object->mpObject);
    if (object->mpObjectDescription == GetMetaClassDescription<HandleObjectInfo>()) {
        auto* record = static_cast<HandleObjectInfo*>(object->mpObject);
        if (record->GetTypeDescription() == GetMetaClassDescription<PlaybackController>())
            return static_cast<PlaybackController*>(HandleBase(record).GetObject());
        ScriptObject::ReportTypeMismatch();
    }
    return nullptr;
}

void ScriptApi::PushController(lua_State* L, PlaybackController* controller) {
    if (controller == nullptr)
        lua_pushnil(L);
    else
        ScriptManager::PushValue(L, *controller);
}

bool ScriptApi::CheckAgentName(lua_State* L, const char* function, const String& name) {
    if (name.size() <= kMaxAgentNameLength)
        return true;
    ScriptManager::LogLocated(L, ConsoleChannel::kScriptError,
                              ": %s: an agent name of %zu bytes is longer than the %zu allowed\n", function,
                              name.size(), kMaxAgentNameLength);
    return false;
}

void InstallScriptApiHooks() {
    ScriptHooks script = GetScriptHooks();
    script.mpGetAgentProperties = &GetAgentProperties;
    script.mpPushValue = &PushValueOfTypeAbove;
    script.mpStoreTable = &StoreTableOfTypeAbove;
    SetScriptHooks(script);

    SceneHooks scene = GetSceneHooks();
    scene.mpCallSetupAgentHooks = &CallSetupAgentHooks;
    scene.mpReleaseScriptObject = &ReleaseAgentScriptObject;
    scene.mpCallSceneFunction = &CallSceneFunction;
    SetSceneHooks(scene);
    InstallSceneScriptCalls();
}
