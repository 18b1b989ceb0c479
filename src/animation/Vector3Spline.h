#pragma once

#include "core/math/Vector3.h"

// One uniform Catmull-Rom segment of Vector3 keys from P1 (t = 0) to P2 (t = 1), shaped by the
// outer points P0 and P3: the cubic c3 t^3 + c2 t^2 + c1 t + c0. A plain record made for one
// evaluation; a new one has every coefficient 0.
class Vector3Spline {
public:
    // Each coefficient is the sum of its four products in the order P0, P1, P2, P3, in single
    // precision (the zero products too, so the rounding is that of the stored tracks).
    void Init(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3);
    // t is clamped to [0, 1] (NaN counts as 0).
    Vector3 Evaluate(float t) const;

    Vector3 mC3;
    Vector3 mC2;
    Vector3 mC1;
    Vector3 mC0;
};

// t clamped to [0, 1]; NaN gives 0.
inline float ClampSegmentParameter(float t) {
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}
