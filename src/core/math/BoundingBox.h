#pragma once

#include "core/math/Sphere.h"
#include "core/math/Vector3.h"

// An axis-aligned box; mMin <= mMax per axis when it holds anything.
//
// Face codes: 1 +Y (y = mMax.y), 2 -Y, 4 +X, 8 -X, 16 +Z, 32 -Z.
struct BoundingBox {
    Vector3 mMin;
    Vector3 mMax;

    constexpr BoundingBox() = default;
    constexpr BoundingBox(const Vector3& min, const Vector3& max) : mMin(min), mMax(max) {}

    void SetPoint(const Vector3& p) { mMin = mMax = p; }
    // Per axis: lowers mMin to p, or else raises mMax to p.
    void Expand(const Vector3& p);
    // p clamped to the box per axis.
    void ClosestPoint(Vector3& out, const Vector3& p) const;
    // A set bit 1, 2 or 4 picks mMin for x, y or z; a clear one mMax.
    void GetCorner(int bits, Vector3& out) const;
    Vector3 GetCenter() const { return (mMin + mMax) * 0.5f; }
    void GetHalfExtents(Vector3& out) const { out = (mMax - mMin) * 0.5f; }
    void GetBoundingSphere(Sphere& out) const;
    // Centre of a face; a code other than 1, 2, 4, 8 or 32 gives the +Z face.
    void GetFaceCenter(Vector3& out, int face) const;
    // Moves one face by the offset's component on its axis; other codes do nothing.
    void MoveFace(int face, const Vector3& offset);
    // The face a point lies on within 1e-6, checking Z, then X, then Y; 2 when on none.
    int GetFace(const Vector3& p) const;

    // Whether the sphere touches or overlaps the box.
    bool IntersectsSphere(const Sphere& sphere) const;
    // Whether the triangle touches or overlaps the box.
    bool IntersectsTriangle(const Vector3& a, const Vector3& b, const Vector3& c) const;
    // Where the segment from origin to origin + 1000 direction first meets the box, and the
    // face code of that point; 0 when it misses. A segment starting inside hits at its start.
    // hit may be null.
    int IntersectSegment(const Vector3& origin, const Vector3& direction, Vector3* hit) const;

    // Outcode bits: 1 above mMax.y, 2 below mMin.y, 4 below mMin.x, 8 above mMax.x,
    // 16 below mMin.z, 32 above mMax.z; 0 inside or on the boundary.
    int Outcode(const Vector3& p) const;
};

// The next face in the cycle +Y, +Z, -X, -Z, +X, -Y (forward) or the reverse; 0 for a code that
// is not a single face.
int NextBoxFace(int face, bool forward);

// b - 1e-6 <= a <= b + 1e-6.
bool NearlyEqual(float a, float b);
