// The engine's Lua (32-bit float numbers, our edits) against the distribution's stock Lua 5.1
// (double numbers), side by side on the same scripts: table inserts, string concatenation,
// function calls, a coroutine ping-pong, and the classic programs a user would compare with:
// recursive fib, table churn, string building, closures and method calls through metatables.
// Three builds per script:
//   stock   liblua5.1.so.0 loaded at run time (scripts/setup bench installs it)
//   float   our library with Lua's own allocator (luaL_newstate): the number type and edits
//   engine  the script manager's state: our library, its pool allocator and base globals
// The stock library is opened with RTLD_DEEPBIND, so its calls stay inside it even though
// this program links our library under the same names.
#include "BenchRatio.h"
#include "script/ScriptManager.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstddef>

namespace {

// The entry points the benchmark uses; none passes a lua_Number, so one table serves both.
struct LuaApi {
    lua_State* (*mpNewState)();
    void (*mpOpenLibs)(lua_State*);
    int (*mpLoadString)(lua_State*, const char*);
    int (*mpPCall)(lua_State*, int, int, int);
    void (*mpGetField)(lua_State*, int, const char*);
    void (*mpSetTop)(lua_State*, int);
    const char* (*mpToLString)(lua_State*, int, std::size_t*);
    void (*mpClose)(lua_State*);
};

template <class F> bool Find(void* library, const char* name, F*& out) {
    out = reinterpret_cast<F*>(dlsym(library, name));
    return out != nullptr;
}

// Null when the distribution's library is not installed.
const LuaApi* StockApi() {
    static LuaApi api{};
    static const bool loaded = [] {
        void* library = dlopen("liblua5.1.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        return library != nullptr && Find(library, "luaL_newstate", api.mpNewState) &&
               Find(library, "luaL_openlibs", api.mpOpenLibs) && Find(library, "luaL_loadstring", api.mpLoadString) &&
               Find(library, "lua_pcall", api.mpPCall) && Find(library, "lua_getfield", api.mpGetField) &&
               Find(library, "lua_settop", api.mpSetTop) && Find(library, "lua_tolstring", api.mpToLString) &&
               Find(library, "lua_close", api.mpClose);
    }();
    return loaded ? &api : nullptr;
}

const LuaApi kFloatApi{&luaL_newstate, &luaL_openlibs, &luaL_loadstring, &lua_pcall,
                       &lua_getfield,  &lua_settop,    &lua_tolstring,   &lua_close};

lua_State* NewEngineState() {
    return ScriptManager::Initialize() ? ScriptManager::GetState() : nullptr;
}
void OpenNothing(lua_State*) {}
void CloseEngineState(lua_State*) {
    ScriptManager::Shutdown();
}
const LuaApi kEngineApi{&NewEngineState, &OpenNothing, &luaL_loadstring, &lua_pcall,
                        &lua_getfield,   &lua_settop,  &lua_tolstring,   &CloseEngineState};

enum class Build { eStock, eFloat, eEngine };

// Each script defines run(), one benchmark iteration.
constexpr const char* kTableInserts = R"(
function run()
  local t, h = {}, {}
  for i = 1, 10000 do
    table.insert(t, i)
    h[i * 7] = i
  end
  return #t
end)";

constexpr const char* kConcatenation = R"(
function run()
  local s = ""
  for i = 1, 1000 do
    s = s .. "ab" .. i
  end
  local parts = {}
  for i = 1, 1000 do
    parts[#parts + 1] = "x" .. i .. "y"
  end
  return #s + #table.concat(parts, ",")
end)";

constexpr const char* kFunctionCalls = R"(
local function add(a, b) return a + b end
local object = {n = 0}
function object:step(k) self.n = self.n + k return self end
function run()
  local x = 0
  for i = 1, 100000 do
    x = add(x, 1)
    object:step(1)
  end
  return x
end)";

// A closure made and dropped per step, capturing the loop counter.
constexpr const char* kLoopClosures = R"(
function run()
  local n = 0
  for i = 1, 20000 do
    local f = function(a) return a + i end
    n = f(n) - i + 1
  end
  return n
end)";

constexpr const char* kCoroutinePingPong = R"(
local co = coroutine.wrap(function(v)
  while true do v = coroutine.yield(v + 1) end
end)
function run()
  local v = 0
  for i = 1, 20000 do
    v = co(i)
  end
  return v
end)";

// Recursive fib(20): calls and integer-valued arithmetic.
constexpr const char* kFib = R"(
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
function run()
  return fib(20)
end)";

// Tables made and dropped: the collector and the allocator at work.
constexpr const char* kTableChurn = R"(
function run()
  local keep = {}
  for i = 1, 5000 do
    local t = {i, i + 1, x = i, y = "k"}
    t[#t + 1] = t.x
    keep[i % 64 + 1] = t
  end
  return #keep
end)";

// A text built piece by piece with string.format, string.rep and sub.
constexpr const char* kStringBuilding = R"(
function run()
  local parts = {}
  for i = 1, 2000 do
    parts[i] = string.format("%d:%s", i, string.rep("a", i % 8)):sub(1, 6)
  end
  return #table.concat(parts)
end)";

// A new closure per step, each capturing an upvalue, called once.
constexpr const char* kClosures = R"(
local function counter(start)
  local n = start
  return function(k) n = n + k return n end
end
function run()
  local total = 0
  for i = 1, 20000 do
    local c = counter(i)
    total = c(1) - i + total
  end
  return total
end)";

// Objects whose methods are found through their metatable's __index, as engine objects'.
constexpr const char* kMethodCalls = R"(
local Point = {}
Point.__index = Point
function Point.new(x, y) return setmetatable({x = x, y = y}, Point) end
function Point:move(dx, dy) self.x = self.x + dx self.y = self.y + dy return self end
function Point:length2() return self.x * self.x + self.y * self.y end
local p = Point.new(0, 0)
function run()
  local s = 0
  for i = 1, 50000 do
    p:move(1, -1)
    s = s + p:length2() % 7
  end
  p.x, p.y = 0, 0
  return s
end)";

void BM_Lua(benchmark::State& state, Build build, const char* script) {
    const LuaApi* api = build == Build::eStock ? StockApi() : build == Build::eFloat ? &kFloatApi : &kEngineApi;
    if (api == nullptr) {
        state.SkipWithError("liblua5.1.so.0 is not installed (scripts/setup bench installs it)");
        return;
    }
    lua_State* L = api->mpNewState();
    if (L == nullptr) {
        state.SkipWithError("no Lua state");
        return;
    }
    api->mpOpenLibs(L);
    if (api->mpLoadString(L, script) != 0 || api->mpPCall(L, 0, 0, 0) != 0) {
        state.SkipWithError(api->mpToLString(L, -1, nullptr));
        api->mpClose(L);
        return;
    }
    for (auto _ : state) {
        api->mpGetField(L, LUA_GLOBALSINDEX, "run");
        if (api->mpPCall(L, 0, 1, 0) != 0) {
            state.SkipWithError(api->mpToLString(L, -1, nullptr));
            break;
        }
        api->mpSetTop(L, 0);
    }
    state.SetItemsProcessed(state.iterations());
    api->mpClose(L);
}

} // namespace

#define QF_LUA_BENCH(name, script)                                                                                     \
    BENCHMARK_CAPTURE(BM_Lua, name##_stock, Build::eStock, script)->Unit(benchmark::kMicrosecond);                     \
    BENCHMARK_CAPTURE(BM_Lua, name##_float, Build::eFloat, script)->Unit(benchmark::kMicrosecond);                     \
    BENCHMARK_CAPTURE(BM_Lua, name##_engine, Build::eEngine, script)->Unit(benchmark::kMicrosecond)

QF_LUA_BENCH(table_inserts, kTableInserts);
QF_LUA_BENCH(concatenation, kConcatenation);
QF_LUA_BENCH(function_calls, kFunctionCalls);
QF_LUA_BENCH(coroutine_ping_pong, kCoroutinePingPong);
QF_LUA_BENCH(fib, kFib);
QF_LUA_BENCH(table_churn, kTableChurn);
QF_LUA_BENCH(string_building, kStringBuilding);
QF_LUA_BENCH(closures, kClosures);
QF_LUA_BENCH(loop_closures, kLoopClosures);
QF_LUA_BENCH(method_calls, kMethodCalls);

// Each script through the script manager and through our library alone, against the stock one.
int main(int argc, char** argv) {
    std::vector<bench::RatioPair> pairs;
    for (const char* name : {"table_inserts", "concatenation", "function_calls", "coroutine_ping_pong", "fib",
                             "table_churn", "string_building", "closures", "loop_closures", "method_calls"}) {
        const std::string stem = std::string("BM_Lua/") + name;
        pairs.push_back({stem + "_engine", stem + "_stock"});
        pairs.push_back({stem + "_float", stem + "_stock"});
    }
    return bench::RunWithRatios(argc, argv, pairs);
}
