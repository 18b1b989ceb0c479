#pragma once

#include "core/math/Quaternion.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How many lanes a block's arithmetic takes at a time: the widest the processor offers (AVX,
// else SSE2), or the narrower SSE2 form whatever it offers. Both give the same bits.
enum class LaneWidth { eWidest, eTwo };

// Quaternion::CatmullRom of count splines at once: spline i runs through q1[i] and q2[i], shaped
// by q0[i] and q3[i], at t[i]. The arithmetic of each is CatmullRom's, so every result has its
// bits; the splines' slerps run side by side in blocks instead of one chain after another. out
// may alias none of the inputs.
void CatmullRomMany(const Quaternion* q0, const Quaternion* q1, const Quaternion* q2, const Quaternion* q3,
                    const float* t, Quaternion* out, int count, LaneWidth width = LaneWidth::eWidest);

// Quaternion::Slerp of count pairs at once: out[i] is from[i] slerped toward to[i] by t[i], with
// Slerp's bits. out may alias none of the inputs.
void SlerpMany(const Quaternion* from, const Quaternion* to, const float* t, Quaternion* out, int count,
               LaneWidth width = LaneWidth::eWidest);

// The controls of one spline: it runs through mQ1 (t = 0) and mQ2 (t = 1), shaped by mQ0 and mQ3.
struct SplineControls {
    Quaternion mQ0, mQ1, mQ2, mQ3;
};
// Kept controls are compared as bytes.
static_assert(sizeof(SplineControls) == 16 * sizeof(float));

// What the first level of Quaternion::CatmullRom's pyramid (the slerps q0 to q1, q1 to q2 and q2
// to q3) computes before it takes t: each slerp's angle terms and sign. It hangs on the controls
// alone, so samples of one key segment share it. Linear weights (nearly equal rotations, NaN)
// are the angle 0 with cosine and ratio 1, which the curved weights turn into 1 - t and t.
struct SplineSetup {
    // Four floats in the order a lane loads them.
    struct Slerp {
        float mCosTheta = 1.0f;     // cos of the angle between the pair
        float mTheta = 0.0f;        // the angle
        float mThetaOverSin = 1.0f; // the angle / its sine
        float mSign = 1.0f;         // -1 where the target is negated: the pair lies on opposite sides
    };
    Slerp mSlerps[3];
};
static_assert(sizeof(SplineSetup) == 12 * sizeof(float));

// CatmullRomMany, with the first level of spline i taken from *setups[i] where that is not null:
// a set-up this made for the same controls before (the bits of every result are then
// CatmullRom's). Where setups[i] is null, the set-up made on the way is written to made[i]
// (made may be null when none is). out may alias none of the inputs.
void CatmullRomManyPrepared(const SplineControls* controls, const SplineSetup* const* setups, const float* t,
                            Quaternion* out, int count, SplineSetup* made, LaneWidth width = LaneWidth::eWidest);

// A spline set-up kept with the controls it was made for: it serves only controls of the very
// same bits, so its keeper never has to be told that the keys changed.
class KeptSplineSetup {
public:
    // The set-up, when it was made for exactly these controls; else null.
    const SplineSetup* Find(const SplineControls& controls) const {
        if (!mbKept)
            return nullptr;
#if defined(__SSE2__)
        // memcmp's answer in four integer compares: bits, so -0 is not +0 and NaNs match by payload.
        const auto* kept = reinterpret_cast<const __m128i*>(&mControls);
        const auto* asked = reinterpret_cast<const __m128i*>(&controls);
        const __m128i equal01 = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(kept), _mm_loadu_si128(asked)),
                                              _mm_cmpeq_epi32(_mm_loadu_si128(kept + 1), _mm_loadu_si128(asked + 1)));
        const __m128i equal23 = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(kept + 2), _mm_loadu_si128(asked + 2)),
                                              _mm_cmpeq_epi32(_mm_loadu_si128(kept + 3), _mm_loadu_si128(asked + 3)));
        return _mm_movemask_epi8(_mm_and_si128(equal01, equal23)) == 0xFFFF ? &mSetup : nullptr;
#else
        return std::memcmp(&mControls, &controls, sizeof(SplineControls)) == 0 ? &mSetup : nullptr;
#endif
    }
    void Keep(const SplineControls& controls, const SplineSetup& setup) {
        mControls = controls;
        mSetup = setup;
        mbKept = true;
    }
    void Forget() {
        mbKept = false;
    }

private:
    // The flag beside the controls: a miss reads one stretch.
    bool mbKept = false;
    SplineControls mControls;
    SplineSetup mSetup;
};

// Quaternion::CatmullRom of one spline, to the bit, with its first level taken from kept where
// that was made for these controls, else made here and kept: a track sampled again between the
// same keys does only the sines.
void CatmullRomKept(const SplineControls& controls, KeptSplineSetup& kept, float t, Quaternion& out);
