#pragma once

#include "core/math/Matrix4.h"
#include "core/math/Vector3.h"

// View and projection builders in the row-vector convention of Matrix4; the unsuffixed ones
// are left-handed. Each writes every element of out. A zero width, height, depth range,
// aspect or field of view gives infinities, as the division gives them.

Matrix4& MatrixLookAt(Matrix4& out, const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix4& MatrixLookAtRH(Matrix4& out, const Vector3& eye, const Vector3& at, const Vector3& up);

// w and h: the view volume's size at the near plane.
Matrix4& MatrixPerspective(Matrix4& out, float w, float h, float zn, float zf);
Matrix4& MatrixPerspectiveRH(Matrix4& out, float w, float h, float zn, float zf);
// fovY: the vertical field of view in radians; aspect: width over height.
Matrix4& MatrixPerspectiveFov(Matrix4& out, float fovY, float aspect, float zn, float zf);
Matrix4& MatrixPerspectiveFovRH(Matrix4& out, float fovY, float aspect, float zn, float zf);

Matrix4& MatrixOrtho(Matrix4& out, float w, float h, float zn, float zf);
Matrix4& MatrixOrthoRH(Matrix4& out, float w, float h, float zn, float zf);
Matrix4& MatrixOrthoOffCenter(Matrix4& out, float l, float r, float b, float t, float zn, float zf);
Matrix4& MatrixOrthoOffCenterRH(Matrix4& out, float l, float r, float b, float t, float zn, float zf);
