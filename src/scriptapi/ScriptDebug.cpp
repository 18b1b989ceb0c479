// The debug family: tool functions that have no effect here; scripts may call them freely.
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

int Trace(lua_State* L) {
    const ScriptArgs args(L);
    if (args.IsText(1)) {
        args.Text(1);
        args.Bool(2);
    }
    lua_settop(L, 0);
    return 0;
}

int BreakIntoDebugger(lua_State* L) {
    return lua_gettop(L);
}

int ValidateMemory(lua_State* L) {
    return lua_gettop(L);
}

int DisableStats(lua_State* L) {
    ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    return 0;
}

// Only the conversion's messages.
int TrackZ4Object(lua_State* L) {
    ScriptManager::ToScriptObject(L, 1, false);
    lua_settop(L, 0);
    return 0;
}

} // namespace

void RegisterDebugFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"Trace", &Trace},
        {"BreakIntoDebugger", &BreakIntoDebugger},
        {"ValidateMemory", &ValidateMemory},
        {"DisableStats", &DisableStats},
        {"TrackZ4Object", &TrackZ4Object},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eDebug, kFunctions);
}
