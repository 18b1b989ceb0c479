// Several threads at once on one file system: opening, reading and closing files of folders,
// archives and zips while the main thread rewrites and reopens the archives. Run under
// ThreadSanitizer as well (scripts/test), which reports any unguarded access these provoke.
#include "KRArchiveOnDisk.h"
#include "KRArchiveTestSupport.h"
#include "core/JobManager_Async.h"
#include "core/Symbol.h"
#include "core/memory/MemoryPool.h"
#include "resources/DirectoryZip.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/StringFile.h"
#include "testsupport/ZipBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kReaders = 4;

// Opens the file by name through the file system and reads it in pieces; "<null>" when it
// does not open.
std::string ReadByName(FileSysBase& fileSystem, const std::string& name, uint32_t piece) {
    FileInterface* file = fileSystem.OpenFile(String(name), FileInterface::kModeRead);
    if (file == nullptr)
        return "<null>";
    std::string bytes;
    std::string buffer(piece, '\0');
    for (uint32_t got; (got = file->Read(buffer.data(), piece)) != 0;)
        bytes.append(buffer.data(), got);
    FileSysBase::CloseFileGlobal(file);
    return bytes;
}

bool IsPrefixOfOne(const std::string& bytes, const std::vector<std::string>& versions) {
    for (const std::string& version : versions) {
        if (version.compare(0, bytes.size(), bytes) == 0 && bytes.size() <= version.size())
            return true;
    }
    return false;
}

// A data folder on disk holding loose files in a sub-folder, a stored archive, a chunked
// archive and a zip, all mounted, with the job workers inflating chunks.
class FileSystemThreads : public KRArchiveOnDisk {
protected:
    void SetUp() override {
        KRArchiveOnDisk::SetUp();
        KRArchive::SetJobManager(Unowned(&mWorkers));
        mFolder.WriteFile("data/src/loose.txt", mLoose);
        mFolder.WriteFile("data/src/Other.TXT", "other loose file");

        KRArchiveWriter stored;
        stored.AddFile("stored.bin", mStoredVersions[0]);
        stored.AddFile("tail.bin", "after the stored entry");
        mFolder.WriteFile("data/stored.krarch", stored.Build());
        KRArchiveWriter chunked;
        chunked.mbChunked = true;
        chunked.mChunkSizeKB = 16;
        chunked.AddFile("chunked.bin", mChunkedVersions[0]);
        mFolder.WriteFile("data/chunked.krarch", chunked.Build());
        ZipBuilder zip;
        zip.Add("inside/zipped.txt", mZipped, true);
        mFolder.WriteFile("data/pack.zip", zip.Build());

        InstallResourcesHooks();
        mData->MountArchives();
        for (int i = 0; i < mData->GetChildCount(); ++i) {
            if (auto* archive = dynamic_cast<KRArchive*>(mData->GetChild(i)))
                (archive->IsChunked() ? mpChunked : mpStored) = archive;
        }
        ASSERT_NE(mpStored, nullptr);
        ASSERT_NE(mpChunked, nullptr);
        mConsole.Clear();
    }
    void TearDown() override {
        // Archives mounted in the data folder go with it, before the workers.
        mData.reset();
        KRArchive::SetJobManager(nullptr);
        SetResourcesHooks(mPreviousHooks);
        KRArchiveOnDisk::TearDown();
    }
    const ResourcesHooks mPreviousHooks = GetResourcesHooks();

    // What each name may read as: a prefix of one of its versions (a rewrite stops a file that
    // is being read), or nothing at all while its archive is being rewritten.
    std::map<std::string, std::vector<std::string>> Expected() const {
        return {{"loose.txt", {mLoose}},           {"OTHER.txt", {"other loose file"}},
                {"stored.bin", mStoredVersions},   {"tail.bin", {"after the stored entry"}},
                {"chunked.bin", mChunkedVersions}, {"zipped.txt", {mZipped}}};
    }

    JobManager_Async mWorkers{2};
    const std::string mLoose = Pattern(5000, 1);
    const std::string mZipped = Pattern(70000, 2);
    const std::vector<std::string> mStoredVersions = {Pattern(3000, 3), Pattern(4500, 4)};
    const std::vector<std::string> mChunkedVersions = {Pattern(100000, 5) + std::string(60000, 'z'),
                                                       std::string(50000, 'y') + Pattern(90000, 6)};
    KRArchive* mpStored = nullptr;
    KRArchive* mpChunked = nullptr;
};

// Readers keep opening, reading and closing every kind of file while the main thread rewrites
// both archives and opens them anew: every read delivers the bytes of one version of the file
// (or stops short when a rewrite cut it off), and nothing crashes.
TEST_F(FileSystemThreads, ReadersAcrossFoldersArchivesAndZipsSurviveRewritesAndReopening) {
    const std::map<std::string, std::vector<std::string>> expected = Expected();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::map<std::string, int>> whole(kReaders);
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t) {
        readers.emplace_back([&, t] {
            const uint32_t pieces[] = {700, 16384, 200000};
            // One last round once the rewrites are over, in which every file reads whole.
            for (int round = 0;; ++round) {
                const bool last = done.load();
                for (const auto& [name, versions] : expected) {
                    const std::string bytes = ReadByName(mFileSystem, name, pieces[std::size_t(t + round) % 3]);
                    if (bytes == "<null>" && !last)
                        continue;
                    if (!IsPrefixOfOne(bytes, versions)) {
                        ++wrong;
                        continue;
                    }
                    for (const std::string& version : versions)
                        whole[std::size_t(t)][name] += bytes == version ? 1 : 0;
                }
                if (last)
                    break;
            }
        });
    }

    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::size_t next = std::size_t(round + 1) % 2;
        mFolder.WriteFile("tool/stored.new", mStoredVersions[next]);
        EXPECT_TRUE(mpStored->UpdateFiles({{"stored.new", "stored.bin"}}));
        mFolder.WriteFile("tool/chunked.new", mChunkedVersions[next]);
        EXPECT_TRUE(mpChunked->UpdateFiles({{"chunked.new", "chunked.bin"}}));
        EXPECT_TRUE(mpStored->OpenArchive(mpStored->GetStoredPath()));
        EXPECT_TRUE(mpChunked->OpenArchive(mpChunked->GetStoredPath()));
    }
    done = true;
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(wrong.load(), 0);
    // Each reader read every file whole at least once.
    for (int t = 0; t < kReaders; ++t) {
        for (const auto& [name, versions] : expected)
            EXPECT_GT(whole[std::size_t(t)][name], 0) << "reader " << t << ", " << name;
    }
    for (const ConsoleLine& line : mConsole.Lines())
        EXPECT_NE(line.level, 0) << line;
}

// Files opened by the Symbol of their name from many threads at once: each folder is listed
// once, on whichever thread gets there first, and each thread keeps its own last answer.
TEST_F(FileSystemThreads, FilesOpenBySymbolFromManyThreadsAtOnce) {
    const std::vector<std::pair<const char*, std::string>> files = {{"loose.txt", mLoose},
                                                                    {"other.txt", "other loose file"}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const auto& [name, bytes] = files[std::size_t(t + round) % files.size()];
                FileInterface* file = mFileSystem.OpenFileBySymbol(Symbol(name), FileInterface::kModeRead);
                if (file == nullptr) {
                    ++wrong;
                    continue;
                }
                std::string read(file->GetSize(), '\0');
                read.resize(file->Read(read.data(), file->GetSize()));
                FileSysBase::CloseFileGlobal(file);
                if (read != bytes)
                    ++wrong;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

// An archive named with a global archive's suffix lists the global's names after its own. Its
// names are listed on other threads while the main thread opens it anew (which lets the
// global go and finds it again) and rewrites it: every listing holds the archive's own names,
// and the global's whole or not at all.
TEST_F(KRArchiveOnDisk, NamesAreListedAcrossTheGlobalParentWhileTheArchiveIsReopenedAndRewritten) {
    std::filesystem::create_directories(mFolder / "data/global");
    KRArchiveWriter global;
    global.AddFile("shared_a.txt", "from the global archive");
    global.AddFile("shared_b.txt", "also from it");
    mFolder.WriteFile("data/global/global_en.krarch", global.Build());
    std::unique_ptr<FileSys_Directory> globalFolder = KRArchive::InitGlobalArchives(DataPath());
    ASSERT_NE(globalFolder, nullptr);
    KRArchiveWriter own;
    own.AddFile("own.txt", "the archive's own");
    std::unique_ptr<KRArchive> archive = OpenWritten("data_en.krarch", own.Build());
    ASSERT_NE(archive->GetParentArchive(), nullptr);

    using Names = std::vector<std::string>;
    const Names alone = {"own.txt"};
    const Names withGlobal = {"own.txt", "shared_a.txt", "shared_b.txt"};
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> listings{0};
    std::vector<std::thread> listers;
    for (int t = 0; t < kReaders; ++t) {
        listers.emplace_back([&] {
            while (!done.load()) {
                Names names;
                archive->ListNames([&names](std::string_view name) { names.emplace_back(name); });
                if (names != alone && names != withGlobal)
                    ++wrong;
                ++listings;
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        EXPECT_TRUE(archive->OpenArchive(archive->GetStoredPath()));
        if (round % 20 == 0) {
            mFolder.WriteFile("tool/own.new", "rewritten " + std::to_string(round));
            EXPECT_TRUE(archive->UpdateFiles({{"own.new", "own.txt"}}));
        }
    }
    while (listings.load() < kReaders)
        std::this_thread::yield();
    done = true;
    for (std::thread& lister : listers)
        lister.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_NE(archive->GetParentArchive(), nullptr);
    archive.reset();
    KRArchive::ReleaseGlobalArchives();
}

// The chunk cache's record pool is made when a chunked archive opens, on the opening thread, not
// by the first reader thread that needs a cache entry while the main thread makes pools of its
// own.
TEST_F(KRArchiveFixture, TheChunkCachePoolIsMadeWhenTheArchiveOpens) {
    KRArchiveWriter writer;
    writer.mbChunked = true;
    writer.mChunkSizeKB = 4;
    std::string stream;
    while (stream.size() < 64 * 1024)
        stream += "compressible text " + std::to_string(stream.size());
    writer.AddFile("all", stream);
    auto archive = Open("pool.krarch", writer.Build());

    std::atomic<bool> started{false};
    std::string read(10, '\0');
    std::thread reader([&] {
        started = true;
        FileInterface* file = archive->OpenFile("all", FileInterface::kModeRead);
        file->Seek(5, FileInterface::kSeekBegin);
        read.resize(file->Read(read.data(), 10));
        archive->CloseFile(file);
    });
    while (!started.load()) {
    }
    for (int i = 0; i < 200; ++i) {
        MemoryPool pool(false, "Main", 16, 4, 4, -2);
        MemoryPool::ReleaseAllEmptyBlocks();
    }
    reader.join();
    EXPECT_EQ(read, stream.substr(5, 10));
    EXPECT_TRUE(archive->IsChunkCached(0));
}

} // namespace
