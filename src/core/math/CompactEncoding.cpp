#include "core/math/CompactEncoding.h"

#include "core/math/MathUtil.h"

#include <utility>

namespace {
uint32_t MaxCode(uint32_t bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}
} // namespace

uint32_t QuantizeToBits(float value, uint32_t bits, float lo, float hi) {
    uint32_t maxCode = MaxCode(bits);
    if (!IsFinite(value))
        return 0;
    if (hi < lo)
        std::swap(lo, hi);
    value = Clamp(value, lo, hi);
    float t = hi == lo ? 0.0f : (value - lo) / (hi - lo);
    // The float product can round above maxCode when bits exceeds 24.
    return MathF::TruncToCode(t * static_cast<float>(maxCode), maxCode);
}

float DequantizeFromBits(uint32_t code, uint32_t bits, float lo, float hi) {
    if (hi < lo)
        std::swap(lo, hi);
    uint32_t mask = MaxCode(bits);
    if (mask == 0)
        return lo;
    double step = static_cast<double>(code & mask) / static_cast<double>(mask);
    float v = static_cast<float>(static_cast<double>(lo) + static_cast<double>(hi - lo) * step);
    return Clamp(v, lo, hi);
}

float Fixed16ToFloat(uint16_t bits, int fractionBits) {
    fractionBits = Clamp(fractionBits, 0, 31);
    bool negative = (bits & 0x8000u) != 0;
    uint32_t magnitude = negative ? ((bits - 1u) ^ 0xFFFFu) & 0xFFFFu : bits;
    uint32_t one = 1u << fractionBits;
    float value = static_cast<float>(magnitude >> fractionBits) +
                  static_cast<float>(magnitude & (one - 1u)) / static_cast<float>(one);
    return negative ? -value : value;
}

uint32_t PackField(float value, float min, float max, uint32_t bits) {
    uint32_t maxCode = MaxCode(bits);
    float range = max - min;
    float t = range > 0.0f ? (value - min) / range : 0.0f;
    return MathF::TruncToCode(t * static_cast<float>(maxCode), maxCode);
}

float UnpackField(uint32_t code, float min, float max, uint32_t bits) {
    uint32_t maxCode = MaxCode(bits);
    float field = static_cast<float>(code & maxCode);
    return min + (max - min) * (field / static_cast<float>(maxCode));
}
