#include "MathTestUtil.h"

#include "core/math/MathUtil.h"
#include "core/math/Matrix4.h"
#include "core/math/Projection.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

Matrix4 FromRows(std::initializer_list<std::initializer_list<float>> rows) {
    Matrix4 m;
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (float v : row)
            m.m[i][j++] = v;
        ++i;
    }
    return m;
}

::testing::AssertionResult MatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::abs(actual.m[i][j] - expected.m[i][j]) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element " << i << j << " is " << actual.m[i][j] << ", expected " << expected.m[i][j];
    return ::testing::AssertionSuccess();
}

// Every element bit for bit, except that 0 and -0 count as equal.
::testing::AssertionResult MatrixExact(const Matrix4& actual, const Matrix4& expected) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float a = actual.m[i][j], e = expected.m[i][j];
            if (a == 0.0f && e == 0.0f)
                continue;
            if (!SameBits(a, e))
                return ::testing::AssertionFailure() << "element " << i << j << ": " << SameBits(a, e).message();
        }
    return ::testing::AssertionSuccess();
}

Matrix4 Diagonal(float a, float b, float c, float d) {
    return FromRows({{a, 0, 0, 0}, {0, b, 0, 0}, {0, 0, c, 0}, {0, 0, 0, d}});
}

// A general invertible matrix: scale, rotation and translation with a perspective column.
Matrix4 General() {
    return FromRows(
        {{2.0f, 0.5f, -1.0f, 0.1f}, {0.3f, 3.0f, 0.7f, 0.0f}, {-0.4f, 1.2f, 1.5f, 0.2f}, {5.0f, -2.0f, 7.0f, 1.0f}});
}

} // namespace

TEST(MatrixProjection, PerspectiveFovOfQuarterTurnIsExact) {
    Matrix4 m;
    m.m[0][1] = 42.0f; // every element is written
    MatrixPerspectiveFov(m, kHalfPi, 1.0f, 1.0f, 100.0f);
    const float depth = 100.0f / 99.0f;
    EXPECT_TRUE(MatrixExact(m, FromRows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, depth, 1}, {0, 0, -depth, 0}})));
}

TEST(MatrixProjection, BuildersFollowTheirTables) {
    struct Case {
        const char* name;
        std::function<void(Matrix4&)> build;
        Matrix4 expected;
    };
    const Case cases[] = {
        {"Perspective", [](Matrix4& m) { MatrixPerspective(m, 2, 4, 1, 3); },
         FromRows({{1, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1.5f, 1}, {0, 0, -1.5f, 0}})},
        {"PerspectiveRH", [](Matrix4& m) { MatrixPerspectiveRH(m, 2, 4, 1, 3); },
         FromRows({{1, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, -1.5f, -1}, {0, 0, -1.5f, 0}})},
        {"PerspectiveFovRH", [](Matrix4& m) { MatrixPerspectiveFovRH(m, kHalfPi, 2, 1, 3); },
         FromRows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.5f, -1}, {0, 0, -1.5f, 0}})},
        {"Ortho", [](Matrix4& m) { MatrixOrtho(m, 4, 2, 1, 3); },
         FromRows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, -0.5f, 1}})},
        {"OrthoRH", [](Matrix4& m) { MatrixOrthoRH(m, 4, 2, 1, 3); },
         FromRows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.5f, 0}, {0, 0, -0.5f, 1}})},
        {"OrthoOffCenter", [](Matrix4& m) { MatrixOrthoOffCenter(m, 0, 4, 0, 2, 1, 3); },
         FromRows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, {-1, -1, -0.5f, 1}})},
        {"OrthoOffCenterRH", [](Matrix4& m) { MatrixOrthoOffCenterRH(m, 0, 4, 0, 2, 1, 3); },
         FromRows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.5f, 0}, {-1, -1, -0.5f, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m = FromRows({{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}});
        c.build(m);
        EXPECT_TRUE(MatrixExact(m, c.expected));
    }
}

TEST(MatrixProjection, PerspectiveMapsNearAndFarPlanesToDepthZeroAndOne) {
    Matrix4 m;
    MatrixPerspectiveFov(m, 1.0f, 1.5f, 0.5f, 200.0f);
    for (float z : {0.5f, 200.0f}) {
        SCOPED_TRACE(z);
        float clipZ = z * m.m[2][2] + m.m[3][2];
        float clipW = z * m.m[2][3] + m.m[3][3];
        EXPECT_NEAR(clipZ / clipW, z == 0.5f ? 0.0f : 1.0f, 1e-6f);
    }
}

TEST(MatrixLookAt, LooksAlongZWithYUp) {
    Matrix4 m;
    MatrixLookAt(m, {0, 0, 0}, {0, 0, 1}, Vector3::Up);
    EXPECT_TRUE(MatrixExact(m, Matrix4()));
    MatrixLookAtRH(m, {0, 0, 0}, {0, 0, 1}, Vector3::Up);
    EXPECT_TRUE(MatrixExact(m, Diagonal(-1, 1, -1, 1))); // X and Z mirrored

    // The eye moves to the origin and the target onto +Z (left-handed) or -Z (right-handed).
    const Vector3 eye(3, 2, -4), at(3, 2, 6);
    MatrixLookAt(m, eye, at, Vector3::Up);
    EXPECT_TRUE(VectorNear(TransformPoint(eye, m), {0, 0, 0}, 1e-6f));
    EXPECT_TRUE(VectorNear(TransformPoint(at, m), {0, 0, 10}, 1e-5f));
    MatrixLookAtRH(m, eye, at, Vector3::Up);
    EXPECT_TRUE(VectorNear(TransformPoint(at, m), {0, 0, -10}, 1e-5f));
    EXPECT_TRUE(VectorNear(TransformPoint(eye + Vector3::Up, m), {0, 1, 0}, 1e-6f));
}

TEST(Matrix4, RotationQuaternionRotatesRowVectorsLikeTheQuaternion) {
    Matrix4 m;
    MatrixRotationQuaternion(m, Quaternion::Identity);
    EXPECT_TRUE(MatrixExact(m, Matrix4()));

    MatrixRotationQuaternion(m, AxisAngle(Vector3::Up, kHalfPi));
    // Row 2, the image of +Z, is +X.
    EXPECT_NEAR(m.m[2][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][1], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][2], 0.0f, 1e-6f);
    EXPECT_EQ(m.m[2][3], 0.0f);

    const Quaternion q = AxisAngle({0.48f, 0.6f, 0.64f}, 1.1f);
    MatrixRotationQuaternion(m, q);
    for (const Vector3& v : {Vector3(1, 0, 0), Vector3(0.5f, -2, 3)}) {
        SCOPED_TRACE(testing::Message() << v);
        EXPECT_TRUE(VectorNear(TransformPoint(v, m), v * q, 1e-6f));
    }
}

TEST(Matrix4, ScaleRotationTranslationScalesThenRotatesThenMoves) {
    Matrix4 m;
    MatrixUniformScaleRotationTranslation(m, 2.0f, Quaternion::Identity, {1, 2, 3});
    EXPECT_TRUE(MatrixExact(m, FromRows({{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}})));

    const Quaternion q = AxisAngle(Vector3::Up, kHalfPi);
    MatrixScaleRotationTranslation(m, {1, 2, 3}, q, {10, 0, 0});
    // (0, 0, 1) is scaled to (0, 0, 3), turned to (3, 0, 0) and moved to (13, 0, 0).
    EXPECT_TRUE(VectorNear(TransformPoint({0, 0, 1}, m), {13, 0, 0}, 1e-5f));
    MatrixRotationTranslation(m, q, {10, 0, 0});
    EXPECT_TRUE(VectorNear(TransformPoint({0, 0, 1}, m), {11, 0, 0}, 1e-6f));
}

TEST(Matrix4, ProductAppliesLeftOperandFirst) {
    Matrix4 move, turn;
    MatrixTranslation(move, {1, 0, 0});
    MatrixRotationQuaternion(turn, AxisAngle(Vector3::Up, kHalfPi));
    const Vector3 p(0, 0, 0);
    EXPECT_TRUE(VectorNear(TransformPoint(p, move * turn), {0, 0, -1}, 1e-6f)); // moved, then turned
    EXPECT_TRUE(VectorNear(TransformPoint(p, turn * move), {1, 0, 0}, 1e-6f));
}

TEST(Matrix4, InPlaceOperatorsMayUseTheObjectItself) {
    const Matrix4 a = General();
    const Matrix4 square = a * a;
    Matrix4 b = a;
    const Matrix4& self = b; // the operand is the object being written
    b *= self;
    EXPECT_TRUE(MatrixExact(b, square));
    b = a;
    b += self;
    EXPECT_TRUE(MatrixExact(b, a * Diagonal(2, 2, 2, 2)));
    b = a;
    b -= self;
    EXPECT_TRUE(MatrixExact(b, Diagonal(0, 0, 0, 0)));
    b = a;
    b /= self;
    EXPECT_TRUE(b.IsIdentity(1e-5f));
    EXPECT_TRUE(MatrixNear(square / a, a, 1e-4f));
}

TEST(Matrix4, DeterminantOfKnownMatrices) {
    struct Case {
        const char* name;
        Matrix4 m;
        float det;
    };
    Matrix4 srt;
    MatrixScaleRotationTranslation(srt, {2, 3, 4}, AxisAngle({0.6f, 0.0f, 0.8f}, 0.9f), {5, 6, 7});
    const Case cases[] = {
        {"identity", Matrix4(), 1.0f},
        {"diagonal", Diagonal(2, 3, 4, 5), 120.0f},
        {"row swap", FromRows({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}), -1.0f},
        {"scale rotation translation", srt, 24.0f},
        {"repeated row", FromRows({{1, 2, 3, 4}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}}), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.m.Determinant(), c.det, 1e-4f);
    }
}

TEST(Matrix4, InversesOfInvertibleMatricesAgree) {
    Matrix4 srt;
    MatrixUniformScaleRotationTranslation(srt, 2.5f, AxisAngle({0.48f, 0.6f, 0.64f}, 2.0f), {-3, 4, 10});
    const Matrix4 matrices[] = {General(), srt, FromRows({{0, 0, 2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}, {1, 2, 3, 1}})};
    for (const Matrix4& m : matrices) {
        SCOPED_TRACE(testing::Message() << m.m[0][0] << " " << m.m[0][1]);
        Matrix4 cofactors = m.Inverse();
        Matrix4 gaussJordan = m.InverseGaussJordan();
        EXPECT_TRUE((m * cofactors).IsIdentity(1e-5f));
        EXPECT_TRUE((m * gaussJordan).IsIdentity(1e-5f));
        EXPECT_TRUE(MatrixNear(cofactors, gaussJordan, 1e-5f));
    }
    EXPECT_TRUE(MatrixNear(srt.InverseUniformScale(), srt.Inverse(), 1e-5f));
}

TEST(Matrix4, GaussJordanPivotsPastZeroDiagonals) {
    // A permutation: every diagonal element is 0, so the pivots must come off the diagonal.
    Matrix4 p = FromRows({{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}});
    EXPECT_TRUE(MatrixExact(p.InverseGaussJordan(), p.Transpose()));
}

TEST(Matrix4, SingularMatricesInvertToIdentity) {
    struct Case {
        const char* name;
        Matrix4 m;
        bool gaussJordan; // also singular to elimination, where rounding cannot make a pivot
    };
    const Case cases[] = {
        {"zero", Diagonal(0, 0, 0, 0), true},
        {"row of zeros", FromRows({{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}, {9, 1, 2, 3}}), true},
        {"column of zeros", FromRows({{1, 0, 3, 4}, {2, 0, 3, 1}, {5, 0, 7, 8}, {9, 0, 2, 3}}), true},
        {"rows 0 and 1 equal", FromRows({{1, 2, 3, 4}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(MatrixExact(c.m.Inverse(), Matrix4()));
        if (c.gaussJordan) {
            EXPECT_TRUE(MatrixExact(c.m.InverseGaussJordan(), Matrix4()));
        }
    }
}

TEST(Matrix4, NearlySingularMatrixHasALargeCofactorInverse) {
    Matrix4 tiny = Diagonal(1e-10f, 1e-10f, 1e-10f, 1.0f); // determinant 1e-30, not 0
    Matrix4 inverse = tiny.Inverse();
    EXPECT_FALSE(inverse.IsIdentity(1e-3f));
    EXPECT_NEAR(inverse.m[0][0], 1e10f, 1e4f);
    EXPECT_NEAR(inverse.m[2][2], 1e10f, 1e4f);
}

TEST(Matrix4, IsIdentityIsStrictAboutEpsilon) {
    Matrix4 identity;
    EXPECT_FALSE(identity.IsIdentity(0.0f));
    EXPECT_TRUE(identity.IsIdentity(1e-6f));
    Matrix4 off = identity;
    off.m[3][1] = 2e-6f;
    EXPECT_FALSE(off.IsIdentity(1e-6f));
    EXPECT_TRUE(off.IsIdentity(1e-5f));
    off = identity;
    off.m[2][2] = 1.0f - 2e-6f;
    EXPECT_FALSE(off.IsIdentity(1e-6f));
}
