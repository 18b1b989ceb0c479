// The rules and game-logic families: rule collections and single rules run from scripts, and
// the global game-logic property set chosen, read and cleared.
#include "app/GameLogicProps.h"
#include "meta/MathTypes.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"
#include "services/Rule.h"
#include "services/Rules.h"

namespace {

// A rule collection argument (a name given the "rules" extension, or its handle object) when it
// can be had; the handle keeps it for the call.
Rules* RulesHaveRules(const Handle<Rules>& handle) {
    return handle.IsEmpty() ? nullptr : ScriptApi::ToLoadedResource(handle);
}

// A rule's engine object, or a handle object of a Rule record; anything else gives null (a
// handle object of another type reports the mismatch).
Rule* RulesToRule(lua_State* L, int index) {
    if (lua_isnil(L, index))
        return nullptr;
    const Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, index, false);
    if (!object || object->mpObject == nullptr)
        return nullptr;
    if (object->mpObjectDescription == GetMetaClassDescription<Rule>())
        return static_cast<Rule*>(object->mpObject);
    if (object->mpObjectDescription != GetMetaClassDescription<HandleObjectInfo>())
        return nullptr;
    auto* record = static_cast<HandleObjectInfo*>(object->mpObject);
    if (record->GetTypeDescription() != GetMetaClassDescription<Rule>()) {
        ScriptObject::ReportTypeMismatch();
        return nullptr;
    }
    const HandleBase handle(record);
    return static_cast<Rule*>(handle.GetObject());
}

int RulesSetActive(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<Rules> handle = ScriptApi::ToResource<Rules>(L, 1);
    const bool active = args.Bool(2);
    lua_settop(L, 0);
    if (Rules* rules = RulesHaveRules(handle))
        rules->SetActive(active);
    return 0;
}

int RulesExecute(lua_State* L) {
    const Handle<Rules> handle = ScriptApi::ToResource<Rules>(L, 1);
    lua_settop(L, 0);
    if (Rules* rules = RulesHaveRules(handle))
        rules->ExecuteAll();
    return 0;
}

int RuleExecute(lua_State* L) {
    Rule* rule = RulesToRule(L, 1);
    lua_settop(L, 0);
    if (rule != nullptr)
        rule->Execute();
    return 0;
}

// No rule holds: a missing rule does not stop what waits on it.
int RuleTestCondition(lua_State* L) {
    Rule* rule = RulesToRule(L, 1);
    lua_settop(L, 0);
    lua_pushboolean(L, rule == nullptr || rule->TestConditions() ? 1 : 0);
    return 1;
}

int RulePerformActions(lua_State* L) {
    Rule* rule = RulesToRule(L, 1);
    lua_settop(L, 0);
    if (rule != nullptr)
        rule->PerformActions();
    return 0;
}

// The rule editor's calls: nothing at run time.
int RulesEdit(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

int RulesAddAgentSelectionFilter(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// Reads no argument: the caller's come back ahead of the set.
int GameLogicGet(lua_State* L) {
    const Handle<PropertySet> handle = *GetGameLogicProps();
    if (handle.IsEmpty() || handle.GetObject() == nullptr ||
        ScriptObject::PushForHandle(L, handle, ScriptObject::PropertySetHandle) == 0)
        lua_pushnil(L);
    return lua_gettop(L);
}

int GameLogicSet(lua_State* L) {
    Handle<PropertySet> source = ScriptApi::ToResource<PropertySet>(L, 1);
    lua_settop(L, 0);
    // A set that exists nowhere is not asked to load: the logic set is just left without parent.
    if (!source.IsEmpty() && !source.ObjectExists())
        source = Handle<PropertySet>();
    SetGameLogicSource(source);
    return 0;
}

int GameLogicSetAgent(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (agent)
        SetGameLogicAgentProps(agent->GetRuntimePropertiesHandle());
    return 0;
}

// Reads no argument.
int GameLogicClear(lua_State* L) {
    ClearGameLogicProps();
    return lua_gettop(L);
}

int GameLogicSetChangedCallback(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    SetGameLogicChangedCallback(name.c_str());
    return 0;
}

} // namespace

void RegisterRulesFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"RulesSetActive", &RulesSetActive},
        {"RulesExecute", &RulesExecute},
        {"RuleExecute", &RuleExecute},
        {"RuleTestCondition", &RuleTestCondition},
        {"RulePerformActions", &RulePerformActions},
        {"RulesEdit", &RulesEdit},
        {"RulesAddAgentSelectionFilter", &RulesAddAgentSelectionFilter},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eRules, kFunctions);
}

void RegisterGameLogicFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"GameLogicGet", &GameLogicGet},
        {"GameLogicSet", &GameLogicSet},
        {"GameLogicSetAgent", &GameLogicSetAgent},
        {"GameLogicClear", &GameLogicClear},
        {"GameLogicSetChangedCallback", &GameLogicSetChangedCallback},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eGameLogic, kFunctions);
}
