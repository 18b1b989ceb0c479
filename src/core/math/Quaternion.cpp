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
    friend Eight operator/(Eight a, Eight b) { return {_mm_div_ps(a.lo, b.lo), _mm_div_ps(a.hi, b.hi)}; }
    friend Eight Sqrt(Eight a) { return {_mm_sqrt_ps(a.lo), _mm_sqrt_ps(a.hi)}; }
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
    friend Eight operator/(Eight a, Eight b) {
        return Each(a, b, [](float x, float y) { return x / y; });
    }
    friend Eight Sqrt(Eight a) {
        return Each(a, a, [](float x, float) { return std::sqrt(x); });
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
    QF_AVX friend WideEight operator/(WideEight a, WideEight b) { return {_mm256_div_ps(a.v, b.v)}; }
    QF_AVX friend WideEight Sqrt(WideEight a) { return {_mm256_sqrt_ps(a.v)}; }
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

// The spline's slerps run in float: its results are floats, and float lanes are twice as many
// per register as double ones. Every lane takes the same IEEE float steps whatever holds it (One,
// Eight, WideEight), so the scalar spline and the blocks agree to the bit.

// One float with Eight's operations, for the scalar spline.
struct One {
    float v;
    static One Load(const float* f) { return {*f}; }
    static One All(float x) { return {x}; }
    void Store(float* f) const { *f = v; }
    friend One operator+(One a, One b) { return {a.v + b.v}; }
    friend One operator-(One a, One b) { return {a.v - b.v}; }
    friend One operator*(One a, One b) { return {a.v * b.v}; }
    friend One operator/(One a, One b) { return {a.v / b.v}; }
    friend One operator<(One a, One b) { return {a.v < b.v ? 1.0f : 0.0f}; }
    friend One Select(One mask, One ifSet, One ifClear) { return mask.v != 0.0f ? ifSet : ifClear; }
    // The instruction, not the library's call: below zero (1 - k of nearly equal rotations) the
    // library takes its slow path to set errno, for a lane the selects drop anyway.
    friend One Sqrt(One a) {
#if defined(__SSE2__)
        return {_mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(a.v)))};
#else
        return {std::sqrt(a.v)};
#endif
    }
};

// Two vectors of lanes side by side, each step done on both: two blocks' steps interleave, so
// that the long chain of one block's pyramid hides behind the other's.
template <class V> struct Twice {
    V a, b;
    QF_INLINE static Twice All(float x) { return {V::All(x), V::All(x)}; }
    QF_INLINE friend Twice operator+(const Twice& p, const Twice& q) { return {p.a + q.a, p.b + q.b}; }
    QF_INLINE friend Twice operator-(const Twice& p, const Twice& q) { return {p.a - q.a, p.b - q.b}; }
    QF_INLINE friend Twice operator*(const Twice& p, const Twice& q) { return {p.a * q.a, p.b * q.b}; }
    QF_INLINE friend Twice operator/(const Twice& p, const Twice& q) { return {p.a / q.a, p.b / q.b}; }
    QF_INLINE friend Twice operator<(const Twice& p, const Twice& q) { return {p.a < q.a, p.b < q.b}; }
    QF_INLINE friend Twice Select(const Twice& mask, const Twice& ifSet, const Twice& ifClear) {
        return {Select(mask.a, ifSet.a, ifClear.a), Select(mask.b, ifSet.b, ifClear.b)};
    }
    QF_INLINE friend Twice Sqrt(const Twice& p) { return {Sqrt(p.a), Sqrt(p.b)}; }
};

// Near-minimax polynomials for float results on the ranges the slerps take: asin on [0, 0.5]
// within 1e-8, sin and cos on [0, pi/2] within 2e-8 and 6e-9, before the rounding of their steps.
// asin(z) = z + z u A(u) with u = z^2.
constexpr float kFloatAsinTerms[] = {0.166666728f, 0.0749880918f, 0.0450107001f, 0.0264942768f, 0.0382064521f};
// sin(x) = x (1 + u S(u)) and cos(x) = 1 + u C(u) with u = x^2.
constexpr float kFloatSinTerms[] = {-0.166666667f, 0.00833333277f, -0.000198410868f, 2.75364775e-06f, -2.40804723e-08f};
constexpr float kFloatCosTerms[] = {-0.5f, 0.0416666594f, -0.0013888652f, 2.47746005e-05f, -2.62979384e-07f};
// pi/2 as a float and the rest, so that pi/2 - asin(k) keeps float precision.
constexpr float kHalfPiHigh = 1.57079637f;
constexpr float kHalfPiLow = -4.37113883e-08f;

// c[0] + c[1] u + ... + c[4] u^4, in pairs (Estrin's scheme).
template <class F> QF_INLINE F FloatPolynomial(const float (&c)[5], const F& u, const F& u2, const F& u4) {
    return (F::All(c[0]) + F::All(c[1]) * u) + (F::All(c[2]) + F::All(c[3]) * u) * u2 + F::All(c[4]) * u4;
}

template <class F> struct FloatQuaternion { F x, y, z, w; };

// A slerp's terms before t, lane by lane: SplineSetup::Slerp's.
template <class F> struct FloatSlerpTerms { F cosTheta, theta, thetaOverSin, sign; };

template <class F> QF_INLINE FloatSlerpTerms<F> FloatTerms(const FloatQuaternion<F>& a, const FloatQuaternion<F>& b) {
    const F one = F::All(1.0f);
    const F dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const F sign = Select(dot < F::All(0.0f), F::All(-1.0f), one);
    const F k = dot * sign;
    // As Slerp: linear weights within 1e-6 of equal rotations, and for NaN.
    const F curved = F::All(1e-6f) < one - k;
    // acos(k): pi/2 - asin(k) below 1/2, else 2 asin(sqrt((1 - k) / 2)), where 1 - k is exact.
    const F low = k < F::All(0.5f);
    const F z = Select(low, k, Sqrt((one - k) * F::All(0.5f)));
    const F u = z * z, u2 = u * u;
    const F asinZ = z + z * u * FloatPolynomial(kFloatAsinTerms, u, u2, u2 * u2);
    const F theta = Select(low, (F::All(kHalfPiHigh) - asinZ) + F::All(kHalfPiLow), asinZ + asinZ);
    // sin(theta) as sqrt((1 - k)(1 + k)), which does not cancel as 1 - k^2 does.
    const F thetaOverSin = theta / Sqrt((one - k) * (one + k));
    return {Select(curved, k, one), Select(curved, theta, F::All(0.0f)), Select(curved, thetaOverSin, one), sign};
}

// s = sin(tau theta) / sin(theta) and c = cos(tau theta), for tau theta within [0, pi/2]; the
// terms of linear weights give tau and 1.
template <class F> QF_INLINE void FloatSineCosine(const F& tau, const FloatSlerpTerms<F>& terms, F& s, F& c) {
    const F one = F::All(1.0f);
    const F x = tau * terms.theta;
    const F u = x * x, u2 = u * u, u4 = u2 * u2;
    s = (tau * terms.thetaOverSin) * (one + u * FloatPolynomial(kFloatSinTerms, u, u2, u4));
    c = one + u * FloatPolynomial(kFloatCosTerms, u, u2, u4);
}

template <class F>
QF_INLINE FloatQuaternion<F> FloatBlend(const FloatQuaternion<F>& a, const FloatQuaternion<F>& b, const F& wa,
                                        const F& wb) {
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// The slerp from a to b by tau within [0, 1]: sin((1 - tau) theta) / sin(theta) is
// cos(tau theta) - cos(theta) sin(tau theta) / sin(theta).
template <class F>
QF_INLINE FloatQuaternion<F> FloatSlerp(const FloatQuaternion<F>& a, const FloatQuaternion<F>& b, const F& tau) {
    const FloatSlerpTerms<F> terms = FloatTerms(a, b);
    F s, c;
    FloatSineCosine(tau, terms, s, c);
    return FloatBlend(a, b, c - terms.cosTheta * s, s * terms.sign);
}

// The pyramid of Quaternion::CatmullRom from its first level's terms, t within [0, 1]. The first
// level's t + 1 and t - 1 lie beyond [0, 1]; by angle addition the weights at t + 1 are
// -sin(t theta) / sin(theta) and cos(t theta) + cos(theta) sin(t theta) / sin(theta), and those
// at t - 1 the same of (1 - t) theta, swapped. So every sine and cosine is of an angle within
// [0, theta], and no sum of the weights cancels.
template <class F>
QF_INLINE FloatQuaternion<F> FloatPyramid(const FloatQuaternion<F> (&p)[4], const FloatSlerpTerms<F> (&first)[3],
                                          const F& t) {
    const F one = F::All(1.0f), zero = F::All(0.0f);
    F s, c;
    FloatSineCosine(t, first[0], s, c);
    const FloatQuaternion<F> l01 = FloatBlend(p[0], p[1], zero - s, (c + first[0].cosTheta * s) * first[0].sign);
    FloatSineCosine(t, first[1], s, c);
    const FloatQuaternion<F> l12 = FloatBlend(p[1], p[2], c - first[1].cosTheta * s, s * first[1].sign);
    FloatSineCosine(one - t, first[2], s, c);
    const FloatQuaternion<F> l23 = FloatBlend(p[2], p[3], c + first[2].cosTheta * s, (zero - s) * first[2].sign);
    const FloatQuaternion<F> l012 = FloatSlerp(l01, l12, (t + one) * F::All(0.5f));
    const FloatQuaternion<F> l123 = FloatSlerp(l12, l23, t * F::All(0.5f));
    return FloatSlerp(l012, l123, t);
}

// A block of splines; t is clamped already.
struct SplineBlock {
    Lanes p0, p1, p2, p3;
    float t[kLanes];
};

// The first level's terms of a block: per slerp, SplineSetup::Slerp's four members as lanes.
struct SetupLanes {
    float cosTheta[kLanes], theta[kLanes], thetaOverSin[kLanes], sign[kLanes];
};

template <class F> QF_INLINE FloatQuaternion<F> LoadFloat(const Lanes& lanes) {
    return {F::Load(lanes.x), F::Load(lanes.y), F::Load(lanes.z), F::Load(lanes.w)};
}

template <class F> QF_INLINE void LoadControls(const SplineBlock& block, FloatQuaternion<F> (&p)[4]) {
    p[0] = LoadFloat<F>(block.p0);
    p[1] = LoadFloat<F>(block.p1);
    p[2] = LoadFloat<F>(block.p2);
    p[3] = LoadFloat<F>(block.p3);
}

template <class F> QF_INLINE void StoreFloat(const FloatQuaternion<F>& q, Lanes& lanes) {
    q.x.Store(lanes.x);
    q.y.Store(lanes.y);
    q.z.Store(lanes.z);
    q.w.Store(lanes.w);
}

template <class F> QF_INLINE void EvaluateSplines(const SplineBlock& block, Lanes& result) {
    FloatQuaternion<F> p[4];
    LoadControls(block, p);
    const FloatSlerpTerms<F> first[3] = {FloatTerms(p[0], p[1]), FloatTerms(p[1], p[2]), FloatTerms(p[2], p[3])};
    StoreFloat(FloatPyramid(p, first, F::Load(block.t)), result);
}

template <class F> QF_INLINE void PrepareSplines(const SplineBlock& block, SetupLanes (&setup)[3]) {
    FloatQuaternion<F> p[4];
    LoadControls(block, p);
    for (int level = 0; level < 3; ++level) {
        const FloatSlerpTerms<F> terms = FloatTerms(p[level], p[level + 1]);
        terms.cosTheta.Store(setup[level].cosTheta);
        terms.theta.Store(setup[level].theta);
        terms.thetaOverSin.Store(setup[level].thetaOverSin);
        terms.sign.Store(setup[level].sign);
    }
}

template <class F>
QF_INLINE void EvaluatePreparedSplines(const SplineBlock& block, const SetupLanes (&setup)[3], Lanes& result) {
    FloatQuaternion<F> p[4];
    LoadControls(block, p);
    FloatSlerpTerms<F> first[3];
    for (int level = 0; level < 3; ++level)
        first[level] = {F::Load(setup[level].cosTheta), F::Load(setup[level].theta), F::Load(setup[level].thetaOverSin),
                        F::Load(setup[level].sign)};
    StoreFloat(FloatPyramid(p, first, F::Load(block.t)), result);
}

void EvaluateSplinesNarrow(const SplineBlock& block, Lanes& result) {
    EvaluateSplines<Eight>(block, result);
}

void SlerpBlockNarrow(const Lanes& a, const Lanes& b, const float (&t)[kLanes], Lanes& out) {
    SlerpLanes<Group<Pair, kLanes / Pair::kWidth>>(a, b, t, out);
}

void PrepareSplinesNarrow(const SplineBlock& block, SetupLanes (&setup)[3]) {
    PrepareSplines<Eight>(block, setup);
}

void EvaluatePreparedSplinesNarrow(const SplineBlock& block, const SetupLanes (&setup)[3], Lanes& result) {
    EvaluatePreparedSplines<Eight>(block, setup, result);
}

#if defined(QF_WIDE_LANES)
// flatten: every step inlined here, where AVX is allowed.
QF_AVX __attribute__((flatten)) void EvaluateSplinesWide(const SplineBlock& block, Lanes& result) {
    EvaluateSplines<WideEight>(block, result);
}

QF_AVX __attribute__((flatten)) void SlerpBlockWide(const Lanes& a, const Lanes& b, const float (&t)[kLanes],
                                                    Lanes& out) {
    SlerpLanes<Group<Quad, kLanes / Quad::kWidth>>(a, b, t, out);
}

QF_AVX __attribute__((flatten)) void PrepareSplinesWide(const SplineBlock& block, SetupLanes (&setup)[3]) {
    PrepareSplines<WideEight>(block, setup);
}

QF_AVX __attribute__((flatten)) void EvaluatePreparedSplinesWide(const SplineBlock& block, const SetupLanes (&setup)[3],
                                                                 Lanes& result) {
    EvaluatePreparedSplines<WideEight>(block, setup, result);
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

} // namespace

namespace {

// Four runs of four floats (a, b, c, d) into four lanes of four arrays: lane j of out[i] is
// the ith float of the jth run. The loads and stores of a block are this, four lanes at a time.
inline void Transpose(const float* a, const float* b, const float* c, const float* d, float* const (&out)[4]) {
#if defined(__SSE2__)
    __m128 r0 = _mm_loadu_ps(a), r1 = _mm_loadu_ps(b), r2 = _mm_loadu_ps(c), r3 = _mm_loadu_ps(d);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(out[0], r0);
    _mm_storeu_ps(out[1], r1);
    _mm_storeu_ps(out[2], r2);
    _mm_storeu_ps(out[3], r3);
#else
    const float* const runs[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[i][j] = runs[j][i];
    }
#endif
}

inline const float* Floats(const Quaternion& q) {
    static_assert(sizeof(Quaternion) == 4 * sizeof(float));
    return &q.x;
}

// The splines of a block's lanes: [start, start + n), the last repeated in the lanes left over.
struct BlockIndex {
    int i[kLanes];
    BlockIndex(int start, int n) {
        for (int lane = 0; lane < kLanes; ++lane)
            i[lane] = start + (lane < n ? lane : n - 1);
    }
};

constexpr Quaternion SplineControls::*kControls[4] = {&SplineControls::mQ0, &SplineControls::mQ1, &SplineControls::mQ2,
                                                      &SplineControls::mQ3};

// Splines [start, start + n) into a block, t clamped as CatmullRom clamps it (0 without t).
// control(i, j) gives control j (0 to 3) of spline i.
template <class Control>
void LoadSplines(const Control& control, const float* t, int start, int n, SplineBlock& block) {
    const BlockIndex index(start, n);
    Lanes* const points[4] = {&block.p0, &block.p1, &block.p2, &block.p3};
    for (int j = 0; j < 4; ++j) {
        for (int lane = 0; lane < kLanes; lane += 4) {
            Lanes& to = *points[j];
            Transpose(Floats(control(index.i[lane], j)), Floats(control(index.i[lane + 1], j)),
                      Floats(control(index.i[lane + 2], j)), Floats(control(index.i[lane + 3], j)),
                      {to.x + lane, to.y + lane, to.z + lane, to.w + lane});
        }
    }
    for (int lane = 0; lane < kLanes; ++lane) {
        float ti = t != nullptr ? t[index.i[lane]] : 0.0f;
        if (!(ti > 0.0f))
            ti = 0.0f;
        else if (!(ti < 1.0f))
            ti = 1.0f;
        block.t[lane] = ti;
    }
}

void StoreResults(const Lanes& result, int start, int n, Quaternion* out) {
    for (int lane = 0; lane < kLanes; lane += 4) {
        float q[4][4];
        Transpose(result.x + lane, result.y + lane, result.z + lane, result.w + lane, {q[0], q[1], q[2], q[3]});
        for (int j = 0; j < 4 && lane + j < n; ++j)
            out[start + lane + j] = Quaternion(q[j][0], q[j][1], q[j][2], q[j][3]);
    }
}

#if defined(QF_WIDE_LANES)
// Eight runs of four floats as four vectors of eight: lane i of out[j] is float j of runs[i].
QF_AVX inline void TransposeEight(const float* const (&runs)[kLanes], WideEight (&out)[4]) {
    __m256 r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(runs[i])), _mm_loadu_ps(runs[i + 4]), 1);
    const __m256 low01 = _mm256_unpacklo_ps(r[0], r[1]), high01 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 low23 = _mm256_unpacklo_ps(r[2], r[3]), high23 = _mm256_unpackhi_ps(r[2], r[3]);
    out[0] = {_mm256_shuffle_ps(low01, low23, 0x44)};
    out[1] = {_mm256_shuffle_ps(low01, low23, 0xEE)};
    out[2] = {_mm256_shuffle_ps(high01, high23, 0x44)};
    out[3] = {_mm256_shuffle_ps(high01, high23, 0xEE)};
}

// One block's controls, set-ups and clamped t from memory, straight into registers; lane i holds
// spline at(i).
template <class At>
QF_INLINE QF_AVX void LoadKeptBlock(const SplineControls* controls, const SplineSetup* const* setups, const float* t,
                                    const At& at, FloatQuaternion<WideEight> (&p)[4],
                                    FloatSlerpTerms<WideEight> (&first)[3], WideEight& tt) {
    const float* runs[kLanes];
    WideEight v[4];
    for (int j = 0; j < 4; ++j) {
        for (int lane = 0; lane < kLanes; ++lane)
            runs[lane] = Floats(controls[at(lane)].*kControls[j]);
        TransposeEight(runs, v);
        p[j] = {v[0], v[1], v[2], v[3]};
    }
    for (int level = 0; level < 3; ++level) {
        for (int lane = 0; lane < kLanes; ++lane)
            runs[lane] = &setups[at(lane)]->mSlerps[level].mCosTheta;
        TransposeEight(runs, v);
        first[level] = {v[0], v[1], v[2], v[3]};
    }
    float ts[kLanes];
    for (int lane = 0; lane < kLanes; ++lane)
        ts[lane] = t != nullptr ? t[at(lane)] : 0.0f;
    // CatmullRom's clamp: max gives its second operand for NaN, and +0 for -0.
    tt = {_mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(ts), _mm256_setzero_ps()), _mm256_set1_ps(1.0f))};
}

// Lanes [0, n) of a block's results to out.
QF_INLINE QF_AVX void StoreKeptBlock(const FloatQuaternion<WideEight>& r, int n, Quaternion* out) {
    const __m256 low01 = _mm256_unpacklo_ps(r.x.v, r.y.v), high01 = _mm256_unpackhi_ps(r.x.v, r.y.v);
    const __m256 low23 = _mm256_unpacklo_ps(r.z.v, r.w.v), high23 = _mm256_unpackhi_ps(r.z.v, r.w.v);
    const __m256 q[4] = {_mm256_shuffle_ps(low01, low23, 0x44), _mm256_shuffle_ps(low01, low23, 0xEE),
                         _mm256_shuffle_ps(high01, high23, 0x44), _mm256_shuffle_ps(high01, high23, 0xEE)};
    for (int i = 0; i < 4; ++i) {
        if (i < n)
            _mm_storeu_ps(&out[i].x, _mm256_castps256_ps128(q[i]));
        if (i + 4 < n)
            _mm_storeu_ps(&out[i + 4].x, _mm256_extractf128_ps(q[i], 1));
    }
}

// Splines [start, start + n) of CatmullRomManyPrepared, n at most two blocks, whose set-ups are
// all given: two blocks side by side, with the steps of the block forms. Whole blocks (kWhole)
// take their splines at fixed offsets; lanes beyond n repeat the last spline.
template <bool kWhole>
QF_INLINE QF_AVX void EvaluateKeptSplines(const SplineControls* controls, const SplineSetup* const* setups,
                                          const float* t, int start, int n, Quaternion* out) {
    FloatQuaternion<WideEight> p[2][4];
    FloatSlerpTerms<WideEight> first[2][3];
    WideEight tt[2];
    for (int b = 0; b < 2; ++b) {
        auto at = [start, n, b](int lane) {
            const int i = b * kLanes + lane;
            return start + (kWhole || i < n ? i : n - 1);
        };
        LoadKeptBlock(controls, setups, t, at, p[b], first[b], tt[b]);
    }
    using T = Twice<WideEight>;
    FloatQuaternion<T> both[4];
    for (int j = 0; j < 4; ++j)
        both[j] = {{p[0][j].x, p[1][j].x}, {p[0][j].y, p[1][j].y}, {p[0][j].z, p[1][j].z}, {p[0][j].w, p[1][j].w}};
    FloatSlerpTerms<T> bothFirst[3];
    for (int level = 0; level < 3; ++level) {
        const FloatSlerpTerms<WideEight>&f0 = first[0][level], &f1 = first[1][level];
        bothFirst[level] = {
            {f0.cosTheta, f1.cosTheta}, {f0.theta, f1.theta}, {f0.thetaOverSin, f1.thetaOverSin}, {f0.sign, f1.sign}};
    }
    const FloatQuaternion<T> r = FloatPyramid(both, bothFirst, T{tt[0], tt[1]});
    StoreKeptBlock({r.x.a, r.y.a, r.z.a, r.w.a}, kWhole ? kLanes : n, out + start);
    if (kWhole || n > kLanes)
        StoreKeptBlock({r.x.b, r.y.b, r.z.b, r.w.b}, kWhole ? kLanes : n - kLanes, out + start + kLanes);
}

QF_AVX __attribute__((flatten)) void EvaluateKeptSplinesWide(const SplineControls* controls,
                                                             const SplineSetup* const* setups, const float* t,
                                                             int start, int n, Quaternion* out) {
    if (n == 2 * kLanes)
        EvaluateKeptSplines<true>(controls, setups, t, start, n, out);
    else
        EvaluateKeptSplines<false>(controls, setups, t, start, n, out);
}
#endif

} // namespace

void Quaternion::CatmullRom(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3,
                            float t, Quaternion& out) {
    if (!(t > 0.0f))
        t = 0.0f;
    else if (!(t < 1.0f))
        t = 1.0f;
    using Q = FloatQuaternion<One>;
    const Q p[4] = {{{q0.x}, {q0.y}, {q0.z}, {q0.w}},
                    {{q1.x}, {q1.y}, {q1.z}, {q1.w}},
                    {{q2.x}, {q2.y}, {q2.z}, {q2.w}},
                    {{q3.x}, {q3.y}, {q3.z}, {q3.w}}};
    const FloatSlerpTerms<One> first[3] = {FloatTerms(p[0], p[1]), FloatTerms(p[1], p[2]), FloatTerms(p[2], p[3])};
    const Q r = FloatPyramid(p, first, One{t});
    out = Quaternion(r.x.v, r.y.v, r.z.v, r.w.v);
}

void CatmullRomKept(const SplineControls& controls, KeptSplineSetup& kept, float t, Quaternion& out) {
    if (!(t > 0.0f))
        t = 0.0f;
    else if (!(t < 1.0f))
        t = 1.0f;
    using Q = FloatQuaternion<One>;
    auto lanes = [](const Quaternion& q) { return Q{{q.x}, {q.y}, {q.z}, {q.w}}; };
    const Q p[4] = {lanes(controls.mQ0), lanes(controls.mQ1), lanes(controls.mQ2), lanes(controls.mQ3)};
    FloatSlerpTerms<One> first[3];
    if (const SplineSetup* setup = kept.Find(controls)) {
        for (int level = 0; level < 3; ++level) {
            const SplineSetup::Slerp& slerp = setup->mSlerps[level];
            first[level] = {{slerp.mCosTheta}, {slerp.mTheta}, {slerp.mThetaOverSin}, {slerp.mSign}};
        }
    } else {
        SplineSetup made;
        for (int level = 0; level < 3; ++level) {
            first[level] = FloatTerms(p[level], p[level + 1]);
            made.mSlerps[level] = {first[level].cosTheta.v, first[level].theta.v, first[level].thetaOverSin.v,
                                   first[level].sign.v};
        }
        kept.Keep(controls, made);
    }
    const Q r = FloatPyramid(p, first, One{t});
    out = Quaternion(r.x.v, r.y.v, r.z.v, r.w.v);
}

void CatmullRomMany(const Quaternion* q0, const Quaternion* q1, const Quaternion* q2, const Quaternion* q3,
                    const float* t, Quaternion* out, int count, LaneWidth width) {
    const bool wide = UseWideLanes(width);
    for (int start = 0; start < count; start += kLanes) {
        const int n = count - start < kLanes ? count - start : kLanes;
        SplineBlock block;
        const Quaternion* const controls[4] = {q0, q1, q2, q3};
        LoadSplines([&controls](int i, int j) -> const Quaternion& { return controls[j][i]; }, t, start, n, block);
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
                       int n, bool given, SplineSetup* made, bool wide, SplineBlock& block, SetupLanes (&setup)[3]) {
    LoadSplines([controls](int i, int j) -> const Quaternion& { return controls[i].*kControls[j]; }, t, start, n,
                block);
    if (given) {
        const BlockIndex index(start, n);
        for (int level = 0; level < 3; ++level) {
            SetupLanes& to = setup[level];
            for (int lane = 0; lane < kLanes; lane += 4) {
                auto from = [&](int j) { return &setups[index.i[lane + j]]->mSlerps[level].mCosTheta; };
                Transpose(from(0), from(1), from(2), from(3),
                          {to.cosTheta + lane, to.theta + lane, to.thetaOverSin + lane, to.sign + lane});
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
            made[start + lane].mSlerps[level] = {from.cosTheta[lane], from.theta[lane], from.thetaOverSin[lane],
                                                 from.sign[lane]};
        }
    }
}

} // namespace

void CatmullRomManyPrepared(const SplineControls* controls, const SplineSetup* const* setups, const float* t,
                            Quaternion* out, int count, SplineSetup* made, LaneWidth width) {
    const bool wide = UseWideLanes(width);
    auto allGiven = [setups](int start, int n) {
        bool given = true;
        for (int i = start; i < start + n; ++i)
            given = given && setups[i] != nullptr;
        return given;
    };
    for (int start = 0, n = 0; start < count; start += n) {
#if defined(QF_WIDE_LANES)
        // Two blocks at a time where every set-up is given.
        n = count - start < 2 * kLanes ? count - start : 2 * kLanes;
        if (wide && allGiven(start, n)) {
            EvaluateKeptSplinesWide(controls, setups, t, start, n, out);
            continue;
        }
#endif
        n = count - start < kLanes ? count - start : kLanes;
        const bool given = allGiven(start, n);
        SplineBlock block;
        SetupLanes setup[3];
        LoadPreparedBlock(controls, setups, t, start, n, given, made, wide, block, setup);
        Lanes result;
#if defined(QF_WIDE_LANES)
        if (wide)
            EvaluatePreparedSplinesWide(block, setup, result);
        else
#endif
            EvaluatePreparedSplinesNarrow(block, setup, result);
        StoreResults(result, start, n, out);
    }
    (void)wide;
}

void SlerpMany(const Quaternion* from, const Quaternion* to, const float* t, Quaternion* out, int count,
               LaneWidth width) {
    const bool wide = UseWideLanes(width);
    for (int start = 0; start < count; start += kLanes) {
        const int n = count - start < kLanes ? count - start : kLanes;
        const BlockIndex index(start, n);
        Lanes a, b, result;
        for (int lane = 0; lane < kLanes; lane += 4) {
            const int* i = index.i + lane;
            Transpose(Floats(from[i[0]]), Floats(from[i[1]]), Floats(from[i[2]]), Floats(from[i[3]]),
                      {a.x + lane, a.y + lane, a.z + lane, a.w + lane});
            Transpose(Floats(to[i[0]]), Floats(to[i[1]]), Floats(to[i[2]]), Floats(to[i[3]]),
                      {b.x + lane, b.y + lane, b.z + lane, b.w + lane});
        }
        // The lanes take t within [-2, 2]; the slerps of other t (NaN too) go one by one.
        float tc[kLanes];
        bool allInRange = true;
#if defined(__SSE2__)
        if (n == kLanes) {
            int inRange = 0;
            for (int lane = 0; lane < kLanes; lane += 4) {
                const __m128 ti = _mm_loadu_ps(t + start + lane);
                const __m128 within =
                    _mm_and_ps(_mm_cmpge_ps(ti, _mm_set1_ps(-2.0f)), _mm_cmple_ps(ti, _mm_set1_ps(2.0f)));
                _mm_storeu_ps(tc + lane, _mm_and_ps(within, ti));
                inRange |= _mm_movemask_ps(within) << lane;
            }
            allInRange = inRange == 0xFF;
        } else
#endif
        {
            for (int lane = 0; lane < kLanes; ++lane) {
                const float ti = t[index.i[lane]];
                const bool inRange = ti >= -2.0f && ti <= 2.0f;
                tc[lane] = inRange ? ti : 0.0f;
                allInRange = allInRange && inRange;
            }
        }
#if defined(QF_WIDE_LANES)
        if (wide)
            SlerpBlockWide(a, b, tc, result);
        else
#endif
            SlerpBlockNarrow(a, b, tc, result);
        StoreResults(result, start, n, out);
        if (allInRange)
            continue;
        for (int lane = 0; lane < n; ++lane) {
            const int i = start + lane;
            if (!(t[i] >= -2.0f && t[i] <= 2.0f))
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
