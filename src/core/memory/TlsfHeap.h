#pragma once

#include "core/memory/Tlsf.h"

#include <cstddef>
#include <cstdint>

// A TLSF heap over a region the caller owns, with a running byte count: the heap's overhead
// plus, for each live block, its usable size + 16. Constructed empty; usable after Init.
// No lock: its user serialises every call.
class TlsfHeap {
public:
    TlsfHeap() = default;
    TlsfHeap(const TlsfHeap&) = delete;
    TlsfHeap& operator=(const TlsfHeap&) = delete;

    // Builds the heap over [start, end). False (and the heap stays unusable) when the region is
    // too small or too large for TLSF.
    bool Init(int kind, void* regionStart, void* regionEnd);

    // Null when the heap is not set up or has no room.
    void* Alloc(std::size_t bytes);
    void* AllocAligned(std::size_t bytes, std::size_t alignment);
    // As tlsf_realloc; on failure the old block and the byte count stay as they were.
    void* Realloc(void* block, std::size_t bytes);
    // Null is ignored.
    void Free(void* block);

    std::uint32_t GetUsedBytes() const { return mBytesInUse; }
    // Bytes in use over the region's size; 0 before Init.
    float GetUsage() const;
    // start <= p < end.
    bool Contains(const void* p) const;
    std::size_t GetBlockSize(void* block) const { return tlsf_block_size(block); }
    int GetKind() const { return mKind; }
    // Walks every block.
    void Check() const;

private:
    static constexpr std::uint32_t kBlockAccountingExtra = 16;

    int mKind = -1;
    tlsf_t mHeap = nullptr;
    std::uint32_t mSize = 0;
    std::uint32_t mBytesInUse = 0;
    unsigned char* mpRegionStart = nullptr;
    unsigned char* mpRegionEnd = nullptr;
};
