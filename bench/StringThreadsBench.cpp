// Engine strings made and dropped on 1 and 8 threads against std::string of the same length.
// Rates are per wall-clock second over all threads, so more threads should never lower them.
#include "PeerRatio.h"
#include "core/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kLength = 64;

void BM_EngineString(benchmark::State& state) {
    for (auto _ : state) {
        String text(kLength, 'x');
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string text(kLength, 'x');
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_EngineString)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_StdString)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

int main(int argc, char** argv) {
    return peer_ratio::Main(argc, argv,
                            {{"BM_EngineString/real_time/threads:1", "BM_StdString/real_time/threads:1"},
                             {"BM_EngineString/real_time/threads:2", "BM_StdString/real_time/threads:2"},
                             {"BM_EngineString/real_time/threads:4", "BM_StdString/real_time/threads:4"},
                             {"BM_EngineString/real_time/threads:8", "BM_StdString/real_time/threads:8"}});
}
