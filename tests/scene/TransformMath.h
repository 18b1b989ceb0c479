#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

// Quaternion maths in double, written out independently of the engine's own: the Hamilton
// product and the rotation q v q*.
struct QuatD {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};
inline QuatD ToD(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline QuatD Mul(const QuatD& a, const QuatD& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline QuatD Conj(const QuatD& q) {
    return {-q.x, -q.y, -q.z, q.w};
}
struct VecD {
    double x = 0.0, y = 0.0, z = 0.0;
};
inline VecD ToD(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline VecD Rotate(const QuatD& q, const VecD& v) {
    const QuatD r = Mul(Mul(q, QuatD{v.x, v.y, v.z, 0.0}), Conj(q));
    return {r.x, r.y, r.z};
}
inline VecD Add(const VecD& a, const VecD& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
// A unit rotation of the angle (radians) about the axis.
inline Quaternion AxisAngle(Vector3 axis, double angle) {
    const double length = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    const double s = std::sin(angle / 2.0) / length;
    return Quaternion(static_cast<float>(axis.x * s), static_cast<float>(axis.y * s), static_cast<float>(axis.z * s),
                      static_cast<float>(std::cos(angle / 2.0)));
}

inline void ExpectNear(const Vector3& actual, const VecD& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
// q and -q are the same rotation.
inline void ExpectSameRotation(const Quaternion& actual, const QuatD& expected, double tolerance) {
    const double sign =
        actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(actual.x, sign * expected.x, tolerance);
    EXPECT_NEAR(actual.y, sign * expected.y, tolerance);
    EXPECT_NEAR(actual.z, sign * expected.z, tolerance);
    EXPECT_NEAR(actual.w, sign * expected.w, tolerance);
}
