#include "core/math/Projection.h"

#include "core/math/MathUtil.h"

namespace {

Vector3 NormalizedIfLong(const Vector3& v) {
    Vector3 r = v;
    r.Normalize();
    return r;
}

Matrix4& LookAt(Matrix4& out, const Vector3& eye, const Vector3& zaxisUnnormalized, const Vector3& up) {
    Vector3 zaxis = NormalizedIfLong(zaxisUnnormalized);
    Vector3 xaxis = NormalizedIfLong(Cross(up, zaxis));
    Vector3 yaxis = Cross(zaxis, xaxis);
    out.m[0][0] = xaxis.x;
    out.m[0][1] = yaxis.x;
    out.m[0][2] = zaxis.x;
    out.m[0][3] = 0.0f;
    out.m[1][0] = xaxis.y;
    out.m[1][1] = yaxis.y;
    out.m[1][2] = zaxis.y;
    out.m[1][3] = 0.0f;
    out.m[2][0] = xaxis.z;
    out.m[2][1] = yaxis.z;
    out.m[2][2] = zaxis.z;
    out.m[2][3] = 0.0f;
    out.m[3][0] = -Dot(xaxis, eye);
    out.m[3][1] = -Dot(yaxis, eye);
    out.m[3][2] = -Dot(zaxis, eye);
    out.m[3][3] = 1.0f;
    return out;
}

// m22 is the stored quotient and m32 is derived from it, not computed afresh.
Matrix4& Perspective(Matrix4& out, float xScale, float yScale, float zn, float zf, bool rightHanded) {
    out.SetZero();
    float depth = rightHanded ? zf / (zn - zf) : zf / (zf - zn);
    out.m[0][0] = xScale;
    out.m[1][1] = yScale;
    out.m[2][2] = depth;
    out.m[2][3] = rightHanded ? -1.0f : 1.0f;
    out.m[3][2] = rightHanded ? zn * depth : -zn * depth;
    return out;
}

} // namespace

Matrix4& MatrixLookAt(Matrix4& out, const Vector3& eye, const Vector3& at, const Vector3& up) {
    return LookAt(out, eye, at - eye, up);
}

Matrix4& MatrixLookAtRH(Matrix4& out, const Vector3& eye, const Vector3& at, const Vector3& up) {
    return LookAt(out, eye, eye - at, up);
}

Matrix4& MatrixPerspective(Matrix4& out, float w, float h, float zn, float zf) {
    return Perspective(out, 2.0f * zn / w, 2.0f * zn / h, zn, zf, false);
}

Matrix4& MatrixPerspectiveRH(Matrix4& out, float w, float h, float zn, float zf) {
    return Perspective(out, 2.0f * zn / w, 2.0f * zn / h, zn, zf, true);
}

Matrix4& MatrixPerspectiveFov(Matrix4& out, float fovY, float aspect, float zn, float zf) {
    float yScale = 1.0f / MathF::Tan(fovY / 2.0f);
    return Perspective(out, yScale / aspect, yScale, zn, zf, false);
}

Matrix4& MatrixPerspectiveFovRH(Matrix4& out, float fovY, float aspect, float zn, float zf) {
    float yScale = 1.0f / MathF::Tan(fovY / 2.0f);
    return Perspective(out, yScale / aspect, yScale, zn, zf, true);
}

Matrix4& MatrixOrtho(Matrix4& out, float w, float h, float zn, float zf) {
    out.SetZero();
    out.m[0][0] = 2.0f / w;
    out.m[1][1] = 2.0f / h;
    out.m[2][2] = 1.0f / (zf - zn);
    out.m[3][2] = -zn / (zf - zn);
    out.m[3][3] = 1.0f;
    return out;
}

Matrix4& MatrixOrthoRH(Matrix4& out, float w, float h, float zn, float zf) {
    MatrixOrtho(out, w, h, zn, zf);
    out.m[2][2] = 1.0f / (zn - zf);
    out.m[3][2] = zn / (zn - zf);
    return out;
}

Matrix4& MatrixOrthoOffCenter(Matrix4& out, float l, float r, float b, float t, float zn, float zf) {
    out.SetZero();
    out.m[0][0] = 2.0f / (r - l);
    out.m[1][1] = 2.0f / (t - b);
    out.m[2][2] = 1.0f / (zf - zn);
    out.m[3][0] = -(r + l) / (r - l);
    out.m[3][1] = -(t + b) / (t - b);
    out.m[3][2] = -zn / (zf - zn);
    out.m[3][3] = 1.0f;
    return out;
}

Matrix4& MatrixOrthoOffCenterRH(Matrix4& out, float l, float r, float b, float t, float zn, float zf) {
    MatrixOrthoOffCenter(out, l, r, b, t, zn, zf);
    out.m[2][2] = 1.0f / (zn - zf);
    out.m[3][2] = zn / (zn - zf);
    return out;
}
