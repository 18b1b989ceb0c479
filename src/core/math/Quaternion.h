#pragma once

#include "core/math/Vector3.h"

#include <cmath>
#include <cstdint>

// A rotation as a quaternion: vector part x, y, z first, scalar part w last; (0, 0, 0, 1) is
// the identity. Products are Hamilton products and compose right to left: in p * q, q is
// applied first. A unit quaternion q rotates v as q v q^-1 (active rotation).
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}

    static const Quaternion Identity;

    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }
    Quaternion operator-() const { return {-x, -y, -z, -w}; }
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    // The inverse of a unit quaternion: (-x, -y, -z, w).
    Quaternion Conjugate() const { return {-x, -y, -z, w}; }

    // Scales to unit length; a length below 1e-20 makes it the identity.
    void Normalize() {
        // In double, as Length: the squares of a quaternion near the 1e-20 threshold underflow in
        // float. Stored rotations are normalised here, so its rounding is part of what files hold.
        const double dx = x, dy = y, dz = z, dw = w;
        const float len = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw));
        if (len < 1e-20f) {
            *this = Identity;
            return;
        }
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
    }

    // Spherical interpolation from this rotation to the target by t (not clamped, result not
    // renormalised); this quaternion is unchanged. out may alias neither operand.
    void Slerp(const Quaternion& target, float t, Quaternion& out) const;

    // Sets the rotation qZ(az) * qY(ay) * qX(ax) (X first, then Y, then Z), normalised.
    void SetEuler(float ax, float ay, float az);
    // Decomposes as qY(ay) * qZ(az) * qX(ax): the inverse of SetEuler only when ay or az is 0.
    void GetEuler(float& ax, float& ay, float& az) const;

    // angle = 2 acos(w); the axis is (1, 0, 0) for no rotation or a full turn.
    void GetAxisAngle(Vector3& axis, float& angle) const;

    // Exponential map: a rotation about v's direction by |v| radians.
    void SetRotationVector(const Vector3& v);
    // Logarithm map: the axis scaled by the angle; (0, 0, 0) when the vector part is below 0.001.
    void GetRotationVector(Vector3& out) const;

    // The rotation without roll turning Vector3::Forward onto a unit direction. A direction
    // whose length is not within 1e-6 of 1 leaves the quaternion unchanged.
    void SetDirection(const Vector3& direction);

    // Catmull-Rom spline through q1 (t = 0) and q2 (t = 1) built from slerps; t is clamped to
    // [0, 1] (NaN counts as 0). Its slerps run in float, within a few float steps of the exact
    // pyramid for unit controls (not Slerp's bits). out may alias none of the control rotations.
    static void CatmullRom(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3,
                           float t, Quaternion& out);

    // 32-bit code: sign bits of x, y, z (bits 0..2), w code (3..13), direction index on a grid
    // of 510 pitch rows (14..31). q and -q share a code. Leaves this quaternion normalised.
    uint32_t Compress32();
    void Decompress32(uint32_t code);
    // 64-bit code: sign bits of the input's x, y, z (0..2), whether w was negative (3), w code
    // (4..15), direction index on a grid of 65534 rows (16..47). Reproduces q itself, not -q.
    uint64_t Compress64() const;
    void Decompress64(uint64_t code);
};

inline constexpr Quaternion Quaternion::Identity{0.0f, 0.0f, 0.0f, 1.0f};

inline float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Slerp of the two rotations by t, as Quaternion::Slerp.
Quaternion Slerp(const Quaternion& from, const Quaternion& to, float t);

// Whether v * q (below) is for certain a vector of zeros, of either sign: v is zero and no
// component of q is NaN or so large that the rotation's products overflow. Adding such a vector
// changes no bit of a sum that started at +0 (no sum of floats gives -0 from +0), nor of a
// vector without zero or NaN components, so callers may skip the rotation.
inline bool RotatesToZero(const Vector3& v, const Quaternion& q) {
    constexpr float kLarge = 1e18f; // its square, doubled, is far below the float range
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && std::fabs(q.x) < kLarge && std::fabs(q.y) < kLarge &&
           std::fabs(q.z) < kLarge && std::fabs(q.w) < kLarge;
}

// Rotates v by q. q is not normalised first, so a non-unit quaternion also scales and skews.
inline Vector3 operator*(const Vector3& v, const Quaternion& q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {(1.0f - 2.0f * yy - 2.0f * zz) * v.x + (2.0f * xy - 2.0f * wz) * v.y + (2.0f * xz + 2.0f * wy) * v.z,
            (2.0f * xy + 2.0f * wz) * v.x + (1.0f - 2.0f * xx - 2.0f * zz) * v.y + (2.0f * yz - 2.0f * wx) * v.z,
            (2.0f * xz - 2.0f * wy) * v.x + (2.0f * yz + 2.0f * wx) * v.y + (1.0f - 2.0f * xx - 2.0f * yy) * v.z};
}
