#pragma once

#include "core/math/Quaternion.h"

// One segment of rotation keys from q1 (t = 0) to q2 (t = 1), shaped by the outer points q0 and
// q3: the uniform Catmull-Rom spline built as a pyramid of slerps. A plain record made for one
// evaluation; its points start as the identity.
class QuaternionSpline {
public:
    void Init(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3) {
        mQ0 = q0;
        mQ1 = q1;
        mQ2 = q2;
        mQ3 = q3;
    }
    // t is clamped to [0, 1] (NaN counts as 0). The result is not normalised.
    Quaternion Evaluate(float t) const {
        Quaternion result;
        Quaternion::CatmullRom(mQ0, mQ1, mQ2, mQ3, t, result);
        return result;
    }

    Quaternion mQ0;
    Quaternion mQ1;
    Quaternion mQ2;
    Quaternion mQ3;
};
