// Solving inverse-kinematics chains: chains of 3 to 12 unit bones standing upright, each solved
// towards a reachable target to the side and towards one out of reach. The caller's records are
// reset before each solve, outside the timing.
#include "core/GameEngineCore.h"
#include "motion/InverseKinematicsSolver.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<IKJointState> UprightChain(int joints) {
    std::vector<IKJointState> records(static_cast<std::size_t>(joints) + 1);
    for (int i = joints - 1; i >= 0; --i) {
        IKJointState& record = records[static_cast<std::size_t>(i)];
        record.mLocalPosition = i == joints - 1 ? Vector3() : Vector3(0.0f, 1.0f, 0.0f);
        UpdateJointWorld(record, records[static_cast<std::size_t>(i) + 1]);
    }
    return records;
}

void SolveChain(benchmark::State& state, float reachFraction) {
    const int joints = static_cast<int>(state.range(0));
    const std::vector<IKJointState> start = UprightChain(joints);
    const float reach = static_cast<float>(joints - 1);
    const Vector3 target(reach * reachFraction * 0.7f, reach * reachFraction * 0.5f, 0.3f);
    std::vector<IKJointState> records = start;
    for (auto _ : state) {
        state.PauseTiming();
        records = start;
        state.ResumeTiming();
        benchmark::DoNotOptimize(SolveIKChain(records.data(), joints, target));
    }
}

void BM_SolveReachable(benchmark::State& state) {
    SolveChain(state, 0.8f);
}
void BM_SolveOutOfReach(benchmark::State& state) {
    SolveChain(state, 3.0f);
}

} // namespace

BENCHMARK(BM_SolveReachable)->Arg(3)->Arg(6)->Arg(12);
BENCHMARK(BM_SolveOutOfReach)->Arg(3)->Arg(6)->Arg(12);
