#pragma once

#include "meta/MetaOperation.h"

// Operations eMetaOpEquivalence (user data: Meta::Equivalence) and eMetaOpObjectState (user
// data: Meta::ObjectState) of the intrinsic types: what makes two values the same, and what a value
// adds to a checksum. Both return 1.
namespace Intrinsic {

// For T = bool, char, unsigned char, short, unsigned short, int, long32, ulong32, float, double
// and Symbol: the values' bit patterns (so a float -0.0 differs from 0.0, and a NaN equals the
// same NaN); for String and DebugString: the texts.
template <class T>
MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);

// The running CRC-32 continued over the value's little-endian bytes (1, 2, 4 or 8 of them), for
// T = bool, char, unsigned char, short, unsigned short, int, long32, ulong32, float,
// std::uint64_t and double; over the text's bytes for String and DebugString (an empty text
// leaves the CRC as it was).
template <class T>
MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);

} // namespace Intrinsic
