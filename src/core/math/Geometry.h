#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"

// Stateless geometric queries in single precision. Out parameters may not alias inputs.

// The points X with Dot(mNormal, X) + mD = 0; mNormal is expected to be of unit length.
struct Plane {
    Vector3 mNormal;
    float mD = 0.0f;
};

// Distance from p to the infinite line through a and b; when a equals b, the distance to a.
float PointLineDistance(const Vector3& a, const Vector3& b, const Vector3& p);

// The point of segment ab nearest p; a degenerate segment (a equal to b) gives b.
void ClosestPointOnSegment(Vector3& out, const Vector3& a, const Vector3& b, const Vector3& p);

// The point of the half-line origin + s direction (s >= 0) nearest p; the origin for a zero
// direction.
void ClosestPointOnRay(Vector3& out, const Vector3& origin, const Vector3& direction, const Vector3& p);

// A point of segment a0a1 and a point of segment b0b1 nearest each other; outB may be null.
// Parallel segments are answered from their ends.
void ClosestPointsOnSegments(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1, Vector3& outA,
                             Vector3* outB);

// Where the ray from p0 through p1 meets the plane; false for a ray parallel to the plane,
// pointing away from it, or with p0 equal to p1.
bool RayPlaneIntersect(const Vector3& p0, const Vector3& p1, const Plane& plane, Vector3& out);

// Whether p lies within the triangle's edges, seen along its normal; either winding, edges
// included.
bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

// The point of triangle abc nearest p.
void ClosestPointOnTriangle(Vector3& out, const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

// Whether two collinear segments p0p1 and q0q1 overlap. The ends are numbered 0 = p0, 1 = p1,
// 2 = q0, 3 = q1; first and second receive the two that bound the overlap. Segments that only
// touch end to end, or that have no length, do not overlap.
bool CollinearSegmentsOverlap(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1, int& first,
                              int& second);

// Unit tangent and bitangent of a textured triangle; (0, 0, 0) for a degenerate mapping.
void TriangleTangentFrame(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                          const Vector2& uv1, const Vector2& uv2, Vector3& outTangent, Vector3& outBitangent);
void TriangleTangent(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                     const Vector2& uv1, const Vector2& uv2);
void TriangleBitangent(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                       const Vector2& uv1, const Vector2& uv2);

// Whether the X, Y and Z axes, each rotated by qa and by qb, differ by at most 89 degrees.
bool RotationsWithin89Degrees(const Quaternion& qa, const Quaternion& qb);
// The same with a limit of 0.015 * factor degrees.
bool RotationsWithinTolerance(const Quaternion& qa, const Quaternion& qb, float factor);

// The two real roots of a x^2 + b x + c = 0; false when there are none or a double root.
bool SolveQuadratic(float a, float b, float c, float& r1, float& r2);

// The roots of a x^3 + b x^2 + c x + d = 0 when all three are real, and true; with a single
// real root the outputs are left untouched and the result is false.
bool SolveCubic(float a, float b, float c, float d, float& r1, float& r2, float& r3);
