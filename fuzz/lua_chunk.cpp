// Any bytes as a script chunk, loaded and run on a fresh state the script manager builds (its
// pool, base globals, prelude and edited Lua). The engine's watchdog bounds each run's time, with
// a short limit of the target's own; the target adds a memory cap in an allocator that forwards
// to the script manager's, and a work budget spent by the library functions whose cost shows
// before they run (pattern matching with its backtracking, repetition, shifting and sorting
// tables, full collections), metered so that a slow input fails early. Functions that would
// reach outside the process (files, the process's exit, standard input) are taken away first.
#include "script/ScriptManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kMemoryCap = 32u << 20;
constexpr double kWorkBudget = 3e7;
// Seconds a run may take without yielding before the watchdog stops it.
constexpr float kTimeLimit = 0.25f;
// Work units: one per byte allocated over 4, per pattern step, per element.
constexpr double kBytesPerUnit = 4.0;

std::size_t gUsed = 0;
double gWorkLeft = 0;

void* CappedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    if (nsize > osize && nsize - osize > kMemoryCap - gUsed)
        return nullptr;
    void* block = ScriptManager::LuaAlloc(ud, ptr, osize, nsize);
    if (block != nullptr || nsize == 0) {
        gUsed = gUsed - osize + nsize;
        if (nsize > osize)
            gWorkLeft -= static_cast<double>(nsize - osize) / kBytesPerUnit;
    }
    return block;
}

double Length(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TTABLE
               ? static_cast<double>(lua_objlen(L, index)) + 1.0
               : 16.0;
}

// Backtracking bounds a match: every start of the subject, times the subject's length for
// each item that expands ('*', '+', '-', "%b", a back-reference) and twice for each '?'.
// Counted over the whole pattern text, so a character in a set counts too: an upper bound.
double PatternCost(lua_State* L) {
    const double subject = Length(L, 1);
    double cost = subject * Length(L, 2);
    if (lua_type(L, 2) != LUA_TSTRING)
        return cost;
    std::size_t length = 0;
    const char* pattern = lua_tolstring(L, 2, &length);
    for (std::size_t i = 0; i < length && cost < kWorkBudget; ++i) {
        const char c = pattern[i];
        if (c == '*' || c == '+' || c == '-')
            cost *= subject;
        else if (c == '?')
            cost *= 2.0;
        else if (c == '%' && i + 1 < length &&
                 (pattern[i + 1] == 'b' || (pattern[i + 1] >= '0' && pattern[i + 1] <= '9')))
            cost *= subject;
    }
    return cost;
}
double RepeatCost(lua_State* L) {
    return Length(L, 1) * std::fmax(lua_tonumber(L, 2), 0.0);
}
double TableCost(lua_State* L) {
    return Length(L, 1);
}
double SortCost(lua_State* L) {
    const double n = Length(L, 1);
    return n * std::log2(n + 1.0);
}
double CollectCost(lua_State* L) {
    return lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 / kBytesPerUnit;
}

struct Metered {
    const char* mpTable;
    const char* mpName;
    double (*mpCost)(lua_State* L);
};
constexpr Metered kMetered[] = {
    {"string", "find", &PatternCost},       {"string", "match", &PatternCost}, {"string", "gmatch", &PatternCost},
    {"string", "gsub", &PatternCost},       {"string", "rep", &RepeatCost},    {"table", "insert", &TableCost},
    {"table", "remove", &TableCost},        {"table", "sort", &SortCost},      {"table", "concat", &TableCost},
    {"_G", "collectgarbage", &CollectCost}, {"_G", "unpack", &TableCost},
};

// Upvalue 1: the library function; upvalue 2: its index in kMetered.
int CallMetered(lua_State* L) {
    const auto index = static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(2)));
    gWorkLeft -= kMetered[index].mpCost(L);
    if (gWorkLeft <= 0)
        return luaL_error(L, "work budget spent");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int Prepare(lua_State* L) {
    const char* removed[][2] = {
        {"os", "exit"},    {"os", "remove"},   {"os", "rename"},       {"os", "tmpname"},
        {"os", "execute"}, {"debug", "debug"}, {"package", "loadlib"},
    };
    for (const auto& [table, field] : removed) {
        lua_getglobal(L, table);
        lua_pushnil(L);
        lua_setfield(L, -2, field);
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    lua_setglobal(L, "io");
    for (std::size_t i = 0; i < sizeof(kMetered) / sizeof(kMetered[0]); ++i) {
        lua_getglobal(L, kMetered[i].mpTable);
        lua_getfield(L, -1, kMetered[i].mpName);
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_pushcclosure(L, &CallMetered, 2);
        lua_setfield(L, -2, kMetered[i].mpName);
        lua_pop(L, 1);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptManager::SetScriptTimeLimitOverride(kTimeLimit);
    if (!ScriptManager::Initialize())
        return 0;
    lua_State* L = ScriptManager::GetState();
    if (lua_cpcall(L, &Prepare, nullptr) != 0) {
        ScriptManager::Shutdown();
        return 0;
    }
    gUsed = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024u +
            static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
    gWorkLeft = kWorkBudget;
    lua_setallocf(L, &CappedAlloc, nullptr);

    ScriptManager::EngineEntry([&] {
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, "fuzz") == 0)
            lua_pcall(L, 0, 0, 0);
        lua_settop(L, 0);
    });
    ScriptManager::Shutdown();
    return 0;
}
