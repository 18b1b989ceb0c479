#pragma once

#include <cstddef>

// Two-level segregated-fit allocator over one caller-supplied region: constant-time
// allocation and release, neighbouring free blocks merged at once.
//
// Every link inside the region is a 32-bit offset from the region's start, so the layout is
// the same on every build: a block header is the previous physical block's offset and a size
// word (bit 0: this block is free, bit 1: the previous one is free); the user pointer is the
// header + 8. Sizes are multiples of 4, at least 12, below 0x40000000. The control structure
// (3172 bytes) sits at the start of the region and a zero-size used block ends it.
//
// User pointers are 4-byte aligned only; callers that store 8-byte values use
// tlsf_memalign. A heap has no lock: its user serialises every call.

using tlsf_t = void*;

// Called for each physical block in address order: user pointer, usable size, used flag.
using tlsf_walker = void (*)(void* block, std::size_t size, int used, void* user);

// Builds a heap in memory (4-byte aligned). Regions whose usable part (bytes rounded down to 4,
// minus tlsf_overhead) is below 12 or above 0x40000000 bytes are refused with a message on
// standard output; null then.
tlsf_t tlsf_create(void* memory, std::size_t bytes);
// Nothing to release: the region belongs to the caller.
void tlsf_destroy(tlsf_t heap);

// Null for 0 bytes, for 0x40000000 bytes and more, and when no free block is large enough.
void* tlsf_malloc(tlsf_t heap, std::size_t bytes);
// As tlsf_malloc with the user pointer on alignment (a power of two); null for any other
// alignment.
void* tlsf_memalign(tlsf_t heap, std::size_t alignment, std::size_t bytes);
// Null block: tlsf_malloc. 0 bytes: frees the block, null. Grows or shrinks in place only into
// a free next neighbour; otherwise moves the block. On failure the result is null and the old
// block stays valid.
void* tlsf_realloc(tlsf_t heap, void* block, std::size_t bytes);
// Null and blocks already free are ignored.
void tlsf_free(tlsf_t heap, void* block);
// Lengthens the heap's region from bytes (what tlsf_create or the last tlsf_extend was given)
// to newBytes: the memory in between, which the caller owns, becomes one free block, merged
// with a free block that ended the region. False (nothing changed) for a null heap, growth of
// less than 16 bytes, or a region whose usable part would pass 0x40000000 bytes.
bool tlsf_extend(tlsf_t heap, std::size_t bytes, std::size_t newBytes);

// Usable bytes of the block; 0 for null.
std::size_t tlsf_block_size(void* block);
// Bytes of a region that no block can use: the control structure and two block headers (3180).
std::size_t tlsf_overhead();

// Visits every block in address order; without a walker each block is printed on standard
// output as "\t<pointer> used|free size: <hex>\n".
void tlsf_walk_heap(tlsf_t heap, tlsf_walker walker, void* user);
