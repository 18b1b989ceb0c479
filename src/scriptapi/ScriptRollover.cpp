// The rollover family: the script functions called as the cursor rolls onto and off agents,
// forgetting the agent under the cursor, and an agent's text colours and mesh switched between
// their normal and rollover values.
#include "input/InputMapper.h"
#include "mesh/D3DMesh.h"
#include "meta/ColorType.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "scene/Agent.h"
#include "scene/Rollover.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

constexpr const char* kRolloverNormalTextColorKey = "Text Color";
constexpr const char* kRolloverNormalBackgroundKey = "Text Background Color";
constexpr const char* kRolloverNormalMeshKey = "D3D Mesh";

int RolloverSetRolledOnCallback(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    Rollover::SetRolledOnCallback(name.c_str());
    return 0;
}

int RolloverSetRolledOffCallback(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    Rollover::SetRolledOffCallback(name.c_str());
    return 0;
}

// Both trackers forget their agent without rolling it off, so the agent under the cursor is
// rolled onto afresh in the next frame.
int RolloverResetStatus(lua_State* L) {
    lua_settop(L, 0);
    Rollover::ReleaseRolloverState();
    InputMapper::ForgetRolloverAgent();
    return 0;
}

int RolloverGetText(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
    String text;
    if (props == nullptr || !props->GetKeyValue<String>(Symbol(Rollover::kTextKey), text, true)) {
        lua_pushnil(L);
        return 1;
    }
    return PushTextResults(L, &text, 1);
}

// (agent, on): on copies the rollover value over the normal key of the agent's own set; off
// puts back the value the agent's scene gave it. A value that is not there changes nothing.
template <class T> int RolloverSwitch(lua_State* L, const char* normalKey, const char* rolloverKey) {
    const ScriptArgs args(L);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const bool on = args.Bool(2);
    lua_settop(L, 0);
    PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
    if (props == nullptr)
        return 0;
    T value{};
    bool found = false;
    if (on) {
        found = props->GetKeyValue<T>(Symbol(rolloverKey), value, true);
    } else {
        const Handle<PropertySet> sceneProps = agent->GetSceneProperties();
        if (PropertySet* scene = sceneProps.GetObject())
            found = scene->GetKeyValue<T>(Symbol(normalKey), value, true);
    }
    if (found)
        props->SetKeyValue<T>(Symbol(normalKey), value, true);
    return 0;
}

int RolloverEnableTextColor(lua_State* L) {
    return RolloverSwitch<Color>(L, kRolloverNormalTextColorKey, Rollover::kTextColorKey);
}

int RolloverEnableTextBackgroundColor(lua_State* L) {
    return RolloverSwitch<Color>(L, kRolloverNormalBackgroundKey, Rollover::kTextBackgroundColorKey);
}

int RolloverEnableRolloverMesh(lua_State* L) {
    return RolloverSwitch<Handle<D3DMesh>>(L, kRolloverNormalMeshKey, Rollover::kMeshKey);
}

} // namespace

void RegisterRolloverFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"RolloverSetRolledOnCallback", &RolloverSetRolledOnCallback},
        {"RolloverSetRolledOffCallback", &RolloverSetRolledOffCallback},
        {"RolloverResetStatus", &RolloverResetStatus},
        {"RolloverGetText", &RolloverGetText},
        {"RolloverEnableTextColor", &RolloverEnableTextColor},
        {"RolloverEnableTextBackgroundColor", &RolloverEnableTextBackgroundColor},
        {"RolloverEnableRolloverMesh", &RolloverEnableRolloverMesh},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eRollover, kFunctions);
}
