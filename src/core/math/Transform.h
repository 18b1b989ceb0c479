#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

// A rigid transform: a point p maps to mRot p + mTrans (rotate, then translate).
struct Transform {
    Quaternion mRot;
    Vector3 mTrans;

    constexpr Transform() = default;
    constexpr Transform(const Quaternion& rot, const Vector3& trans) : mRot(rot), mTrans(trans) {}

    // this (outer) after inner: rotation mRot * inner.mRot, translation mTrans + mRot inner.mTrans.
    Transform operator*(const Transform& inner) const { return {mRot * inner.mRot, mTrans + inner.mTrans * mRot}; }
    Transform& operator*=(const Transform& inner) { return *this = *this * inner; }
    bool operator==(const Transform& o) const { return mRot == o.mRot && mTrans == o.mTrans; }
    bool operator!=(const Transform& o) const { return !(*this == o); }

    // Places a point given in this transform's frame.
    Vector3 TransformPoint(const Vector3& p) const { return p * mRot + mTrans; }
    // Takes a placed point back into this transform's frame (assumes a unit rotation).
    Vector3 InverseTransformPoint(const Vector3& p) const { return (p - mTrans) * mRot.Conjugate(); }
};
