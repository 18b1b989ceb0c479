#include "core/memory/StdAllocator.h"

#include "core/memory/Tlsf.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using EngineString = std::basic_string<char, std::char_traits<char>, StdAllocator<char>>;

// Makes sure the region exists and returns its start.
const unsigned char* Region() {
    StdAllocator<char> allocator;
    allocator.deallocate(allocator.allocate(1), 1);
    return static_cast<const unsigned char*>(SmallBlockHeap::GetRegion());
}

} // namespace

TEST(StdAllocator, StringStorageComesFromTheSmallBlockHeapWithAccounting) {
    ASSERT_NE(Region(), nullptr);
    const std::int32_t before = SmallBlockHeap::GetBytesInUse();
    {
        EngineString text(100, 'x');
        EXPECT_TRUE(SmallBlockHeap::Contains(text.data()));
        EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), before + static_cast<std::int32_t>(tlsf_block_size(text.data())));
        text.append(300, 'y'); // regrowth goes the same way
        EXPECT_TRUE(SmallBlockHeap::Contains(text.data()));
        EXPECT_EQ(text.size(), 400u);
    }
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), before);
}

TEST(StdAllocator, PeakKeepsTheLargestBytesInUse) {
    ShutdownSmallBlockHeap(); // start from an empty heap whatever ran before
    StdAllocator<char> allocator;
    char* a = allocator.allocate(1000);
    char* b = allocator.allocate(1000);
    const std::int32_t high = SmallBlockHeap::GetBytesInUse();
    EXPECT_EQ(high, 2000);
    EXPECT_EQ(SmallBlockHeap::GetPeakBytes(), high);
    allocator.deallocate(a, 1000);
    char* c = allocator.allocate(10);
    EXPECT_EQ(SmallBlockHeap::GetPeakBytes(), high);
    allocator.deallocate(b, 1000);
    allocator.deallocate(c, 10);
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), 0);
    EXPECT_EQ(SmallBlockHeap::GetPeakBytes(), high);
}

TEST(StdAllocator, OtherElementTypesComeFromTheEngineHeap) {
    ASSERT_NE(Region(), nullptr);
    const std::int32_t before = SmallBlockHeap::GetBytesInUse();
    std::vector<int, StdAllocator<int>> numbers(100, 7);
    EXPECT_FALSE(SmallBlockHeap::Contains(numbers.data()));
    std::map<int, EngineString, std::less<int>, StdAllocator<std::pair<const int, EngineString>>> names;
    names[1] = EngineString(50, 'n');
    EXPECT_TRUE(SmallBlockHeap::Contains(names[1].data()));
    EXPECT_GT(SmallBlockHeap::GetBytesInUse(), before);
    names.clear();
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), before);
}

TEST(StdAllocator, FullSmallBlockHeapFallsBackToTheEngineHeapWithoutAccounting) {
    ASSERT_NE(Region(), nullptr);
    StdAllocator<char> allocator;
    const std::int32_t before = SmallBlockHeap::GetBytesInUse();
    std::vector<char*> blocks;
    char* outside = nullptr;
    for (int i = 0; i < 64 && outside == nullptr; ++i) {
        char* block = allocator.allocate(64 * 1024);
        if (SmallBlockHeap::Contains(block))
            blocks.push_back(block);
        else
            outside = block;
    }
    ASSERT_NE(outside, nullptr);
    const std::int32_t full = SmallBlockHeap::GetBytesInUse();
    EXPECT_GT(full, 0x1C0000);
    outside[64 * 1024 - 1] = 'z';
    allocator.deallocate(outside, 64 * 1024); // to the engine heap; the sanitizer checks the free
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), full);

    // Larger than the whole region: straight to the engine heap.
    char* huge = allocator.allocate(SmallBlockHeap::kRegionBytes + 1);
    EXPECT_FALSE(SmallBlockHeap::Contains(huge));
    allocator.deallocate(huge, SmallBlockHeap::kRegionBytes + 1);

    for (char* block : blocks)
        allocator.deallocate(block, 64 * 1024);
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), before);
}

TEST(StdAllocator, ReleaseRoutesByTheRegionBounds) {
    const unsigned char* region = Region();
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(SmallBlockHeap::Contains(region));
    EXPECT_TRUE(SmallBlockHeap::Contains(region + SmallBlockHeap::kRegionBytes - 1));
    EXPECT_FALSE(SmallBlockHeap::Contains(region + SmallBlockHeap::kRegionBytes));
    EXPECT_FALSE(SmallBlockHeap::Contains(region - 1));
    EXPECT_FALSE(SmallBlockHeap::Contains(nullptr));
}

TEST(StdAllocator, BlockEndingAtTheRegionsLastUsableByteGoesBackToTheSmallBlockHeap) {
    const unsigned char* region = Region();
    ASSERT_NE(region, nullptr);
    StdAllocator<char> allocator;
    const std::int32_t before = SmallBlockHeap::GetBytesInUse();
    std::vector<char*> blocks;
    char* last = nullptr;
    for (;;) {
        char* block = allocator.allocate(4096);
        if (!SmallBlockHeap::Contains(block)) {
            allocator.deallocate(block, 4096);
            break;
        }
        blocks.push_back(block);
        if (last == nullptr || block > last)
            last = block;
    }
    // Then fill what is left, down to the smallest blocks.
    for (std::size_t bytes = 2048; bytes >= 1; bytes /= 2) {
        for (;;) {
            char* block = allocator.allocate(bytes);
            if (!SmallBlockHeap::Contains(block)) {
                allocator.deallocate(block, bytes);
                break;
            }
            blocks.push_back(block);
            if (block > last)
                last = block;
        }
    }
    ASSERT_NE(last, nullptr);
    // The highest block ends where the size word of the end marker begins.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(last) + tlsf_block_size(last), region + 0x200000 - 4);
    const std::int32_t full = SmallBlockHeap::GetBytesInUse();
    const auto lastSize = static_cast<std::int32_t>(tlsf_block_size(last));
    allocator.deallocate(last, 1);
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), full - lastSize);
    for (char* block : blocks) {
        if (block != last)
            allocator.deallocate(block, 1);
    }
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), before);
}

TEST(StdAllocator, StringsMayBeMadeAndReleasedOnSeveralThreads) {
    ASSERT_NE(Region(), nullptr);
    const std::int32_t before = SmallBlockHeap::GetBytesInUse();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<EngineString> texts;
            for (int i = 0; i < 2000; ++i) {
                texts.emplace_back(static_cast<std::size_t>(20 + (i * 7 + t) % 200), static_cast<char>('a' + t));
                if (i % 3 == 0)
                    texts.erase(texts.begin() + (i % texts.size()));
            }
            for (const EngineString& text : texts)
                EXPECT_EQ(text.find_first_not_of(static_cast<char>('a' + t)), EngineString::npos);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), before);
}

TEST(StdAllocator, StringsReleasedOnOtherThreadsServeTheirNextRequestsAndKeepTheAccounting) {
    // Each thread makes strings of many sizes, then releases the ones another thread made while
    // making more: the blocks pass between thread caches (through the depot, and through TLSF
    // when it is full), and every string keeps its own bytes.
    ASSERT_NE(Region(), nullptr);
    const std::int32_t before = SmallBlockHeap::GetBytesInUse();
    constexpr int kThreads = 6;
    constexpr int kStrings = 1500;
    std::vector<std::vector<EngineString>> made(kThreads);
    auto fill = [&made](int t) {
        for (int i = 0; i < kStrings; ++i)
            made[t].emplace_back(static_cast<std::size_t>(16 + (i * 37 + t * 11) % 481), static_cast<char>('a' + t));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(fill, t);
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    std::vector<std::vector<EngineString>> remade(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, &remade, t] {
            const int other = (t + 1) % kThreads;
            for (int i = 0; i < kStrings; ++i) {
                EngineString& text = made[other][static_cast<std::size_t>(i)];
                EXPECT_EQ(text.find_first_not_of(static_cast<char>('a' + other)), EngineString::npos);
                text = EngineString();
                remade[t].emplace_back(static_cast<std::size_t>(16 + (i * 53 + t) % 481), static_cast<char>('A' + t));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (const EngineString& text : remade[t])
            ASSERT_EQ(text.find_first_not_of(static_cast<char>('A' + t)), EngineString::npos);
    }
    EXPECT_GT(SmallBlockHeap::GetBytesInUse(), before);
    remade.clear();
    made.clear();
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), before);
    EXPECT_GE(SmallBlockHeap::GetPeakBytes(), SmallBlockHeap::GetBytesInUse());
}

TEST(StdAllocator, ShutdownReleasesTheRegionAndANewOneIsMadeOnDemand) {
    ASSERT_NE(Region(), nullptr);
    ShutdownSmallBlockHeap();
    EXPECT_EQ(SmallBlockHeap::GetRegion(), nullptr);
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), 0);
    EXPECT_EQ(SmallBlockHeap::GetPeakBytes(), 0);
    EngineString text(64, 'q');
    EXPECT_NE(SmallBlockHeap::GetRegion(), nullptr);
    EXPECT_TRUE(SmallBlockHeap::Contains(text.data()));
}
