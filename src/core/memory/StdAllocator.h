#pragma once

#include "core/memory/EngineHeap.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>

// The small-block heap: a 2 MB TLSF region, made on first use, that serves String storage.
// Strings may be made and released on any thread. Blocks of up to 512 bytes come from spans,
// 32 KB pieces of the region each carved by one thread into blocks of its size classes, so the
// blocks of two threads never share a cache line; such a block is found again from its address
// and the size its release is given, without a header, and one released by another thread goes
// back to the thread that carved it through a lock-free list. A thread that ends gives back its
// spans whose blocks are all free. Spans and larger blocks come from TLSF, which is guarded by
// one mutex that no allocation or release waits for: when another thread holds it, a request is
// served by the engine heap and a released block is freed later.
namespace SmallBlockHeap {

inline constexpr std::size_t kRegionBytes = 0x200000;

// A block from the small-block heap, or from the engine heap (without accounting) when the
// heap is full, the request too large for it, its region could not be had, or another thread
// holds its lock. Null only when both fail.
void* Alloc(std::size_t bytes);
// A block inside the region goes back to the small-block heap, any other to the engine heap;
// null is ignored. bytes must be what the block was asked for with: it names the block's size
// class.
void Free(void* block, std::size_t bytes);
// Engine-heap storage, for elements that are not char.
inline void* AllocLarge(std::size_t bytes) {
    return EngineHeap::Alloc(bytes);
}

// The usable bytes of a live region block asked for with bytes; 0 for a block outside the region.
std::size_t GetUsableSize(const void* block, std::size_t bytes);
// region <= p < region + kRegionBytes; false while there is no region.
bool Contains(const void* p);
// The region's start; null until the first allocation.
const void* GetRegion();
// Sum of the usable sizes of the live small-heap blocks (free blocks of a thread's spans are not
// live), exact once no other thread is making or releasing strings.
std::int32_t GetBytesInUse();
// The largest sum of the usable sizes of the blocks TLSF handed out directly and of the blocks
// carved from spans, free or not; never below GetBytesInUse.
std::int32_t GetPeakBytes();
// Bytes of the region held as threads' spans.
std::int32_t GetSpanBytes();

} // namespace SmallBlockHeap

// Destroys the small-block heap and frees its region. Every block taken from it must be gone
// first: one released afterwards would be handed to the engine heap. Other threads drop their
// spans of the old region on their next use. Nothing in the engine
// calls it; the region normally lives until the process ends.
void ShutdownSmallBlockHeap();

// The engine's allocator for String and for standard containers. char storage comes from the
// small-block heap; other element types from the engine heap. Releasing sends a block inside
// the small-block region back to it and any other block to the engine heap; as with every
// standard allocator, n must be the count the block was allocated with. Failure throws
// std::bad_alloc, as standard containers expect.
template <class T> struct StdAllocator {
    using value_type = T;

    StdAllocator() noexcept = default;
    template <class U> StdAllocator(const StdAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t), "the engine heap does not over-align");
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        std::size_t bytes = n == 0 ? 1 : n * sizeof(T);
        void* block;
        if constexpr (std::is_same_v<T, char>)
            block = SmallBlockHeap::Alloc(bytes);
        else
            block = EngineHeap::Alloc(bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t n) noexcept { SmallBlockHeap::Free(block, n == 0 ? 1 : n * sizeof(T)); }

    template <class U> bool operator==(const StdAllocator<U>&) const noexcept { return true; }
};
