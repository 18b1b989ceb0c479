#include "animation/Vector3SplineBlock.h"

#include "animation/Vector3Spline.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QF_WIDE_SPLINES 1
#endif

namespace {

#if defined(QF_WIDE_SPLINES)
// AVX code, called only after asking the processor; no fused multiply-add, so the same bits.
#define QF_SPLINE_AVX __attribute__((target("avx")))
#define QF_SPLINE_AVX_INLINE [[gnu::always_inline]] inline __attribute__((target("avx")))

constexpr int kSplineLanes = 8;

bool HasWideSplineLanes() {
    static const bool sWide = __builtin_cpu_supports("avx");
    return sWide;
}

// One component of the four controls, lane i from spline at(i).
struct WideSplineControls {
    __m256 x[4], y[4], z[4];
};

// Control j of eight splines: rows of splines 0 to 3 in the low halves, 4 to 7 in the high ones,
// then transposed ([w x y z] rows to x, y and z vectors; the w is dropped).
template <class At>
QF_SPLINE_AVX_INLINE void LoadSplineControl(const Vector3SplineControls* controls, int j, const At& at,
                                            WideSplineControls& p) {
    __m256 r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(controls[at(i)].mRows[j])),
                                    _mm_loadu_ps(controls[at(i + 4)].mRows[j]), 1);
    const __m256 wx01 = _mm256_unpacklo_ps(r[0], r[1]), yz01 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 wx23 = _mm256_unpacklo_ps(r[2], r[3]), yz23 = _mm256_unpackhi_ps(r[2], r[3]);
    p.x[j] = _mm256_shuffle_ps(wx01, wx23, _MM_SHUFFLE(3, 2, 3, 2));
    p.y[j] = _mm256_shuffle_ps(yz01, yz23, _MM_SHUFFLE(1, 0, 1, 0));
    p.z[j] = _mm256_shuffle_ps(yz01, yz23, _MM_SHUFFLE(3, 2, 3, 2));
}

// Vector3Spline::Combine and EvaluateVector3Spline's lanes: products in the order p0 to p3, the
// weight first.
QF_SPLINE_AVX_INLINE __m256 CombineLanes(const float (&w)[4], const __m256 (&p)[4]) {
    __m256 sum = _mm256_mul_ps(_mm256_set1_ps(w[0]), p[0]);
    sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(w[1]), p[1]));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(w[2]), p[2]));
    return _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(w[3]), p[3]));
}

constexpr float kSplineCubic[4] = {-0.5f, 1.5f, -1.5f, 0.5f};
constexpr float kSplineSquare[4] = {1.0f, -2.5f, 2.0f, -0.5f};
constexpr float kSplineLinear[4] = {-0.5f, 0.0f, 0.5f, 0.0f};
constexpr float kSplineConstant[4] = {0.0f, 1.0f, 0.0f, 0.0f};

QF_SPLINE_AVX_INLINE __m256 EvaluateLanes(const __m256 (&p)[4], __m256 u) {
    const __m256 c3 = CombineLanes(kSplineCubic, p), c2 = CombineLanes(kSplineSquare, p);
    const __m256 c1 = CombineLanes(kSplineLinear, p), c0 = CombineLanes(kSplineConstant, p);
    return _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(c3, u), c2), u), c1), u),
                         c0);
}

// Eight results as 24 floats in Vector3 order: the x, y and z vectors interleaved within each
// half (splines 0 to 3 from the low halves, 4 to 7 from the high ones).
QF_SPLINE_AVX_INLINE void StoreSplineResults(__m256 x, __m256 y, __m256 z, float* out) {
    const __m256 xy01 = _mm256_unpacklo_ps(x, y);                           // x0 y0 x1 y1
    const __m256 xy23 = _mm256_unpackhi_ps(x, y);                           // x2 y2 x3 y3
    const __m256 zx = _mm256_shuffle_ps(z, x, _MM_SHUFFLE(1, 1, 0, 0));     // z0 z0 x1 x1
    const __m256 yz = _mm256_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1));     // y1 y1 z1 z1
    const __m256 zx3 = _mm256_shuffle_ps(z, xy23, _MM_SHUFFLE(2, 2, 2, 2)); // z2 z2 x3 x3
    const __m256 yz3 = _mm256_shuffle_ps(xy23, z, _MM_SHUFFLE(3, 3, 3, 3)); // y3 y3 z3 z3
    const __m256 r0 = _mm256_shuffle_ps(xy01, zx, _MM_SHUFFLE(2, 0, 1, 0)); // x0 y0 z0 x1
    const __m256 r1 = _mm256_shuffle_ps(yz, xy23, _MM_SHUFFLE(1, 0, 2, 0)); // y1 z1 x2 y2
    const __m256 r2 = _mm256_shuffle_ps(zx3, yz3, _MM_SHUFFLE(2, 0, 2, 0)); // z2 x3 y3 z3
    _mm_storeu_ps(out, _mm256_castps256_ps128(r0));
    _mm_storeu_ps(out + 4, _mm256_castps256_ps128(r1));
    _mm_storeu_ps(out + 8, _mm256_castps256_ps128(r2));
    _mm_storeu_ps(out + 12, _mm256_extractf128_ps(r0, 1));
    _mm_storeu_ps(out + 16, _mm256_extractf128_ps(r1, 1));
    _mm_storeu_ps(out + 20, _mm256_extractf128_ps(r2, 1));
}

// Splines [start, start + n), n at most kSplineLanes; lanes beyond n repeat the last spline.
template <bool kWhole>
QF_SPLINE_AVX_INLINE void EvaluateSplineBlock(const Vector3SplineControls* controls, const float* t, int start, int n,
                                              Vector3* out) {
    auto at = [start, n](int lane) { return start + (kWhole || lane < n ? lane : n - 1); };
    WideSplineControls p;
    for (int j = 0; j < 4; ++j)
        LoadSplineControl(controls, j, at, p);
    __m256 tt;
    if constexpr (kWhole) {
        tt = _mm256_loadu_ps(t + start);
    } else {
        float ts[kSplineLanes];
        for (int lane = 0; lane < kSplineLanes; ++lane)
            ts[lane] = t[at(lane)];
        tt = _mm256_loadu_ps(ts);
    }
    // ClampSegmentParameter: max gives its second operand for NaN, and +0 for -0.
    const __m256 u = _mm256_min_ps(_mm256_max_ps(tt, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    const __m256 x = EvaluateLanes(p.x, u), y = EvaluateLanes(p.y, u), z = EvaluateLanes(p.z, u);
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    if constexpr (kWhole) {
        StoreSplineResults(x, y, z, &out[start].x);
    } else {
        float results[3 * kSplineLanes];
        StoreSplineResults(x, y, z, results);
        std::memcpy(&out[start], results, static_cast<std::size_t>(n) * sizeof(Vector3));
    }
}

QF_SPLINE_AVX void EvaluateSplinesWide(const Vector3SplineControls* controls, const float* t, Vector3* out, int count) {
    int start = 0;
    for (; start + kSplineLanes <= count; start += kSplineLanes)
        EvaluateSplineBlock<true>(controls, t, start, kSplineLanes, out);
    if (start < count)
        EvaluateSplineBlock<false>(controls, t, start, count - start, out);
}
#undef QF_SPLINE_AVX
#undef QF_SPLINE_AVX_INLINE
#endif

} // namespace

void EvaluateVector3Splines(const Vector3SplineControls* controls, const float* t, Vector3* out, int count,
                            LaneWidth width) {
#if defined(QF_WIDE_SPLINES)
    if (width == LaneWidth::eWidest && HasWideSplineLanes()) {
        EvaluateSplinesWide(controls, t, out, count);
        return;
    }
#endif
    (void)width;
    for (int i = 0; i < count; ++i) {
        const Vector3SplineControls& c = controls[i];
        out[i] = EvaluateVector3Spline(c.Control(0), c.Control(1), c.Control(2), c.Control(3), t[i]);
    }
}

#undef QF_WIDE_SPLINES
