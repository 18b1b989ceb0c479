// The older language database: resolving lines by resource name ("<id>.langres") through the
// object cache once they are cached, measuring silent lines (the stage direction is read again
// after each edit) and counting a database's shown characters. Argument: the number of lines.
#include "language/LanguageDatabase.h"
#include "meta/MetaClassDescription_Typed.h"
#include "resources/ObjCacheMgr.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A database of count lines cached as the game database; every fourth line is silent with its
// length in a stage direction, the others carry a remark.
LanguageDatabase* MakeGameDatabase(ObjCacheMgr& cache, int count) {
    auto* database = static_cast<LanguageDatabase*>(MetaClassDescription_Typed<LanguageDatabase>::New());
    for (int id = 1; id <= count; ++id) {
        LanguageResource& line = database->mLanguageResources[id];
        line.SetId(id);
        line.SetPrefix(String("GUARD"));
        if (id % 4 == 0) {
            line.SetText(String("Nods slowly. {look at Bob} {s 2.5}"));
            line.SetFlags(Flags(LanguageResource::eIsSilent));
        } else {
            line.SetText(String("Halt! [stern] Who goes there at this hour of the night?"));
        }
    }
    cache.AddCachedObject<LanguageDatabase>(String("english.langdb"), database);
    SetGameLanguageDatabase(String("english.langdb"));
    return database;
}

void BM_ResolveCachedLine(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ObjCacheMgr cache;
    MakeGameDatabase(cache, count);
    std::vector<Handle<LanguageResource>> handles;
    for (int id = 1; id <= count; ++id) {
        handles.emplace_back(String(std::to_string(id) + ".langres"));
        handles.back().GetObject();
    }
    int id = 1;
    for (auto _ : state) {
        Handle<LanguageResource> line(String(std::to_string(id) + ".langres"));
        benchmark::DoNotOptimize(line.GetObject());
        id = id % count + 1;
    }
    handles.clear();
    ReleaseGameLanguageDatabase();
}

void BM_SilentLineLengthAfterEdit(benchmark::State& state) {
    ObjCacheMgr cache;
    LanguageDatabase* database = MakeGameDatabase(cache, 4);
    LanguageResource& line = database->mLanguageResources[4];
    const String text("Nods slowly. {look at Bob} {s 2.5}");
    for (auto _ : state) {
        line.SetText(text);
        benchmark::DoNotOptimize(line.GetLength());
    }
    ReleaseGameLanguageDatabase();
}

void BM_CountDisplayCharacters(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ObjCacheMgr cache;
    LanguageDatabase* database = MakeGameDatabase(cache, count);
    for (auto _ : state)
        benchmark::DoNotOptimize(database->CountDisplayCharacters(String("guard"), false));
    state.SetItemsProcessed(state.iterations() * count);
    ReleaseGameLanguageDatabase();
}

} // namespace

BENCHMARK(BM_ResolveCachedLine)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SilentLineLengthAfterEdit);
BENCHMARK(BM_CountDisplayCharacters)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
