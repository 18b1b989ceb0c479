// Evaluation of keyed float, int, Vector3, Color, Quaternion and Transform values: the worked
// examples, and every pair of tangent modes against the segment rule written out here.
#include "KeyframedTestValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Key = KeyframedValueInterface;

constexpr std::int32_t kModes[] = {Key::eTangentUnknown, Key::eTangentStepped, Key::eTangentKnot,
                                   Key::eTangentSmooth,  Key::eTangentFlat,    7};

template <class T> T ContinuousValueAt(KeyframedValue<T>& value, float time) {
    ComputedValue<T> record;
    value.ComputeValue(&record, time, 1.0f);
    return record.mValue;
}

// The segment rule for one number: the outer points by the tangent-mode table, then the
// Catmull-Rom cubic (tension 0.5) at the clamped parameter.
double Segment(const double (&keys)[4], std::int32_t lowMode, std::int32_t highMode, double t) {
    const double previous = keys[0], p1 = keys[1], p2 = keys[2], next = keys[3];
    if (lowMode == Key::eTangentKnot && highMode == Key::eTangentKnot)
        return p1 + (p2 - p1) * t;
    if (lowMode == Key::eTangentStepped)
        return p1;
    const double p0 = lowMode == Key::eTangentFlat ? p2 : lowMode == Key::eTangentSmooth ? previous : 2 * p1 - p2;
    const double p3 = highMode == Key::eTangentFlat ? p1 : highMode == Key::eTangentSmooth ? next : 2 * p2 - p1;
    const double u = std::clamp(t, 0.0, 1.0);
    const double a = -0.5 * p0 + 1.5 * p1 - 1.5 * p2 + 0.5 * p3;
    const double b = p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3;
    const double c = -0.5 * p0 + 0.5 * p2;
    return ((a * u + b) * u + c) * u + p1;
}

// Types keyed per component; Make spreads one number over the components.
template <class T> struct Components;
template <> struct Components<float> {
    static float Make(double k) { return static_cast<float>(k); }
    static std::vector<double> Of(float v) { return {v}; }
};
template <> struct Components<Vector3> {
    static Vector3 Make(double k) {
        return {static_cast<float>(k), static_cast<float>(1 - 2 * k), static_cast<float>(0.5 * k)};
    }
    static std::vector<double> Of(const Vector3& v) { return {v.x, v.y, v.z}; }
};
template <> struct Components<Color> {
    static Color Make(double k) {
        return {static_cast<float>(k), static_cast<float>(-k), static_cast<float>(2 * k), static_cast<float>(k / 4)};
    }
    static std::vector<double> Of(const Color& c) { return {c.r, c.g, c.b, c.a}; }
};

template <class T> class PerComponent : public testing::Test {};
using PerComponentTypes = testing::Types<float, Vector3, Color>;
TYPED_TEST_SUITE(PerComponent, PerComponentTypes);

// Four keys at 0, 1, 2 and 3; segment 1..2 is evaluated, keys 0 and 3 are its neighbours.
constexpr double kFourKeys[4] = {4.0, 10.0, 20.0, 7.0};

} // namespace

TEST(KeyframedValueContinuous, WorkedExamplesOfFloatKeys) {
    struct Case {
        const char* name;
        std::int32_t low, high;
        float time;
        float expected;
    };
    // Keys 10 at 0 and 20 at 2.
    const Case cases[] = {
        {"knots middle", Key::eTangentKnot, Key::eTangentKnot, 1.0f, 15.0f},
        {"knots before", Key::eTangentKnot, Key::eTangentKnot, -1.0f, 10.0f},
        {"knots at end", Key::eTangentKnot, Key::eTangentKnot, 2.0f, 20.0f},
        {"knots after", Key::eTangentKnot, Key::eTangentKnot, 7.0f, 20.0f},
        {"stepped lower", Key::eTangentStepped, Key::eTangentKnot, 1.9f, 10.0f},
        {"stepped upper", Key::eTangentKnot, Key::eTangentStepped, 1.0f, 15.0f},
        {"flat middle", Key::eTangentFlat, Key::eTangentFlat, 1.0f, 15.0f},
        {"flat quarter", Key::eTangentFlat, Key::eTangentFlat, 0.5f, 11.5625f},
        {"unknown quarter", Key::eTangentUnknown, Key::eTangentUnknown, 0.5f, 12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyframedValue<float> value;
        AddKey(value, 0.0f, c.low, 10.0f);
        AddKey(value, 2.0f, c.high, 20.0f);
        value.ComputeRecipTimes();
        EXPECT_FLOAT_EQ(ContinuousValueAt(value, c.time), c.expected);
    }
}

TEST(KeyframedValueContinuous, IntKnotsTruncateTheStep) {
    KeyframedValue<int> value;
    AddKeys(value, {{0.0f, 0}, {1.0f, 3}}, Key::eTangentKnot);
    EXPECT_EQ(ContinuousValueAt(value, 0.5f), 1); // 0 + trunc(1.5)
    KeyframedValue<int> down;
    AddKeys(down, {{0.0f, 10}, {1.0f, 0}}, Key::eTangentKnot);
    EXPECT_EQ(ContinuousValueAt(down, 0.25f), 8); // 10 + trunc(-2.5)
}

TYPED_TEST(PerComponent, EveryPairOfTangentModesFollowsTheSegmentRule) {
    using C = Components<TypeParam>;
    for (std::int32_t low : kModes) {
        for (std::int32_t high : kModes) {
            KeyframedValue<TypeParam> value;
            for (int i = 0; i < 4; ++i)
                AddKey(value, static_cast<float>(i),
                       i == 1   ? low
                       : i == 2 ? high
                                : Key::eTangentUnknown,
                       C::Make(kFourKeys[i]));
            value.ComputeRecipTimes();
            for (float time : {1.3f, 1.75f}) {
                SCOPED_TRACE(testing::Message() << "modes " << low << "/" << high << " time " << time);
                const std::vector<double> actual = C::Of(ContinuousValueAt(value, time));
                for (std::size_t component = 0; component < actual.size(); ++component) {
                    double keys[4];
                    for (int i = 0; i < 4; ++i)
                        keys[i] = C::Of(C::Make(kFourKeys[i]))[component];
                    EXPECT_NEAR(actual[component], Segment(keys, low, high, time - 1.0), 1e-4) << component;
                }
            }
        }
    }
}

TEST(KeyframedValueContinuous, IntSegmentsTruncateCoefficientsAndResult) {
    const int keys[4] = {4, 10, 21, 7};
    for (std::int32_t low : kModes) {
        for (std::int32_t high : kModes) {
            KeyframedValue<int> value;
            for (int i = 0; i < 4; ++i)
                AddKey(value, static_cast<float>(i), i == 1 ? low : i == 2 ? high : Key::eTangentUnknown, keys[i]);
            value.ComputeRecipTimes();
            for (float time : {1.3f, 1.75f}) {
                SCOPED_TRACE(testing::Message() << "modes " << low << "/" << high << " time " << time);
                const float t = time - 1.0f; // the segment parameter, as evaluation computes it
                const int p1 = keys[1], p2 = keys[2];
                int expected = 0;
                if (low == Key::eTangentKnot && high == Key::eTangentKnot) {
                    expected = p1 + static_cast<int>(t * static_cast<float>(p2 - p1));
                } else if (low == Key::eTangentStepped) {
                    expected = p1;
                } else {
                    const int p0 = low == Key::eTangentFlat ? p2 : low == Key::eTangentSmooth ? keys[0] : 2 * p1 - p2;
                    const int p3 = high == Key::eTangentFlat ? p1 : high == Key::eTangentSmooth ? keys[3] : 2 * p2 - p1;
                    const int a = static_cast<int>(-0.5 * p0 + 1.5 * p1 - 1.5 * p2 + 0.5 * p3);
                    const int b = static_cast<int>(p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3);
                    const int c = static_cast<int>(-0.5 * p0 + 0.5 * p2);
                    const double u = t;
                    expected = static_cast<int>(((a * u + b) * u + c) * u + p1);
                }
                EXPECT_EQ(ContinuousValueAt(value, time), expected);
            }
        }
    }
}

namespace {

// Slerp as the maths service defines it, in double: the shorter arc, linear weights when the
// rotations are within 1e-6 of each other, not normalised.
struct Q {
    double x, y, z, w;
};
Q Slerp(Q a, Q b, double t) {
    double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    double wa = 1 - t, wb = t;
    if (1 - dot > 1e-6) {
        const double theta = std::acos(std::min(dot, 1.0));
        wa = std::sin((1 - t) * theta) / std::sin(theta);
        wb = std::sin(t * theta) / std::sin(theta);
    }
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}
Q Normalised(Q q) {
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}
Q ToQ(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

// The rotation segment rule: slerp blend of knots, slerp reflections, the pyramid curve
// normalised.
Q RotationSegment(const Q (&keys)[4], std::int32_t low, std::int32_t high, double t) {
    const Q &previous = keys[0], &p1 = keys[1], &p2 = keys[2], &next = keys[3];
    if (low == Key::eTangentKnot && high == Key::eTangentKnot)
        return Slerp(p1, p2, t);
    if (low == Key::eTangentStepped)
        return p1;
    const Q p0 = low == Key::eTangentFlat ? p2 : low == Key::eTangentSmooth ? previous : Slerp(p2, p1, 2.0);
    const Q p3 = high == Key::eTangentFlat ? p1 : high == Key::eTangentSmooth ? next : Slerp(p1, p2, 2.0);
    const double u = std::clamp(t, 0.0, 1.0);
    const Q a = Slerp(p0, p1, u + 1), b = Slerp(p1, p2, u), c = Slerp(p2, p3, u - 1);
    const Q d = Slerp(a, b, (u + 1) / 2), e = Slerp(b, c, u / 2);
    return Normalised(Slerp(d, e, u));
}

void ExpectRotationNear(const Quaternion& actual, const Q& expected, double tolerance = 2e-5) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

Quaternion Euler(float x, float y, float z) {
    Quaternion q;
    q.SetEuler(x, y, z);
    return q;
}

} // namespace

TEST(KeyframedValueContinuous, EveryPairOfTangentModesOfRotationsFollowsTheSegmentRule) {
    const Quaternion rotations[4] = {Euler(0.0f, -0.4f, 0.1f), Euler(0.2f, 0.3f, 0.0f), Euler(-0.3f, 1.1f, 0.4f),
                                     Euler(0.1f, 1.6f, 0.9f)};
    const Q keys[4] = {ToQ(rotations[0]), ToQ(rotations[1]), ToQ(rotations[2]), ToQ(rotations[3])};
    for (std::int32_t low : kModes) {
        for (std::int32_t high : kModes) {
            KeyframedValue<Quaternion> value;
            KeyframedValue<Transform> transforms;
            for (int i = 0; i < 4; ++i) {
                const std::int32_t mode = i == 1 ? low : i == 2 ? high : Key::eTangentUnknown;
                AddKey(value, static_cast<float>(i), mode, rotations[i]);
                AddKey(transforms, static_cast<float>(i), mode,
                       Transform(rotations[i], Vector3(static_cast<float>(kFourKeys[i]), 0.0f, 1.0f)));
            }
            value.ComputeRecipTimes();
            transforms.ComputeRecipTimes();
            for (float time : {1.3f, 1.75f}) {
                SCOPED_TRACE(testing::Message() << "modes " << low << "/" << high << " time " << time);
                const Q expected = RotationSegment(keys, low, high, time - 1.0);
                ExpectRotationNear(ContinuousValueAt(value, time), expected);
                const Transform transform = ContinuousValueAt(transforms, time);
                ExpectRotationNear(transform.mRot, expected);
                EXPECT_NEAR(transform.mTrans.x, Segment(kFourKeys, low, high, time - 1.0), 1e-4);
                EXPECT_NEAR(transform.mTrans.z, 1.0f, 1e-6);
            }
        }
    }
}

TEST(KeyframedValueContinuous, RotationKnotsQAndMinusQStayOnQ) {
    const Quaternion q = Euler(0.4f, -0.9f, 1.3f);
    KeyframedValue<Quaternion> value;
    AddKeys(value, {{0.0f, q}, {1.0f, -q}}, Key::eTangentKnot);
    for (float time : {0.1f, 0.5f, 0.9f}) {
        SCOPED_TRACE(time);
        const Quaternion result = ContinuousValueAt(value, time);
        EXPECT_NEAR(result.x, q.x, 1e-6f);
        EXPECT_NEAR(result.y, q.y, 1e-6f);
        EXPECT_NEAR(result.z, q.z, 1e-6f);
        EXPECT_NEAR(result.w, q.w, 1e-6f);
    }
}

TEST(KeyframedValueContinuous, TwoRotationKnotsAreSlerpedWithoutNormalising) {
    const Quaternion a = Euler(0.0f, 0.0f, 0.0f);
    const Quaternion b = Euler(0.0f, 2.0f, 0.0f);
    KeyframedValue<Quaternion> value;
    AddKeys(value, {{0.0f, a}, {4.0f, b}}, Key::eTangentKnot);
    ExpectRotationNear(ContinuousValueAt(value, 1.0f), Slerp(ToQ(a), ToQ(b), 0.25));
    // Transforms blend both parts at the same parameter.
    KeyframedValue<Transform> transforms;
    AddKeys(transforms, {{0.0f, Transform(a, {0.0f, 0.0f, 0.0f})}, {4.0f, Transform(b, {8.0f, -4.0f, 2.0f})}},
            Key::eTangentKnot);
    const Transform blended = ContinuousValueAt(transforms, 1.0f);
    ExpectRotationNear(blended.mRot, Slerp(ToQ(a), ToQ(b), 0.25));
    EXPECT_EQ(blended.mTrans, Vector3(2.0f, -1.0f, 0.5f));
}

TEST(KeyframedValueContinuous, TransformRecordsCarryBothContributions) {
    KeyframedValue<Transform> value;
    AddKeys(value, {{0.0f, Transform()}, {1.0f, Transform(Euler(0.0f, 1.0f, 0.0f), {1.0f, 2.0f, 3.0f})}},
            Key::eTangentSmooth);
    ComputedValue<Transform> record;
    record.mPassThrough = 0.5f;
    value.ComputeValue(&record, 0.5f, 0.0f);
    EXPECT_EQ(record.mTransContribution, 1.0f);
    EXPECT_EQ(record.mRotContribution, 1.0f);
    EXPECT_EQ(record.mPassThrough, 0.5f);
    EXPECT_NEAR(Length(record.mValue.mTrans - Vector3(0.5f, 1.0f, 1.5f)), 0.0f, 1e-5f);
}

// The reflection needs no angle: -from + 2 cos(theta) through, on the slerp's shorter arc, with
// the slerp's linear weights for nearly equal rotations. It must be the slerp extrapolated to 2.
TEST(KeyframedValueContinuous, RotationReflectionIsTheSlerpExtrapolatedToTwo) {
    const Quaternion a = Euler(0.2f, 0.3f, 0.0f);
    const Quaternion b = Euler(-0.3f, 1.1f, 0.4f);
    const Quaternion nearA(a.x, a.y + 5e-4f, a.z, a.w);
    const Quaternion halfB(0.5f * b.x, 0.5f * b.y, 0.5f * b.z, 0.5f * b.w);
    struct Case {
        const char* mpName;
        Quaternion from, through;
    };
    const Case cases[] = {
        {"two rotations", a, b},
        {"through the negated rotation", a, -b},
        {"nearly equal", a, nearA},
        {"the same rotation", a, a},
        {"an unnormalised point", a, halfB},
        {"from the identity", Quaternion::Identity, b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        Quaternion reflected;
        KeyframedValueRules<Quaternion>::Reflect(c.from, c.through, reflected);
        Quaternion slerped;
        c.from.Slerp(c.through, 2.0f, slerped);
        EXPECT_NEAR(reflected.x, slerped.x, 2e-6f);
        EXPECT_NEAR(reflected.y, slerped.y, 2e-6f);
        EXPECT_NEAR(reflected.z, slerped.z, 2e-6f);
        EXPECT_NEAR(reflected.w, slerped.w, 2e-6f);
    }
}
