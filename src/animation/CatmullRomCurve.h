#pragma once

#include "animation/KeyframedValueRules.h"
#include "animation/QuaternionSpline.h"
#include "animation/TransformSpline.h"
#include "animation/Vector3Spline.h"
#include "animation/Z4VertexBufferSample.h"

#include <cstdint>

// One segment of a uniform Catmull-Rom curve (tension 0.5) from p1 (t = 0) to p2 (t = 1), the
// outer points p0 and p3 shaping its tangents ((p2 - p0) / 2 at p1, (p3 - p1) / 2 at p2):
//   a = -0.5 p0 + 1.5 p1 - 1.5 p2 + 0.5 p3    b = p0 - 2.5 p1 + 2 p2 - 0.5 p3
//   c = -0.5 p0 + 0.5 p2                      d = p1
// and ((a t + b) t + c) t + d at t clamped to [0, 1]. Short-lived: made for one evaluation.
// Init(p0, p1, p2, p3) and Evaluate(t, out); out never aliases a point. Each value type supplies
// its own specialisation; types that cannot be averaged reduce it to a choice of key.
template <class T> class CatmullRomCurve;

namespace KeyframedArithmetic {

struct CubicCoefficients {
    double a, b, c, d;
};
// The coefficients of the four points, in double (exact for ints and for 0 / 1).
inline CubicCoefficients CatmullRomCoefficients(double p0, double p1, double p2, double p3) {
    return {-0.5 * p0 + 1.5 * p1 - 1.5 * p2 + 0.5 * p3, p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3, -0.5 * p0 + 0.5 * p2, p1};
}

// The single-precision curve of one float component.
class FloatCurve {
public:
    void Init(float p0, float p1, float p2, float p3) {
        mA = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
        mB = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        mC = -0.5f * p0 + 0.5f * p2;
        mD = p1;
    }
    float Evaluate(float t) const {
        t = ClampSegmentParameter(t);
        return ((mA * t + mB) * t + mC) * t + mD;
    }

private:
    float mA = 0.0f;
    float mB = 0.0f;
    float mC = 0.0f;
    float mD = 0.0f;
};

} // namespace KeyframedArithmetic

template <> class CatmullRomCurve<float> {
public:
    void Init(float p0, float p1, float p2, float p3) { mCurve.Init(p0, p1, p2, p3); }
    void Evaluate(float t, float& out) const { out = mCurve.Evaluate(t); }

private:
    KeyframedArithmetic::FloatCurve mCurve;
};

// Each coefficient is truncated toward zero to an integer, and so is the cubic.
template <> class CatmullRomCurve<std::int32_t> {
public:
    void Init(std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3) {
        using namespace KeyframedArithmetic;
        const CubicCoefficients c = CatmullRomCoefficients(p0, p1, p2, p3);
        mA = Truncate(c.a);
        mB = Truncate(c.b);
        mC = Truncate(c.c);
        mD = Truncate(c.d);
    }
    void Evaluate(float t, std::int32_t& out) const {
        const double u = ClampSegmentParameter(t);
        out = KeyframedArithmetic::Truncate(((mA * u + mB) * u + mC) * u + mD);
    }

private:
    std::int32_t mA = 0;
    std::int32_t mB = 0;
    std::int32_t mC = 0;
    std::int32_t mD = 0;
};

// The points count as 0 and 1, each coefficient as 1 when it is not 0. Every term is then
// non-negative: the curve is p1 at t = 0 and, after it, true when any of the four points is.
template <> class CatmullRomCurve<bool> {
public:
    void Init(bool p0, bool p1, bool p2, bool p3) {
        const KeyframedArithmetic::CubicCoefficients c = KeyframedArithmetic::CatmullRomCoefficients(p0, p1, p2, p3);
        mA = c.a != 0.0;
        mB = c.b != 0.0;
        mC = c.c != 0.0;
        mD = c.d != 0.0;
    }
    void Evaluate(float t, bool& out) const {
        const float u = ClampSegmentParameter(t);
        const float cubic = ((static_cast<float>(mA) * u + static_cast<float>(mB)) * u + static_cast<float>(mC)) * u +
                            static_cast<float>(mD);
        out = cubic != 0.0f;
    }

private:
    bool mA = false;
    bool mB = false;
    bool mC = false;
    bool mD = false;
};

template <> class CatmullRomCurve<Color> {
public:
    void Init(const Color& p0, const Color& p1, const Color& p2, const Color& p3) {
        mR.Init(p0.r, p1.r, p2.r, p3.r);
        mG.Init(p0.g, p1.g, p2.g, p3.g);
        mB.Init(p0.b, p1.b, p2.b, p3.b);
        mA.Init(p0.a, p1.a, p2.a, p3.a);
    }
    void Evaluate(float t, Color& out) const {
        out = Color(mR.Evaluate(t), mG.Evaluate(t), mB.Evaluate(t), mA.Evaluate(t));
    }

private:
    KeyframedArithmetic::FloatCurve mR;
    KeyframedArithmetic::FloatCurve mG;
    KeyframedArithmetic::FloatCurve mB;
    KeyframedArithmetic::FloatCurve mA;
};

template <> class CatmullRomCurve<Vector3> {
public:
    void Init(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
        mSpline.Init(p0, p1, p2, p3);
    }
    void Evaluate(float t, Vector3& out) const { out = mSpline.Evaluate(t); }

private:
    Vector3Spline mSpline;
};

// The pyramid of slerps, normalised.
template <> class CatmullRomCurve<Quaternion> {
public:
    void Init(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3) {
        mSpline.Init(q0, q1, q2, q3);
    }
    void Evaluate(float t, Quaternion& out) const {
        out = mSpline.Evaluate(t);
        out.Normalize();
    }

private:
    QuaternionSpline mSpline;
};

template <> class CatmullRomCurve<Transform> {
public:
    void Init(const Transform& k0, const Transform& k1, const Transform& k2, const Transform& k3) {
        mSpline.Init(k0, k1, k2, k3);
    }
    void Evaluate(float t, Transform& out) const {
        out = mSpline.Evaluate(t);
        out.mRot.Normalize();
    }

private:
    TransformSpline mSpline;
};

// Values chosen, not averaged: p1 before the middle of the segment, p2 from it on (t is not
// clamped).
template <class T> class ChosenValueCurve {
public:
    void Init(const T& /*p0*/, const T& p1, const T& p2, const T& /*p3*/) {
        mpLow = &p1;
        mpHigh = &p2;
    }
    // The points given to Init must still exist.
    void Evaluate(float t, T& out) const { out = t < 0.5f ? *mpLow : *mpHigh; }

private:
    const T* mpLow = nullptr;
    const T* mpHigh = nullptr;
};
template <> class CatmullRomCurve<String> : public ChosenValueCurve<String> {};
template <> class CatmullRomCurve<ScriptEnum> : public ChosenValueCurve<ScriptEnum> {};

// Handles take p3: the upper key's resource, the lower key's when the upper key is flat, the
// next key's when it is smooth.
template <class R> class CatmullRomCurve<Handle<R>> {
public:
    // The point given to Init must still exist at Evaluate.
    void Init(const Handle<R>& /*p0*/, const Handle<R>& /*p1*/, const Handle<R>& /*p2*/, const Handle<R>& p3) {
        mpAfter = &p3;
    }
    void Evaluate(float /*t*/, Handle<R>& out) const { out = *mpAfter; }

private:
    const Handle<R>* mpAfter = nullptr;
};

// Every curve of phoneme keys yields the default key.
template <> class CatmullRomCurve<PhonemeKey> {
public:
    void Init(const PhonemeKey&, const PhonemeKey&, const PhonemeKey&, const PhonemeKey&) {}
    void Evaluate(float /*t*/, PhonemeKey& out) const { out = PhonemeKey::GetDefault(); }
};

// Vertex samples: a curve gives its first point p0 at every t, in a block of its own; curves of
// normals scale it to unit length.
template <class TData, class TAllocator> class CatmullRomCurve<Z4VertexBufferSample<TData, TAllocator>> {
public:
    using Sample = Z4VertexBufferSample<TData, TAllocator>;

    void Init(const Sample& p0, const Sample& /*p1*/, const Sample& /*p2*/, const Sample& /*p3*/) {
        mFirst = p0.mpData;
    }
    void Evaluate(float /*t*/, Sample& result) const {
        Z4VertexBufferSampleBase::EvaluateCurve(mFirst, TData::kUnitLength, result.mpData);
    }

private:
    Ptr<Z4VertexSampleDataBase> mFirst;
};
