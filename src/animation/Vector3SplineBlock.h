#pragma once

#include "core/math/QuaternionBlocks.h"
#include "core/math/Transform.h"

#include <cstddef>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The four controls of one Vector3 spline (Vector3Spline::Init's p0 to p3). Each takes four floats
// of which the last three are the control: a transform key's translation then comes with one
// 16-byte copy, the rotation's w before it riding along unread.
struct Vector3SplineControls {
    // Control index (0 to 3) is from.mTrans.
    void Take(int index, const Transform& from) {
#if defined(__SSE__)
        static_assert(offsetof(Transform, mTrans) == offsetof(Transform, mRot) + sizeof(Quaternion));
        static_assert(offsetof(Quaternion, w) == 3 * sizeof(float));
        _mm_storeu_ps(mRows[index], _mm_loadu_ps(&from.mRot.w));
#else
        Take(index, from.mTrans);
#endif
    }
    void Take(int index, const Vector3& control) {
        mRows[index][1] = control.x;
        mRows[index][2] = control.y;
        mRows[index][3] = control.z;
    }
    Vector3 Control(int index) const {
        return {mRows[index][1], mRows[index][2], mRows[index][3]};
    }

    float mRows[4][4];
};

// EvaluateVector3Spline of count splines at once: out[i] is spline i at t[i], with the bits of
// Vector3Spline's Init and Evaluate (a control that is NaN gives a NaN, whose sign may differ:
// the compiler may swap the operands of a sum). Where the processor has AVX (and width allows
// it) eight splines run side by side, each lane the scalar form's operations in its order. out
// may alias none of the inputs.
void EvaluateVector3Splines(const Vector3SplineControls* controls, const float* t, Vector3* out, int count,
                            LaneWidth width = LaneWidth::eWidest);
