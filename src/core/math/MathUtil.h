#pragma once

#include <cmath>
#include <cstdint>

// Scalar helpers and constants shared by the maths value types. All maths is single precision:
// transcendental functions are evaluated in double and rounded once to float when stored.

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// min(hi, max(value, lo)).
template <class T> T Clamp(const T& value, const T& lo, const T& hi) {
    const T& raised = value < lo ? lo : value;
    return hi < raised ? hi : raised;
}

template <class T> T Abs(const T& value) {
    return value < T(0) ? -value : value;
}

// True when the value, widened to double, is neither infinite nor NaN.
inline bool IsFinite(float value) {
    return std::isfinite(static_cast<double>(value));
}

inline float ToFloat(float value) {
    return value;
}

namespace MathF {
inline float Sqrt(float v) {
    return std::sqrt(v);
}
inline float Sin(float v) {
    return static_cast<float>(std::sin(static_cast<double>(v)));
}
inline float Cos(float v) {
    return static_cast<float>(std::cos(static_cast<double>(v)));
}
inline float Tan(float v) {
    return static_cast<float>(std::tan(static_cast<double>(v)));
}
inline float Acos(float v) {
    return static_cast<float>(std::acos(static_cast<double>(v)));
}
inline float Asin(float v) {
    return static_cast<float>(std::asin(static_cast<double>(v)));
}
inline float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Pow(float v, float e) {
    return static_cast<float>(std::pow(static_cast<double>(v), static_cast<double>(e)));
}

// Truncates towards zero into [0, maxCode]. NaN and negative values give 0, values at or above
// maxCode give maxCode: converting an out-of-range float to an integer is undefined, and a code
// that spills past its field would corrupt the fields beside it.
inline uint32_t TruncToCode(float v, uint32_t maxCode) {
    if (!(v > 0.0f))
        return 0;
    if (static_cast<double>(v) >= static_cast<double>(maxCode))
        return maxCode;
    return static_cast<uint32_t>(v);
}
} // namespace MathF
