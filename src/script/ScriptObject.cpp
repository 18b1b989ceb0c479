#include "script/ScriptObject.h"

#include "script/ScriptManager.h"

void ScriptObject::PushTable(lua_State* L) {
    lua_createtable(L, 0, 1);
    ScriptManager::PushScriptObjectKey(L);
    lua_pushlightuserdata(L, this);
    lua_settable(L, -3);
}
