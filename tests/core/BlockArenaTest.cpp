#include "core/memory/BlockArena.h"

#include "core/memory/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool IsAlignedTo(const void* block, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

struct Asked {
    std::size_t mBytes;
    std::size_t mAlignment;
};

} // namespace

TEST(BlockArena, BlocksLieInARegionOnTheirAlignmentAndKeepTheirBytesApart) {
    // A pool block of 128 controllers, one of 16 KB elements, a small map and a 1 MB block.
    const std::vector<Asked> asked = {
        {128 * 384, 65536}, {4 * 16384, 65536}, {100, 16}, {1024 * 1024, 1024 * 1024}, {48, 8}};
    std::vector<unsigned char*> blocks;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        auto* block = static_cast<unsigned char*>(BlockArena::Alloc(asked[i].mBytes, asked[i].mAlignment));
        ASSERT_NE(block, nullptr) << i;
        EXPECT_TRUE(IsAlignedTo(block, asked[i].mAlignment)) << i;
        EXPECT_TRUE(BlockArena::IsInRegion(block)) << i;
        std::memset(block, static_cast<int>(i + 1), asked[i].mBytes);
        blocks.push_back(block);
    }
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(blocks[i][0], i + 1) << i;
        EXPECT_EQ(blocks[i][asked[i].mBytes - 1], i + 1) << i;
        BlockArena::Free(blocks[i]);
    }
}

TEST(BlockArena, BlocksBeyondAQuarterRegionComeFromTheHeapAndFreeAlike) {
    const std::size_t bytes = BlockArena::kRegionBytes / 4 + 1;
    auto* block = static_cast<unsigned char*>(BlockArena::Alloc(bytes, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(BlockArena::IsInRegion(block));
    EXPECT_TRUE(IsAlignedTo(block, 4096));
    block[bytes - 1] = 1;
    BlockArena::Free(block);
}

TEST(BlockArena, RefusesZeroBytesAndAlignmentsThatAreNotPowersOfTwo) {
    EXPECT_EQ(BlockArena::Alloc(0, 16), nullptr);
    EXPECT_EQ(BlockArena::Alloc(64, 0), nullptr);
    EXPECT_EQ(BlockArena::Alloc(64, 24), nullptr);
    BlockArena::Free(nullptr);
    EXPECT_FALSE(BlockArena::IsInRegion(nullptr));
}

TEST(BlockArena, OneEmptiedRegionIsKeptAndFurtherOnesAreReturned) {
    const int before = BlockArena::GetRegionCount();
    // Three of these fill a region: nine need at least two more.
    const std::size_t bytes = BlockArena::kRegionBytes / 4;
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i) {
        blocks.push_back(BlockArena::Alloc(bytes, 64));
        ASSERT_NE(blocks.back(), nullptr);
        ASSERT_TRUE(BlockArena::IsInRegion(blocks.back()));
    }
    const int during = BlockArena::GetRegionCount();
    EXPECT_GE(during, before + 2);
    for (void* block : blocks)
        BlockArena::Free(block);
    EXPECT_LE(BlockArena::GetRegionCount(), before + 1);
    // The kept region serves again without a new one.
    void* again = BlockArena::Alloc(bytes, 64);
    ASSERT_NE(again, nullptr);
    EXPECT_LE(BlockArena::GetRegionCount(), before + 1);
    BlockArena::Free(again);
}

TEST(BlockArena, ThreadsMakingAndDroppingBlocksAtOnceKeepEachOthersBytes) {
    std::vector<std::thread> threads;
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &faults] {
            for (int round = 0; round < 200; ++round) {
                const std::size_t bytes = 4096 + static_cast<std::size_t>(round % 7) * 512;
                auto* block = static_cast<unsigned char*>(BlockArena::Alloc(bytes, 4096));
                if (block == nullptr) {
                    ++faults[t];
                    continue;
                }
                std::memset(block, t + 1, bytes);
                std::this_thread::yield();
                if (block[0] != t + 1 || block[bytes - 1] != t + 1)
                    ++faults[t];
                BlockArena::Free(block);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
}

TEST(BlockArena, APoolsElementsLieInARegion) {
    MemoryPool pool(false, "BlockArenaTestPool", 96, 64, 64, -2);
    void* element = pool.Alloc();
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(BlockArena::IsInRegion(element));
    pool.Free(element);
}
