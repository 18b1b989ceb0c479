#include "MathTestUtil.h"

#include "core/math/MathUtil.h"
#include "core/math/Quaternion.h"
#include "core/math/QuaternionBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

TEST(Quaternion, PositiveAnglesRotateActivelyAboutEachAxis) {
    struct Case {
        Vector3 axis, from, to;
    };
    const Case cases[] = {
        {Vector3::Up, Vector3::Forward, Vector3::Right}, // about +Y: +Z towards +X
        {Vector3::Right, Vector3::Up, Vector3::Forward}, // about +X: +Y towards +Z
        {Vector3::Forward, Vector3::Right, Vector3::Up}, // about +Z: +X towards +Y
        {Vector3::Up, Vector3::Right, Vector3::Backward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " from " << c.from);
        EXPECT_TRUE(VectorNear(c.from * AxisAngle(c.axis, kHalfPi), c.to, 1e-6f));
    }
}

TEST(Quaternion, ProductAppliesRightOperandFirst) {
    Quaternion p = AxisAngle(Vector3::Up, kHalfPi);
    Quaternion q = AxisAngle(Vector3::Right, kHalfPi);
    const Vector3 vectors[] = {Vector3::Up, Vector3::Forward, {1.0f, -2.0f, 0.5f}};
    for (const Vector3& v : vectors) {
        SCOPED_TRACE(testing::Message() << v);
        EXPECT_TRUE(VectorNear(v * (p * q), (v * q) * p, 1e-5f));
    }
    // +Y goes to +Z under q, then to +X under p; the other order leaves it at +Z.
    EXPECT_TRUE(VectorNear(Vector3::Up * (p * q), Vector3::Right, 1e-6f));
    EXPECT_TRUE(VectorNear(Vector3::Up * (q * p), Vector3::Forward, 1e-6f));
}

TEST(Quaternion, NormalizeTurnsTooShortQuaternionsIntoIdentity) {
    struct Case {
        Quaternion input, expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},   {{5e-21f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{1e-20f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}}, // exactly the threshold: divided
        {{0.0f, 0.0f, 3.0f, 4.0f}, {0.0f, 0.0f, 0.6f, 0.8f}},   {{0.0f, 0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input);
        Quaternion q = c.input;
        q.Normalize();
        EXPECT_TRUE(QuaternionNear(q, c.expected, 1e-6f));
    }
}

TEST(Quaternion, SlerpTakesShortPathAndUsesLinearWeightsForEqualRotations) {
    Quaternion q = AxisAngle({0.6f, 0.0f, 0.8f}, 1.2f);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(QuaternionNear(Slerp(q, -q, t), q, 1e-6f)); // -q is negated back to q
        EXPECT_TRUE(QuaternionNear(Slerp(q, q, t), q, 1e-6f));
    }
    Quaternion half;
    Quaternion::Identity.Slerp(AxisAngle(Vector3::Up, kHalfPi), 0.5f, half);
    EXPECT_TRUE(QuaternionNear(half, AxisAngle(Vector3::Up, kHalfPi / 2.0f), 1e-6f));
    // t is not clamped: 2 extrapolates to twice the angle.
    EXPECT_TRUE(QuaternionNear(Slerp(Quaternion::Identity, AxisAngle(Vector3::Up, 0.5f), 2.0f),
                               AxisAngle(Vector3::Up, 1.0f), 1e-6f));
    // The source is not modified by the member form.
    Quaternion source = q;
    source.Slerp(Quaternion::Identity, 0.3f, half);
    EXPECT_EQ(source, q);
}

TEST(Quaternion, SetEulerRotatesAboutXThenYThenZ) {
    const float angles[][3] = {{0.3f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.7f}, {-1.0f, 2.0f, 0.4f}};
    for (const auto& a : angles) {
        SCOPED_TRACE(testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
        Quaternion q;
        q.SetEuler(a[0], a[1], a[2]);
        Quaternion expected =
            AxisAngle(Vector3::Forward, a[2]) * AxisAngle(Vector3::Up, a[1]) * AxisAngle(Vector3::Right, a[0]);
        EXPECT_TRUE(QuaternionNear(q, expected, 1e-6f));
    }
}

TEST(Quaternion, GetEulerReturnsSetEulerAnglesOnlyWhenYawOrRollIsZero) {
    Quaternion q;
    float ax, ay, az;
    q.SetEuler(0.3f, 0.5f, 0.0f);
    q.GetEuler(ax, ay, az);
    EXPECT_NEAR(ax, 0.3f, 1e-6f);
    EXPECT_NEAR(ay, 0.5f, 1e-6f);
    EXPECT_NEAR(az, 0.0f, 1e-6f);

    q.SetEuler(0.0f, 0.5f, 0.7f);
    q.GetEuler(ax, ay, az);
    EXPECT_GT(std::abs(ax) + std::abs(ay - 0.5f) + std::abs(az - 0.7f), 1e-3f);
    // The decomposition order is qY * qZ * qX.
    Quaternion recomposed =
        AxisAngle(Vector3::Up, ay) * AxisAngle(Vector3::Forward, az) * AxisAngle(Vector3::Right, ax);
    EXPECT_TRUE(SameRotation(recomposed, q, 1e-5f));
}

TEST(Quaternion, GetEulerAtTheSingularityReportsQuarterTurnRoll) {
    struct Case {
        Quaternion q;
        float az;
    };
    const Case cases[] = {
        {AxisAngle(Vector3::Forward, kHalfPi), kHalfPi},
        {AxisAngle(Vector3::Forward, -kHalfPi), -kHalfPi},
        {AxisAngle(Vector3::Up, 0.4f) * AxisAngle(Vector3::Forward, kHalfPi), kHalfPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q);
        float ax = 1.0f, ay = 1.0f, az = 1.0f;
        c.q.GetEuler(ax, ay, az);
        EXPECT_EQ(ax, 0.0f);
        EXPECT_EQ(az, c.az);
        float sign = c.az > 0.0f ? 2.0f : -2.0f;
        EXPECT_NEAR(ay, sign * std::atan2(c.q.x, c.q.w), 1e-6f);
    }
}

TEST(Quaternion, GetAxisAngleOfNoRotationAndFullTurnIsXAxis) {
    struct Case {
        Quaternion q;
        Vector3 axis;
        float angle;
    };
    const Case cases[] = {
        {Quaternion::Identity, Vector3::Right, 0.0f},
        {{0.0f, 0.0f, 0.0f, -1.0f}, Vector3::Right, 2.0f * kPi}, // within the full-turn window
        {{0.0f, 0.0f, 0.0f, 1.0000001f}, Vector3::Right, 0.0f},  // w past 1 by rounding
        {AxisAngle(Vector3::Up, kHalfPi), Vector3::Up, kHalfPi},
        {AxisAngle(Vector3::Left, 3.0f), Vector3::Left, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q);
        Vector3 axis;
        float angle = -1.0f;
        c.q.GetAxisAngle(axis, angle);
        EXPECT_NEAR(angle, c.angle, 1e-6f);
        EXPECT_TRUE(VectorNear(axis, c.axis, 1e-6f));
    }
}

TEST(Quaternion, RotationVectorMapsRoundTrip) {
    struct Case {
        Vector3 v;
        Quaternion q;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, Quaternion::Identity},
        {{0.0f, kHalfPi, 0.0f}, AxisAngle(Vector3::Up, kHalfPi)},
        {{0.03f, 0.0f, -0.04f}, AxisAngle({0.6f, 0.0f, -0.8f}, 0.05f)}, // series branch
        {{-2.0f, 0.0f, 0.0f}, AxisAngle(Vector3::Left, 2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v);
        Quaternion q;
        q.SetRotationVector(c.v);
        EXPECT_TRUE(QuaternionNear(q, c.q, 1e-6f));
        Vector3 back;
        q.GetRotationVector(back);
        EXPECT_TRUE(VectorNear(back, c.v, 1e-5f));
    }
}

TEST(Quaternion, GetRotationVectorOfTinyRotationIsZero) {
    Vector3 out(9.0f, 9.0f, 9.0f);
    AxisAngle(Vector3::Up, 0.0015f).GetRotationVector(out); // vector part 0.00075
    EXPECT_EQ(out, Vector3());
}

TEST(Quaternion, SetDirectionTurnsForwardOntoUnitDirections) {
    const Vector3 directions[] = {Vector3::Forward, Vector3::Right,      Vector3::Up,
                                  Vector3::Down,    {0.6f, 0.0f, -0.8f}, {0.48f, 0.6f, 0.64f}};
    for (const Vector3& d : directions) {
        SCOPED_TRACE(testing::Message() << d);
        Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
        q.SetDirection(d);
        EXPECT_TRUE(VectorNear(Vector3::Forward * q, d, 1e-6f));
        // No roll: the rotated X axis stays horizontal.
        EXPECT_NEAR((Vector3::Right * q).y, 0.0f, 1e-6f);
    }
    Quaternion identity(0.1f, 0.2f, 0.3f, 0.9f);
    identity.SetDirection(Vector3::Forward);
    EXPECT_TRUE(QuaternionNear(identity, Quaternion::Identity, 1e-7f));
}

TEST(Quaternion, SetDirectionIgnoresDirectionsThatAreNotUnitLength) {
    const Vector3 directions[] = {{0.0f, 0.0f, 0.9f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0000025f}, {}};
    for (const Vector3& d : directions) {
        SCOPED_TRACE(testing::Message() << d);
        Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
        q.SetDirection(d);
        EXPECT_EQ(q, Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
    }
    Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
    q.SetDirection({0.0f, 0.0f, 1.0000005f}); // within 1e-6 of unit length
    EXPECT_TRUE(QuaternionNear(q, Quaternion::Identity, 1e-7f));
}

TEST(Quaternion, CatmullRomPassesThroughInnerControlsAndClampsT) {
    const Quaternion q0 = AxisAngle(Vector3::Up, -0.5f), q1 = AxisAngle(Vector3::Up, 0.0f),
                     q2 = AxisAngle(Vector3::Up, 0.5f), q3 = AxisAngle(Vector3::Up, 1.0f);
    struct Case {
        float t;
        Quaternion expected;
    };
    const Case cases[] = {
        {0.0f, q1}, {-1.0f, q1}, {1.0f, q2}, {5.0f, q2}, {0.5f, AxisAngle(Vector3::Up, 0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Quaternion out;
        Quaternion::CatmullRom(q0, q1, q2, q3, c.t, out);
        EXPECT_TRUE(SameRotation(out, c.expected, 1e-5f));
    }
}

// Where RotatesToZero answers true, adding the rotated vector to a sum started at +0, or to one
// without zero or NaN components, keeps every bit; where a product could overflow or a
// component is NaN it answers false.
TEST(Quaternion, RotatesToZeroOnlyWhereAddingTheRotationKeepsEveryBit) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        Vector3 v;
        Quaternion q;
        bool expected;
    };
    const Case cases[] = {
        {"zero by the identity", Vector3(), Quaternion::Identity, true},
        {"negative zeros by a turn", Vector3(-0.0f, -0.0f, -0.0f), AxisAngle(Vector3(0.6f, 0.0f, -0.8f), 2.5f), true},
        {"zero by a rotation whose terms are all negative", Vector3(), Quaternion(-0.7f, -0.7f, 0.1f, 0.1f), true},
        {"zero by an unnormalised quaternion", Vector3(), Quaternion(3e17f, -2e17f, 1.0f, 5.0f), true},
        {"a small shift", Vector3(0.0f, 1e-30f, 0.0f), Quaternion::Identity, false},
        {"zero by a quaternion whose squares overflow", Vector3(), Quaternion(2e19f, 0.0f, 0.0f, 1.0f), false},
        {"zero by an infinite quaternion", Vector3(), Quaternion(0.0f, INFINITY, 0.0f, 1.0f), false},
        {"zero by a NaN quaternion", Vector3(), Quaternion(0.0f, 0.0f, nan, 1.0f), false},
        {"a NaN shift", Vector3(nan, 0.0f, 0.0f), Quaternion::Identity, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RotatesToZero(c.v, c.q), c.expected);
        if (!c.expected)
            continue;
        const Vector3 rotated = c.v * c.q;
        const Vector3 sums[] = {Vector3() + rotated, Vector3(-2.5f, 1e-38f, 7.0f) + rotated};
        const Vector3 kept[] = {Vector3(), Vector3(-2.5f, 1e-38f, 7.0f)};
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(std::memcmp(&sums[i], &kept[i], sizeof(Vector3)), 0) << i;
    }
}

// The weights come from one angle and a sine-cosine pair; they must match the textbook
// sin((1 - t) theta) / sin(theta) and sin(t theta) / sin(theta), also for the unnormalised
// operands the spline pyramid feeds in and for t outside [0, 1].
TEST(Quaternion, SlerpMatchesTheThreeSineWeights) {
    const Quaternion a = AxisAngle(Vector3(0.0f, 0.6f, 0.8f), 0.9f);
    const Quaternion b = AxisAngle(Vector3(1.0f, 0.0f, 0.0f), -1.4f);
    const Quaternion half(0.5f * a.x, 0.5f * a.y, 0.5f * a.z, 0.5f * a.w);
    const Quaternion near = AxisAngle(Vector3(0.0f, 0.6f, 0.8f), 0.91f);
    struct Case {
        Quaternion from, to;
        float t;
    };
    const Case cases[] = {
        {a, b, 0.0f},    {a, b, 0.25f},       {a, b, 1.0f},
        {a, -b, 0.7f},   {a, b, -1.0f},       {a, b, 2.0f},
        {half, b, 0.4f}, {a, near, 0.5f},     {Quaternion::Identity, b, 1.5f},
        {b, a, 0.999f},  {a, b, 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t);
        Quaternion to = c.to;
        double k = static_cast<double>(Dot(c.from, to));
        if (k < 0.0) {
            to = -to;
            k = -k;
        }
        const double theta = std::acos(k);
        const double wa = std::sin((1.0 - c.t) * theta) / std::sin(theta);
        const double wb = std::sin(c.t * theta) / std::sin(theta);
        const Quaternion expected(
            static_cast<float>(wa * c.from.x + wb * to.x), static_cast<float>(wa * c.from.y + wb * to.y),
            static_cast<float>(wa * c.from.z + wb * to.z), static_cast<float>(wa * c.from.w + wb * to.w));
        Quaternion out;
        c.from.Slerp(c.to, c.t, out);
        EXPECT_TRUE(QuaternionNear(out, expected, 2e-6f));
    }
}

namespace {

// A repeatable stream of floats, each uniform in [low, high), and of random unit axes.
class RandomStream {
public:
    explicit RandomStream(std::uint32_t seed) : mState(seed) {}
    float operator()(float low, float high) {
        mState = mState * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(mState >> 8) / 16777216.0f;
    }
    Vector3 Axis() {
        const float x = (*this)(-1.0f, 1.0f);
        const float y = (*this)(-1.0f, 1.0f);
        const float z = (*this)(-1.0f, 1.0f);
        Vector3 axis(x, y, z);
        axis.Normalize();
        return axis;
    }

private:
    std::uint32_t mState;
};

// Quaternions and the slerp in double, written from the definition: the shorter arc, weights
// sin((1 - t) theta) / sin(theta) and sin(t theta) / sin(theta) with cos(theta) the dot product,
// and linear weights where the rotations are within 1e-6 of equal.
struct WideQuaternion {
    double x, y, z, w;
};

WideQuaternion Wide(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

double WideLength(const WideQuaternion& q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// The slerp; termSize, when given, receives |wa| |a| + |wb| |b|, the size of the sum whose
// rounding bounds a single-precision result.
WideQuaternion WideSlerp(const WideQuaternion& a, WideQuaternion b, double t, double* termSize = nullptr) {
    double k = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (k < 0.0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        k = -k;
    }
    double wa = 1.0 - t, wb = t;
    if (1.0 - k > 1e-6) {
        const double theta = std::acos(k);
        wa = std::sin((1.0 - t) * theta) / std::sin(theta);
        wb = std::sin(t * theta) / std::sin(theta);
    }
    if (termSize != nullptr)
        *termSize = std::abs(wa) * WideLength(a) + std::abs(wb) * WideLength(b);
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// The largest difference of a component from the reference; a NaN component must be NaN in both
// (else the difference counts as infinite).
double WorstDifference(const Quaternion& actual, const WideQuaternion& expected) {
    const double a[4] = {actual.x, actual.y, actual.z, actual.w};
    const double e[4] = {expected.x, expected.y, expected.z, expected.w};
    double worst = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (std::isnan(a[i]) || std::isnan(e[i]))
            worst = std::isnan(a[i]) && std::isnan(e[i]) ? worst : INFINITY;
        else
            worst = std::max(worst, std::abs(a[i] - e[i]));
    }
    return worst;
}

} // namespace

// The weights are computed without the library's trigonometry; every result must still be
// within float precision of the double formula, for unit operands at every spread and for the
// t the spline pyramid uses outside [0, 1]: 2e-7 per component of unit operands with t in
// [0, 1], and in proportion to the terms summed where extrapolating or off the unit sphere.
// Far beyond, the float dot product's rounding grows with t.
TEST(Quaternion, SlerpIsWithinFloatPrecisionOfTheDoubleFormula) {
    const Vector3 axisA(0.0f, 0.6f, 0.8f), axisB(0.48f, 0.6f, -0.64f);
    const Quaternion a = AxisAngle(axisA, 0.9f);
    const float kNaN = std::nanf("");
    struct Case {
        const char* name;
        Quaternion from, to;
    };
    const Case cases[] = {
        {"equal", a, a},
        {"nearly equal, linear weights", a, AxisAngle(axisA, 0.9004f)},
        {"nearly equal, smallest arc", a, AxisAngle(axisA, 0.9035f)},
        {"0.01 apart", a, AxisAngle(axisB, 0.01f) * a},
        {"40 degrees apart", a, AxisAngle(axisB, 0.698f) * a},
        {"90 degrees apart", a, AxisAngle(axisB, kHalfPi) * a},
        {"120 degrees apart", a, AxisAngle(axisB, 2.094f) * a},
        {"180 degrees apart", a, AxisAngle(axisB, kPi) * a},
        {"opposite sign, same rotation", a, -a},
        {"opposite sign, 90 degrees apart", a, -(AxisAngle(axisB, kHalfPi) * a)},
        {"identity to a half turn", Quaternion::Identity, Quaternion(0.0f, 1.0f, 0.0f, 0.0f)},
        {"half length", Quaternion(0.5f * a.x, 0.5f * a.y, 0.5f * a.z, 0.5f * a.w), AxisAngle(axisB, 1.0f)},
        {"tiny", Quaternion(1e-20f, 0.0f, 0.0f, 2e-20f), Quaternion(0.0f, 3e-20f, 0.0f, 1e-20f)},
        {"long", Quaternion(0.0f, 3.0f, 0.0f, 4.0f), AxisAngle(axisB, 0.5f)},
        {"not a number", Quaternion(kNaN, 0.0f, 0.0f, 1.0f), a},
    };
    const float ts[] = {0.0f, 0.25f, 0.5f, 0.73f, 1.0f, -1.0f, -0.5f, 1.5f, 2.0f, 0.5f / 3.0f, -2.0f, 2.5f, -7.25f};
    for (const Case& c : cases) {
        for (float t : ts) {
            SCOPED_TRACE(testing::Message() << c.name << ", t " << t);
            double termSize = 0.0;
            const WideQuaternion expected = WideSlerp(Wide(c.from), Wide(c.to), t, &termSize);
            double size = std::max(termSize, 4.0 / 3.0 * std::max(WideLength(Wide(c.from)), WideLength(Wide(c.to))));
            if (std::isnan(size))
                size = 4.0 / 3.0;
            Quaternion out;
            c.from.Slerp(c.to, t, out);
            EXPECT_LE(WorstDifference(out, expected), 1.5e-7 * size * std::max(1.0, std::abs(t) / 2.0)) << out;
        }
    }
}

// The spline is the pyramid of six slerps; carried through in double it is the reference.
TEST(Quaternion, CatmullRomIsWithinFloatPrecisionOfTheDoublePyramid) {
    const Vector3 axis(0.48f, 0.6f, -0.64f), tilt(0.0f, 0.6f, 0.8f);
    // Four keys stepping by step about one axis, each also tilted a little about another.
    auto keys = [&](float step) {
        std::array<Quaternion, 4> q;
        for (int i = 0; i < 4; ++i)
            q[i] = AxisAngle(tilt, 0.03f * static_cast<float>(i * i)) * AxisAngle(axis, step * static_cast<float>(i));
        return q;
    };
    struct Case {
        const char* name;
        std::array<Quaternion, 4> q;
    };
    std::array<Quaternion, 4> flipped = keys(0.3f);
    flipped[2] = -flipped[2];
    std::array<Quaternion, 4> equal{AxisAngle(axis, 0.4f), AxisAngle(axis, 0.4f), AxisAngle(axis, 0.4f),
                                    AxisAngle(axis, 0.4f)};
    const Case cases[] = {
        {"keys 1e-4 apart", keys(1e-4f)},
        {"keys 0.05 apart", keys(0.05f)},
        {"keys 0.7 apart", keys(0.7f)},
        {"keys 90 degrees apart", keys(kHalfPi)},
        {"keys half a turn apart", keys(kPi)},
        {"a key of opposite sign", flipped},
        {"all keys equal", equal},
    };
    const float ts[] = {0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f, -0.5f, 1.5f, std::nanf("")};
    for (const Case& c : cases) {
        for (float t : ts) {
            SCOPED_TRACE(testing::Message() << c.name << ", t " << t);
            const double u = std::isnan(t) ? 0.0 : std::clamp(static_cast<double>(t), 0.0, 1.0);
            const WideQuaternion q0 = Wide(c.q[0]), q1 = Wide(c.q[1]), q2 = Wide(c.q[2]), q3 = Wide(c.q[3]);
            const WideQuaternion l01 = WideSlerp(q0, q1, u + 1.0), l12 = WideSlerp(q1, q2, u),
                                 l23 = WideSlerp(q2, q3, u - 1.0);
            const WideQuaternion expected =
                WideSlerp(WideSlerp(l01, l12, (u + 1.0) / 2.0), WideSlerp(l12, l23, u / 2.0), u);
            Quaternion out;
            Quaternion::CatmullRom(c.q[0], c.q[1], c.q[2], c.q[3], t, out);
            EXPECT_LE(WorstDifference(out, expected), 2e-7) << out;
        }
    }
}

namespace {

// The slerp pyramid in long double with the library's acos and sin: the spline's reference.
struct LongQuaternion {
    long double x, y, z, w;
};

LongQuaternion Long(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

// As WideSlerp, with linear weights within 1e-6 of equal rotations.
LongQuaternion LongSlerp(const LongQuaternion& a, LongQuaternion b, long double t) {
    long double k = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (k < 0.0L) {
        b = {-b.x, -b.y, -b.z, -b.w};
        k = -k;
    }
    long double wa = 1.0L - t, wb = t;
    if (1.0L - k > 1e-6L) {
        const long double theta = std::acos(k);
        wa = std::sin((1.0L - t) * theta) / std::sin(theta);
        wb = std::sin(t * theta) / std::sin(theta);
    }
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

LongQuaternion LongCatmullRom(const std::array<Quaternion, 4>& q, float t) {
    const long double u = t > 0.0f ? (t < 1.0f ? t : 1.0L) : 0.0L;
    const LongQuaternion l01 = LongSlerp(Long(q[0]), Long(q[1]), u + 1.0L);
    const LongQuaternion l12 = LongSlerp(Long(q[1]), Long(q[2]), u);
    const LongQuaternion l23 = LongSlerp(Long(q[2]), Long(q[3]), u - 1.0L);
    return LongSlerp(LongSlerp(l01, l12, (u + 1.0L) / 2.0L), LongSlerp(l12, l23, u / 2.0L), u);
}

double LongWorstDifference(const Quaternion& actual, const LongQuaternion& expected) {
    return WorstDifference(actual, {static_cast<double>(expected.x), static_cast<double>(expected.y),
                                    static_cast<double>(expected.z), static_cast<double>(expected.w)});
}

} // namespace

// The spline runs in float. For unit controls at any spread (nearly equal, at animation steps,
// up to nearly opposite, either sign) and t at its ends, near them and between, every component
// is within four float steps at 1 (4 * 2^-23) of the long double pyramid: over a million such
// splines the worst was 3.05 steps, and 2.77 for the same pyramid of double slerps with float
// results between its levels, so at most one step more.
TEST(Quaternion, CatmullRomIsWithinFourFloatStepsOfTheLongDoublePyramid) {
    RandomStream uniform(4242u);
    auto rotation = [&](float angle) {
        const Vector3 axis = uniform.Axis();
        Quaternion q = AxisAngle(axis, angle);
        q.Normalize();
        return q;
    };
    // Angles between neighbouring keys: linear weights, animation steps, nearly opposite.
    const float spreads[] = {1e-4f, 0.01f, 0.05f, 0.2f, 0.5f, 1.0f, 2.0f, 3.0f, 3.13f};
    const float ends[] = {0.0f, 1.0f, 1e-7f, 1e-4f, 0.99999994f, 0.9999f};
    constexpr int kCount = 3000;
    double worst = 0.0;
    int worstCase = -1;
    for (int i = 0; i < kCount; ++i) {
        float spread[3];
        for (float& s : spread)
            s = spreads[static_cast<int>(uniform(0.0f, 9.0f)) % 9];
        if (i % 5 == 0)
            spread[0] = spread[1] = spread[2];
        std::array<Quaternion, 4> q;
        q[1] = rotation(uniform(-kPi, kPi));
        q[0] = rotation(spread[0] * uniform(0.5f, 1.0f)) * q[1];
        q[2] = rotation(spread[1] * uniform(0.5f, 1.0f)) * q[1];
        q[3] = rotation(spread[2] * uniform(0.5f, 1.0f)) * q[2];
        for (Quaternion& key : q) {
            key.Normalize();
            if (uniform(0.0f, 1.0f) < 0.2f)
                key = -key;
        }
        const float t = i % 3 == 0 ? ends[(i / 3) % 6] : uniform(0.0f, 1.0f);
        Quaternion out;
        Quaternion::CatmullRom(q[0], q[1], q[2], q[3], t, out);
        const double difference = LongWorstDifference(out, LongCatmullRom(q, t));
        if (!(difference <= worst))
            worst = difference, worstCase = i;
    }
    EXPECT_LE(worst, 4.0 * 0x1p-23) << "case " << worstCase;
}

// t is clamped (NaN to 0); equal and nearly equal controls take linear weights; a control
// opposite to its neighbour is the same rotation; controls off the unit sphere give finite
// results and a NaN component of the controls a NaN one; every form of the spline agrees.
TEST(Quaternion, CatmullRomEdgeCasesHoldInEveryForm) {
    const Vector3 axis(0.48f, 0.6f, -0.64f);
    const Quaternion a = AxisAngle(axis, 0.4f), b = AxisAngle(axis, 0.9f), c = AxisAngle(axis, 1.3f),
                     d = AxisAngle(axis, 1.6f);
    const Quaternion nearA = AxisAngle(axis, 0.4001f), nearB = AxisAngle(axis, 0.4002f),
                     nearC = AxisAngle(axis, 0.4003f);
    const float kNaN = std::nanf("");
    struct Case {
        const char* name;
        SplineControls controls;
        enum { eUnit, eOffTheSphere, eNaN } kind;
    };
    const Case cases[] = {
        {"keys", {a, b, c, d}, Case::eUnit},
        {"equal keys", {a, a, a, a}, Case::eUnit},
        {"nearly equal keys", {a, nearA, nearB, nearC}, Case::eUnit},
        {"a key opposite its neighbour", {a, -b, c, d}, Case::eUnit},
        {"keys of opposite sign, equal", {a, -a, a, -a}, Case::eUnit},
        {"a key of length 5", {a, b, Quaternion(0.0f, 3.0f, 0.0f, 4.0f), d}, Case::eOffTheSphere},
        {"a zero key", {a, b, Quaternion(0.0f, 0.0f, 0.0f, 0.0f), d}, Case::eOffTheSphere},
        {"a NaN key", {a, Quaternion(kNaN, 0.0f, 0.0f, 1.0f), c, d}, Case::eNaN},
    };
    const float ts[] = {0.0f, 0.3f, 1.0f, -0.5f, 1.5f, kNaN, -kNaN, 1e30f};
    for (const Case& k : cases) {
        const SplineControls& s = k.controls;
        for (float t : ts) {
            SCOPED_TRACE(testing::Message() << k.name << ", t " << t);
            Quaternion out;
            Quaternion::CatmullRom(s.mQ0, s.mQ1, s.mQ2, s.mQ3, t, out);
            const float clamped = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
            Quaternion atClamped;
            Quaternion::CatmullRom(s.mQ0, s.mQ1, s.mQ2, s.mQ3, clamped, atClamped);
            EXPECT_EQ(0, std::memcmp(&out, &atClamped, sizeof(Quaternion))) << out << " against " << atClamped;
            if (k.kind != Case::eNaN)
                EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z) &&
                            std::isfinite(out.w))
                    << out;
            else
                EXPECT_TRUE(std::isnan(out.x)) << out;
            if (k.kind == Case::eUnit) {
                EXPECT_LE(LongWorstDifference(out, LongCatmullRom({s.mQ0, s.mQ1, s.mQ2, s.mQ3}, t)), 4.0 * 0x1p-23)
                    << out;
            }
            Quaternion many;
            CatmullRomMany(&s.mQ0, &s.mQ1, &s.mQ2, &s.mQ3, &t, &many, 1);
            EXPECT_EQ(0, std::memcmp(&out, &many, sizeof(Quaternion))) << many;
            const SplineSetup* none = nullptr;
            SplineSetup made;
            Quaternion prepared;
            CatmullRomManyPrepared(&s, &none, &t, &prepared, 1, &made);
            EXPECT_EQ(0, std::memcmp(&out, &prepared, sizeof(Quaternion))) << prepared;
            const SplineSetup* kept = &made;
            CatmullRomManyPrepared(&s, &kept, &t, &prepared, 1, nullptr);
            EXPECT_EQ(0, std::memcmp(&out, &prepared, sizeof(Quaternion))) << prepared;
        }
    }
    // Nearly equal keys are the linear pyramid: slerps with weights 1 - t and t.
    const SplineControls linear{a, nearA, nearB, nearC};
    Quaternion out;
    Quaternion::CatmullRom(linear.mQ0, linear.mQ1, linear.mQ2, linear.mQ3, 0.25f, out);
    auto lerp = [](const LongQuaternion& p, const LongQuaternion& q, long double t) {
        return LongQuaternion{(1 - t) * p.x + t * q.x, (1 - t) * p.y + t * q.y, (1 - t) * p.z + t * q.z,
                              (1 - t) * p.w + t * q.w};
    };
    const LongQuaternion l12 = lerp(Long(nearA), Long(nearB), 0.25L);
    const LongQuaternion expected = lerp(lerp(lerp(Long(a), Long(nearA), 1.25L), l12, 0.625L),
                                         lerp(l12, lerp(Long(nearB), Long(nearC), -0.75L), 0.125L), 0.25L);
    EXPECT_LE(LongWorstDifference(out, expected), 0x1p-23) << out;
}

// Splines of every kind for the block forms: random keys at every spread, keys of opposite
// sign, equal and nearly equal keys, NaN, a key that is not of unit length, and t outside [0, 1].
struct SplineCases {
    static constexpr int kCount = 203; // not a whole number of blocks
    std::vector<Quaternion> q0, q1, q2, q3;
    std::vector<float> t;

    SplineCases() : q0(kCount), q1(kCount), q2(kCount), q3(kCount), t(kCount) {
        RandomStream uniform(12345u);
        auto randomRotation = [&](float spread) {
            const Vector3 axis = uniform.Axis();
            return AxisAngle(axis, uniform(-spread, spread));
        };
        for (int i = 0; i < kCount; ++i) {
            const float spread = i % 4 == 0 ? 3.2f : i % 4 == 1 ? 0.5f : i % 4 == 2 ? 0.01f : 1e-4f;
            q1[i] = randomRotation(kPi);
            q0[i] = randomRotation(spread) * q1[i];
            q2[i] = randomRotation(spread) * q1[i];
            q3[i] = randomRotation(spread) * q2[i];
            if (i % 7 == 3)
                q2[i] = -q2[i];
            if (i % 11 == 5)
                q0[i] = q1[i];
            t[i] = i % 13 == 0 ? -0.5f : i % 13 == 1 ? 1.5f : uniform(0.0f, 1.0f);
        }
        q3[17] = Quaternion(std::nanf(""), 0.0f, 0.0f, 1.0f);
        t[29] = std::nanf("");
        q0[40] = Quaternion(0.0f, 3.0f, 0.0f, 4.0f);
    }

    Quaternion Expected(int i, float at) const {
        Quaternion expected;
        Quaternion::CatmullRom(q0[i], q1[i], q2[i], q3[i], at, expected);
        return expected;
    }
};

// One spline through a kept set-up has CatmullRom's bits whether the set-up is made there, served
// again at another t, or replaced because another spline's controls came in between.
TEST(Quaternion, AKeptSplineGivesCatmullRomsBitsWhetherItsSetUpIsMadeOrKept) {
    const SplineCases c;
    KeptSplineSetup shared;
    for (int i = 0; i < SplineCases::kCount; ++i) {
        SCOPED_TRACE(i);
        const SplineControls controls{c.q0[i], c.q1[i], c.q2[i], c.q3[i]};
        KeptSplineSetup own;
        for (const float at : {c.t[i], 0.25f, 1.0f}) {
            Quaternion out;
            CatmullRomKept(controls, own, at, out);
            const Quaternion expected = c.Expected(i, at);
            EXPECT_EQ(0, std::memcmp(&out, &expected, sizeof(Quaternion))) << out << " against " << expected;
            EXPECT_NE(own.Find(controls), nullptr);
        }
        Quaternion out;
        CatmullRomKept(controls, shared, c.t[i], out);
        const Quaternion expected = c.Expected(i, c.t[i]);
        EXPECT_EQ(0, std::memcmp(&out, &expected, sizeof(Quaternion))) << out << " against " << expected;
    }
}

// The splines side by side give each spline's own result to the bit, whatever the block a
// spline falls in.
TEST(Quaternion, CatmullRomManyGivesEachSplinesOwnBits) {
    const SplineCases c;
    const int kCount = SplineCases::kCount;
    std::vector<Quaternion> out(kCount);
    for (LaneWidth width : {LaneWidth::eWidest, LaneWidth::eTwo}) {
        SCOPED_TRACE(width == LaneWidth::eTwo ? "two lanes" : "widest lanes");
        CatmullRomMany(c.q0.data(), c.q1.data(), c.q2.data(), c.q3.data(), c.t.data(), out.data(), kCount, width);
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(i);
            const Quaternion expected = c.Expected(i, c.t[i]);
            EXPECT_EQ(0, std::memcmp(&out[i], &expected, sizeof(Quaternion))) << out[i] << " against " << expected;
        }
    }
}

// Whether two set-ups hold the same bits.
bool SameSetup(const SplineSetup& a, const SplineSetup& b) {
    return std::memcmp(&a, &b, sizeof(SplineSetup)) == 0;
}

// Set-ups made in one pass serve every t of the same controls in later passes with CatmullRom's
// bits, in whichever lane and block a spline and its set-up fall (here three places on), at
// either width, also where a block mixes given and missing set-ups.
TEST(Quaternion, PreparedSplinesGiveEachSplinesOwnBitsAtEveryT) {
    const SplineCases c;
    const int kCount = SplineCases::kCount;
    std::vector<SplineControls> controls(kCount);
    for (int i = 0; i < kCount; ++i)
        controls[i] = {c.q0[i], c.q1[i], c.q2[i], c.q3[i]};
    auto check = [&](const std::vector<SplineControls>& order, const std::vector<int>& cases,
                     const std::vector<const SplineSetup*>& setups, std::vector<SplineSetup>* made, float shift,
                     LaneWidth width) {
        std::vector<float> t(kCount);
        for (int i = 0; i < kCount; ++i)
            t[i] = c.t[cases[i]] + shift;
        std::vector<Quaternion> out(kCount);
        CatmullRomManyPrepared(order.data(), setups.data(), t.data(), out.data(), kCount,
                               made != nullptr ? made->data() : nullptr, width);
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(i);
            const Quaternion expected = c.Expected(cases[i], t[i]);
            EXPECT_EQ(0, std::memcmp(&out[i], &expected, sizeof(Quaternion))) << out[i] << " against " << expected;
        }
    };
    for (LaneWidth madeWidth : {LaneWidth::eWidest, LaneWidth::eTwo}) {
        SCOPED_TRACE(madeWidth == LaneWidth::eTwo ? "made in two lanes" : "made in the widest lanes");
        std::vector<int> cases(kCount);
        for (int i = 0; i < kCount; ++i)
            cases[i] = i;
        std::vector<SplineSetup> made(kCount);
        check(controls, cases, std::vector<const SplineSetup*>(kCount, nullptr), &made, 0.0f, madeWidth);

        // Spline i is now case (i + 3) % kCount, with its set-up from the first pass; every
        // seventh has none, and gets one made again.
        std::vector<SplineControls> moved(kCount);
        std::vector<const SplineSetup*> given(kCount);
        for (int i = 0; i < kCount; ++i) {
            cases[i] = (i + 3) % kCount;
            moved[i] = controls[cases[i]];
            given[i] = &made[cases[i]];
        }
        for (LaneWidth width : {LaneWidth::eWidest, LaneWidth::eTwo}) {
            for (float shift : {0.0f, 0.37f, -0.41f}) {
                SCOPED_TRACE(testing::Message()
                             << "shift " << shift << (width == LaneWidth::eTwo ? ", two" : ", widest") << " lanes");
                check(moved, cases, given, nullptr, shift, width);
                std::vector<const SplineSetup*> some = given;
                for (int i = 0; i < kCount; i += 7)
                    some[i] = nullptr;
                std::vector<SplineSetup> again(kCount);
                check(moved, cases, some, &again, shift, width);
                for (int i = 0; i < kCount; i += 7)
                    EXPECT_TRUE(SameSetup(again[i], made[cases[i]])) << i;
            }
        }
    }
}

// A kept set-up serves only controls of the same bits: another key anywhere, a sign, a negative
// zero or another NaN turns it away.
TEST(Quaternion, AKeptSplineSetupServesOnlyTheSameControls) {
    const SplineControls controls{
        {0.1f, 0.2f, 0.3f, 0.9f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.0f, 0.0f}};
    SplineSetup setup;
    const SplineSetup* none = nullptr;
    const float t = 0.5f;
    Quaternion out;
    CatmullRomManyPrepared(&controls, &none, &t, &out, 1, &setup);
    KeptSplineSetup kept;
    EXPECT_EQ(kept.Find(controls), nullptr);
    kept.Keep(controls, setup);
    ASSERT_NE(kept.Find(controls), nullptr);
    EXPECT_TRUE(SameSetup(*kept.Find(controls), setup));

    const Quaternion nan(std::nanf("1"), 0.0f, 0.0f, 1.0f);
    const SplineControls others[] = {
        {controls.mQ1, controls.mQ1, controls.mQ2, controls.mQ3},
        {controls.mQ0, controls.mQ1, -controls.mQ2, controls.mQ3},
        {controls.mQ0, controls.mQ1, controls.mQ2, {0.0f, 1.0f, 0.0f, 1e-45f}},
        {controls.mQ0, {-0.0f, 0.0f, 0.0f, 1.0f}, controls.mQ2, controls.mQ3},
        {controls.mQ0, nan, controls.mQ2, controls.mQ3},
    };
    for (const SplineControls& other : others)
        EXPECT_EQ(kept.Find(other), nullptr);
    // The lowest or the highest bit of any one of the sixteen floats is enough.
    for (int word = 0; word < 16; ++word) {
        for (const std::uint32_t bit : {1u, 0x80000000u}) {
            SplineControls flipped = controls;
            std::uint32_t bits;
            std::memcpy(&bits, reinterpret_cast<const char*>(&flipped) + word * 4, 4);
            bits ^= bit;
            std::memcpy(reinterpret_cast<char*>(&flipped) + word * 4, &bits, 4);
            EXPECT_EQ(kept.Find(flipped), nullptr) << "float " << word << " bit " << bit;
        }
    }
    const SplineControls withNan = others[4];
    kept.Keep(withNan, setup);
    EXPECT_NE(kept.Find(withNan), nullptr);
    const SplineControls withOtherNan{controls.mQ0, {std::nanf("2"), 0.0f, 0.0f, 1.0f}, controls.mQ2, controls.mQ3};
    EXPECT_EQ(kept.Find(withOtherNan), nullptr);
    kept.Forget();
    EXPECT_EQ(kept.Find(withNan), nullptr);
}

// The slerps side by side give each slerp's own bits: every spread, opposite signs, equal and
// nearly equal rotations, NaN, and t within and beyond [-2, 2] (those go one by one).
TEST(Quaternion, SlerpManyGivesEachSlerpsOwnBits) {
    RandomStream uniform(777u);
    constexpr int kCount = 101;
    std::vector<Quaternion> from(kCount), to(kCount), out(kCount);
    std::vector<float> t(kCount);
    for (int i = 0; i < kCount; ++i) {
        const Vector3 axis = uniform.Axis();
        const float spread = i % 4 == 0 ? 3.2f : i % 4 == 1 ? 0.5f : i % 4 == 2 ? 1e-3f : 0.0f;
        from[i] = AxisAngle(axis, uniform(-kPi, kPi));
        to[i] = AxisAngle(Vector3(axis.y, axis.z, axis.x), uniform(-spread, spread)) * from[i];
        if (i % 5 == 2)
            to[i] = -to[i];
        t[i] = i % 9 == 0 ? 2.5f : i % 9 == 1 ? -2.0f : i % 9 == 2 ? -7.0f : uniform(-0.2f, 1.2f);
    }
    t[33] = std::nanf("");
    from[50] = Quaternion(std::nanf(""), 0.0f, 0.0f, 1.0f);
    to[61] = Quaternion(0.0f, 3.0f, 0.0f, 4.0f);
    for (LaneWidth width : {LaneWidth::eWidest, LaneWidth::eTwo}) {
        SCOPED_TRACE(width == LaneWidth::eTwo ? "two lanes" : "widest lanes");
        SlerpMany(from.data(), to.data(), t.data(), out.data(), kCount, width);
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(i);
            Quaternion expected;
            from[i].Slerp(to[i], t[i], expected);
            EXPECT_EQ(0, std::memcmp(&out[i], &expected, sizeof(Quaternion))) << out[i] << " against " << expected;
        }
    }
}

// Within float precision of the quotient by the double length, also where the squares of the
// components underflow or overflow in float; the identity below a length of 1e-20.
TEST(Quaternion, NormalizeIsWithinFloatPrecisionOfTheDoubleQuotient) {
    const Quaternion inputs[] = {
        {0.1f, 0.2f, 0.3f, 0.9f},      {0.5f, -0.5f, 0.5f, -0.5f},      {1.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 0.0f, -3.0f},     {3e-16f, 1e-16f, 0.0f, 2e-16f},  {1e-15f, -2e-15f, 5e-16f, 7e-16f},
        {4e-20f, 0.0f, -3e-20f, 0.0f}, {1e-19f, 0.0f, 0.0f, 1e-19f},    {2e18f, -1e18f, 3e18f, 0.5f},
        {3e30f, 0.0f, 4e30f, 0.0f},    {1e-3f, 1e-3f, 1e-3f, 0.99999f}, {123.0f, 0.25f, -77.0f, 1e-7f},
        {1e-22f, 1e-5f, 0.0f, 0.0f},
    };
    for (const Quaternion& input : inputs) {
        SCOPED_TRACE(testing::Message() << input);
        const WideQuaternion q = Wide(input);
        const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        Quaternion out = input;
        out.Normalize();
        EXPECT_LE(WorstDifference(out, {q.x / length, q.y / length, q.z / length, q.w / length}), 2e-7) << out;
    }
    Quaternion tiny(5e-21f, 0.0f, 0.0f, 5e-21f);
    tiny.Normalize();
    EXPECT_EQ(tiny, Quaternion::Identity);
    Quaternion notANumber(std::nanf(""), 0.0f, 0.0f, 1.0f);
    notANumber.Normalize();
    EXPECT_TRUE(std::isnan(notANumber.x) && std::isnan(notANumber.y) && std::isnan(notANumber.z) &&
                std::isnan(notANumber.w))
        << notANumber;
}
