#include "animation/Vector3Spline.h"

namespace {

float Combine(const float (&weights)[4], float p0, float p1, float p2, float p3) {
    float sum = weights[0] * p0;
    sum += weights[1] * p1;
    sum += weights[2] * p2;
    sum += weights[3] * p3;
    return sum;
}

Vector3 Combine(const float (&weights)[4], const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    return {Combine(weights, p0.x, p1.x, p2.x, p3.x), Combine(weights, p0.y, p1.y, p2.y, p3.y),
            Combine(weights, p0.z, p1.z, p2.z, p3.z)};
}

constexpr float kCubic[4] = {-0.5f, 1.5f, -1.5f, 0.5f};
constexpr float kSquare[4] = {1.0f, -2.5f, 2.0f, -0.5f};
constexpr float kLinear[4] = {-0.5f, 0.0f, 0.5f, 0.0f};
constexpr float kConstant[4] = {0.0f, 1.0f, 0.0f, 0.0f};

} // namespace

void Vector3Spline::Init(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    mC3 = Combine(kCubic, p0, p1, p2, p3);
    mC2 = Combine(kSquare, p0, p1, p2, p3);
    mC1 = Combine(kLinear, p0, p1, p2, p3);
    mC0 = Combine(kConstant, p0, p1, p2, p3);
}

Vector3 Vector3Spline::Evaluate(float t) const {
    t = ClampSegmentParameter(t);
    return ((mC3 * t + mC2) * t + mC1) * t + mC0;
}
