#include "core/math/Geometry.h"

#include "core/math/MathUtil.h"

#include <initializer_list>

float PointLineDistance(const Vector3& a, const Vector3& b, const Vector3& p) {
    Vector3 ab = b - a;
    float len = Length(ab);
    if (len == 0.0f)
        return Distance(p, a);
    return Length(Cross(a - p, ab)) / len;
}

void ClosestPointOnSegment(Vector3& out, const Vector3& a, const Vector3& b, const Vector3& p) {
    Vector3 ab = b - a;
    float d = Dot(p - a, ab);
    if (d < 0.0f) {
        out = a;
        return;
    }
    float e = LengthSquared(ab);
    if (d > e || e == 0.0f)
        out = b;
    else
        out = a + ab * (d / e);
}

void ClosestPointOnRay(Vector3& out, const Vector3& origin, const Vector3& direction, const Vector3& p) {
    float e = Dot(p - origin, direction);
    float lengthSquared = LengthSquared(direction);
    if (e < 0.0f || lengthSquared == 0.0f)
        out = origin;
    else
        out = origin + direction * (e / lengthSquared);
}

namespace {
// The point of segment s0 + d s (s in [0, 1]) nearest p, as the segment routines pick it.
Vector3 NearestOnSegment(const Vector3& s0, const Vector3& s1, const Vector3& d, const Vector3& p) {
    float k = Dot(d, p - s0);
    float lengthSquared = LengthSquared(d);
    if (lengthSquared <= k)
        return s1;
    if (k > 0.0f)
        return s0 + d * (k / lengthSquared);
    return s0;
}
} // namespace

void ClosestPointsOnSegments(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1, Vector3& outA,
                             Vector3* outB) {
    Vector3 dA = a1 - a0;
    Vector3 dB = b1 - b0;
    Vector3 w = b0 - a0;
    Vector3 n = Cross(dA, dB);
    float nn = LengthSquared(n);
    // Parallel lines have no single closest pair; starting from both first ends lets the
    // end-point steps below pick a nearest pair instead of dividing 0 by 0.
    float sA = 0.0f, sB = 0.0f;
    if (nn != 0.0f) {
        sA = Dot(Cross(w, dB), n) / nn;
        sB = Dot(Cross(w, dA), n) / nn;
    }
    bool interiorA = false;
    if (sA >= 1.0f) {
        outA = a1;
    } else if (sA <= 0.0f) {
        outA = a0;
    } else {
        outA = a0 + dA * sA;
        interiorA = true;
    }
    if (sB > 0.0f && sB < 1.0f) {
        // The line parameter of B is kept even when A's was clamped to an end.
        if (outB != nullptr)
            *outB = b0 + dB * sB;
        return;
    }
    Vector3 pointB = sB >= 1.0f ? b1 : b0;
    outA = NearestOnSegment(a0, a1, dA, pointB);
    if (outB != nullptr)
        *outB = interiorA ? pointB : NearestOnSegment(b0, b1, dB, outA);
}

bool RayPlaneIntersect(const Vector3& p0, const Vector3& p1, const Plane& plane, Vector3& out) {
    Vector3 dir = p1 - p0;
    float len = Length(dir);
    if (len == 0.0f)
        return false;
    dir /= len;
    const Vector3& n = plane.mNormal;
    float h = Dot(n, dir);
    if (h == 0.0f)
        return false;
    float t = Dot(n, n * -plane.mD - p0) / h;
    if (t < 0.0f)
        return false;
    out = p0 + dir * t;
    return true;
}

bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 n = Cross(b - a, c - b);
    n.Normalize();
    if (Dot(n, Cross(b - a, p - a)) < 0.0f)
        return false;
    if (Dot(n, Cross(c - b, p - b)) < 0.0f)
        return false;
    if (Dot(n, Cross(a - c, p - c)) < 0.0f)
        return false;
    return true;
}

void ClosestPointOnTriangle(Vector3& out, const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 n = Cross(b - a, c - a);
    n.Normalize();
    Vector3 q = p - n * (Dot(n, p) - Dot(n, a));
    if (PointInTriangle(q, a, b, c)) {
        out = q;
        return;
    }
    Vector3 onAB, onBC, onCA;
    ClosestPointOnSegment(onAB, a, b, p);
    ClosestPointOnSegment(onBC, b, c, p);
    ClosestPointOnSegment(onCA, c, a, p);
    float dAB = Distance(onAB, p), dBC = Distance(onBC, p), dCA = Distance(onCA, p);
    out = onAB;
    float best = dAB;
    if (dBC < best) {
        out = onBC;
        best = dBC;
    }
    if (dCA < best)
        out = onCA;
}

bool CollinearSegmentsOverlap(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1, int& first,
                              int& second) {
    Vector3 P = p1 - p0;
    Vector3 Q = q1 - q0;
    float lengthP = Length(P);
    float lengthQSquared = LengthSquared(Q);
    // A segment without length has no direction to be collinear along.
    if (lengthP == 0.0f || lengthQSquared == 0.0f)
        return false;
    Vector3 u = P / lengthP;
    for (const Vector3* q : {&q0, &q1}) {
        Vector3 toQ = *q - p0;
        float distanceSquared = LengthSquared(toQ);
        if (distanceSquared > 0.001f && Abs(Dot(toQ, u)) / MathF::Sqrt(distanceSquared) < 0.99999f)
            return false;
    }
    float lengthPSquared = LengthSquared(P);
    float e0 = Dot(p0 - q0, Q) / lengthQSquared;
    float e1 = Dot(p1 - q0, Q) / lengthQSquared;
    float f0 = Dot(q0 - p0, P) / lengthPSquared;
    float f1 = Dot(q1 - p0, P) / lengthPSquared;
    if ((e0 >= 0.99999f && e1 >= 0.99999f) || (e0 <= 0.00001f && e1 <= 0.00001f))
        return false;
    auto within = [](float s) { return s >= 0.0f && s <= 1.0f; };
    bool p0InQ = within(e0), p1InQ = within(e1), q0InP = within(f0), q1InP = within(f1);
    if (p0InQ && p1InQ) {
        first = 0, second = 1;
    } else if (q0InP && q1InP) {
        first = 2, second = 3;
    } else if (p0InQ && q1InP) {
        first = 0, second = 3;
    } else if (q0InP && p1InQ) {
        first = 2, second = 1;
    } else if (p1InQ && q1InP) {
        first = 1, second = 3;
    } else if (p0InQ && q0InP) {
        first = 0, second = 2;
    } else {
        return false;
    }
    return true;
}

namespace {
struct TangentBasis {
    Vector3 e1, e2;
    float du1, dv1, du2, dv2, det;
};

TangentBasis MakeBasis(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0, const Vector2& uv1,
                       const Vector2& uv2) {
    TangentBasis r;
    r.e1 = p1 - p0;
    r.e2 = p2 - p0;
    r.du1 = uv1.x - uv0.x;
    r.dv1 = uv1.y - uv0.y;
    r.du2 = uv2.x - uv0.x;
    r.dv2 = uv2.y - uv0.y;
    r.det = r.du1 * r.dv2 - r.du2 * r.dv1;
    return r;
}

Vector3 TangentOf(const TangentBasis& k) {
    Vector3 t = (k.e1 * k.dv2 - k.e2 * k.dv1) / k.det;
    t.Normalize();
    return t;
}

Vector3 BitangentOf(const TangentBasis& k) {
    Vector3 t = (k.e2 * k.du1 - k.e1 * k.du2) / k.det;
    t.Normalize();
    return t;
}
} // namespace

void TriangleTangentFrame(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                          const Vector2& uv1, const Vector2& uv2, Vector3& outTangent, Vector3& outBitangent) {
    TangentBasis k = MakeBasis(p0, p1, p2, uv0, uv1, uv2);
    if (Abs(k.det) < 1e-8f) {
        outTangent = Vector3();
        outBitangent = Vector3();
        return;
    }
    outTangent = TangentOf(k);
    outBitangent = BitangentOf(k);
}

void TriangleTangent(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                     const Vector2& uv1, const Vector2& uv2) {
    TangentBasis k = MakeBasis(p0, p1, p2, uv0, uv1, uv2);
    out = Abs(k.det) < 1e-8f ? Vector3() : TangentOf(k);
}

void TriangleBitangent(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                       const Vector2& uv1, const Vector2& uv2) {
    TangentBasis k = MakeBasis(p0, p1, p2, uv0, uv1, uv2);
    out = Abs(k.det) < 1e-8f ? Vector3() : BitangentOf(k);
}

namespace {
bool AxesWithin(const Quaternion& qa, const Quaternion& qb, float limitDegrees) {
    for (const Vector3* axis : {&Vector3::Left, &Vector3::Up, &Vector3::Forward}) {
        Vector3 ra = *axis * qa, rb = *axis * qb;
        // An axis rotated alike by both has not moved, whatever the rounding of its length.
        if (ra == rb)
            continue;
        float k = Dot(ra, rb);
        if (k < 1.0f) {
            // Opposite axes can round below -1, where acos has no value and no limit would fail.
            float angle = MathF::Acos(k < -1.0f ? -1.0f : k) * kRadiansToDegrees;
            if (angle > limitDegrees)
                return false;
        }
    }
    return true;
}
} // namespace

bool RotationsWithin89Degrees(const Quaternion& qa, const Quaternion& qb) {
    return AxesWithin(qa, qb, 89.0f);
}

bool RotationsWithinTolerance(const Quaternion& qa, const Quaternion& qb, float factor) {
    return AxesWithin(qa, qb, 0.015f * factor);
}

bool SolveQuadratic(float a, float b, float c, float& r1, float& r2) {
    float disc = b * b - 4.0f * a * c;
    if (disc <= 0.0f)
        return false;
    float s = b > 0.0f ? 1.0f : -1.0f;
    float q = -0.5f * (b + s * MathF::Sqrt(disc));
    r1 = q / a;
    r2 = c / q;
    return true;
}

bool SolveCubic(float a, float b, float c, float d, float& r1, float& r2, float& r3) {
    float f = b / a;
    float g = c / a;
    float q = d / a - f * g / 3.0f + 2.0f * f * f * f / 27.0f;
    float p = g - f * f / 3.0f;
    float disc = q * q / 4.0f + p * p * p / 27.0f;
    if (disc > 0.0f)
        return false;
    float shift = f / 3.0f;
    if (disc == 0.0f && q == 0.0f) {
        r1 = r2 = r3 = -shift;
        return true;
    }
    float rho = MathF::Sqrt(q * q / 4.0f - disc);
    float l = MathF::Pow(rho, 0.33333334f);
    // A double root puts -q / (2 rho) at +-1, where rounding can step outside acos's domain.
    float m = MathF::Acos(Clamp(-q / (2.0f * rho), -1.0f, 1.0f)) / 3.0f;
    float cosM = MathF::Cos(m);
    float sqrt3SinM = 1.7320508f * MathF::Sin(m);
    r1 = 2.0f * l * cosM - shift;
    r2 = -l * (cosM + sqrt3SinM) - shift;
    r3 = -l * (cosM - sqrt3SinM) - shift;
    return true;
}
