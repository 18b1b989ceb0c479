// The engine's Lua (32-bit float numbers, our edits) against the distribution's stock Lua 5.1
// (double numbers), side by side on the same scripts: table inserts, string concatenation,
// function calls, a coroutine ping-pong, and the classic programs a user would compare with:
// recursive fib, table churn, string building, closures and method calls through metatables.
// Four sides per script:
//   stock     liblua5.1.so.0 loaded at run time (scripts/setup bench installs it)
//   float     our library with Lua's own allocator (luaL_newstate): the number type and edits
//   engine    the script manager's state: our library, its pool allocator and base globals,
//             with the time limit's count hook and the memory limit's charge and count on
//   unlimited the same state with those three off for its turns: what the limits cost
// BM_Lua/<script> runs one call of the script's run() on every side per iteration (a round, in
// a new order each time) and keeps each call's wall and thread CPU time: a load that comes and
// goes on a shared machine then falls on every side alike. The table at the end has the medians
// of the times and, per pair of sides, the median of their ratios in a round.
// BM_LuaAlone/<script>_<side> runs one side by itself, for a profiler; it runs only when a
// filter names it. The stock library is opened with RTLD_DEEPBIND, so its calls stay inside it
// even though this program links our library under the same names.
#include "script/ScriptManager.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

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

struct Script {
    const char* mpName;
    const char* mpSource;
};
constexpr Script kScripts[] = {{"table_inserts", kTableInserts},
                               {"concatenation", kConcatenation},
                               {"function_calls", kFunctionCalls},
                               {"coroutine_ping_pong", kCoroutinePingPong},
                               {"fib", kFib},
                               {"table_churn", kTableChurn},
                               {"string_building", kStringBuilding},
                               {"closures", kClosures},
                               {"loop_closures", kLoopClosures},
                               {"method_calls", kMethodCalls}};

enum Side { eStock, eFloat, eEngine, eUnlimited, eSideCount };
constexpr const char* kSideNames[eSideCount] = {"stock", "float", "engine", "unlimited"};

// The engine state's limits, switched off for the unlimited side's turns and back on after:
// the watchdog's count hook, the charge of allocated bytes and the counted allocator (the
// memory limit's check). Blocks allocated while uncounted and freed while counted only lower the
// count, which then stays below the limit: no refusal can come of it. A coroutine made while
// the hook was on keeps its own copy of it.
class EngineLimits {
public:
    explicit EngineLimits(lua_State* L)
        : mpState(L), mpHook(lua_gethook(L)), mHookMask(lua_gethookmask(L)), mHookCount(lua_gethookcount(L)),
          mpCharge(lua_getcharge(L)) {
        mpAlloc = lua_getallocf(L, &mpAllocData);
    }
    void Off() {
        lua_sethook(mpState, nullptr, 0, 0);
        lua_setcharge(mpState, nullptr, 0);
        lua_setallocf(mpState, mpAlloc, nullptr);
    }
    void On() {
        lua_sethook(mpState, mpHook, mHookMask, mHookCount);
        lua_setcharge(mpState, mpCharge, ScriptManager::kChargeBytes);
        lua_setallocf(mpState, mpAlloc, mpAllocData);
    }

private:
    lua_State* mpState;
    lua_Hook mpHook;
    int mHookMask;
    int mHookCount;
    lua_Charge mpCharge;
    lua_Alloc mpAlloc;
    void* mpAllocData = nullptr;
};

// A state of the side's build with the script loaded; null (and the reason) when it cannot be.
lua_State* OpenSide(Side side, const char* script, std::string& why) {
    const LuaApi* api = side == eStock ? StockApi() : side == eFloat ? &kFloatApi : &kEngineApi;
    if (api == nullptr) {
        why = "liblua5.1.so.0 is not installed (scripts/setup bench installs it)";
        return nullptr;
    }
    lua_State* L = api->mpNewState();
    if (L == nullptr) {
        why = "no Lua state";
        return nullptr;
    }
    api->mpOpenLibs(L);
    if (api->mpLoadString(L, script) != 0 || api->mpPCall(L, 0, 0, 0) != 0) {
        why = api->mpToLString(L, -1, nullptr);
        api->mpClose(L);
        return nullptr;
    }
    return L;
}

const LuaApi& SideApi(Side side) {
    return side == eStock ? *StockApi() : side == eFloat ? kFloatApi : kEngineApi;
}

// One call of run(); false with the error when it failed.
bool RunOnce(const LuaApi& api, lua_State* L, std::string& why) {
    api.mpGetField(L, LUA_GLOBALSINDEX, "run");
    if (api.mpPCall(L, 0, 1, 0) != 0) {
        why = api.mpToLString(L, -1, nullptr);
        api.mpSetTop(L, 0);
        return false;
    }
    api.mpSetTop(L, 0);
    return true;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Each side's calls of one script: wall and CPU seconds.
struct Samples {
    std::vector<double> mWall[eSideCount];
    std::vector<double> mCpu[eSideCount];
};
std::map<std::string, Samples> gSamples;

void BM_LuaSideBySide(benchmark::State& state, const char* name, const char* script) {
    std::string why;
    lua_State* states[eSideCount] = {};
    for (Side side : {eStock, eFloat, eEngine}) {
        states[side] = OpenSide(side, script, why);
        if (states[side] == nullptr)
            break;
    }
    states[eUnlimited] = states[eEngine];
    if (states[eEngine] == nullptr) {
        for (Side side : {eStock, eFloat})
            if (states[side] != nullptr)
                SideApi(side).mpClose(states[side]);
        state.SkipWithError(why.c_str());
        return;
    }
    EngineLimits limits(states[eEngine]);
    Samples& samples = gSamples[name];
    samples = Samples();
    // Each round in a new order: the engine and its unlimited self share one state, and in a
    // fixed order one of them would always meet the same phase of the collector's cycle (or
    // find the state warm in the cache).
    Side order[eSideCount] = {eStock, eFloat, eEngine, eUnlimited};
    std::minstd_rand shuffler(1);
    bool failed = false;
    for (auto _ : state) {
        std::shuffle(std::begin(order), std::end(order), shuffler);
        for (int k = 0; k < eSideCount && !failed; ++k) {
            const Side side = order[k];
            if (side == eUnlimited)
                limits.Off();
            const auto wall = std::chrono::steady_clock::now();
            const double cpu = ThreadCpuSeconds();
            failed = !RunOnce(SideApi(side), states[side], why);
            samples.mCpu[side].push_back(ThreadCpuSeconds() - cpu);
            samples.mWall[side].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
            if (side == eUnlimited)
                limits.On();
        }
        if (failed) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    for (Side side : {eStock, eFloat, eEngine})
        SideApi(side).mpClose(states[side]);
}

void BM_LuaAlone(benchmark::State& state, Side side, const char* script) {
    std::string why;
    lua_State* L = OpenSide(side == eUnlimited ? eEngine : side, script, why);
    if (L == nullptr) {
        state.SkipWithError(why.c_str());
        return;
    }
    EngineLimits limits(L);
    if (side == eUnlimited)
        limits.Off();
    const LuaApi& api = SideApi(side);
    for (auto _ : state) {
        if (!RunOnce(api, L, why)) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    if (side == eUnlimited)
        limits.On();
    state.SetItemsProcessed(state.iterations());
    api.mpClose(L);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The median over the rounds of one side's time over another's: each round's pair ran within a
// few milliseconds, under the same load.
double PairedRatio(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < std::min(over.size(), under.size()); ++round) {
        if (under[round] > 0)
            ratios.push_back(over[round] / under[round]);
    }
    return Median(std::move(ratios));
}

// Per script the sides' median times and their speeds against stock (above 1: faster than
// stock), on wall and on CPU time, and what the engine's limits cost it; then the geometric
// means over the scripts.
void PrintTable() {
    if (gSamples.empty())
        return;
    std::printf("\n%-20s %6s | %9s %9s | %-13s %-13s %-13s | %s\n", "script", "rounds", "stock us", "engine us",
                "engine/stock", "float/stock", "unlim/stock", "limits cost");
    std::printf("%-20s %6s | %9s %9s | %-13s %-13s %-13s | %s\n", "", "", "cpu", "cpu", " wall   cpu", " wall   cpu",
                " wall   cpu", "cpu (wall)");
    // wall and CPU speeds of engine, float and unlimited against stock, and the limits' cost
    constexpr int kColumns = 8;
    double logSums[kColumns] = {};
    int scripts = 0;
    for (const Script& script : kScripts) {
        auto found = gSamples.find(script.mpName);
        if (found == gSamples.end() || found->second.mCpu[eStock].empty())
            continue;
        const Samples& samples = found->second;
        const double columns[kColumns] = {PairedRatio(samples.mWall[eStock], samples.mWall[eEngine]),
                                          PairedRatio(samples.mCpu[eStock], samples.mCpu[eEngine]),
                                          PairedRatio(samples.mWall[eStock], samples.mWall[eFloat]),
                                          PairedRatio(samples.mCpu[eStock], samples.mCpu[eFloat]),
                                          PairedRatio(samples.mWall[eStock], samples.mWall[eUnlimited]),
                                          PairedRatio(samples.mCpu[eStock], samples.mCpu[eUnlimited]),
                                          PairedRatio(samples.mCpu[eEngine], samples.mCpu[eUnlimited]),
                                          PairedRatio(samples.mWall[eEngine], samples.mWall[eUnlimited])};
        std::printf("%-20s %6zu | %9.1f %9.1f | %5.3f %5.3f   %5.3f %5.3f   %5.3f %5.3f   | %+5.1f%% (%+5.1f%%)\n",
                    script.mpName, samples.mCpu[eStock].size(), Median(samples.mCpu[eStock]) * 1e6,
                    Median(samples.mCpu[eEngine]) * 1e6, columns[0], columns[1], columns[2], columns[3], columns[4],
                    columns[5], (columns[6] - 1) * 100, (columns[7] - 1) * 100);
        for (int column = 0; column < kColumns; ++column)
            logSums[column] += std::log(columns[column] > 0 ? columns[column] : 1);
        ++scripts;
    }
    double means[kColumns];
    for (int column = 0; column < kColumns; ++column)
        means[column] = std::exp(logSums[column] / std::max(scripts, 1));
    std::printf("%-20s %6s | %9s %9s | %5.3f %5.3f   %5.3f %5.3f   %5.3f %5.3f   | %+5.1f%% (%+5.1f%%)\n",
                "geometric mean", "", "", "", means[0], means[1], means[2], means[3], means[4], means[5],
                (means[6] - 1) * 100, (means[7] - 1) * 100);
}

} // namespace

// Registered here, in the scripts' order; the single sides only for an explicit filter.
int main(int argc, char** argv) {
    for (const Script& script : kScripts) {
        // Rounds enough for a stable median also of the slowest scripts (25 ms a round).
        benchmark::RegisterBenchmark((std::string("BM_Lua/") + script.mpName).c_str(), &BM_LuaSideBySide, script.mpName,
                                     script.mpSource)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(3.0);
        for (int side = 0; side < eSideCount; ++side) {
            benchmark::RegisterBenchmark((std::string("BM_LuaAlone/") + script.mpName + "_" + kSideNames[side]).c_str(),
                                         &BM_LuaAlone, static_cast<Side>(side), script.mpSource)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    std::vector<char*> args(argv, argv + argc);
    char defaultFilter[] = "--benchmark_filter=^BM_Lua/";
    if (std::none_of(args.begin(), args.end(),
                     [](const char* arg) { return std::strncmp(arg, "--benchmark_filter", 18) == 0; }))
        args.push_back(defaultFilter);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
