#pragma once

#include "core/memory/Tlsf.h"

#include <cstddef>
#include <cstdint>

// A TLSF heap over a region the caller owns, with a running byte count: the heap's overhead
// plus, for each live block, its usable size + 16. Constructed empty; usable after Init.
//
// Free and Realloc take only live blocks this heap handed out: any other pointer (outside the
// region, inside a block, already freed) gets a console line on "Memory" and is ignored, so
// it cannot corrupt the heap or its count. To know its blocks the heap keeps one bit per 4
// bytes of region (a 32nd of its size) on the engine heap.
//
// No lock: its user serialises every call.
class TlsfHeap {
public:
    TlsfHeap() = default;
    ~TlsfHeap();
    TlsfHeap(const TlsfHeap&) = delete;
    TlsfHeap& operator=(const TlsfHeap&) = delete;

    // Builds the heap over [start, end), forgetting any earlier one. False (and the heap stays
    // unusable) when the region is too small or too large for TLSF, or its bitmap of live
    // blocks cannot be allocated.
    bool Init(int kind, void* regionStart, void* regionEnd);

    // Lengthens the region to newEnd (past its end; the caller owns the memory up to it): the
    // added bytes become free for blocks, and the usage is of the longer region. False (nothing
    // changed) when the heap is not set up, the region would grow by less than 16 bytes or past
    // what TLSF takes, or the longer live map cannot be allocated.
    bool Extend(void* newEnd);

    // Null when the heap is not set up or has no room.
    void* Alloc(std::size_t bytes);
    void* AllocAligned(std::size_t bytes, std::size_t alignment);
    // As tlsf_realloc; on failure the old block and the byte count stay as they were. Null,
    // with the console line, for a block that is not live.
    void* Realloc(void* block, std::size_t bytes);
    // Null is ignored.
    void Free(void* block);

    std::uint32_t GetUsedBytes() const { return mBytesInUse; }
    // The region's bytes; 0 before Init.
    std::uint32_t GetSize() const { return mSize; }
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
    static constexpr std::uint32_t kBytesPerLiveBit = 4; // TLSF's block alignment

    // True for a block handed out and not yet freed; logs and answers false otherwise.
    bool IsLiveBlock(const void* block, const char* operation) const;
    void SetLive(const void* block, bool live);
    // Adds a block just handed out to the count and the live bits; null passes through.
    void* TakeBlock(void* block);

    int mKind = -1;
    tlsf_t mHeap = nullptr;
    std::uint32_t mSize = 0;
    std::uint32_t mBytesInUse = 0;
    unsigned char* mpRegionStart = nullptr;
    unsigned char* mpRegionEnd = nullptr;
    unsigned char* mpLiveBits = nullptr;
};
