#include "core/memory/EngineHeap.h"
#include "core/memory/IZ4Allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(EngineHeap, ReallocKeepsContentAndGetSizeCoversTheRequest) {
    auto* block = static_cast<char*>(EngineHeap::Alloc(10));
    ASSERT_NE(block, nullptr);
    EXPECT_GE(EngineHeap::GetSize(block), 10u);
    std::memcpy(block, "abcdefghij", 10);
    block = static_cast<char*>(EngineHeap::Realloc(block, 5000));
    ASSERT_NE(block, nullptr);
    EXPECT_GE(EngineHeap::GetSize(block), 5000u);
    EXPECT_EQ(std::string(block, 10), "abcdefghij");
    EngineHeapFree(block);
    EngineHeap::Free(nullptr);
    EXPECT_EQ(EngineHeap::GetSize(nullptr), 0u);
}

TEST(EngineHeap, LimitReadsAsNoLimitWhenUnsigned) {
    EXPECT_EQ(static_cast<std::uint32_t>(EngineHeap::GetLimit(7)), 0xFFFFFFFFu);
    EXPECT_EQ(EngineHeap::GetUsedBytes(7), 0);
}

TEST(MemCopy, CopiesOverlappingRangesInBothDirections) {
    char forward[] = "0123456789";
    MemCopy(forward + 2, forward, 6);
    EXPECT_STREQ(forward, "0101234589");
    char backward[] = "0123456789";
    MemCopy(backward, backward + 2, 6);
    EXPECT_STREQ(backward, "2345676789");
    MemCopy(nullptr, nullptr, 0);
}

TEST(IZ4Allocator, HeapPolicyGivesBlocksAndNullPolicyGivesNone) {
    Z4HeapAllocator heap;
    Z4NullAllocator none;
    IZ4Allocator* heapPolicy = &heap;
    IZ4Allocator* nullPolicy = &none;
    void* block = heapPolicy->Allocate(64);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(EngineHeap::GetSize(block), 64u);
    std::memset(block, 0, 64);
    heapPolicy->Free(block);
    EXPECT_EQ(nullPolicy->Allocate(64), nullptr);
    nullPolicy->Free(nullptr);
}
