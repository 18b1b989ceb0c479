// The script pool: small blocks in the TLSF pool, large ones on the engine heap and counted,
// blocks moving between the two as they grow and shrink, and the low-memory thresholds.
#include "core/memory/EngineHeap.h"
#include "core/memory/TlsfHeap.h"
#include "testsupport/ScriptFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class ScriptManagerMemoryTest : public ScriptFixture {
protected:
    void SetUp() override { Init(); }
    void TearDown() override {
        for (void* block : mBlocks)
            ScriptManager::LuaFree(block);
    }

    static bool InPool(const void* block) { return ScriptManager::GetLuaHeap().Contains(block); }
    void* Alloc(std::size_t bytes) {
        void* block = ScriptManager::LuaAlloc(nullptr, nullptr, 0, bytes);
        mBlocks.push_back(block);
        return block;
    }

    std::vector<void*> mBlocks;
};

// The pool doubles before it fills: while it can grow, no more than kLuaPoolGrowUsage of it is
// ever left used, no small block goes to the engine heap and memory is never low; the blocks
// taken before each growth keep their place and bytes. First in the suite: the pool of a
// process only ever grows.
TEST_F(ScriptManagerMemoryTest, ThePoolDoublesBeforeItFillsUpToItsLargestSize) {
    const TlsfHeap& pool = ScriptManager::GetLuaHeap();
    ASSERT_EQ(pool.GetSize(), ScriptManager::kLuaPoolSize);
    const std::int64_t heapBefore = ScriptManager::GetLuaBytesInMainHeap();
    constexpr std::size_t kBytes = 4000;
    std::vector<std::uint32_t> sizes{pool.GetSize()};
    while (pool.GetSize() < ScriptManager::kLuaPoolMaxSize) {
        auto* block = static_cast<unsigned char*>(Alloc(kBytes));
        ASSERT_TRUE(InPool(block));
        std::memset(block, static_cast<int>(mBlocks.size() % 251), kBytes);
        ASSERT_LT(pool.GetUsage(), ScriptManager::kLuaPoolGrowUsage);
        ASSERT_FALSE(ScriptManager::IsLuaMemoryLow());
        if (pool.GetSize() != sizes.back())
            sizes.push_back(pool.GetSize());
    }
    const std::uint32_t mb = 1024 * 1024;
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{5 * mb, 10 * mb, 20 * mb, 40 * mb, 80 * mb}));
    EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(), heapBefore);
    for (std::size_t i = 0; i < mBlocks.size(); ++i) {
        const auto* block = static_cast<const unsigned char*>(mBlocks[i]);
        const auto fill = static_cast<unsigned char>((i + 1) % 251);
        ASSERT_TRUE(std::all_of(block, block + kBytes, [fill](unsigned char b) { return b == fill; })) << i;
    }
    // The state runs on over the grown pool.
    EXPECT_EQ(Run("local t = {} for i = 1, 1000 do t[i] = tostring(i) end"), "");
    EXPECT_TRUE(LinesOn("Memory").empty());
}

// Lua's engine-heap share can pass 2 GiB: it is counted, not wrapped to a negative figure that
// would tell the pacing memory is plentiful.
TEST_F(ScriptManagerMemoryTest, TheHeapCountHoldsMoreThanTwoGibibytes) {
    const std::int64_t start = ScriptManager::GetLuaBytesInMainHeap();
    constexpr std::size_t kBlock = std::size_t{1} << 30; // never touched, so never resident
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Alloc(kBlock), nullptr);
    EXPECT_GE(ScriptManager::GetLuaBytesInMainHeap() - start, 3 * static_cast<std::int64_t>(kBlock));
    EXPECT_TRUE(ScriptManager::IsLuaMemoryLow());
    for (void* block : mBlocks)
        ScriptManager::LuaFree(block);
    mBlocks.clear();
    EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(), start);
}

TEST_F(ScriptManagerMemoryTest, BlocksBelowTheLimitComeFromThePoolTheRestFromTheHeap) {
    const std::int64_t start = ScriptManager::GetLuaBytesInMainHeap();
    struct Case {
        std::size_t bytes;
        bool inPool;
    };
    const Case cases[] = {{1, true}, {4095, true}, {4096, false}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::int64_t heapBefore = ScriptManager::GetLuaBytesInMainHeap();
        void* block = Alloc(c.bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(InPool(block), c.inPool);
        const std::int64_t counted = c.inPool ? 0 : static_cast<std::int64_t>(EngineHeap::GetSize(block));
        EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(), heapBefore + counted);
    }
    for (void* block : mBlocks)
        EXPECT_EQ(ScriptManager::LuaAlloc(nullptr, block, 1, 0), nullptr);
    mBlocks.clear();
    EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(), start);
}

TEST_F(ScriptManagerMemoryTest, GrowingAcrossTheLimitMovesTheBlockAndShrinkingReturnsIt) {
    const std::int64_t heapBefore = ScriptManager::GetLuaBytesInMainHeap();
    auto* block = static_cast<unsigned char*>(ScriptManager::LuaAlloc(nullptr, nullptr, 0, 100));
    ASSERT_TRUE(InPool(block));
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<unsigned char>(i);

    auto* grown = static_cast<unsigned char*>(ScriptManager::LuaAlloc(nullptr, block, 100, 5000));
    ASSERT_NE(grown, nullptr);
    EXPECT_FALSE(InPool(grown));
    EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(),
              heapBefore + static_cast<std::int32_t>(EngineHeap::GetSize(grown)));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(grown[i], i);

    auto* shrunk = static_cast<unsigned char*>(ScriptManager::LuaAlloc(nullptr, grown, 5000, 200));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_TRUE(InPool(shrunk));
    EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(), heapBefore);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(shrunk[i], i);

    // Equal sizes leave the block where it is.
    EXPECT_EQ(ScriptManager::LuaAlloc(nullptr, shrunk, 200, 200), shrunk);
    EXPECT_EQ(ScriptManager::LuaAlloc(nullptr, shrunk, 200, 0), nullptr);
    EXPECT_EQ(ScriptManager::LuaAlloc(nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(), heapBefore);
}

// A pool block resized to a size whose free list holds a block moves there (a table's parts
// grow by whole sizes); a heap block above the limit is resized by the heap, counted by its new
// size, its contents kept.
TEST_F(ScriptManagerMemoryTest, ResizingTakesAListedBlockOrResizesOnTheHeap) {
    void* spare = ScriptManager::LuaAlloc(nullptr, nullptr, 0, 200);
    ASSERT_TRUE(InPool(spare));
    ScriptManager::LuaFree(spare);
    auto* block = static_cast<unsigned char*>(ScriptManager::LuaAlloc(nullptr, nullptr, 0, 100));
    ASSERT_TRUE(InPool(block));
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<unsigned char>(i);
    auto* grown = static_cast<unsigned char*>(ScriptManager::LuaAlloc(nullptr, block, 100, 200));
    EXPECT_EQ(grown, spare);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(grown[i], i);

    const std::int64_t heapBefore = ScriptManager::GetLuaBytesInMainHeap();
    auto* large = static_cast<unsigned char*>(ScriptManager::LuaAlloc(nullptr, grown, 200, 5000));
    ASSERT_FALSE(InPool(large));
    for (int i = 0; i < 5000; ++i)
        large[i] = static_cast<unsigned char>(i * 7);
    std::size_t old = 5000;
    for (std::size_t size : {std::size_t{300000}, std::size_t{6000}}) {
        SCOPED_TRACE(size);
        large = static_cast<unsigned char*>(ScriptManager::LuaAlloc(nullptr, large, old, size));
        old = size;
        ASSERT_NE(large, nullptr);
        EXPECT_FALSE(InPool(large));
        EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(),
                  heapBefore + static_cast<std::int64_t>(EngineHeap::GetSize(large)));
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(large[i], static_cast<unsigned char>(i * 7));
    }
    EXPECT_EQ(ScriptManager::LuaAlloc(nullptr, large, 6000, 0), nullptr);
    EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(), heapBefore);
}

TEST_F(ScriptManagerMemoryTest, PoolBlocksAreAlignedForPointers) {
    std::vector<void*> blocks;
    for (std::size_t bytes = 1; bytes < 300; ++bytes) {
        void* block = Alloc(bytes);
        ASSERT_TRUE(InPool(block));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << bytes;
        blocks.push_back(block);
    }
    // Frees, merges, in-place and moving growth keep it.
    for (std::size_t i = 0; i < blocks.size(); i += 2) {
        ScriptManager::LuaFree(blocks[i]);
        blocks[i] = nullptr;
    }
    for (std::size_t i = 1; i < blocks.size(); i += 2) {
        void* grown = ScriptManager::LuaAlloc(nullptr, blocks[i], i + 1, 2 * i + 7);
        ASSERT_TRUE(InPool(grown));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown) % 8, 0u) << i;
        blocks[i] = grown;
    }
    mBlocks.clear();
    for (void* block : blocks)
        if (block != nullptr)
            mBlocks.push_back(block);
}

TEST_F(ScriptManagerMemoryTest, MemoryIsLowFromFiveMegabytesOnTheHeap) {
    ASSERT_FALSE(ScriptManager::IsLuaMemoryLow());
    // Heap blocks until the count reaches the threshold: low exactly from then on.
    while (ScriptManager::GetLuaBytesInMainHeap() < ScriptManager::kLuaMainHeapLowBytes) {
        EXPECT_FALSE(ScriptManager::IsLuaMemoryLow());
        ASSERT_NE(Alloc(65536), nullptr);
    }
    EXPECT_TRUE(ScriptManager::IsLuaMemoryLow());
    ScriptManager::LuaFree(mBlocks.back());
    mBlocks.pop_back();
    EXPECT_FALSE(ScriptManager::IsLuaMemoryLow());
}

TEST_F(ScriptManagerMemoryTest, MemoryIsLowFromEightyPercentOfThePoolUsed) {
    ASSERT_FALSE(ScriptManager::IsLuaMemoryLow());
    while (ScriptManager::GetLuaPoolUsage() < ScriptManager::kLuaPoolLowUsage) {
        EXPECT_FALSE(ScriptManager::IsLuaMemoryLow());
        void* block = Alloc(4000);
        ASSERT_TRUE(InPool(block));
    }
    EXPECT_TRUE(ScriptManager::IsLuaMemoryLow());
    ScriptManager::LuaFree(mBlocks.back());
    mBlocks.pop_back();
    EXPECT_FALSE(ScriptManager::IsLuaMemoryLow());
}

TEST_F(ScriptManagerMemoryTest, AFullPoolSpillsSmallBlocksToTheHeap) {
    const std::int64_t heapBefore = ScriptManager::GetLuaBytesInMainHeap();
    void* block = nullptr;
    do {
        block = Alloc(3000);
        ASSERT_NE(block, nullptr);
    } while (InPool(block));
    EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(),
              heapBefore + static_cast<std::int32_t>(EngineHeap::GetSize(block)));
    // The state still works with the pool full: its new blocks spill too.
    EXPECT_EQ(Run("local t = {} for i = 1, 1000 do t[i] = tostring(i) end"), "");
}

// Freed small blocks wait in free lists by size: the next request of that block size (requests
// are rounded up to 8k + 4 bytes, so 3 bytes less asks for it too) gets the same block back, and
// the lists do not count towards memory being low.
TEST_F(ScriptManagerMemoryTest, FreedSmallBlocksServeTheNextRequestOfTheirSize) {
    for (const std::size_t bytes : {20u, 200u, 1000u}) {
        SCOPED_TRACE(bytes);
        void* block = ScriptManager::LuaAlloc(nullptr, nullptr, 0, bytes);
        ASSERT_TRUE(InPool(block));
        const std::size_t size = ScriptManager::GetLuaHeap().GetBlockSize(block);
        std::memset(block, 0xAB, bytes);
        const float used = ScriptManager::GetLuaPoolUsage();
        ScriptManager::LuaFree(block);
        EXPECT_LT(ScriptManager::GetLuaPoolUsage(), used);
        EXPECT_EQ(Alloc(size - 3), block) << size;
    }
    EXPECT_TRUE(LinesOn("Memory").empty());
}

TEST_F(ScriptManagerMemoryTest, ListedBlocksGoBackToAFullPoolBeforeItSpills) {
    const float before = ScriptManager::GetLuaPoolUsage();
    std::vector<void*> small;
    for (int i = 0; i < 2000; ++i)
        small.push_back(ScriptManager::LuaAlloc(nullptr, nullptr, 0, 40));
    const float withSmall = ScriptManager::GetLuaPoolUsage();
    EXPECT_GT(withSmall, before);
    for (void* block : small)
        ScriptManager::LuaFree(block);
    // Listed, so free as far as the low-memory figure goes.
    EXPECT_NEAR(ScriptManager::GetLuaPoolUsage(), before, 0.001f);
    // Fill the pool with blocks of another size: the listed ones are merged back into room
    // for them before anything goes to the engine heap.
    const std::int64_t heapBefore = ScriptManager::GetLuaBytesInMainHeap();
    for (;;) {
        void* block = Alloc(2000);
        ASSERT_NE(block, nullptr);
        if (!InPool(block))
            break;
    }
    EXPECT_GT(ScriptManager::GetLuaBytesInMainHeap(), heapBefore);
    // Nothing is listed any more: the heap's own figure and the low-memory one agree.
    EXPECT_FLOAT_EQ(ScriptManager::GetLuaPoolUsage(), ScriptManager::GetLuaHeap().GetUsage());
    EXPECT_TRUE(LinesOn("Memory").empty());
}

TEST_F(ScriptManagerMemoryTest, ASecondInitializeKeepsThePool) {
    void* block = Alloc(64);
    ASSERT_TRUE(InPool(block));
    ASSERT_TRUE(ScriptManager::Initialize());
    EXPECT_NE(ScriptManager::GetState(), nullptr);
    EXPECT_TRUE(InPool(block));
    // The block is still a live block of the same pool: freeing it is no error.
    ScriptManager::LuaFree(block);
    mBlocks.clear();
    EXPECT_TRUE(LinesOn("Memory").empty());
}

TEST_F(ScriptManagerMemoryTest, TheStateLivesInThePool) {
    const std::uint32_t usedWithState = ScriptManager::GetLuaHeap().GetUsedBytes();
    ScriptManager::Shutdown();
    EXPECT_EQ(ScriptManager::GetState(), nullptr);
    EXPECT_LT(ScriptManager::GetLuaHeap().GetUsedBytes(), usedWithState);
    EXPECT_EQ(ScriptManager::GetLuaBytesInMainHeap(), 0);
}

} // namespace
