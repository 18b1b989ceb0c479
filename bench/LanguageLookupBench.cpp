// Resolving a line id across the loaded language databases: the database of the last hit is at
// the head of the list (the move-to-front a caller asking for the database gets), or the
// databases are walked without moving, the owner at the tail. Argument: the number of databases,
// each with 200 records.
#include "language/LanguageDB.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kProject = 1;
constexpr std::uint32_t kRecordsPerDatabase = 200;

std::vector<std::unique_ptr<LanguageDB>> MakeDatabases(int count) {
    std::vector<std::unique_ptr<LanguageDB>> databases;
    for (int d = 1; d <= count; ++d) {
        auto db = std::make_unique<LanguageDB>();
        db->miUniqueID = d;
        db->mProjectID = kProject;
        for (std::uint32_t local = 1; local <= kRecordsPerDatabase; ++local) {
            const std::uint32_t id = ComposeLanguageResID(kProject, static_cast<std::uint32_t>(d), local);
            db->mLanguageResources[id].mID = id;
        }
        databases.push_back(std::move(db));
    }
    return databases;
}

// Lines of one dialog in a row, as a conversation asks for them.
void BM_FindLanguageResMovedToFront(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto databases = MakeDatabases(count);
    std::uint32_t local = 1;
    for (auto _ : state) {
        LanguageDB* found = nullptr;
        const std::uint32_t id = ComposeLanguageResID(kProject, static_cast<std::uint32_t>(count), local);
        benchmark::DoNotOptimize(LanguageDB::FindLanguageRes(id, &found, false));
        local = local % kRecordsPerDatabase + 1;
    }
}

void BM_FindLanguageResOwnerAtTail(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto databases = MakeDatabases(count);
    std::uint32_t local = 1;
    for (auto _ : state) {
        const std::uint32_t id = ComposeLanguageResID(kProject, static_cast<std::uint32_t>(count), local);
        benchmark::DoNotOptimize(LanguageDB::FindLanguageRes(id, nullptr, false));
        local = local % kRecordsPerDatabase + 1;
    }
}

} // namespace

BENCHMARK(BM_FindLanguageResMovedToFront)->Arg(4)->Arg(64);
BENCHMARK(BM_FindLanguageResOwnerAtTail)->Arg(4)->Arg(64);
BENCHMARK_MAIN();
