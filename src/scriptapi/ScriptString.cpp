// The string and symbol family: path splitting and Symbol comparison.
#include "core/Symbol.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

// Texts compare ignoring case: a Symbol is the case-insensitive hash.
int SymbolCompare(lua_State* L) {
    const Symbol first = ScriptManager::ToSymbol(L, 1);
    const Symbol second = ScriptManager::ToSymbol(L, 2);
    lua_settop(L, 0);
    lua_pushboolean(L, first == second ? 1 : 0);
    return 1;
}

int SymbolStringCompare(lua_State* L) {
    const Symbol symbol = ScriptManager::ToSymbol(L, 1);
    const Symbol text(ScriptArgs(L).Text(2));
    lua_settop(L, 0);
    lua_pushboolean(L, symbol == text ? 1 : 0);
    return 1;
}

// Up to and including the last '\' or '/'; empty without one.
int StringPath(lua_State* L) {
    String path = ScriptArgs(L).Text(1).FilePath();
    lua_settop(L, 0);
    return PushTextResults(L, &path, 1);
}

// After the last '\' or '/'; the whole text without one.
int StringFilename(lua_State* L) {
    String name = ScriptArgs(L).Text(1).FileName();
    lua_settop(L, 0);
    return PushTextResults(L, &name, 1);
}

} // namespace

void RegisterStringFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"SymbolCompare", &SymbolCompare},
        {"SymbolStringCompare", &SymbolStringCompare},
        {"StringPath", &StringPath},
        {"StringFilename", &StringFilename},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eString, kFunctions);
}
