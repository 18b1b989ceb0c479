// Building archives from the build queue, and the header writer.
#include "resources/KRArchive.h"

#include "KRArchiveOnDisk.h"
#include "files/FileMemory.h"
#include "platform/PlatformPath.h"
#include "testsupport/KRArchiveWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entry = KRArchiveWriter::Entry;

// Bytes that do not repeat, so a read from the wrong place shows, with a compressible tail.
std::string BuildPattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 7;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = i < size / 2 ? static_cast<char>(state >> 23) : static_cast<char>('a' + i % 7);
    }
    return bytes;
}

class KRArchiveBuild : public KRArchiveOnDisk {
protected:
    // Writes a source file into data/src/ and queues it by path.
    void QueueSource(KRArchive& archive, const std::string& name, const std::string& bytes) {
        mFolder.WriteFile("data/src/" + name, bytes);
        EXPECT_TRUE(archive.QueueFile(DataPath() + String("src/" + name), DataPath() + "Src/", false));
    }
};

TEST_F(KRArchiveBuild, StoredFilesGoInQueueOrderAndMatchTheFormatByteForByte) {
    const std::string a(10, 'a'), c = "ccccc";
    KRArchive archive;
    archive.SetPath(DataPath() + "built.krarch");
    QueueSource(archive, "a.bin", a);
    QueueSource(archive, "B.bin", "");
    QueueSource(archive, "c.bin", c);
    std::vector<float> progress;
    mConsole.Clear();
    ASSERT_TRUE(archive.Build([&](float fraction) { progress.push_back(fraction); }));

    ASSERT_GE(progress.size(), 4u);
    EXPECT_FLOAT_EQ(progress[0], 1.0f / 3);
    EXPECT_FLOAT_EQ(progress[1], 2.0f / 3);
    EXPECT_FLOAT_EQ(progress[2], 1.0f);
    // Then the copy of the data into the archive file.
    for (std::size_t i = 3; i < progress.size(); ++i) {
        EXPECT_GT(progress[i], 0.0f) << i;
        EXPECT_LE(progress[i], 1.0f) << i;
    }
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    {1, "", "Added: \"a.bin\" to archive."},
                                    {1, "", "Added: \"b.bin\" to archive."},
                                    {1, "", "Added: \"c.bin\" to archive."},
                                }));

    // The archive reads its new file at once.
    EXPECT_EQ(Entries(archive), (std::vector<Entry>{{"a.bin", 0, 10}, {"b.bin", 10, 0}, {"c.bin", 10, 5}}));
    EXPECT_EQ(archive.GetDataSize(), 15);
    EXPECT_EQ(archive.GetFolderSet(), (Set<String>{Lowered(DataPath() + "src/")}));
    EXPECT_EQ(ReadEntry(archive, "A.BIN"), a);
    EXPECT_EQ(ReadEntry(archive, "c.bin"), c);
    const std::string written = mFolder.ReadFile("data/built.krarch");
    EXPECT_EQ(written.size(), std::size_t(archive.GetDataStart()) + 15);

    KRArchiveWriter writer;
    writer.mFolders = {"src/"};
    writer.AddFile("a.bin", a);
    writer.AddFile("b.bin", "");
    writer.AddFile("c.bin", c);
    EXPECT_EQ(written, writer.Build());
    EXPECT_TRUE(archive.GetQueue().empty());
    EXPECT_TRUE(ToolFiles().empty());
}

TEST_F(KRArchiveBuild, ChunkedAndEncipheredBuildsMatchTheFormatAndReadBack) {
    struct Case {
        bool chunked;
        bool enciphered;
    };
    const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    const std::vector<std::pair<std::string, std::string>> files = {{"big.bin", BuildPattern(5000, 1)},
                                                                    {"small.txt", "small"},
                                                                    {"empty.dat", ""},
                                                                    {"mid.bin", BuildPattern(1500, 2)}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "chunked " << test.chunked << ", enciphered " << test.enciphered);
        const std::string name = std::string("form") + (test.chunked ? "c" : "s") + (test.enciphered ? "e" : "p");
        KRArchive archive;
        archive.SetPath(DataPath() + String(name + ".krarch"));
        ASSERT_TRUE(archive.SetDataMode(test.chunked ? KRArchive::kDataModeChunked : KRArchive::kDataModeStored));
        ASSERT_TRUE(archive.SetEnciphered(test.enciphered));
        ASSERT_TRUE(archive.SetChunkSizeKB(1));
        KRArchiveWriter writer;
        writer.mbChunked = test.chunked;
        writer.mbEnciphered = test.enciphered;
        writer.mChunkSizeKB = 1;
        writer.mFolders = {"src/"};
        for (const auto& [file, bytes] : files) {
            QueueSource(archive, file, bytes);
            writer.AddFile(file, bytes);
        }
        ASSERT_TRUE(archive.Build());
        EXPECT_EQ(mFolder.ReadFile("data/" + name + ".krarch"), writer.Build());
        EXPECT_EQ(archive.IsChunked(), test.chunked);
        EXPECT_EQ(archive.IsEnciphered(), test.enciphered);

        auto reread = Reopen(name + ".krarch");
        for (const auto& [file, bytes] : files) {
            EXPECT_EQ(ReadEntry(archive, file), bytes) << file;
            EXPECT_EQ(ReadEntry(*reread, file), bytes) << file;
        }
        // Once it reads a file, the form is the file's.
        EXPECT_FALSE(archive.SetDataMode(KRArchive::kDataModeStored));
        EXPECT_FALSE(archive.SetChunkSizeKB(2));
    }
    EXPECT_TRUE(ToolFiles().empty());
}

TEST_F(KRArchiveBuild, ANameQueuedTwiceIsRefusedUnlessReplaced) {
    KRArchive archive;
    archive.SetPath(DataPath() + "twice.krarch");
    QueueSource(archive, "one.bin", "first");
    const String path = DataPath() + "src/one.bin";
    EXPECT_FALSE(archive.QueueFile(path, DataPath() + "src/", false));
    EXPECT_EQ(archive.GetQueue().size(), 1u);
    EXPECT_TRUE(archive.QueueFile(path, DataPath() + "src/", true));
    ASSERT_EQ(archive.GetQueue().size(), 2u);
    EXPECT_EQ(archive.GetQueueFolders().GetSize(), 1);

    ASSERT_TRUE(archive.Build());
    EXPECT_EQ(Entries(archive), (std::vector<Entry>{{"one.bin", 0, 5}, {"one.bin", 5, 5}}));
}

TEST_F(KRArchiveBuild, QueuedFoldersBecomeTheArchivesFoldersAndFileObjectsAddNone) {
    std::filesystem::create_directories(mFolder / "data/more");
    mData->RefreshSubdirectories();
    KRArchive archive;
    archive.SetPath(DataPath() + "folders.krarch");
    QueueSource(archive, "a.bin", "a");
    mFolder.WriteFile("data/more/b.bin", "bb");
    EXPECT_TRUE(archive.QueueFile(DataPath() + "more/b.bin", DataPath() + "MORE/", false));
    EXPECT_TRUE(archive.QueueFile(DataPath() + "src/a2.bin", DataPath() + "src/", false));
    mFolder.WriteFile("data/src/a2.bin", "a2");
    FileMemory object;
    object.SetName("Object.bin");
    object.Write("object", 6);
    EXPECT_TRUE(archive.QueueFileObject(&object, false));
    EXPECT_FALSE(archive.QueueFileObject(&object, false));
    EXPECT_EQ(archive.GetQueueFolders().GetSize(), 2);
    EXPECT_EQ(archive.GetQueue().back().mFolderIndex, -1);

    ASSERT_TRUE(archive.Build());
    EXPECT_EQ(archive.GetFolderSet(), (Set<String>{Lowered(DataPath() + "more/"), Lowered(DataPath() + "src/")}));
    EXPECT_EQ(ReadEntry(archive, "object.bin"), "object");
    EXPECT_EQ(ReadEntry(archive, "b.bin"), "bb");
    // The caller's file stays open.
    EXPECT_EQ(object.Tell(), 6u);
}

TEST_F(KRArchiveBuild, AFileWhoseFolderIsNotMountedIsSkippedWithALine) {
    KRArchive archive;
    archive.SetPath(DataPath() + "skip.krarch");
    EXPECT_TRUE(archive.QueueFile("/nowhere/gone.bin", "/nowhere/", false));
    EXPECT_TRUE(archive.QueueFile(DataPath() + "src/missing.bin", DataPath() + "src/", false));
    QueueSource(archive, "kept.bin", "kept");
    mConsole.Clear();
    ASSERT_TRUE(archive.Build());
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    {0, "", "KRArchive::AddQueuedFile: Unable to find directory \"/nowhere/\""},
                                    {1, "", "Added: \"kept.bin\" to archive."},
                                }));
    EXPECT_EQ(Entries(archive), (std::vector<Entry>{{"kept.bin", 0, 4}}));
}

TEST_F(KRArchiveBuild, AFailedBuildLeavesTheOldFileAndSaysWhy) {
    KRArchiveWriter writer;
    writer.AddFile("old.bin", "old contents");
    const std::string old = writer.Build();
    mFolder.WriteFile("data/keep.krarch", old);

    struct Case {
        const char* what;
        int toolBudget;
        int dataBudget;
        bool refuseRename;
        bool noTool;
        const char* reason;
    };
    const Case cases[] = {
        {"a full tool device", 0, -1, false, false, "the bytes of "},
        {"a full data device", -1, 1, false, false, "its directory cannot be written"},
        {"a refused rename", -1, -1, true, false, "\"keep.krarch.tmp\" cannot be renamed over it"},
        {"no tool directory", -1, -1, false, true, "there is no tool directory for \"data.temp\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        KRArchive archive;
        archive.SetPath(DataPath() + "keep.krarch");
        QueueSource(archive, "new.bin", BuildPattern(3000, 4));
        mData->mWriteBudget = test.dataBudget;
        mTool->mWriteBudget = test.toolBudget;
        mData->mbRefuseReplace = test.refuseRename;
        if (test.noTool)
            mFileSystem.SetDirectory(FileSysBase::kRootTool, nullptr);
        mConsole.Clear();
        EXPECT_FALSE(archive.Build());
        std::vector<ConsoleLine> lines;
        for (const ConsoleLine& line : mConsole.Lines()) {
            if (line.level == 0)
                lines.push_back(line);
        }
        mData->mWriteBudget = mTool->mWriteBudget = -1;
        mData->mbRefuseReplace = false;
        mFileSystem.SetDirectory(FileSysBase::kRootTool, mTool.get());

        EXPECT_EQ(mFolder.ReadFile("data/keep.krarch"), old);
        EXPECT_FALSE(mFolder.Exists("data/keep.krarch.tmp"));
        EXPECT_TRUE(ToolFiles().empty());
        EXPECT_FALSE(archive.IsDisabled());
        ASSERT_EQ(lines.size(), 1u);
        const ConsoleLine& line = lines.back();
        EXPECT_EQ(line.channel, "FileSystem");
        EXPECT_EQ(
            line.text.rfind("KRArchive::Build: \"" + std::string(DataPath()) + "keep.krarch\" is not rewritten: ", 0),
            0u)
            << line.text;
        EXPECT_NE(line.text.find(test.reason), std::string::npos) << line.text;
    }
}

TEST_F(KRArchiveBuild, TheHeaderWriterWritesWhatTheReaderRead) {
    KRArchiveWriter writer;
    writer.mbChunked = true;
    writer.mbEnciphered = true;
    writer.mReservedWord = 7;
    writer.mReservedPairSecond = 9;
    writer.mbFirstStreamSwitch = true;
    writer.mChunkSizeKB = 2;
    writer.mbWriteSymbolTable = true;
    writer.mSymbols = {{0x1234, 5}, {0x99, 1}};
    writer.mFolders = {"a/", "b/"};
    writer.AddFile("one.bin", BuildPattern(3000, 5));
    writer.AddFile("two.bin", "two");
    const std::string bytes = writer.Build();
    auto archive = OpenWritten("header.krarch", bytes);

    FileMemory header;
    ASSERT_TRUE(archive->WriteHeader(&header));
    std::string written(header.GetSize(), '\0');
    header.Seek(0, FileInterface::kSeekBegin);
    header.Read(written.data(), header.GetSize());
    EXPECT_EQ(written, bytes.substr(0, writer.mDataStart));
}

} // namespace
