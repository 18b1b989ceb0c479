#include "resources/KRArchive.h"

#include "KRArchiveTestSupport.h"
#include "StringComparison.h"
#include "files/SymbolCodeTable.h"
#include "meta/MetaClassDescription_Typed.h"
#include "resources/KRArchive_File.h"
#include "testsupport/StringFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Three small files, "a.txt" holding a name long enough to matter when enciphered.
KRArchiveWriter SampleWriter(int version, bool chunked, bool enciphered) {
    KRArchiveWriter writer;
    writer.mVersion = version;
    writer.mbChunked = chunked;
    writer.mbEnciphered = enciphered;
    writer.mFolders = {"scenes\\", "textures\\"};
    writer.AddFile("b.txt", Pattern(300, 2));
    writer.AddFile("a.txt", "contents of a");
    writer.AddFile("c.dat", Pattern(70000, 3)); // crosses a chunk boundary
    return writer;
}

std::string RefusalPrefix(const std::string& name) {
    return std::string("KRArchive::OpenArchive: \"") + "/game/data/" + name + "\" is refused: ";
}

using KRArchiveFormat = KRArchiveFixture;

TEST_F(KRArchiveFormat, EveryVersionStoredChunkedAndEncipheredReadsBack) {
    for (int version = 1; version <= KRArchive::kNewestVersion; ++version) {
        for (bool chunked : {false, true}) {
            for (bool enciphered : {false, true}) {
                SCOPED_TRACE(testing::Message() << "version " << version << (chunked ? " chunked" : " stored")
                                                << (enciphered ? " enciphered" : ""));
                KRArchiveWriter writer = SampleWriter(version, chunked, enciphered);
                bool opened = false;
                auto archive = Open("sample.krarch", writer.Build(), &opened);
                ASSERT_TRUE(opened);
                EXPECT_EQ(archive->IsChunked(), chunked && version >= 3);
                EXPECT_EQ(archive->IsEnciphered(), enciphered);
                EXPECT_EQ(archive->GetDataStart(), int32_t(writer.mDataStart));
                EXPECT_EQ(archive->GetEntryCount(), 3);
                EXPECT_EQ(ReadEntry(*archive, "a.txt"), "contents of a");
                EXPECT_EQ(ReadEntry(*archive, "b.txt"), Pattern(300, 2));
                EXPECT_EQ(ReadEntry(*archive, "c.dat", 4000), Pattern(70000, 3));
                EXPECT_EQ(archive->GetFolderSet(), (Set<String>{"/game/data/scenes\\", "/game/data/textures\\"}));
                EXPECT_TRUE(mConsole.LinesOn("FileSystem").empty());
            }
        }
    }
}

// Long, alike names: the directory inflates to many times its compressed size.
TEST_F(KRArchiveFormat, ACompressedDirectoryOfThousandsOfEntriesReadsWhole) {
    KRArchiveWriter writer;
    writer.mbChunked = true;
    for (int i = 0; i < 6000; ++i) {
        const std::string name = "characters/agents/props/long_shared_folder_name_" + std::to_string(i) + ".prop";
        writer.AddFile(name, std::to_string(i));
    }
    bool opened = false;
    auto archive = Open("many.krarch", writer.Build(), &opened);
    ASSERT_TRUE(opened);
    EXPECT_GT(writer.mDirectorySize, 300000u);
    EXPECT_EQ(archive->GetEntryCount(), 6000);
    EXPECT_EQ(ReadEntry(*archive, "characters/agents/props/long_shared_folder_name_5999.prop"), "5999");
}

TEST_F(KRArchiveFormat, AFirstInt32OfZeroIsAnEmptyDirectoryWithNothingElse) {
    bool opened = false;
    auto archive = Open("empty.krarch", std::string(4, '\0') + "data bytes", &opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(archive->GetEntryCount(), 0);
    EXPECT_EQ(archive->GetDataStart(), 4);
    EXPECT_FALSE(archive->IsEnciphered());
    EXPECT_FALSE(archive->IsChunked());
    EXPECT_EQ(archive->GetReservedWord(), 2);
    EXPECT_EQ(archive->GetChunkSizeKB(), 64);
    EXPECT_TRUE(mConsole.LinesOn("FileSystem").empty());
}

TEST_F(KRArchiveFormat, VersionTwoKeepsItsReservedWordAndHasNoChunkTable) {
    KRArchiveWriter writer = SampleWriter(2, true, false);
    writer.mReservedWord = 77;
    auto archive = Open("v2.krarch", writer.Build());
    EXPECT_EQ(archive->GetReservedWord(), 77);
    EXPECT_EQ(archive->GetDataMode(), KRArchive::kDataModeStored);
    EXPECT_TRUE(archive->GetChunkTable().empty());
    EXPECT_EQ(ReadEntry(*archive, "a.txt"), "contents of a");
}

TEST_F(KRArchiveFormat, VersionsFiveAndSixInChunkedModeHavePlainAndCompressedDirectoriesAnd64KBChunks) {
    for (int version : {5, 6}) {
        SCOPED_TRACE(version);
        KRArchiveWriter writer = SampleWriter(version, true, false);
        writer.mChunkSizeKB = 8; // not written before version 7
        const std::string bytes = writer.Build();
        // Entry names lie in the directory only.
        const bool plainDirectory = bytes.find("b.txt") != std::string::npos;
        EXPECT_EQ(plainDirectory, version == 5);
        auto archive = Open("v56.krarch", bytes);
        EXPECT_TRUE(archive->IsChunked());
        EXPECT_EQ(archive->GetChunkSizeKB(), 64);
        EXPECT_EQ(archive->GetChunkTable().size(), 2u);
        EXPECT_EQ(ReadEntry(*archive, "c.dat"), Pattern(70000, 3));
    }
}

// A newer writer's header may hold fields this reader does not know: read as version 8, they
// would be taken for others.
TEST_F(KRArchiveFormat, VersionsAboveEightAreRefusedWithOneLine) {
    KRArchiveWriter writer = SampleWriter(8, true, true);
    const std::string written = writer.Build();
    for (const int32_t version : {9, 1000, INT32_MAX}) {
        SCOPED_TRACE(version);
        std::string bytes = written;
        KRArchiveWriter::PatchInt32(bytes, 0, version);
        mConsole.Clear();
        bool opened = true;
        auto archive = Open("future.krarch", bytes, &opened);
        EXPECT_FALSE(opened);
        EXPECT_EQ(archive->GetEntryCount(), 0);
        EXPECT_EQ(mConsole.LinesOn("FileSystem"),
                  (std::vector<ConsoleLine>{{0, "FileSystem",
                                             RefusalPrefix("future.krarch") + "its version " + std::to_string(version) +
                                                 " is newer than 8, the newest this engine reads"}}));
    }
}

TEST_F(KRArchiveFormat, AThirteenByteEncipheredDirectoryHasItsLastFiveBytesPlain) {
    KRArchiveWriter writer;
    writer.mVersion = 4;
    writer.mbEnciphered = true;
    writer.mFolders = {"z"}; // 4 + 4 + 1 + 4 = 13 bytes
    const std::string bytes = writer.Build();
    ASSERT_EQ(writer.mDirectorySize, 13u);
    const std::string plain = writer.Directory();
    const std::string stored = bytes.substr(writer.mDataStart - 13, 13);
    EXPECT_NE(stored.substr(0, 8), plain.substr(0, 8));
    EXPECT_EQ(stored.substr(8), plain.substr(8));
    auto archive = Open("thirteen.krarch", bytes);
    EXPECT_EQ(archive->GetFolderSet(), (Set<String>{"/game/data/z"}));
    EXPECT_EQ(archive->GetEntryCount(), 0);
}

TEST_F(KRArchiveFormat, HeaderFieldsReachTheArchiveAndItsFiles) {
    KRArchiveWriter writer = SampleWriter(8, false, false);
    writer.mReservedPairSecond = 1234;
    writer.mbFirstStreamSwitch = true;
    writer.mbWriteSymbolTable = true;
    writer.mSymbols = {{7, 1}, {7, 4}, {9, 2}}; // a repeated symbol adds its weights
    auto archive = Open("fields.krarch", writer.Build());
    EXPECT_EQ(archive->GetReservedPairSecond(), 1234);
    EXPECT_TRUE(archive->GetFirstStreamSwitch());
    EXPECT_FALSE(archive->GetSecondStreamSwitch());
    ASSERT_NE(archive->GetSymbolTable(), nullptr);
    EXPECT_EQ(archive->GetSymbolTable()->GetLeafCount(), 2u);
    EXPECT_EQ(archive->GetSymbolTable()->FindLeaf(Symbol::FromCRC(7))->mWeight, 5u);

    FileInterface* file = archive->OpenFile("a.txt", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->GetStreamHintA());
    EXPECT_TRUE(file->GetStreamHintB());
    EXPECT_EQ(file->GetStreamData(), archive->GetSymbolTable());
    archive->CloseFile(file);
}

TEST_F(KRArchiveFormat, AFileThatCannotBeOpenedLeavesTheArchiveEmpty) {
    KRArchive archive;
    EXPECT_FALSE(archive.OpenArchive("/game/data/missing.krarch"));
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{{0, "", "Failed to open archive: \"/game/data/missing.krarch\"."}}));
    EXPECT_EQ(archive.GetEntryCount(), 0);
    EXPECT_EQ(archive.OpenFile("a.txt", FileInterface::kModeRead), nullptr);
    EXPECT_EQ(archive.GetPath(), "/game/data/missing.krarch\\");
}

// An archive file that the file system finds only inside another archive.
TEST_F(KRArchiveFormat, AnArchiveWhoseFileLiesInsideAnotherArchiveIsRefused) {
    KRArchiveWriter inner = SampleWriter(8, true, false);
    KRArchiveWriter outer;
    outer.mbChunked = true;
    outer.AddFile("inner.krarch", inner.Build());
    auto outerArchive = Open("outer.krarch", outer.Build());
    mFileSystem.AddDirectory(outerArchive.get(), false);
    mConsole.Clear();
    KRArchive archive;
    EXPECT_FALSE(archive.OpenArchive("/game/data/inner.krarch"));
    EXPECT_EQ(mConsole.LinesOn("FileSystem"),
              (std::vector<ConsoleLine>{
                  {0, "FileSystem", RefusalPrefix("inner.krarch") + "its file lies inside another archive"}}));
    EXPECT_EQ(archive.GetEntryCount(), 0);
}

// Each damaged archive is refused with one line, and the archive stays empty but usable.
TEST_F(KRArchiveFormat, DamagedHeadersAndDirectoriesAreRefusedWithOneLine) {
    struct Case {
        const char* mName;
        std::string mBytes;
    };
    std::vector<Case> cases;
    auto build = [](KRArchiveWriter writer) { return writer.Build(); };
    KRArchiveWriter stored = SampleWriter(8, false, false);
    KRArchiveWriter chunked = SampleWriter(8, true, false);
    const std::string storedBytes = stored.Build();
    const std::string chunkedBytes = chunked.Build();
    // Offsets in a version-8 chunked header: version 0, enciphered 4, reserved 8, mode 12,
    // chunk count 16, chunk sizes from 20.
    const std::size_t afterChunks = 20 + 4 * chunked.mStoredSizes.size();
    const std::size_t chunkSizeField = afterChunks + 4 + 8 + 8;
    const std::size_t directorySizeField = chunkSizeField + 4 + 1;
    const std::size_t storedDirectorySizeField = 20 + 4 + 8 + 8 + 4 + 1;

    cases.push_back({"a negative header-less directory size", std::string("\xFF\xFF\xFF\xFF", 4)});
    cases.push_back({"a file shorter than its version", std::string("\x08\x00", 2)});
    cases.push_back({"a header cut short", storedBytes.substr(0, 30)});
    {
        std::string bytes = chunkedBytes;
        KRArchiveWriter::PatchInt32(bytes, 16, 0x10000000);
        cases.push_back({"a chunk count beyond the file", bytes});
    }
    for (int32_t size : {0, -1, 4096}) {
        std::string bytes = chunkedBytes;
        KRArchiveWriter::PatchInt32(bytes, chunkSizeField, size);
        cases.push_back({"an absurd chunk size", bytes});
    }
    for (int32_t size : {0, -5, int32_t(KRArchive::kStagingBufferSize) + 1}) {
        std::string bytes = chunkedBytes;
        KRArchiveWriter::PatchInt32(bytes, 20, size);
        cases.push_back({"an absurd stored chunk size", bytes});
    }
    {
        std::string bytes = chunkedBytes;
        KRArchiveWriter::PatchInt32(bytes, 20, chunked.mStoredSizes[0] + 100000);
        cases.push_back({"chunks beyond the file", bytes});
    }
    {
        std::string bytes = chunkedBytes;
        KRArchiveWriter::PatchInt32(bytes, directorySizeField, int32_t(chunked.mDirectorySize) + 1);
        cases.push_back({"a directory that does not inflate to its size", bytes});
    }
    {
        std::string bytes = chunkedBytes;
        KRArchiveWriter::PatchInt32(bytes, directorySizeField, int32_t(chunked.mDirectorySize) - 1);
        cases.push_back({"a directory that inflates to more than its size", bytes});
    }
    {
        std::string bytes = chunkedBytes;
        KRArchiveWriter::PatchInt32(bytes, directorySizeField, 0x7FFFFFF0);
        cases.push_back({"a directory far larger than its compressed form", bytes});
    }
    {
        std::string bytes = storedBytes;
        KRArchiveWriter::PatchInt32(bytes, storedDirectorySizeField, 0x100000);
        cases.push_back({"a directory beyond the file", bytes});
    }
    {
        std::string bytes = storedBytes;
        KRArchiveWriter::PatchInt32(bytes, storedDirectorySizeField, 6);
        cases.push_back({"a directory too short for its counts", bytes});
    }
    {
        std::string bytes = storedBytes;
        KRArchiveWriter::PatchInt32(bytes, storedDirectorySizeField + 4, 1000);
        cases.push_back({"a folder count beyond the directory", bytes});
    }
    {
        std::string bytes = storedBytes;
        KRArchiveWriter::PatchInt32(bytes, storedDirectorySizeField + 8, 5000);
        cases.push_back({"a folder name beyond the directory", bytes});
    }
    {
        KRArchiveWriter writer = SampleWriter(8, false, false);
        writer.AddEntry("outside.bin", int32_t(writer.mStream.size()) - 10, 11);
        cases.push_back({"an entry past the data area", build(writer)});
    }
    {
        KRArchiveWriter writer = SampleWriter(8, false, false);
        writer.AddEntry("negative.bin", -1, 4);
        cases.push_back({"an entry at a negative offset", build(writer)});
    }
    {
        KRArchiveWriter writer = SampleWriter(8, true, false);
        writer.AddEntry("outside.bin", 2 * 65536 - 4, 5);
        cases.push_back({"an entry past the chunked stream", build(writer)});
    }
    {
        KRArchiveWriter writer = SampleWriter(8, false, false);
        writer.mbWriteSymbolTable = true;
        writer.mSymbols = {{1, 1}};
        std::string bytes = build(writer);
        KRArchiveWriter::PatchInt32(bytes, 20 + 4 + 8 + 8 + 4 + 1, 100000);
        cases.push_back({"a symbol table beyond the file", bytes});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mConsole.Clear();
        bool opened = true;
        auto archive = Open("bad.krarch", c.mBytes, &opened);
        EXPECT_FALSE(opened);
        ASSERT_EQ(mConsole.Lines().size(), 1u);
        EXPECT_EQ(mConsole.Lines()[0].level, 0);
        EXPECT_EQ(mConsole.Lines()[0].channel, "FileSystem");
        EXPECT_EQ(mConsole.Lines()[0].text.rfind(RefusalPrefix("bad.krarch"), 0), 0u) << mConsole.Lines()[0].text;
        EXPECT_EQ(archive->GetEntryCount(), 0);
        EXPECT_EQ(archive->OpenFile("a.txt", FileInterface::kModeRead), nullptr);
        EXPECT_EQ(archive->FindFirstFile("*"), "");
    }
}

using KRArchiveDirectory = KRArchiveFixture;

// Two copies of one name, at 100 and at 5,000,000: the copy nearer to where the data file
// stands opens, whatever the case of the name asked for.
TEST_F(KRArchiveDirectory, OfEntriesSharingANameTheOneNearestTheDataFileOpens) {
    KRArchiveWriter writer;
    writer.mStream = std::string(5000100, '.');
    writer.mStream.replace(100, 4, "near");
    writer.mStream.replace(5000000, 3, "far");
    writer.AddEntry("dup.txt", 100, 4);
    writer.AddEntry("dup.txt", 5000000, 3);
    writer.AddEntry("marker", 4899990, 10);
    writer.AddEntry("start", 0, 10);
    auto archive = Open("dup.krarch", writer.Build());
    ASSERT_EQ(archive->FindEntries("dup.txt").size(), 2u);

    struct Case {
        const char* mReadFirst; // what moves the data file before the open
        const char* mExpected;
    };
    const Case cases[] = {{"marker", "far"}, {"start", "near"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mReadFirst);
        ReadEntry(*archive, c.mReadFirst);
        EXPECT_EQ(ReadEntry(*archive, "DUP.TXT"), c.mExpected);
    }
}

TEST_F(KRArchiveDirectory, OpensForReadingOnlyAndAnswersReadableForAnyName) {
    auto archive = Open("modes.krarch", SampleWriter(8, false, false).Build());
    EXPECT_EQ(archive->OpenFile("a.txt", FileInterface::kModeWrite), nullptr);
    EXPECT_EQ(archive->GetFileAccess("a.txt"), FileSys_Directory::kAccessReadable);
    EXPECT_EQ(archive->GetFileAccess("nothing"), FileSys_Directory::kAccessReadable);
    EXPECT_FALSE(archive->HasFile("a.txt"));
    EXPECT_EQ(archive->FindDirectoryForFile("A.TXT"), archive.get());
    EXPECT_EQ(archive->FindDirectoryForFile("missing.txt"), nullptr);
}

TEST_F(KRArchiveDirectory, FindsWalkTheTableInByteOrderWithLowerCasedPatterns) {
    KRArchiveWriter writer = SampleWriter(8, false, false);
    writer.AddFile("b.txt", "second b");
    auto archive = Open("find.krarch", writer.Build());
    std::vector<std::string> names;
    for (String name = archive->FindFirstFile("*.TXT"); !name.empty(); name = archive->FindNextFile("*.TXT"))
        names.push_back(std::string(name));
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "b.txt"}));
    archive->FindFirstFile("*");
    archive->EndFind();
    EXPECT_EQ(archive->FindNextFile("*"), "");

    Set<String> collected;
    archive->CollectFileNames(collected, "*.dat");
    EXPECT_EQ(collected, (Set<String>{"c.dat"}));
    Map<String, String> paths;
    paths["a.txt"] = "elsewhere";
    archive->CollectFilePaths(paths, "*.txt");
    EXPECT_EQ(paths["a.txt"], "elsewhere");
    EXPECT_EQ(paths["b.txt"], "/game/data/find.krarch\\b.txt");

    String name = "C.*";
    EXPECT_TRUE(archive->ExpandPath(&name));
    EXPECT_EQ(name, "c.dat");
}

TEST_F(KRArchiveDirectory, FindDirectoryNamesTheArchiveByItsPathAndItsFolders) {
    auto archive = Open("dirs.krarch", SampleWriter(8, false, false).Build());
    EXPECT_EQ(archive->FindDirectory("/game/data/dirs.krarch\\"), archive.get());
    EXPECT_EQ(archive->FindDirectory("/GAME/data/Scenes/"), archive.get());
    EXPECT_EQ(archive->FindDirectory("/game/data/other\\"), nullptr);
    archive->SetDisabled(true, false, String());
    EXPECT_EQ(archive->FindDirectory("/game/data/dirs.krarch\\"), nullptr);
    EXPECT_EQ(archive->OpenFile("a.txt", FileInterface::kModeRead), nullptr);
    EXPECT_EQ(archive->FindDirectoryForFile("a.txt"), nullptr);
    EXPECT_EQ(archive->FindFirstFile("*"), "");
}

// The archive-entry set of the file system's container instances.
TEST(KRArchiveFileInfoSet, KeepsOneRecordPerOffsetInOffsetOrder) {
    KRArchive::FileInfoSet set;
    set.AddElement(0, nullptr, nullptr, nullptr);
    const KRArchive::FileInfo later{5000, 10, 0}, earlier{100, 20, 0}, sameOffset{100, 99, 0};
    set.AddElement(0, nullptr, &later, nullptr);
    set.AddElement(0, nullptr, &earlier, nullptr);
    set.AddElement(0, nullptr, &sameOffset, nullptr);
    ASSERT_EQ(set.GetNumberOfElements(), 3);
    std::vector<std::pair<int32_t, int32_t>> records;
    for (int i = 0; i < set.GetNumberOfElements(); ++i) {
        const auto* info = static_cast<const KRArchive::FileInfo*>(set.GetElement(i));
        records.emplace_back(info->mOffset, info->mSize);
    }
    EXPECT_EQ(records, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {100, 20}, {5000, 10}}));
    set.RemoveElement(3);
    set.RemoveElement(-1);
    EXPECT_EQ(set.GetNumberOfElements(), 3);
    EXPECT_EQ(set.GetContainerDataClassDescription(), GetMetaClassDescription<KRArchive::FileInfo>());
}

using KRArchiveFile = KRArchiveFixture;

TEST_F(KRArchiveFile, SeekingFourFromTheEndOfAHundredBytesStandsAtNinetySix) {
    KRArchiveWriter writer;
    writer.AddFile("hundred", Pattern(100, 9));
    auto archive = Open("seek.krarch", writer.Build());
    FileInterface* file = archive->OpenFile("hundred", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Seek(4, FileInterface::kSeekEnd), 96u);
    EXPECT_EQ(file->Tell(), 96u);
    std::string tail(10, '\0');
    EXPECT_EQ(file->Read(tail.data(), 10), 4u);
    EXPECT_EQ(tail.substr(0, 4), Pattern(100, 9).substr(96));
    archive->CloseFile(file);
}

// The middle one of three neighbouring entries: no seek reaches the bytes of the others.
TEST_F(KRArchiveFile, ReadsNeverLeaveTheEntrysWindow) {
    for (bool chunked : {false, true}) {
        KRArchiveWriter writer;
        writer.mbChunked = chunked;
        writer.AddFile("before", std::string(70000, 'b'));
        writer.AddFile("middle", std::string(50, 'm'));
        writer.AddFile("after", std::string(70000, 'a'));
        auto archive = Open("window.krarch", writer.Build());
        struct Case {
            int32_t mOffset;
            int mOrigin;
            uint32_t mCount;
            std::string mExpected;
        };
        const Case cases[] = {
            {0, FileInterface::kSeekBegin, 1000, std::string(50, 'm')},
            {-1, FileInterface::kSeekBegin, 10, ""},
            {-70000, FileInterface::kSeekBegin, 10, ""},
            {60, FileInterface::kSeekEnd, 100, ""},
            {50, FileInterface::kSeekBegin, 10, ""},
            {1000000, FileInterface::kSeekBegin, 10, ""},
            {45, FileInterface::kSeekBegin, 10, std::string(5, 'm')},
            {1, FileInterface::kSeekEnd, 10, "m"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (chunked ? "chunked " : "stored ") << c.mOffset << " from " << c.mOrigin);
            FileInterface* file = archive->OpenFile("middle", FileInterface::kModeRead);
            ASSERT_NE(file, nullptr);
            file->Seek(c.mOffset, c.mOrigin);
            std::string bytes(c.mCount, '\0');
            bytes.resize(file->Read(bytes.data(), c.mCount));
            EXPECT_EQ(bytes, c.mExpected);
            archive->CloseFile(file);
        }
    }
}

TEST_F(KRArchiveFile, CarriesTheArchivesMediaKindAndReadsIndependentlyWhenDuplicated) {
    auto archive = Open("dup.krarch", SampleWriter(8, true, false).Build());
    archive->SetFlagsRecursive(FileSys_Directory::kFlagUserStorage);
    FileInterface* file = archive->OpenFile("c.dat", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetFlags(),
              FileInterface::kFlagMediaUserStorage | FileInterface::kFlagInArchive | FileInterface::kFlagOpenForRead);
    EXPECT_TRUE(file->IsInArchive());
    EXPECT_EQ(file->GetSize(), 70000u);
    EXPECT_EQ(file->GetName(), "c.dat");

    file->Seek(1000, FileInterface::kSeekBegin);
    FileInterface* duplicate = file->GetDataPointer();
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->Tell(), 1000u);
    std::string first(100, '\0'), second(100, '\0');
    ASSERT_EQ(file->Read(first.data(), 100), 100u);
    duplicate->Seek(0, FileInterface::kSeekBegin);
    ASSERT_EQ(duplicate->Read(second.data(), 100), 100u);
    EXPECT_EQ(first, Pattern(70000, 3).substr(1000, 100));
    EXPECT_EQ(second, Pattern(70000, 3).substr(0, 100));
    EXPECT_EQ(file->Tell(), 1100u);
    archive->CloseFile(duplicate);
    archive->CloseFile(file);
}

TEST_F(KRArchiveFile, AFileThatOutlivesItsArchiveOrItsOpeningReadsNothing) {
    auto archive = Open("gone.krarch", SampleWriter(8, false, false).Build());
    FileInterface* file = mFileSystem.OpenFile("a.txt", FileInterface::kModeRead);
    ASSERT_EQ(file, nullptr); // the archive is not mounted
    file = archive->OpenFile("a.txt", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    file->SetDirectory(archive.get());
    FileInterface* beforeReopening = archive->OpenFile("b.txt", FileInterface::kModeRead);
    ASSERT_TRUE(archive->OpenArchive("/game/data/gone.krarch"));
    EXPECT_EQ(beforeReopening->GetSize(), 0u);
    EXPECT_TRUE(FileSysBase::CloseFileGlobal(beforeReopening));
    EXPECT_TRUE(FileSysBase::CloseFileGlobal(file));
    file = archive->OpenFile("a.txt", FileInterface::kModeRead);
    file->SetDirectory(archive.get());
    archive.reset();
    char byte = 0;
    EXPECT_EQ(file->GetSize(), 0u);
    EXPECT_EQ(file->Read(&byte, 1), 0u);
    EXPECT_EQ(file->GetDirectory(), nullptr);
    EXPECT_TRUE(FileSysBase::CloseFileGlobal(file));
}

} // namespace
