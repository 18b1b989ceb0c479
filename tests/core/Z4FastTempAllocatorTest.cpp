#include "core/GameEngineCore.h"
#include "core/memory/IZ4Allocator.h"
#include "core/memory/ThreadMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

constexpr uint32_t kScratchSize = ThreadMemory::kScratchBufferSize;
constexpr uint32_t kTempSize = ThreadMemory::kTempBufferSize;

uint8_t* Bytes(void* p) {
    return static_cast<uint8_t*>(p);
}

// Writes samples as the vertex code does; the sanitizer checks their alignment.
void WriteSamples(void* block, int count) {
    auto* samples = static_cast<float*>(block);
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<float>(i);
}

class Z4FastTempAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameEngineCore::InitMainThread();
        Reset();
        mpScratch = Bytes(GameEngineCore::AllocScratch(0));
        mpTemp = Bytes(GameEngineCore::GetTempBuffer());
        ASSERT_NE(mpScratch, nullptr);
        ASSERT_NE(mpTemp, nullptr);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        GameEngineCore::UnlockTempBuffer();
        GameEngineCore::SetTempBufferMark(0);
        GameEngineCore::SetScratchMark(0);
    }

    Z4FastTempAllocator mAllocator;
    IZ4Allocator& mPolicy = mAllocator;
    uint8_t* mpScratch = nullptr;
    uint8_t* mpTemp = nullptr;
};

TEST_F(Z4FastTempAllocatorTest, ServesFromTheScratchBufferAndFreeLeavesTheMarks) {
    void* first = mPolicy.Allocate(120);
    void* second = mPolicy.Allocate(12);
    EXPECT_EQ(first, mpScratch);
    EXPECT_EQ(second, mpScratch + 120);
    WriteSamples(second, 3);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), 132u);
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 0u);

    mPolicy.Free(second);
    mPolicy.Free(first);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), 132u);
    // Rewinding the mark is what gives the memory back.
    GameEngineCore::SetScratchMark(0);
    EXPECT_EQ(mPolicy.Allocate(12), mpScratch);
}

TEST_F(Z4FastTempAllocatorTest, TakesTheTempBufferWhenTheScratchBufferCannotServe) {
    GameEngineCore::SetScratchMark(kScratchSize - 8);
    void* block = mPolicy.Allocate(12);
    EXPECT_EQ(block, mpTemp);
    WriteSamples(block, 3);
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 12u);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), kScratchSize - 8);

    // Larger than the whole scratch buffer, even when it is empty.
    GameEngineCore::SetScratchMark(0);
    EXPECT_EQ(mPolicy.Allocate(kScratchSize + 1), mpTemp + 12);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), 0u);
}

TEST_F(Z4FastTempAllocatorTest, GivesNullWhenNeitherBufferCanServe) {
    GameEngineCore::SetScratchMark(kScratchSize - 8);
    EXPECT_EQ(mPolicy.Allocate(kTempSize + 1), nullptr);
    ASSERT_NE(GameEngineCore::LockTempBuffer(), nullptr);
    EXPECT_EQ(mPolicy.Allocate(12), nullptr);
    EXPECT_EQ(mPolicy.Allocate(8), mpScratch + kScratchSize - 8); // the scratch buffer still serves
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 0u);
}

TEST_F(Z4FastTempAllocatorTest, AlignsScratchBlocksToFourBytes) {
    ASSERT_NE(GameEngineCore::AllocScratch(3), nullptr); // a caller's odd-sized record
    void* block = mPolicy.Allocate(12);
    EXPECT_EQ(block, mpScratch + 4);
    WriteSamples(block, 3);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), 16u);

    // The pad counts: with it a block may end exactly at the end of the buffer, and one that
    // would fit only without it goes to the temp buffer.
    GameEngineCore::SetScratchMark(kScratchSize - 13);
    EXPECT_EQ(mPolicy.Allocate(12), mpScratch + kScratchSize - 12);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), kScratchSize);
    GameEngineCore::SetScratchMark(kScratchSize - 14);
    EXPECT_EQ(mPolicy.Allocate(13), mpTemp);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), kScratchSize - 14);
}

TEST_F(Z4FastTempAllocatorTest, OffTheMainThreadGivesNullAndTouchesNoMark) {
    void* fromWorker = mpScratch;
    std::thread worker([this, &fromWorker] { fromWorker = mPolicy.Allocate(12); });
    worker.join();
    EXPECT_EQ(fromWorker, nullptr);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), 0u);
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 0u);
}

} // namespace
