// Pool Alloc/Free against malloc/free of the same size, and the TLSF heap's malloc/free.
#include "core/memory/MemoryPool.h"
#include "core/memory/StdAllocator.h"
#include "core/memory/Tlsf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 256;

// One element at a time: the hot path of an object made and dropped at once.
void BM_PoolAllocFree(benchmark::State& state) {
    MemoryPool pool(false, "Bench", static_cast<int>(state.range(0)), 1024, 1024, -2);
    for (auto _ : state) {
        void* p = pool.Alloc();
        benchmark::DoNotOptimize(p);
        pool.Free(p);
    }
}

void BM_MallocFree(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(bytes);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

// A batch of live objects, released in a shuffled order, as objects of a frame are.
std::vector<int> ShuffledOrder() {
    std::vector<int> order(kBatch);
    for (int i = 0; i < kBatch; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    return order;
}

void BM_PoolBatch(benchmark::State& state) {
    MemoryPool pool(false, "Bench", static_cast<int>(state.range(0)), 1024, 1024, -2);
    std::vector<void*> live(kBatch);
    const std::vector<int> order = ShuffledOrder();
    for (auto _ : state) {
        for (void*& p : live)
            p = pool.Alloc();
        benchmark::ClobberMemory();
        for (int i : order)
            pool.Free(live[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocBatch(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<void*> live(kBatch);
    const std::vector<int> order = ShuffledOrder();
    for (auto _ : state) {
        for (void*& p : live)
            p = std::malloc(bytes);
        benchmark::ClobberMemory();
        for (int i : order)
            std::free(live[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_TlsfBatch(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> region(SmallBlockHeap::kRegionBytes);
    tlsf_t heap = tlsf_create(region.data(), region.size());
    std::vector<void*> live(kBatch);
    const std::vector<int> order = ShuffledOrder();
    for (auto _ : state) {
        for (void*& p : live)
            p = tlsf_malloc(heap, bytes);
        benchmark::ClobberMemory();
        for (int i : order)
            tlsf_free(heap, live[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Mixed sizes, as string storage sees them.
void BM_TlsfMixedSizes(benchmark::State& state) {
    std::vector<unsigned char> region(SmallBlockHeap::kRegionBytes);
    tlsf_t heap = tlsf_create(region.data(), region.size());
    std::vector<std::size_t> sizes(kBatch);
    std::mt19937 random(7);
    for (std::size_t& s : sizes)
        s = 16 + random() % 240;
    std::vector<void*> live(kBatch);
    const std::vector<int> order = ShuffledOrder();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            live[i] = tlsf_malloc(heap, sizes[i]);
        benchmark::ClobberMemory();
        for (int i : order)
            tlsf_free(heap, live[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocMixedSizes(benchmark::State& state) {
    std::vector<std::size_t> sizes(kBatch);
    std::mt19937 random(7);
    for (std::size_t& s : sizes)
        s = 16 + random() % 240;
    std::vector<void*> live(kBatch);
    const std::vector<int> order = ShuffledOrder();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            live[i] = std::malloc(sizes[i]);
        benchmark::ClobberMemory();
        for (int i : order)
            std::free(live[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The small-block heap behind String: TLSF plus its lock and accounting.
void BM_SmallBlockHeapString(benchmark::State& state) {
    using EngineString = std::basic_string<char, std::char_traits<char>, StdAllocator<char>>;
    for (auto _ : state) {
        EngineString text(static_cast<std::size_t>(state.range(0)), 'x');
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_StdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string text(static_cast<std::size_t>(state.range(0)), 'x');
        benchmark::DoNotOptimize(text.data());
    }
}

} // namespace

BENCHMARK(BM_PoolAllocFree)->Arg(24)->Arg(96)->Arg(1024);
BENCHMARK(BM_MallocFree)->Arg(24)->Arg(96)->Arg(1024);
BENCHMARK(BM_PoolBatch)->Arg(24)->Arg(96)->Arg(1024);
BENCHMARK(BM_MallocBatch)->Arg(24)->Arg(96)->Arg(1024);
BENCHMARK(BM_TlsfBatch)->Arg(24)->Arg(96)->Arg(1024);
BENCHMARK(BM_TlsfMixedSizes);
BENCHMARK(BM_MallocMixedSizes);
BENCHMARK(BM_SmallBlockHeapString)->Arg(64);
BENCHMARK(BM_StdString)->Arg(64);
