#pragma once

#include "animation/QuaternionSpline.h"
#include "animation/Vector3Spline.h"
#include "core/math/Transform.h"

// One segment of transform keys: the rotations on a QuaternionSpline, the translations on a
// Vector3Spline, both at the same parameter. A plain record made for one evaluation.
class TransformSpline {
public:
    void Init(const Transform& k0, const Transform& k1, const Transform& k2, const Transform& k3) {
        mRotation.Init(k0.mRot, k1.mRot, k2.mRot, k3.mRot);
        mTranslation.Init(k0.mTrans, k1.mTrans, k2.mTrans, k3.mTrans);
    }
    // The rotation is not normalised; callers that need a unit quaternion normalise it.
    Transform Evaluate(float t) const { return Transform(mRotation.Evaluate(t), mTranslation.Evaluate(t)); }

    QuaternionSpline mRotation;
    Vector3Spline mTranslation;
};
