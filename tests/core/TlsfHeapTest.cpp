#include "core/memory/TlsfHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct RegionFixture {
    explicit RegionFixture(std::size_t bytes) : words(bytes / 8) {}
    void* start() { return words.data(); }
    void* end() { return words.data() + words.size(); }
    std::vector<std::uint64_t> words;
};

} // namespace

TEST(TlsfHeap, CountsOverheadThenBlockSizePlusSixteenPerLiveBlock) {
    RegionFixture region(64 * 1024);
    TlsfHeap heap;
    ASSERT_TRUE(heap.Init(-1, region.start(), region.end()));
    EXPECT_EQ(heap.GetUsedBytes(), 3180u);

    void* a = heap.Alloc(1); // a 12-byte block
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u + 12 + 16);
    void* b = heap.AllocAligned(10, 64);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 64, 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u + 28 + heap.GetBlockSize(b) + 16);
    heap.Free(b);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u + 28);
    heap.Free(a);
    heap.Free(nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u);
    EXPECT_FLOAT_EQ(heap.GetUsage(), 3180.0f / (64 * 1024));
}

TEST(TlsfHeap, ReallocMovesTheCountFromOldToNewBlock) {
    RegionFixture region(8 * 1024);
    TlsfHeap heap;
    ASSERT_TRUE(heap.Init(0, region.start(), region.end()));
    void* a = heap.Realloc(nullptr, 40); // nothing to subtract
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u + 40 + 16);
    a = heap.Realloc(a, 400);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u + 400 + 16);

    // Too large: the block and the count stay.
    EXPECT_EQ(heap.Realloc(a, 100000), nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u + 400 + 16);
    EXPECT_EQ(heap.GetBlockSize(a), 400u);

    // To zero bytes: freed, nothing added.
    EXPECT_EQ(heap.Realloc(a, 0), nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u);
}

TEST(TlsfHeap, ContainsTheRegionFromStartUpToButNotIncludingEnd) {
    RegionFixture region(8 * 1024);
    TlsfHeap heap;
    ASSERT_TRUE(heap.Init(0, region.start(), region.end()));
    auto* start = static_cast<unsigned char*>(region.start());
    auto* end = static_cast<unsigned char*>(region.end());
    EXPECT_TRUE(heap.Contains(start));
    EXPECT_TRUE(heap.Contains(end - 1));
    EXPECT_FALSE(heap.Contains(end));
    EXPECT_FALSE(heap.Contains(start - 1));
}

TEST(TlsfHeap, HeapOverATooSmallRegionServesNothing) {
    RegionFixture region(1024);
    TlsfHeap heap;
    EXPECT_EQ(heap.Alloc(8), nullptr); // not set up yet
    testing::internal::CaptureStdout();
    EXPECT_FALSE(heap.Init(0, region.start(), region.end()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tlsf_create: Pool size must be between 3192 and 1073745004 bytes.\n");
    EXPECT_EQ(heap.Alloc(8), nullptr);
    EXPECT_EQ(heap.AllocAligned(8, 16), nullptr);
    EXPECT_EQ(heap.Realloc(nullptr, 8), nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetUsage(), 0.0f);
    heap.Check();
}
