#include "core/math/Sphere.h"

#include "core/math/MathUtil.h"

void Sphere::Merge(Sphere& out, const Sphere& other) const {
    if (mRadius == 0.0f) {
        out = other;
        return;
    }
    if (other.mRadius == 0.0f) {
        out = *this;
        return;
    }
    Vector3 center = (mCenter + other.mCenter) * 0.5f;
    float radius = Distance(mCenter, other.mCenter) * 0.5f + (mRadius > other.mRadius ? mRadius : other.mRadius);
    out = Sphere(center, radius);
}

bool Sphere::IntersectsCone(const Vector3& apex, const Vector3& axis, float length, float cosHalfAngle) const {
    Vector3 d = mCenter - apex;
    float r = mRadius;
    float dd = LengthSquared(d);
    if (dd > (r + length) * (r + length))
        return false;
    if (dd < r * r)
        return true;
    float along = Dot(d, axis);
    if (along < -r)
        return false;
    Vector3 across = d - axis * along;
    float acrossLength = Length(across);
    if (acrossLength >= 1e-20f)
        across /= acrossLength;
    else
        acrossLength = 0.0f;
    float sinHalfAngle = MathF::Sqrt(1.0f - cosHalfAngle * cosHalfAngle);
    if (acrossLength <= sinHalfAngle / cosHalfAngle * along)
        return true;
    // Nearest point of the cone's edge line in the plane of the axis and the centre.
    Vector3 edge = axis * cosHalfAngle + across * sinHalfAngle;
    float k = Clamp(Dot(d, edge), 0.0f, length);
    return LengthSquared(d - edge * k) < r * r;
}
