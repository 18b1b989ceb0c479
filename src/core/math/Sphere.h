#pragma once

#include "core/math/Vector3.h"

// A bounding sphere; a radius of 0 marks a sphere not yet set for Merge.
struct Sphere {
    Vector3 mCenter;
    float mRadius = 0.0f;

    constexpr Sphere() = default;
    constexpr Sphere(const Vector3& center, float radius) : mCenter(center), mRadius(radius) {}

    // A sphere holding both (not the smallest one): centre midway between the centres, radius
    // half their distance plus the larger radius. An unset sphere yields the other one.
    void Merge(Sphere& out, const Sphere& other) const;

    // Whether the sphere touches the cone of the given apex, unit axis, length and cosine of
    // its half-angle.
    bool IntersectsCone(const Vector3& apex, const Vector3& axis, float length, float cosHalfAngle) const;
};
