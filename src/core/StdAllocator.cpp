#include "core/StdAllocator.h"

#include <cstdlib>

// Placeholder until the small-block heap lands: everything comes from the C heap.
namespace SmallBlockHeap {
void* Alloc(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void Free(void* block) { std::free(block); }
void* AllocLarge(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
} // namespace SmallBlockHeap
