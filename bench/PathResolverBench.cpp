// Cost of resolving a data name in a folder of 1000 files: an exact hit, a hit through the
// lower-case index (kept, or listed again because the folder changed just now), and a miss,
// the common case of a lookup walking the mounted folders. Also the pattern match alone.
#include "platform/PathResolver.h"
#include "platform/PlatformPath.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kTrustAtOnce = -1000000;

// A folder of 1000 files named "File0000.Prop" ..., removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillfen-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mPath = pattern;
        for (int i = 0; i < 1000; ++i) {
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
    static BenchFolder folder;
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
BENCHMARK(BM_MatchesPattern);
