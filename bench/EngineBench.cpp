// The engine cycle with nothing to do: a headless engine on a data folder holding only an idle
// boot script, no scene open. One pass of the run loop (a frame, the platform update, the
// hardware-exit poll, the cursor, the yield and the pump) gives the idle frame rate; one
// GameEngine::Loop the cost of the frame alone, and the same frame without rendering the cost
// of the cycle's steps. They grow as the subsystems fill the engine step table, which is what
// they are here to watch.
#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/GameWindow.h"
#include "core/FrameTimer.h"
#include "platform/DebugOutput.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "rendercounters/RenderCounters.h"
#include "startup/Startup.h"

#include "HeadlessBenchEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A started engine whose boot script does nothing.
class IdleEngine : public HeadlessBenchEngine {
public:
    IdleEngine() : HeadlessBenchEngine("-- nothing to do\n") {}
};

void BM_IdleRunLoopPass(benchmark::State& state) {
    IdleEngine engine;
    if (!engine.IsStarted()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    Application* app = Application::Get();
    // The boot script's frame.
    app->RunOnce();
    for (auto _ : state)
        app->RunOnce();
    engine.ClearLog();
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleRunLoopPass);

void BM_IdleEngineLoop(benchmark::State& state) {
    IdleEngine engine;
    if (!engine.IsStarted()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    GameEngine::Loop();
    for (auto _ : state)
        benchmark::DoNotOptimize(GameEngine::Loop());
    engine.ClearLog();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleEngineLoop);

// The same frame with rendering switched off: the cycle's own cost, without the headless
// backend's clear and present of the whole back buffer.
void BM_IdleEngineLoopWithoutRender(benchmark::State& state) {
    IdleEngine engine;
    if (!engine.IsStarted()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    GameEngine::Loop();
    RenderCounters::SetRenderingEnabled(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(GameEngine::Loop());
    RenderCounters::SetRenderingEnabled(true);
    engine.ClearLog();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleEngineLoopWithoutRender);

} // namespace
