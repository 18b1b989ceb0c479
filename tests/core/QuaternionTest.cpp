#include "MathTestUtil.h"

#include "core/math/MathUtil.h"
#include "core/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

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
