#pragma once

#include <cstddef>
#include <new>

// The engine's allocator for standard containers and String storage.
// char storage (String text) comes from the 2 MB small-block heap while it has room;
// every other element type comes from the engine heap. Releasing sends a block that lies
// inside the small-block region back to it and any other block to the engine heap.
namespace SmallBlockHeap {
// Small-block heap first, engine heap when it is full; null only when both fail.
void* Alloc(std::size_t bytes);
// Any block from Alloc, or from the engine heap; null is ignored.
void Free(void* block);
// Engine heap allocation used for non-char element storage.
void* AllocLarge(std::size_t bytes);
} // namespace SmallBlockHeap

template <class T> struct StdAllocator {
    using value_type = T;

    StdAllocator() noexcept = default;
    template <class U> StdAllocator(const StdAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* block = sizeof(T) == 1 ? SmallBlockHeap::Alloc(n) : SmallBlockHeap::AllocLarge(n * sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { SmallBlockHeap::Free(block); }

    template <class U> bool operator==(const StdAllocator<U>&) const noexcept { return true; }
};
