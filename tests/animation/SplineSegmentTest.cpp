// The segment records of keyed Vector3, rotation and transform tracks.
#include "animation/QuaternionSpline.h"
#include "animation/TransformSpline.h"
#include "animation/Vector3Spline.h"
#include "animation/Vector3SplineBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

void ExpectSplineNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectSplineNear(const Quaternion& actual, const Quaternion& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// The uniform Catmull-Rom point at u, written from the tangent form: Hermite basis with the
// tangents (p2 - p0) / 2 and (p3 - p1) / 2.
double Hermite(double p0, double p1, double p2, double p3, double u) {
    const double m1 = (p2 - p0) / 2.0;
    const double m2 = (p3 - p1) / 2.0;
    const double u2 = u * u;
    const double u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * p1 + (u3 - 2 * u2 + u) * m1 + (-2 * u3 + 3 * u2) * p2 + (u3 - u2) * m2;
}

} // namespace

TEST(Vector3Spline, ANewSplineIsZeroAndEvaluatesToTheOrigin) {
    const Vector3Spline spline;
    EXPECT_EQ(spline.mC3, Vector3());
    EXPECT_EQ(spline.mC0, Vector3());
    EXPECT_EQ(spline.Evaluate(0.5f), Vector3());
}

TEST(Vector3Spline, FollowsTheCatmullRomCurveBetweenTheInnerPoints) {
    const Vector3 p[4] = {{-3.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 5.0f}, {4.0f, -1.0f, 6.0f}, {5.0f, 7.0f, -2.0f}};
    Vector3Spline spline;
    spline.Init(p[0], p[1], p[2], p[3]);
    for (float u : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(u);
        ExpectSplineNear(spline.Evaluate(u), {static_cast<float>(Hermite(p[0].x, p[1].x, p[2].x, p[3].x, u)),
                                              static_cast<float>(Hermite(p[0].y, p[1].y, p[2].y, p[3].y, u)),
                                              static_cast<float>(Hermite(p[0].z, p[1].z, p[2].z, p[3].z, u))});
    }
    EXPECT_EQ(spline.Evaluate(0.0f), p[1]);
}

TEST(Vector3Spline, ParametersOutsideTheSegmentGiveTheNearerEnd) {
    Vector3Spline spline;
    spline.Init({9.0f, 9.0f, 9.0f}, {1.0f, 2.0f, 3.0f}, {4.0f, 6.0f, 8.0f}, {-9.0f, 0.0f, 9.0f});
    EXPECT_EQ(spline.Evaluate(-2.0f), spline.Evaluate(0.0f));
    EXPECT_EQ(spline.Evaluate(7.5f), spline.Evaluate(1.0f));
    EXPECT_EQ(spline.Evaluate(std::numeric_limits<float>::quiet_NaN()), spline.Evaluate(0.0f));
    ExpectSplineNear(spline.Evaluate(1.0f), {4.0f, 6.0f, 8.0f});
}

TEST(Vector3Spline, FourEqualPointsGiveThatPointEverywhere) {
    const Vector3 point(0.1f, -7.25f, 3.0f);
    Vector3Spline spline;
    spline.Init(point, point, point, point);
    for (float u : {0.0f, 0.3f, 0.7f, 1.0f})
        EXPECT_EQ(spline.Evaluate(u), point);
}

TEST(Vector3Spline, FlatEndsEaseThroughTheMidpoint) {
    // Flat tangents on both keys: P0 = P2 and P3 = P1.
    const Vector3 p1(2.0f, -4.0f, 10.0f);
    const Vector3 p2(6.0f, 8.0f, -10.0f);
    Vector3Spline spline;
    spline.Init(p2, p1, p2, p1);
    ExpectSplineNear(spline.Evaluate(0.5f), (p1 + p2) * 0.5f);
    // Zero slope at both ends.
    ExpectSplineNear(spline.Evaluate(0.001f), p1, 1e-4f);
    ExpectSplineNear(spline.Evaluate(0.999f), p2, 1e-4f);
}

// The components side by side give the spline record's own bits: spread points, signed zeros
// and infinities (whose zero-weighted products are not zero), t inside, outside and NaN.
TEST(Vector3Spline, TheOneCallFormGivesTheRecordsBits) {
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3 points[][4] = {
        {Vector3(0.1f, -2.0f, 3.3f), Vector3(1.7f, 0.25f, -0.6f), Vector3(2.9f, 4.1f, 1e-7f),
         Vector3(-8.0f, 5.5f, 2.0f)},
        {Vector3(-0.0f, 0.0f, -0.0f), Vector3(0.0f, -0.0f, 0.0f), Vector3(-0.0f, -0.0f, 0.0f),
         Vector3(0.0f, 0.0f, -0.0f)},
        {Vector3(1e30f, -1e-30f, 7.0f), Vector3(3.0f, 1e20f, -1e20f), Vector3(inf, 1.0f, 2.0f),
         Vector3(1.0f, -inf, 0.5f)},
    };
    const float times[] = {0.0f, 0.37f, 0.999f, 1.0f, -0.5f, 1.5f, std::nanf("")};
    for (const auto& p : points) {
        for (float t : times) {
            SCOPED_TRACE(testing::Message() << "t " << t << " first point " << p[0].x);
            Vector3Spline spline;
            spline.Init(p[0], p[1], p[2], p[3]);
            const Vector3 expected = spline.Evaluate(t);
            const Vector3 got = EvaluateVector3Spline(p[0], p[1], p[2], p[3], t);
            EXPECT_EQ(0, std::memcmp(&got, &expected, sizeof(Vector3)));
        }
    }
}

// Many splines at once, at either width, in runs that fill whole blocks and leave a part block:
// every result has the one-call form's bits, each control is the translation of the transform it
// was taken from (whatever the rotation before it holds), and nothing past the count is written.
// The controls hold no NaN (which NaN comes out of two would hang on the operands' order), but
// infinities whose products and sums make NaNs.
TEST(Vector3SplineBlock, EverySplineHasTheOneCallFormsBitsAndNothingPastTheCountIsWritten) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float special[] = {0.0f, -0.0f, inf, -inf, 1e-20f, 1e30f, -1e-30f, 1e-45f};
    const float times[] = {0.0f, -0.0f, 0.37f, 0.999f, 1.0f, -0.5f, 1.5f, nan};
    std::mt19937 random(23);
    std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
    std::uniform_int_distribution<int> pick(0, 15);
    auto component = [&]() {
        const int chosen = pick(random);
        return chosen < 8 ? special[chosen] : spread(random);
    };
    constexpr int kMost = 35;
    std::vector<Transform> keys(4 * kMost);
    std::vector<Vector3SplineControls> controls(kMost);
    std::vector<float> t(kMost);
    for (int i = 0; i < kMost; ++i) {
        for (int j = 0; j < 4; ++j) {
            Transform& key = keys[static_cast<std::size_t>(4 * i + j)];
            key = Transform(Quaternion(spread(random), spread(random), spread(random), j % 2 == 0 ? nan : inf),
                            Vector3(component(), component(), component()));
            controls[static_cast<std::size_t>(i)].Take(j, key);
        }
        t[static_cast<std::size_t>(i)] = pick(random) < 8 ? times[pick(random) % 8] : spread(random) / 40.0f;
    }
    const Vector3 sentinel(-7.0f, 8.0f, -9.0f);
    for (LaneWidth width : {LaneWidth::eWidest, LaneWidth::eTwo}) {
        for (int count : {0, 1, 7, 8, 9, 16, 19, kMost}) {
            SCOPED_TRACE(testing::Message() << "count " << count << " width " << static_cast<int>(width));
            std::vector<Vector3> out(static_cast<std::size_t>(count) + 1, sentinel);
            EvaluateVector3Splines(controls.data(), t.data(), out.data(), count, width);
            for (int i = 0; i < count; ++i) {
                SCOPED_TRACE(i);
                const Transform* p = &keys[static_cast<std::size_t>(4 * i)];
                for (int j = 0; j < 4; ++j) {
                    const Vector3 taken = controls[static_cast<std::size_t>(i)].Control(j);
                    EXPECT_EQ(0, std::memcmp(&taken, &p[j].mTrans, sizeof(Vector3)));
                }
                const Vector3 expected = EvaluateVector3Spline(p[0].mTrans, p[1].mTrans, p[2].mTrans, p[3].mTrans,
                                                               t[static_cast<std::size_t>(i)]);
                const Vector3& got = out[static_cast<std::size_t>(i)];
                EXPECT_EQ(0, std::memcmp(&got, &expected, sizeof(Vector3)))
                    << got.x << " " << got.y << " " << got.z << " against " << expected.x << " " << expected.y << " "
                    << expected.z;
            }
            EXPECT_EQ(out[static_cast<std::size_t>(count)], sentinel);
        }
    }
}

TEST(QuaternionSpline, FourEqualUnitRotationsGiveThatRotation) {
    Quaternion q;
    q.SetEuler(0.3f, -1.1f, 0.7f);
    QuaternionSpline spline;
    spline.Init(q, q, q, q);
    for (float u : {0.0f, 0.4f, 1.0f, 3.0f})
        ExpectSplineNear(spline.Evaluate(u), q);
}

TEST(QuaternionSpline, StartsAtTheSecondPointAndEndsAtTheThird) {
    Quaternion q[4];
    q[0].SetEuler(0.0f, -0.6f, 0.0f);
    q[1].SetEuler(0.0f, 0.0f, 0.0f);
    q[2].SetEuler(0.0f, 0.8f, 0.0f);
    q[3].SetEuler(0.0f, 1.2f, 0.0f);
    QuaternionSpline spline;
    spline.Init(q[0], q[1], q[2], q[3]);
    ExpectSplineNear(spline.Evaluate(0.0f), q[1]);
    ExpectSplineNear(spline.Evaluate(1.0f), q[2]);
    ExpectSplineNear(spline.Evaluate(-1.0f), q[1]);
    // Rotations about one axis: the pyramid of slerps is the angle's Catmull-Rom curve.
    const double angle = 2.0 * std::atan2(spline.Evaluate(0.3f).y, spline.Evaluate(0.3f).w);
    EXPECT_NEAR(angle, Hermite(-0.6, 0.0, 0.8, 1.2, 0.3), 1e-4);
}

TEST(TransformSpline, CarriesRotationAndTranslationAtTheSameParameter) {
    Transform k[4];
    for (int i = 0; i < 4; ++i) {
        k[i].mRot.SetEuler(0.0f, 0.0f, 0.2f * static_cast<float>(i));
        k[i].mTrans = Vector3(static_cast<float>(i * i), 1.0f, -static_cast<float>(i));
    }
    TransformSpline spline;
    spline.Init(k[0], k[1], k[2], k[3]);
    const Transform middle = spline.Evaluate(0.5f);
    const double angle = 2.0 * std::atan2(middle.mRot.z, middle.mRot.w);
    EXPECT_NEAR(angle, 0.3, 1e-5);
    ExpectSplineNear(middle.mTrans, {static_cast<float>(Hermite(0, 1, 4, 9, 0.5)), 1.0f, -1.5f});
}
