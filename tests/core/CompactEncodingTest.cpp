#include "MathTestUtil.h"

#include "core/math/CompactEncoding.h"
#include "core/math/MathUtil.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

uint32_t WCode32(uint32_t code) {
    return code >> 3 & 0x7FFu;
}
uint32_t Index32(uint32_t code) {
    return code >> 14;
}

float AbsDot(const Quaternion& a, const Quaternion& b) {
    return std::abs(Dot(a, b));
}
} // namespace

TEST(QuaternionCompress32, IdentityAndItsNegationCodeAsZero) {
    Quaternion identity = Quaternion::Identity;
    EXPECT_EQ(identity.Compress32(), 0u);
    Quaternion negated(0.0f, 0.0f, 0.0f, -1.0f);
    EXPECT_EQ(negated.Compress32(), 0u);
    EXPECT_EQ(negated, Quaternion::Identity); // normalised and turned to w >= 0
}

TEST(QuaternionCompress32, AnyCodeWithZeroWCodeDecodesToIdentity) {
    for (uint32_t code : {0u, 7u, 12345u << 14, 0xFFFFC007u}) {
        SCOPED_TRACE(code);
        Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
        q.Decompress32(code);
        EXPECT_EQ(q, Quaternion::Identity);
    }
}

TEST(QuaternionCompress32, AxesLandInTheirGridRowsAndCells) {
    struct Case {
        Vector3 axis;
        uint32_t index; // pitch_index^2 + yaw_index
    };
    const Case cases[] = {
        {Vector3::Up, 0},                   // the pole: row 0, one cell
        {Vector3::Forward, 510 * 510},      // horizon, yaw 0
        {Vector3::Right, 510 * 510 + 1020}, // horizon, last cell
        {Vector3::Down, 0},                 // signs are kept apart from the grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis);
        Quaternion q = AxisAngle(c.axis, 1.0f);
        EXPECT_EQ(Index32(q.Compress32()), c.index);
    }
}

TEST(QuaternionCompress32, HalfTurnHasFullWCode) {
    Quaternion q(0.0f, 1.0f, 0.0f, 0.0f);
    uint32_t code = q.Compress32();
    EXPECT_EQ(WCode32(code), 2047u);
    Quaternion back;
    back.Decompress32(code);
    EXPECT_TRUE(QuaternionNear(back, q, 1e-6f));
}

TEST(QuaternionCompress32, RoundTripKeepsRotationAndSigns) {
    const Quaternion rotations[] = {
        AxisAngle({0.48f, 0.6f, 0.64f}, 0.7f), AxisAngle({-0.48f, 0.6f, -0.64f}, 2.5f),
        AxisAngle({0.0f, -0.6f, 0.8f}, -1.3f), AxisAngle({-0.36f, -0.48f, -0.8f}, 3.0f),
        AxisAngle({0.8f, 0.0f, 0.6f}, 0.01f),  -AxisAngle({0.6f, 0.8f, 0.0f}, 1.0f),
    };
    for (const Quaternion& input : rotations) {
        SCOPED_TRACE(testing::Message() << input);
        Quaternion q = input;
        uint32_t code = q.Compress32();
        Quaternion back;
        back.Decompress32(code);
        // q and -q are one rotation; the code keeps the form with w >= 0.
        Quaternion positive = input.w < 0.0f ? -input : input;
        EXPECT_GT(AbsDot(back, positive), 0.99999f);
        // Signs of the non-zero components come back exactly (a zero one may return as a tiny value).
        for (auto [decoded, original] : {std::pair{back.x, positive.x}, {back.y, positive.y}, {back.z, positive.z}}) {
            if (original != 0.0f) {
                EXPECT_EQ(decoded < 0.0f, original < 0.0f);
            }
        }
        EXPECT_NEAR(Dot(back, back), 1.0f, 1e-6f);
    }
}

TEST(QuaternionCompress32, NaNRotationGivesACodeThatDecodesToIdentity) {
    Quaternion q(kNaN, 0.0f, 0.0f, 1.0f);
    uint32_t code = q.Compress32();
    EXPECT_EQ(WCode32(code), 0u);
    Quaternion back(0.5f, 0.5f, 0.5f, 0.5f);
    back.Decompress32(code);
    EXPECT_EQ(back, Quaternion::Identity);
}

TEST(QuaternionCompress64, NegativeIdentitySetsTheWSignBitAndComesBack) {
    Quaternion q(0.0f, 0.0f, 0.0f, -1.0f);
    uint64_t code = q.Compress64();
    EXPECT_EQ(code, 8u); // bit 3 only: w was negative, w code 0, index 0
    Quaternion back;
    back.Decompress64(code);
    EXPECT_EQ(back, Quaternion(0.0f, 0.0f, 0.0f, -1.0f));
    EXPECT_EQ(Quaternion::Identity.Compress64(), 0u);
}

TEST(QuaternionCompress64, RoundTripReproducesTheQuaternionItselfFinerThan32Bits) {
    const Quaternion rotations[] = {
        AxisAngle({0.48f, 0.6f, 0.64f}, 0.7f),
        -AxisAngle({0.48f, 0.6f, 0.64f}, 0.7f),
        AxisAngle({0.0f, -0.6f, 0.8f}, -1.3f),
        AxisAngle({-0.36f, -0.48f, -0.8f}, 3.0f),
        AxisAngle(Vector3::Right, 2.0f),
        AxisAngle(Vector3::Up, 0.5f),
        {0.0f, 0.0f, 2.0f, -2.0f}, // not normalised
    };
    for (const Quaternion& input : rotations) {
        SCOPED_TRACE(testing::Message() << input);
        Quaternion unit = input;
        unit.Normalize();
        uint64_t code = input.Compress64();
        EXPECT_EQ(code >> 48, 0u);
        Quaternion back;
        back.Decompress64(code);
        EXPECT_TRUE(QuaternionNear(back, unit, 5e-4f));
        EXPECT_GT(Dot(back, unit), 0.999999f); // the same form, not -q
    }
}

TEST(QuaternionCompress64, LastCellOfARowDecodesInThatRow) {
    // Index (e+1)^2 - 1 is the last cell of row e; a float square root rounds it into row e+1.
    uint64_t e = 65533;
    uint64_t index = (e + 1) * (e + 1) - 1;
    uint64_t wCode = 4095; // w = 0
    Quaternion q;
    q.Decompress64(wCode << 4 | index << 16);
    // Last cell of a row: yaw 90 degrees, so the direction lies along +X, a little above the horizon.
    EXPECT_GT(q.x, 0.99999f);
    EXPECT_GT(q.y, 0.0f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
}

TEST(VectorPack, CornersAndFlatAxes) {
    const Vector3 min(-1.0f, 0.0f, 10.0f), max(3.0f, 2.0f, 20.0f);
    EXPECT_EQ(max.Pack16(min, max), 0xFFFFu);
    EXPECT_EQ(min.Pack16(min, max), 0u);
    EXPECT_EQ(max.Pack24(min, max), 0xFFFFFFu);
    EXPECT_EQ(max.Pack32(min, max), 0xFFFFFFFFu);
    EXPECT_EQ(Vector2(3.0f, 2.0f).Pack32({-1.0f, 0.0f}, {3.0f, 2.0f}), 0xFFFFFFFFu);

    // A box flat in x: the x field is 0 and unpacks to min.x.
    const Vector3 flatMin(5.0f, 0.0f, 0.0f), flatMax(5.0f, 1.0f, 1.0f);
    uint16_t code = Vector3(5.0f, 1.0f, 1.0f).Pack16(flatMin, flatMax);
    EXPECT_EQ(code & 0x1Fu, 0u);
    Vector3 unpacked;
    unpacked.Unpack16(code, flatMin, flatMax);
    EXPECT_EQ(unpacked, Vector3(5.0f, 1.0f, 1.0f));
}

TEST(VectorPack, RoundTripsWithinOneStepOfEachField) {
    const Vector3 min(-4.0f, -1.0f, 0.0f), max(4.0f, 1.0f, 100.0f);
    const Vector3 points[] = {{0.0f, 0.0f, 50.0f}, {-3.9f, 0.99f, 1.0f}, {3.3f, -0.25f, 99.0f}};
    struct Layout {
        const char* name;
        int xBits, yBits, zBits;
    };
    for (const Vector3& p : points) {
        SCOPED_TRACE(testing::Message() << p);
        Vector3 v32, v24, v16;
        v32.Unpack32(p.Pack32(min, max), min, max);
        v24.Unpack24(p.Pack24(min, max), min, max);
        v16.Unpack16(p.Pack16(min, max), min, max);
        const struct {
            Vector3 value;
            Layout layout;
        } results[] = {{v32, {"32", 10, 11, 11}}, {v24, {"24", 8, 8, 8}}, {v16, {"16", 5, 6, 5}}};
        for (const auto& r : results) {
            SCOPED_TRACE(r.layout.name);
            // Truncation: the unpacked value lies at most one step below the input.
            float stepX = (max.x - min.x) / static_cast<float>((1 << r.layout.xBits) - 1);
            float stepY = (max.y - min.y) / static_cast<float>((1 << r.layout.yBits) - 1);
            float stepZ = (max.z - min.z) / static_cast<float>((1 << r.layout.zBits) - 1);
            EXPECT_LE(r.value.x, p.x + 1e-5f);
            EXPECT_GT(r.value.x, p.x - stepX);
            EXPECT_LE(r.value.y, p.y + 1e-5f);
            EXPECT_GT(r.value.y, p.y - stepY);
            EXPECT_LE(r.value.z, p.z + 1e-4f);
            EXPECT_GT(r.value.z, p.z - stepZ);
        }
        Vector2 v2;
        v2.Unpack32(Vector2(p.x, p.y).Pack32({min.x, min.y}, {max.x, max.y}), {min.x, min.y}, {max.x, max.y});
        EXPECT_NEAR(v2.x, p.x, 8.0f / 65535.0f);
        EXPECT_NEAR(v2.y, p.y, 2.0f / 65535.0f);
    }
}

TEST(VectorPack, ValuesOutsideTheBoxStayInTheirOwnField) {
    const Vector3 min(0.0f, 0.0f, 0.0f), max(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(Vector3(7.0f, 0.0f, 0.0f).Pack16(min, max), 0x1Fu);   // x saturates, y and z stay 0
    EXPECT_EQ(Vector3(0.0f, -3.0f, 0.0f).Pack32(min, max), 0u);     // no borrow from a negative field
    EXPECT_EQ(Vector3(kNaN, 1.0f, 0.0f).Pack24(min, max), 0xFF00u); // NaN codes as 0
}

TEST(QuantizeToBits, CodesOfRangedValues) {
    struct Case {
        float value;
        uint32_t bits;
        float lo, hi;
        uint32_t code;
    };
    const Case cases[] = {
        {kNaN, 8, 0.0f, 1.0f, 0},
        {kInf, 8, 0.0f, 1.0f, 0},
        {-kInf, 8, 0.0f, 1.0f, 0},
        {2.0f, 8, 0.0f, 1.0f, 255},          // clamped to hi
        {-2.0f, 8, 0.0f, 1.0f, 0},           // clamped to lo
        {0.5f, 8, 1.0f, 0.0f, 127},          // range given backwards is swapped
        {0.75f, 2, 0.0f, 1.0f, 2},           // trunc(2.25)
        {0.5f, 8, 3.0f, 3.0f, 0},            // empty range
        {1.0f, 31, 0.0f, 1.0f, 0x7FFFFFFFu}, // the float product rounds to 2^31; kept in the field
        {1.0f, 32, 0.0f, 1.0f, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " bits " << c.bits << " [" << c.lo << ", " << c.hi << "]");
        EXPECT_EQ(QuantizeToBits(c.value, c.bits, c.lo, c.hi), c.code);
    }
}

TEST(DequantizeFromBits, ValuesOfCodes) {
    struct Case {
        uint32_t code, bits;
        float lo, hi, value;
    };
    const Case cases[] = {
        {255, 8, 0.0f, 1.0f, 1.0f},   {0x1FF, 8, 0.0f, 1.0f, 1.0f}, // bits above the field are ignored
        {0x100, 8, 0.0f, 1.0f, 0.0f}, {128, 8, 0.0f, 255.0f, 128.0f}, {0, 8, 1.0f, -1.0f, -1.0f}, // swapped range
        {3, 2, -3.0f, 3.0f, 3.0f},    {5, 0, 2.0f, 4.0f, 2.0f}, // an empty field gives lo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " bits " << c.bits);
        EXPECT_TRUE(SameBits(DequantizeFromBits(c.code, c.bits, c.lo, c.hi), c.value));
    }
    // Quantising the decoded value of a code gives the code back.
    for (uint32_t code : {0u, 1u, 77u, 1000u, 1023u}) {
        SCOPED_TRACE(code);
        float v = DequantizeFromBits(code, 10, -2.0f, 6.0f);
        EXPECT_LE(QuantizeToBits(v, 10, -2.0f, 6.0f), code);
        EXPECT_GE(QuantizeToBits(v, 10, -2.0f, 6.0f) + 1, code);
    }
}

TEST(Fixed16ToFloat, TwosComplementWithFractionBits) {
    struct Case {
        uint16_t bits;
        int fractionBits;
        float value;
    };
    const Case cases[] = {
        {0xFF80, 8, -0.5f}, {0x0180, 8, 1.5f},          {0x8000, 8, -128.0f}, {0x7FFF, 8, 127.99609375f},
        {0xFFFF, 0, -1.0f}, {0x0001, 15, 1.0f / 32768}, {0x0000, 4, 0.0f},    {0x8000, 15, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits << " frac " << std::dec << c.fractionBits);
        EXPECT_TRUE(SameBits(Fixed16ToFloat(c.bits, c.fractionBits), c.value));
    }
}
