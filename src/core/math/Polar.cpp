#include "core/math/Polar.h"

#include "core/Console.h"
#include "core/math/MathUtil.h"

namespace {
// Unlocked on purpose: a lost increment only lets one more report through.
int gInvalidNormalReports = 0;
constexpr int kMaxInvalidNormalReports = 50;
} // namespace

Polar::Polar(const Vector3& v) {
    Vector3 d = v;
    float len = Length(v);
    if (len < 1e-20f) {
        mR = 0.0f;
    } else {
        mR = len;
        d /= len;
    }
    mTheta = MathF::Atan2(d.x, d.z);
    // Vectors near the underflow range can round y / len past 1, where asin has no value.
    mPhi = -MathF::Asin(Clamp(d.y, -1.0f, 1.0f));
}

void Polar::ToVector3(Vector3& out) const {
    float cosPhi = MathF::Cos(mPhi);
    out.x = mR * cosPhi * MathF::Sin(mTheta);
    out.y = mR * MathF::Sin(mPhi);
    out.z = mR * cosPhi * MathF::Cos(mTheta);
}

void NormalToSpherical(const Vector3& normal, float& theta, float& phi) {
    if (std::isnan(normal.x) || std::isnan(normal.y) || std::isnan(normal.z)) {
        if (gInvalidNormalReports < kMaxInvalidNormalReports) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "NormalToSpherical - given invalid normal\n");
            ++gInvalidNormalReports;
        }
        theta = 0.0f;
        phi = 0.0f;
        return;
    }
    theta = normal.x == 0.0f && normal.y == 0.0f ? 0.0f : MathF::Atan2(normal.y, normal.x);
    if (normal.z >= 1.0f)
        phi = 0.0f;
    else if (normal.z <= -1.0f)
        phi = kPi;
    else
        phi = MathF::Acos(normal.z);
}

Vector3 SphericalToCartesian(float theta, float phi) {
    float sinPhi = MathF::Sin(phi);
    return {MathF::Cos(theta) * sinPhi, MathF::Sin(theta) * sinPhi, MathF::Cos(phi)};
}
