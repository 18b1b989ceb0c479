// Pool churn against glibc malloc: with N objects live, each step frees one and makes a new one
// in its place, at 1k, 10k, 100k and 1M live. In the random churn the freed object is any live
// one; in the first-in-first-out churn it is the oldest (a ring of N slots walked in order), so
// memory is walked in order and the step costs the allocator, not the benchmark's cache misses.
// The per-step cost should not depend on N.
#include "PeerRatio.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kElementBytes = 40;

// A cheap random index stream, so the step costs the allocator, not the generator.
struct Steps {
    std::uint64_t mState = 0x9E3779B97F4A7C15ull;
    std::size_t Next(std::size_t count) {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return static_cast<std::size_t>((mState >> 11) % count);
    }
};

// Live objects made in a shuffled order, so neither allocator starts from a tidy free list.
template <class AllocFn, class FreeFn> std::vector<void*> FillLive(std::size_t count, AllocFn alloc, FreeFn free) {
    std::vector<void*> live(count * 2);
    for (void*& p : live)
        p = alloc(0);
    std::shuffle(live.begin(), live.end(), std::mt19937(7));
    for (std::size_t i = count; i < live.size(); ++i)
        free(live[i], 0);
    live.resize(count);
    return live;
}

void BM_PoolChurn40(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const PoolFigures& f = kSizeClassPools[4]; // "Block40"
    MemoryPool pool(false, "Churn", kElementBytes, f.mInitialCount, f.mGrowCount, f.mTag);
    std::vector<void*> live = FillLive(
        count, [&](std::size_t) { return pool.Alloc(); }, [&](void* p, std::size_t) { pool.Free(p); });
    Steps steps;
    for (auto _ : state) {
        void*& slot = live[steps.Next(count)];
        pool.Free(slot);
        slot = pool.Alloc();
        benchmark::DoNotOptimize(slot);
    }
    state.SetItemsProcessed(state.iterations());
    for (void* p : live)
        pool.Free(p);
}

void BM_MallocChurn40(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<void*> live = FillLive(
        count, [](std::size_t) { return std::malloc(kElementBytes); }, [](void* p, std::size_t) { std::free(p); });
    Steps steps;
    for (auto _ : state) {
        void*& slot = live[steps.Next(count)];
        std::free(slot);
        slot = std::malloc(kElementBytes);
        benchmark::DoNotOptimize(slot);
    }
    state.SetItemsProcessed(state.iterations());
    for (void* p : live)
        std::free(p);
}

// Objects made in address order, so walking the ring in order walks memory in order too.
template <class AllocFn, class FreeFn> void ChurnOldestFirst(benchmark::State& state, AllocFn alloc, FreeFn free) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<void*> live(count);
    for (void*& p : live)
        p = alloc();
    std::size_t oldest = 0;
    for (auto _ : state) {
        void*& slot = live[oldest];
        free(slot);
        slot = alloc();
        benchmark::DoNotOptimize(slot);
        oldest = oldest + 1 == count ? 0 : oldest + 1;
    }
    state.SetItemsProcessed(state.iterations());
    for (void* p : live)
        free(p);
}

void BM_PoolChurnFifo40(benchmark::State& state) {
    const PoolFigures& f = kSizeClassPools[4]; // "Block40"
    MemoryPool pool(false, "Churn", kElementBytes, f.mInitialCount, f.mGrowCount, f.mTag);
    ChurnOldestFirst(
        state, [&] { return pool.Alloc(); }, [&](void* p) { pool.Free(p); });
}

void BM_MallocChurnFifo40(benchmark::State& state) {
    ChurnOldestFirst(
        state, [] { return std::malloc(kElementBytes); }, [](void* p) { std::free(p); });
}

// Mixed sizes through the size-class pools: each slot keeps its size and so its pool.
struct MixedSlot {
    void* mpObject;
    MemoryPool* mpPool;
    std::size_t mBytes;
};

std::vector<MixedSlot> MixedSlots(std::size_t count) {
    std::vector<MixedSlot> slots(count);
    std::mt19937 random(11);
    for (MixedSlot& slot : slots) {
        slot.mBytes = 8 + random() % 185; // "Block8" to "Block192"
        slot.mpPool = MemoryPool::FindPoolForSize(slot.mBytes);
        slot.mpObject = nullptr;
    }
    return slots;
}

void BM_SizeClassChurnMixed(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<MixedSlot> slots = MixedSlots(count);
    for (MixedSlot& slot : slots)
        slot.mpObject = slot.mpPool->Alloc();
    Steps steps;
    for (auto _ : state) {
        MixedSlot& slot = slots[steps.Next(count)];
        slot.mpPool->Free(slot.mpObject);
        slot.mpObject = slot.mpPool->Alloc();
        benchmark::DoNotOptimize(slot.mpObject);
    }
    state.SetItemsProcessed(state.iterations());
    for (MixedSlot& slot : slots)
        slot.mpPool->Free(slot.mpObject);
    MemoryPool::ReleaseAllEmptyBlocks();
}

void BM_MallocChurnMixed(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<MixedSlot> slots = MixedSlots(count);
    for (MixedSlot& slot : slots)
        slot.mpObject = std::malloc(slot.mBytes);
    Steps steps;
    for (auto _ : state) {
        MixedSlot& slot = slots[steps.Next(count)];
        std::free(slot.mpObject);
        slot.mpObject = std::malloc(slot.mBytes);
        benchmark::DoNotOptimize(slot.mpObject);
    }
    state.SetItemsProcessed(state.iterations());
    for (MixedSlot& slot : slots)
        std::free(slot.mpObject);
}

} // namespace

BENCHMARK(BM_PoolChurn40)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_MallocChurn40)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_PoolChurnFifo40)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_MallocChurnFifo40)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_SizeClassChurnMixed)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_MallocChurnMixed)->Arg(1000)->Arg(1000000);

int main(int argc, char** argv) {
    return peer_ratio::Main(argc, argv,
                            {{"BM_PoolChurn40/1000", "BM_MallocChurn40/1000"},
                             {"BM_PoolChurn40/10000", "BM_MallocChurn40/10000"},
                             {"BM_PoolChurn40/100000", "BM_MallocChurn40/100000"},
                             {"BM_PoolChurn40/1000000", "BM_MallocChurn40/1000000"},
                             {"BM_PoolChurnFifo40/1000", "BM_MallocChurnFifo40/1000"},
                             {"BM_PoolChurnFifo40/10000", "BM_MallocChurnFifo40/10000"},
                             {"BM_PoolChurnFifo40/100000", "BM_MallocChurnFifo40/100000"},
                             {"BM_PoolChurnFifo40/1000000", "BM_MallocChurnFifo40/1000000"},
                             {"BM_SizeClassChurnMixed/1000", "BM_MallocChurnMixed/1000"},
                             {"BM_SizeClassChurnMixed/1000000", "BM_MallocChurnMixed/1000000"}});
}
