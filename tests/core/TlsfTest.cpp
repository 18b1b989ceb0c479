#include "core/memory/Tlsf.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kOverhead = 3180;
// Offset of the first user pointer from the region's start: control structure + size word.
constexpr std::size_t kFirstUserOffset = 3176;

struct WalkEntry {
    void* ptr;
    std::size_t size;
    bool used;
};

std::vector<WalkEntry> Walk(tlsf_t heap) {
    std::vector<WalkEntry> entries;
    tlsf_walk_heap(
        heap,
        [](void* ptr, std::size_t size, int used, void* user) {
            static_cast<std::vector<WalkEntry>*>(user)->push_back({ptr, size, used != 0});
        },
        &entries);
    return entries;
}

// A region on the heap whose start is 16-byte aligned.
struct Region {
    explicit Region(std::size_t bytes) : words((bytes + 7) / 8 + 1), size(bytes) {}
    void* data() { return words.data(); }
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words.data()); }
    std::vector<std::uint64_t> words;
    std::size_t size;
};

// Blocks tile the pool exactly, no two free blocks touch, and the sizes add up.
void ExpectConsistent(tlsf_t heap, unsigned char* base, std::size_t regionBytes) {
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_FALSE(entries.empty());
    unsigned char* expected = base + kFirstUserOffset;
    std::size_t total = 0;
    bool previousFree = false;
    for (const WalkEntry& e : entries) {
        EXPECT_EQ(e.ptr, expected);
        EXPECT_GE(e.size, 12u);
        EXPECT_EQ(e.size % 4, 0u);
        EXPECT_EQ(tlsf_block_size(e.ptr), e.size);
        EXPECT_FALSE(previousFree && !e.used) << "two neighbouring free blocks";
        previousFree = !e.used;
        expected = static_cast<unsigned char*>(e.ptr) + e.size + 4;
        total += e.size + 4;
    }
    EXPECT_EQ(total - 4, (regionBytes & ~std::size_t{3}) - kOverhead);
}

std::string CaptureCreate(void* memory, std::size_t bytes, tlsf_t* result) {
    testing::internal::CaptureStdout();
    *result = tlsf_create(memory, bytes);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(Tlsf, CreateRefusesPoolsOutsideTheBoundsWithItsMessage) {
    const std::string message = "tlsf_create: Pool size must be between 3192 and 1073745004 bytes.\n";
    Region region(4096);
    // Too small, and one past the largest pool (never touched, so a small buffer will do).
    for (std::size_t bytes : {std::size_t{0}, std::size_t{3179}, std::size_t{3191}, std::size_t{1073745008}}) {
        SCOPED_TRACE(bytes);
        tlsf_t heap = reinterpret_cast<tlsf_t>(1);
        EXPECT_EQ(CaptureCreate(region.data(), bytes, &heap), message);
        EXPECT_EQ(heap, nullptr);
    }
}

TEST(Tlsf, SmallestPoolHoldsOneTwelveByteBlock) {
    Region region(3192);
    tlsf_t heap = nullptr;
    EXPECT_EQ(CaptureCreate(region.data(), region.size, &heap), "");
    ASSERT_NE(heap, nullptr);
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 12u);
    EXPECT_FALSE(entries[0].used);

    void* block = tlsf_malloc(heap, 1);
    ASSERT_EQ(block, region.bytes() + kFirstUserOffset);
    EXPECT_EQ(tlsf_malloc(heap, 1), nullptr);
    tlsf_free(heap, block);
    EXPECT_EQ(tlsf_malloc(heap, 12), block);
}

TEST(Tlsf, BytesPastAMultipleOfFourAreIgnored) {
    Region region(3195);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(Walk(heap).at(0).size, 12u);
}

TEST(Tlsf, LargestPoolIsOneGigabyte) {
    const std::size_t bytes = 1073745004;
    // Reserved, not committed: only the pages of the headers are touched.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    tlsf_t heap = nullptr;
    EXPECT_EQ(CaptureCreate(memory, bytes, &heap), "");
    ASSERT_NE(heap, nullptr);
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 0x40000000u);

    void* half = tlsf_malloc(heap, 0x20000000);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(tlsf_block_size(half), 0x20000000u);
    void* small = tlsf_malloc(heap, 100);
    ASSERT_NE(small, nullptr);
    tlsf_free(heap, half);
    tlsf_free(heap, small);
    entries = Walk(heap);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 0x40000000u);
    munmap(memory, bytes);
}

// The bytes added past the region's end become one free block, merged with a free block that
// ended the region, or a block of their own after a used one; blocks already handed out stay.
TEST(Tlsf, ExtendAddsTheNewBytesAsOneFreeBlockAtTheEnd) {
    for (const bool endUsed : {false, true}) {
        SCOPED_TRACE(endUsed ? "the region ended in a used block" : "the region ended in a free block");
        Region region(8192);
        tlsf_t heap = tlsf_create(region.data(), 4096);
        ASSERT_NE(heap, nullptr);
        auto* kept = static_cast<unsigned char*>(tlsf_malloc(heap, 100));
        ASSERT_NE(kept, nullptr);
        std::memset(kept, 0x5A, 100);
        // The whole rest, 812 bytes: a good fit finds it for a request that rounds within its list.
        void* rest = endUsed ? tlsf_malloc(heap, 800) : nullptr;
        EXPECT_EQ(endUsed, rest != nullptr);
        EXPECT_EQ(tlsf_malloc(heap, 2048), nullptr);

        ASSERT_TRUE(tlsf_extend(heap, 4096, 8192));
        ExpectConsistent(heap, region.bytes(), 8192);
        const std::vector<WalkEntry> entries = Walk(heap);
        ASSERT_EQ(entries.size(), endUsed ? 3u : 2u);
        EXPECT_FALSE(entries.back().used);
        EXPECT_EQ(entries.back().size, endUsed ? 4096u - 4 : 8192u - kOverhead - 104);
        EXPECT_TRUE(std::all_of(kept, kept + 100, [](unsigned char b) { return b == 0x5A; }));

        // The new bytes serve blocks and go back like any others.
        void* big = tlsf_malloc(heap, 2048);
        ASSERT_NE(big, nullptr);
        EXPECT_GE(static_cast<unsigned char*>(big), region.bytes() + (endUsed ? 4096 : kFirstUserOffset));
        tlsf_free(heap, big);
        tlsf_free(heap, rest);
        tlsf_free(heap, kept);
        ASSERT_EQ(Walk(heap).size(), 1u);
        EXPECT_EQ(Walk(heap)[0].size, 8192u - kOverhead);
    }
}

TEST(Tlsf, ExtendRefusesTooLittleGrowthAndRegionsPastOneGigabyte) {
    Region region(8192);
    tlsf_t heap = tlsf_create(region.data(), 4096);
    ASSERT_NE(heap, nullptr);
    void* block = tlsf_malloc(heap, 64);
    const std::vector<WalkEntry> before = Walk(heap);
    EXPECT_FALSE(tlsf_extend(nullptr, 4096, 8192));
    EXPECT_FALSE(tlsf_extend(heap, 4096, 4096 + 12)); // the smallest block and its header are 16
    EXPECT_FALSE(tlsf_extend(heap, 4096, 4096 + 15));
    EXPECT_FALSE(tlsf_extend(heap, 4096, 1073745004 + 4)); // refused before anything is written
    EXPECT_EQ(Walk(heap).size(), before.size());
    EXPECT_EQ(Walk(heap).back().size, before.back().size);
    // The least growth that is taken: one 12-byte block.
    ASSERT_TRUE(tlsf_extend(heap, 4096, 4096 + 16));
    ExpectConsistent(heap, region.bytes(), 4096 + 16);
    tlsf_free(heap, block);
    EXPECT_EQ(Walk(heap).size(), 1u);
}

TEST(Tlsf, OverheadIsControlStructureAndTwoHeaders) {
    Region region(10000);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(tlsf_overhead(), kOverhead);
    EXPECT_EQ(Walk(heap).at(0).size, 10000u - kOverhead);
}

TEST(Tlsf, MallocRoundsRequestsUpToFourAndAtLeastTwelve) {
    struct Case {
        std::size_t request;
        std::size_t blockSize;
    };
    const Case cases[] = {{1, 12}, {11, 12}, {12, 12}, {13, 16}, {16, 16}, {17, 20}, {127, 128}, {1000, 1000}};
    Region region(64 * 1024);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        void* block = tlsf_malloc(heap, c.request);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(tlsf_block_size(block), c.blockSize);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4, 0u);
        tlsf_free(heap, block);
    }
    EXPECT_EQ(tlsf_block_size(nullptr), 0u);
}

TEST(Tlsf, MallocRefusesZeroAndOneGigabyteOrMore) {
    Region region(64 * 1024);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    for (std::size_t bytes : {std::size_t{0}, std::size_t{0x3FFFFFFF}, std::size_t{0x40000000}, SIZE_MAX}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(tlsf_malloc(heap, bytes), nullptr);
    }
    // More than the pool holds.
    EXPECT_EQ(tlsf_malloc(heap, 64 * 1024), nullptr);
    ExpectConsistent(heap, region.bytes(), region.size);
}

TEST(Tlsf, FreeingTwoNeighboursLeavesOneFreeBlock) {
    Region region(4096);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    void* a = tlsf_malloc(heap, 32);
    void* b = tlsf_malloc(heap, 32);
    void* c = tlsf_malloc(heap, 16);
    ASSERT_EQ(b, static_cast<unsigned char*>(a) + 36);
    tlsf_free(heap, a);
    tlsf_free(heap, b);

    void* rest = static_cast<unsigned char*>(c) + 20;
    char expected[256];
    std::snprintf(expected, sizeof expected, "\t%p free size: 44\n\t%p used size: 10\n\t%p free size: %x\n", a, c, rest,
                  static_cast<unsigned>(4096 - kOverhead - 68 - 4 - 16 - 4));
    testing::internal::CaptureStdout();
    tlsf_walk_heap(heap, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST(Tlsf, FreeMergesWithBothNeighboursBackToOneBlock) {
    Region region(4096);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    void* blocks[4];
    for (void*& block : blocks)
        block = tlsf_malloc(heap, 40);
    tlsf_free(heap, blocks[0]);
    tlsf_free(heap, blocks[2]);
    tlsf_free(heap, blocks[1]); // merges with the free block on each side
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].size, 3 * 40u + 2 * 4);
    EXPECT_FALSE(entries[0].used);
    tlsf_free(heap, blocks[3]);
    entries = Walk(heap);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 4096 - kOverhead);
}

TEST(Tlsf, FreeingABlockTwiceLeavesTheHeapIntact) {
    Region region(4096);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    void* a = tlsf_malloc(heap, 40);
    void* b = tlsf_malloc(heap, 40);
    tlsf_free(heap, a);
    tlsf_free(heap, a);
    tlsf_free(heap, nullptr);
    ExpectConsistent(heap, region.bytes(), region.size);
    EXPECT_EQ(tlsf_malloc(heap, 40), a);
    tlsf_free(heap, b);
}

TEST(Tlsf, ShrinkingABlockWhoseNextIsInUseMovesIt) {
    Region region(4096);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    auto* a = static_cast<unsigned char*>(tlsf_malloc(heap, 64));
    void* guard = tlsf_malloc(heap, 16);
    for (int i = 0; i < 64; ++i)
        a[i] = static_cast<unsigned char>(i + 1);

    auto* moved = static_cast<unsigned char*>(tlsf_realloc(heap, a, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_EQ(tlsf_block_size(moved), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(moved[i], i + 1) << i;
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].ptr, a);
    EXPECT_FALSE(entries[0].used);
    tlsf_free(heap, moved);
    tlsf_free(heap, guard);
    ExpectConsistent(heap, region.bytes(), region.size);
}

TEST(Tlsf, ShrinkingBeforeAFreeNeighbourStaysInPlaceAndGivesTheRestBack) {
    Region region(4096);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    void* a = tlsf_malloc(heap, 64);
    EXPECT_EQ(tlsf_realloc(heap, a, 16), a);
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].size, 16u);
    EXPECT_EQ(entries[1].size, 4096 - kOverhead - 16 - 4);
    // A surplus under 16 bytes is not worth a block: the size stays.
    EXPECT_EQ(tlsf_realloc(heap, a, 8), a);
    EXPECT_EQ(tlsf_block_size(a), 16u);
}

TEST(Tlsf, GrowingIntoAFreeNeighbourStaysInPlace) {
    Region region(4096);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    auto* a = static_cast<unsigned char*>(tlsf_malloc(heap, 64));
    void* b = tlsf_malloc(heap, 64);
    void* c = tlsf_malloc(heap, 16);
    std::memset(a, 0xA5, 64);
    tlsf_free(heap, b);

    EXPECT_EQ(tlsf_realloc(heap, a, 100), a);
    EXPECT_EQ(tlsf_block_size(a), 100u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(a[i], 0xA5) << i;
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_FALSE(entries[1].used);
    EXPECT_EQ(entries[1].size, 64 + 64 + 4 - 100 - 4u); // the surplus split off again
    EXPECT_EQ(entries[2].ptr, c);

    // Exactly the combined size: the neighbour is swallowed whole.
    EXPECT_EQ(tlsf_realloc(heap, a, 100 + 28 + 4), a);
    EXPECT_EQ(Walk(heap).size(), 3u);
}

TEST(Tlsf, ReallocThatCannotBeServedKeepsTheOldBlock) {
    Region region(4096);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    auto* a = static_cast<unsigned char*>(tlsf_malloc(heap, 400));
    void* guard = tlsf_malloc(heap, 12);
    std::memset(a, 0x3C, 400);
    std::vector<WalkEntry> before = Walk(heap);
    EXPECT_EQ(tlsf_realloc(heap, a, 2000), nullptr);
    EXPECT_EQ(tlsf_realloc(heap, a, 0x40000000), nullptr);
    EXPECT_EQ(Walk(heap).size(), before.size());
    EXPECT_EQ(tlsf_block_size(a), 400u);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(a[i], 0x3C) << i;
    tlsf_free(heap, guard);
    tlsf_free(heap, a);
}

TEST(Tlsf, ReallocOfNullAllocatesAndToZeroBytesFrees) {
    Region region(4096);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    void* a = tlsf_realloc(heap, nullptr, 20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(tlsf_block_size(a), 20u);
    EXPECT_EQ(tlsf_realloc(heap, a, 0), nullptr);
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].used);
}

TEST(Tlsf, MemalignGivesAlignedBlocksAndReturnsTheGap) {
    Region region(256 * 1024);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    std::vector<void*> live;
    for (std::size_t alignment : {1, 2, 4, 8, 16, 32, 64, 128, 4096}) {
        for (std::size_t bytes : {1, 13, 100, 1000}) {
            SCOPED_TRACE(testing::Message() << "alignment " << alignment << " bytes " << bytes);
            void* block = tlsf_memalign(heap, alignment, bytes);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
            EXPECT_GE(tlsf_block_size(block), bytes);
            std::memset(block, 0x77, bytes);
            live.push_back(block);
            // Small misaligned blocks in between make leading gaps of every width.
            live.push_back(tlsf_malloc(heap, 4 * (live.size() % 5) + 1));
            ExpectConsistent(heap, region.bytes(), region.size);
        }
    }
    EXPECT_EQ(tlsf_memalign(heap, 3, 16), nullptr);
    EXPECT_EQ(tlsf_memalign(heap, 0, 16), nullptr);
    EXPECT_EQ(tlsf_memalign(heap, 64, 0), nullptr);
    for (void* block : live)
        tlsf_free(heap, block);
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, region.size - kOverhead);
}

TEST(Tlsf, FillingThePoolThenFreeingEverythingRestoresOneBlock) {
    Region region(32 * 1024);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    std::vector<void*> live;
    std::mt19937 random(7);
    while (void* block = tlsf_malloc(heap, 12 + random() % 200))
        live.push_back(block);
    EXPECT_GT(live.size(), 100u);
    std::shuffle(live.begin(), live.end(), random);
    for (void* block : live)
        tlsf_free(heap, block);
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, region.size - kOverhead);
}

TEST(Tlsf, RandomOperationsKeepBlocksIntactAndTheHeapConsistent) {
    Region region(512 * 1024);
    tlsf_t heap = tlsf_create(region.data(), region.size);
    ASSERT_NE(heap, nullptr);
    struct Live {
        std::size_t size;
        unsigned char fill;
    };
    std::map<unsigned char*, Live> live;
    std::mt19937 random(12345);
    auto expectIntact = [](unsigned char* p, const Live& l) {
        for (std::size_t i = 0; i < l.size; ++i) {
            if (p[i] != l.fill) {
                ADD_FAILURE() << "block " << static_cast<void*>(p) << " corrupted at " << i;
                return;
            }
        }
    };
    for (int step = 0; step < 20000; ++step) {
        auto op = static_cast<unsigned>(random() % 10);
        std::size_t bytes = random() % 8 == 0 ? 1 + random() % 20000 : 1 + random() % 300;
        auto fill = static_cast<unsigned char>(random());
        if (op < 4 || live.empty()) {
            auto* p = static_cast<unsigned char*>(op == 0 ? tlsf_memalign(heap, std::size_t{1} << (random() % 8), bytes)
                                                          : tlsf_malloc(heap, bytes));
            if (p != nullptr) {
                ASSERT_GE(tlsf_block_size(p), bytes);
                std::memset(p, fill, bytes);
                live[p] = {bytes, fill};
            }
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            expectIntact(it->first, it->second);
            if (op < 8) {
                tlsf_free(heap, it->first);
                live.erase(it);
            } else {
                Live old = it->second;
                auto* p = static_cast<unsigned char*>(tlsf_realloc(heap, it->first, bytes));
                if (p == nullptr) {
                    expectIntact(it->first, old);
                } else {
                    for (std::size_t i = 0; i < std::min(old.size, bytes); ++i)
                        ASSERT_EQ(p[i], old.fill);
                    live.erase(it);
                    std::memset(p, fill, bytes);
                    live[p] = {bytes, fill};
                }
            }
        }
        if (step % 500 == 0)
            ExpectConsistent(heap, region.bytes(), region.size);
    }
    for (auto& [p, l] : live) {
        expectIntact(p, l);
        tlsf_free(heap, p);
    }
    std::vector<WalkEntry> entries = Walk(heap);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, region.size - kOverhead);
}
