// The engine's Lua (32-bit float numbers, our edits) against the distribution's stock Lua 5.1
// (double numbers), side by side on the same scripts: table inserts, string concatenation,
// function calls, closures made and dropped (a block for each closure and its upvalue, so the
// allocator's cost shows) and a coroutine ping-pong. Three builds per script:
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

constexpr const char* kClosures = R"(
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

BENCHMARK_CAPTURE(BM_Lua, table_inserts_stock, Build::eStock, kTableInserts)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, table_inserts_float, Build::eFloat, kTableInserts)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, table_inserts_engine, Build::eEngine, kTableInserts)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, concatenation_stock, Build::eStock, kConcatenation)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, concatenation_float, Build::eFloat, kConcatenation)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, concatenation_engine, Build::eEngine, kConcatenation)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, function_calls_stock, Build::eStock, kFunctionCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, function_calls_float, Build::eFloat, kFunctionCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, function_calls_engine, Build::eEngine, kFunctionCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, closures_stock, Build::eStock, kClosures)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, closures_float, Build::eFloat, kClosures)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, closures_engine, Build::eEngine, kClosures)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, coroutine_ping_pong_stock, Build::eStock, kCoroutinePingPong)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, coroutine_ping_pong_float, Build::eFloat, kCoroutinePingPong)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lua, coroutine_ping_pong_engine, Build::eEngine, kCoroutinePingPong)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_Lua/table_inserts_engine", "BM_Lua/table_inserts_stock"},
                                 {"BM_Lua/concatenation_engine", "BM_Lua/concatenation_stock"},
                                 {"BM_Lua/function_calls_engine", "BM_Lua/function_calls_stock"},
                                 {"BM_Lua/closures_engine", "BM_Lua/closures_stock"},
                                 {"BM_Lua/coroutine_ping_pong_engine", "BM_Lua/coroutine_ping_pong_stock"}});
}
