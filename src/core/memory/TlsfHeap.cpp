#include "core/memory/TlsfHeap.h"

#include <cstdint>

bool TlsfHeap::Init(int kind, void* regionStart, void* regionEnd) {
    auto* start = static_cast<unsigned char*>(regionStart);
    auto* end = static_cast<unsigned char*>(regionEnd);
    mKind = kind;
    mHeap = nullptr;
    mSize = 0;
    mBytesInUse = 0;
    mpRegionStart = start;
    mpRegionEnd = end;
    if (start == nullptr || end <= start)
        return false;
    mHeap = tlsf_create(start, static_cast<std::size_t>(end - start));
    if (mHeap == nullptr)
        return false;
    // tlsf_create accepts at most 1 GB plus its overhead, so the size fits.
    mSize = static_cast<std::uint32_t>(end - start);
    mBytesInUse = static_cast<std::uint32_t>(tlsf_overhead());
    return true;
}

void* TlsfHeap::Alloc(std::size_t bytes) {
    if (mHeap == nullptr)
        return nullptr;
    void* block = tlsf_malloc(mHeap, bytes);
    if (block != nullptr)
        mBytesInUse += static_cast<std::uint32_t>(tlsf_block_size(block)) + kBlockAccountingExtra;
    return block;
}

void* TlsfHeap::AllocAligned(std::size_t bytes, std::size_t alignment) {
    if (mHeap == nullptr)
        return nullptr;
    void* block = tlsf_memalign(mHeap, alignment, bytes);
    if (block != nullptr)
        mBytesInUse += static_cast<std::uint32_t>(tlsf_block_size(block)) + kBlockAccountingExtra;
    return block;
}

void* TlsfHeap::Realloc(void* block, std::size_t bytes) {
    if (mHeap == nullptr)
        return nullptr;
    std::uint32_t oldBytes =
        block == nullptr ? 0 : static_cast<std::uint32_t>(tlsf_block_size(block)) + kBlockAccountingExtra;
    void* result = tlsf_realloc(mHeap, block, bytes);
    bool freed = block != nullptr && bytes == 0;
    if (result == nullptr && !freed)
        return nullptr;
    std::uint32_t newBytes =
        result == nullptr ? 0 : static_cast<std::uint32_t>(tlsf_block_size(result)) + kBlockAccountingExtra;
    mBytesInUse = mBytesInUse - oldBytes + newBytes;
    return result;
}

void TlsfHeap::Free(void* block) {
    if (mHeap == nullptr || block == nullptr)
        return;
    mBytesInUse -= static_cast<std::uint32_t>(tlsf_block_size(block)) + kBlockAccountingExtra;
    tlsf_free(mHeap, block);
}

float TlsfHeap::GetUsage() const {
    if (mSize == 0)
        return 0.0f;
    return static_cast<float>(mBytesInUse) / static_cast<float>(mSize);
}

bool TlsfHeap::Contains(const void* p) const {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    return address >= reinterpret_cast<std::uintptr_t>(mpRegionStart) &&
           address < reinterpret_cast<std::uintptr_t>(mpRegionEnd);
}

void TlsfHeap::Check() const {
    if (mHeap != nullptr)
        tlsf_walk_heap(
            mHeap, [](void*, std::size_t, int, void*) {}, nullptr);
}
