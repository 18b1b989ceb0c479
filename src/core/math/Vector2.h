#pragma once

#include <cstdint>

// A 2-component single-precision vector; a plain value.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float vx, float vy) : x(vx), y(vy) {}

    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
    Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }

    // Codes of a vector inside the box [min, max]: x in bits 0..15, y in bits 16..31. A component
    // outside the box is clamped to it; an empty axis (max not above min) codes as 0.
    uint32_t Pack32(const Vector2& min, const Vector2& max) const;
    void Unpack32(uint32_t code, const Vector2& min, const Vector2& max);
};

inline float Dot(const Vector2& a, const Vector2& b) {
    return a.x * b.x + a.y * b.y;
}
