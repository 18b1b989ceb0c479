// Bare names looked up through 100 mounted folders of 100 files each, as the engine finds a data
// file: found in the first folder, found in the last, and found nowhere. The ratio of the last
// folder's rate to the first's shows what each further folder adds.
#include "BenchRatio.h"
#include "core/String.h"
#include "platform/PathResolver.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

// Folders "Folder000" ... each with "Item_<folder>_<n>.Prop" and one "Only<folder>.Prop", all
// mounted in order; removed at exit.
class MountedFolders {
public:
    MountedFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillfen-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mRoot = pattern;
        for (int f = 0; f < kFolders; ++f) {
            char folder[32];
            std::snprintf(folder, sizeof folder, "/Folder%03d", f);
            const std::string path = mRoot + folder;
            std::filesystem::create_directory(path);
            for (int i = 0; i < kFilesPerFolder; ++i)
                std::ofstream(path + "/Item_" + std::to_string(f) + "_" + std::to_string(i) + ".Prop") << "x";
            std::ofstream(path + "/Only" + std::to_string(f) + ".Prop") << "x";
            mFolders.push_back(std::make_unique<DirectoryWin32>(String(path + "/"), false));
            mFileSystem.AddDirectory(mFolders.back().get(), false);
        }
        // Installed data has not changed for a while: times that recent would make a resolver
        // that trusts them list the folders again on every lookup.
        std::this_thread::sleep_for(std::chrono::seconds(PathResolver::kDefaultSettleSeconds + 1));
    }
    ~MountedFolders() {
        while (!mFolders.empty()) {
            mFileSystem.RemoveDirectoryA(mFolders.back().get());
            mFolders.pop_back();
        }
        std::filesystem::remove_all(mRoot);
    }
    FileSysBase& FileSystem() { return mFileSystem; }
    const std::string& Root() const { return mRoot; }

private:
    std::string mRoot;
    FileSysBase mFileSystem;
    std::vector<std::unique_ptr<DirectoryWin32>> mFolders;
};

MountedFolders& Mounted() {
    static MountedFolders mounted;
    return mounted;
}

// Names come from data in lower case; the disk has them in mixed case.
void Find(benchmark::State& state, const char* name, bool expectFound) {
    FileSysBase& fileSystem = Mounted().FileSystem();
    const String wanted(name);
    for (auto _ : state) {
        FileSys_Directory* holder = fileSystem.FindDirectoryForFile(wanted);
        if ((holder != nullptr) != expectFound)
            state.SkipWithError("unexpected answer");
        benchmark::DoNotOptimize(holder);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FindInFirstFolder(benchmark::State& state) {
    Find(state, "only0.prop", true);
}
void BM_FindInLastFolder(benchmark::State& state) {
    Find(state, "only99.prop", true);
}
void BM_FindInLastFolderExactCase(benchmark::State& state) {
    Find(state, "Only99.Prop", true);
}
void BM_FindInNoFolder(benchmark::State& state) {
    Find(state, "missing.prop", false);
}

// The first lookup after a file came or went in the middle folder: the folder is listed
// again, and whatever the file system keeps over all folders is brought up to date.
void BM_FindAfterAFolderChanged(benchmark::State& state) {
    FileSysBase& fileSystem = Mounted().FileSystem();
    const std::string changed = Mounted().Root() + "/Folder050/Changed.Prop";
    const String wanted("only99.prop");
    bool present = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (present)
            std::filesystem::remove(changed);
        else
            std::ofstream(changed) << "x";
        present = !present;
        state.ResumeTiming();
        if (fileSystem.FindDirectoryForFile(wanted) == nullptr)
            state.SkipWithError("unexpected answer");
    }
    std::filesystem::remove(changed);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_FindInFirstFolder);
BENCHMARK(BM_FindInLastFolder);
BENCHMARK(BM_FindInLastFolderExactCase);
BENCHMARK(BM_FindInNoFolder);
BENCHMARK(BM_FindAfterAFolderChanged)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_FindInLastFolder", "BM_FindInFirstFolder"},
                                 {"BM_FindInLastFolderExactCase", "BM_FindInFirstFolder"},
                                 {"BM_FindInNoFolder", "BM_FindInFirstFolder"},
                                 {"BM_FindAfterAFolderChanged", "BM_FindInFirstFolder"}});
}
