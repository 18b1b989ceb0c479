#include "core/memory/TlsfHeap.h"

#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct RegionFixture {
    explicit RegionFixture(std::size_t bytes) : words(bytes / 8) {}
    void* start() { return words.data(); }
    void* end() { return words.data() + words.size(); }
    std::vector<std::uint64_t> words;
};

std::string NotABlockLine(const char* operation, const void* p) {
    char line[128];
    std::snprintf(line, sizeof line, "TlsfHeap::%s: %p is not a block of this heap; ignored\n", operation, p);
    return line;
}

struct Walked {
    void* block;
    std::size_t size;
    int used;
    bool operator==(const Walked&) const = default;
};

std::vector<Walked> Walk(tlsf_t heap) {
    std::vector<Walked> blocks;
    tlsf_walk_heap(
        heap,
        [](void* block, std::size_t size, int used, void* user) {
            static_cast<std::vector<Walked>*>(user)->push_back({block, size, used});
        },
        &blocks);
    return blocks;
}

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

// Extending keeps the live blocks, serves blocks from the new bytes, knows them as its own and
// refuses pointers there it never handed out; the usage is of the longer region.
TEST(TlsfHeap, ExtendServesAndChecksTheNewBytesAndKeepsTheLiveBlocks) {
    RegionFixture region(64 * 1024);
    auto* start = static_cast<unsigned char*>(region.start());
    TlsfHeap heap;
    EXPECT_FALSE(heap.Extend(start + 32 * 1024)); // not set up yet
    ASSERT_TRUE(heap.Init(-1, start, start + 16 * 1024));
    auto* kept = static_cast<unsigned char*>(heap.Alloc(1000));
    ASSERT_NE(kept, nullptr);
    std::memset(kept, 0x5A, 1000);
    EXPECT_EQ(heap.Alloc(20000), nullptr);
    const std::uint32_t used = heap.GetUsedBytes();

    EXPECT_FALSE(heap.Extend(start + 16 * 1024));
    EXPECT_FALSE(heap.Extend(start + 8 * 1024));
    ASSERT_TRUE(heap.Extend(region.end()));
    EXPECT_EQ(heap.GetSize(), 64u * 1024);
    EXPECT_EQ(heap.GetUsedBytes(), used);
    EXPECT_FLOAT_EQ(heap.GetUsage(), static_cast<float>(used) / (64 * 1024));
    EXPECT_TRUE(heap.Contains(start + 40 * 1024));
    EXPECT_FALSE(heap.Contains(region.end()));

    ConsoleRecorder console;
    void* big = heap.Alloc(20000);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(heap.Contains(big));
    heap.Free(static_cast<unsigned char*>(big) + 8); // inside a block in the new bytes
    EXPECT_EQ(console.Lines().size(), 1u);
    heap.Free(big);
    EXPECT_TRUE(std::all_of(kept, kept + 1000, [](unsigned char b) { return b == 0x5A; }));
    heap.Free(kept);
    EXPECT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u);
    EXPECT_EQ(Walk(region.start()), (std::vector<Walked>{{start + 3176, 64 * 1024 - 3180, 0}}));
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

// Pointers it never handed out, or no longer owns, are refused without touching the heap or
// its count: outside the region, the control structure, inside a live block, a block already
// freed, and a block moved by Realloc.
TEST(TlsfHeap, RefusesPointersThatAreNotLiveBlocksItHandedOut) {
    RegionFixture region(16 * 1024);
    TlsfHeap heap;
    ASSERT_TRUE(heap.Init(-1, region.start(), region.end()));
    void* live = heap.Alloc(64);
    void* freed = heap.Alloc(32);
    void* moved = heap.Alloc(16);
    void* keep = heap.Alloc(16); // keeps moved from growing in place
    ASSERT_TRUE(live && freed && moved && keep);
    heap.Free(freed);
    void* movedTo = heap.Realloc(moved, 200);
    ASSERT_NE(movedTo, moved);
    const std::uint32_t used = heap.GetUsedBytes();
    const std::vector<Walked> blocks = Walk(region.start());

    int local = 0;
    void* const refused[] = {
        &local, region.start(), static_cast<unsigned char*>(live) + 4, static_cast<unsigned char*>(live) + 8,
        freed,  moved};
    for (void* p : refused) {
        SCOPED_TRACE(p);
        ConsoleRecorder console;
        heap.Free(p);
        EXPECT_EQ(heap.Realloc(p, 8), nullptr);
        ASSERT_EQ(console.Lines().size(), 2u);
        for (const ConsoleLine& line : console.Lines())
            EXPECT_EQ(line.channel, "Memory");
        EXPECT_EQ(console.Lines()[0].text + "\n", NotABlockLine("Free", p));
        EXPECT_EQ(console.Lines()[1].text + "\n", NotABlockLine("Realloc", p));
        EXPECT_EQ(heap.GetUsedBytes(), used);
        EXPECT_EQ(Walk(region.start()), blocks);
    }

    // The heap still works, and hands out no block twice.
    void* a = heap.Alloc(32);
    void* b = heap.Alloc(32);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    for (void* p : {a, b, live, movedTo, keep})
        heap.Free(p);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u);
}

TEST(TlsfHeap, BlocksFromEveryEntryPointCanBeFreed) {
    RegionFixture region(16 * 1024);
    TlsfHeap heap;
    ASSERT_TRUE(heap.Init(-1, region.start(), region.end()));
    ConsoleRecorder console;
    void* plain = heap.Alloc(24);
    void* aligned = heap.AllocAligned(24, 32);
    void* fromNull = heap.Realloc(nullptr, 24);
    void* grown = heap.Realloc(heap.Alloc(24), 48);
    ASSERT_TRUE(plain && aligned && fromNull && grown);
    EXPECT_EQ(heap.Realloc(fromNull, 0), nullptr); // frees it
    for (void* p : {plain, aligned, grown})
        heap.Free(p);
    EXPECT_EQ(heap.GetUsedBytes(), 3180u);
    EXPECT_EQ(console.Echo(), "");
    // Initialising again starts from an empty heap: nothing of before is a block.
    ASSERT_TRUE(heap.Init(-1, region.start(), region.end()));
    heap.Free(plain);
    EXPECT_EQ(console.Echo(), NotABlockLine("Free", plain));
    EXPECT_EQ(heap.GetUsedBytes(), 3180u);
}
