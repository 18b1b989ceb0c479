#include "core/memory/ThreadMemory.h"
#include "core/GameEngineCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

constexpr uint32_t kTempSize = ThreadMemory::kTempBufferSize;

uint8_t* Bytes(void* p) {
    return static_cast<uint8_t*>(p);
}

TEST(ThreadMemory, TempRequestsAreRoundedUpToFourBytes) {
    ThreadMemory memory;
    void* first = memory.AllocTempBuffer(1);
    void* second = memory.AllocTempBuffer(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Bytes(second) - Bytes(first), 4);
    EXPECT_EQ(memory.GetTempBufferMark(), 8u);
    memory.AllocTempBuffer(0);
    EXPECT_EQ(memory.GetTempBufferMark(), 8u);
}

TEST(ThreadMemory, TempRequestEndingExactlyAtTheEndFitsAndOneByteMoreDoesNot) {
    ThreadMemory memory;
    ASSERT_NE(memory.AllocTempBuffer(16), nullptr);
    EXPECT_EQ(memory.AllocTempBuffer(kTempSize - 16 + 1), nullptr);
    EXPECT_EQ(memory.GetTempBufferMark(), 16u);
    void* last = memory.AllocTempBuffer(kTempSize - 16);
    ASSERT_NE(last, nullptr);
    Bytes(last)[kTempSize - 16 - 1] = 0xAB; // the last byte is really ours
    EXPECT_EQ(memory.GetTempBufferMark(), kTempSize);
    EXPECT_EQ(memory.GetTempBufferFree(), 0u);
    EXPECT_EQ(memory.AllocTempBuffer(1), nullptr);
}

TEST(ThreadMemory, HugeTempRequestsDoNotWrapAround) {
    for (uint32_t bytes : {0xFFFFFFFFu, 0xFFFFFFFDu, 0xFFFFFFFCu, kTempSize + 1}) {
        SCOPED_TRACE(bytes);
        ThreadMemory memory;
        EXPECT_EQ(memory.AllocTempBuffer(bytes), nullptr);
        EXPECT_EQ(memory.GetTempBufferMark(), 0u);
    }
}

TEST(ThreadMemory, LockLendsTheFreePartAndRefusesAllocationsUntilUnlocked) {
    ThreadMemory memory;
    EXPECT_FALSE(memory.IsTempBufferAllocated());
    void* first = memory.AllocTempBuffer(100);
    EXPECT_TRUE(memory.IsTempBufferAllocated());
    void* lent = memory.LockTempBuffer();
    EXPECT_EQ(Bytes(lent), Bytes(first) + 100);
    EXPECT_TRUE(memory.IsTempBufferLocked());
    EXPECT_EQ(memory.AllocTempBuffer(4), nullptr);
    EXPECT_EQ(memory.GetTempBufferMark(), 100u);
    memory.UnlockTempBuffer();
    EXPECT_EQ(memory.AllocTempBuffer(4), lent);
}

TEST(ThreadMemory, GetTempBufferDoesNotMoveTheMark) {
    ThreadMemory memory;
    void* at = memory.GetTempBuffer();
    EXPECT_TRUE(memory.IsTempBufferAllocated());
    EXPECT_EQ(memory.GetTempBufferMark(), 0u);
    EXPECT_EQ(memory.AllocTempBuffer(8), at);
}

TEST(ThreadMemory, MarksPastTheEndAreTakenAsTheEnd) {
    ThreadMemory memory;
    memory.SetTempBufferMark(kTempSize + 100);
    EXPECT_EQ(memory.GetTempBufferFree(), 0u);
    EXPECT_EQ(memory.AllocTempBuffer(1), nullptr);
    memory.SetScratchMark(0x5000);
    EXPECT_EQ(memory.AllocScratch(1), nullptr);
}

TEST(ThreadMemory, ScratchServesExactlySixteenKilobytesWithoutRounding) {
    ThreadMemory memory;
    void* first = memory.AllocScratch(1);
    void* second = memory.AllocScratch(0x4000 - 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Bytes(second), Bytes(first) + 1);
    EXPECT_EQ(memory.AllocScratch(1), nullptr);
    EXPECT_EQ(memory.AllocScratch(0xFFFFFFFFu), nullptr);
    memory.SetScratchMark(0);
    EXPECT_EQ(memory.AllocScratch(0x4000), first);
    EXPECT_EQ(memory.AllocScratch(1), nullptr);
}

// The process-wide entry points use the main thread's record.
class GameEngineCoreScratch : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        GameEngineCore::UnlockTempBuffer();
        GameEngineCore::SetTempBufferMark(0);
        GameEngineCore::SetScratchMark(0);
    }
};

TEST_F(GameEngineCoreScratch, AllocTempBufferOfOneTwiceMovesTheMarkByEight) {
    uint32_t start = GameEngineCore::GetTempBufferMark();
    ASSERT_NE(GameEngineCore::AllocTempBuffer(1), nullptr);
    ASSERT_NE(GameEngineCore::AllocTempBuffer(1), nullptr);
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), start + 8);
}

TEST_F(GameEngineCoreScratch, RequestEndingAt0x180000SucceedsAndOneMoreFails) {
    EXPECT_EQ(GameEngineCore::AllocTempBuffer(0x180001), nullptr);
    EXPECT_NE(GameEngineCore::AllocTempBuffer(0x180000), nullptr);
    EXPECT_EQ(GameEngineCore::GetTempBufferFree(), 0u);
}

TEST_F(GameEngineCoreScratch, AllocScratchOf16KbSucceedsThenOneByteFails) {
    EXPECT_NE(GameEngineCore::AllocScratch(0x4000), nullptr);
    EXPECT_EQ(GameEngineCore::AllocScratch(1), nullptr);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), 0x4000u);
}

TEST_F(GameEngineCoreScratch, LockedBufferRefusesAllocations) {
    ASSERT_NE(GameEngineCore::LockTempBuffer(), nullptr);
    EXPECT_TRUE(GameEngineCore::IsTempBufferLocked());
    EXPECT_TRUE(GameEngineCore::IsTempBufferAllocated());
    EXPECT_EQ(GameEngineCore::AllocTempBuffer(1), nullptr);
}

TEST(GameEngineCore, MainThreadIsTheOneThatInitialised) {
    GameEngineCore::InitMainThread();
    EXPECT_TRUE(IsMainThread());
    bool otherIsMain = true;
    std::thread other([&otherIsMain] { otherIsMain = IsMainThread(); });
    other.join();
    EXPECT_FALSE(otherIsMain);
}

} // namespace
