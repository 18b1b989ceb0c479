// Reading a 64 MB entry of a chunk-compressed archive (64 KB chunks, inflated on the job
// workers) beside a single-threaded raw inflate of the same chunks into the same buffer.
// The archive lies in a memory folder, so both sides pay for inflation and copying only.
#include "core/JobManager_Async.h"
#include "core/RawInflate.h"
#include "files/FileInterface.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/MemoryDirectory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kEntryBytes = 64u << 20;

// Text-like bytes: words of a small vocabulary, which deflate packs to roughly a third.
std::string Text(std::size_t size) {
    static const char* const kWords[] = {"agent ",  "scene ", "chore ", "the ",  "walk ", "box ",    "light ",
                                         "camera ", "0.25 ",  "1024 ",  "name=", "\n",    "dialog ", "node "};
    std::mt19937 random(7);
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size)
        text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    text.resize(size);
    return text;
}

// The archive, mounted once, and the stored chunks it holds.
struct Fixture {
    Fixture() {
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, &mFolder);
        mFileSystem.AddDirectory(&mFolder, true);
        KRArchiveWriter writer;
        writer.mbChunked = true;
        writer.AddFile("big.bin", Text(kEntryBytes));
        mArchiveBytes = writer.Build();
        uint32_t at = writer.mDataStart;
        for (int32_t stored : writer.mStoredSizes) {
            mChunks.push_back({at, uint32_t(stored)});
            at += uint32_t(stored);
        }
        mFolder.AddFile("big.krarch", mArchiveBytes);
    }

    struct Chunk {
        uint32_t mAt;
        uint32_t mStored;
    };

    FileSysBase mFileSystem;
    MemoryDirectory mFolder{"/bench/"};
    std::string mArchiveBytes;
    std::vector<Chunk> mChunks;
};

Fixture& GetFixture() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void ReadEntry(benchmark::State& state, JobManager* workers) {
    Fixture& fixture = GetFixture();
    KRArchive::SetJobManager(workers);
    KRArchive archive;
    archive.OpenArchive("/bench/big.krarch");
    FileInterface* file = archive.OpenFile("big.bin", FileInterface::kModeRead);
    std::vector<char> destination(kEntryBytes);
    for (auto _ : state) {
        file->Seek(0, FileInterface::kSeekBegin);
        if (file->Read(destination.data(), kEntryBytes) != kEntryBytes)
            state.SkipWithError("short read");
        benchmark::ClobberMemory();
    }
    archive.CloseFile(file);
    KRArchive::SetJobManager(nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntryBytes);
    state.counters["chunks"] = double(fixture.mChunks.size());
}

void BM_ArchiveReadOnJobWorkers(benchmark::State& state) {
    JobManager_Async workers;
    state.counters["workers"] = workers.GetWorkerCount();
    ReadEntry(state, &workers);
}

void BM_ArchiveReadOnReadingThread(benchmark::State& state) {
    ReadEntry(state, nullptr);
}

void BM_SingleThreadRawInflate(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    std::vector<char> destination(kEntryBytes);
    const auto* bytes = reinterpret_cast<const uint8_t*>(fixture.mArchiveBytes.data());
    for (auto _ : state) {
        char* out = destination.data();
        for (const Fixture::Chunk& chunk : fixture.mChunks) {
            uint32_t length = 65536;
            if (RawInflate(out, &length, bytes + chunk.mAt, chunk.mStored) != 0)
                state.SkipWithError("inflate failed");
            out += 65536;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntryBytes);
}

} // namespace

BENCHMARK(BM_SingleThreadRawInflate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveReadOnJobWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveReadOnReadingThread)->Unit(benchmark::kMillisecond)->UseRealTime();
