#pragma once

// Range quantisers of the stored key and vertex streams: a code of a given number of bits stands
// for a value in a range. One set for every reader and writer, so a stream's writer and its
// reader cannot round differently. Bits are 0 to 32 unless said otherwise. Any thread.

#include <cstdint>

// 2^bits - 1 as the float every dequantiser divides by.
float QuantizationMask(std::uint32_t bits);

// A run scale: hi for the all-ones code (so 0 bits give hi), lo for code 0, else
// lo + (hi - lo) x code / (2^bits - 1) within [lo, hi].
float DequantizeRange(std::uint32_t code, std::int32_t bits, float lo, float hi);
// The smallest code whose DequantizeRange is not below value (all ones above hi; 0 when hi
// equals lo).
std::uint32_t QuantizeRange(float value, std::int32_t bits, float lo, float hi);

// A block scale: maximum for the all-ones code (so 0 bits give maximum itself), 0 for code 0,
// else maximum * code / (2^bits - 1) within [0, maximum].
float DequantizeScale(std::uint32_t code, std::int32_t bits, float maximum);
// The smallest code whose DequantizeScale is not below value (the all-ones code for values above
// maximum, 0 for values at or below 0 and for maximum 0).
std::uint32_t QuantizeScale(float value, std::int32_t bits, float maximum);

// lo + (hi - lo) x code / (2^bits - 1), not clamped; lo for 0 bits.
float DequantizeLinear(std::uint32_t code, std::uint32_t bits, float lo, float hi);

// A signed difference: -scale + 2 * scale * code / (2^width - 1); 0 for width 0.
float DequantizeSignedCode(std::uint32_t code, std::uint32_t width, float scale);
