#pragma once

#include "core/math/Quaternion.h"

// How many lanes a block's double arithmetic takes at a time: the widest the processor offers
// (four with AVX, else two with SSE2), or two whatever it offers. Both give the same bits.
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
