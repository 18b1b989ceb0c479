// Chunk-compressed archives (64 KB chunks of text-like bytes) read through the engine beside the
// peers a user would otherwise pick: whole-chunk inflate against zlib (a stream per chunk, and
// one stream reset for each chunk), an entry read on the job workers against a plain libdeflate
// thread pool over the same stored chunks, four readers of four archives against one reader (and
// the same for independent libdeflate readers, which shows what the machine allows), an
// enciphered entry against the same entry plain, an enciphered entry stored raw read with and
// without job workers, and 4-byte reads against reads from a memory buffer. The archives lie in
// a memory folder, so every side pays for inflation and copying only. Ends with a table of the
// ratios (project / peer).
#include "BenchRatio.h"
#include "core/JobManager_Async.h"
#include "core/RawInflate.h"
#include "files/FileInterface.h"
#include "files/FileInterface_MemBuffer.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/MemoryDirectory.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kChunkBytes = 65536;
constexpr uint32_t kEntryBytes = 32u << 20;
constexpr uint32_t kReaderEntryBytes = 16u << 20;
constexpr int kReaderArchives = 4;
constexpr uint32_t kReaderPiece = 256u << 10;

// Text-like bytes: words of a small vocabulary, which deflate packs to roughly a third.
std::string Text(std::size_t size, uint32_t seed) {
    static const char* const kWords[] = {"agent ",  "scene ", "chore ", "the ",  "walk ", "box ",    "light ",
                                         "camera ", "0.25 ",  "1024 ",  "name=", "\n",    "dialog ", "node "};
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size)
        text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    text.resize(size);
    return text;
}

struct Chunk {
    const uint8_t* mpStored;
    uint32_t mStored;
};

// The archives, mounted in a memory folder once, and the stored chunks of the plain one.
struct Fixture {
    Fixture() {
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, &mFolder);
        mFileSystem.AddDirectory(&mFolder, true);
        const std::string text = Text(kEntryBytes, 7);
        for (bool enciphered : {false, true}) {
            KRArchiveWriter writer;
            writer.mbChunked = true;
            writer.mbEnciphered = enciphered;
            writer.AddFile("big.bin", text);
            std::string bytes = writer.Build();
            if (!enciphered) {
                mPlainBytes = bytes;
                uint32_t at = writer.mDataStart;
                for (int32_t stored : writer.mStoredSizes) {
                    mChunks.push_back({reinterpret_cast<const uint8_t*>(mPlainBytes.data()) + at, uint32_t(stored)});
                    at += uint32_t(stored);
                }
            }
            mFolder.AddFile(enciphered ? "enciphered.krarch" : "plain.krarch", bytes);
        }
        {
            KRArchiveWriter writer;
            writer.mbChunked = true;
            writer.mbCompressChunks = false;
            writer.mbEnciphered = true;
            writer.AddFile("big.bin", text);
            mFolder.AddFile("raw.krarch", writer.Build());
        }
        for (int i = 0; i < kReaderArchives; ++i) {
            KRArchiveWriter writer;
            writer.mbChunked = true;
            writer.AddFile("part.bin", Text(kReaderEntryBytes, 11 + uint32_t(i)));
            mFolder.AddFile("reader" + std::to_string(i) + ".krarch", writer.Build());
        }
        mText = text;
    }

    FileSysBase mFileSystem;
    MemoryDirectory mFolder{"/bench/"};
    std::string mPlainBytes;
    std::string mText;
    std::vector<Chunk> mChunks;
};

Fixture& GetFixture() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

// An archive opened for one benchmark, with its entry open.
struct OpenEntry {
    OpenEntry(const char* archivePath, const char* entry) {
        mArchive.OpenArchive(archivePath);
        mpFile = mArchive.OpenFile(entry, FileInterface::kModeRead);
    }
    ~OpenEntry() {
        if (mpFile != nullptr)
            mArchive.CloseFile(mpFile);
    }
    KRArchive mArchive;
    FileInterface* mpFile = nullptr;
};

void ReadWhole(benchmark::State& state, const char* archivePath) {
    OpenEntry open(archivePath, "big.bin");
    if (open.mpFile == nullptr) {
        state.SkipWithError("no entry");
        return;
    }
    std::vector<char> destination(kEntryBytes);
    for (auto _ : state) {
        open.mpFile->Seek(0, FileInterface::kSeekBegin);
        if (open.mpFile->Read(destination.data(), kEntryBytes) != kEntryBytes)
            state.SkipWithError("short read");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntryBytes);
}

// --- Whole-chunk inflate on one thread ---

void BM_Inflate_Engine(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    std::vector<char> destination(kEntryBytes);
    for (auto _ : state) {
        char* out = destination.data();
        for (const Chunk& chunk : fixture.mChunks) {
            uint32_t length = kChunkBytes;
            if (RawInflate(out, &length, chunk.mpStored, chunk.mStored) != 0)
                state.SkipWithError("inflate failed");
            out += kChunkBytes;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntryBytes);
}

void BM_Inflate_Zlib(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    std::vector<char> destination(kEntryBytes);
    for (auto _ : state) {
        char* out = destination.data();
        for (const Chunk& chunk : fixture.mChunks) {
            z_stream stream{};
            stream.next_in = const_cast<Bytef*>(chunk.mpStored);
            stream.avail_in = chunk.mStored;
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = kChunkBytes;
            inflateInit2(&stream, -MAX_WBITS);
            if (inflate(&stream, Z_FINISH) != Z_STREAM_END)
                state.SkipWithError("inflate failed");
            inflateEnd(&stream);
            out += kChunkBytes;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntryBytes);
}

// The same with one stream for every chunk, reset between them, as a reader that keeps its
// inflater (the engine keeps a decompressor per thread) would use zlib.
void BM_Inflate_ZlibReused(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    std::vector<char> destination(kEntryBytes);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        state.SkipWithError("no inflater");
        return;
    }
    for (auto _ : state) {
        char* out = destination.data();
        for (const Chunk& chunk : fixture.mChunks) {
            inflateReset(&stream);
            stream.next_in = const_cast<Bytef*>(chunk.mpStored);
            stream.avail_in = chunk.mStored;
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = kChunkBytes;
            if (inflate(&stream, Z_FINISH) != Z_STREAM_END)
                state.SkipWithError("inflate failed");
            out += kChunkBytes;
        }
        benchmark::ClobberMemory();
    }
    inflateEnd(&stream);
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntryBytes);
}

// --- An entry read on the job workers against a libdeflate thread pool ---

void BM_EntryRead_Engine(benchmark::State& state) {
    GetFixture();
    auto workers = std::make_shared<JobManager_Async>(int(state.range(0)));
    KRArchive::SetJobManager(workers);
    ReadWhole(state, "/bench/plain.krarch");
    KRArchive::SetJobManager(nullptr);
}

// Workers that take the chunks in turn and inflate them into the destination; the caller waits.
class LibdeflatePool {
public:
    explicit LibdeflatePool(int workers) {
        for (int i = 0; i < workers; ++i)
            mThreads.emplace_back([this] { Work(); });
    }
    ~LibdeflatePool() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mbStop = true;
        }
        mWake.notify_all();
        for (std::thread& thread : mThreads)
            thread.join();
    }
    bool Run(const std::vector<Chunk>& chunks, char* destination) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mpChunks = &chunks;
            mpDestination = destination;
            mNext.store(0);
            mbFailed = false;
            mBusy = int(mThreads.size());
            ++mGeneration;
        }
        mWake.notify_all();
        std::unique_lock<std::mutex> lock(mMutex);
        mDone.wait(lock, [this] { return mBusy == 0; });
        return !mbFailed;
    }

private:
    void Work() {
        libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mWake.wait(lock, [&] { return mbStop || mGeneration != seen; });
                if (mbStop)
                    break;
                seen = mGeneration;
            }
            bool failed = false;
            for (std::size_t i; (i = mNext.fetch_add(1)) < mpChunks->size();) {
                const Chunk& chunk = (*mpChunks)[i];
                failed |= libdeflate_deflate_decompress(decompressor, chunk.mpStored, chunk.mStored,
                                                        mpDestination + i * kChunkBytes, kChunkBytes,
                                                        nullptr) != LIBDEFLATE_SUCCESS;
            }
            std::lock_guard<std::mutex> lock(mMutex);
            mbFailed |= failed;
            if (--mBusy == 0)
                mDone.notify_one();
        }
        libdeflate_free_decompressor(decompressor);
    }

    std::vector<std::thread> mThreads;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mDone;
    bool mbStop = false;
    bool mbFailed = false;
    int mBusy = 0;
    uint64_t mGeneration = 0;
    const std::vector<Chunk>* mpChunks = nullptr;
    char* mpDestination = nullptr;
    std::atomic<std::size_t> mNext{0};
};

void BM_EntryRead_LibdeflatePool(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    LibdeflatePool pool(int(state.range(0)));
    std::vector<char> destination(kEntryBytes);
    for (auto _ : state) {
        if (!pool.Run(fixture.mChunks, destination.data()))
            state.SkipWithError("inflate failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntryBytes);
}

// --- Readers of separate archives, each inflating on its own thread ---

void BM_Readers_Engine(benchmark::State& state) {
    GetFixture();
    const int readers = int(state.range(0));
    std::vector<std::unique_ptr<OpenEntry>> open;
    for (int i = 0; i < readers; ++i)
        open.push_back(
            std::make_unique<OpenEntry>(("/bench/reader" + std::to_string(i) + ".krarch").c_str(), "part.bin"));
    std::vector<std::vector<char>> destinations(static_cast<std::size_t>(readers),
                                                std::vector<char>(kReaderEntryBytes));
    std::atomic<bool> failed{false};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int i = 0; i < readers; ++i) {
            threads.emplace_back([&, i] {
                FileInterface* file = open[std::size_t(i)]->mpFile;
                char* out = destinations[std::size_t(i)].data();
                file->Seek(0, FileInterface::kSeekBegin);
                for (uint32_t at = 0; at < kReaderEntryBytes; at += kReaderPiece)
                    if (file == nullptr || file->Read(out + at, kReaderPiece) != kReaderPiece)
                        failed = true;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        benchmark::ClobberMemory();
    }
    if (failed)
        state.SkipWithError("short read");
    state.SetBytesProcessed(int64_t(state.iterations()) * readers * kReaderEntryBytes);
}

// The peer: each thread copies its archive's stored chunks to a buffer of its own and inflates
// them with libdeflate, sharing nothing.
void BM_Readers_Libdeflate(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    const int readers = int(state.range(0));
    std::vector<std::vector<char>> destinations(static_cast<std::size_t>(readers),
                                                std::vector<char>(kReaderEntryBytes));
    const std::size_t chunks = kReaderEntryBytes / kChunkBytes;
    std::atomic<bool> failed{false};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int i = 0; i < readers; ++i) {
            threads.emplace_back([&, i] {
                libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
                std::vector<uint8_t> staging(kChunkBytes);
                char* out = destinations[std::size_t(i)].data();
                // The plain archive's chunks, a different stretch for each reader.
                for (std::size_t c = 0; c < chunks; ++c) {
                    const Chunk& chunk = fixture.mChunks[(std::size_t(i) * chunks + c) % fixture.mChunks.size()];
                    std::memcpy(staging.data(), chunk.mpStored, chunk.mStored);
                    if (libdeflate_deflate_decompress(decompressor, staging.data(), chunk.mStored,
                                                      out + c * kChunkBytes, kChunkBytes,
                                                      nullptr) != LIBDEFLATE_SUCCESS)
                        failed = true;
                }
                libdeflate_free_decompressor(decompressor);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        benchmark::ClobberMemory();
    }
    if (failed)
        state.SkipWithError("inflate failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * readers * kReaderEntryBytes);
}

// --- Enciphered against plain, on four and eight workers ---

void BM_Cipher_Enciphered(benchmark::State& state) {
    GetFixture();
    auto workers = std::make_shared<JobManager_Async>(static_cast<int>(state.range(0)));
    KRArchive::SetJobManager(workers);
    ReadWhole(state, "/bench/enciphered.krarch");
    KRArchive::SetJobManager(nullptr);
}

void BM_Cipher_Plain(benchmark::State& state) {
    GetFixture();
    auto workers = std::make_shared<JobManager_Async>(static_cast<int>(state.range(0)));
    KRArchive::SetJobManager(workers);
    ReadWhole(state, "/bench/plain.krarch");
    KRArchive::SetJobManager(nullptr);
}

// --- An enciphered entry stored raw: deciphered by jobs on four workers against deciphered by
// the reading thread alone (no job manager) ---

void BM_CipherRaw_Workers(benchmark::State& state) {
    GetFixture();
    auto workers = std::make_shared<JobManager_Async>(4);
    KRArchive::SetJobManager(workers);
    ReadWhole(state, "/bench/raw.krarch");
    KRArchive::SetJobManager(nullptr);
}

void BM_CipherRaw_ReadingThread(benchmark::State& state) {
    GetFixture();
    ReadWhole(state, "/bench/raw.krarch");
}

// --- 4-byte reads through one chunk ---

constexpr uint32_t kSmallRead = 4;
constexpr uint32_t kSmallReads = kChunkBytes / kSmallRead;

void BM_SmallReads_ArchiveEntry(benchmark::State& state) {
    GetFixture();
    auto workers = std::make_shared<JobManager_Async>(4);
    KRArchive::SetJobManager(workers);
    {
        OpenEntry open("/bench/plain.krarch", "big.bin");
        uint32_t sum = 0;
        for (auto _ : state) {
            open.mpFile->Seek(0, FileInterface::kSeekBegin);
            for (uint32_t i = 0; i < kSmallReads; ++i) {
                uint32_t value = 0;
                open.mpFile->Read(&value, kSmallRead);
                sum += value;
            }
        }
        benchmark::DoNotOptimize(sum);
        state.SetItemsProcessed(int64_t(state.iterations()) * kSmallReads);
    }
    KRArchive::SetJobManager(nullptr);
}

void BM_SmallReads_MemoryBuffer(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    FileInterface_MemBuffer file;
    file.SetBuffer(fixture.mText.data(), int32_t(kChunkBytes), 0, false);
    uint32_t sum = 0;
    for (auto _ : state) {
        file.Seek(0, FileInterface::kSeekBegin);
        for (uint32_t i = 0; i < kSmallReads; ++i) {
            uint32_t value = 0;
            file.Read(&value, kSmallRead);
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallReads);
}

} // namespace

BENCHMARK(BM_Inflate_Engine)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Inflate_ZlibReused)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_EntryRead_Engine)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_EntryRead_LibdeflatePool)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Readers_Engine)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Readers_Libdeflate)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Cipher_Enciphered)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Cipher_Plain)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CipherRaw_Workers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CipherRaw_ReadingThread)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SmallReads_ArchiveEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallReads_MemoryBuffer)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_Inflate_Engine", "BM_Inflate_Zlib"},
                                 {"BM_Inflate_Engine", "BM_Inflate_ZlibReused"},
                                 {"BM_EntryRead_Engine/4", "BM_EntryRead_LibdeflatePool/4"},
                                 {"BM_EntryRead_Engine/8", "BM_EntryRead_LibdeflatePool/8"},
                                 {"BM_Readers_Engine/4", "BM_Readers_Engine/1"},
                                 {"BM_Readers_Libdeflate/4", "BM_Readers_Libdeflate/1"},
                                 {"BM_Readers_Engine/4", "BM_Readers_Libdeflate/4"},
                                 {"BM_Cipher_Enciphered/4", "BM_Cipher_Plain/4"},
                                 {"BM_Cipher_Enciphered/8", "BM_Cipher_Plain/8"},
                                 {"BM_CipherRaw_Workers", "BM_CipherRaw_ReadingThread"},
                                 {"BM_SmallReads_ArchiveEntry", "BM_SmallReads_MemoryBuffer"}});
}
