// Chunked reads of KRArchive: what a read stages, inflates, caches and delivers.
#include "resources/KRArchive.h"

#include "KRArchiveTestSupport.h"
#include "core/JobManager_Async.h"
#include "core/RawInflate.h"
#include "platform/DebugOutput.h"
#include "resources/DirectoryWin32.h"
#include "testsupport/StringFile.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kChunk = 65536;

// Compressible bytes that differ from chunk to chunk.
std::string Stream(std::size_t size, uint32_t seed = 1) {
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (std::size_t i = 0; i < size; ++i) {
        if (i % 97 == 0)
            state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>('a' + (state >> 24) % 7 + i % 3);
    }
    return bytes;
}

// One entry "all" over the whole stream of an archive of 64 KB chunks.
class KRArchiveChunked : public KRArchiveFixture {
protected:
    void SetUp() override {
        KRArchiveFixture::SetUp();
        KRArchive::SetJobManager(Unowned(&mJobs));
    }

    std::unique_ptr<KRArchive> OpenStream(const std::string& stream, bool compress = true, bool enciphered = false) {
        KRArchiveWriter writer;
        writer.mbChunked = true;
        writer.mbCompressChunks = compress;
        writer.mbEnciphered = enciphered;
        writer.AddFile("all", stream);
        auto archive = Open("chunks.krarch", writer.Build());
        mFile = archive->OpenFile("all", FileInterface::kModeRead);
        EXPECT_NE(mFile, nullptr);
        return archive;
    }
    std::string ReadAt(uint32_t position, uint32_t count) {
        mJobs.mRecord = {};
        mFile->Seek(int32_t(position), FileInterface::kSeekBegin);
        std::string bytes(count, '\0');
        bytes.resize(mFile->Read(bytes.data(), count));
        return bytes;
    }
    void TearDown() override {
        if (mFile != nullptr)
            FileSysBase::CloseFileGlobal(mFile);
        KRArchiveFixture::TearDown();
    }

    RecordingJobManager mJobs;
    FileInterface* mFile = nullptr;
};

TEST_F(KRArchiveChunked, TenBytesAcrossAChunkBoundaryCacheBothChunks) {
    const std::string stream = Stream(4 * kChunk);
    auto archive = OpenStream(stream);
    EXPECT_EQ(ReadAt(65530, 10), stream.substr(65530, 10));
    EXPECT_EQ(mJobs.mRecord.mBegins, std::vector<int>{2});
    EXPECT_EQ(mJobs.mRecord.mSubmits, 2);
    EXPECT_EQ(archive->GetCacheEntryCount(), 2);
    EXPECT_TRUE(archive->IsChunkCached(0));
    EXPECT_TRUE(archive->IsChunkCached(1));
    EXPECT_FALSE(archive->IsChunkCached(2));
}

TEST_F(KRArchiveChunked, WholeChunksAtABoundaryInflateStraightIntoTheDestination) {
    const std::string stream = Stream(4 * kChunk);
    auto archive = OpenStream(stream);
    EXPECT_EQ(ReadAt(kChunk, 2 * kChunk), stream.substr(kChunk, 2 * kChunk));
    EXPECT_EQ(mJobs.mRecord.mBegins, std::vector<int>{2});
    EXPECT_EQ(mJobs.mRecord.mSubmits, 2);
    EXPECT_EQ(archive->GetCacheEntryCount(), 0);
}

TEST_F(KRArchiveChunked, AReadWhollyInCachedChunksSubmitsNoJob) {
    const std::string stream = Stream(4 * kChunk);
    auto archive = OpenStream(stream);
    ReadAt(65530, 10);
    for (uint32_t position : {65530u, 65531u, 65536u, 10u}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(ReadAt(position, 6), stream.substr(position, 6));
        // Copies only: the job set is not even begun.
        EXPECT_TRUE(mJobs.mRecord.mBegins.empty());
        EXPECT_EQ(mJobs.mRecord.mSubmits, 0);
        EXPECT_EQ(mJobs.mRecord.mWaits, 0);
    }
}

TEST_F(KRArchiveChunked, TheNinthPartlyUsedChunkReusesTheOldestEntry) {
    const std::string stream = Stream(10 * kChunk);
    auto archive = OpenStream(stream);
    for (uint32_t chunk = 0; chunk < 9; ++chunk)
        EXPECT_EQ(ReadAt(chunk * kChunk + 5, 3), stream.substr(chunk * kChunk + 5, 3));
    EXPECT_EQ(archive->GetCacheEntryCount(), KRArchive::kMaxCacheEntries);
    EXPECT_FALSE(archive->IsChunkCached(0));
    for (int chunk = 1; chunk < 9; ++chunk)
        EXPECT_TRUE(archive->IsChunkCached(chunk));
    EXPECT_EQ(ReadAt(7, 3), stream.substr(7, 3));
    EXPECT_EQ(mJobs.mRecord.mSubmits, 1);
    EXPECT_FALSE(archive->IsChunkCached(1));
}

TEST_F(KRArchiveChunked, AChunkStoredRawIsCopiedWithoutInflating) {
    const std::string stream = Pattern(3 * kChunk, 5); // does not compress
    auto archive = OpenStream(stream);
    EXPECT_EQ(archive->GetChunkTable(), (std::vector<int32_t>{int32_t(kChunk), int32_t(kChunk), int32_t(kChunk)}));
    EXPECT_EQ(ReadAt(100, 2 * kChunk), stream.substr(100, 2 * kChunk));
    EXPECT_EQ(mJobs.mRecord.mSubmits, 0);
    EXPECT_EQ(mJobs.mRecord.mCompletes, 3);
    EXPECT_EQ(archive->GetCacheEntryCount(), 0);
}

// Enciphered chunks stored raw are deciphered and copied by jobs, like the compressed ones, so the
// reading thread only stages them: each chunk the read touches is a job the manager ran.
TEST_F(KRArchiveChunked, EncipheredChunksStoredRawAreDecipheredAsJobs) {
    JobManager_Async workers(2);
    KRArchive::SetJobManager(Unowned(&workers));
    const std::string stream = Pattern(5 * kChunk, 7);
    auto archive = OpenStream(stream, true, true);
    EXPECT_EQ(archive->GetChunkTable(), std::vector<int32_t>(5, int32_t(kChunk)));
    EXPECT_EQ(ReadAt(100, 4 * kChunk), stream.substr(100, 4 * kChunk));
    EXPECT_EQ(workers.GetJobsRun(), 5);
    EXPECT_EQ(workers.GetStartedWorkerCount(), 2);
    EXPECT_EQ(archive->GetCacheEntryCount(), 0);
    FileSysBase::CloseFileGlobal(mFile);
    mFile = nullptr;
    archive.reset();
}

// 48 raw chunks are 3 MB of stored bytes: more than the staging buffer holds at once.
TEST_F(KRArchiveChunked, AReadBeyondTheStagingBufferGoesInBatches) {
    for (bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered);
        const std::string stream = Pattern(50 * kChunk, 6);
        auto archive = OpenStream(stream, false, enciphered);
        EXPECT_EQ(ReadAt(kChunk + 1, 48 * kChunk), stream.substr(kChunk + 1, 48 * kChunk));
        EXPECT_EQ(mJobs.mRecord.mBegins, (std::vector<int>{32, 17}));
        FileSysBase::CloseFileGlobal(mFile);
        mFile = nullptr;
    }
}

// Chunk 1's stored bytes are damaged: a read delivers what lies before it, names the archive,
// the entry and the chunk, and keeps nothing of chunk 1 cached; the other chunks still read.
// Inflated on the reading thread and on the job workers alike.
TEST_F(KRArchiveChunked, AChunkThatDoesNotInflateEndsTheReadBeforeIt) {
    const std::string stream = Stream(3 * kChunk);
    KRArchiveWriter writer;
    writer.mbChunked = true;
    writer.AddFile("all", stream);
    std::string bytes = writer.Build();
    const std::size_t chunk1 = writer.mDataStart + std::size_t(writer.mStoredSizes[0]);
    for (std::size_t i = 0; i < 16; ++i)
        bytes[chunk1 + i] = '\xFF';
    auto line = [](uint32_t delivered, uint32_t asked) {
        return ConsoleLine{0, "FileSystem",
                           "KRArchive::ReadData: chunk 1 of \"/game/data/damaged.krarch\" (entry \"all\") does not "
                           "inflate to its 65536 bytes; the read ends after " +
                               std::to_string(delivered) + " of " + std::to_string(asked) + " bytes"};
    };
    JobManager_Async workers(3);
    for (JobManager* manager : {static_cast<JobManager*>(&mJobs), static_cast<JobManager*>(&workers)}) {
        SCOPED_TRACE(manager == &mJobs ? "reading thread" : "job workers");
        KRArchive::SetJobManager(Unowned(manager));
        auto archive = Open("damaged.krarch", bytes);
        mFile = archive->OpenFile("all", FileInterface::kModeRead);
        ASSERT_NE(mFile, nullptr);
        mConsole.Clear();

        EXPECT_EQ(ReadAt(65530, 10), stream.substr(65530, 6));
        EXPECT_TRUE(archive->IsChunkCached(0));
        EXPECT_FALSE(archive->IsChunkCached(1));
        EXPECT_EQ(ReadAt(0, 3 * kChunk), stream.substr(0, kChunk));
        EXPECT_EQ(ReadAt(kChunk + 5, 10), "");
        EXPECT_EQ(mConsole.LinesOn("FileSystem"),
                  (std::vector<ConsoleLine>{line(6, 10), line(kChunk, 3 * kChunk), line(0, 10)}));
        EXPECT_EQ(ReadAt(5, 10), stream.substr(5, 10));
        EXPECT_EQ(ReadAt(2 * kChunk, kChunk), stream.substr(2 * kChunk));
        EXPECT_FALSE(archive->IsChunkCached(1));
        FileSysBase::CloseFileGlobal(mFile);
        mFile = nullptr;
    }
}

// The next batch is staged while the first one inflates. A damaged chunk in the first batch
// still ends the read before it: the second batch's jobs are waited for, and its partly used
// last chunk is not left cached.
TEST_F(KRArchiveChunked, AFailureInOneBatchDropsTheBatchStagedAfterIt) {
    // Chunks 0-30 raw, 31 compressed (damaged), 32-40 raw, 41 compressed: the first batch is
    // chunks 0-31, the second 32-41.
    const std::string stream =
        Pattern(31 * kChunk, 7) + Stream(kChunk, 8) + Pattern(9 * kChunk, 9) + Stream(kChunk, 10);
    KRArchiveWriter writer;
    writer.mbChunked = true;
    writer.AddFile("all", stream);
    std::string bytes = writer.Build();
    std::size_t damaged = writer.mDataStart;
    for (int c = 0; c < 31; ++c)
        damaged += std::size_t(writer.mStoredSizes[std::size_t(c)]);
    ASSERT_LT(writer.mStoredSizes[31], int32_t(kChunk));
    ASSERT_LT(writer.mStoredSizes[41], int32_t(kChunk));
    for (std::size_t i = 0; i < 16; ++i)
        bytes[damaged + i] = '\xFF';
    const uint32_t asked = 42 * kChunk - 10;
    JobManager_Async workers(3);
    for (JobManager* manager : {static_cast<JobManager*>(&mJobs), static_cast<JobManager*>(&workers)}) {
        SCOPED_TRACE(manager == &mJobs ? "reading thread" : "job workers");
        KRArchive::SetJobManager(Unowned(manager));
        auto archive = Open("batches.krarch", bytes);
        mFile = archive->OpenFile("all", FileInterface::kModeRead);
        ASSERT_NE(mFile, nullptr);
        mConsole.Clear();

        EXPECT_EQ(ReadAt(0, asked), stream.substr(0, 31 * kChunk));
        if (manager == &mJobs) {
            EXPECT_EQ(mJobs.mRecord.mBegins, (std::vector<int>{32, 10}));
        }
        EXPECT_FALSE(archive->IsChunkCached(41));
        EXPECT_EQ(mConsole.LinesOn("FileSystem"),
                  (std::vector<ConsoleLine>{
                      {0, "FileSystem",
                       "KRArchive::ReadData: chunk 31 of \"/game/data/batches.krarch\" (entry \"all\") does not "
                       "inflate to its 65536 bytes; the read ends after " +
                           std::to_string(31 * kChunk) + " of " + std::to_string(asked) + " bytes"}}));
        // The second batch's chunks read on their own.
        EXPECT_EQ(ReadAt(32 * kChunk, 10 * kChunk - 10), stream.substr(32 * kChunk, 10 * kChunk - 10));
        EXPECT_TRUE(archive->IsChunkCached(41));
        FileSysBase::CloseFileGlobal(mFile);
        mFile = nullptr;
    }
}

// The real workers, several threads reading the same archive in pieces of every size.
TEST_F(KRArchiveChunked, TheJobWorkersDeliverTheSameBytesToConcurrentReaders) {
    JobManager_Async workers(4);
    KRArchive::SetJobManager(Unowned(&workers));
    const std::string stream = Stream(40 * kChunk + 123, 9);
    KRArchiveWriter writer;
    writer.mbChunked = true;
    writer.mbEnciphered = true;
    writer.mChunkSizeKB = 16;
    writer.AddFile("all", stream);
    writer.AddFile("tail", "the end");
    auto archive = Open("threads.krarch", writer.Build());

    std::vector<std::string> results(4);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            FileInterface* file = archive->OpenFile("all", FileInterface::kModeRead);
            const uint32_t pieces[] = {1, 7, 16384, 70000, 1000000};
            const uint32_t piece = pieces[(t + 1) % 5];
            std::string buffer(piece, '\0');
            for (uint32_t got; (got = file->Read(buffer.data(), piece)) != 0;)
                results[std::size_t(t)].append(buffer.data(), got);
            archive->CloseFile(file);
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    for (const std::string& result : results)
        EXPECT_EQ(result, stream);
    EXPECT_EQ(ReadEntry(*archive, "tail"), "the end");
    archive.reset();
}

// Jobs inflate inside Submit; Wait holds the caller until the gate opens.
class GatedJobManager : public JobManager {
public:
    GatedJobManager() : mGate(mOpen.get_future().share()) {}
    std::unique_ptr<JobSet> CreateJobSet() override { return std::make_unique<GatedSet>(this); }
    void Open() { mOpen.set_value(); }

private:
    std::promise<void> mOpen;

public:
    std::promise<void> mWaiting;
    std::shared_future<void> mGate;

private:
    class GatedSet : public JobSet {
    public:
        explicit GatedSet(GatedJobManager* manager) : mpManager(manager) {}
        void Begin(int /*count*/) override {}
        bool Wait() override {
            if (!mbWaited) {
                mbWaited = true;
                mpManager->mWaiting.set_value();
                mpManager->mGate.wait();
            }
            return true;
        }
        void CompleteOne() override {}
        void Submit(const void* source, uint32_t sourceLength, void* destination, uint32_t capacity) override {
            RawInflate(destination, &capacity, source, sourceLength);
        }
        int FirstFailedJob() const override { return -1; }

    private:
        GatedJobManager* mpManager;
        bool mbWaited = false;
    };
};

// One thread's read of an archive is held in the middle (its jobs never finish); a read of
// another archive on another thread still completes.
TEST_F(KRArchiveChunked, AReadOfOneArchiveDoesNotWaitForAReadOfAnother) {
    const std::string held = Stream(4 * kChunk, 3);
    const std::string free = Stream(4 * kChunk, 4);
    GatedJobManager gated;
    KRArchive::SetJobManager(Unowned(&gated));
    KRArchiveWriter heldWriter;
    heldWriter.mbChunked = true;
    heldWriter.AddFile("all", held);
    auto heldArchive = Open("held.krarch", heldWriter.Build());
    KRArchive::SetJobManager(nullptr);
    KRArchiveWriter freeWriter;
    freeWriter.mbChunked = true;
    freeWriter.AddFile("all", free);
    auto freeArchive = Open("free.krarch", freeWriter.Build());

    std::future<std::string> heldRead = std::async(std::launch::async, [&] { return ReadEntry(*heldArchive, "all"); });
    gated.mWaiting.get_future().wait();
    std::future<std::string> freeRead = std::async(std::launch::async, [&] { return ReadEntry(*freeArchive, "all"); });
    const bool freeFinished = freeRead.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    gated.Open();
    EXPECT_TRUE(freeFinished);
    EXPECT_EQ(freeRead.get(), free);
    EXPECT_EQ(heldRead.get(), held);
}

// A data file that loses bytes after the archive opened: the read delivers the chunks before
// the one cut short, with one console line per read (nothing more on the debug output, which is
// the same terminal), and a later read of what is still there works.
TEST(KRArchiveChunkedOnDisk, AShortReadOfStoredChunkBytesDeliversTheChunksBeforeIt) {
    TestTempFolder folder;
    ConsoleRecorder console;
    FileSysBase fileSystem;
    std::filesystem::create_directory(folder / "data");
    DirectoryWin32 data(String(folder / "data/"), false);
    fileSystem.SetDirectory(FileSysBase::kRootGameData, &data);
    fileSystem.AddDirectory(&data, true);

    const std::string stream = Pattern(3 * kChunk, 4);
    KRArchiveWriter writer;
    writer.mbChunked = true;
    writer.AddFile("all", stream);
    const std::string bytes = writer.Build();
    folder.WriteFile("data/cut.krarch", bytes);

    std::string debug;
    DebugOutput::SetCapture(&debug);
    {
        KRArchive archive;
        ASSERT_TRUE(archive.OpenArchive(String(folder / "data/cut.krarch")));
        std::filesystem::resize_file(folder / "data/cut.krarch", bytes.size() - 100);
        FileInterface* file = archive.OpenFile("all", FileInterface::kModeRead);
        std::string out(3 * kChunk, '\0');
        EXPECT_EQ(file->Read(out.data(), 3 * kChunk), 2 * kChunk);
        EXPECT_EQ(out.substr(0, 2 * kChunk), stream.substr(0, 2 * kChunk));
        EXPECT_EQ(file->Read(out.data(), kChunk), 0u);
        file->Seek(5, FileInterface::kSeekBegin);
        EXPECT_EQ(file->Read(out.data(), kChunk), kChunk);
        EXPECT_EQ(out.substr(0, kChunk), stream.substr(5, kChunk));
        archive.CloseFile(file);
    }
    DebugOutput::SetCapture(nullptr);
    const std::string where = "chunk 2 of \"" + (folder / "data/cut.krarch") + "\" (entry \"all\") cannot be read ";
    // The console's echo of its two lines, nothing else: each read says it once.
    EXPECT_EQ(debug, "KRArchive::ReadData: " + where +
                         "(65436 of its 65536 stored bytes); the read ends after 131072 of 196608 bytes\n"
                         "KRArchive::ReadData: " +
                         where + "(65436 of its 65536 stored bytes); the read ends after 0 of 65536 bytes\n");
    EXPECT_EQ(
        console.LinesOn("FileSystem"),
        (std::vector<ConsoleLine>{{0, "FileSystem",
                                   "KRArchive::ReadData: " + where +
                                       "(65436 of its 65536 stored bytes); the read ends after 131072 of 196608 bytes"},
                                  {0, "FileSystem",
                                   "KRArchive::ReadData: " + where +
                                       "(65436 of its 65536 stored bytes); the read ends after 0 of 65536 bytes"}}));
}

} // namespace
