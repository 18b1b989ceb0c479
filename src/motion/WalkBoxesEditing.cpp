#include "core/math/Geometry.h"
#include "motion/WalkBoxes.h"

#include <vector>

namespace {

constexpr float kWalkBoxPickRange = 0.5f;
constexpr float kWalkBoxSnapRange = 0.05f;
constexpr float kWalkBoxWeldDistanceSquared = 1e-12f;

} // namespace

void WalkBoxes::SelectVert(int vert, bool clearOthers) {
    if (clearOthers) {
        for (Vert& v : mVerts)
            v.mFlags.Clear(eVertSelected);
    }
    if (vert >= 0 && vert < mVerts.GetSize())
        mVerts[vert].mFlags.Set(eVertSelected);
}

void WalkBoxes::SelectTri(int tri, bool clearOthers) {
    if (clearOthers) {
        for (Tri& t : mTris)
            t.mFlags.Clear(eTriSelected);
    }
    if (!ValidTri(tri))
        return;
    mTris[tri].mFlags.Set(eTriSelected);
    const int buddy = mTris[tri].mQuadBuddy;
    if (!ValidTri(buddy))
        return;
    mTris[buddy].mFlags.Set(eTriSelected);
    for (int corner = 0; corner < 3; ++corner)
        mVerts[mTris[buddy].mVerts[corner]].mFlags.Set(eVertSelected);
}

void WalkBoxes::SelectTrisOfSelectedVerts() {
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Tri& tri = mTris[t];
        if (mVerts[tri.mVerts[0]].mFlags.Test(eVertSelected) && mVerts[tri.mVerts[1]].mFlags.Test(eVertSelected) &&
            mVerts[tri.mVerts[2]].mFlags.Test(eVertSelected))
            SelectTri(t, false);
    }
}

Set<int> WalkBoxes::GetSelectedTris() const {
    Set<int> selected;
    for (int t = 0; t < mTris.GetSize(); ++t) {
        if (mTris[t].mFlags.Test(eTriSelected))
            selected.insert(t);
    }
    return selected;
}

Set<int> WalkBoxes::GetSelectedVerts() const {
    Set<int> selected;
    for (int v = 0; v < mVerts.GetSize(); ++v) {
        if (mVerts[v].mFlags.Test(eVertSelected))
            selected.insert(v);
    }
    return selected;
}

Set<int> WalkBoxes::GetVertsOfSelectedTris() const {
    Set<int> verts;
    for (const Tri& tri : mTris) {
        if (tri.mFlags.Test(eTriSelected))
            verts.insert(tri.mVerts.begin(), tri.mVerts.end());
    }
    return verts;
}

Set<int> WalkBoxes::GetTrisUsingVert(int vert) const {
    Set<int> tris;
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Tri& tri = mTris[t];
        if (tri.mVerts[0] == vert || tri.mVerts[1] == vert || tri.mVerts[2] == vert)
            tris.insert(t);
    }
    return tris;
}

int WalkBoxes::PickVert(const Vector3& origin, const Vector3& direction, float& distance) const {
    int picked = -1;
    float best = kWalkBoxPickRange;
    for (int v = 0; v < mVerts.GetSize(); ++v) {
        const float d = PointLineDistance(origin, origin + direction, mVerts[v].mPos);
        if (d < best) {
            best = d;
            picked = v;
        }
    }
    if (picked >= 0)
        distance = best;
    return picked;
}

int WalkBoxes::PickEdge(const Vector3& origin, const Vector3& direction, float& distance) const {
    const Vector3 end = origin + direction * 1000.0f;
    int picked = -1;
    float best = kWalkBoxPickRange;
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Tri& tri = mTris[t];
        for (int e = 0; e < 3; ++e) {
            if (tri.mQuadBuddy >= 0 && tri.mEdgeInfo[e].mEdgeDest == tri.mQuadBuddy)
                continue;
            Vector3 onEdge, onSegment;
            ClosestPointsOnSegments(PosOf(tri.mVerts[e]), PosOf(tri.mVerts[(e + 1) % 3]), origin, end, onEdge,
                                    &onSegment);
            const float d = Distance(onEdge, onSegment);
            if (d < best) {
                best = d;
                picked = t * 256 + e;
            }
        }
    }
    if (picked >= 0)
        distance = best;
    return picked;
}

Set<int> WalkBoxes::PickEdgeVerts(const Vector3& origin, const Vector3& direction) const {
    Set<int> verts;
    float distance = 0.0f;
    const int picked = PickEdge(origin, direction, distance);
    if (picked < 0)
        return verts;
    const Tri& tri = mTris[picked / 256];
    const int edge = picked % 256;
    verts.insert(tri.mVerts[edge]);
    verts.insert(tri.mVerts[(edge + 1) % 3]);
    return verts;
}

int WalkBoxes::PickTri(const Vector3& origin, const Vector3& direction) const {
    int picked = -1;
    float best = 10000000.0f;
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Tri& tri = mTris[t];
        if (tri.mFlags.Test(eTriNotWalkable | eTriNoPick))
            continue;
        Vector3 hit;
        if (!LinePlane(tri, origin, direction, hit) || !IsPointInTri(t, hit, 0.0f))
            continue;
        const float d = Distance(hit, origin);
        if (d < best) {
            best = d;
            picked = t;
        }
    }
    return picked;
}

void WalkBoxes::MoveSelectedVerts(const Vector3& offset) {
    const Vector3 move(offset.x, smbHeightLocked ? 0.0f : offset.y, offset.z);
    for (Vert& vert : mVerts) {
        if (!vert.mFlags.Test(eVertSelected))
            continue;
        vert.mPos += move;
        vert.mFlags.Clear(eVertSplit);
    }
    BuildTables();
}

void WalkBoxes::SnapSelectedVerts(const Vector3& offset, bool snap) {
    const Vector3 move(offset.x, smbHeightLocked ? 0.0f : offset.y, offset.z);
    for (int v = 0; v < mVerts.GetSize(); ++v) {
        Vert& vert = mVerts[v];
        if (!vert.mFlags.Test(eVertSelected))
            continue;
        vert.mPos += move;
        vert.mFlags.Clear(eVertSplit);
        if (!snap)
            continue;
        // Onto the nearest vertex that stays put, else onto the nearest edge that does not use
        // this vertex.
        int nearestVert = -1;
        float best = kWalkBoxSnapRange;
        for (int other = 0; other < mVerts.GetSize(); ++other) {
            if (other == v || mVerts[other].mFlags.Test(eVertSelected))
                continue;
            const float d = Distance(mVerts[other].mPos, vert.mPos);
            if (d < best) {
                best = d;
                nearestVert = other;
            }
        }
        if (nearestVert >= 0) {
            vert.mPos = mVerts[nearestVert].mPos;
            continue;
        }
        bool onEdge = false;
        Vector3 edgePoint;
        best = kWalkBoxSnapRange;
        for (const Tri& tri : mTris) {
            for (int e = 0; e < 3; ++e) {
                const int a = tri.mVerts[e];
                const int b = tri.mVerts[(e + 1) % 3];
                if (a == v || b == v)
                    continue;
                Vector3 point;
                ClosestPointOnSegment(point, PosOf(a), PosOf(b), vert.mPos);
                const float d = Distance(point, vert.mPos);
                if (d < best) {
                    best = d;
                    edgePoint = point;
                    onEdge = true;
                }
            }
        }
        if (onEdge)
            vert.mPos = edgePoint;
    }
    BuildTables();
}

void WalkBoxes::SplitSelectedVerts() {
    const int vertCount = mVerts.GetSize();
    for (int v = 0; v < vertCount; ++v) {
        if (!mVerts[v].mFlags.Test(eVertSelected))
            continue;
        bool firstUser = true;
        for (int t = 0; t < mTris.GetSize(); ++t) {
            for (int corner = 0; corner < 3; ++corner) {
                if (mTris[t].mVerts[corner] != v)
                    continue;
                if (firstUser) {
                    firstUser = false;
                    continue;
                }
                const Vector3 pos = mVerts[v].mPos;
                const int copy = AddVert(pos.x, pos.y, pos.z, true);
                if (copy < 0)
                    continue;
                mVerts[copy].mFlags.Set(eVertSplit);
                mTris[t].mVerts[corner] = copy;
            }
        }
    }
    BuildTables();
}

void WalkBoxes::CompactVerts(const std::vector<int>& newIndex, int newCount) {
    for (Tri& tri : mTris) {
        for (int& corner : tri.mVerts)
            corner = newIndex[static_cast<std::size_t>(corner)];
    }
    for (Quad& quad : mQuads) {
        for (int& corner : quad.mVerts) {
            if (corner >= 0 && corner < static_cast<int>(newIndex.size()))
                corner = newIndex[static_cast<std::size_t>(corner)];
        }
    }
    DCArray<Vert> verts;
    verts.Reallocate(newCount);
    for (int v = 0; v < mVerts.GetSize(); ++v) {
        if (newIndex[static_cast<std::size_t>(v)] == verts.GetSize())
            verts.AppendElement(mVerts[v]);
    }
    std::swap(mVerts, verts);
    BuildTables();
}

void WalkBoxes::WeldVerts() {
    const int count = mVerts.GetSize();
    // Each vertex goes to the lowest vertex it lies on, which keeps its own place.
    std::vector<int> target(static_cast<std::size_t>(count));
    for (int v = 0; v < count; ++v) {
        target[static_cast<std::size_t>(v)] = v;
        for (int lower = 0; lower < v; ++lower) {
            if (target[static_cast<std::size_t>(lower)] == lower &&
                DistanceSquared(mVerts[lower].mPos, mVerts[v].mPos) < kWalkBoxWeldDistanceSquared) {
                target[static_cast<std::size_t>(v)] = lower;
                break;
            }
        }
    }
    std::vector<int> newIndex(static_cast<std::size_t>(count));
    int kept = 0;
    for (int v = 0; v < count; ++v) {
        const int t = target[static_cast<std::size_t>(v)];
        newIndex[static_cast<std::size_t>(v)] = t == v ? kept++ : newIndex[static_cast<std::size_t>(t)];
    }
    CompactVerts(newIndex, kept);
}

void WalkBoxes::DeleteTri(int tri) {
    if (!ValidTri(tri))
        return;
    mTris.RemoveElement(tri);
    for (Tri& t : mTris) {
        if (t.mQuadBuddy == tri)
            t.mQuadBuddy = -1;
        else if (t.mQuadBuddy > tri)
            --t.mQuadBuddy;
    }
    BuildTables();
}

void WalkBoxes::RemoveUnusedVerts() {
    const int count = mVerts.GetSize();
    std::vector<bool> used(static_cast<std::size_t>(count), false);
    for (const Tri& tri : mTris) {
        for (int corner : tri.mVerts)
            used[static_cast<std::size_t>(corner)] = true;
    }
    std::vector<int> newIndex(static_cast<std::size_t>(count), -1);
    int kept = 0;
    for (int v = 0; v < count; ++v) {
        if (used[static_cast<std::size_t>(v)])
            newIndex[static_cast<std::size_t>(v)] = kept++;
    }
    CompactVerts(newIndex, kept);
}
