#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

inline ::testing::AssertionResult VectorNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

inline ::testing::AssertionResult QuaternionNear(const Quaternion& actual, const Quaternion& expected,
                                                 float tolerance) {
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance && std::abs(actual.w - expected.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// The same rotation: q or -q.
inline ::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected, float tolerance) {
    if (QuaternionNear(actual, expected, tolerance) || QuaternionNear(actual, -expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not the rotation " << expected;
}

// Bit-for-bit equality of two floats, so that rounding differences are not hidden.
inline ::testing::AssertionResult SameBits(float actual, float expected) {
    if (std::bit_cast<uint32_t>(actual) == std::bit_cast<uint32_t>(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " (0x" << std::hex << std::bit_cast<uint32_t>(actual)
                                         << ") differs from " << expected << " (0x" << std::bit_cast<uint32_t>(expected)
                                         << ")";
}

// A rotation of the given angle (radians) about a unit axis.
Quaternion AxisAngle(const Vector3& axis, float angle);
