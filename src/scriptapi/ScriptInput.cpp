// The input family: input mappers, the event queue, code names and the game controller.
#include "input/Gamepad.h"
#include "input/InputMapper.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <algorithm>
#include <cstdio>

namespace {

// The mapper named (or given as a handle) by the first argument; null, with a located error
// naming the function, when it does not load.
InputMapper* InputMapperArgument(lua_State* L, const char* function) {
    const Handle<InputMapper> handle = ScriptApi::ToResource<InputMapper>(L, 1);
    InputMapper* mapper = ScriptApi::ToLoadedResource(handle);
    if (mapper == nullptr) {
        char text[512];
        std::snprintf(text, sizeof text, " %s: no input mapper \"%s\"\n", function, ScriptArgs(L).Text(1).c_str());
        ScriptLocatedError(L, text);
    }
    return mapper;
}

// A mapping index that the mapper does not hold is reported; true when it holds it.
bool CheckMappingIndex(lua_State* L, const char* function, const InputMapper& mapper, int index) {
    if (index >= 0 && index < mapper.GetEventCount())
        return true;
    char text[512];
    std::snprintf(text, sizeof text, " %s: input mapper \"%s\" has no mapping %d\n", function, mapper.GetName().c_str(),
                  index);
    ScriptLocatedError(L, text);
    return false;
}

int InputMapperActivate(lua_State* L) {
    InputMapper* mapper = InputMapperArgument(L, "InputMapperActivate");
    lua_settop(L, 0);
    if (mapper != nullptr)
        mapper->SetActive(true);
    return 0;
}

int InputMapperDeactivate(lua_State* L) {
    InputMapper* mapper = InputMapperArgument(L, "InputMapperDeactivate");
    lua_settop(L, 0);
    if (mapper != nullptr)
        mapper->SetActive(false);
    return 0;
}

int InputMapperDeactivateAll(lua_State* L) {
    lua_settop(L, 0);
    InputMapper::DeactivateActive();
    return 0;
}

int InputMapperIsActive(lua_State* L) {
    InputMapper* mapper = InputMapperArgument(L, "InputMapperIsActive");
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

int InputMapperAddHandler(lua_State* L) {
    InputMapper* mapper = ScriptApi::ToLoadedResource(ScriptApi::ToResource<InputMapper>(L, 1));
    if (mapper == nullptr || !lua_istable(L, 2)) {
        lua_settop(L, 0);
        ScriptPlainError("Invalid table or input mapper\n");
        return 0;
    }
    lua_settop(L, 2);
    const int reference = luaL_ref(L, LUA_GLOBALSINDEX);
    lua_settop(L, 0);
    mapper->AddHandler(reference);
    return 0;
}

int InputMapperRemoveHandler(lua_State* L) {
    InputMapper* mapper = ScriptApi::ToLoadedResource(ScriptApi::ToResource<InputMapper>(L, 1));
    if (mapper == nullptr || !lua_istable(L, 2)) {
        lua_settop(L, 0);
        ScriptPlainError("Invalid table or input mapper\n");
        return 0;
    }
    lua_settop(L, 2);
    int found = 0;
    for (int reference : mapper->GetHandlers()) {
        lua_rawgeti(L, LUA_GLOBALSINDEX, reference);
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
    InputMapper* mapper = InputMapperArgument(L, "InputMapperClear");
    lua_settop(L, 0);
    if (mapper != nullptr)
        mapper->ClearEvents();
    return 0;
}

// (mapper, code, kind, function [, controller override])
int InputMapperAddEvent(lua_State* L) {
    const ScriptArgs args(L);
    InputMapper* mapper = InputMapperArgument(L, "InputMapperAddEvent");
    const int code = args.Int(2);
    const int kind = args.Int(3);
    const String function = args.Text(4);
    const int controller = args.IsNumber(5) ? args.Int(5) : -1;
    lua_settop(L, 0);
    if (mapper != nullptr)
        mapper->AddEvent(code, kind, function, controller);
    return 0;
}

int InputMapperDeleteEvent(lua_State* L) {
    const ScriptArgs args(L);
    InputMapper* mapper = InputMapperArgument(L, "InputMapperDeleteEvent");
    const int index = args.Int(2);
    if (mapper != nullptr && CheckMappingIndex(L, "InputMapperDeleteEvent", *mapper, index))
        mapper->DeleteEvent(index);
    lua_settop(L, 0);
    return 0;
}

// The setters of one mapping field: (mapper, index, value).
template <bool (InputMapper::*Set)(int, int)> int SetMappingField(lua_State* L, const char* function) {
    const ScriptArgs args(L);
    InputMapper* mapper = InputMapperArgument(L, function);
    const int index = args.Int(2);
    const int value = args.Int(3);
    if (mapper != nullptr && CheckMappingIndex(L, function, *mapper, index))
        (mapper->*Set)(index, value);
    lua_settop(L, 0);
    return 0;
}

int InputMapperSetInput(lua_State* L) {
    return SetMappingField<&InputMapper::SetInput>(L, "InputMapperSetInput");
}

int InputMapperSetEvent(lua_State* L) {
    return SetMappingField<&InputMapper::SetEvent>(L, "InputMapperSetEvent");
}

int InputMapperSetControllerOverride(lua_State* L) {
    return SetMappingField<&InputMapper::SetControllerOverride>(L, "InputMapperSetControllerOverride");
}

int InputMapperSetCallback(lua_State* L) {
    const ScriptArgs args(L);
    InputMapper* mapper = InputMapperArgument(L, "InputMapperSetCallback");
    const int index = args.Int(2);
    const String name = args.Text(3);
    if (mapper != nullptr && CheckMappingIndex(L, "InputMapperSetCallback", *mapper, index))
        mapper->SetCallback(index, name);
    lua_settop(L, 0);
    return 0;
}

// (code, kind [, x, y, agent, controller])
int InputMapperQueueEvent(lua_State* L) {
    const ScriptArgs args(L);
    const int code = args.Int(1);
    const int kind = args.Int(2);
    const float x = args.Number(3);
    const float y = args.Number(4);
    Ptr<Agent> agent = args.IsNil(5) ? Ptr<Agent>() : ScriptApi::ToAgent(L, 5);
    const int controller = args.IsNumber(6) ? args.Int(6) : -1;
    lua_settop(L, 0);
    InputMapper::QueueEvent(code, kind, x, y, agent.Get(), controller);
    return 0;
}

int InputGetInputCodeName(lua_State* L) {
    const int code = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    const String name = InputMapper::GetInputCodeName(code);
    return PushTextResults(L, &name, 1);
}

int InputEnableJoystick(lua_State* L) {
    const bool enable = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    EnableJoystick(enable);
    return 0;
}

int InputIsJoystickEnabled(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, IsJoystickEnabled() ? 1 : 0);
    return 1;
}

int IsJoystickXbox(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, IsXboxJoystick() ? 1 : 0);
    return 1;
}

// The dead zones stay as they are.
int InputSetJoystickDeadzone(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// Four fractions of the full-screen size: min x, min y, max x, max y.
int InputSetCursorLimits(lua_State* L) {
    const ScriptArgs args(L);
    float limits[4];
    for (int i = 0; i < 4; ++i)
        limits[i] = std::clamp(args.Number(i + 1), 0.0f, 1.0f);
    lua_settop(L, 0);
    const Vector2 size = RenderDevice::GetDisplayState().mFullscreenSize;
    SetJoystickCursorLimits(limits[0] * size.x, limits[1] * size.y, limits[2] * size.x, limits[3] * size.y);
    return 0;
}

} // namespace

void RegisterInputFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"InputMapperActivate", &InputMapperActivate},
        {"InputMapperDeactivate", &InputMapperDeactivate},
        {"InputMapperDeactivateAll", &InputMapperDeactivateAll},
        {"InputMapperIsActive", &InputMapperIsActive},
        {"InputMapperGetActiveMapperNames", &InputMapperGetActiveMapperNames},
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
        {"InputGetInputCodeName", &InputGetInputCodeName},
        {"InputEnableJoystick", &InputEnableJoystick},
        {"InputIsJoystickEnabled", &InputIsJoystickEnabled},
        {"IsJoystickXbox", &IsJoystickXbox},
        {"InputSetJoystickDeadzone", &InputSetJoystickDeadzone},
        {"InputSetCursorLimits", &InputSetCursorLimits},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eInput, kFunctions);
}
