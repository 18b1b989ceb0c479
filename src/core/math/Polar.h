#pragma once

#include "core/math/Vector3.h"

// Radius, yaw and pitch of a vector. Yaw turns from +Z towards +X. The two conversions differ
// in the sign of the pitch: a vector with positive y gives a negative mPhi, while a positive
// mPhi gives a vector with positive y (the direction codes rely on this).
struct Polar {
    float mR = 0.0f;
    float mTheta = 0.0f;
    float mPhi = 0.0f;

    constexpr Polar() = default;
    constexpr Polar(float r, float theta, float phi) : mR(r), mTheta(theta), mPhi(phi) {}
    // mR = |v| (0 below 1e-20), mTheta = atan2(x, z), mPhi = -asin(y / |v|).
    explicit Polar(const Vector3& v);

    // (mR cos(mPhi) sin(mTheta), mR sin(mPhi), mR cos(mPhi) cos(mTheta)).
    void ToVector3(Vector3& out) const;
};

// Azimuth theta (in the XY plane, from +X) and polar angle phi (from +Z) of a unit normal.
// A NaN component gives (0, 0) and a console report, for the first 50 such calls only.
void NormalToSpherical(const Vector3& normal, float& theta, float& phi);

// (cos theta sin phi, sin theta sin phi, cos phi).
Vector3 SphericalToCartesian(float theta, float phi);
