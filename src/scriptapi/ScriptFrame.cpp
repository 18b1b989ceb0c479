#include "scriptapi/ScriptFrame.h"

#include "core/Console.h"
#include "script/ScriptManager.h"

namespace {

// The registry slot the texts wait in between the protected call that makes them and the
// moves onto the caller's stack: a light userdata key, which pushes without allocating.
const char kPendingTextsKey = 0;

struct PendingTexts {
    const String* mpTexts;
    int mCount;
};

int MakePendingTexts(lua_State* L) {
    const auto* pending = static_cast<const PendingTexts*>(lua_touserdata(L, 1));
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingTextsKey));
    lua_createtable(L, pending->mCount, 0);
    for (int i = 0; i < pending->mCount; ++i) {
        lua_pushlstring(L, pending->mpTexts[i].data(), pending->mpTexts[i].size());
        lua_rawseti(L, -2, i + 1);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

} // namespace

void RegisterScriptFamily(ScriptFunctionFamily family, const ScriptFunction* functions, std::size_t count) {
    LUAFunctionEntry** list = LUAFunctionEntry::GetListHead(family);
    if (list == nullptr)
        return;
    // Reachable from the list heads for the rest of the process.
    for (std::size_t i = 0; i < count; ++i)
        new LUAFunctionEntry(list, functions[i].mpFunction, functions[i].mpName);
}

void ScriptLocatedError(lua_State* L, const char* text) {
    ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, "%s", text);
}

void ScriptPlainError(const char* text) {
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "%s", text);
}

namespace {

// Makes the table of the texts under a protected call and pushes it; false, with nothing
// pushed, when there was no memory for it.
bool PushPendingTexts(lua_State* L, const String* texts, int count) {
    PendingTexts pending{texts, count};
    if (lua_cpcall(L, &MakePendingTexts, &pending) != 0) {
        lua_pop(L, 1); // the memory error's message
        ScriptPlainError("No memory for the results\n");
        return false;
    }
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingTextsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // Clearing an existing key allocates nothing.
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingTextsKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return true;
}

} // namespace

int PushTextResults(lua_State* L, const String* texts, int count) {
    if (count <= 0)
        return 0;
    // The table, then every text; lua_checkstack itself never raises.
    if (!lua_checkstack(L, count + 2)) {
        ScriptPlainError("Too many results for the script stack\n");
        return 0;
    }
    if (!PushPendingTexts(L, texts, count))
        return 0;
    const int table = lua_gettop(L);
    for (int i = 1; i <= count; ++i)
        lua_rawgeti(L, table, i);
    lua_remove(L, table);
    return count;
}

int PushTextTable(lua_State* L, const String* texts, int count) {
    if (!lua_checkstack(L, 3) || !PushPendingTexts(L, texts, count < 0 ? 0 : count))
        lua_pushnil(L);
    return 1;
}
