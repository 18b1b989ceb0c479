// The movie decoders' working memory: the temp-buffer reservation and its allocations.
#include "media/MovieMemory.h"

#include "core/GameEngineCore.h"
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MovieMemoryTest : public testing::Test {
protected:
    MovieMemoryTest() {
        GameEngineCore::InitMainThread();
        GameEngineCore::SetTempBufferMark(0);
        DebugOutput::SetCapture(&mDebug);
    }
    ~MovieMemoryTest() override {
        while (MovieMemory::GetReservation().mpBase != nullptr)
            MovieMemory::Release();
        GameEngineCore::SetTempBufferMark(0);
        DebugOutput::SetCapture(nullptr);
    }
    std::string mDebug;
};

} // namespace

TEST_F(MovieMemoryTest, TheReservationTakesAllButTheKeptBytesAndASecondUserSharesIt) {
    const std::uint32_t free = GameEngineCore::GetTempBufferFree();
    EXPECT_TRUE(MovieMemory::Reserve());
    const MovieMemory::Reservation& reservation = MovieMemory::GetReservation();
    ASSERT_NE(reservation.mpBase, nullptr);
    EXPECT_EQ(reservation.mSize, free - MovieMemory::kKeepFreeBytes);
    EXPECT_EQ(GameEngineCore::GetTempBufferFree(), MovieMemory::kKeepFreeBytes);
    std::uint8_t* base = reservation.mpBase;

    EXPECT_TRUE(MovieMemory::Reserve());
    EXPECT_EQ(reservation.mpBase, base);
    EXPECT_EQ(reservation.mUserCount, 2);
    MovieMemory::Release();
    EXPECT_EQ(reservation.mpBase, base);
    EXPECT_NE(GameEngineCore::GetTempBufferMark(), 0u);
    MovieMemory::Release();
    EXPECT_EQ(reservation.mpBase, nullptr);
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 0u);
    // One release too many changes nothing.
    MovieMemory::Release();
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 0u);
}

TEST_F(MovieMemoryTest, NothingIsReservedFromATempBufferInUseOrLockedAndAllocationsGoToTheHeap) {
    struct Case {
        const char* mpWhat;
        void (*mpPrepare)();
        void (*mpUndo)();
    };
    const Case cases[] = {
        {"in use", [] { GameEngineCore::AllocTempBuffer(64); }, [] { GameEngineCore::SetTempBufferMark(0); }},
        {"locked", [] { GameEngineCore::LockTempBuffer(); }, [] { GameEngineCore::UnlockTempBuffer(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpWhat);
        c.mpPrepare();
        EXPECT_FALSE(MovieMemory::Reserve());
        EXPECT_EQ(MovieMemory::GetReservation().mpBase, nullptr);
        mDebug.clear();
        void* block = MovieMemory::Alloc(10);
        ASSERT_NE(block, nullptr);
        MovieMemory::Free(block);
        EXPECT_EQ(mDebug, "Bink Alloc 32 from Heap\nBink Free to Heap\n");
        c.mpUndo();
    }
}

TEST_F(MovieMemoryTest, AllocationsBumpThroughTheReservationUntilItIsFullAndTheLastFreeEmptiesIt) {
    MovieMemory::Reserve();
    const MovieMemory::Reservation& reservation = MovieMemory::GetReservation();
    ASSERT_NE(reservation.mpBase, nullptr);
    void* first = MovieMemory::Alloc(33);
    void* second = MovieMemory::Alloc(1);
    EXPECT_EQ(first, reservation.mpBase);
    EXPECT_EQ(second, reservation.mpBase + 64);
    EXPECT_EQ(reservation.mUsed, 96u);
    EXPECT_EQ(reservation.mAllocationCount, 2);
    // More than is left comes from the heap.
    void* large = MovieMemory::Alloc(reservation.mSize);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(mDebug, "Bink Alloc 64 from TempBuffer\nBink Alloc 32 from TempBuffer\nBink Alloc " +
                          std::to_string(reservation.mSize) + " from Heap\n");
    mDebug.clear();
    MovieMemory::Free(large);
    MovieMemory::Free(first);
    EXPECT_EQ(reservation.mUsed, 96u);
    MovieMemory::Free(second);
    EXPECT_EQ(mDebug, "Bink Free to Heap\nBink Free to TempBuffer\nBink Free to TempBuffer\n  TempBuffer is empty\n");
    EXPECT_EQ(reservation.mUsed, 0u);
    EXPECT_EQ(MovieMemory::Alloc(1), reservation.mpBase);
}
