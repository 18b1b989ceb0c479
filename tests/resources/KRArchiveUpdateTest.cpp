// Rewriting mounted archives: UpdateFiles, RemoveFile, RemoveFiles, the user archive's
// padding, and failures part way through.
#include "resources/KRArchive.h"

#include "KRArchiveOnDisk.h"
#include "core/GameEngineCore.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"
#include "testsupport/KRArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Entry = KRArchiveWriter::Entry;

std::string UpdatePattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 3;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    return bytes;
}

class KRArchiveUpdate : public KRArchiveOnDisk {
protected:
    void TearDown() override {
        PlatformFile::ClearInjectedFailures();
        KRArchiveOnDisk::TearDown();
    }

    // An archive "save.krarch" of first.bin (100 bytes), second.bin (50) and third.bin (20).
    std::unique_ptr<KRArchive> OpenThree(bool chunked = false, bool enciphered = false) {
        KRArchiveWriter writer;
        writer.mbChunked = chunked;
        writer.mbEnciphered = enciphered;
        writer.mChunkSizeKB = 1;
        writer.mFolders = {"scenes/"};
        for (const auto& [name, bytes] : mThree)
            writer.AddFile(name, bytes);
        mOriginal = writer.Build();
        return OpenWritten("save.krarch", mOriginal);
    }
    void WriteReplacement(const std::string& name, const std::string& bytes) {
        mFolder.WriteFile("tool/" + name, bytes);
    }
    // The archive on disk is byte for byte the one written, the archive reads it, and nothing
    // of the rewrite is left about.
    void ExpectUnchanged(KRArchive& archive) {
        EXPECT_EQ(mFolder.ReadFile("data/save.krarch"), mOriginal);
        EXPECT_FALSE(archive.IsDisabled());
        EXPECT_FALSE(mFolder.Exists("data/save.krarch.tmp"));
        for (const auto& [name, bytes] : mThree)
            EXPECT_EQ(ReadEntry(archive, name), bytes) << name;
        for (const std::string& file : ToolFiles())
            EXPECT_EQ(file.find(".new"), file.size() - 4) << file;
    }
    // The one failure line of the operation.
    void ExpectFailureLine(const char* operation, const std::string& reason) {
        ASSERT_EQ(mConsole.Lines().size(), 1u);
        const ConsoleLine& line = mConsole.Lines()[0];
        EXPECT_EQ(line.level, 0);
        EXPECT_EQ(line.channel, "FileSystem");
        EXPECT_EQ(line.text, std::string(operation) + ": \"" + std::string(DataPath()) +
                                 "save.krarch\" is not rewritten: " + reason);
    }

    const std::vector<std::pair<std::string, std::string>> mThree = {{"first.bin", UpdatePattern(100, 1)},
                                                                     {"second.bin", UpdatePattern(50, 2)},
                                                                     {"third.bin", UpdatePattern(20, 3)}};
    std::string mOriginal;
};

TEST_F(KRArchiveUpdate, AReplacedEntryChangesSizeAndWhatFollowsItMoves) {
    struct Case {
        const char* entry;
        std::size_t size;
        std::vector<Entry> expected;
    };
    const Case cases[] = {
        {"first.bin", 150, {{"first.bin", 0, 150}, {"second.bin", 150, 50}, {"third.bin", 200, 20}}},
        {"Second.BIN", 0, {{"first.bin", 0, 100}, {"second.bin", 100, 0}, {"third.bin", 100, 20}}},
        {"third.bin", 3, {{"first.bin", 0, 100}, {"second.bin", 100, 50}, {"third.bin", 150, 3}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.entry);
        auto archive = OpenThree();
        const std::string replacement = UpdatePattern(test.size, 9);
        WriteReplacement("entry.new", replacement);
        mConsole.Clear();
        ASSERT_TRUE(archive->UpdateFiles({{"some/folder/entry.new", test.entry}}));
        EXPECT_TRUE(mConsole.Lines().empty());

        EXPECT_EQ(Entries(*archive), test.expected);
        EXPECT_EQ(archive->GetFolderSet(), (Set<String>{Lowered(DataPath() + "scenes/")}));
        auto reread = Reopen("save.krarch");
        EXPECT_EQ(Entries(*reread), test.expected);
        for (const auto& [name, bytes] : mThree) {
            const bool replaced = PlatformPath::ToLowerAscii(test.entry) == name;
            EXPECT_EQ(ReadEntry(*archive, name), replaced ? replacement : bytes) << name;
            EXPECT_EQ(ReadEntry(*reread, name), replaced ? replacement : bytes) << name;
        }
        EXPECT_FALSE(archive->IsDisabled());
        EXPECT_FALSE(mFolder.Exists("data/save.krarch.tmp"));
        EXPECT_EQ(ToolFiles(), (std::vector<std::string>{"entry.new"}));
    }
}

TEST_F(KRArchiveUpdate, AnUnknownEntryIsAddedUnderItsLowerCasedFileNameAndAFileNameFindsAnEntry) {
    auto archive = OpenThree();
    WriteReplacement("extra.new", "an added entry");
    WriteReplacement("second.new", "new second");
    ASSERT_TRUE(archive->UpdateFiles({{"extra.new", "Saves/Extra.SAV"}, {"second.new", "scenes\\Second.bin"}}));
    EXPECT_EQ(Entries(*archive),
              (std::vector<Entry>{
                  {"extra.sav", 130, 14}, {"first.bin", 0, 100}, {"second.bin", 100, 10}, {"third.bin", 110, 20}}));
    EXPECT_EQ(ReadEntry(*archive, "EXTRA.sav"), "an added entry");
    EXPECT_EQ(ReadEntry(*archive, "second.bin"), "new second");
    EXPECT_EQ(ReadEntry(*archive, "third.bin"), mThree[2].second);
}

TEST_F(KRArchiveUpdate, ReplacementsAreLaidOutInOffsetOrderAndTheBytesBetweenKept) {
    KRArchiveWriter writer;
    writer.mStream = UpdatePattern(6000, 4);
    writer.AddEntry("late.bin", 5000, 10);
    writer.AddEntry("early.bin", 100, 20);
    mOriginal = writer.Build();
    auto archive = OpenWritten("save.krarch", mOriginal);
    WriteReplacement("late.new", std::string(30, 'L'));
    WriteReplacement("early.new", std::string(5, 'E'));
    ASSERT_TRUE(archive->UpdateFiles({{"late.new", "late.bin"}, {"early.new", "early.bin"}}));

    EXPECT_EQ(Entries(*archive), (std::vector<Entry>{{"early.bin", 100, 5}, {"late.bin", 4985, 30}}));
    const std::string& old = writer.mStream;
    const std::string expected =
        old.substr(0, 100) + std::string(5, 'E') + old.substr(120, 4880) + std::string(30, 'L') + old.substr(5010);
    EXPECT_EQ(mFolder.ReadFile("data/save.krarch").substr(archive->GetDataStart()), expected);
}

TEST_F(KRArchiveUpdate, AChunkedArchiveIsCompressedAnew) {
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered);
        auto archive = OpenThree(true, enciphered);
        const std::string big = UpdatePattern(2500, 5);
        WriteReplacement("first.new", big);
        WriteReplacement("added.new", "added");
        ASSERT_TRUE(archive->UpdateFiles({{"first.new", "first.bin"}, {"added.new", "added.bin"}}));
        EXPECT_TRUE(archive->IsChunked());
        EXPECT_EQ(archive->IsEnciphered(), enciphered);
        EXPECT_EQ(archive->GetChunkSizeKB(), 1);
        EXPECT_EQ(archive->GetChunkTable().size(), 3u);
        auto reread = Reopen("save.krarch");
        for (KRArchive* a : {archive.get(), reread.get()}) {
            EXPECT_EQ(ReadEntry(*a, "first.bin"), big);
            EXPECT_EQ(ReadEntry(*a, "second.bin"), mThree[1].second);
            EXPECT_EQ(ReadEntry(*a, "third.bin"), mThree[2].second);
            EXPECT_EQ(ReadEntry(*a, "added.bin"), "added");
        }
    }
}

TEST_F(KRArchiveUpdate, AnUpdateThatCannotBeMadeChangesNothing) {
    struct Case {
        const char* what;
        std::vector<std::pair<String, String>> replacements;
        std::string reason;
    };
    const Case cases[] = {
        {"a missing replacement",
         {{"first.new", "first.bin"}, {"missing.new", "second.bin"}},
         "the replacement \"missing.new\" cannot be opened"},
        {"two replacements of one entry",
         {{"first.new", "first.bin"}, {"other.new", "FIRST.bin"}},
         "two replacements name \"first.bin\""},
        {"two additions of one name",
         {{"first.new", "x/new.bin"}, {"other.new", "y/new.bin"}},
         "two replacements add \"new.bin\""},
        {"an entry sharing bytes", {{"first.new", "second.bin"}}, "\"alias.bin\" shares bytes with \"second.bin\""},
    };
    WriteReplacement("first.new", "replacement");
    WriteReplacement("other.new", "other");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        KRArchiveWriter writer;
        for (const auto& [name, bytes] : mThree)
            writer.AddFile(name, bytes);
        if (test.reason.find("alias") != std::string::npos)
            writer.AddEntry("alias.bin", 120, 10);
        mOriginal = writer.Build();
        auto archive = OpenWritten("save.krarch", mOriginal);
        Map<String, String> replacements;
        for (const auto& [file, entry] : test.replacements)
            replacements[file] = entry;
        mConsole.Clear();
        EXPECT_FALSE(archive->UpdateFiles(replacements));
        ExpectFailureLine("KRArchive::UpdateFiles", test.reason);
        ExpectUnchanged(*archive);
    }
}

TEST_F(KRArchiveUpdate, FilesOpenFromTheOldArchiveStopReading) {
    auto archive = OpenThree();
    FileInterface* open = archive->OpenFile("third.bin", FileInterface::kModeRead);
    ASSERT_NE(open, nullptr);
    WriteReplacement("first.new", "short");
    ASSERT_TRUE(archive->UpdateFiles({{"first.new", "first.bin"}}));
    char byte = 0;
    EXPECT_EQ(open->Read(&byte, 1), 0u);
    EXPECT_EQ(open->GetSize(), 0u);
    FileSysBase::CloseFileGlobal(open);
    EXPECT_EQ(ReadEntry(*archive, "third.bin"), mThree[2].second);
}

TEST_F(KRArchiveUpdate, AWriteFailingAtAnyPointLeavesTheArchiveAsItWas) {
    const std::string replacement = UpdatePattern(3000, 6);
    WriteReplacement("first.new", replacement);
    for (BudgetFolder* failing : {mTool.get(), mData.get()}) {
        SCOPED_TRACE(failing == mTool.get() ? "tool folder" : "data folder");
        bool done = false;
        for (int budget = 0; budget < 64 && !done; ++budget) {
            SCOPED_TRACE(budget);
            auto archive = OpenThree();
            failing->mWriteBudget = budget;
            mConsole.Clear();
            done = archive->UpdateFiles({{"first.new", "first.bin"}});
            failing->mWriteBudget = -1;
            if (done) {
                EXPECT_EQ(ReadEntry(*archive, "first.bin"), replacement);
                EXPECT_EQ(ReadEntry(*Reopen("save.krarch"), "first.bin"), replacement);
                EXPECT_GT(budget, 1);
            } else {
                ASSERT_EQ(mConsole.Lines().size(), 1u);
                ExpectUnchanged(*archive);
            }
        }
        EXPECT_TRUE(done);
    }
}

TEST_F(KRArchiveUpdate, CopiesGoThroughTheScratchBufferInPiecesAndLeaveItAsTheyFoundIt) {
    GameEngineCore::InitMainThread();
    const uint32_t mark = GameEngineCore::GetTempBufferMark();
    auto archive = OpenThree();
    // Larger than the scratch buffer, so it moves in several pieces.
    const std::string large = UpdatePattern(4u << 20, 8);
    WriteReplacement("first.new", large);
    ASSERT_TRUE(archive->UpdateFiles({{"first.new", "first.bin"}}));
    EXPECT_FALSE(GameEngineCore::IsTempBufferLocked());
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), mark);
    EXPECT_EQ(ReadEntry(*archive, "first.bin"), large);
    EXPECT_EQ(ReadEntry(*archive, "third.bin"), mThree[2].second);

    // Lent out already: a heap block serves, and the loan is left alone.
    GameEngineCore::LockTempBuffer();
    WriteReplacement("first.new", "small again");
    EXPECT_TRUE(archive->UpdateFiles({{"first.new", "first.bin"}}));
    EXPECT_TRUE(GameEngineCore::IsTempBufferLocked());
    GameEngineCore::UnlockTempBuffer();
    EXPECT_EQ(ReadEntry(*archive, "first.bin"), "small again");
    EXPECT_EQ(ReadEntry(*archive, "second.bin"), mThree[1].second);
}

TEST_F(KRArchiveUpdate, AFailingDiskWriteLeavesTheArchiveAsItWas) {
    auto archive = OpenThree();
    WriteReplacement("first.new", "replacement");
    PlatformFile::InjectFailures(PlatformFile::eOperationWrite, 1, WindowsError::kErrorDiskFull);
    mConsole.Clear();
    EXPECT_FALSE(archive->UpdateFiles({{"first.new", "first.bin"}}));
    EXPECT_EQ(PlatformFile::GetInjectedFailures(PlatformFile::eOperationWrite), 0);
    ExpectFailureLine("KRArchive::UpdateFiles", "the bytes of first.new cannot be written");
    ExpectUnchanged(*archive);
}

TEST_F(KRArchiveUpdate, RemovingAnEntryPacksWhatFollowsIt) {
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked);
        KRArchiveWriter writer;
        writer.mbChunked = chunked;
        writer.mChunkSizeKB = 1;
        writer.AddFile("a.bin", std::string(10, 'a'));
        writer.AddFile("b.bin", std::string(10, 'b'));
        writer.AddFile("c.bin", "ccccc");
        auto archive = OpenWritten("save.krarch", writer.Build());
        ASSERT_TRUE(archive->DeleteFile("B.bin"));
        EXPECT_EQ(Entries(*archive), (std::vector<Entry>{{"a.bin", 0, 10}, {"c.bin", 10, 5}}));
        if (!chunked) {
            EXPECT_EQ(archive->GetDataSize(), 15);
        }
        auto reread = Reopen("save.krarch");
        EXPECT_EQ(ReadEntry(*reread, "a.bin"), std::string(10, 'a'));
        EXPECT_EQ(ReadEntry(*reread, "c.bin"), "ccccc");
        EXPECT_EQ(ReadEntry(*reread, "b.bin"), "<null>");
        EXPECT_TRUE(ToolFiles().empty());
    }
}

TEST_F(KRArchiveUpdate, RemovingANameTheArchiveLacksChangesNothing) {
    auto archive = OpenThree();
    mConsole.Clear();
    EXPECT_FALSE(archive->RemoveFile("absent.bin"));
    // Names are matched exactly.
    EXPECT_FALSE(archive->RemoveFile("FIRST.bin"));
    EXPECT_TRUE(mConsole.Lines().empty());
    ExpectUnchanged(*archive);
}

TEST_F(KRArchiveUpdate, RemoveFilesKeepsTheRestPackedInTableOrder) {
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked);
        KRArchiveWriter writer;
        writer.mbChunked = chunked;
        writer.mChunkSizeKB = 1;
        writer.AddFile("z.bin", "zz");
        writer.AddFile("m.bin", "mmmm");
        writer.AddFile("a.bin", "aaa");
        auto archive = OpenWritten("save.krarch", writer.Build());
        ASSERT_TRUE(archive->RemoveFiles({}));
        EXPECT_EQ(Entries(*archive), (std::vector<Entry>{{"a.bin", 0, 3}, {"m.bin", 3, 4}, {"z.bin", 7, 2}}));
        ASSERT_TRUE(archive->RemoveFiles({"m.bin", "absent.bin"}));
        EXPECT_EQ(Entries(*archive), (std::vector<Entry>{{"a.bin", 0, 3}, {"z.bin", 3, 2}}));
        auto reread = Reopen("save.krarch");
        EXPECT_EQ(ReadEntry(*reread, "a.bin"), "aaa");
        EXPECT_EQ(ReadEntry(*reread, "z.bin"), "zz");
        EXPECT_TRUE(ToolFiles().empty());
    }
}

TEST_F(KRArchiveUpdate, TheUserArchiveIsPaddedToTheSaveGameSize) {
    struct Case {
        const char* name;
        uint32_t pad; // 0xFFFFFFFF: the default setting
        std::size_t size;
        bool logged;
    };
    const Case cases[] = {
        {"user.krarch", 0xFFFFFFFF, 3145728, false},
        {"User.krarch", 0xFFFFFFFF, 1000, false},
        {"user.krarch", 0, 1000, false},
        {"user.krarch", 500, 1000, true},
        {"user.krarch", 1000, 1000, false},
    };
    KRArchiveWriter writer;
    writer.AddFile("save.dat", "");
    const std::size_t header = writer.Build().size();
    writer = KRArchiveWriter();
    const std::string data = UpdatePattern(1000 - header, 7);
    writer.AddFile("save.dat", data);
    const std::string bytes = writer.Build();
    ASSERT_EQ(bytes.size(), 1000u);

    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.name << " " << test.pad);
        std::filesystem::remove(mFolder / "data/user.krarch");
        std::filesystem::remove(mFolder / "data/User.krarch");
        if (test.pad != 0xFFFFFFFF)
            KRArchive::SetSaveGameSize(test.pad);
        auto archive = OpenWritten(test.name, bytes);
        mConsole.Clear();
        ASSERT_TRUE(archive->RemoveFiles({}));

        const std::string written = mFolder.ReadFile("data/" + std::string(test.name));
        ASSERT_EQ(written.size(), test.size);
        EXPECT_EQ(written.substr(0, 1000), bytes);
        EXPECT_EQ(written.find_first_not_of('\0', 1000), std::string::npos);
        const std::vector<ConsoleLine> expected =
            test.logged ? std::vector<ConsoleLine>{{0, "", "******** Archive is bigger than pad size!"}}
                        : std::vector<ConsoleLine>{};
        EXPECT_EQ(mConsole.Lines(), expected);
        // A padded archive reads as it did and pads to the same size when rewritten again.
        EXPECT_EQ(ReadEntry(*archive, "save.dat"), data);
        ASSERT_TRUE(archive->RemoveFiles({}));
        EXPECT_EQ(mFolder.ReadFile("data/" + std::string(test.name)), written);
        KRArchive::SetSaveGameSize(KRArchive::kDefaultSaveGameSize);
    }
}

} // namespace
