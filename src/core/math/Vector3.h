#pragma once

#include <cstdint>

// A 3-component single-precision vector; a plain value. The space is Y-up.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}

    // The six unit axes.
    static const Vector3 Up;
    static const Vector3 Down;
    static const Vector3 Left;
    static const Vector3 Right;
    static const Vector3 Forward;
    static const Vector3 Backward;

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }

    // Divides by the length; a vector shorter than 1e-20 is left as it is.
    void Normalize();

    // Codes of a vector inside the box [min, max], least significant field first. A component
    // outside the box is clamped to it; an empty axis (max not above min) codes as 0 and
    // unpacks to min.
    uint32_t Pack32(const Vector3& min, const Vector3& max) const; // x 10, y 11, z 11 bits
    uint32_t Pack24(const Vector3& min, const Vector3& max) const; // x 8, y 8, z 8 bits
    uint16_t Pack16(const Vector3& min, const Vector3& max) const; // x 5, y 6, z 5 bits
    void Unpack32(uint32_t code, const Vector3& min, const Vector3& max);
    void Unpack24(uint32_t code, const Vector3& min, const Vector3& max);
    void Unpack16(uint16_t code, const Vector3& min, const Vector3& max);
};

inline constexpr Vector3 Vector3::Up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::Down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::Left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::Backward{0.0f, 0.0f, -1.0f};

inline float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSquared(const Vector3& v) {
    return Dot(v, v);
}
float Length(const Vector3& v);
inline float DistanceSquared(const Vector3& a, const Vector3& b) {
    return LengthSquared(a - b);
}
float Distance(const Vector3& a, const Vector3& b);
