#include "MathTestUtil.h"

#include "core/math/MathUtil.h"
#include "core/math/Polar.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

size_t CountOccurrences(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}
} // namespace

TEST(Vector3, NormalizeLeavesVectorsShorterThanThresholdUnchanged) {
    struct Case {
        Vector3 input, expected;
    };
    const Case cases[] = {
        {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},     {{0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -1.0f}},
        {{1e-21f, 0.0f, 0.0f}, {1e-21f, 0.0f, 0.0f}}, // below 1e-20: as it was
        {{1e-20f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},   // exactly the threshold: divided
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input);
        Vector3 v = c.input;
        v.Normalize();
        EXPECT_TRUE(VectorNear(v, c.expected, 1e-6f));
    }
}

TEST(Vector3, CrossProductFollowsRightHandRuleOfTheAxes) {
    EXPECT_EQ(Cross(Vector3::Right, Vector3::Up), Vector3::Forward);
    EXPECT_EQ(Cross(Vector3::Up, Vector3::Forward), Vector3::Right);
    EXPECT_EQ(Cross(Vector3::Forward, Vector3::Right), Vector3::Up);
}

TEST(ScalarHelpers, ClampAndIsFinite) {
    EXPECT_EQ(Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Clamp(-5.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Clamp(0.25f, 0.0f, 1.0f), 0.25f);
    EXPECT_EQ(Abs(-2.5f), 2.5f);
    EXPECT_TRUE(IsFinite(std::numeric_limits<float>::max()));
    EXPECT_TRUE(IsFinite(std::numeric_limits<float>::denorm_min()));
    EXPECT_FALSE(IsFinite(kInf));
    EXPECT_FALSE(IsFinite(-kInf));
    EXPECT_FALSE(IsFinite(kNaN));
}

TEST(Polar, FromVectorGivesRadiusYawAndNegatedPitch) {
    struct Case {
        Vector3 v;
        float r, theta, phi;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f}, // atan2 of two zeros
        {{0.0f, 1.0f, 0.0f}, 1.0f, 0.0f, -kHalfPi}, {{0.0f, -3.0f, 0.0f}, 3.0f, 0.0f, kHalfPi},
        {{2.0f, 0.0f, 0.0f}, 2.0f, kHalfPi, 0.0f}, // yaw from +Z towards +X
        {{0.0f, 0.0f, -5.0f}, 5.0f, kPi, 0.0f},     {{1.0f, 0.0f, 1.0f}, std::sqrt(2.0f), kPi / 4.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v);
        Polar p(c.v);
        EXPECT_FLOAT_EQ(p.mR, c.r);
        EXPECT_NEAR(p.mTheta, c.theta, 1e-6f);
        EXPECT_NEAR(p.mPhi, c.phi, 1e-6f);
    }
}

TEST(Polar, ToVector3TurnsPositivePitchUpwards) {
    Vector3 v;
    Polar(1.0f, 0.0f, -kHalfPi).ToVector3(v);
    EXPECT_TRUE(VectorNear(v, Vector3::Down, 1e-6f));
    Polar(2.0f, kHalfPi, 0.0f).ToVector3(v);
    EXPECT_TRUE(VectorNear(v, {2.0f, 0.0f, 0.0f}, 1e-6f));

    // The two conversions differ in the sign of the pitch: a round trip mirrors y.
    Polar(Vector3(1.0f, 2.0f, 3.0f)).ToVector3(v);
    EXPECT_TRUE(VectorNear(v, {1.0f, -2.0f, 3.0f}, 1e-5f));
}

TEST(NormalToSpherical, AnglesOfAxesAndOutOfRangeZ) {
    struct Case {
        Vector3 normal;
        float theta, phi;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},       {{0.0f, 0.0f, -1.0f}, 0.0f, kPi},
        {{0.0f, 0.0f, 1.0001f}, 0.0f, 0.0f}, // z above 1 is taken as 1, not acos's NaN
        {{0.0f, 0.0f, -1.5f}, 0.0f, kPi},       {{1.0f, 0.0f, 0.0f}, 0.0f, kHalfPi},
        {{0.0f, 1.0f, 0.0f}, kHalfPi, kHalfPi}, {{-1.0f, 0.0f, 0.0f}, kPi, kHalfPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal);
        float theta = -1.0f, phi = -1.0f;
        NormalToSpherical(c.normal, theta, phi);
        EXPECT_NEAR(theta, c.theta, 1e-6f);
        EXPECT_NEAR(phi, c.phi, 1e-6f);
    }
}

TEST(NormalToSpherical, SphericalToCartesianRestoresTheNormal) {
    const Vector3 normals[] = {{0.6f, 0.0f, 0.8f}, {0.0f, -0.6f, -0.8f}, {0.48f, 0.64f, 0.6f}, {-0.36f, -0.48f, 0.8f}};
    for (const Vector3& n : normals) {
        SCOPED_TRACE(testing::Message() << n);
        float theta, phi;
        NormalToSpherical(n, theta, phi);
        EXPECT_TRUE(VectorNear(SphericalToCartesian(theta, phi), n, 1e-6f));
    }
}

// This is the only test that passes NaN normals: the report count is process-wide.
TEST(NormalToSpherical, NaNNormalGivesZeroAnglesAndIsReportedOnlyFiftyTimes) {
    ConsoleRecorder console;
    bool allZero = true;
    for (int i = 0; i < 60; ++i) {
        float theta = 1.0f, phi = 1.0f;
        NormalToSpherical(Vector3(i % 3 == 0 ? kNaN : 0.0f, i % 3 == 1 ? kNaN : 0.0f, i % 3 == 2 ? kNaN : 1.0f), theta,
                          phi);
        allZero = allZero && theta == 0.0f && phi == 0.0f;
    }
    EXPECT_TRUE(allZero);
    // Fifty in the whole process: a repeated run of this test sees none.
    static std::size_t sEarlierReports = 0;
    const std::size_t reports = CountOccurrences(console.Echo(), "NormalToSpherical - given invalid normal");
    EXPECT_EQ(sEarlierReports + reports, 50u);
    sEarlierReports += reports;
}

TEST(Transform, ComposesOuterAfterInner) {
    Transform outer(AxisAngle(Vector3::Up, kHalfPi), {1.0f, 0.0f, 0.0f});
    Transform inner(AxisAngle(Vector3::Right, kHalfPi), {0.0f, 0.0f, 2.0f});
    Transform both = outer * inner;
    const Vector3 points[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {-4.0f, 0.5f, 1.0f}};
    for (const Vector3& p : points) {
        SCOPED_TRACE(testing::Message() << p);
        EXPECT_TRUE(VectorNear(both.TransformPoint(p), outer.TransformPoint(inner.TransformPoint(p)), 1e-5f));
        EXPECT_TRUE(VectorNear(both.InverseTransformPoint(both.TransformPoint(p)), p, 1e-5f));
    }
    // +Z of the inner frame lands 2 along the outer frame's +X once rotated by the outer +90 about Y.
    EXPECT_TRUE(VectorNear(both.mTrans, {3.0f, 0.0f, 0.0f}, 1e-6f));
}
