// Cost of resolving a data name in a folder of 1000 files: an exact hit, a hit through the
// lower-case index (kept, or listed again because the folder changed just now), and a miss,
// the common case of a lookup walking the mounted folders. Lookups in another letter case just
// after a folder of 10,000 files changed, with the listings each change costs. Also the
// pattern match alone.
#include "platform/PathResolver.h"
#include "platform/PlatformPath.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kTrustAtOnce = -1000000;

// A folder of files named "File0000.Prop" ..., removed at exit.
class BenchFolder {
public:
    explicit BenchFolder(int files) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillfen-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mPath = pattern;
        for (int i = 0; i < files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "File%04d.Prop", i);
            std::ofstream(mPath + "/" + name) << "x";
        }
    }
    ~BenchFolder() { std::filesystem::remove_all(mPath); }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

const BenchFolder& Folder() {
    static BenchFolder folder(1000);
    return folder;
}

const BenchFolder& BigFolder() {
    static BenchFolder folder(10000);
    return folder;
}

void Resolve(benchmark::State& state, int settleSeconds, const char* name, bool expectFound) {
    PathResolver resolver(settleSeconds);
    std::string path;
    for (auto _ : state) {
        const bool found = resolver.Resolve(Folder().Path(), name, PathResolver::eForReading, &path);
        if (found != expectFound)
            state.SkipWithError("unexpected answer");
        benchmark::DoNotOptimize(path);
    }
}

void BM_ResolveExact(benchmark::State& state) {
    Resolve(state, kTrustAtOnce, "File0500.Prop", true);
}
void BM_ResolveThroughKeptIndex(benchmark::State& state) {
    Resolve(state, kTrustAtOnce, "file0500.prop", true);
}
void BM_ResolveMissWithKeptIndex(benchmark::State& state) {
    Resolve(state, kTrustAtOnce, "missing.prop", false);
}
void BM_ResolveThroughUnsettledIndex(benchmark::State& state) {
    Resolve(state, PathResolver::kDefaultSettleSeconds, "file0500.prop", true);
}

// Each iteration changes the folder (a file added, untimed), then looks a name up ten times in
// another letter case, with the resolver the folders share (default settling).
void BM_ResolveOtherCaseAfterChange(benchmark::State& state) {
    constexpr int kLookups = 10;
    PathResolver resolver;
    std::string path;
    resolver.Resolve(BigFolder().Path(), "file0500.prop", PathResolver::eForReading, &path);
    const int listedBefore = resolver.GetListingCount();
    // Across runs too: each change adds a name the folder has not had.
    static int change = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(BigFolder().Path() + "/Changed" + std::to_string(change++) + ".tmp") << "c";
        state.ResumeTiming();
        for (int i = 0; i < kLookups; ++i) {
            if (!resolver.Resolve(BigFolder().Path(), "file0500.prop", PathResolver::eForReading, &path))
                state.SkipWithError("unexpected answer");
        }
        benchmark::DoNotOptimize(path);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    state.counters["listings_per_change"] =
        static_cast<double>(resolver.GetListingCount() - listedBefore) / static_cast<double>(state.iterations());
    state.counters["lookups_per_change"] = kLookups;
}

void BM_MatchesPattern(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlatformPath::MatchesPattern("*.prop", "Character_Walk_Cycle_01.PROP"));
        benchmark::DoNotOptimize(PlatformPath::MatchesPattern("*.*", "README"));
    }
}

} // namespace

BENCHMARK(BM_ResolveExact);
BENCHMARK(BM_ResolveThroughKeptIndex);
BENCHMARK(BM_ResolveMissWithKeptIndex);
BENCHMARK(BM_ResolveThroughUnsettledIndex);
BENCHMARK(BM_ResolveOtherCaseAfterChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchesPattern);
