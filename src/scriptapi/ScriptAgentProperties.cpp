// The agent family's property sets: the runtime set, the scene record's set, the class sets,
// and copying or removing groups of keys.
#include "containers/Set.h"
#include "core/Console.h"
#include "core/Symbol.h"
#include "propertyset/PropertySet.h"
#include "scene/Agent.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptAgentCommon.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <vector>

using namespace ScriptAgentCalls;

namespace {

constexpr const char kGameSelectableKey[] = "Game Selectable";

void PropertyPushSet(lua_State* L, const HandleBase& handle) {
    if (ScriptObject::PushForHandle(L, handle, ScriptObject::PropertySetHandle) == 0)
        lua_pushnil(L);
}

int AgentGetProperties(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (agent)
        PropertyPushSet(L, agent->GetRuntimePropertiesHandle());
    else
        lua_pushnil(L);
    return 1;
}

int AgentGetSceneProperties(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (agent)
        PropertyPushSet(L, agent->GetSceneProperties());
    else
        lua_pushnil(L);
    return 1;
}

void PropertyPushClassSets(lua_State* L, void* data) {
    const auto& sets = *static_cast<const Set<Handle<PropertySet>>*>(data);
    luaL_checkstack(L, static_cast<int>(sets.size()), "results");
    // Descending name order: the last set first.
    for (auto set = sets.rbegin(); set != sets.rend(); ++set)
        PropertyPushSet(L, *set);
}

int AgentGetClassProperties(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (!agent) {
        lua_pushnil(L);
        return 1;
    }
    Set<Handle<PropertySet>> sets;
    agent->GetClassProperties(sets);
    return PushResultsProtected(L, &PropertyPushClassSets, &sets);
}

// The report flag is read only from a third argument.
int AgentGetProperty(lua_State* L) {
    const ScriptArgs args(L);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Symbol key(args.Text(2));
    const bool report = args.Count() > 2 ? args.Bool(3) : true;
    lua_settop(L, 0);
    if (agent)
        ScriptManager::GetPropertyValue(L, agent->GetRuntimePropertiesHandle(), key, report);
    else
        lua_pushnil(L);
    return 1;
}

int AgentHasProperty(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Symbol key(ScriptArgs(L).Text(2));
    lua_settop(L, 0);
    PropertySet* runtime = agent ? agent->GetRuntimeProperties() : nullptr;
    lua_pushboolean(L, runtime != nullptr && runtime->ExistKey(key, true) ? 1 : 0);
    return 1;
}

// The key of the agent's runtime set (or scene set) named by the text at argument 2, or the
// fixed key, takes the value at valueIndex; that value is read from its stack slot, so the
// stack is cleared only afterwards.
int PropertyStoreArgument(lua_State* L, bool sceneSet, const char* fixedKey, int valueIndex) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Symbol key(fixedKey != nullptr ? String(fixedKey) : ScriptArgs(L).Text(2));
    if (agent) {
        ScriptManager::SetPropertyValue(L, sceneSet ? agent->GetSceneProperties() : agent->GetRuntimePropertiesHandle(),
                                        key, valueIndex, fixedKey != nullptr ? 0 : 2);
    }
    lua_settop(L, 0);
    return 0;
}

int AgentSetProperty(lua_State* L) {
    return PropertyStoreArgument(L, false, nullptr, 3);
}

int AgentSetSceneProperty(lua_State* L) {
    return PropertyStoreArgument(L, true, nullptr, 3);
}

// The value is stored as the script gives it, converted by the key's type.
int AgentSetSelectable(lua_State* L) {
    return PropertyStoreArgument(L, false, kGameSelectableKey, 2);
}

int AgentIsParentProperty(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Handle<PropertySet> set = ScriptManager::ToHandle<PropertySet>(L, 2);
    lua_settop(L, 0);
    PropertySet* runtime = agent ? agent->GetRuntimeProperties() : nullptr;
    const bool parent = runtime != nullptr && IsHandlePresent(set) && runtime->IsParent(set, true);
    lua_pushboolean(L, parent ? 1 : 0);
    return 1;
}

// The keys of the from set, its parents' included.
std::vector<Symbol> PropertyKeyList(PropertySet& from) {
    Set<Symbol> keys;
    from.GetKeys(keys, true);
    return std::vector<Symbol>(keys.begin(), keys.end());
}

// Gives the destination source's value of the key, with its type; nothing when source has
// none. The value is copied first: the record it comes from may be the one it goes to.
void PropertyCopyKey(PropertySet& destination, PropertySet& source, const Symbol& key) {
    if (source.GetKeyValuePtr(key, true) == nullptr)
        return;
    PropertySet::KeyInfo* from = source.GetKeyInfo(key, false, true);
    if (from == nullptr)
        return;
    const PropertyValue value(from->mValue);
    if (PropertySet::KeyInfo* to = destination.GetKeyInfo(key, true, false))
        to->SetValue(&destination, value.GetValuePtr(), value.GetType());
}

struct PropertyGroupArgs {
    Ptr<Agent> mpAgent;
    Handle<PropertySet> mSource;
    Handle<PropertySet> mFrom;
};

// The agent, the source set and the from set: read only from exactly three arguments, else
// the source.
PropertyGroupArgs PropertyReadGroupArgs(lua_State* L) {
    const ScriptArgs args(L);
    PropertyGroupArgs read;
    read.mpAgent = ScriptApi::ToAgent(L, 1);
    read.mSource = ScriptManager::ToHandle<PropertySet>(L, 2);
    read.mFrom = args.Count() == 3 ? ScriptManager::ToHandle<PropertySet>(L, 3) : read.mSource;
    lua_settop(L, 0);
    return read;
}

// The shared steps of removing and importing a group: checks, the parent warning, the key
// list, the same-set refusal; then apply on each key the source provides.
template <class Apply> void PropertyForGroup(const PropertyGroupArgs& args, Apply apply) {
    PropertySet* runtime = args.mpAgent ? args.mpAgent->GetRuntimeProperties() : nullptr;
    if (runtime == nullptr || !IsHandlePresent(args.mSource) || !IsHandlePresent(args.mFrom))
        return;
    PropertySet* source = args.mSource.GetObject();
    PropertySet* from = args.mFrom.GetObject();
    if (source == nullptr || from == nullptr)
        return;
    if (!args.mFrom.EqualTo(args.mSource) && !source->IsParent(args.mFrom, true))
        ScriptPlainError("From property set is not a parent of source property set.\n");
    const std::vector<Symbol> keys = PropertyKeyList(*from);
    if (args.mpAgent->GetRuntimePropertiesHandle().EqualTo(args.mSource)) {
        ScriptPlainError("Source and destination properties are the same!\n");
        return;
    }
    for (const Symbol& key : keys) {
        if (source->GetKeyValuePtr(key, true) != nullptr)
            apply(*runtime, *source, key);
    }
}

int AgentRemovePropertyKeyValues(lua_State* L) {
    PropertyForGroup(PropertyReadGroupArgs(L),
                     [](PropertySet& runtime, PropertySet&, const Symbol& key) { runtime.RemoveKey(key); });
    return 0;
}

int AgentImportPropertyKeyValues(lua_State* L) {
    PropertyForGroup(PropertyReadGroupArgs(L), [](PropertySet& runtime, PropertySet& source, const Symbol& key) {
        PropertyCopyKey(runtime, source, key);
    });
    return 0;
}

// No parent or same-set check: an agent copied onto itself keeps its values.
int AgentImportAgentPropertyKeyValues(lua_State* L) {
    const ScriptArgs args(L);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Ptr<Agent> source = ScriptApi::ToAgent(L, 2);
    Handle<PropertySet> from;
    if (args.Count() == 3)
        from = ScriptManager::ToHandle<PropertySet>(L, 3);
    else if (source)
        from = source->GetRuntimePropertiesHandle();
    lua_settop(L, 0);
    PropertySet* runtime = agent ? agent->GetRuntimeProperties() : nullptr;
    PropertySet* sourceRuntime = source ? source->GetRuntimeProperties() : nullptr;
    if (runtime == nullptr || sourceRuntime == nullptr || !IsHandlePresent(from))
        return 0;
    PropertySet* fromSet = from.GetObject();
    if (fromSet == nullptr)
        return 0;
    for (const Symbol& key : PropertyKeyList(*fromSet))
        PropertyCopyKey(*runtime, *sourceRuntime, key);
    return 0;
}

} // namespace

void ScriptAgentCalls::RegisterAgentPropertyFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"AgentGetProperties", &AgentGetProperties},
        {"AgentGetSceneProperties", &AgentGetSceneProperties},
        {"AgentGetClassProperties", &AgentGetClassProperties},
        {"AgentGetProperty", &AgentGetProperty},
        {"AgentHasProperty", &AgentHasProperty},
        {"AgentSetProperty", &AgentSetProperty},
        {"AgentSetSceneProperty", &AgentSetSceneProperty},
        {"AgentSetSelectable", &AgentSetSelectable},
        {"AgentIsParentProperty", &AgentIsParentProperty},
        {"AgentRemovePropertyKeyValues", &AgentRemovePropertyKeyValues},
        {"AgentImportPropertyKeyValues", &AgentImportPropertyKeyValues},
        {"AgentImportAgentPropertyKeyValues", &AgentImportAgentPropertyKeyValues},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eAgent, kFunctions);
}
