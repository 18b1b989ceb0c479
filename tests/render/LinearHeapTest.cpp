#include "render/LinearHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Records its destruction in a shared log.
struct Logged {
    Logged(std::vector<int>* log, int id) : mpLog(log), mId(id) {}
    ~Logged() { mpLog->push_back(mId); }
    std::vector<int>* mpLog;
    int mId;
};

TEST(LinearHeap, AllocationsAreAlignedAndDoNotOverlap) {
    LinearHeap heap(1024);
    std::vector<std::pair<std::uintptr_t, std::size_t>> blocks;
    for (std::size_t alignment : {1u, 2u, 8u, 16u, 64u, 256u, 4096u}) {
        SCOPED_TRACE(alignment);
        void* memory = heap.Alloc(3, alignment);
        ASSERT_NE(memory, nullptr);
        const auto address = reinterpret_cast<std::uintptr_t>(memory);
        EXPECT_EQ(address % alignment, 0u);
        for (const auto& [start, size] : blocks)
            EXPECT_TRUE(address >= start + size || address + 3 <= start);
        blocks.emplace_back(address, 3);
    }
    for (std::size_t bad : {0u, 3u, 8192u})
        EXPECT_EQ(heap.Alloc(8, bad), nullptr) << bad;
}

TEST(LinearHeap, ALargeRequestGetsAPageOfItsOwnAndResetReusesEveryPage) {
    LinearHeap heap(1024);
    ASSERT_NE(heap.Alloc(600, 8), nullptr);
    ASSERT_NE(heap.Alloc(600, 8), nullptr); // no room left in the first page
    ASSERT_NE(heap.Alloc(5000, 8), nullptr);
    EXPECT_EQ(heap.GetPageCount(), 3);
    EXPECT_GE(heap.GetBytesUsed(), 6200u);

    heap.Reset();
    EXPECT_EQ(heap.GetBytesUsed(), 0u);
    ASSERT_NE(heap.Alloc(600, 8), nullptr);
    ASSERT_NE(heap.Alloc(600, 8), nullptr);
    ASSERT_NE(heap.Alloc(5000, 8), nullptr);
    EXPECT_EQ(heap.GetPageCount(), 3); // the same pages again

    heap.FreeAll();
    EXPECT_EQ(heap.GetPageCount(), 0);
    EXPECT_NE(heap.Alloc(16, 16), nullptr);
    EXPECT_EQ(heap.GetPageCount(), 1);
}

TEST(LinearHeap, ObjectsMadeInTheHeapAreDestroyedLatestFirstByResetAndFreeAll) {
    std::vector<int> log;
    LinearHeap heap(256);
    for (int id = 1; id <= 3; ++id) {
        Logged* object = heap.New<Logged>(&log, id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->mId, id);
    }
    EXPECT_NE(heap.New<std::string>(300, 'x'), nullptr); // owns memory of its own
    heap.Reset();
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    heap.Reset();
    EXPECT_EQ(log.size(), 3u); // each once

    heap.New<Logged>(&log, 4);
    heap.FreeAll();
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 4}));
}

} // namespace
