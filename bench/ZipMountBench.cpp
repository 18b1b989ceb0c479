// Mounting a zip of 70,000 entries from a folder on disk (the unzip library walking the central
// directory from the memory the mount read it into), against two peers listing the same zip in
// the same run: the unzip library's own listing through its stdio functions (minizip: every
// central record and name) and libarchive's (every entry's header and name). Rates are entries
// per second; the time per mount is the figure to hold under 100 ms on an idle machine.
#include "BenchRatio.h"
#include "core/String.h"
#include "resources/DirectoryWin32.h"
#include "resources/DirectoryZip.h"
#include "resources/FileSysBase.h"
#include "testsupport/ZipBuilder.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kEntries = 70000;
constexpr int kEntriesPerFolder = 500;

// "pack.zip" in a folder of its own, as a tool with Zip64 end records writes a zip of this
// many entries: small text entries, stored and deflated, in folders of 500; removed at exit.
class ZipOnDisk {
public:
    ZipOnDisk() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillfen-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mRoot = pattern;
        ZipBuilder builder;
        builder.mEntries.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            const std::string name =
                "Data/Folder" + std::to_string(i / kEntriesPerFolder) + "/Item_" + std::to_string(i) + ".prop";
            builder.Add(name, "entry " + std::to_string(i) + " of the mount benchmark", i % 2 == 0);
        }
        builder.mbZip64End = true;
        const std::string bytes = builder.Build();
        std::ofstream(mRoot + "/pack.zip", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        mFolder = std::make_unique<DirectoryWin32>(String(mRoot + "/"), false);
        mFileSystem.AddDirectory(mFolder.get(), false);
    }
    ~ZipOnDisk() {
        mFileSystem.RemoveDirectoryA(mFolder.get());
        mFolder.reset();
        std::filesystem::remove_all(mRoot);
    }
    std::string ZipPath() const { return mRoot + "/pack.zip"; }
    DirectoryWin32* Folder() { return mFolder.get(); }

private:
    std::string mRoot;
    FileSysBase mFileSystem;
    std::unique_ptr<DirectoryWin32> mFolder;
};

// Made in main and gone before the exit handlers: the file system's per-thread state is.
ZipOnDisk* gZip = nullptr;

ZipOnDisk& Zip() {
    return *gZip;
}

// What the engine does at start-up for each "*.zip" of a folder: the name index and folder set
// built, the file kept open for the entries.
void BM_Mount_Engine(benchmark::State& state) {
    ZipOnDisk& zip = Zip();
    const String path(zip.ZipPath());
    for (auto _ : state) {
        std::unique_ptr<FileSys_Directory> mounted(DirectoryZip::Mount(zip.Folder(), path, "pack.zip", 0));
        auto* directory = static_cast<DirectoryZip*>(mounted.get());
        if (directory->GetEntries().size() != kEntries)
            state.SkipWithError("the engine did not list every entry");
        benchmark::DoNotOptimize(directory);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_Mount_Minizip(benchmark::State& state) {
    const std::string path = Zip().ZipPath();
    char name[256];
    for (auto _ : state) {
        unzFile handle = unzOpen64(path.c_str());
        int count = 0;
        for (int result = unzGoToFirstFile(handle); result == UNZ_OK; result = unzGoToNextFile(handle)) {
            unz_file_info64 info;
            unzGetCurrentFileInfo64(handle, &info, name, sizeof name, nullptr, 0, nullptr, 0);
            benchmark::DoNotOptimize(name);
            ++count;
        }
        unzClose(handle);
        if (count != kEntries)
            state.SkipWithError("minizip did not list every entry");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_Mount_Libarchive(benchmark::State& state) {
    const std::string path = Zip().ZipPath();
    for (auto _ : state) {
        archive* reader = archive_read_new();
        archive_read_support_format_zip(reader);
        int count = 0;
        if (archive_read_open_filename(reader, path.c_str(), 1 << 16) == ARCHIVE_OK) {
            archive_entry* entry = nullptr;
            while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
                benchmark::DoNotOptimize(archive_entry_pathname(entry));
                ++count;
            }
        }
        archive_read_free(reader);
        if (count != kEntries)
            state.SkipWithError("libarchive did not list every entry");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

} // namespace

BENCHMARK(BM_Mount_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mount_Minizip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mount_Libarchive)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    ZipOnDisk zip;
    gZip = &zip;
    return bench::RunWithRatios(argc, argv,
                                {{"BM_Mount_Engine", "BM_Mount_Minizip"}, {"BM_Mount_Engine", "BM_Mount_Libarchive"}});
}
