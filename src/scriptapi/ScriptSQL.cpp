// The SQL family: tool functions without a database here; scripts may call them freely.
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

// Never connects; the arguments come back ahead of false.
int SQLConnect(lua_State* L) {
    lua_pushboolean(L, 0);
    return lua_gettop(L);
}

int SQLDisconnect(lua_State* L) {
    return lua_gettop(L);
}

int SQLSetLanguage(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

int SQLSetProjectName(lua_State* L) {
    ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    return 0;
}

} // namespace

void RegisterSQLFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"SQLConnect", &SQLConnect},
        {"SQLDisconnect", &SQLDisconnect},
        {"SQLSetLanguage", &SQLSetLanguage},
        {"SQLSetProjectName", &SQLSetProjectName},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eSQL, kFunctions);
}
