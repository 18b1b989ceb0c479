#pragma once

#include <cstdint>

// Inflates a raw deflate stream (no zlib header, 15-bit window) in one call that must finish.
// On success returns 0 (Z_OK) and stores the produced length into *destinationLength, which
// holds the destination's capacity on entry. A damaged stream, one that needs a dictionary, or
// one whose input runs out before its end gives -3 (Z_DATA_ERROR); a destination too small for
// the whole stream gives -5 (Z_BUF_ERROR); -4 (Z_MEM_ERROR) when the thread's decompressor
// cannot be made. On failure the destination holds whatever was produced and
// *destinationLength is left as it was. Bytes after the stream's end are ignored.
// Thread-safe: each thread inflates with a decompressor of its own, made on its first call.
int RawInflate(void* destination, uint32_t* destinationLength, const void* source, uint32_t sourceLength);
