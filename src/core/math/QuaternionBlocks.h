#pragma once

#include "core/math/Quaternion.h"

// Quaternion::CatmullRom of count splines at once: spline i runs through q1[i] and q2[i], shaped
// by q0[i] and q3[i], at t[i]. The arithmetic of each is CatmullRom's, so every result has its
// bits; the splines' slerps run side by side in blocks instead of one chain after another. out
// may alias none of the inputs.
void CatmullRomMany(const Quaternion* q0, const Quaternion* q1, const Quaternion* q2, const Quaternion* q3,
                    const float* t, Quaternion* out, int count);
