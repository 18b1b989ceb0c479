#include "files/FileMemory.h"

#include "files/FileInterface_MemBuffer.h"
#include "testsupport/StringFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kPage = FileMemory::kPageSize;

void WriteAll(FileMemory& file, const std::string& bytes) {
    ASSERT_EQ(file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
}

std::string Contents(FileMemory& file) {
    std::string bytes(file.GetSize(), '\0');
    EXPECT_EQ(file.CopyToBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
    return bytes;
}

TEST(FileMemory, StartsEmptyAndOpenForReadingAndWriting) {
    FileMemory file;
    EXPECT_TRUE(file.IsOpenForRead());
    EXPECT_TRUE(file.IsOpenForWrite());
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.Tell(), 0u);
    char c = 'x';
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_EQ(c, 'x');
}

TEST(FileMemory, SeventyThousandBytesFillTwoPagesAndCopyOutOnePieceEach) {
    FileMemory file;
    const std::string bytes = Pattern(70000);
    WriteAll(file, bytes);
    EXPECT_EQ(file.GetPageCount(), 2);
    EXPECT_EQ(file.GetSize(), 70000u);
    EXPECT_EQ(file.Tell(), 70000u);

    StringFile destination;
    EXPECT_EQ(file.CopyTo(&destination), 70000u);
    EXPECT_EQ(destination.mWrites, (std::vector<uint32_t>{65536, 4464}));
    EXPECT_EQ(destination.mBytes, bytes);
    EXPECT_EQ(file.Tell(), 70000u); // the copy does not move this file
}

TEST(FileMemory, SeeksAreClampedToTheFile) {
    struct Case {
        uint32_t from;
        int32_t offset;
        int origin;
        uint32_t result;
    };
    const Case cases[] = {
        {0, 10, 2, 90}, // origin 2 counts back from the end
        {50, -5, 0, 0},
        {50, 500, 0, 100},
        {50, 7, 9, 50}, // an unknown origin keeps the position
        {50, 20, 1, 70},
        {50, -60, 1, 0},
        {50, 60, 1, 100},
        {50, -10, 2, 100},
        {50, 200, 2, 0},
        {50, std::numeric_limits<int32_t>::min(), 2, 100},
        {50, std::numeric_limits<int32_t>::max(), 1, 100},
        {50, std::numeric_limits<int32_t>::min(), 1, 0},
    };
    FileMemory file;
    WriteAll(file, Pattern(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from origin " << c.origin << " at " << c.from);
        file.Seek(static_cast<int32_t>(c.from), 0);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result);
        EXPECT_EQ(file.Tell(), c.result);
    }
}

TEST(FileMemory, ReadsStopAtTheEnd) {
    FileMemory file;
    const std::string bytes = Pattern(100);
    WriteAll(file, bytes);
    char buffer[64] = {};
    EXPECT_EQ(file.Read(buffer, 10), 0u); // at the end
    file.Seek(80, 0);
    EXPECT_EQ(file.Read(buffer, 50), 20u);
    EXPECT_EQ(std::string(buffer, 20), bytes.substr(80));
    EXPECT_EQ(file.Tell(), 100u);
}

TEST(FileMemory, ReadsAndWritesCrossPageBoundaries) {
    FileMemory file;
    std::string bytes = Pattern(3 * kPage + 17);
    WriteAll(file, bytes);
    EXPECT_EQ(file.GetPageCount(), 4);

    const std::string patch = Pattern(2 * kPage, 2);
    file.Seek(static_cast<int32_t>(kPage - 3), 0);
    WriteAll(file, patch);
    bytes.replace(kPage - 3, patch.size(), patch);
    EXPECT_EQ(file.GetSize(), bytes.size());

    std::string read(kPage + 10, '\0');
    file.Seek(static_cast<int32_t>(2 * kPage - 5), 0);
    EXPECT_EQ(file.Read(read.data(), static_cast<uint32_t>(read.size())), read.size());
    EXPECT_EQ(read, bytes.substr(2 * kPage - 5, read.size()));
    EXPECT_EQ(Contents(file), bytes);
}

// Reserve places bytes as Write does without copying any: filled where they lie afterwards, the
// file holds them; the bytes written before stay.
TEST(FileMemory, ReservedBytesAreFilledWhereTheyLieAndKeepWhatWasWritten) {
    FileMemory file;
    const std::string start = Pattern(kPage - 5);
    WriteAll(file, start);
    const std::string filled = Pattern(2 * kPage + 9, 3);
    file.Seek(static_cast<int32_t>(kPage - 10), 0);
    EXPECT_EQ(file.Reserve(static_cast<uint32_t>(filled.size())), filled.size());
    EXPECT_EQ(file.Tell(), kPage - 10 + filled.size());
    EXPECT_EQ(file.GetSize(), kPage - 10 + filled.size());
    EXPECT_EQ(file.GetPageCount(), 3);
    std::size_t done = 0;
    for (int32_t page = 0; page < file.GetPageCount(); ++page) {
        uint32_t length = 0;
        uint8_t* bytes = file.GetWritablePage(page, length);
        ASSERT_NE(bytes, nullptr);
        const uint32_t from = page == 0 ? kPage - 10 : 0;
        for (uint32_t i = from; i < length; ++i)
            bytes[i] = static_cast<uint8_t>(filled[done++]);
    }
    EXPECT_EQ(done, filled.size());
    EXPECT_EQ(Contents(file), start.substr(0, kPage - 10) + filled);
    EXPECT_EQ(file.Write(nullptr, 4), 0u);
    EXPECT_EQ(file.GetSize(), kPage - 10 + filled.size());
}

TEST(FileMemory, AWriteInsideTheFileOverwritesAndKeepsTheSize) {
    FileMemory file;
    std::string bytes = Pattern(100);
    WriteAll(file, bytes);
    file.Seek(20, 0);
    WriteAll(file, "ABCDEFGHIJ");
    bytes.replace(20, 10, "ABCDEFGHIJ");
    EXPECT_EQ(file.GetSize(), 100u);
    EXPECT_EQ(file.Tell(), 30u);
    EXPECT_EQ(Contents(file), bytes);
}

TEST(FileMemory, AnEmptyWriteAtAPageEndAddsAnUnallocatedPageThatIsNotCopied) {
    FileMemory file;
    const std::string bytes = Pattern(kPage);
    WriteAll(file, bytes);
    EXPECT_EQ(file.GetPageCount(), 1);
    EXPECT_EQ(file.Write("", 0), 0u);
    EXPECT_EQ(file.GetPageCount(), 2);
    EXPECT_EQ(file.GetSize(), kPage);

    StringFile destination;
    EXPECT_EQ(file.CopyTo(&destination), kPage);
    EXPECT_EQ(destination.mWrites, std::vector<uint32_t>{kPage});
    EXPECT_EQ(destination.mBytes, bytes);
}

TEST(FileMemory, GrowingTheTableKeepsEveryPage) {
    // 17 pages take the table from 8 entries to 16 and then to 32.
    FileMemory file;
    const std::string bytes = Pattern(17 * kPage - 1);
    for (std::size_t at = 0; at < bytes.size(); at += 1000)
        WriteAll(file, bytes.substr(at, 1000));
    EXPECT_EQ(file.GetPageCount(), 17);
    EXPECT_EQ(Contents(file), bytes);
}

TEST(FileMemory, CloseEmptiesTheFileAndItCanBeWrittenAgain) {
    FileMemory file;
    WriteAll(file, Pattern(70000));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.Tell(), 0u);
    EXPECT_EQ(file.GetPageCount(), 0);
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0u);

    WriteAll(file, "again");
    EXPECT_EQ(file.Tell(), 5u);
    EXPECT_EQ(Contents(file), "again");
}

TEST(FileMemory, OpenChangesNothing) {
    FileMemory file;
    WriteAll(file, "keep");
    file.Seek(2, 0);
    for (int mode : {1, 2, 4, 3}) {
        EXPECT_TRUE(file.Open("any/name.bin", mode, 0x2));
        EXPECT_EQ(Contents(file), "keep");
        EXPECT_EQ(file.Tell(), 2u);
        EXPECT_TRUE(file.GetName().empty());
        EXPECT_FALSE(file.IsRemovableMedia());
    }
}

TEST(FileMemory, CopyToReportsWhatTheOtherFileTookAndStopsThere) {
    FileMemory file;
    const std::string bytes = Pattern(70000);
    WriteAll(file, bytes);
    std::string block(kPage + 100, '\0');
    FileInterface_MemBuffer window;
    window.SetBuffer(block.data(), static_cast<int32_t>(block.size()), 0, true);
    EXPECT_EQ(file.CopyTo(&window), kPage + 100);
    EXPECT_EQ(block, bytes.substr(0, block.size()));

    StringFile full;
    full.mWriteLimit = 1000;
    EXPECT_EQ(file.CopyTo(&full), 1000u);
    EXPECT_EQ(full.mWrites, std::vector<uint32_t>{kPage}); // nothing after the short write
}

TEST(FileMemory, CopyToBufferStopsAtTheCapacity) {
    FileMemory file;
    const std::string bytes = Pattern(kPage + 10);
    WriteAll(file, bytes);
    std::string buffer(kPage + 5, '\0');
    EXPECT_EQ(file.CopyToBuffer(buffer.data(), static_cast<uint32_t>(buffer.size())), buffer.size());
    EXPECT_EQ(buffer, bytes.substr(0, buffer.size()));
}

TEST(FileMemory, TheLockKeepsOtherThreadsOutAndLetsTheHolderIn) {
    FileMemory file;
    file.Lock();
    file.Lock(); // the holder may enter again
    std::atomic<bool> otherGotIn{false};
    std::thread other([&] {
        file.Lock();
        otherGotIn = true;
        file.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherGotIn);
    file.Unlock();
    EXPECT_FALSE(otherGotIn); // still held once
    file.Unlock();
    other.join();
    EXPECT_TRUE(otherGotIn);
}

TEST(FileMemory, LockedWritersFromTwoThreadsLoseNoBytes) {
    FileMemory file;
    auto writer = [&file](char c) {
        for (int i = 0; i < 2000; ++i) {
            file.Lock();
            file.Seek(0, 2);
            std::string chunk(37, c);
            file.Write(chunk.data(), 37);
            file.Unlock();
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const std::string bytes = Contents(file);
    EXPECT_EQ(bytes.size(), 2u * 2000 * 37);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'a'), 2000 * 37);
}

} // namespace
