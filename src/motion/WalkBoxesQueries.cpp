#include "core/math/Geometry.h"
#include "motion/WalkBoxes.h"

#include <cmath>

namespace {

// Edge tests allow points this far outside, so points on an edge count as inside.
constexpr float kWalkBoxEdgeTolerance = -0.00001f;
// A snapped or intersected point this near its triangle is on it.
constexpr float kWalkBoxExactHit = 0.00001f;

} // namespace

bool WalkBoxes::LinePlane(const Tri& tri, const Vector3& origin, const Vector3& direction, Vector3& out) const {
    const Vector3 n = NormalAt(tri.mNormal);
    const float denominator = Dot(n, direction);
    if (denominator == 0.0f || !std::isfinite(denominator))
        return false;
    const float s = Dot(n, PosOf(tri.mVerts[0]) - origin) / denominator;
    out = origin + direction * s;
    return true;
}

bool WalkBoxes::IsPointInTri(int tri, const Vector3& point, float radius, Vector3* nearest) const {
    if (!ValidTri(tri))
        return false;
    const Tri& t = mTris[tri];
    if (t.mFlags.Test(eTriBad))
        return false;
    const Vector3 n = NormalAt(t.mNormal);
    const Vector3 projected = point - n * Dot(point - PosOf(t.mVerts[0]), n);
    const Vector3 q[3] = {ShrunkCorner(t, 0, radius), ShrunkCorner(t, 1, radius), ShrunkCorner(t, 2, radius)};
    // Shrunk past its own size, the triangle has turned over: no point of it is a walker's
    // radius inside, and the points of the turned triangle lie nearer its edges than that.
    if (radius != 0.0f && !(Dot(n, Cross(q[1] - q[0], q[2] - q[0])) > 0.0f))
        return false;

    bool inside = true;
    bool haveBest = false;
    Vector3 best;
    float bestDistance = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const Vector3& a = q[k];
        const Vector3& b = q[(k + 1) % 3];
        if (Dot(n, Cross(b - a, projected - a)) >= kWalkBoxEdgeTolerance)
            continue;
        inside = false;
        if (nearest == nullptr)
            break;
        Vector3 onEdge;
        ClosestPointOnSegment(onEdge, a, b, projected);
        const float distance = DistanceSquared(onEdge, projected);
        if (!haveBest || distance < bestDistance) {
            haveBest = true;
            best = onEdge;
            bestDistance = distance;
        }
    }
    if (nearest == nullptr)
        return inside;
    *nearest = inside ? projected : best;
    return true;
}

int WalkBoxes::FindTri(const Vector3& point) const {
    for (int t = 0; t < mTris.GetSize(); ++t) {
        if (IsPointInTri(t, point, 0.0f))
            return t;
    }
    return -1;
}

bool WalkBoxes::SnapToWalkBoxes(const Vector3& point, float radius, Vector3& out, bool includeDisabled,
                                float height) const {
    if (mTris.IsEmpty())
        return false;
    if (height != -1.0f)
        return IntersectLine(point + Vector3(0.0f, height, 0.0f), Vector3::Down, radius, out, includeDisabled, height);

    const std::uint32_t skip = includeDisabled ? std::uint32_t{eTriBad} : std::uint32_t{eTriNotWalkable};
    Vector3 best = point;
    bool haveCandidate = false;
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Tri& tri = mTris[t];
        if (tri.mFlags.Test(skip))
            continue;
        Vector3 f;
        if (!LinePlane(tri, point, Vector3::Up, f))
            continue;
        Vector3 q;
        if (!IsPointInTri(t, f, radius, &q))
            continue;
        const float distance = Distance(q, f);
        if (distance < kWalkBoxExactHit) {
            out = q;
            return true;
        }
        if (!haveCandidate || Distance(f, best) > distance) {
            best = q;
            haveCandidate = true;
        }
    }
    out = best;
    return false;
}

bool WalkBoxes::IntersectLine(const Vector3& origin, const Vector3& direction, float radius, Vector3& out,
                              bool includeDisabled, float heightTolerance) const {
    // Every triangle is judged alike, and a plane parallel to the line is skipped rather than
    // answered with another triangle's point.
    const std::uint32_t skip = includeDisabled ? std::uint32_t{eTriBad} : std::uint32_t{eTriNotWalkable};
    bool haveBest = false;
    Vector3 best;
    float bestDistance = 0.0f;
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Tri& tri = mTris[t];
        if (tri.mFlags.Test(skip))
            continue;
        Vector3 f;
        if (!LinePlane(tri, origin, direction, f))
            continue;
        Vector3 q;
        if (!IsPointInTri(t, f, radius, &q))
            continue;
        float distance = 0.0f;
        if (heightTolerance == -1.0f) {
            distance = Distance(q, f);
        } else if (std::fabs(origin.y - heightTolerance - f.y) <= heightTolerance) {
            const float dx = q.x - f.x;
            const float dz = q.z - f.z;
            distance = std::sqrt(dx * dx + dz * dz);
        } else {
            continue;
        }
        if (distance < kWalkBoxExactHit) {
            out = q;
            return true;
        }
        if (!haveBest || distance < bestDistance) {
            haveBest = true;
            best = q;
            bestDistance = distance;
        }
    }
    if (haveBest)
        out = best;
    return false;
}

Vector3 WalkBoxes::GetEdgeCrossingPoint(int tri, int edge, float radius, const Vector3& from, const Vector3& to) const {
    if (!ValidTri(tri) || edge < 0 || edge > 2)
        return from;
    const Tri& t = mTris[tri];
    Vector3 a = PosOf(t.mVerts[edge]);
    Vector3 b = PosOf(t.mVerts[(edge + 1) % 3]);
    const Vector3 along = b - a;
    const float length = Length(along);
    if (length >= 1e-20f) {
        const Vector3 step = along * (radius / length);
        a += step;
        b -= step;
    }
    Vector3 crossing;
    ClosestPointsOnSegments(a, b, from, to, crossing, nullptr);
    return crossing;
}

bool WalkBoxes::ContainsProjectedPoint(int tri, const Vector3& point) const {
    if (!ValidTri(tri))
        return false;
    const Tri& t = mTris[tri];
    const Vector3 n = NormalAt(t.mNormal);
    const Vector3 projected = point - n * Dot(point - PosOf(t.mVerts[0]), n);
    for (int k = 0; k < 3; ++k) {
        const Vector3 dir = NormalAt(t.mEdgeInfo[k].mEdgeDir);
        if (Dot(n, Cross(dir, projected - PosOf(t.mVerts[k]))) < 0.0f)
            return false;
    }
    return true;
}
