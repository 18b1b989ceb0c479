// Object cache lookups by name among many cached records (mixed-case names, as data gives
// them), in insertion order and strided, against the two ordinary layouts of a hash map of
// lower-cased names that lower-cases each query into a reused buffer: keys copied into the map
// (each node's key bytes allocated right after the node) and keys moved into it (the bytes
// allocated before the node); then loading many new resources one after another, the purge of
// a frame in which nothing changed, and handle copies.
#include "BenchRatio.h"
#include "core/memory/MemoryPool.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "resources/Handle.h"
#include "resources/ObjCacheMgr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct BenchResource {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<BenchResource> b(description);
        b.Extension("bres");
    }
};

// A small resource its type makes in memory when asked to load, so a load costs what the cache
// does around it and no file reading.
struct SmallResource {
    int mValue = 0;

    static MetaOpResult Load(void*, MetaClassDescription* description, MetaMemberDescription*, void* userData) {
        auto* request = static_cast<Meta::LoadRequest*>(userData);
        request->mpObject = description->New();
        request->mbLoaded = request->mpObject != nullptr;
        request->mBytesConsumed = static_cast<std::int32_t>(sizeof(SmallResource));
        return request->mbLoaded ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<SmallResource> b(description);
        b.Extension("small");
        b.Member<&SmallResource::mValue>("mValue");
        b.Operation<eMetaOpLoad>(&Load);
    }
};

} // namespace

META_TYPE_NAME(BenchResource, "struct BenchResource");
META_TYPE_NAME(SmallResource, "struct SmallResource");

namespace {

std::vector<String> Names(int count, const char* extension = "BRES") {
    std::vector<String> names;
    for (int i = 0; i < count; ++i)
        names.push_back(String(("Scenes/Town/Agent_" + std::to_string(i) + "." + extension).c_str()));
    return names;
}

// The next query's index: in order (stride 1), or strided by a prime so consecutive queries land
// far apart in every structure (no cache line shared with the previous lookup).
std::size_t NextQuery(std::size_t i, std::size_t count, std::size_t stride) {
    return (i + stride) % count;
}

constexpr std::size_t kStride = 7919;

void FindCachedName(benchmark::State& state, std::size_t stride) {
    ObjCacheMgr cache;
    const std::vector<String> names = Names(static_cast<int>(state.range(0)));
    std::vector<Handle<BenchResource>> handles;
    for (const String& name : names)
        handles.emplace_back(name);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.FindOrAddObjectInfo(names[i], GetMetaClassDescription<BenchResource>()));
        i = NextQuery(i, names.size(), stride);
    }
    state.SetItemsProcessed(state.iterations());
    handles.clear();
}
void BM_FindCachedName(benchmark::State& state) {
    FindCachedName(state, 1);
}
void BM_FindCachedNameStrided(benchmark::State& state) {
    FindCachedName(state, kStride);
}
BENCHMARK(BM_FindCachedName)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FindCachedNameStrided)->Arg(1000)->Arg(10000)->Arg(100000);

// The cache's own lower-casing, for the peers' keys and queries.
void LowerCaseAscii(std::string& text) {
    CopyLowerCase(text.data(), text.size(), text.data());
}

// The peers: what a cache keyed by std::string would do for the same query, lower-casing each
// query into a reused buffer. How the keys go in decides where their bytes lie: copied, the
// node is allocated first and its key's bytes right after it, in the node's line or the next,
// which the core fetches along with it; moved, the bytes were allocated before the node, and a
// lookup that compares them touches more lines. Both are ordinary uses of the map; the faster
// is the one to beat.
enum class PeerKeys { kCopied, kMoved };

void FindInLowerCasedHashMap(benchmark::State& state, std::size_t stride, PeerKeys keys) {
    const std::vector<String> names = Names(static_cast<int>(state.range(0)));
    std::unordered_map<std::string, int> map;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string key(names[i].data(), names[i].size());
        LowerCaseAscii(key);
        if (keys == PeerKeys::kCopied)
            map.emplace(key, static_cast<int>(i));
        else
            map.emplace(std::move(key), static_cast<int>(i));
    }
    std::size_t i = 0;
    // One key buffer for every query, as a caller that looks names up in a loop keeps it.
    std::string query;
    for (auto _ : state) {
        query.assign(names[i].data(), names[i].size());
        LowerCaseAscii(query);
        benchmark::DoNotOptimize(map.find(query));
        i = NextQuery(i, names.size(), stride);
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_FindInHashMapKeysCopied(benchmark::State& state) {
    FindInLowerCasedHashMap(state, 1, PeerKeys::kCopied);
}
void BM_FindInHashMapKeysCopiedStrided(benchmark::State& state) {
    FindInLowerCasedHashMap(state, kStride, PeerKeys::kCopied);
}
void BM_FindInHashMapKeysMoved(benchmark::State& state) {
    FindInLowerCasedHashMap(state, 1, PeerKeys::kMoved);
}
void BM_FindInHashMapKeysMovedStrided(benchmark::State& state) {
    FindInLowerCasedHashMap(state, kStride, PeerKeys::kMoved);
}
BENCHMARK(BM_FindInHashMapKeysCopied)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FindInHashMapKeysCopiedStrided)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FindInHashMapKeysMoved)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FindInHashMapKeysMovedStrided)->Arg(1000)->Arg(10000)->Arg(100000);

// Each iteration loads N resources the cache has not seen, in a fresh cache, keeping a handle on
// each as a scene does. "per_load" is the time of one load; it stays flat as N grows when a load
// costs the same however many records the cache holds.
void BM_LoadNewResources(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<String> names = Names(count, "small");
    GetMetaClassDescription<SmallResource>();
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<ObjCacheMgr>();
        std::vector<Handle<SmallResource>> handles;
        handles.reserve(names.size());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (const String& name : names) {
            handles.emplace_back(name);
            benchmark::DoNotOptimize(handles.back().GetObject());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        handles.clear();
        cache.reset();
        // As the engine frame does, so every iteration starts from the pools' first blocks.
        MemoryPool::ReleaseAllEmptyBlocks();
        state.ResumeTiming();
    }
    const double loads = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["per_load_ns"] = benchmark::Counter(seconds * 1e9 / loads);
    state.SetItemsProcessed(static_cast<std::int64_t>(loads));
}
BENCHMARK(BM_LoadNewResources)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PurgeWithNothingToDo(benchmark::State& state) {
    ObjCacheMgr cache;
    std::vector<Handle<BenchResource>> handles;
    for (const String& name : Names(static_cast<int>(state.range(0))))
        handles.emplace_back(name);
    cache.Purge();
    for (auto _ : state)
        cache.Purge();
    handles.clear();
}
BENCHMARK(BM_PurgeWithNothingToDo)->Arg(10000);

void BM_CopyHandle(benchmark::State& state) {
    ObjCacheMgr cache;
    Handle<BenchResource> handle("copied.bres");
    for (auto _ : state) {
        Handle<BenchResource> copy(handle);
        benchmark::DoNotOptimize(copy.GetObjectInfo());
    }
}
BENCHMARK(BM_CopyHandle);

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::RatioPair> pairs;
    for (const char* order : {"", "Strided"}) {
        for (const char* keys : {"KeysCopied", "KeysMoved"}) {
            for (const char* count : {"1000", "10000", "100000"}) {
                pairs.push_back({std::string("BM_FindCachedName") + order + "/" + count,
                                 std::string("BM_FindInHashMap") + keys + order + "/" + count});
            }
        }
    }
    return bench::RunWithRatios(argc, argv, pairs);
}
