#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

// A 4x4 single-precision matrix stored row by row; m[i][j] is row i, column j. Vectors are rows
// multiplied on the left (v' = v M): rows 0..2 are the images of the X, Y and Z axes and row 3
// the translation. In A * B, A is applied first. A new matrix is the identity.
struct Matrix4 {
    float m[4][4] = {
        {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

    void SetIdentity();
    void SetZero();

    float Determinant() const;
    // Adjugate over determinant; the identity when the determinant is exactly 0 (a nearly
    // singular matrix gives a large inverse).
    Matrix4 Inverse() const;
    // Gauss-Jordan elimination with full pivoting; the identity when singular.
    Matrix4 InverseGaussJordan() const;
    // For a matrix whose 3x3 part is a rotation times a uniform scale and whose column 3 is
    // (0, 0, 0, 1).
    Matrix4 InverseUniformScale() const;
    Matrix4 Transpose() const;
    // True when every diagonal element is within epsilon of 1 and every other within epsilon
    // of 0 (strictly, so an epsilon of 0 is never met).
    bool IsIdentity(float epsilon) const;

    Matrix4 operator*(const Matrix4& o) const;
    Matrix4& operator*=(const Matrix4& o) { return *this = *this * o; }
    Matrix4 operator+(const Matrix4& o) const;
    Matrix4& operator+=(const Matrix4& o) { return *this = *this + o; }
    Matrix4 operator-(const Matrix4& o) const;
    Matrix4& operator-=(const Matrix4& o) { return *this = *this - o; }
    // this * o.Inverse().
    Matrix4 operator/(const Matrix4& o) const { return *this * o.Inverse(); }
    Matrix4& operator/=(const Matrix4& o) { return *this = *this / o; }
    bool operator==(const Matrix4& o) const;
    bool operator!=(const Matrix4& o) const { return !(*this == o); }
};

// The point (p, 1) times the matrix, without the projective divide.
Vector3 TransformPoint(const Vector3& p, const Matrix4& matrix);

// Builders. Each writes every element of out; out must not alias an argument.
Matrix4& MatrixUniformScaling(Matrix4& out, float s);
Matrix4& MatrixScaling(Matrix4& out, float sx, float sy, float sz);
Matrix4& MatrixTranslation(Matrix4& out, const Vector3& t);
// The rotation of q (not normalised first): v * out rotates v as v * q does.
Matrix4& MatrixRotationQuaternion(Matrix4& out, const Quaternion& q);
Matrix4& MatrixRotationTranslation(Matrix4& out, const Quaternion& q, const Vector3& t);
// Scale, then rotate, then translate.
Matrix4& MatrixUniformScaleRotationTranslation(Matrix4& out, float s, const Quaternion& q, const Vector3& t);
Matrix4& MatrixScaleRotationTranslation(Matrix4& out, const Vector3& s, const Quaternion& q, const Vector3& t);
