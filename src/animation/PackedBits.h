#pragma once

#include "files/BitBuffer.h"

// A BitBuffer that copies as a value, for the packed key streams of compressed animated values:
// a copy of owned bits owns a copy of its own, a copy of borrowed bits (the animation's data
// buffer) borrows the same bytes, read-only. So no two buffers ever own one block of bits.
// The copy keeps the source's size, position and failure.
class PackedBits : public BitBuffer {
public:
    PackedBits() = default;
    PackedBits(const PackedBits& other) : BitBuffer() { CopyFrom(other); }
    PackedBits& operator=(const PackedBits& other) {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    // False, with this buffer empty and failed, when owned bits cannot be given memory.
    bool CopyFrom(const BitBuffer& other);
};
