#include "core/math/Quaternion.h"

#include "core/math/MathUtil.h"
#include "core/math/Polar.h"
#include "core/math/QuaternionBlocks.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Near-minimax polynomials in double, each within 2e-12 of its function on the range given:
// far below the rounding of the float weights they feed, and without the argument reduction
// and special cases of the library functions, which the slerp's bounded arguments never need.

// The lane templates below are always inlined: their wide forms must end up inside functions
// that may use AVX (see Quad).
#define QF_INLINE [[gnu::always_inline]] inline

// c[0] + c[1] u + c[2] u^2 + ... by Estrin's scheme (pairs, then pairs of pairs): a chain of
// three multiply-adds instead of one per coefficient.
// V is double, or a pair of doubles whose operators act on both (Pair, below) with the same
// steps, so both give the same bits.
template <class V> QF_INLINE V Polynomial(const double (&c)[6], const V& u) {
    const V u2 = u * u;
    return (c[0] + c[1] * u) + (c[2] + c[3] * u) * u2 + (c[4] + c[5] * u) * (u2 * u2);
}
template <class V> QF_INLINE V Polynomial(const double (&c)[7], const V& u) {
    const V u2 = u * u;
    return (c[0] + c[1] * u) + (c[2] + c[3] * u) * u2 + ((c[4] + c[5] * u) + c[6] * u2) * (u2 * u2);
}
template <class V> QF_INLINE V Polynomial(const double (&c)[8], const V& u) {
    const V u2 = u * u;
    return (c[0] + c[1] * u) + (c[2] + c[3] * u) * u2 + ((c[4] + c[5] * u) + (c[6] + c[7] * u) * u2) * (u2 * u2);
}

// asin(z) = z + z u A(u) with u = z^2, for 0 <= z <= 0.5.
constexpr double kAsinTerms[] = {0.16666666665418325,  0.0750000062938904, 0.0446423386919087,   0.030398113651099123,
                                 0.022126921568684566, 0.01933886063307,   0.005347849706595298, 0.02941468241624534};
// sin(h) = h + h u S(u) and cos(h) = 1 + u C(u) with u = h^2, for |h| <= pi/2 (and a little beyond).
constexpr double kSinTerms[] = {-0.16666666666658475,   0.00833333333094374,     -0.000198412687102211,
                                2.7557123310370303e-06, -2.5036751406744693e-08, 1.550261379235637e-10};
constexpr double kCosTerms[] = {-0.4999999999999965,    0.04166666666653814,    -0.0013888888880655905,
                                2.4801585307467236e-05, -2.755708857775212e-07, 2.0863034530998e-09,
                                -1.1064547607606554e-11};

template <class V> QF_INLINE V AsinToHalf(const V& z) {
    const V u = z * z;
    return z + z * u * Polynomial(kAsinTerms, u);
}

// acos(k) / 2 for 0 <= k <= 1: (pi/2 - asin(k)) / 2 below 1/2, else asin(sqrt((1 - k) / 2)),
// where 1 - k is exact and small angles keep their relative precision.
inline double HalfAcosOfUnit(double k) {
    if (k < 0.5)
        return (1.5707963267948966 - AsinToHalf(k)) * 0.5;
    return AsinToHalf(std::sqrt((1.0 - k) * 0.5));
}

// The slerp from a to target by t, as Quaternion::Slerp. Inline so that the spline's
// independent slerps interleave.
inline void SlerpInto(const Quaternion& a, const Quaternion& target, float t, Quaternion& out) {
    Quaternion b = target;
    float k = Dot(a, b);
    if (k < 0.0f) {
        b = -b;
        k = -k;
    }
    float wa, wb;
    if (1.0f - k > 1e-6f) {
        // One angle and one sine-cosine pair instead of three sines, in double:
        // sin((1 - t) theta) = sin(theta) cos(t theta) - cos(theta) sin(t theta), with
        // cos(theta) = k and sin(theta) = sqrt(1 - k^2) (0 <= k < 1 here; k^2 is exact).
        // theta is at most pi/2, so for |t| <= 2 the angle t theta is within pi.
        // The longest chain is k, the half angle, its sine and cosine, the weights: the
        // reciprocal is ready long before the sine it scales, and the factors of 2 between the
        // half and the whole angle are taken where they do not lengthen it (they are exact).
        const double cosTheta = k;
        const double inverseSinTheta = 1.0 / std::sqrt(1.0 - cosTheta * cosTheta);
        const double halfAngle = static_cast<double>(t) * HalfAcosOfUnit(cosTheta);
        double s, cosine;
        if (t >= -2.0f && t <= 2.0f) {
            // sin(2h) = 2 sin(h) cos(h), cos(2h) = 1 - 2 sin(h)^2.
            const double u = halfAngle * halfAngle;
            const double sh = halfAngle + halfAngle * u * Polynomial(kSinTerms, u);
            const double ch = 1.0 + u * Polynomial(kCosTerms, u);
            s = sh * ch * (2.0 * inverseSinTheta);
            cosine = 1.0 - 2.0 * sh * sh;
        } else {
            const double angle = 2.0 * halfAngle;
            s = std::sin(angle) * inverseSinTheta;
            cosine = std::cos(angle);
        }
        wa = static_cast<float>(cosine - cosTheta * s);
        wb = static_cast<float>(s);
    } else {
        // Nearly equal rotations (or k not a number): linear weights.
        wa = 1.0f - t;
        wb = t;
    }
    out.x = wa * a.x + wb * b.x;
    out.y = wa * a.y + wb * b.y;
    out.z = wa * a.z + wb * b.z;
    out.w = wa * a.w + wb * b.w;
}

} // namespace

void Quaternion::Slerp(const Quaternion& target, float t, Quaternion& out) const {
    SlerpInto(*this, target, t, out);
}

Quaternion Slerp(const Quaternion& from, const Quaternion& to, float t) {
    Quaternion out;
    from.Slerp(to, t, out);
    return out;
}

void Quaternion::SetEuler(float ax, float ay, float az) {
    float sx = MathF::Sin(ax * 0.5f), cx = MathF::Cos(ax * 0.5f);
    float sy = MathF::Sin(ay * 0.5f), cy = MathF::Cos(ay * 0.5f);
    float sz = MathF::Sin(az * 0.5f), cz = MathF::Cos(az * 0.5f);
    w = cx * cy * cz + sx * sy * sz;
    x = sx * cy * cz - cx * sy * sz;
    y = cx * sy * cz + sx * cy * sz;
    z = cx * cy * sz - sx * sy * cz;
    Normalize();
}

void Quaternion::GetEuler(float& ax, float& ay, float& az) const {
    float s = x * y + z * w;
    if (s > 0.499f) {
        ay = 2.0f * MathF::Atan2(x, w);
        az = kHalfPi;
        ax = 0.0f;
    } else if (s < -0.499f) {
        ay = -2.0f * MathF::Atan2(x, w);
        az = -kHalfPi;
        ax = 0.0f;
    } else {
        ay = MathF::Atan2(2.0f * y * w - 2.0f * x * z, 1.0f - 2.0f * y * y - 2.0f * z * z);
        az = MathF::Asin(2.0f * s);
        ax = MathF::Atan2(2.0f * x * w - 2.0f * y * z, 1.0f - 2.0f * x * x - 2.0f * z * z);
    }
}

void Quaternion::GetAxisAngle(Vector3& axis, float& angle) const {
    // A unit quaternion can carry a w a rounding step beyond 1, where acos has no value.
    angle = 2.0f * MathF::Acos(Clamp(w, -1.0f, 1.0f));
    if ((angle > -1e-6f && angle < 1e-6f) || (angle > 6.2831845f && angle < 6.2831864f)) {
        axis = Vector3::Right;
        return;
    }
    float s = 1.0f / MathF::Sin(angle * 0.5f);
    axis = Vector3(x * s, y * s, z * s);
    axis.Normalize();
}

void Quaternion::SetRotationVector(const Vector3& v) {
    float theta = Length(v);
    // Below the threshold a series avoids dividing by a tiny angle.
    float k = theta < 0.06499675f ? 0.5f - theta * theta / 48.0f : MathF::Sin(theta * 0.5f) / theta;
    w = MathF::Cos(theta * 0.5f);
    x = v.x * k;
    y = v.y * k;
    z = v.z * k;
}

void Quaternion::GetRotationVector(Vector3& out) const {
    Vector3 axis(x, y, z);
    float n = Length(axis);
    if (n < 0.001f) {
        out = Vector3();
        return;
    }
    float angle = 2.0f * MathF::Acos(Clamp(w, -1.0f, 1.0f));
    out = axis * (angle / n);
}

void Quaternion::SetDirection(const Vector3& direction) {
    float len = Length(direction);
    if (!(len >= 0.999999f && len <= 1.000001f))
        return;
    SetEuler(-MathF::Asin(Clamp(direction.y, -1.0f, 1.0f)), MathF::Atan2(direction.x, direction.z), 0.0f);
}

void Quaternion::CatmullRom(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3,
                            float t, Quaternion& out) {
    if (!(t > 0.0f))
        t = 0.0f;
    else if (!(t < 1.0f))
        t = 1.0f;
    // Each level's slerps are independent of one another, so their arithmetic overlaps.
    Quaternion l01, l12, l23, l012, l123;
    SlerpInto(q0, q1, t + 1.0f, l01);
    SlerpInto(q1, q2, t, l12);
    SlerpInto(q2, q3, t - 1.0f, l23);
    SlerpInto(l01, l12, (t + 1.0f) / 2.0f, l012);
    SlerpInto(l12, l23, t / 2.0f, l123);
    SlerpInto(l012, l123, t, out);
}

namespace {

// The block code below inlines thousands of small lane operations into each block function:
// checking each one's references for null and alignment (and its fixed-size arrays for bounds)
// made one compile of this file take over five minutes, for arithmetic that only touches the
// block's own arrays. Address checks stay on.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("alignment", "null", "bounds", "pointer-overflow"))),          \
                             apply_to = function)
#endif

// The eight lanes of a block as floats, for the float steps of the slerps: each operation is the
// scalar one on every lane.
#if defined(__SSE2__)
struct Eight {
    __m128 lo, hi;
    static Eight Load(const float* f) { return {_mm_loadu_ps(f), _mm_loadu_ps(f + 4)}; }
    static Eight All(float x) { return {_mm_set1_ps(x), _mm_set1_ps(x)}; }
    void Store(float* f) const {
        _mm_storeu_ps(f, lo);
        _mm_storeu_ps(f + 4, hi);
    }
    friend Eight operator+(Eight a, Eight b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
    friend Eight operator-(Eight a, Eight b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
    friend Eight operator*(Eight a, Eight b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
    // All bits set in a lane where a < b.
    friend Eight operator<(Eight a, Eight b) { return {_mm_cmplt_ps(a.lo, b.lo), _mm_cmplt_ps(a.hi, b.hi)}; }
    friend Eight Select(Eight mask, Eight ifSet, Eight ifClear) {
        return {_mm_or_ps(_mm_and_ps(mask.lo, ifSet.lo), _mm_andnot_ps(mask.lo, ifClear.lo)),
                _mm_or_ps(_mm_and_ps(mask.hi, ifSet.hi), _mm_andnot_ps(mask.hi, ifClear.hi))};
    }
    // a negated in the lanes of mask.
    friend Eight NegatedWhere(Eight mask, Eight a) {
        const __m128 sign = _mm_set1_ps(-0.0f);
        return {_mm_xor_ps(a.lo, _mm_and_ps(mask.lo, sign)), _mm_xor_ps(a.hi, _mm_and_ps(mask.hi, sign))};
    }
};
#else
struct Eight {
    float v[8];
    static Eight Load(const float* f) {
        Eight e;
        for (int i = 0; i < 8; ++i)
            e.v[i] = f[i];
        return e;
    }
    static Eight All(float x) {
        Eight e;
        for (float& lane : e.v)
            lane = x;
        return e;
    }
    void Store(float* f) const {
        for (int i = 0; i < 8; ++i)
            f[i] = v[i];
    }
    template <class Op> static Eight Each(const Eight& a, const Eight& b, Op op) {
        Eight e;
        for (int i = 0; i < 8; ++i)
            e.v[i] = op(a.v[i], b.v[i]);
        return e;
    }
    friend Eight operator+(Eight a, Eight b) {
        return Each(a, b, [](float x, float y) { return x + y; });
    }
    friend Eight operator-(Eight a, Eight b) {
        return Each(a, b, [](float x, float y) { return x - y; });
    }
    friend Eight operator*(Eight a, Eight b) {
        return Each(a, b, [](float x, float y) { return x * y; });
    }
    friend Eight operator<(Eight a, Eight b) {
        return Each(a, b, [](float x, float y) { return x < y ? 1.0f : 0.0f; });
    }
    friend Eight Select(Eight mask, Eight ifSet, Eight ifClear) {
        Eight e;
        for (int i = 0; i < 8; ++i)
            e.v[i] = mask.v[i] != 0.0f ? ifSet.v[i] : ifClear.v[i];
        return e;
    }
    friend Eight NegatedWhere(Eight mask, Eight a) {
        Eight e;
        for (int i = 0; i < 8; ++i)
            e.v[i] = mask.v[i] != 0.0f ? -a.v[i] : a.v[i];
        return e;
    }
};
#endif

// Two doubles side by side, for the lanes of the blocks below: each operation is the scalar one
// on both (in one SSE2 instruction where there is SSE2), so a lane has the bits its scalar
// steps give.
struct Pair {
    static constexpr int kWidth = 2;
    using Floats = Eight;
    Pair() = default;
#if defined(__SSE2__)
    __m128d v;
    explicit Pair(__m128d value) : v(value) {}
    explicit Pair(double both) : v(_mm_set1_pd(both)) {}
    // The first kWidth floats, widened.
    static Pair Widen(const float* f) {
        return Pair(_mm_set_pd(f[1], f[0]));
    }
    static Pair Load(const double* d) {
        return Pair(_mm_loadu_pd(d));
    }
    void Store(double* d) const {
        _mm_storeu_pd(d, v);
    }
    friend Pair operator+(Pair a, Pair b) {
        return Pair(_mm_add_pd(a.v, b.v));
    }
    friend Pair operator-(Pair a, Pair b) {
        return Pair(_mm_sub_pd(a.v, b.v));
    }
    friend Pair operator*(Pair a, Pair b) {
        return Pair(_mm_mul_pd(a.v, b.v));
    }
    friend Pair operator/(Pair a, Pair b) {
        return Pair(_mm_div_pd(a.v, b.v));
    }
    // All bits set in a lane where a < b.
    friend Pair operator<(Pair a, Pair b) {
        return Pair(_mm_cmplt_pd(a.v, b.v));
    }
    friend Pair Sqrt(Pair a) {
        return Pair(_mm_sqrt_pd(a.v));
    }
    friend Pair Select(Pair mask, Pair ifSet, Pair ifClear) {
        return Pair(_mm_or_pd(_mm_and_pd(mask.v, ifSet.v), _mm_andnot_pd(mask.v, ifClear.v)));
    }
    // Rounded to float as a conversion rounds, into the first kWidth floats.
    void Narrow(float* out) const {
        alignas(16) float values[4];
        _mm_store_ps(values, _mm_cvtpd_ps(v));
        out[0] = values[0];
        out[1] = values[1];
    }
#else
    double v0, v1;
    explicit Pair(double both) : v0(both), v1(both) {}
    Pair(double first, double second) : v0(first), v1(second) {}
    static Pair Widen(const float* f) {
        return {f[0], f[1]};
    }
    static Pair Load(const double* d) {
        return {d[0], d[1]};
    }
    void Store(double* d) const {
        d[0] = v0;
        d[1] = v1;
    }
    friend Pair operator+(Pair a, Pair b) {
        return {a.v0 + b.v0, a.v1 + b.v1};
    }
    friend Pair operator-(Pair a, Pair b) {
        return {a.v0 - b.v0, a.v1 - b.v1};
    }
    friend Pair operator*(Pair a, Pair b) {
        return {a.v0 * b.v0, a.v1 * b.v1};
    }
    friend Pair operator/(Pair a, Pair b) {
        return {a.v0 / b.v0, a.v1 / b.v1};
    }
    friend Pair operator<(Pair a, Pair b) {
        return {a.v0 < b.v0 ? 1.0 : 0.0, a.v1 < b.v1 ? 1.0 : 0.0};
    }
    friend Pair Sqrt(Pair a) {
        return {std::sqrt(a.v0), std::sqrt(a.v1)};
    }
    friend Pair Select(Pair mask, Pair ifSet, Pair ifClear) {
        return {mask.v0 != 0.0 ? ifSet.v0 : ifClear.v0, mask.v1 != 0.0 ? ifSet.v1 : ifClear.v1};
    }
    void Narrow(float* out) const {
        out[0] = static_cast<float>(v0);
        out[1] = static_cast<float>(v1);
    }
#endif
};

#if defined(__x86_64__) || defined(__i386__)
#define QF_WIDE_LANES 1
// Code for processors with AVX, called only after asking the processor. Its double arithmetic
// is the same IEEE operations as SSE2's (no fused multiply-add), so it gives the same bits.
#define QF_AVX __attribute__((target("avx")))

// Eight floats in one AVX register: Eight's operations.
struct WideEight {
    __m256 v;
    QF_AVX static WideEight Load(const float* f) { return {_mm256_loadu_ps(f)}; }
    QF_AVX static WideEight All(float x) { return {_mm256_set1_ps(x)}; }
    QF_AVX void Store(float* f) const { _mm256_storeu_ps(f, v); }
    QF_AVX friend WideEight operator+(WideEight a, WideEight b) { return {_mm256_add_ps(a.v, b.v)}; }
    QF_AVX friend WideEight operator-(WideEight a, WideEight b) { return {_mm256_sub_ps(a.v, b.v)}; }
    QF_AVX friend WideEight operator*(WideEight a, WideEight b) { return {_mm256_mul_ps(a.v, b.v)}; }
    QF_AVX friend WideEight operator<(WideEight a, WideEight b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
    QF_AVX friend WideEight Select(WideEight mask, WideEight ifSet, WideEight ifClear) {
        return {_mm256_or_ps(_mm256_and_ps(mask.v, ifSet.v), _mm256_andnot_ps(mask.v, ifClear.v))};
    }
    QF_AVX friend WideEight NegatedWhere(WideEight mask, WideEight a) {
        return {_mm256_xor_ps(a.v, _mm256_and_ps(mask.v, _mm256_set1_ps(-0.0f)))};
    }
};

// Four doubles side by side: Pair's operations, two pairs at once.
struct Quad {
    static constexpr int kWidth = 4;
    using Floats = WideEight;
    Quad() = default;
    __m256d v;
    QF_AVX explicit Quad(__m256d value) : v(value) {}
    QF_AVX explicit Quad(double both) : v(_mm256_set1_pd(both)) {}
    QF_AVX static Quad Widen(const float* f) { return Quad(_mm256_cvtps_pd(_mm_loadu_ps(f))); }
    QF_AVX static Quad Load(const double* d) { return Quad(_mm256_loadu_pd(d)); }
    QF_AVX void Store(double* d) const { _mm256_storeu_pd(d, v); }
    QF_AVX friend Quad operator+(Quad a, Quad b) { return Quad(_mm256_add_pd(a.v, b.v)); }
    QF_AVX friend Quad operator-(Quad a, Quad b) { return Quad(_mm256_sub_pd(a.v, b.v)); }
    QF_AVX friend Quad operator*(Quad a, Quad b) { return Quad(_mm256_mul_pd(a.v, b.v)); }
    QF_AVX friend Quad operator/(Quad a, Quad b) { return Quad(_mm256_div_pd(a.v, b.v)); }
    QF_AVX friend Quad operator<(Quad a, Quad b) { return Quad(_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)); }
    QF_AVX friend Quad Sqrt(Quad a) { return Quad(_mm256_sqrt_pd(a.v)); }
    QF_AVX friend Quad Select(Quad mask, Quad ifSet, Quad ifClear) {
        return Quad(_mm256_or_pd(_mm256_and_pd(mask.v, ifSet.v), _mm256_andnot_pd(mask.v, ifClear.v)));
    }
    QF_AVX void Narrow(float* out) const { _mm_storeu_ps(out, _mm256_cvtpd_ps(v)); }
};

// Whether this processor runs the AVX code (and its system keeps the wide registers).
bool HasWideLanes() {
    static const bool sWide = __builtin_cpu_supports("avx");
    return sWide;
}
#endif

// N vectors side by side, each operation done on all of them in turn: the steps of independent
// lanes interleave, so that one lane's latency hides behind the others' work.
template <class V, int N> struct Group {
    static constexpr int kWidth = V::kWidth * N;
    using Floats = typename V::Floats;
    V v[N];
    Group() = default;
    QF_INLINE explicit Group(double both) {
        for (V& x : v)
            x = V(both);
    }
    QF_INLINE static Group Widen(const float* f) {
        Group g;
        for (int j = 0; j < N; ++j)
            g.v[j] = V::Widen(f + j * V::kWidth);
        return g;
    }
    QF_INLINE void Narrow(float* out) const {
        for (int j = 0; j < N; ++j)
            v[j].Narrow(out + j * V::kWidth);
    }
    QF_INLINE static Group Load(const double* d) {
        Group g;
        for (int j = 0; j < N; ++j)
            g.v[j] = V::Load(d + j * V::kWidth);
        return g;
    }
    QF_INLINE void Store(double* d) const {
        for (int j = 0; j < N; ++j)
            v[j].Store(d + j * V::kWidth);
    }
#define QF_GROUP_OPERATOR(op)                                                                                          \
    QF_INLINE friend Group operator op(const Group& a, const Group& b) {                                               \
        Group g;                                                                                                       \
        for (int j = 0; j < N; ++j)                                                                                    \
            g.v[j] = a.v[j] op b.v[j];                                                                                 \
        return g;                                                                                                      \
    }
    QF_GROUP_OPERATOR(+)
    QF_GROUP_OPERATOR(-)
    QF_GROUP_OPERATOR(*)
    QF_GROUP_OPERATOR(/)
    QF_GROUP_OPERATOR(<)
#undef QF_GROUP_OPERATOR
    QF_INLINE friend Group Sqrt(const Group& a) {
        Group g;
        for (int j = 0; j < N; ++j)
            g.v[j] = Sqrt(a.v[j]);
        return g;
    }
    QF_INLINE friend Group Select(const Group& mask, const Group& ifSet, const Group& ifClear) {
        Group g;
        for (int j = 0; j < N; ++j)
            g.v[j] = Select(mask.v[j], ifSet.v[j], ifClear.v[j]);
        return g;
    }
    QF_INLINE friend Group operator+(double a, const Group& b) {
        return Group(a) + b;
    }
    QF_INLINE friend Group operator*(double a, const Group& b) {
        return Group(a) * b;
    }
};

// The blocks below hold this many slerps, one array per component, so that each step of a slerp
// runs over the whole block at once (and in vector registers where the compiler can).
constexpr int kLanes = 8;

struct Lanes {
    float x[kLanes], y[kLanes], z[kLanes], w[kLanes];
};

// The double steps of SlerpInto that hang on the angle alone: 2 / sin(theta) and acos(k) / 2
// from cos(theta) = k.
template <class V> QF_INLINE void AngleTerms(const V& cosTheta, V& twoInverseSin, V& halfAcos) {
    const V inverseSinTheta = V(1.0) / Sqrt(V(1.0) - cosTheta * cosTheta);
    twoInverseSin = V(2.0) * inverseSinTheta;
    // HalfAcosOfUnit with one asin: its argument chosen, then its result.
    const V low = cosTheta < V(0.5);
    const V z = Select(low, cosTheta, Sqrt((V(1.0) - cosTheta) * V(0.5)));
    const V asinZ = AsinToHalf(z);
    halfAcos = Select(low, (V(1.5707963267948966) - asinZ) * V(0.5), asinZ);
}

// The rest of SlerpInto's curved weights: the sine and cosine of t theta, rounded to float.
template <class V>
QF_INLINE void CurvedWeights(const V& cosTheta, const V& twoInverseSin, const V& halfAcos, const V& t, float* wa,
                             float* wb) {
    const V halfAngle = t * halfAcos;
    const V u = halfAngle * halfAngle;
    const V sh = halfAngle + halfAngle * u * Polynomial(kSinTerms, u);
    const V ch = V(1.0) + u * Polynomial(kCosTerms, u);
    const V s = sh * ch * twoInverseSin;
    const V c = V(1.0) - V(2.0) * sh * sh;
    (c - cosTheta * s).Narrow(wa);
    s.Narrow(wb);
}

// The float steps of SlerpInto before its angle: the sign flip, whether the weights are curved,
// and the cosine the double steps take (a harmless one where the weights are linear: its values
// are not used).
template <class F>
QF_INLINE void SlerpSigns(const Lanes& a, const Lanes& target, F& flip, F& curved, float (&cosine)[kLanes]) {
    const F dot = F::Load(a.x) * F::Load(target.x) + F::Load(a.y) * F::Load(target.y) +
                  F::Load(a.z) * F::Load(target.z) + F::Load(a.w) * F::Load(target.w);
    flip = dot < F::All(0.0f);
    const F k = NegatedWhere(flip, dot);
    curved = F::All(1e-6f) < F::All(1.0f) - k;
    Select(curved, k, F::All(0.5f)).Store(cosine);
}

// The weights applied: a and the (flipped) target, curved or linear weights per lane.
template <class F>
QF_INLINE void SlerpBlend(const Lanes& a, const Lanes& target, const float (&t)[kLanes], const F& flip, const F& curved,
                          const float (&curvedA)[kLanes], const float (&curvedB)[kLanes], Lanes& out) {
    const F tt = F::Load(t);
    const F wa = Select(curved, F::Load(curvedA), F::All(1.0f) - tt);
    const F wb = Select(curved, F::Load(curvedB), tt);
    (wa * F::Load(a.x) + wb * NegatedWhere(flip, F::Load(target.x))).Store(out.x);
    (wa * F::Load(a.y) + wb * NegatedWhere(flip, F::Load(target.y))).Store(out.y);
    (wa * F::Load(a.z) + wb * NegatedWhere(flip, F::Load(target.z))).Store(out.z);
    (wa * F::Load(a.w) + wb * NegatedWhere(flip, F::Load(target.w))).Store(out.w);
}

// SlerpInto for every lane, step for step, the double arithmetic V::kWidth lanes at a time: the
// branches become selections of values computed either way, which changes no bit of a lane's
// result. Every t is within [-2, 2].
template <class V>
QF_INLINE void SlerpLanes(const Lanes& a, const Lanes& target, const float (&t)[kLanes], Lanes& out) {
    using F = typename V::Floats;
    F flip, curved;
    float cosine[kLanes];
    SlerpSigns(a, target, flip, curved, cosine);
    float curvedA[kLanes], curvedB[kLanes];
    for (int i = 0; i < kLanes; i += V::kWidth) {
        const V cosTheta = V::Widen(cosine + i);
        V twoInverseSin, halfAcos;
        AngleTerms(cosTheta, twoInverseSin, halfAcos);
        CurvedWeights(cosTheta, twoInverseSin, halfAcos, V::Widen(t + i), curvedA + i, curvedB + i);
    }
    SlerpBlend(a, target, t, flip, curved, curvedA, curvedB, out);
}

// The set-up of a block's slerps in lanes: SplineSetup's terms of one level.
struct SetupLanes {
    double cosTheta[kLanes], twoInverseSin[kLanes], halfAcos[kLanes];
    // 1 where set, else 0.
    float flip[kLanes], curved[kLanes];
};

// SlerpLanes' steps before t, kept.
template <class V> QF_INLINE void PrepareSlerpLanes(const Lanes& a, const Lanes& target, SetupLanes& setup) {
    using F = typename V::Floats;
    F flip, curved;
    float cosine[kLanes];
    SlerpSigns(a, target, flip, curved, cosine);
    Select(flip, F::All(1.0f), F::All(0.0f)).Store(setup.flip);
    Select(curved, F::All(1.0f), F::All(0.0f)).Store(setup.curved);
    for (int i = 0; i < kLanes; i += V::kWidth) {
        const V cosTheta = V::Widen(cosine + i);
        V twoInverseSin, halfAcos;
        AngleTerms(cosTheta, twoInverseSin, halfAcos);
        cosTheta.Store(setup.cosTheta + i);
        twoInverseSin.Store(setup.twoInverseSin + i);
        halfAcos.Store(setup.halfAcos + i);
    }
}

// SlerpLanes from a set-up PrepareSlerpLanes gave for the same a and target.
template <class V>
QF_INLINE void SlerpPreparedLanes(const Lanes& a, const Lanes& target, const SetupLanes& setup,
                                  const float (&t)[kLanes], Lanes& out) {
    using F = typename V::Floats;
    const F half = F::All(0.5f);
    const F flip = half < F::Load(setup.flip);
    const F curved = half < F::Load(setup.curved);
    float curvedA[kLanes], curvedB[kLanes];
    for (int i = 0; i < kLanes; i += V::kWidth)
        CurvedWeights(V::Load(setup.cosTheta + i), V::Load(setup.twoInverseSin + i), V::Load(setup.halfAcos + i),
                      V::Widen(t + i), curvedA + i, curvedB + i);
    SlerpBlend(a, target, t, flip, curved, curvedA, curvedB, out);
}

// The pyramid of Quaternion::CatmullRom over a block; t is clamped already.
struct SplineBlock {
    Lanes p0, p1, p2, p3;
    float t[kLanes];
};

// The parameters of the pyramid's slerps: t + 1, t and t - 1 on the first level, (t + 1) / 2 and
// t / 2 on the second, t on the third.
struct SplineParameters {
    float t1[kLanes], tm1[kLanes], tHalf1[kLanes], tHalf[kLanes];
    explicit SplineParameters(const float (&t)[kLanes]) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const float ti = t[lane];
            t1[lane] = ti + 1.0f;
            tm1[lane] = ti - 1.0f;
            tHalf1[lane] = (ti + 1.0f) / 2.0f;
            tHalf[lane] = ti / 2.0f;
        }
    }
};

template <class V> QF_INLINE void EvaluateSplines(const SplineBlock& block, Lanes& result) {
    const SplineParameters p(block.t);
    Lanes l01, l12, l23, l012, l123;
    SlerpLanes<V>(block.p0, block.p1, p.t1, l01);
    SlerpLanes<V>(block.p1, block.p2, block.t, l12);
    SlerpLanes<V>(block.p2, block.p3, p.tm1, l23);
    SlerpLanes<V>(l01, l12, p.tHalf1, l012);
    SlerpLanes<V>(l12, l23, p.tHalf, l123);
    SlerpLanes<V>(l012, l123, block.t, result);
}

// The first level's slerps of a block, set up.
template <class V> QF_INLINE void PrepareSplineLanes(const SplineBlock& block, SetupLanes (&setup)[3]) {
    PrepareSlerpLanes<V>(block.p0, block.p1, setup[0]);
    PrepareSlerpLanes<V>(block.p1, block.p2, setup[1]);
    PrepareSlerpLanes<V>(block.p2, block.p3, setup[2]);
}

// EvaluateSplines of two blocks with their first levels set up ahead. Each level's slerps of both
// blocks come one after another: the pyramid is a chain of three levels, and the other block's
// work fills the waits of this one's.
template <class V>
QF_INLINE void EvaluatePreparedSplinePair(const SplineBlock (&block)[2], const SetupLanes (&setup)[2][3],
                                          Lanes (&result)[2]) {
    const SplineParameters p[2] = {SplineParameters(block[0].t), SplineParameters(block[1].t)};
    Lanes l01[2], l12[2], l23[2], l012[2], l123[2];
    for (int b = 0; b < 2; ++b) {
        SlerpPreparedLanes<V>(block[b].p0, block[b].p1, setup[b][0], p[b].t1, l01[b]);
        SlerpPreparedLanes<V>(block[b].p1, block[b].p2, setup[b][1], block[b].t, l12[b]);
        SlerpPreparedLanes<V>(block[b].p2, block[b].p3, setup[b][2], p[b].tm1, l23[b]);
    }
    for (int b = 0; b < 2; ++b) {
        SlerpLanes<V>(l01[b], l12[b], p[b].tHalf1, l012[b]);
        SlerpLanes<V>(l12[b], l23[b], p[b].tHalf, l123[b]);
    }
    for (int b = 0; b < 2; ++b)
        SlerpLanes<V>(l012[b], l123[b], block[b].t, result[b]);
}

void EvaluateSplinesNarrow(const SplineBlock& block, Lanes& result) {
    EvaluateSplines<Group<Pair, kLanes / Pair::kWidth>>(block, result);
}

void SlerpBlockNarrow(const Lanes& a, const Lanes& b, const float (&t)[kLanes], Lanes& out) {
    SlerpLanes<Group<Pair, kLanes / Pair::kWidth>>(a, b, t, out);
}

void PrepareSplinesNarrow(const SplineBlock& block, SetupLanes (&setup)[3]) {
    PrepareSplineLanes<Group<Pair, kLanes / Pair::kWidth>>(block, setup);
}

void EvaluatePreparedSplinePairNarrow(const SplineBlock (&block)[2], const SetupLanes (&setup)[2][3],
                                      Lanes (&result)[2]) {
    EvaluatePreparedSplinePair<Group<Pair, kLanes / Pair::kWidth>>(block, setup, result);
}

#if defined(QF_WIDE_LANES)
// flatten: every step inlined here, where AVX is allowed.
QF_AVX __attribute__((flatten)) void EvaluateSplinesWide(const SplineBlock& block, Lanes& result) {
    EvaluateSplines<Group<Quad, kLanes / Quad::kWidth>>(block, result);
}

QF_AVX __attribute__((flatten)) void SlerpBlockWide(const Lanes& a, const Lanes& b, const float (&t)[kLanes],
                                                    Lanes& out) {
    SlerpLanes<Group<Quad, kLanes / Quad::kWidth>>(a, b, t, out);
}

QF_AVX __attribute__((flatten)) void PrepareSplinesWide(const SplineBlock& block, SetupLanes (&setup)[3]) {
    PrepareSplineLanes<Group<Quad, kLanes / Quad::kWidth>>(block, setup);
}

QF_AVX __attribute__((flatten)) void
EvaluatePreparedSplinePairWide(const SplineBlock (&block)[2], const SetupLanes (&setup)[2][3], Lanes (&result)[2]) {
    EvaluatePreparedSplinePair<Group<Quad, kLanes / Quad::kWidth>>(block, setup, result);
}
#endif

bool UseWideLanes(LaneWidth width) {
#if defined(QF_WIDE_LANES)
    return width == LaneWidth::eWidest && HasWideLanes();
#else
    (void)width;
    return false;
#endif
}

inline void Load(Lanes& lanes, int lane, const Quaternion& q) {
    lanes.x[lane] = q.x;
    lanes.y[lane] = q.y;
    lanes.z[lane] = q.z;
    lanes.w[lane] = q.w;
}

} // namespace

namespace {

// Splines [start, start + n) into a block, t clamped as CatmullRom clamps it (0 without t); a
// short block repeats its last spline in the lanes left over. controls(i) gives spline i's four.
template <class Controls>
void LoadSplines(const Controls& controls, const float* t, int start, int n, SplineBlock& block) {
    for (int lane = 0; lane < kLanes; ++lane) {
        const int i = start + (lane < n ? lane : n - 1);
        const SplineControls& c = controls(i);
        Load(block.p0, lane, c.mQ0);
        Load(block.p1, lane, c.mQ1);
        Load(block.p2, lane, c.mQ2);
        Load(block.p3, lane, c.mQ3);
        float ti = t != nullptr ? t[i] : 0.0f;
        if (!(ti > 0.0f))
            ti = 0.0f;
        else if (!(ti < 1.0f))
            ti = 1.0f;
        block.t[lane] = ti;
    }
}

void StoreResults(const Lanes& result, int start, int n, Quaternion* out) {
    for (int lane = 0; lane < n; ++lane)
        out[start + lane] = Quaternion(result.x[lane], result.y[lane], result.z[lane], result.w[lane]);
}

} // namespace

void CatmullRomMany(const Quaternion* q0, const Quaternion* q1, const Quaternion* q2, const Quaternion* q3,
                    const float* t, Quaternion* out, int count, LaneWidth width) {
    const bool wide = UseWideLanes(width);
    for (int start = 0; start < count; start += kLanes) {
        const int n = count - start < kLanes ? count - start : kLanes;
        SplineBlock block;
        LoadSplines([&](int i) { return SplineControls{q0[i], q1[i], q2[i], q3[i]}; }, t, start, n, block);
        Lanes result;
#if defined(QF_WIDE_LANES)
        if (wide)
            EvaluateSplinesWide(block, result);
        else
#endif
            EvaluateSplinesNarrow(block, result);
        StoreResults(result, start, n, out);
    }
    (void)wide;
}

namespace {

// Block [start, start + n) of CatmullRomManyPrepared, loaded and set up.
void LoadPreparedBlock(const SplineControls* controls, const SplineSetup* const* setups, const float* t, int start,
                       int n, SplineSetup* made, bool wide, SplineBlock& block, SetupLanes (&setup)[3]) {
    LoadSplines([controls](int i) -> const SplineControls& { return controls[i]; }, t, start, n, block);
    bool given = true;
    for (int lane = 0; lane < n; ++lane)
        given = given && setups[start + lane] != nullptr;
    if (given) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const SplineSetup& from = *setups[start + (lane < n ? lane : n - 1)];
            for (int level = 0; level < 3; ++level) {
                const SplineSetup::Slerp& slerp = from.mSlerps[level];
                SetupLanes& to = setup[level];
                to.cosTheta[lane] = slerp.mCosTheta;
                to.twoInverseSin[lane] = slerp.mTwoInverseSin;
                to.halfAcos[lane] = slerp.mHalfAcos;
                to.flip[lane] = slerp.mbFlip ? 1.0f : 0.0f;
                to.curved[lane] = slerp.mbCurved ? 1.0f : 0.0f;
            }
        }
        return;
    }
    // The whole block set up afresh: a given set-up has the bits this makes of its controls.
#if defined(QF_WIDE_LANES)
    if (wide)
        PrepareSplinesWide(block, setup);
    else
#endif
        PrepareSplinesNarrow(block, setup);
    (void)wide;
    for (int lane = 0; lane < n; ++lane) {
        if (setups[start + lane] != nullptr)
            continue;
        for (int level = 0; level < 3; ++level) {
            const SetupLanes& from = setup[level];
            SplineSetup::Slerp& to = made[start + lane].mSlerps[level];
            to.mCosTheta = from.cosTheta[lane];
            to.mTwoInverseSin = from.twoInverseSin[lane];
            to.mHalfAcos = from.halfAcos[lane];
            to.mbFlip = from.flip[lane] != 0.0f;
            to.mbCurved = from.curved[lane] != 0.0f;
        }
    }
}

} // namespace

void CatmullRomManyPrepared(const SplineControls* controls, const SplineSetup* const* setups, const float* t,
                            Quaternion* out, int count, SplineSetup* made, LaneWidth width) {
    const bool wide = UseWideLanes(width);
    // Two blocks at a time; a lone last block is evaluated twice over.
    for (int start = 0; start < count; start += 2 * kLanes) {
        SplineBlock block[2];
        SetupLanes setup[2][3];
        int n[2] = {0, 0};
        for (int b = 0; b < 2; ++b) {
            const int first = start + b * kLanes;
            n[b] = count - first < kLanes ? count - first : kLanes;
            if (n[b] > 0) {
                LoadPreparedBlock(controls, setups, t, first, n[b], made, wide, block[b], setup[b]);
            } else {
                block[b] = block[0];
                std::memcpy(setup[b], setup[0], sizeof(setup[0]));
            }
        }
        Lanes result[2];
#if defined(QF_WIDE_LANES)
        if (wide)
            EvaluatePreparedSplinePairWide(block, setup, result);
        else
#endif
            EvaluatePreparedSplinePairNarrow(block, setup, result);
        for (int b = 0; b < 2; ++b) {
            if (n[b] > 0)
                StoreResults(result[b], start + b * kLanes, n[b], out);
        }
    }
    (void)wide;
}

void SlerpMany(const Quaternion* from, const Quaternion* to, const float* t, Quaternion* out, int count,
               LaneWidth width) {
    const bool wide = UseWideLanes(width);
    for (int start = 0; start < count; start += kLanes) {
        const int n = count - start < kLanes ? count - start : kLanes;
        Lanes a, b, result;
        float tc[kLanes];
        for (int lane = 0; lane < kLanes; ++lane) {
            const int i = start + (lane < n ? lane : n - 1);
            Load(a, lane, from[i]);
            Load(b, lane, to[i]);
            // The lanes take t within [-2, 2]; the slerps of other t (NaN too) go one by one.
            tc[lane] = t[i] >= -2.0f && t[i] <= 2.0f ? t[i] : 0.0f;
        }
#if defined(QF_WIDE_LANES)
        if (wide)
            SlerpBlockWide(a, b, tc, result);
        else
#endif
            SlerpBlockNarrow(a, b, tc, result);
        for (int lane = 0; lane < n; ++lane) {
            const int i = start + lane;
            if (t[i] >= -2.0f && t[i] <= 2.0f)
                out[i] = Quaternion(result.x[lane], result.y[lane], result.z[lane], result.w[lane]);
            else
                SlerpInto(from[i], to[i], t[i], out[i]);
        }
    }
    (void)wide;
}

#if defined(__clang__)
#pragma clang attribute pop
#endif

// The direction grid of the rotation codes. The vector part, made non-negative and normalised,
// is a direction in the first octant; its pitch picks a row e (0 at +Y, rows at the horizon)
// and its yaw one of the row's 2e + 1 cells. Row e owns the indices e^2 .. e^2 + 2e.
namespace {

uint64_t DirectionIndex(const Vector3& magnitudes, uint32_t rows) {
    Vector3 d = magnitudes;
    if (Length(d) < 1e-20f)
        return 0;
    d.Normalize();
    Polar polar(d);
    float pitch = Abs(polar.mPhi) * kRadiansToDegrees;
    float yaw = Abs(polar.mTheta) * kRadiansToDegrees;
    float rowsF = static_cast<float>(rows);
    uint64_t e = rows - MathF::TruncToCode(pitch / 90.0f * rowsF, rows);
    uint32_t yawResolution = static_cast<uint32_t>(2 * e);
    uint64_t yawIndex = MathF::TruncToCode(yaw / 90.0f * static_cast<float>(yawResolution), yawResolution);
    return e * e + yawIndex;
}

// The unit direction of a cell, with the signs still to be applied.
Vector3 DirectionFromIndex(uint64_t index, uint32_t rows) {
    // Exact integer square root: a float root can round up to the next row's number.
    uint64_t e = static_cast<uint64_t>(std::sqrt(static_cast<double>(index)));
    while (e * e > index)
        --e;
    while ((e + 1) * (e + 1) <= index)
        ++e;
    float rowsF = static_cast<float>(rows);
    float pitch = (rowsF - static_cast<float>(e)) / rowsF * 90.0f;
    uint64_t yawResolution = 2 * e;
    float yaw =
        yawResolution == 0 ? 0.0f : static_cast<float>(index - e * e) / static_cast<float>(yawResolution) * 90.0f;
    Vector3 d;
    Polar(1.0f, yaw * kDegreesToRadians, pitch * kDegreesToRadians).ToVector3(d);
    return d;
}

// Sets q from the decoded parts: the direction is scaled to the length the w leaves for it.
void Assemble(Quaternion& q, Vector3 d, float w, uint32_t signBits) {
    float len = Length(d);
    if (len >= 1e-20f)
        d = d * (MathF::Sqrt(Abs(1.0f - w * w)) / len);
    q.x = (signBits & 1u) != 0 ? -d.x : d.x;
    q.y = (signBits & 2u) != 0 ? -d.y : d.y;
    q.z = (signBits & 4u) != 0 ? -d.z : d.z;
    q.w = w;
    q.Normalize();
}

uint32_t WCode(float w, uint32_t maxCode) {
    // Normalised w can sit a rounding step above 1; sqrt of the negative difference has no value.
    float rest = 1.0f - w;
    return MathF::TruncToCode(MathF::Sqrt(rest > 0.0f ? rest : 0.0f) * static_cast<float>(maxCode), maxCode);
}

constexpr uint32_t kRows32 = 510;
constexpr uint32_t kRows64 = 65534;

} // namespace

uint32_t Quaternion::Compress32() {
    Normalize();
    if (w < 0.0f)
        *this = -*this;
    uint32_t wCode = WCode(w, 2047);
    uint32_t signs = (x < 0.0f ? 1u : 0u) | (y < 0.0f ? 2u : 0u) | (z < 0.0f ? 4u : 0u);
    uint64_t index = DirectionIndex(Vector3(Abs(x), Abs(y), Abs(z)), kRows32);
    return signs | wCode << 3 | static_cast<uint32_t>(index) << 14;
}

void Quaternion::Decompress32(uint32_t code) {
    uint32_t wCode = code >> 3 & 0x7FFu;
    if (wCode == 0) {
        *this = Identity;
        return;
    }
    float c = static_cast<float>(wCode) / 2047.0f;
    Assemble(*this, DirectionFromIndex(code >> 14, kRows32), 1.0f - c * c, code & 7u);
}

uint64_t Quaternion::Compress64() const {
    uint64_t flags = (x < 0.0f ? 1u : 0u) | (y < 0.0f ? 2u : 0u) | (z < 0.0f ? 4u : 0u);
    Quaternion q = *this;
    q.Normalize();
    if (q.w < 0.0f) {
        q = -q;
        flags |= 8u;
    }
    uint64_t wCode = WCode(q.w, 4095);
    uint64_t index = DirectionIndex(Vector3(Abs(q.x), Abs(q.y), Abs(q.z)), kRows64);
    return flags | wCode << 4 | index << 16;
}

void Quaternion::Decompress64(uint64_t code) {
    bool negativeW = (code & 8u) != 0;
    uint32_t wCode = static_cast<uint32_t>(code >> 4 & 0xFFFu);
    if (wCode == 0) {
        *this = Quaternion(0.0f, 0.0f, 0.0f, negativeW ? -1.0f : 1.0f);
        return;
    }
    float c = static_cast<float>(wCode) / 4095.0f;
    float wValue = 1.0f - c * c;
    Assemble(*this, DirectionFromIndex(code >> 16 & 0xFFFFFFFFull, kRows64), negativeW ? -wValue : wValue,
             static_cast<uint32_t>(code & 7u));
}
