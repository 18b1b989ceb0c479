// The idle family: the defaults of the idle slots, kept as IdleSlotDefaults values among the
// main preferences' keys. The engine object handed out stands for the stored value itself, so
// a change through it is what every later reader of the key sees.
#include "animation/IdleSlotDefaults.h"
#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/Symbol.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleObjectInfo.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cmath>

namespace {

constexpr int kIdleTransitionImmediate = 2;
constexpr int kIdleTransitionLinear = 3;
constexpr int kIdleTransitionEase = 4;

// The defaults an argument stands for: an engine object bound to an IdleSlotDefaults value, or
// a resource of that type (loaded on demand; a resource of another type is reported). Null for
// anything else.
IdleSlotDefaults* IdleToSlotDefaults(lua_State* L, int index) {
    const Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, index, false);
    if (object == nullptr || object->mpObject == nullptr)
        return nullptr;
    MetaClassDescription* type = GetMetaClassDescription<IdleSlotDefaults>();
    if (object->mpObjectDescription == type)
        return static_cast<IdleSlotDefaults*>(object->mpObject);
    if (object->mpObjectDescription != GetMetaClassDescription<HandleObjectInfo>())
        return nullptr;
    auto* info = static_cast<HandleObjectInfo*>(object->mpObject);
    if (info->GetTypeDescription() != type) {
        ScriptObject::ReportTypeMismatch();
        return nullptr;
    }
    Handle<IdleSlotDefaults> handle;
    handle.SetObjectInfo(info);
    return handle.GetObject();
}

// "in", "transition" or "out", case ignored; null for any other text.
IdleTransitionSettings* IdleTransitionOf(IdleSlotDefaults& defaults, const String& which) {
    if (which.EqualsNoCase(String("in")))
        return &defaults.mTransitionInDefault;
    if (which.EqualsNoCase(String("transition")))
        return &defaults.mTransitionDefault;
    if (which.EqualsNoCase(String("out")))
        return &defaults.mTransitionOutDefault;
    return nullptr;
}

int IdleGetSlotDefaults(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    // A local key of another type hides the parents' values of that name.
    PropertySet* prefs = GameEngine::GetLoadedPrefs();
    void* value = prefs != nullptr
                      ? prefs->GetTypedValuePtr(Symbol(name), true, GetMetaClassDescription<IdleSlotDefaults>())
                      : nullptr;
    if (value == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Unable to find idle slot defaults with name \"%s\"\n",
                   name.c_str());
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::PushValue(L, value, GetMetaClassDescription<IdleSlotDefaults>());
    return 1;
}

// The number rounded to the nearest integer, a half to the even neighbour.
int IdleSetSlotDefaultsBasePriority(lua_State* L) {
    const ScriptArgs args(L);
    IdleSlotDefaults* defaults = IdleToSlotDefaults(L, 1);
    const int priority = ScriptArgs::ToInt(std::nearbyint(static_cast<double>(args.Number(2))));
    lua_settop(L, 0);
    if (defaults != nullptr)
        defaults->mBasePriority = priority;
    return 0;
}

int IdleSetSlotDefaultsFriendlyName(lua_State* L) {
    const ScriptArgs args(L);
    IdleSlotDefaults* defaults = IdleToSlotDefaults(L, 1);
    const Symbol name(args.Text(2));
    lua_settop(L, 0);
    if (defaults != nullptr)
        defaults->mSlotFriendlyName = name;
    return 0;
}

// Arguments 1 and 2 of the transition setters: the transition they name; null for none.
IdleTransitionSettings* IdleTransitionArgument(lua_State* L) {
    IdleSlotDefaults* defaults = IdleToSlotDefaults(L, 1);
    return defaults != nullptr ? IdleTransitionOf(*defaults, ScriptArgs(L).Text(2)) : nullptr;
}

int IdleSetSlotDefaultsTransitionStyle(lua_State* L) {
    IdleTransitionSettings* transition = IdleTransitionArgument(L);
    const String style = ScriptArgs(L).Text(3);
    lua_settop(L, 0);
    if (transition == nullptr)
        return 0;
    if (style.EqualsNoCase(String("ease")))
        transition->mTransitionStyle = kIdleTransitionEase;
    else if (style.EqualsNoCase(String("immediate")))
        transition->mTransitionStyle = kIdleTransitionImmediate;
    else if (style.EqualsNoCase(String("linear")))
        transition->mTransitionStyle = kIdleTransitionLinear;
    return 0;
}

int IdleSetSlotDefaultsTransitionTime(lua_State* L) {
    IdleTransitionSettings* transition = IdleTransitionArgument(L);
    const float seconds = ScriptArgs(L).Number(3);
    lua_settop(L, 0);
    if (transition != nullptr)
        transition->mTransitionTime = seconds;
    return 0;
}

} // namespace

void RegisterIdleFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"IdleGetSlotDefaults", &IdleGetSlotDefaults},
        {"IdleSetSlotDefaultsBasePriority", &IdleSetSlotDefaultsBasePriority},
        {"IdleSetSlotDefaultsFriendlyName", &IdleSetSlotDefaultsFriendlyName},
        {"IdleSetSlotDefaultsTransitionStyle", &IdleSetSlotDefaultsTransitionStyle},
        {"IdleSetSlotDefaultsTransitionTime", &IdleSetSlotDefaultsTransitionTime},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eIdle, kFunctions);
}
