#include "core/math/Vector3.h"

#include "core/math/CompactEncoding.h"
#include "core/math/MathUtil.h"

#include <cmath>

// The sum of squares in double keeps the 1e-20 length thresholds meaningful: in float the
// squares of such short vectors underflow.
float Length(const Vector3& v) {
    double x = v.x, y = v.y, z = v.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float Distance(const Vector3& a, const Vector3& b) {
    return Length(a - b);
}

void Vector3::Normalize() {
    float len = Length(*this);
    if (len >= 1e-20f)
        *this /= len;
}

uint32_t Vector3::Pack32(const Vector3& min, const Vector3& max) const {
    return PackField(x, min.x, max.x, 10) | PackField(y, min.y, max.y, 11) << 10 | PackField(z, min.z, max.z, 11) << 21;
}

uint32_t Vector3::Pack24(const Vector3& min, const Vector3& max) const {
    return PackField(x, min.x, max.x, 8) | PackField(y, min.y, max.y, 8) << 8 | PackField(z, min.z, max.z, 8) << 16;
}

uint16_t Vector3::Pack16(const Vector3& min, const Vector3& max) const {
    return static_cast<uint16_t>(PackField(x, min.x, max.x, 5) | PackField(y, min.y, max.y, 6) << 5 |
                                 PackField(z, min.z, max.z, 5) << 11);
}

void Vector3::Unpack32(uint32_t code, const Vector3& min, const Vector3& max) {
    x = UnpackField(code, min.x, max.x, 10);
    y = UnpackField(code >> 10, min.y, max.y, 11);
    z = UnpackField(code >> 21, min.z, max.z, 11);
}

void Vector3::Unpack24(uint32_t code, const Vector3& min, const Vector3& max) {
    x = UnpackField(code, min.x, max.x, 8);
    y = UnpackField(code >> 8, min.y, max.y, 8);
    z = UnpackField(code >> 16, min.z, max.z, 8);
}

void Vector3::Unpack16(uint16_t code, const Vector3& min, const Vector3& max) {
    x = UnpackField(code, min.x, max.x, 5);
    y = UnpackField(code >> 5u, min.y, max.y, 6);
    z = UnpackField(code >> 11u, min.z, max.z, 5);
}
