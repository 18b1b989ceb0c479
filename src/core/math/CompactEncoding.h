#pragma once

#include <cstdint>

// Fixed-width codes of ranged floats. Every float-to-integer conversion truncates towards zero.

// Code of a value in [lo, hi] on 2^bits - 1 steps (bits 1..32; lo and hi may come in either
// order). The value is clamped to the range first; infinities and NaN give 0.
uint32_t QuantizeToBits(float value, uint32_t bits, float lo, float hi);

// The value of a code from QuantizeToBits; bits of the code above the field are ignored and
// the result is clamped to the range. A field of 0 bits gives lo.
float DequantizeFromBits(uint32_t code, uint32_t bits, float lo, float hi);

// A 16-bit two's-complement fixed-point number with the given count of fraction bits (0..31).
float Fixed16ToFloat(uint16_t bits, int fractionBits);

// One field of a vector packed inside a box: trunc((v - min) / (max - min) * (2^bits - 1)),
// 0 when max - min is not positive, clamped to the field so it cannot spill into the next one.
uint32_t PackField(float value, float min, float max, uint32_t bits);
// min + (max - min) * (field / (2^bits - 1)), the field being the low bits of the code.
float UnpackField(uint32_t code, float min, float max, uint32_t bits);
