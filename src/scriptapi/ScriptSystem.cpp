// The system family: the functions of it that the engine cycle answers.
#include "scriptapi/ScriptApi.h"

#include "app/GameEngine.h"
#include "app/HardwareExit.h"
#include "platform/WindowSystem.h"
#include "script/LUAFunctionEntry.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"

namespace {

// Posts the quit message: the run loop ends at its next pump. Leaves the stack as it is.
int EngineQuit(lua_State* L) {
    WindowSystem::Get().PostQuitMessage(1);
    return lua_gettop(L);
}

int GameGetName(lua_State* L) {
    lua_pushstring(L, GameEngine::GetGameName());
    return lua_gettop(L);
}

int GameSetName(lua_State* L) {
    GameEngine::SetGameName(ScriptArgs(L).Text(1).c_str());
    lua_settop(L, 0);
    return lua_gettop(L);
}

int GameGetFriendlyName(lua_State* L) {
    lua_pushstring(L, GameEngine::GetFriendlyName());
    return lua_gettop(L);
}

int GameSetFriendlyName(lua_State* L) {
    GameEngine::SetFriendlyName(ScriptArgs(L).Text(1).c_str());
    lua_settop(L, 0);
    return lua_gettop(L);
}

// The reset reason that nothing in this engine sets, which scripts still tell apart.
constexpr uint32_t kResetReasonOther = 0x40;

// 2 after a reset request, 3 for the other reset reason, else 1.
int GetResetCode(lua_State* L) {
    const uint32_t flags = GameEngine::GetResetCode();
    int code = 1;
    if ((flags & GameEngine::kResetReasonReset) != 0)
        code = 2;
    else if ((flags & kResetReasonOther) != 0)
        code = 3;
    lua_pushnumber(L, static_cast<lua_Number>(code));
    return lua_gettop(L);
}

int SetResetUserBit(lua_State* L) {
    const ScriptArgs args(L);
    const int32_t bit = args.Int(1);
    const bool on = args.Bool(2);
    lua_settop(L, 0);
    GameEngine::SetResetUserBit(bit, on);
    return lua_gettop(L);
}

int GetResetUserBit(lua_State* L) {
    const int32_t bit = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    lua_pushboolean(L, GameEngine::GetResetUserBit(bit) ? 1 : 0);
    return lua_gettop(L);
}

// Suspending lowers every exit's enable count by one, resuming raises it: calls nest.
int SuspendSystemExits(lua_State* L) {
    const bool suspend = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    for (GameEngine::HardwareExit* exit :
         {GameEngine::GetHardwareExit(), GameEngine::GetPowerExit(), GameEngine::GetChannelExit(),
          GameEngine::GetDataScreenExit(), GameEngine::GetManualExit()})
        exit->Enable(!suspend);
    return lua_gettop(L);
}

// The reset itself happens at the run loop's next hardware-exit poll.
int ResetSystemHardware(lua_State* L) {
    GameEngine::SetResetCode(GameEngine::kResetReasonReset, true);
    GameEngine::GetHardwareExit()->RequestExit();
    return lua_gettop(L);
}

} // namespace

void RegisterScriptFunctions() {
    static bool sRegistered = false;
    if (sRegistered)
        return;
    sRegistered = true;
    LUAFunctionEntry** system = LUAFunctionEntry::GetListHead(ScriptFunctionFamily::eSystem);
    // Made here, by the start-up layer's call, and kept for the life of the process.
    [[maybe_unused]] static LUAFunctionEntry sSystem[] = {
        {system, &GameGetName, "GameGetName"},
        {system, &GameSetName, "GameSetName"},
        {system, &GameGetFriendlyName, "GameGetFriendlyName"},
        {system, &GameSetFriendlyName, "GameSetFriendlyName"},
        {system, &EngineQuit, "EngineQuit"},
        {system, &GetResetCode, "GetResetCode"},
        {system, &SetResetUserBit, "SetResetUserBit"},
        {system, &GetResetUserBit, "GetResetUserBit"},
        {system, &SuspendSystemExits, "SuspendSystemExits"},
        {system, &ResetSystemHardware, "ResetSystemHardware"},
    };
}
