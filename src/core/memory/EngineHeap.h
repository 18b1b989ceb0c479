#pragma once

#include <cstddef>
#include <cstdint>

// The engine's front over the C runtime heap, for raw blocks. Safe from any thread: it adds no
// state of its own to the C runtime's.
class EngineHeap {
public:
    // Null on failure; callers decide what failing means for them.
    static void* Alloc(std::size_t bytes);
    // A block whose start is a multiple of alignment (a power of two, at least the size of a
    // pointer); released with Free. Null on failure.
    static void* AllocAligned(std::size_t bytes, std::size_t alignment);
    // C runtime realloc: null on failure with the old block untouched.
    static void* Realloc(void* block, std::size_t bytes);
    // Null is allowed.
    static void Free(void* block);
    // Usable bytes of a block from Alloc or Realloc (at least what was asked); 0 for null.
    static std::size_t GetSize(void* block);
    // The engine heap keeps no byte count: always 0, whatever the kind.
    static std::int32_t GetUsedBytes(int kind);
    // No limit: always -1 (read as 0xFFFFFFFF by unsigned callers), whatever the kind.
    static std::int32_t GetLimit(int kind);
};

void* EngineHeapAlloc(std::size_t bytes);
void EngineHeapFree(void* block);

// Out-of-line copy; overlapping ranges are copied as if through a temporary.
void MemCopy(void* destination, const void* source, std::size_t bytes);
