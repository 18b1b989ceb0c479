#include "core/memory/StdAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using EngineString = std::basic_string<char, std::char_traits<char>, StdAllocator<char>>;

// Makes sure the region exists and returns its start.
const unsigned char* Region() {
    StdAllocator<char> allocator;
    allocator.deallocate(allocator.allocate(1), 1);
    return static_cast<const unsigned char*>(SmallBlockHeap::GetRegion());
}

// The 64-byte lines a block covers.
void AddLines(std::set<std::uintptr_t>& lines, const void* block, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    for (std::uintptr_t line = start / 64; line <= (start + bytes - 1) / 64; ++line)
        lines.insert(line);
}

// Spins until count threads have arrived.
void Meet(std::atomic<int>& arrived, int count) {
    arrived.fetch_add(1);
    while (arrived.load() < count)
        std::this_thread::yield();
}

} // namespace

TEST(StdAllocator, StringStorageComesFromTheSmallBlockHeapWithAccounting) {
    ASSERT_NE(Region(), nullptr);
    const std::int32_t before = SmallBlockHeap::GetBytesInUse();
    {
        EngineString text(100, 'x');
        EXPECT_TRUE(SmallBlockHeap::Contains(text.data()));
        EXPECT_EQ(SmallBlockHeap::GetBytesInUse(),
                  before + static_cast<std::int32_t>(SmallBlockHeap::GetUsableSize(text.data(), text.capacity() + 1)));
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
    std::map<char*, std::size_t> blocks; // block -> bytes asked for
    char* last = nullptr;
    for (;;) {
        char* block = allocator.allocate(4096);
        if (!SmallBlockHeap::Contains(block)) {
            allocator.deallocate(block, 4096);
            break;
        }
        blocks[block] = 4096;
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
            blocks[block] = bytes;
            if (block > last)
                last = block;
        }
    }
    ASSERT_NE(last, nullptr);
    // The highest block ends where the size word of the end marker begins.
    const std::size_t lastSize = SmallBlockHeap::GetUsableSize(last, blocks[last]);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(last) + lastSize, region + 0x200000 - 4);
    const std::int32_t full = SmallBlockHeap::GetBytesInUse();
    allocator.deallocate(last, blocks[last]);
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), full - static_cast<std::int32_t>(lastSize));
    for (const auto& [block, bytes] : blocks) {
        if (block != last)
            allocator.deallocate(block, bytes);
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
    // making more: each block goes back to the thread that made it and serves that thread's
    // next requests, and every string keeps its own bytes.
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
                EngineString().swap(text); // releases its block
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

TEST(StdAllocator, EveryRequestSizeGetsA16ByteAlignedBlockOfItsClass) {
    ASSERT_NE(Region(), nullptr);
    StdAllocator<char> allocator;
    // Requests at and beside the edges of the classes, and the usable size each gets.
    const std::pair<std::size_t, std::size_t> edges[] = {{1, 16},    {16, 16},   {17, 32},   {64, 64},   {65, 80},
                                                         {128, 128}, {129, 160}, {257, 320}, {449, 512}, {512, 512}};
    for (const auto& [bytes, usable] : edges) {
        SCOPED_TRACE(bytes);
        char* block = allocator.allocate(bytes);
        EXPECT_TRUE(SmallBlockHeap::Contains(block));
        EXPECT_EQ(SmallBlockHeap::GetUsableSize(block, bytes), usable);
        allocator.deallocate(block, bytes);
    }
    // Every size, all alive at once, so no two blocks overlap.
    std::map<char*, std::size_t> blocks;
    for (std::size_t bytes = 1; bytes <= 512; ++bytes) {
        char* block = allocator.allocate(bytes);
        ASSERT_TRUE(SmallBlockHeap::Contains(block)) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << bytes;
        EXPECT_GE(SmallBlockHeap::GetUsableSize(block, bytes), bytes);
        std::memset(block, static_cast<int>(bytes & 0xFF), bytes);
        blocks[block] = bytes;
    }
    char* previousEnd = nullptr;
    for (const auto& [block, bytes] : blocks) {
        EXPECT_GE(block, previousEnd);
        previousEnd = block + SmallBlockHeap::GetUsableSize(block, bytes);
        EXPECT_EQ(block[0], static_cast<char>(bytes & 0xFF));
        EXPECT_EQ(block[bytes - 1], static_cast<char>(bytes & 0xFF));
    }
    for (const auto& [block, bytes] : blocks)
        allocator.deallocate(block, bytes);
}

TEST(StdAllocator, BlocksOfTwoThreadsNeverShareACacheLine) {
    ASSERT_NE(Region(), nullptr);
    // Both threads make strings of many sizes at the same time and keep them; a string each
    // thread releases now and then lets the other's next requests look for reuse.
    std::set<std::uintptr_t> lines[2];
    std::vector<EngineString> kept[2];
    std::atomic<int> arrived{0}, done{0};
    auto make = [&](int t) {
        Meet(arrived, 2);
        for (int i = 0; i < 1000; ++i) { // about a quarter of the region together
            kept[t].emplace_back(static_cast<std::size_t>(16 + (i * 37 + t * 101) % 481), 'a');
            if (i % 5 == 4)
                EngineString().swap(kept[t][static_cast<std::size_t>(i) / 2]); // releases its block
        }
        // Neither thread ends before the other is done: a thread starting late takes over the
        // record of one that ended, and rightly carves on beside the strings it left.
        Meet(done, 2);
        for (const EngineString& text : kept[t]) {
            if (SmallBlockHeap::Contains(text.data()))
                AddLines(lines[t], text.data(), SmallBlockHeap::GetUsableSize(text.data(), text.capacity() + 1));
        }
    };
    std::thread first(make, 0);
    std::thread second(make, 1);
    first.join();
    second.join();
    ASSERT_GT(lines[0].size(), 500u);
    ASSERT_GT(lines[1].size(), 500u);
    std::vector<std::uintptr_t> shared;
    std::set_intersection(lines[0].begin(), lines[0].end(), lines[1].begin(), lines[1].end(),
                          std::back_inserter(shared));
    EXPECT_TRUE(shared.empty()) << shared.size() << " lines hold blocks of both threads";
}

TEST(StdAllocator, BlockReleasedOnAnotherThreadGoesBackToTheThreadThatMadeIt) {
    ASSERT_NE(Region(), nullptr);
    const std::int32_t before = SmallBlockHeap::GetBytesInUse();
    StdAllocator<char> allocator;
    constexpr std::size_t kBytes = 500;
    char* given = nullptr;
    char* otherThreadsNext = nullptr;
    bool reused = false;
    std::thread owner([&] {
        given = allocator.allocate(kBytes);
        std::thread other([&] {
            allocator.deallocate(given, kBytes);
            otherThreadsNext = allocator.allocate(kBytes); // from its own spans, not the block it freed
        });
        other.join();
        // The owner's free blocks of the class run out, then its next request finds the block.
        std::vector<char*> taken;
        for (int i = 0; i < 5000 && !reused; ++i) {
            taken.push_back(allocator.allocate(kBytes));
            reused = taken.back() == given;
        }
        for (char* block : taken)
            allocator.deallocate(block, kBytes);
    });
    owner.join();
    EXPECT_TRUE(reused);
    EXPECT_NE(otherThreadsNext, given);
    allocator.deallocate(otherThreadsNext, kBytes);
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), before);
}

TEST(StdAllocator, ThreadThatEndsGivesBackItsSpans) {
    ASSERT_NE(Region(), nullptr);
    const std::int32_t spansBefore = SmallBlockHeap::GetSpanBytes();
    const std::int32_t inUseBefore = SmallBlockHeap::GetBytesInUse();
    // All its strings released: every span it took goes back as it ends.
    std::int32_t spansWhileMaking = 0;
    std::thread maker([&] {
        std::vector<EngineString> texts;
        for (int i = 0; i < 400; ++i)
            texts.emplace_back(static_cast<std::size_t>(200 + i % 300), 'm'); // well over one span
        spansWhileMaking = SmallBlockHeap::GetSpanBytes();
    });
    maker.join();
    EXPECT_GT(spansWhileMaking, spansBefore);
    EXPECT_LE(SmallBlockHeap::GetSpanBytes(), spansBefore);
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), inUseBefore);

    // A string that outlives its thread keeps its span until it is released.
    const std::int32_t spansBeforeKeeper = SmallBlockHeap::GetSpanBytes();
    EngineString kept;
    std::thread keeper([&kept] { kept = EngineString(300, 'k'); });
    keeper.join();
    ASSERT_TRUE(SmallBlockHeap::Contains(kept.data()));
    EXPECT_GT(SmallBlockHeap::GetSpanBytes(), spansBeforeKeeper);
    EXPECT_EQ(kept.find_first_not_of('k'), EngineString::npos);
    EngineString().swap(kept); // releases its block
    EXPECT_LE(SmallBlockHeap::GetSpanBytes(), spansBeforeKeeper);
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), inUseBefore);
}

TEST(StdAllocator, StringsMadeOnOneThreadAndReleasedOnAnotherKeepTheirBytes) {
    // Each thread makes strings and hands them to the next thread in a ring, which checks and
    // releases them while making its own: every block goes back to its maker from elsewhere.
    ASSERT_NE(Region(), nullptr);
    const std::int32_t before = SmallBlockHeap::GetBytesInUse();
    constexpr int kThreads = 4;
    constexpr int kStrings = 3000;
    struct Inbox {
        std::mutex mMutex;
        std::deque<EngineString> mTexts;
    };
    Inbox inboxes[kThreads];
    std::atomic<int> finished{0};
    auto run = [&](int t) {
        Inbox& out = inboxes[(t + 1) % kThreads];
        Inbox& in = inboxes[t];
        const char mine = static_cast<char>('a' + t);
        const char theirs = static_cast<char>('a' + (t + kThreads - 1) % kThreads);
        auto check = [&in, theirs] {
            std::deque<EngineString> taken;
            {
                std::lock_guard<std::mutex> lock(in.mMutex);
                taken.swap(in.mTexts);
            }
            for (const EngineString& text : taken)
                EXPECT_EQ(text.find_first_not_of(theirs), EngineString::npos);
        };
        for (int i = 0; i < kStrings; ++i) {
            EngineString text(static_cast<std::size_t>(16 + (i * 53 + t * 7) % 481), mine);
            {
                std::lock_guard<std::mutex> lock(out.mMutex);
                out.mTexts.push_back(std::move(text));
            }
            if (i % 16 == 0)
                check();
        }
        finished.fetch_add(1);
        while (finished.load() < kThreads)
            check();
        check();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(run, t);
    for (std::thread& thread : threads)
        thread.join();
    for (Inbox& inbox : inboxes)
        EXPECT_TRUE(inbox.mTexts.empty());
    EXPECT_EQ(SmallBlockHeap::GetBytesInUse(), before);
}
