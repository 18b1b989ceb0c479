#include "core/math/BoundingVolume.h"

#include "core/math/MathUtil.h"
#include "core/math/Matrix4.h"

namespace {

bool InBox(const Vector3& p, const Vector3& min, const Vector3& max) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// The sphere's placed centre taken into the box's frame.
Vector3 CenterInBoxFrame(const Transform& tBox, const Sphere& s, const Transform& tS) {
    return tBox.InverseTransformPoint(tS.TransformPoint(s.mCenter));
}

// The extent of a box about its own origin, for the early rejection.
float CornerRadius(const BoundingBox& box) {
    float lengthMin = Length(box.mMin), lengthMax = Length(box.mMax);
    return lengthMin > lengthMax ? lengthMin : lengthMax;
}

Vector3 Row(const Matrix4& m, int row) {
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

} // namespace

bool SpheresIntersect(const Sphere& a, const Transform& ta, const Sphere& b, const Transform& tb) {
    float distance = Distance(ta.TransformPoint(a.mCenter), tb.TransformPoint(b.mCenter));
    return a.mRadius + b.mRadius > distance;
}

bool SphereContainsSphere(const Sphere& a, const Transform& ta, const Sphere& b, const Transform& tb) {
    float distance = Distance(ta.TransformPoint(a.mCenter), tb.TransformPoint(b.mCenter));
    return a.mRadius - b.mRadius > distance;
}

bool BoxIntersectsSphere(const BoundingBox& box, const Transform& tBox, const Sphere& s, const Transform& tS) {
    Vector3 grow(s.mRadius, s.mRadius, s.mRadius);
    return InBox(CenterInBoxFrame(tBox, s, tS), box.mMin - grow, box.mMax + grow);
}

bool BoxContainsSphere(const BoundingBox& box, const Transform& tBox, const Sphere& s, const Transform& tS) {
    Vector3 shrink(s.mRadius, s.mRadius, s.mRadius);
    return InBox(CenterInBoxFrame(tBox, s, tS), box.mMin + shrink, box.mMax - shrink);
}

bool SphereContainsBox(const Sphere& s, const Transform& tS, const BoundingBox& box, const Transform& tBox) {
    Vector3 center = CenterInBoxFrame(tBox, s, tS);
    float radiusSquared = s.mRadius * s.mRadius;
    for (int i = 0; i < 8; ++i) {
        Vector3 corner;
        box.GetCorner(i, corner);
        if (!(DistanceSquared(corner, center) < radiusSquared))
            return false;
    }
    return true;
}

bool OrientedBoxesIntersect(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb) {
    if (Distance(ta.mTrans, tb.mTrans) >= CornerRadius(a) + CornerRadius(b))
        return false;

    Matrix4 rotA, rotB;
    MatrixRotationQuaternion(rotA, ta.mRot);
    MatrixRotationQuaternion(rotB, tb.mRot);
    Vector3 axesA[3] = {Row(rotA, 0), Row(rotA, 1), Row(rotA, 2)};
    Vector3 axesB[3] = {Row(rotB, 0), Row(rotB, 1), Row(rotB, 2)};
    Vector3 extentA, extentB;
    a.GetHalfExtents(extentA);
    b.GetHalfExtents(extentB);
    float ea[3] = {extentA.x, extentA.y, extentA.z};
    float eb[3] = {extentB.x, extentB.y, extentB.z};

    Vector3 between = tb.TransformPoint(b.GetCenter()) - ta.TransformPoint(a.GetCenter());
    float t[3] = {Dot(between, axesA[0]), Dot(between, axesA[1]), Dot(between, axesA[2])};
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = Dot(axesA[i], axesB[j]);
            absR[i][j] = Abs(r[i][j]);
        }

    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (Abs(t[i]) > ea[i] + rb)
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        float projection = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (Abs(projection) > ra + eb[j])
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            float projection = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (Abs(projection) > ra + rb)
                return false;
        }
    }
    return true;
}

bool OrientedBoxContains(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb) {
    Quaternion toA = ta.mRot.Conjugate();
    Quaternion relative = toA * tb.mRot;
    Vector3 origin = (tb.mTrans - ta.mTrans) * toA;
    Vector3 p = b.mMin * relative + origin;
    Vector3 q = b.mMax * relative + origin;
    for (int i = 0; i < 8; ++i) {
        Vector3 corner((i & 1) != 0 ? q.x : p.x, (i & 2) != 0 ? q.y : p.y, (i & 4) != 0 ? q.z : p.z);
        if (!InBox(corner, a.mMin, a.mMax))
            return false;
    }
    return true;
}
