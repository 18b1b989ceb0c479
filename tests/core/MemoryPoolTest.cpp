#include "core/memory/MemoryPool.h"

#include "core/Console.h"
#include "core/memory/EngineHeap.h"
#include "platform/DebugOutput.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t M = MemoryPool::kFreeMarker;

std::uint32_t Word(const void* element, int word) {
    std::uint32_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(element) + 4 * word, sizeof value);
    return value;
}

std::string AlreadyFreeLine(const void* element, int elementSize) {
    char line[128];
    std::snprintf(line, sizeof line, "MemoryPool::Free: element %p of %d bytes is already free; ignored\n", element,
                  elementSize);
    return line;
}

// Stands in for the script runtime's function reference until that class exists.
struct FakeLuaFunction {
    unsigned char bytes[40];
};

} // namespace

TEST(MemoryPool, FindPoolForSizeGivesTheSmallestSizeClassThatFits) {
    struct Case {
        std::size_t bytes;
        int elementSize;
    };
    const Case cases[] = {{0, 8},   {1, 8},    {8, 8},     {9, 12},     {20, 24},     {24, 24},    {25, 40},
                          {57, 96}, {97, 192}, {193, 512}, {513, 1024}, {1000, 1024}, {1024, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        MemoryPool* pool = MemoryPool::FindPoolForSize(c.bytes);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->GetElementSize(), c.elementSize);
        EXPECT_EQ(pool->GetTag(), -2);
    }
    EXPECT_EQ(MemoryPool::FindPoolForSize(1025), nullptr);
}

TEST(MemoryPool, SizeClassPoolGoesAfterEqualSizesAndBeforeLargerOnes) {
    MemoryPool* block24 = MemoryPool::FindPoolForSize(20);
    {
        MemoryPool same(true, "Same24", 24, 4, 4, -2);
        EXPECT_EQ(MemoryPool::FindPoolForSize(20), block24);
        MemoryPool smaller(true, "Block20", 20, 4, 4, -2);
        EXPECT_EQ(MemoryPool::FindPoolForSize(20), &smaller);
        EXPECT_EQ(MemoryPool::FindPoolForSize(21), block24);
        MemoryPool largest(true, "Block2048", 2048, 1, 1, -2);
        EXPECT_EQ(MemoryPool::FindPoolForSize(1025), &largest);
    }
    // Destroyed pools leave the list.
    EXPECT_EQ(MemoryPool::FindPoolForSize(20), block24);
    EXPECT_EQ(MemoryPool::FindPoolForSize(1025), nullptr);
}

TEST(MemoryPool, FreshBlockLeavesItsStorageUntouchedUntilHandedOut) {
    constexpr std::uint32_t kUntouched = 0xAAAAAAAA;
    std::uint32_t storage[8]; // four 8-byte elements
    std::fill(std::begin(storage), std::end(storage), kUntouched);
    MemoryPool::Block block(8, -2, storage);
    ASSERT_TRUE(block.Init(4));
    EXPECT_TRUE(std::all_of(std::begin(storage), std::end(storage), [](std::uint32_t w) { return w == kUntouched; }));
    EXPECT_EQ(block.mFreeCount, 4);
    EXPECT_EQ(block.mCapacity, 4);

    // Only the element handed out is written; a freed one carries its link and the marker.
    EXPECT_EQ(block.Pop(), &storage[0]);
    EXPECT_EQ(storage[1], 0u);
    EXPECT_EQ(storage[2], kUntouched);
    block.Push(0);
    EXPECT_EQ(storage[0], 0u);
    EXPECT_EQ(storage[1], M);
    // The free list goes before the never-used elements.
    EXPECT_EQ(block.Pop(), &storage[0]);
    EXPECT_EQ(block.Pop(), &storage[2]);
    EXPECT_EQ(storage[4], kUntouched);
    EXPECT_EQ(block.mFreeCount, 2);
}

TEST(MemoryPool, AllocClearsTheMarkerAndFreePushesOnTheFreeList) {
    MemoryPool pool(false, "Test", 8, 4, 4, -2);
    void* e[4];
    for (void*& element : e)
        element = pool.Alloc();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e[i], static_cast<unsigned char*>(e[0]) + 8 * i);
        EXPECT_EQ(Word(e[i], 1), 0u);
    }
    EXPECT_TRUE(pool.Free(e[2]));
    EXPECT_EQ(Word(e[2], 0), 0u); // the list was empty
    EXPECT_EQ(Word(e[2], 1), M);
    EXPECT_TRUE(pool.Free(e[0]));
    EXPECT_EQ(Word(e[0], 0), 3u); // element 2, counted from 1
    EXPECT_EQ(Word(e[0], 1), M);
    EXPECT_EQ(pool.Alloc(), e[0]);
    EXPECT_EQ(pool.Alloc(), e[2]);
    EXPECT_EQ(pool.GetBlockCount(), 1);
    for (void* element : e)
        pool.Free(element);
}

TEST(MemoryPool, ElementsSmallerThanEightBytesStillHoldLinkAndMarker) {
    MemoryPool pool(false, "Tiny", 1, 2, 2, -2);
    EXPECT_EQ(pool.GetElementSize(), 8);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_EQ(b, static_cast<unsigned char*>(a) + 8);
    pool.Free(b);
    pool.Free(a);
    EXPECT_EQ(Word(a, 0), 2u);
    EXPECT_EQ(Word(a, 1), M);
}

TEST(MemoryPool, FullNonGrowingPoolHandsOutEngineHeapBlocksAndTakesThemBack) {
    MemoryPool& pool = GetClassPool<FakeLuaFunction, kLUAFunctionPool>();
    ASSERT_EQ(pool.GetElementSize(), static_cast<int>(sizeof(FakeLuaFunction)));
    std::vector<void*> objects;
    for (int i = 0; i < 512; ++i)
        objects.push_back(pool.Alloc());
    EXPECT_EQ(pool.GetUsedBytes(), 512 * std::int64_t{sizeof(FakeLuaFunction)});

    void* overflow = pool.Alloc(); // the 513th
    ASSERT_NE(overflow, nullptr);
    EXPECT_FALSE(pool.GetFirstBlock()->Contains(overflow));
    EXPECT_GE(EngineHeap::GetSize(overflow), sizeof(FakeLuaFunction));
    EXPECT_EQ(pool.GetBlockCount(), 1);
    EXPECT_EQ(pool.GetUsedBytes(), 512 * std::int64_t{sizeof(FakeLuaFunction)});

    std::memset(overflow, 0xEE, sizeof(FakeLuaFunction));
    EXPECT_TRUE(pool.Free(overflow)); // back to the engine heap (the sanitizer checks the free)
    for (void* object : objects)
        EXPECT_TRUE(pool.Free(object));
    EXPECT_EQ(pool.GetUsedBytes(), 0);
}

TEST(MemoryPool, GrowingPoolRefusesPointersItDoesNotHold) {
    MemoryPool pool(false, "Test", 16, 4, 4, -2);
    void* element = pool.Alloc();
    int local = 0;
    EXPECT_FALSE(pool.Free(&local));
    EXPECT_FALSE(pool.Free(static_cast<unsigned char*>(element) + 4)); // inside an element
    EXPECT_EQ(pool.GetUsedBytes(), 16);
    EXPECT_TRUE(pool.Free(element));
    EXPECT_EQ(pool.GetUsedBytes(), 0);
}

// Growing and non-growing pools, with the element freed twice in the newest block and in an
// older one.
TEST(MemoryPool, SecondFreeOfAnElementIsLoggedOnMemoryAndIgnored) {
    struct Case {
        int growCount;
        int freedIndex;
    };
    for (Case c : {Case{2, 5}, Case{2, 1}, Case{0, 1}}) {
        SCOPED_TRACE(testing::Message() << "grow " << c.growCount << ", element " << c.freedIndex);
        MemoryPool pool(false, "Test", 16, 4, c.growCount, -2);
        std::vector<void*> elements;
        for (int i = 0; i < 6; ++i)
            elements.push_back(pool.Alloc());
        const std::int64_t used = pool.GetUsedBytes(); // a fixed pool's overflow blocks do not count
        void* twice = elements[c.freedIndex];
        ConsoleRecorder console;
        EXPECT_TRUE(pool.Free(twice));
        EXPECT_FALSE(pool.Free(twice));
        std::string line = AlreadyFreeLine(twice, 16);
        line.pop_back();
        EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{0, "Memory", line}}));
        EXPECT_EQ(pool.GetUsedBytes(), used - 16);

        // Handed out once only: the next allocation takes it, the one after does not.
        EXPECT_EQ(pool.Alloc(), twice);
        void* next = pool.Alloc();
        EXPECT_NE(next, twice);
        elements.push_back(next);
        for (void* element : elements)
            EXPECT_TRUE(pool.Free(element));
        EXPECT_EQ(pool.GetUsedBytes(), 0);
    }
}

TEST(MemoryPool, LiveElementHoldingTheMarkerWordIsStillFreed) {
    MemoryPool pool(false, "Test", 16, 4, 4, -2);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    const std::uint32_t data[4] = {1, M, M, 0}; // the object's own bytes happen to look free
    std::memcpy(a, data, sizeof data);
    ConsoleRecorder capture(4); // echoes every level
    EXPECT_TRUE(pool.Free(a));
    EXPECT_EQ(capture.Echo(), "");
    EXPECT_EQ(pool.GetUsedBytes(), 16);
    EXPECT_TRUE(pool.Free(b));
    EXPECT_EQ(pool.GetUsedBytes(), 0);
}

TEST(MemoryPool, GrowsByTheGrowCountWithNewBlocksFirst) {
    MemoryPool pool(false, "Test", 16, 4, 2, -2);
    std::vector<void*> elements;
    for (int i = 0; i < 7; ++i)
        elements.push_back(pool.Alloc());
    EXPECT_EQ(pool.GetBlockCount(), 3); // 4 + 2 + 2
    EXPECT_EQ(pool.GetTotalBytes(), 8 * 16);
    EXPECT_EQ(pool.GetUsedBytes(), 7 * 16);
    EXPECT_TRUE(pool.GetFirstBlock()->Contains(elements[6]));
    // A freed element of the oldest block is found again once the newer ones are full.
    pool.Free(elements[1]);
    EXPECT_EQ(pool.Alloc(), static_cast<unsigned char*>(elements[6]) + 16);
    EXPECT_EQ(pool.Alloc(), elements[1]);
    for (void* element : elements)
        pool.Free(element);
}

TEST(MemoryPool, ReleasingEmptyBlocksAfterTwoGrowthsKeepsOnlyTheNewest) {
    MemoryPool pool(false, "Test", 24, 4, 4, -2);
    std::vector<void*> elements;
    for (int i = 0; i < 12; ++i)
        elements.push_back(pool.Alloc());
    ASSERT_EQ(pool.GetBlockCount(), 3);
    const MemoryPool::Block* newest = pool.GetFirstBlock();
    for (void* element : elements)
        EXPECT_TRUE(pool.Free(element));

    MemoryPool::ReleaseAllEmptyBlocks();
    EXPECT_EQ(pool.GetBlockCount(), 1);
    EXPECT_EQ(pool.GetFirstBlock(), newest);
    EXPECT_EQ(pool.GetTotalBytes(), 4 * 24);
    void* again = pool.Alloc();
    EXPECT_NE(std::find(elements.begin() + 8, elements.end(), again), elements.end());
    pool.Free(again);
}

TEST(MemoryPool, ReleaseKeepsBlocksWithLiveElements) {
    MemoryPool pool(false, "Test", 24, 4, 4, -2);
    std::vector<void*> elements;
    for (int i = 0; i < 12; ++i)
        elements.push_back(pool.Alloc());
    // Free all but one element of the middle block.
    for (int i = 0; i < 12; ++i) {
        if (i != 5)
            pool.Free(elements[i]);
    }
    pool.ReleaseEmptyBlocks();
    EXPECT_EQ(pool.GetBlockCount(), 2); // the empty newest head and the middle block
    EXPECT_EQ(pool.GetUsedBytes(), 24);
    EXPECT_TRUE(pool.Free(elements[5]));
}

// Frees into two full blocks: each allocation takes the element freed last that is still free,
// whichever block holds it; once both blocks are full again the pool grows.
TEST(MemoryPool, AllocHandsOutTheLatestFreedElementOfAnyBlockThenGrows) {
    MemoryPool pool(false, "Test", 16, 4, 4, -2);
    std::vector<void*> elements;
    for (int i = 0; i < 8; ++i)
        elements.push_back(pool.Alloc());
    ASSERT_EQ(pool.GetBlockCount(), 2);
    for (int i : {1, 6, 2})
        EXPECT_TRUE(pool.Free(elements[i]));
    EXPECT_EQ(pool.Alloc(), elements[2]);
    EXPECT_EQ(pool.Alloc(), elements[1]);
    EXPECT_EQ(pool.Alloc(), elements[6]);
    EXPECT_EQ(pool.GetBlockCount(), 2);

    void* grown = pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 3);
    EXPECT_TRUE(pool.GetFirstBlock()->Contains(grown));
    EXPECT_EQ(std::find(elements.begin(), elements.end(), grown), elements.end());
    EXPECT_EQ(pool.GetUsedBytes(), 9 * 16);
    elements.push_back(grown);
    for (void* element : elements)
        EXPECT_TRUE(pool.Free(element));
    EXPECT_EQ(pool.GetUsedBytes(), 0);
}

// An initial block 32 times a grown one: each of its elements is found, refused twice and told
// from a pointer inside it, after grown blocks beside it came and went, with a free into
// another block between two of its own.
TEST(MemoryPool, ElementsOfAnInitialBlockManyTimesAGrownOneAreAllFound) {
    MemoryPool pool(false, "Big", 16, 64, 2, -2);
    std::vector<void*> first;
    for (int i = 0; i < 64; ++i)
        first.push_back(pool.Alloc());
    std::vector<void*> grown;
    for (int i = 0; i < 20; ++i)
        grown.push_back(pool.Alloc());
    ASSERT_EQ(pool.GetBlockCount(), 11);
    for (void* element : grown)
        EXPECT_TRUE(pool.Free(element));
    pool.ReleaseEmptyBlocks();
    EXPECT_EQ(pool.GetBlockCount(), 2);
    void* other = pool.Alloc();
    EXPECT_TRUE(pool.GetFirstBlock()->Contains(other));

    ConsoleRecorder console;
    for (void* element : first) {
        EXPECT_FALSE(pool.Free(static_cast<unsigned char*>(element) + 8));
        EXPECT_TRUE(pool.Free(element));
        EXPECT_FALSE(pool.Free(element));
        EXPECT_TRUE(pool.Free(other));
        EXPECT_EQ(pool.Alloc(), other);
    }
    EXPECT_EQ(console.Lines().size(), first.size());
    EXPECT_EQ(pool.GetUsedBytes(), 16);
    EXPECT_TRUE(pool.Free(other));
    EXPECT_EQ(pool.GetUsedBytes(), 0);
}

// Enough blocks that the table finding a block from a pointer grows several times, then loses
// most of them again: every element is still found, refused twice and told from foreign ones.
TEST(MemoryPool, ElementsOfManyBlocksAreFoundAfterBlocksComeAndGo) {
    MemoryPool pool(false, "Many", 24, 5, 3, -2);
    std::vector<void*> elements;
    for (int i = 0; i < 302; ++i)
        elements.push_back(pool.Alloc());
    ASSERT_EQ(pool.GetBlockCount(), 100);
    // Empty every other grown block, and release them.
    for (std::size_t i = 5; i < elements.size(); ++i) {
        if ((i - 5) / 3 % 2 == 0) {
            EXPECT_TRUE(pool.Free(elements[i]));
            elements[i] = nullptr;
        }
    }
    pool.ReleaseEmptyBlocks();
    EXPECT_EQ(pool.GetBlockCount(), 51);
    std::erase(elements, nullptr);
    EXPECT_EQ(pool.GetUsedBytes(), static_cast<std::int64_t>(elements.size()) * 24);
    EXPECT_EQ(pool.GetTotalBytes(), (5 + 50 * 3) * 24);

    int local = 0;
    EXPECT_FALSE(pool.Free(&local));
    ConsoleRecorder console;
    for (void* element : elements) {
        EXPECT_FALSE(pool.Free(static_cast<unsigned char*>(element) + 8));
        EXPECT_TRUE(pool.Free(element));
        EXPECT_FALSE(pool.Free(element));
    }
    EXPECT_EQ(console.Lines().size(), elements.size());
    EXPECT_EQ(pool.GetUsedBytes(), 0);
    pool.ReleaseEmptyBlocks();
    EXPECT_EQ(pool.GetBlockCount(), 1);
    EXPECT_EQ(pool.GetTotalBytes(), 3 * 24);
}

TEST(MemoryPool, PoolWithoutInitialElementsGrowsOnFirstAlloc) {
    MemoryPool pool(false, "Test", 32, 0, 2, -2);
    EXPECT_EQ(pool.GetBlockCount(), 1);
    EXPECT_EQ(pool.GetTotalBytes(), 0);
    void* element = pool.Alloc();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 2);
    pool.ReleaseEmptyBlocks(); // the empty first block goes
    EXPECT_EQ(pool.GetBlockCount(), 1);
    EXPECT_TRUE(pool.Free(element));
}

TEST(MemoryPool, ReclaimPutsBackElementsStillInUseAndCountsThem) {
    std::uint32_t storage[16] = {};
    MemoryPool::Block block(16, -2, storage);
    ASSERT_TRUE(block.Init(4));
    block.Pop();
    block.Pop();
    EXPECT_EQ(block.Reclaim(), 2);
    EXPECT_EQ(block.mFreeCount, 4);
    EXPECT_EQ(block.Reclaim(), 0);
}

TEST(MemoryPool, LogsGrowthAndOverflowOnTheConsole) {
    ConsoleRecorder capture(4); // echoes every level
    MemoryPool::LogGrowing("Agent", 1024);
    MemoryPool::LogOverflow("Node");
    // Each line carries the level and channel of its own call.
    EXPECT_EQ(capture.Lines(), (std::vector<ConsoleLine>{{2, "", "Growing pool \"Agent\" to 1024"},
                                                         {1, "", "Overflowing pool \"Node\""}}));
    EXPECT_EQ(capture.Echo(), "Growing pool \"Agent\" to 1024\nOverflowing pool \"Node\"\n");
}

TEST(MemoryPool, AllocationWritesNothingToTheConsole) {
    ConsoleRecorder capture(4); // echoes every level
    MemoryPool growing(false, "Test", 8, 1, 1, -2);
    MemoryPool fixed(false, "Fixed", 8, 1, 0, -2);
    void* a = growing.Alloc();
    void* b = growing.Alloc();
    void* c = fixed.Alloc();
    void* d = fixed.Alloc();
    growing.Free(a);
    growing.Free(b);
    fixed.Free(c);
    fixed.Free(d);
    EXPECT_EQ(capture.Echo(), "");
}

TEST(MemoryPool, LogWithoutAConsoleIsDropped) {
    std::string text;
    DebugOutput::SetCapture(&text);
    SetConsole(nullptr);
    MemoryPool::LogOverflow("Node");
    DebugOutput::SetCapture(nullptr);
    EXPECT_EQ(text, "");
}
