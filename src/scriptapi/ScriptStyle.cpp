// The style and actor family: actor names of dialog data to agent names, the switches of the
// style idles, and the idle of a mood group in a style guide.
#include "chore/AnimOrChore.h"
#include "chore/Style.h"
#include "chore/StyleGuide.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "language/ActorAgentMapper.h"
#include "resources/HandleBase.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

// Without a game map the answer is the empty text, as the map's own lookup gives it.
int ActorToAgent(lua_State* L) {
    const String actor = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    String agent = ActorAgentMapper::GameActorToAgent(actor);
    return PushTextResults(L, &agent, 1);
}

// Reads nothing and clears nothing: the caller's arguments come back as they were.
int AgentToActor(lua_State* L) {
    return lua_gettop(L);
}

int StyleIdleUsePersistentBehavior(lua_State* L) {
    lua_settop(L, 0);
    Style::SetIdleUsePersistentBehavior(true);
    return 0;
}

int StyleIdleSetManualControl(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    Style::SetIdleManualControl(on);
    return 0;
}

// A handle names something that is loaded or can be loaded.
bool StyleHandleUsable(const HandleBase& handle) {
    return !handle.IsEmpty() && handle.ObjectExists() && handle.GetObject() != nullptr;
}

bool StyleSetMoodGroupIdle(StyleGuide* guide, const String& className, const String& groupName,
                           const AnimOrChore& idle) {
    if (guide == nullptr)
        return false;
    ActingPaletteClass* paletteClass = guide->FindPaletteClass(className);
    if (paletteClass == nullptr)
        return false;
    ActingPaletteGroup* group =
        groupName.empty() ? paletteClass->GetDefaultGroup() : paletteClass->FindGroup(groupName);
    if (group == nullptr)
        return false;
    if (!StyleHandleUsable(idle.mhAnim) && !StyleHandleUsable(idle.mhChore))
        return false;
    group->mIdle = idle;
    return true;
}

int StyleGuideSetMoodGroupIdle(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<StyleGuide> guide = ScriptApi::ToResource<StyleGuide>(L, 1);
    const String className = args.Text(2);
    const String groupName = args.Text(3);
    AnimOrChore idle;
    if (!args.IsNil(4))
        idle.SetByName(ScriptManager::ToHandle(L, 4).GetObjectName());
    lua_settop(L, 0);
    const bool set = StyleSetMoodGroupIdle(ScriptApi::ToLoadedResource(guide), className, groupName, idle);
    if (!set)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Warning, error in StyleGuideSetMoodIdle\n");
    lua_pushboolean(L, set ? 1 : 0);
    return 1;
}

} // namespace

void RegisterStyleFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"ActorToAgent", &ActorToAgent},
        {"AgentToActor", &AgentToActor},
        {"StyleIdleUsePersistentBehavior", &StyleIdleUsePersistentBehavior},
        {"StyleIdleSetManualControl", &StyleIdleSetManualControl},
        {"StyleGuideSetMoodGroupIdle", &StyleGuideSetMoodGroupIdle},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eStyleAndActor, kFunctions);
}
