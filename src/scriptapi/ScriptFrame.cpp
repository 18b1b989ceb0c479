#include "scriptapi/ScriptFrame.h"

#include "core/Console.h"
#include "script/ScriptManager.h"

namespace {

// The registry slot the results wait in between the protected call that makes them and the
// moves onto the caller's stack: a light userdata key, which pushes without allocating.
const char kPendingResultsKey = 0;

struct PendingResults {
    void (*mpPush)(lua_State* L, void* data);
    void* mpData;
    int mCount;
};

// Runs the caller's push, then files what it pushed, in order, in a table at the slot.
int MakePendingResults(lua_State* L) {
    auto* pending = static_cast<PendingResults*>(lua_touserdata(L, 1));
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingResultsKey));
    lua_newtable(L);
    const int table = lua_gettop(L);
    pending->mpPush(L, pending->mpData);
    const int count = lua_gettop(L) - table;
    for (int i = count; i >= 1; --i)
        lua_rawseti(L, table, i);
    pending->mCount = count;
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

void ClearPendingResults(lua_State* L) {
    // Clearing an existing key allocates nothing.
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingResultsKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

struct TextList {
    const String* mpTexts;
    int mCount;
    int mFirstKey;
};

void PushTexts(lua_State* L, void* data) {
    const auto* list = static_cast<const TextList*>(data);
    luaL_checkstack(L, list->mCount, "results");
    for (int i = 0; i < list->mCount; ++i)
        lua_pushlstring(L, list->mpTexts[i].data(), list->mpTexts[i].size());
}

void PushTextsTable(lua_State* L, void* data) {
    const auto* list = static_cast<const TextList*>(data);
    lua_createtable(L, list->mCount, 0);
    for (int i = 0; i < list->mCount; ++i) {
        lua_pushlstring(L, list->mpTexts[i].data(), list->mpTexts[i].size());
        lua_rawseti(L, -2, list->mFirstKey + i);
    }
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

int PushResultsProtected(lua_State* L, void (*push)(lua_State* L, void* data), void* data) {
    PendingResults pending{push, data, 0};
    if (lua_cpcall(L, &MakePendingResults, &pending) != 0) {
        lua_pop(L, 1); // the error's message
        ScriptPlainError("No memory for the results\n");
        return 0;
    }
    // The table, then every result; lua_checkstack itself never raises.
    if (pending.mCount > 0 && !lua_checkstack(L, pending.mCount + 2)) {
        ClearPendingResults(L);
        ScriptPlainError("Too many results for the script stack\n");
        return 0;
    }
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingResultsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const int table = lua_gettop(L);
    for (int i = 1; i <= pending.mCount; ++i)
        lua_rawgeti(L, table, i);
    lua_remove(L, table);
    ClearPendingResults(L);
    return pending.mCount;
}

int PushTextResults(lua_State* L, const String* texts, int count) {
    if (count <= 0)
        return 0;
    // Refused before anything is made, as a push of that many could not be moved over.
    if (!lua_checkstack(L, count + 2)) {
        ScriptPlainError("Too many results for the script stack\n");
        return 0;
    }
    TextList list{texts, count, 1};
    return PushResultsProtected(L, &PushTexts, &list);
}

int PushTextTable(lua_State* L, const String* texts, int count, int firstKey) {
    TextList list{texts, count < 0 ? 0 : count, firstKey};
    if (PushResultsProtected(L, &PushTextsTable, &list) == 0)
        lua_pushnil(L);
    return 1;
}

int ScriptKeepArguments(lua_State* L) {
    return lua_gettop(L);
}

int ScriptDropArguments(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

int ScriptAnswerFalse(lua_State* L) {
    return PushBoolAfterArguments(L, false);
}

int PushBoolAfterArguments(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return lua_gettop(L);
}
