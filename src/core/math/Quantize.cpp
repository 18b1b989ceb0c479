#include "core/math/Quantize.h"

#include <cmath>

namespace {

std::uint32_t MaskCode(std::int32_t bits) {
    if (bits <= 0)
        return 0;
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

} // namespace

float QuantizationMask(std::uint32_t bits) {
    return static_cast<float>(bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1ull);
}

float DequantizeRange(std::uint32_t code, std::int32_t bits, float lo, float hi) {
    const std::uint32_t mask = MaskCode(bits);
    if (code == mask)
        return hi;
    if (code == 0)
        return lo;
    const float value = lo + (hi - lo) * static_cast<float>(code) / static_cast<float>(mask);
    if (value < lo)
        return lo;
    return value > hi ? hi : value;
}

std::uint32_t QuantizeRange(float value, std::int32_t bits, float lo, float hi) {
    const std::uint32_t mask = MaskCode(bits);
    std::uint32_t code = 0;
    if (hi != lo) {
        const double guess = std::trunc(static_cast<double>((value - lo) / (hi - lo) * static_cast<float>(mask)));
        if (guess >= static_cast<double>(mask))
            code = mask;
        else if (guess > 0.0)
            code = static_cast<std::uint32_t>(guess);
    }
    if (code >= mask || !(DequantizeRange(code, bits, lo, hi) < value))
        return code;
    // The dequantised value never falls as the code grows: halve towards the smallest code that
    // reaches the value instead of counting up.
    std::uint32_t low = code;
    std::uint32_t high = mask;
    while (high - low > 1) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (DequantizeRange(mid, bits, lo, hi) < value)
            low = mid;
        else
            high = mid;
    }
    return high;
}

float DequantizeScale(std::uint32_t code, std::int32_t bits, float maximum) {
    const std::uint32_t mask = MaskCode(bits);
    if (code == mask)
        return maximum;
    if (code == 0)
        return 0.0f;
    const float scale = maximum * static_cast<float>(code) / static_cast<float>(mask);
    if (scale < 0.0f)
        return 0.0f;
    return scale > maximum ? maximum : scale;
}

std::uint32_t QuantizeScale(float value, std::int32_t bits, float maximum) {
    const std::uint32_t mask = MaskCode(bits);
    std::uint32_t code = 0;
    if (maximum != 0.0f) {
        const double guess = std::trunc(static_cast<double>(value / maximum * static_cast<float>(mask)));
        // NaN and negative values take code 0; the float product may exceed the mask.
        if (guess >= static_cast<double>(mask))
            code = mask;
        else if (guess > 0.0)
            code = static_cast<std::uint32_t>(guess);
    }
    if (code >= mask || !(DequantizeScale(code, bits, maximum) < value))
        return code;
    // The dequantised scale never falls as the code grows, so the smallest code that reaches the
    // value is found by halving rather than by counting up one at a time.
    std::uint32_t low = code; // below the value
    std::uint32_t high = mask;
    while (high - low > 1) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (DequantizeScale(mid, bits, maximum) < value)
            low = mid;
        else
            high = mid;
    }
    return high;
}

float DequantizeLinear(std::uint32_t code, std::uint32_t bits, float lo, float hi) {
    if (bits == 0)
        return lo;
    return lo + (hi - lo) * static_cast<float>(code) / QuantizationMask(bits);
}

float DequantizeSignedCode(std::uint32_t code, std::uint32_t width, float scale) {
    if (width == 0)
        return 0.0f;
    return -scale + 2.0f * scale * static_cast<float>(code) / QuantizationMask(width);
}
