#pragma once

#include "core/math/Vector3.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// One uniform Catmull-Rom segment of Vector3 keys from P1 (t = 0) to P2 (t = 1), shaped by the
// outer points P0 and P3: the cubic c3 t^3 + c2 t^2 + c1 t + c0. A plain record made for one
// evaluation; a new one has every coefficient 0.
class Vector3Spline {
public:
    // Each coefficient is the sum of its four products in the order P0, P1, P2, P3, in single
    // precision (the zero products too, so the rounding is that of the stored tracks).
    void Init(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
        mC3 = Combine(kCubic, p0, p1, p2, p3);
        mC2 = Combine(kSquare, p0, p1, p2, p3);
        mC1 = Combine(kLinear, p0, p1, p2, p3);
        mC0 = Combine(kConstant, p0, p1, p2, p3);
    }
    // t is clamped to [0, 1] (NaN counts as 0).
    Vector3 Evaluate(float t) const;

    Vector3 mC3;
    Vector3 mC2;
    Vector3 mC1;
    Vector3 mC0;

private:
    static constexpr float kCubic[4] = {-0.5f, 1.5f, -1.5f, 0.5f};
    static constexpr float kSquare[4] = {1.0f, -2.5f, 2.0f, -0.5f};
    static constexpr float kLinear[4] = {-0.5f, 0.0f, 0.5f, 0.0f};
    static constexpr float kConstant[4] = {0.0f, 1.0f, 0.0f, 0.0f};

    static float Combine(const float (&weights)[4], float p0, float p1, float p2, float p3) {
        float sum = weights[0] * p0;
        sum += weights[1] * p1;
        sum += weights[2] * p2;
        sum += weights[3] * p3;
        return sum;
    }
    static Vector3 Combine(const float (&weights)[4], const Vector3& p0, const Vector3& p1, const Vector3& p2,
                           const Vector3& p3) {
        return {Combine(weights, p0.x, p1.x, p2.x, p3.x), Combine(weights, p0.y, p1.y, p2.y, p3.y),
                Combine(weights, p0.z, p1.z, p2.z, p3.z)};
    }
};

// t clamped to [0, 1]; NaN gives 0.
inline float ClampSegmentParameter(float t) {
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

inline Vector3 Vector3Spline::Evaluate(float t) const {
    t = ClampSegmentParameter(t);
    return ((mC3 * t + mC2) * t + mC1) * t + mC0;
}

// A new spline's Init(p0, p1, p2, p3) and Evaluate(t), with their bits: the three components
// side by side where there is SSE (each lane the same steps).
inline Vector3 EvaluateVector3Spline(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                                     float t) {
#if defined(__SSE__)
    // x and y in one load, z in another: a lane at a time took twice the instructions.
    auto load = [](const Vector3& p) {
        return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&p.x)), _mm_load_ss(&p.z));
    };
    const __m128 v0 = load(p0), v1 = load(p1), v2 = load(p2), v3 = load(p3);
    auto combine = [&](float w0, float w1, float w2, float w3) {
        __m128 sum = _mm_mul_ps(_mm_set1_ps(w0), v0);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w1), v1));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w2), v2));
        return _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w3), v3));
    };
    const __m128 c3 = combine(-0.5f, 1.5f, -1.5f, 0.5f);
    const __m128 c2 = combine(1.0f, -2.5f, 2.0f, -0.5f);
    const __m128 c1 = combine(-0.5f, 0.0f, 0.5f, 0.0f);
    const __m128 c0 = combine(0.0f, 1.0f, 0.0f, 0.0f);
    const __m128 u = _mm_set1_ps(ClampSegmentParameter(t));
    const __m128 r = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, u), c2), u), c1), u), c0);
    Vector3 out;
    _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), r);
    _mm_store_ss(&out.z, _mm_movehl_ps(r, r));
    return out;
#else
    Vector3Spline spline;
    spline.Init(p0, p1, p2, p3);
    return spline.Evaluate(t);
#endif
}
