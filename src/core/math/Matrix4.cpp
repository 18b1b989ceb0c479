#include "core/math/Matrix4.h"

#include "core/math/MathUtil.h"

#include <utility>

namespace {
// 2x2 minors of rows 0 and 1 (s) and of rows 2 and 3 (c), named by their column pair:
// s0 (0,1), s1 (0,2), s2 (0,3), s3 (1,2), s4 (1,3), s5 (2,3); c5 (2,3) down to c0 (0,1).
struct Minors {
    float s0, s1, s2, s3, s4, s5;
    float c0, c1, c2, c3, c4, c5;
};

Minors UpperMinors(const float (&a)[4][4]) {
    Minors r{};
    r.s0 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    r.s1 = a[0][0] * a[1][2] - a[0][2] * a[1][0];
    r.s2 = a[0][0] * a[1][3] - a[0][3] * a[1][0];
    r.s3 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    r.s4 = a[0][1] * a[1][3] - a[0][3] * a[1][1];
    r.s5 = a[0][2] * a[1][3] - a[0][3] * a[1][2];
    return r;
}

void LowerMinors(const float (&a)[4][4], Minors& r) {
    r.c5 = a[2][2] * a[3][3] - a[2][3] * a[3][2];
    r.c4 = a[2][1] * a[3][3] - a[2][3] * a[3][1];
    r.c3 = a[2][1] * a[3][2] - a[2][2] * a[3][1];
    r.c2 = a[2][0] * a[3][3] - a[2][3] * a[3][0];
    r.c1 = a[2][0] * a[3][2] - a[2][2] * a[3][0];
    r.c0 = a[2][0] * a[3][1] - a[2][1] * a[3][0];
}
} // namespace

void Matrix4::SetIdentity() {
    *this = Matrix4();
}

void Matrix4::SetZero() {
    for (auto& row : m)
        for (float& e : row)
            e = 0.0f;
}

float Matrix4::Determinant() const {
    // Along row 3; each 3x3 minor is expanded along row 2 over the minors of rows 0 and 1.
    Minors s = UpperMinors(m);
    float minor0 = m[2][1] * s.s5 - m[2][2] * s.s4 + m[2][3] * s.s3;
    float minor1 = m[2][0] * s.s5 - m[2][2] * s.s2 + m[2][3] * s.s1;
    float minor2 = m[2][0] * s.s4 - m[2][1] * s.s2 + m[2][3] * s.s0;
    float minor3 = m[2][0] * s.s3 - m[2][1] * s.s1 + m[2][2] * s.s0;
    return -m[3][0] * minor0 + m[3][1] * minor1 - m[3][2] * minor2 + m[3][3] * minor3;
}

Matrix4 Matrix4::Inverse() const {
    Minors k = UpperMinors(m);
    LowerMinors(m, k);
    float det = k.s0 * k.c5 - k.s1 * k.c4 + k.s2 * k.c3 + k.s3 * k.c2 - k.s4 * k.c1 + k.s5 * k.c0;
    Matrix4 r;
    if (det == 0.0f)
        return r;
    float inv = 1.0f / det;
    const auto& a = m;
    r.m[0][0] = (a[1][1] * k.c5 - a[1][2] * k.c4 + a[1][3] * k.c3) * inv;
    r.m[0][1] = (-a[0][1] * k.c5 + a[0][2] * k.c4 - a[0][3] * k.c3) * inv;
    r.m[0][2] = (a[3][1] * k.s5 - a[3][2] * k.s4 + a[3][3] * k.s3) * inv;
    r.m[0][3] = (-a[2][1] * k.s5 + a[2][2] * k.s4 - a[2][3] * k.s3) * inv;
    r.m[1][0] = (-a[1][0] * k.c5 + a[1][2] * k.c2 - a[1][3] * k.c1) * inv;
    r.m[1][1] = (a[0][0] * k.c5 - a[0][2] * k.c2 + a[0][3] * k.c1) * inv;
    r.m[1][2] = (-a[3][0] * k.s5 + a[3][2] * k.s2 - a[3][3] * k.s1) * inv;
    r.m[1][3] = (a[2][0] * k.s5 - a[2][2] * k.s2 + a[2][3] * k.s1) * inv;
    r.m[2][0] = (a[1][0] * k.c4 - a[1][1] * k.c2 + a[1][3] * k.c0) * inv;
    r.m[2][1] = (-a[0][0] * k.c4 + a[0][1] * k.c2 - a[0][3] * k.c0) * inv;
    r.m[2][2] = (a[3][0] * k.s4 - a[3][1] * k.s2 + a[3][3] * k.s0) * inv;
    r.m[2][3] = (-a[2][0] * k.s4 + a[2][1] * k.s2 - a[2][3] * k.s0) * inv;
    r.m[3][0] = (-a[1][0] * k.c3 + a[1][1] * k.c1 - a[1][2] * k.c0) * inv;
    r.m[3][1] = (a[0][0] * k.c3 - a[0][1] * k.c1 + a[0][2] * k.c0) * inv;
    r.m[3][2] = (-a[3][0] * k.s3 + a[3][1] * k.s1 - a[3][2] * k.s0) * inv;
    r.m[3][3] = (a[2][0] * k.s3 - a[2][1] * k.s1 + a[2][2] * k.s0) * inv;
    return r;
}

Matrix4 Matrix4::InverseGaussJordan() const {
    Matrix4 r = *this;
    float(&a)[4][4] = r.m;
    int used[4] = {0, 0, 0, 0};
    int pivotRow[4] = {0, 0, 0, 0};
    int pivotCol[4] = {0, 0, 0, 0};
    for (int pass = 0; pass < 4; ++pass) {
        float big = 0.0f;
        int row = -1, col = -1;
        for (int j = 0; j < 4; ++j) {
            if (used[j] == 1)
                continue;
            for (int k = 0; k < 4; ++k) {
                if (used[k] == 0) {
                    // >= lets the later element win a tie.
                    if (Abs(a[j][k]) >= big) {
                        big = Abs(a[j][k]);
                        row = j;
                        col = k;
                    }
                } else if (used[k] > 1) {
                    return Matrix4();
                }
            }
        }
        // No candidate at all happens only with NaN elements.
        if (row < 0)
            return Matrix4();
        ++used[col];
        if (row != col)
            for (int l = 0; l < 4; ++l)
                std::swap(a[row][l], a[col][l]);
        pivotRow[pass] = row;
        pivotCol[pass] = col;
        if (a[col][col] == 0.0f)
            return Matrix4();
        float inv = 1.0f / a[col][col];
        a[col][col] = 1.0f;
        for (int l = 0; l < 4; ++l)
            a[col][l] *= inv;
        for (int ll = 0; ll < 4; ++ll) {
            if (ll == col)
                continue;
            float factor = a[ll][col];
            a[ll][col] = 0.0f;
            for (int l = 0; l < 4; ++l)
                a[ll][l] -= a[col][l] * factor;
        }
    }
    for (int pass = 3; pass >= 0; --pass)
        if (pivotRow[pass] != pivotCol[pass])
            for (int k = 0; k < 4; ++k)
                std::swap(a[k][pivotRow[pass]], a[k][pivotCol[pass]]);
    return r;
}

Matrix4 Matrix4::InverseUniformScale() const {
    float k = 1.0f / (m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
    Matrix4 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[j][i] * k;
        r.m[i][3] = 0.0f;
    }
    Vector3 t(m[3][0], m[3][1], m[3][2]);
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -k * Dot(t, Vector3(m[j][0], m[j][1], m[j][2]));
    r.m[3][3] = 1.0f;
    return r;
}

Matrix4 Matrix4::Transpose() const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

bool Matrix4::IsIdentity(float epsilon) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(Abs(m[i][j] - (i == j ? 1.0f : 0.0f)) < epsilon))
                return false;
    return true;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
    return r;
}

Matrix4 Matrix4::operator+(const Matrix4& o) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][j] + o.m[i][j];
    return r;
}

Matrix4 Matrix4::operator-(const Matrix4& o) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][j] - o.m[i][j];
    return r;
}

bool Matrix4::operator==(const Matrix4& o) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j])
                return false;
    return true;
}

Vector3 TransformPoint(const Vector3& p, const Matrix4& a) {
    return {p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0] + a.m[3][0],
            p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1] + a.m[3][1],
            p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2] + a.m[3][2]};
}

Matrix4& MatrixUniformScaling(Matrix4& out, float s) {
    return MatrixScaling(out, s, s, s);
}

Matrix4& MatrixScaling(Matrix4& out, float sx, float sy, float sz) {
    out.SetZero();
    out.m[0][0] = sx;
    out.m[1][1] = sy;
    out.m[2][2] = sz;
    out.m[3][3] = 1.0f;
    return out;
}

Matrix4& MatrixTranslation(Matrix4& out, const Vector3& t) {
    out.SetIdentity();
    out.m[3][0] = t.x;
    out.m[3][1] = t.y;
    out.m[3][2] = t.z;
    return out;
}

Matrix4& MatrixRotationQuaternion(Matrix4& out, const Quaternion& q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    out.m[0][0] = 1.0f - 2.0f * yy - 2.0f * zz;
    out.m[0][1] = 2.0f * xy + 2.0f * wz;
    out.m[0][2] = 2.0f * xz - 2.0f * wy;
    out.m[0][3] = 0.0f;
    out.m[1][0] = 2.0f * xy - 2.0f * wz;
    out.m[1][1] = 1.0f - 2.0f * xx - 2.0f * zz;
    out.m[1][2] = 2.0f * yz + 2.0f * wx;
    out.m[1][3] = 0.0f;
    out.m[2][0] = 2.0f * xz + 2.0f * wy;
    out.m[2][1] = 2.0f * yz - 2.0f * wx;
    out.m[2][2] = 1.0f - 2.0f * xx - 2.0f * yy;
    out.m[2][3] = 0.0f;
    out.m[3][0] = 0.0f;
    out.m[3][1] = 0.0f;
    out.m[3][2] = 0.0f;
    out.m[3][3] = 1.0f;
    return out;
}

Matrix4& MatrixRotationTranslation(Matrix4& out, const Quaternion& q, const Vector3& t) {
    MatrixRotationQuaternion(out, q);
    out.m[3][0] += t.x;
    out.m[3][1] += t.y;
    out.m[3][2] += t.z;
    return out;
}

Matrix4& MatrixUniformScaleRotationTranslation(Matrix4& out, float s, const Quaternion& q, const Vector3& t) {
    return MatrixScaleRotationTranslation(out, Vector3(s, s, s), q, t);
}

Matrix4& MatrixScaleRotationTranslation(Matrix4& out, const Vector3& s, const Quaternion& q, const Vector3& t) {
    Matrix4 scale, rotation;
    MatrixScaling(scale, s.x, s.y, s.z);
    MatrixRotationQuaternion(rotation, q);
    out = scale * rotation;
    out.m[3][0] += t.x;
    out.m[3][1] += t.y;
    out.m[3][2] += t.z;
    return out;
}
