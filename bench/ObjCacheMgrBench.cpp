// Object cache lookups by name among many cached records (mixed-case names, as data gives
// them), the purge of a frame in which nothing changed, and handle copies.
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "resources/Handle.h"
#include "resources/ObjCacheMgr.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct BenchResource {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<BenchResource> b(description);
        b.Extension("bres");
    }
};

} // namespace

META_TYPE_NAME(BenchResource, "struct BenchResource");

namespace {

std::vector<String> Names(int count) {
    std::vector<String> names;
    for (int i = 0; i < count; ++i)
        names.push_back(String(("Scenes/Town/Agent_" + std::to_string(i) + ".BRES").c_str()));
    return names;
}

void BM_FindCachedName(benchmark::State& state) {
    ObjCacheMgr cache;
    const std::vector<String> names = Names(static_cast<int>(state.range(0)));
    std::vector<Handle<BenchResource>> handles;
    for (const String& name : names)
        handles.emplace_back(name);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.FindOrAddObjectInfo(names[i], GetMetaClassDescription<BenchResource>()));
        i = (i + 1) % names.size();
    }
    handles.clear();
}
BENCHMARK(BM_FindCachedName)->Arg(1000)->Arg(10000)->Arg(100000);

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
