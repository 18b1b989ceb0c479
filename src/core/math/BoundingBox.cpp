#include "core/math/BoundingBox.h"

#include "core/math/Geometry.h"
#include "core/math/MathUtil.h"

namespace {

// The outcode bits in the order the crossing tests visit the face planes, with the plane's
// axis (0 x, 1 y, 2 z) and whether it is the box's maximum.
struct FacePlane {
    int bit;
    int axis;
    bool atMax;
};
constexpr FacePlane kFacePlanes[] = {{4, 0, false}, {8, 0, true},   {2, 1, false},
                                     {1, 1, true},  {16, 2, false}, {32, 2, true}};

float& Axis(Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
float Axis(const Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The point where segment start-end crosses the face plane, its parameter in t, and whether
// the point's other two coordinates lie within the box (bounds included). The crossing axis is
// set to the plane exactly so that face lookups of the point are not thrown off by rounding.
bool CrossFace(const BoundingBox& box, const FacePlane& face, const Vector3& start, const Vector3& end, Vector3& point,
               float& t) {
    float plane = Axis(face.atMax ? box.mMax : box.mMin, face.axis);
    t = (plane - Axis(start, face.axis)) / (Axis(end, face.axis) - Axis(start, face.axis));
    point = start + (end - start) * t;
    Axis(point, face.axis) = plane;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == face.axis)
            continue;
        float v = Axis(point, axis);
        if (!(v >= Axis(box.mMin, axis) && v <= Axis(box.mMax, axis)))
            return false;
    }
    return true;
}

} // namespace

void BoundingBox::Expand(const Vector3& p) {
    for (int axis = 0; axis < 3; ++axis) {
        float v = Axis(p, axis);
        if (Axis(mMin, axis) > v)
            Axis(mMin, axis) = v;
        else if (v > Axis(mMax, axis))
            Axis(mMax, axis) = v;
    }
}

void BoundingBox::ClosestPoint(Vector3& out, const Vector3& p) const {
    out = p;
    for (int axis = 0; axis < 3; ++axis) {
        float& v = Axis(out, axis);
        if (v < Axis(mMin, axis))
            v = Axis(mMin, axis);
        if (v > Axis(mMax, axis))
            v = Axis(mMax, axis);
    }
}

void BoundingBox::GetCorner(int bits, Vector3& out) const {
    out.x = (bits & 1) != 0 ? mMin.x : mMax.x;
    out.y = (bits & 2) != 0 ? mMin.y : mMax.y;
    out.z = (bits & 4) != 0 ? mMin.z : mMax.z;
}

void BoundingBox::GetBoundingSphere(Sphere& out) const {
    out.mCenter = (mMin + mMax) * 0.5f;
    out.mRadius = Length(mMax - mMin) * 0.5f;
}

void BoundingBox::GetFaceCenter(Vector3& out, int face) const {
    out = GetCenter();
    switch (face) {
    case 1:
        out.y = mMax.y;
        break;
    case 2:
        out.y = mMin.y;
        break;
    case 4:
        out.x = mMax.x;
        break;
    case 8:
        out.x = mMin.x;
        break;
    case 32:
        out.z = mMin.z;
        break;
    default:
        out.z = mMax.z;
        break;
    }
}

void BoundingBox::MoveFace(int face, const Vector3& offset) {
    switch (face) {
    case 1:
        mMax.y += offset.y;
        break;
    case 2:
        mMin.y += offset.y;
        break;
    case 4:
        mMax.x += offset.x;
        break;
    case 8:
        mMin.x += offset.x;
        break;
    case 16:
        mMax.z += offset.z;
        break;
    case 32:
        mMin.z += offset.z;
        break;
    default:
        break;
    }
}

int BoundingBox::GetFace(const Vector3& p) const {
    if (NearlyEqual(p.z, mMax.z))
        return 16;
    if (NearlyEqual(p.z, mMin.z))
        return 32;
    if (NearlyEqual(p.x, mMax.x))
        return 4;
    if (NearlyEqual(p.x, mMin.x))
        return 8;
    if (NearlyEqual(p.y, mMax.y))
        return 1;
    return 2;
}

int BoundingBox::Outcode(const Vector3& p) const {
    int code = 0;
    if (p.y > mMax.y)
        code |= 1;
    else if (p.y < mMin.y)
        code |= 2;
    if (p.x < mMin.x)
        code |= 4;
    else if (p.x > mMax.x)
        code |= 8;
    if (p.z < mMin.z)
        code |= 16;
    else if (p.z > mMax.z)
        code |= 32;
    return code;
}

bool BoundingBox::IntersectsSphere(const Sphere& sphere) const {
    float d = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float c = Axis(sphere.mCenter, axis);
        if (c < Axis(mMin, axis))
            d += (c - Axis(mMin, axis)) * (c - Axis(mMin, axis));
        else if (c > Axis(mMax, axis))
            d += (c - Axis(mMax, axis)) * (c - Axis(mMax, axis));
    }
    return sphere.mRadius * sphere.mRadius >= d;
}

bool BoundingBox::IntersectsTriangle(const Vector3& a, const Vector3& b, const Vector3& c) const {
    int codes[3] = {Outcode(a), Outcode(b), Outcode(c)};
    if ((codes[0] & codes[1] & codes[2]) != 0)
        return false;
    if (codes[0] == 0 || codes[1] == 0 || codes[2] == 0)
        return true;
    const Vector3* corners[3] = {&a, &b, &c};
    for (int edge = 0; edge < 3; ++edge) {
        const Vector3& start = *corners[edge];
        const Vector3& end = *corners[(edge + 1) % 3];
        int differ = codes[edge] ^ codes[(edge + 1) % 3];
        for (const FacePlane& face : kFacePlanes) {
            if ((differ & face.bit) == 0)
                continue;
            Vector3 point;
            float t;
            if (CrossFace(*this, face, start, end, point, t))
                return true;
        }
    }
    // A triangle can cut through the box with every corner and edge outside it; then one of
    // the box's main diagonals pierces the triangle.
    Vector3 n = Cross(b - a, c - a);
    n.Normalize();
    float offset = Dot(n, a);
    for (int i = 0; i < 4; ++i) {
        Vector3 from, to;
        GetCorner(i, from);
        GetCorner(7 - i, to);
        float sFrom = Dot(n, from) - offset;
        float sTo = Dot(n, to) - offset;
        if ((sFrom >= 0.0f) == (sTo >= 0.0f))
            continue;
        Vector3 crossing = from + (to - from) * (sFrom / (sFrom - sTo));
        if (PointInTriangle(crossing, a, b, c))
            return true;
    }
    return false;
}

int BoundingBox::IntersectSegment(const Vector3& origin, const Vector3& direction, Vector3* hit) const {
    Vector3 end = origin + direction * 1000.0f;
    int startCode = Outcode(origin);
    Vector3 point = origin;
    if (startCode != 0) {
        int endCode = Outcode(end);
        if ((startCode & endCode) != 0)
            return 0;
        // The earliest crossing of a face plane that lands on the box is where the segment
        // enters it; this also holds when the segment ends inside the box.
        bool found = false;
        float bestT = 0.0f;
        for (const FacePlane& face : kFacePlanes) {
            if (((startCode ^ endCode) & face.bit) == 0)
                continue;
            Vector3 crossing;
            float t;
            if (!CrossFace(*this, face, origin, end, crossing, t) || !(t >= 0.0f && t <= 1.0f))
                continue;
            if (!found || t < bestT) {
                found = true;
                bestT = t;
                point = crossing;
            }
        }
        if (!found)
            return 0;
    }
    if (hit != nullptr)
        *hit = point;
    return GetFace(point);
}

int NextBoxFace(int face, bool forward) {
    switch (face) {
    case 1:
        return forward ? 16 : 2;
    case 16:
        return forward ? 8 : 1;
    case 8:
        return forward ? 32 : 16;
    case 32:
        return forward ? 4 : 8;
    case 4:
        return forward ? 2 : 32;
    case 2:
        return forward ? 1 : 4;
    default:
        return 0;
    }
}

bool NearlyEqual(float a, float b) {
    return b - 1e-6f <= a && a <= b + 1e-6f;
}
