#pragma once

#include <cstddef>

// The storage of the memory pools' blocks: carved from large regions on large pages, so that
// the records a frame walks (controllers, mixers, joints, nodes, sets) share few
// address-translation entries however large the world grows. Blocks larger than a quarter of a
// region, and every block once the regions run out, come from the engine heap. Safe from any
// thread (one lock: blocks are made and dropped a pool block at a time, not per record).
namespace BlockArena {

// Bytes of one region.
inline constexpr std::size_t kRegionBytes = std::size_t{32} * 1024 * 1024;

// A block whose start is a multiple of alignment (a power of two); null on failure.
void* Alloc(std::size_t bytes, std::size_t alignment);
// A block from Alloc; null is ignored.
void Free(void* block);
// Whether the block lies in one of the regions (rather than on the engine heap).
bool IsInRegion(const void* block);
// Regions mapped now: one emptied region is kept for the next blocks, others are returned.
int GetRegionCount();

} // namespace BlockArena
