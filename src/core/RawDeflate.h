#pragma once

#include <cstdint>

// Compresses a whole buffer into a raw deflate stream (no zlib header, 15-bit window, memory
// level 8, default strategy) in one call that must finish: the form of archive directories
// and chunks. On success returns 0 (Z_OK) and stores the compressed length into
// *destinationLength, which holds the destination's capacity on entry. A destination too
// small for the whole stream gives -5 (Z_BUF_ERROR); other failures (a level outside -1..9)
// return zlib's own code. On failure *destinationLength is left as it was.
// Thread-safe.
int RawDeflate(void* destination, uint32_t* destinationLength, const void* source, uint32_t sourceLength, int level);

// The largest compressed size of sourceLength bytes at any level: a destination of this many
// bytes never gives -5.
uint32_t RawDeflateBound(uint32_t sourceLength);
