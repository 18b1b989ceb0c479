#include "core/memory/TempBuffer.h"
#include "core/GameEngineCore.h"
#include "core/memory/ThreadMemory.h"

#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class TempBufferTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        GameEngineCore::UnlockTempBuffer();
        GameEngineCore::SetTempBufferMark(0);
    }
};

TEST_F(TempBufferTest, TakesBytesFromTheTempBufferAndRewindsOnRelease) {
    GameEngineCore::AllocTempBuffer(12);
    {
        TempBuffer buffer(10);
        EXPECT_FALSE(buffer.IsFromHeap());
        EXPECT_EQ(buffer.GetData(), static_cast<uint8_t*>(GameEngineCore::GetTempBuffer()) - 12);
        EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 24u);
    }
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 12u);
}

TEST_F(TempBufferTest, NestedBuffersReleasedInReverseOrderRestoreTheStartingMark) {
    GameEngineCore::AllocTempBuffer(40);
    uint32_t start = GameEngineCore::GetTempBufferMark();
    {
        TempBuffer outer(100);
        {
            TempBuffer inner(7);
            EXPECT_EQ(GameEngineCore::GetTempBufferMark(), start + 100 + 8);
            std::memset(inner.GetData(), 0x11, 7);
        }
        EXPECT_EQ(GameEngineCore::GetTempBufferMark(), start + 100);
    }
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), start);
}

TEST_F(TempBufferTest, FallsBackToTheHeapWithAConsoleLineWhileTheBufferIsLocked) {
    ConsoleRecorder console;
    GameEngineCore::LockTempBuffer();
    uint32_t mark = GameEngineCore::GetTempBufferMark();
    {
        TempBuffer buffer(100);
        ASSERT_NE(buffer.GetData(), nullptr);
        EXPECT_TRUE(buffer.IsFromHeap());
        std::memset(buffer.GetData(), 0x5A, 100); // the whole block is writable
    }
    EXPECT_EQ(console.Echo(), "Temp buffer failed to allocate 100 bytes, allocating from heap.\n");
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), mark);
}

TEST_F(TempBufferTest, FallsBackToTheHeapWhenTheRequestDoesNotFit) {
    ConsoleRecorder console;
    TempBuffer buffer(ThreadMemory::kTempBufferSize + 1);
    EXPECT_TRUE(buffer.IsFromHeap());
    EXPECT_NE(console.Echo().find("Temp buffer failed to allocate 1572865 bytes"), std::string::npos);
}

TEST_F(TempBufferTest, EarlyFreeIsNotRepeatedByTheDestructor) {
    ConsoleRecorder console;
    GameEngineCore::LockTempBuffer();
    {
        TempBuffer heapBuffer(32);
        heapBuffer.Free(); // a second free would be a double free of the heap block
        EXPECT_EQ(heapBuffer.GetData(), nullptr);
    }
    GameEngineCore::UnlockTempBuffer();
    auto first = std::make_unique<TempBuffer>(8);
    first->Free();
    TempBuffer second(8); // takes the rewound bytes
    first.reset();        // must not rewind under second
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 8u);
}

} // namespace
