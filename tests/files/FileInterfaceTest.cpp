#include "files/FileInterface.h"

#include "core/GameEngineCore.h"
#include "files/FileInterface_MemBuffer.h"
#include "files/FileMemory.h"
#include "testsupport/StringFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(FileInterface, SetFlagsReplacesTheWordThatEachQueryTests) {
    struct Case {
        uint32_t flag;
        bool (FileInterface::*query)();
    };
    const Case cases[] = {
        {0x2, &FileInterface::IsRemovableMedia}, {0x4, &FileInterface::IsUserStorage},
        {0x40, &FileInterface::IsOtherMedia},    {0x100, &FileInterface::IsInArchive},
        {0x200, &FileInterface::IsInZip},        {0x10, &FileInterface::IsOpenForRead},
        {0x20, &FileInterface::IsOpenForWrite},
    };
    StringFile file;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        file.SetFlags(c.flag);
        EXPECT_TRUE((file.*c.query)());
        file.SetFlags(~c.flag);
        EXPECT_FALSE((file.*c.query)());
    }
}

TEST(FileInterface, CompareContentsFindsOneDifferingByteAndKeepsBothPositions) {
    const std::string bytes = Pattern(20000);
    for (std::size_t at : {std::size_t{0}, std::size_t{8191}, std::size_t{8192}, std::size_t{19999}}) {
        SCOPED_TRACE(at);
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x40);
        StringFile a(bytes);
        StringFile b(changed);
        a.Seek(123, 0);
        b.Seek(4567, 0);
        EXPECT_FALSE(a.CompareContents(&b));
        EXPECT_EQ(a.Tell(), 123u);
        EXPECT_EQ(b.Tell(), 4567u);
    }
}

TEST(FileInterface, CompareContentsOfEqualFilesReadsThemInHalvesOfTheWorkArea) {
    const std::string bytes = Pattern(20000);
    StringFile a(bytes);
    StringFile b(bytes);
    b.Seek(7, 0);
    EXPECT_TRUE(a.CompareContents(&b));
    EXPECT_EQ(a.mReads, (std::vector<uint32_t>{8192, 8192, 3616}));
    EXPECT_EQ(a.Tell(), 0u);
    EXPECT_EQ(b.Tell(), 7u);
}

TEST(FileInterface, CompareContentsOfDifferentSizesReadsNothing) {
    StringFile a(Pattern(100));
    StringFile b(Pattern(101));
    EXPECT_FALSE(a.CompareContents(&b));
    EXPECT_TRUE(a.mReads.empty());
    EXPECT_TRUE(b.mReads.empty());
    EXPECT_EQ(a.mSeeks + b.mSeeks, 0);
}

TEST(FileInterface, CompareContentsTakesAnEmptyReadBeforeTheEndAsADifference) {
    StringFile a(Pattern(100));
    StringFile b(Pattern(100));
    a.mClaimedSize = 5000; // reads end at 100
    b.mClaimedSize = 5000;
    EXPECT_FALSE(a.CompareContents(&b));
}

TEST(FileInterface, CompareContentsAcrossKindsOfFile) {
    const std::string bytes = Pattern(70000);
    FileMemory memory;
    memory.Write(bytes.data(), 70000);
    StringFile text(bytes);
    EXPECT_TRUE(memory.CompareContents(&text));
    EXPECT_TRUE(text.CompareContents(&memory));
    EXPECT_EQ(memory.Tell(), 70000u);
    EXPECT_TRUE(memory.CompareContents(&memory));
    EXPECT_FALSE(memory.CompareContents(nullptr));
}

TEST(FileInterface, CompareContentsLeavesTheScratchBufferAsItFoundIt) {
    GameEngineCore::InitMainThread();
    StringFile a(Pattern(300));
    StringFile b(Pattern(300));
    const uint32_t mark = GameEngineCore::GetTempBufferMark();
    EXPECT_TRUE(a.CompareContents(&b));
    EXPECT_FALSE(GameEngineCore::IsTempBufferLocked());
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), mark);

    // Lent out already: the heap serves, and the loan is left alone.
    GameEngineCore::LockTempBuffer();
    EXPECT_TRUE(a.CompareContents(&b));
    EXPECT_TRUE(GameEngineCore::IsTempBufferLocked());
    GameEngineCore::UnlockTempBuffer();

    // Off the main thread the main thread's buffer is never touched.
    bool same = false;
    std::thread other([&] { same = a.CompareContents(&b); });
    other.join();
    EXPECT_TRUE(same);
    EXPECT_FALSE(GameEngineCore::IsTempBufferLocked());
}

TEST(FileInterface, CopyToCopiesInPiecesFromTheStartAndKeepsThePosition) {
    const std::string bytes = Pattern(150000);
    StringFile source(bytes);
    source.Seek(999, 0);
    StringFile destination("head:");
    destination.Seek(0, 2);
    EXPECT_EQ(source.CopyTo(&destination), 150000u);
    EXPECT_EQ(destination.mWrites, (std::vector<uint32_t>{65536, 65536, 18928}));
    EXPECT_EQ(destination.mBytes, "head:" + bytes);
    EXPECT_EQ(source.Tell(), 999u);
}

TEST(FileInterface, CopyToOfAnEmptyFileWritesNothing) {
    StringFile source;
    StringFile destination;
    EXPECT_EQ(source.CopyTo(&destination), 0u);
    EXPECT_TRUE(destination.mBytes.empty());
}

TEST(FileInterface, CopyToAnswersWhatTheOtherFileTook) {
    const std::string bytes = Pattern(100000);
    StringFile source(bytes);
    std::string block(70000, '\0');
    FileInterface_MemBuffer window;
    window.SetBuffer(block.data(), 70000, 0, true);
    EXPECT_EQ(source.CopyTo(&window), 70000u);
    EXPECT_EQ(block, bytes.substr(0, 70000));
    EXPECT_EQ(source.mReads.size(), 2u); // stopped after the short write
}

TEST(FileInterface, CopyToStopsWhenTheSourceDeliversLessThanItsSize) {
    StringFile source(Pattern(1000));
    source.mClaimedSize = 0xFFFFFFFF; // as a closed disk file answers
    StringFile destination;
    EXPECT_EQ(source.CopyTo(&destination), 1000u);
    EXPECT_EQ(destination.mBytes, source.mBytes);
}

} // namespace
