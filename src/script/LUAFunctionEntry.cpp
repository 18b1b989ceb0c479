#include "script/LUAFunctionEntry.h"

#include "core/Console.h"

namespace {

LUAFunctionEntry* gpLists[static_cast<int>(ScriptFunctionFamily::eCount)] = {};

} // namespace

LUAFunctionEntry::LUAFunctionEntry(LUAFunctionEntry** listHead, lua_CFunction function, const char* name)
    : mpName(name), mpFunction(function), mpNext(*listHead) {
    *listHead = this;
}

LUAFunctionEntry** LUAFunctionEntry::GetListHead(ScriptFunctionFamily family) {
    const int index = static_cast<int>(family);
    if (index < 0 || index >= static_cast<int>(ScriptFunctionFamily::eCount))
        return nullptr;
    return &gpLists[index];
}

void LUAFunctionEntry::RegisterList(lua_State* L, LUAFunctionEntry* head) {
    for (LUAFunctionEntry* entry = head; entry != nullptr; entry = entry->mpNext) {
        lua_getfield(L, LUA_GLOBALSINDEX, entry->mpName);
        const bool taken = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (taken) {
            ConsoleLog(0, "ScriptError", "Script function \"%s\" is a global already; the first one is kept\n",
                       entry->mpName);
            continue;
        }
        lua_pushcclosure(L, entry->mpFunction, 0);
        lua_setfield(L, LUA_GLOBALSINDEX, entry->mpName);
    }
}
