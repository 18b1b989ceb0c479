// The engine family: the object cache, the frame number and the agent set-up callbacks.
#include "core/GameEngineCore.h"
#include "resources/ObjCacheMgr.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

int EngineFlushCache(lua_State* L) {
    if (ObjCacheMgr* cache = ObjCacheMgr::Get())
        cache->FlushCache();
    return lua_gettop(L);
}

int EngineGetFrameNumber(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, GameEngineCore::GetFrameNumber());
    return 1;
}

// The last argument, whatever it is, joins the callbacks every new agent's set-up calls; with
// no argument nothing is referenced (a reference of nil, which is never called).
int EngineAddOnAgentSetupCallback(lua_State* L) {
    const int reference = lua_gettop(L) > 0 ? ScriptManager::TakeRef(L) : LUA_REFNIL;
    lua_settop(L, 0);
    ScriptManager::AddAgentSetupCallback(reference);
    return 0;
}

} // namespace

void RegisterEngineFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"EngineFlushCache", &EngineFlushCache},
        {"EngineGetFrameNumber", &EngineGetFrameNumber},
        {"EngineAddOnAgentSetupCallback", &EngineAddOnAgentSetupCallback},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eEngine, kFunctions);
}
