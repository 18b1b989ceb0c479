#include "files/FileInterface_MemBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

// A window with base 100 over a heap block of exactly 10 bytes, "0123456789", so that any
// transfer beyond the block is caught by the address sanitizer.
class FileInterface_MemBufferTest : public testing::Test {
protected:
    void SetUp() override {
        std::memcpy(mpBlock.get(), "0123456789", 10);
        mWindow.SetBuffer(mpBlock.get(), 10, 100, false);
    }
    std::string Block() const { return std::string(mpBlock.get(), 10); }

    std::unique_ptr<char[]> mpBlock = std::make_unique<char[]>(10);
    FileInterface_MemBuffer mWindow;
};

TEST_F(FileInterface_MemBufferTest, AReadIsCutAtTheEndOfTheWindow) {
    EXPECT_EQ(mWindow.Seek(105, 0), 105u);
    char buffer[20] = {};
    EXPECT_EQ(mWindow.Read(buffer, 20), 5u);
    EXPECT_EQ(std::string(buffer, 5), "56789");
    EXPECT_EQ(mWindow.Tell(), 110u);
    EXPECT_EQ(mWindow.Read(buffer, 20), 0u);
}

TEST_F(FileInterface_MemBufferTest, AReadOnlyWindowTakesNoWrites) {
    mWindow.Seek(100, 0);
    EXPECT_EQ(mWindow.Write("abc", 3), 0u);
    EXPECT_EQ(Block(), "0123456789");
    EXPECT_EQ(mWindow.Tell(), 100u);
}

TEST_F(FileInterface_MemBufferTest, AWritableWindowTakesWritesUpToItsEnd) {
    mWindow.SetBuffer(mpBlock.get(), 10, 100, true);
    mWindow.Seek(107, 0);
    EXPECT_EQ(mWindow.Write("abcdef", 6), 3u);
    EXPECT_EQ(Block(), "0123456abc");
    EXPECT_EQ(mWindow.Tell(), 110u);
}

TEST_F(FileInterface_MemBufferTest, PositionsOutsideTheWindowMoveNothing) {
    mWindow.SetBuffer(mpBlock.get(), 10, 100, true);
    for (int32_t position : {0, 99, 110, 111, 5000, -1, -95, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(position);
        char buffer[20];
        std::memset(buffer, '#', sizeof buffer);
        mWindow.Seek(position, 0);
        EXPECT_EQ(mWindow.Read(buffer, 20), 0u);
        EXPECT_EQ(buffer[0], '#');
        EXPECT_EQ(mWindow.Write("zz", 2), 0u);
        EXPECT_EQ(mWindow.Tell(), static_cast<uint32_t>(position));
    }
    EXPECT_EQ(Block(), "0123456789");
}

TEST_F(FileInterface_MemBufferTest, SeeksAreNotClampedAndTheEndIsTakenAsZero) {
    struct Case {
        int32_t offset;
        int origin;
        int32_t result;
    };
    const Case cases[] = {
        {104, 0, 104},  {3, 1, 107}, {-200, 1, -93}, {1000, 0, 1000}, {7, 9, 1000}, // unknown origin keeps
        {5, 2, -5},                                                                 // 0 minus the offset
        {-120, 2, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from origin " << c.origin);
        EXPECT_EQ(mWindow.Seek(c.offset, c.origin), static_cast<uint32_t>(c.result));
        EXPECT_EQ(mWindow.Tell(), static_cast<uint32_t>(c.result));
    }
}

TEST_F(FileInterface_MemBufferTest, TheCallerOwnsTheBlockSoOpenAndCloseRefuse) {
    EXPECT_FALSE(mWindow.Open("name", 2, 0));
    EXPECT_FALSE(mWindow.Close());
    EXPECT_EQ(mWindow.GetSize(), 0u);
    char c;
    mWindow.Seek(100, 0);
    EXPECT_EQ(mWindow.Read(&c, 1), 1u); // still usable
}

TEST(FileInterface_MemBuffer, AWindowWithoutABlockMovesNothing) {
    FileInterface_MemBuffer window;
    char c = '#';
    EXPECT_EQ(window.Read(&c, 1), 0u);
    window.SetBuffer(nullptr, 10, 0, true);
    EXPECT_EQ(window.Read(&c, 1), 0u);
    EXPECT_EQ(window.Write(&c, 1), 0u);
    EXPECT_EQ(c, '#');
}

TEST(FileInterface_MemBuffer, AWindowEndingPastTheLargestPositionIsCut) {
    const int32_t largest = std::numeric_limits<int32_t>::max();
    char block[16] = "abcdefghijklmno";
    FileInterface_MemBuffer window;
    window.SetBuffer(block, 16, largest - 4, false);
    window.Seek(largest - 2, 0);
    char buffer[16] = {};
    EXPECT_EQ(window.Read(buffer, 16), 2u);
    EXPECT_EQ(std::string(buffer, 2), "cd");
    EXPECT_EQ(window.Tell(), static_cast<uint32_t>(largest));
}

} // namespace
