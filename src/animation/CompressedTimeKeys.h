#pragma once

#include "animation/PackedBits.h"

// The key-time track of a compressed key class: the packed times of its keys, apart from their
// values. A copy holds its own copy of owned bits (PackedBits).
class CompressedTimeKeys {
public:
    PackedBits mBits;
};
