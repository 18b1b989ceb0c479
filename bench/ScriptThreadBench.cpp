// The script manager's frame with many script threads that each sleep for one frame and wake in
// the next: the cost per frame of the timed-sleep countdown, the wakes, the resumes and the
// sweep, from 1,000 to 100,000 threads (the cost should grow linearly with the count).
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float kFrame = 1.0f / 30.0f;

int BenchSleep(lua_State* L) {
    ScriptManager::SleepThreadFor(ScriptManager::GetCurrentThread(), static_cast<float>(lua_tonumber(L, 1)));
    return ScriptManager::Yield(L);
}

void BM_SleepingThreadsFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (!ScriptManager::Initialize()) {
        state.SkipWithError("no script state");
        return;
    }
    lua_State* L = ScriptManager::GetState();
    lua_register(L, "BenchSleep", &BenchSleep);
    luaL_loadstring(L, "return function() while true do BenchSleep(0.001) end end");
    lua_pcall(L, 0, 1, 0);
    const int body = lua_gettop(L);
    for (int i = 0; i < count; ++i) {
        lua_pushvalue(L, body);
        ScriptManager::StartThread(L, body + 1);
        lua_settop(L, body);
    }
    lua_settop(L, 0);
    if (ScriptManager::GetThreadCount() != count) {
        state.SkipWithError("not every thread started");
        ScriptManager::Shutdown();
        return;
    }
    for (auto _ : state)
        ScriptManager::Update(kFrame);
    state.counters["threads"] = count;
    state.counters["per_thread_ns"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["memory_low"] = ScriptManager::IsLuaMemoryLow() ? 1 : 0;
    ScriptManager::Shutdown();
}

BENCHMARK(BM_SleepingThreadsFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
