// The input family: input mappers, the event queue, code names and direct questions about the
// keyboard, the mouse and the game controller.
#include "app/GameWindow.h"
#include "app/Platform.h"
#include "app/WindowsSystemInfo.h"
#include "input/Gamepad.h"
#include "input/InputMapper.h"
#include "scene/Agent.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// The mapper named (or given as a handle) by the first argument; null when it does not load.
// The family answers its defaults then, without a message of its own.
InputMapper* InputMapperArgument(lua_State* L) {
    return ScriptApi::ToLoadedResource(ScriptApi::ToResource<InputMapper>(L, 1));
}

int InputGetInputCodeName(lua_State* L) {
    const int code = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    const String name = InputMapper::GetInputCodeName(code);
    return PushTextResults(L, &name, 1);
}

int IsJoystickXbox(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, IsXboxJoystick() ? 1 : 0);
    return 1;
}

int InputMapperIsActive(lua_State* L) {
    InputMapper* mapper = InputMapperArgument(L);
    lua_settop(L, 0);
    lua_pushboolean(L, mapper != nullptr && mapper->IsActive() ? 1 : 0);
    return 1;
}

int InputMapperGetActiveMapperNames(lua_State* L) {
    lua_settop(L, 0);
    std::vector<String> names;
    for (const InputMapper* mapper : InputMapper::GetActiveMappers())
        names.push_back(mapper->GetName());
    return PushTextTable(L, names.data(), static_cast<int>(names.size()));
}

// (mapper [, on]): the flag is read only when it is given.
int InputMapperActivate(lua_State* L) {
    const ScriptArgs args(L);
    InputMapper* mapper = InputMapperArgument(L);
    const bool on = lua_gettop(L) > 1 ? args.Bool(2) : true;
    lua_settop(L, 0);
    if (mapper != nullptr)
        mapper->SetActive(on);
    return 0;
}

int InputMapperDeactivate(lua_State* L) {
    InputMapper* mapper = InputMapperArgument(L);
    lua_settop(L, 0);
    if (mapper != nullptr)
        mapper->SetActive(false);
    return 0;
}

// Mappers still waiting for the next input step stay on. The caller's arguments come back.
int InputMapperDeactivateAll(lua_State* L) {
    InputMapper::DeactivateActive();
    return lua_gettop(L);
}

int InputMapperAddHandler(lua_State* L) {
    InputMapper* mapper = InputMapperArgument(L);
    if (mapper == nullptr || !lua_istable(L, 2)) {
        lua_settop(L, 0);
        ScriptPlainError("Invalid table or input mapper\n");
        return 0;
    }
    lua_settop(L, 2);
    const int reference = ScriptManager::TakeRef(L);
    lua_settop(L, 0);
    mapper->AddHandler(reference);
    return 0;
}

// The first handler (in reference order) that is the very value given; nothing said otherwise.
int InputMapperRemoveHandler(lua_State* L) {
    InputMapper* mapper = InputMapperArgument(L);
    if (mapper == nullptr || lua_gettop(L) < 2) {
        lua_settop(L, 0);
        return 0;
    }
    lua_settop(L, 2);
    int found = 0;
    for (int reference : mapper->GetHandlers()) {
        ScriptManager::PushRefSlot(L, reference);
        const bool same = lua_rawequal(L, -1, 2) != 0;
        lua_pop(L, 1);
        if (same) {
            found = reference;
            break;
        }
    }
    lua_settop(L, 0);
    if (found != 0)
        mapper->RemoveHandler(found);
    return 0;
}

int InputMapperClear(lua_State* L) {
    InputMapper* mapper = InputMapperArgument(L);
    lua_settop(L, 0);
    if (mapper != nullptr)
        mapper->ClearEvents();
    return 0;
}

// (mapper, code [, kind [, function [, controller]]]): what is read follows the argument count;
// any other count appends an empty mapping.
int InputMapperAddEvent(lua_State* L) {
    const ScriptArgs args(L);
    InputMapper* mapper = InputMapperArgument(L);
    const int count = lua_gettop(L);
    const bool counted = count >= 2 && count <= 5;
    const int code = counted ? args.Int(2) : 0;
    const int kind = counted && count >= 3 ? args.Int(3) : 0;
    const String function = counted && count >= 4 ? args.Text(4) : String();
    const int controller = counted && count == 5 ? args.Int(5) : -1;
    lua_settop(L, 0);
    if (mapper != nullptr)
        mapper->AddEvent(code, kind, function, controller);
    return 0;
}

// An index at or past the end removes the last mapping; a negative one nothing.
int InputMapperDeleteEvent(lua_State* L) {
    const ScriptArgs args(L);
    InputMapper* mapper = InputMapperArgument(L);
    const int index = args.Int(2);
    lua_settop(L, 0);
    if (mapper != nullptr && index >= 0 && mapper->GetEventCount() > 0)
        mapper->DeleteEvent(std::min(index, mapper->GetEventCount() - 1));
    return 0;
}

// The setters of one mapping field: (mapper, index, value); an index the mapper does not hold
// changes nothing.
template <bool (InputMapper::*Set)(int, int)> int SetMappingField(lua_State* L, int minimum) {
    const ScriptArgs args(L);
    InputMapper* mapper = InputMapperArgument(L);
    const int index = args.Int(2);
    const int value = std::max(args.Int(3), minimum);
    lua_settop(L, 0);
    if (mapper != nullptr)
        (mapper->*Set)(index, value);
    return 0;
}

int InputMapperSetInput(lua_State* L) {
    return SetMappingField<&InputMapper::SetInput>(L, INT_MIN);
}

int InputMapperSetEvent(lua_State* L) {
    return SetMappingField<&InputMapper::SetEvent>(L, INT_MIN);
}

// No override is -1; anything below it means the same.
int InputMapperSetControllerOverride(lua_State* L) {
    return SetMappingField<&InputMapper::SetControllerOverride>(L, -1);
}

// The name up to its first "(": a call written with its arguments names its function.
int InputMapperSetCallback(lua_State* L) {
    const ScriptArgs args(L);
    InputMapper* mapper = InputMapperArgument(L);
    const int index = args.Int(2);
    String name = args.Text(3);
    lua_settop(L, 0);
    if (const size_t open = name.find('('); open != String::npos)
        name = String(name.substr(0, open));
    if (mapper != nullptr)
        mapper->SetCallback(index, name);
    return 0;
}

// (code, kind [, agent]) at the cursor's position, for every mapper; codes outside 1..1026 are
// not input codes.
int InputMapperQueueEvent(lua_State* L) {
    const ScriptArgs args(L);
    const int code = args.Int(1);
    const int kind = args.Int(2);
    Ptr<Agent> agent = args.IsNil(3) ? Ptr<Agent>() : ScriptApi::ToAgent(L, 3);
    lua_settop(L, 0);
    if (code < 1 || code > InputMapper::kTriggerMove)
        return 0;
    const Vector2 cursor = GameWindow::GetCursorPos();
    InputMapper::QueueEvent(code, kind, cursor.x, cursor.y, agent.Get(), -1);
    return 0;
}

// A virtual key as the platform's keyboard numbers it: the mouse buttons and the keys the
// engine knows by that number; the rest (the system keys and the numeric pad's operators among
// them) are never pressed.
int InputPCIsVKeyPressed(lua_State* L) {
    const int virtualKey = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    const int32_t code = VirtualKeyToKeyCode(virtualKey);
    Platform* platform = GetPlatform();
    lua_pushboolean(L, code != 0 && platform != nullptr && platform->IsKeyPressed(code) ? 1 : 0);
    return 1;
}

// The window system hands over buttons already in the user's order, so they never read as
// swapped here.
int InputPCMouseButtonsAreSwapped(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    return 1;
}

// Kept for scripts written for other controllers: no effect.
int InputIgnored(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

} // namespace

void RegisterInputFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"InputGetInputCodeName", &InputGetInputCodeName},
        {"IsJoystickXbox", &IsJoystickXbox},
        {"InputMapperIsActive", &InputMapperIsActive},
        {"InputMapperGetActiveMapperNames", &InputMapperGetActiveMapperNames},
        {"InputMapperActivate", &InputMapperActivate},
        {"InputMapperDeactivate", &InputMapperDeactivate},
        {"InputMapperDeactivateAll", &InputMapperDeactivateAll},
        {"InputMapperAddHandler", &InputMapperAddHandler},
        {"InputMapperRemoveHandler", &InputMapperRemoveHandler},
        {"InputMapperClear", &InputMapperClear},
        {"InputMapperAddEvent", &InputMapperAddEvent},
        {"InputMapperDeleteEvent", &InputMapperDeleteEvent},
        {"InputMapperSetInput", &InputMapperSetInput},
        {"InputMapperSetEvent", &InputMapperSetEvent},
        {"InputMapperSetCallback", &InputMapperSetCallback},
        {"InputMapperSetControllerOverride", &InputMapperSetControllerOverride},
        {"InputMapperQueueEvent", &InputMapperQueueEvent},
        {"InputPCIsVKeyPressed", &InputPCIsVKeyPressed},
        {"InputPCMouseButtonsAreSwapped", &InputPCMouseButtonsAreSwapped},
        {"InputEnableNunchuk", &InputIgnored},
        {"InputSetVibration", &InputIgnored},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eInput, kFunctions);
}
