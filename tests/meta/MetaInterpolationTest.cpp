#include "meta/MetaInterpolation.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

class MetaInterpolationTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

template <class T> T Interpolate(T value, const T& target, float fraction) {
    Meta::Interpolate interpolate;
    interpolate.mFraction = fraction;
    interpolate.mpTarget = &target;
    EXPECT_EQ(Meta::PerformOperation(&value, GetMetaClassDescription<T>(), nullptr, eMetaOpInterpolate, &interpolate),
              eMetaOp_Succeed);
    return value;
}

} // namespace

TEST_F(MetaInterpolationTest, BoolAndStringJumpToTheTargetAtHalfway) {
    EXPECT_FALSE(Interpolate(false, true, 0.49f));
    EXPECT_TRUE(Interpolate(false, true, 0.5f));
    EXPECT_FALSE(Interpolate(true, false, 1.0f));
    EXPECT_FALSE(Interpolate(false, true, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(std::string(Interpolate(String("from"), String("to"), 0.49f)), "from");
    EXPECT_EQ(std::string(Interpolate(String("from"), String("to"), 0.5f)), "to");
}

TEST_F(MetaInterpolationTest, IntegersStepByTheTruncatedFractionOfTheDifference) {
    struct Case {
        int value;
        int target;
        float fraction;
        int expected;
    };
    const Case cases[] = {
        {0, 10, 0.25f, 2}, // 2.5 truncated
        {10, 0, 0.25f, 8}, // -2.5 truncated toward zero
        {-5, 5, 1.0f, 5},
        {7, 100, 0.0f, 7},
        {0, 10, 2.0f, 20},                               // fractions beyond 1 extrapolate
        {-2147483647 - 1, 2147483647, 1.0f, 2147483647}, // the difference wraps to -1, so does the sum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " -> " + std::to_string(c.target) + " by " + std::to_string(c.fraction));
        EXPECT_EQ(Interpolate(c.value, c.target, c.fraction), c.expected);
    }
    // A product no int holds saturates; a NaN fraction moves nothing.
    EXPECT_EQ(Interpolate(0, 1000, 1e30f), 2147483647);
    EXPECT_EQ(Interpolate(0, 1000, -1e30f), -2147483647 - 1);
    EXPECT_EQ(Interpolate(5, 1000, std::numeric_limits<float>::quiet_NaN()), 5);
    // unsigned long steps by the signed difference.
    EXPECT_EQ(static_cast<std::uint32_t>(Interpolate(ulong32(10u), ulong32(0u), 0.5f)), 5u);
    EXPECT_EQ(static_cast<std::uint32_t>(Interpolate(ulong32(0xFFFFFFFFu), ulong32(1u), 0.5f)), 0u);
}

TEST_F(MetaInterpolationTest, FloatsAndVectorsMoveLinearly) {
    EXPECT_EQ(Interpolate(1.0f, 3.0f, 0.25f), 1.5f);
    EXPECT_EQ(Interpolate(1.0f, 3.0f, -1.0f), -1.0f);
    EXPECT_EQ(Interpolate(Vector3(0.0f, 10.0f, -4.0f), Vector3(4.0f, 0.0f, 4.0f), 0.5f), Vector3(2.0f, 5.0f, 0.0f));
}

TEST_F(MetaInterpolationTest, QuaternionsSlerp) {
    const float half = std::sqrt(0.5f);
    const Quaternion quarterTurn(0.0f, half, 0.0f, half); // 90 degrees about Y
    const Quaternion eighth = Interpolate(Quaternion(), quarterTurn, 0.5f);
    EXPECT_NEAR(eighth.x, 0.0f, 1e-6f);
    EXPECT_NEAR(eighth.y, std::sin(0.3926991f), 1e-6f);
    EXPECT_NEAR(eighth.z, 0.0f, 1e-6f);
    EXPECT_NEAR(eighth.w, std::cos(0.3926991f), 1e-6f);
    EXPECT_EQ(Interpolate(Quaternion(), quarterTurn, 0.0f), Quaternion());
}
