#include "motion/WalkBoxes.h"

#include "containers/Map.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/math/Geometry.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

bool WalkBoxes::smbHeightLocked = false;

namespace {

// Corners whose two edges are this close to parallel (either way) span no plane.
constexpr float kWalkBoxBadDot = 0.99999f;

Vector3 WalkBoxNormalized(Vector3 v) {
    v.Normalize();
    return v;
}

// The maps the boundary correction writes while it still reads the bisector offsets.
struct WalkBoxCornerKey {
    int mTri;
    int mCorner;
    bool operator<(const WalkBoxCornerKey& o) const { return mTri != o.mTri ? mTri < o.mTri : mCorner < o.mCorner; }
};

} // namespace

// Records -----------------------------------------------------------------------------------------

void WalkBoxes::Edge::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Edge> b(description);
    b.Member<&Edge::mV1, int>("mV1");
    b.Member<&Edge::mV2, int>("mV2");
    b.Member<&Edge::mEdgeDest, int>("mEdgeDest");
    b.Member<&Edge::mEdgeDestEdge, int>("mEdgeDestEdge");
    b.Member<&Edge::mEdgeDir, int>("mEdgeDir");
    b.Member<&Edge::mMaxRadius>("mMaxRadius");
}

void WalkBoxes::Tri::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Tri> b(description);
    b.Member<&Tri::mFlags>("mFlags");
    b.Member<&Tri::mNormal, int>("mNormal");
    b.Member<&Tri::mQuadBuddy, int>("mQuadBuddy");
    b.Member<&Tri::mMaxRadius>("mMaxRadius");
    b.Member<&Tri::mVerts>("mVerts");
    b.Member<&Tri::mEdgeInfo>("mEdgeInfo");
    b.Member<&Tri::mVertOffsets>("mVertOffsets");
    b.Member<&Tri::mVertScales>("mVertScales");
}

void WalkBoxes::Vert::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Vert> b(description);
    b.Member<&Vert::mFlags>("mFlags");
    b.Member<&Vert::mPos>("mPos");
}

void WalkBoxes::Quad::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Quad> b(description);
    b.Member<&Quad::mVerts>("mVerts");
}

// Resource ----------------------------------------------------------------------------------------

void WalkBoxes::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<WalkBoxes> b(description);
    b.Extension("wbox");
    b.Member<&WalkBoxes::mName>("mName");
    b.Member<&WalkBoxes::mTris>("mTris");
    b.Member<&WalkBoxes::mVerts>("mVerts");
    b.Member<&WalkBoxes::mNormals>("mNormals");
    b.Member<&WalkBoxes::mQuads>("mQuads");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpSetObjectName>(&MetaOperation_SetObjectName);
}

MetaOpResult WalkBoxes::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData) {
    auto* boxes = static_cast<WalkBoxes*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (boxes == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const bool reading = stream->IsRead();
    if (reading) {
        // The arrays' reads append.
        boxes->mTris.ClearElements();
        boxes->mVerts.ClearElements();
        boxes->mNormals.ClearElements();
        boxes->mQuads.ClearElements();
    }
    const bool walked = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    if (reading && (!walked || stream->HasFailed())) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Walk boxes \"%s\" are damaged; they are not read.\n",
                   stream->GetFileName().c_str());
        stream->SetErrorFlags(kMetaStreamErrorFailed);
        boxes->mTris.ClearElements();
        boxes->mVerts.ClearElements();
        boxes->mNormals.ClearElements();
        boxes->mQuads.ClearElements();
        return eMetaOp_Fail;
    }
    if (reading)
        boxes->mName = stream->GetFileName();
    const int tris = boxes->mTris.GetSize();
    const int quads = boxes->mQuads.GetSize();
    boxes->DropBadIndices(stream->GetFileName());
    // What was written stays as it stood in memory; a read that dropped records failed.
    const bool sound = walked && (!reading || (tris == boxes->mTris.GetSize() && quads == boxes->mQuads.GetSize()));
    boxes->ConvertQuads();
    boxes->BuildTables();
    return sound ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult WalkBoxes::MetaOperation_SetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                    void* userData) {
    auto* boxes = static_cast<WalkBoxes*>(object);
    auto* name = static_cast<const String*>(userData);
    if (boxes == nullptr || name == nullptr)
        return eMetaOp_Fail;
    boxes->mName = *name;
    return eMetaOp_Succeed;
}

void WalkBoxes::DropBadIndices(const String& file) {
    const int vertCount = mVerts.GetSize();
    auto validVert = [vertCount](int v) { return v >= 0 && v < vertCount; };

    // Old triangle index -> new, -1 for a dropped one.
    std::vector<int> renumber(static_cast<std::size_t>(mTris.GetSize()), -1);
    int kept = 0;
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Tri& tri = mTris[t];
        const int bad = !validVert(tri.mVerts[0])   ? 0
                        : !validVert(tri.mVerts[1]) ? 1
                        : !validVert(tri.mVerts[2]) ? 2
                                                    : -1;
        if (bad >= 0) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Walk boxes \"%s\": triangle %d names vertex %d of %d; the triangle is dropped.\n", file.c_str(),
                       t, tri.mVerts[bad], vertCount);
            continue;
        }
        renumber[static_cast<std::size_t>(t)] = kept++;
    }
    if (kept != mTris.GetSize()) {
        DCArray<Tri> tris;
        tris.Reallocate(kept);
        for (int t = 0; t < mTris.GetSize(); ++t) {
            if (renumber[static_cast<std::size_t>(t)] >= 0)
                tris.AppendElement(mTris[t]);
        }
        std::swap(mTris, tris);
    }
    const int triCount = static_cast<int>(renumber.size());
    for (Tri& tri : mTris) {
        const int buddy = tri.mQuadBuddy;
        tri.mQuadBuddy = buddy >= 0 && buddy < triCount ? renumber[static_cast<std::size_t>(buddy)] : -1;
    }

    for (int q = mQuads.GetSize() - 1; q >= 0; --q) {
        const Quad& quad = mQuads[q];
        for (int corner = 0; corner < 4; ++corner) {
            if (!validVert(quad.mVerts[corner])) {
                ConsoleLog(ConsoleLevel::kMessage, nullptr,
                           "Walk boxes \"%s\": quad %d names vertex %d of %d; the quad is dropped.\n", file.c_str(), q,
                           quad.mVerts[corner], vertCount);
                mQuads.RemoveElement(q);
                break;
            }
        }
    }
}

void WalkBoxes::ConvertQuads() {
    // The per-triangle table build of AddTri is quadratic per file: one build after all quads.
    for (int q = 0; q < mQuads.GetSize(); ++q) {
        const Quad quad = mQuads[q];
        const Vector3 a = PosOf(quad.mVerts[0]);
        const Vector3 b = PosOf(quad.mVerts[1]);
        const Vector3 c = PosOf(quad.mVerts[2]);
        const Vector3 d = PosOf(quad.mVerts[3]);
        AppendTri(a, b, c, false);
        AppendTri(d, c, b, false);
    }
    mQuads.ClearElements();
}

// Building ----------------------------------------------------------------------------------------

int WalkBoxes::AddNormal(const Vector3& normal) {
    for (int i = 0; i < mNormals.GetSize(); ++i) {
        if (DistanceSquared(mNormals[i], normal) < 1e-6f)
            return i;
    }
    mNormals.AppendElement(normal);
    return mNormals.GetSize() - 1;
}

int WalkBoxes::AddVert(float x, float y, float z, bool forceNew) {
    const Vector3 pos(x, y, z);
    if (!forceNew) {
        for (int i = 0; i < mVerts.GetSize(); ++i) {
            if (DistanceSquared(mVerts[i].mPos, pos) < 1e-12f)
                return i;
        }
    }
    Vert* vert = mVerts.AddNewElement();
    if (vert == nullptr)
        return -1;
    vert->mPos = pos;
    return mVerts.GetSize() - 1;
}

int WalkBoxes::AppendTri(const Vector3& a, const Vector3& b, const Vector3& c, bool forceNewVerts) {
    const int va = AddVert(a.x, a.y, a.z, forceNewVerts);
    const int vb = AddVert(b.x, b.y, b.z, forceNewVerts);
    const int vc = AddVert(c.x, c.y, c.z, forceNewVerts);
    if (va < 0 || vb < 0 || vc < 0)
        return -1;
    Tri* tri = mTris.AddNewElement();
    if (tri == nullptr)
        return -1;
    tri->mVerts[0] = va;
    tri->mVerts[1] = vb;
    tri->mVerts[2] = vc;
    return mTris.GetSize() - 1;
}

int WalkBoxes::AddTri(const Vector3& a, const Vector3& b, const Vector3& c, bool forceNewVerts) {
    const int index = AppendTri(a, b, c, forceNewVerts);
    BuildTables();
    return index;
}

void WalkBoxes::BuildTables() {
    mNormals.ClearElements();
    const int triCount = mTris.GetSize();

    // Normals, degenerate triangles and edge directions.
    for (int t = 0; t < triCount; ++t) {
        Tri& tri = mTris[t];
        const Vector3& p0 = PosOf(tri.mVerts[0]);
        const Vector3& p1 = PosOf(tri.mVerts[1]);
        const Vector3& p2 = PosOf(tri.mVerts[2]);
        const Vector3 u = WalkBoxNormalized(p1 - p0);
        const Vector3 w = WalkBoxNormalized(p2 - p0);
        tri.mNormal = AddNormal(WalkBoxNormalized(Cross(u, w)));
        // Two corners on one place, three on one line or positions that are no numbers span no
        // plane either: every point would pass the edge tests of such a triangle.
        const float dot = Dot(u, w);
        if (!(std::fabs(dot) < kWalkBoxBadDot) || LengthSquared(p1 - p0) < 1e-40f || LengthSquared(p2 - p0) < 1e-40f) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Walkboxes have bad triangle (#%d)\n", t);
            tri.mFlags.Set(eTriBad);
        } else {
            tri.mFlags.Clear(eTriBad);
        }
        for (int i = 0; i < 3; ++i)
            tri.mEdgeInfo[i].mEdgeDir =
                AddNormal(WalkBoxNormalized(PosOf(tri.mVerts[(i + 1) % 3]) - PosOf(tri.mVerts[i])));
    }

    // Adjacency: the last other triangle in index order (and its last edge) that uses the same
    // two vertices, found through a table of vertex pairs instead of a scan of all pairs.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> edgesByVerts;
    auto pairKey = [](int a, int b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); };
    for (int t = 0; t < triCount; ++t) {
        for (int i = 0; i < 3; ++i)
            edgesByVerts[pairKey(mTris[t].mVerts[i], mTris[t].mVerts[(i + 1) % 3])].emplace_back(t, i);
    }
    for (int t = 0; t < triCount; ++t) {
        Tri& tri = mTris[t];
        for (int i = 0; i < 3; ++i) {
            Edge& edge = tri.mEdgeInfo[i];
            edge.mFlags &= ~eEdgeHasNeighbour;
            edge.mEdgeDest = -1;
            const auto& users = edgesByVerts[pairKey(tri.mVerts[i], tri.mVerts[(i + 1) % 3])];
            for (auto it = users.rbegin(); it != users.rend(); ++it) {
                if (it->first != t) {
                    edge.mFlags |= eEdgeHasNeighbour;
                    edge.mEdgeDest = it->first;
                    edge.mEdgeDestEdge = it->second;
                    break;
                }
            }
        }
    }

    // Edge ends and the corner offsets along the inner bisectors.
    for (Tri& tri : mTris) {
        for (int i = 0; i < 3; ++i) {
            tri.mEdgeInfo[i].mV1 = tri.mVerts[i];
            tri.mEdgeInfo[i].mV2 = tri.mVerts[(i + 1) % 3];
            const Vector3& a = PosOf(tri.mVerts[i]);
            const Vector3 d1 = WalkBoxNormalized(PosOf(tri.mVerts[(i + 1) % 3]) - a);
            const Vector3 d2 = WalkBoxNormalized(PosOf(tri.mVerts[(i + 2) % 3]) - a);
            const float angle = std::acos(std::clamp(Dot(d1, d2), -1.0f, 1.0f));
            tri.mVertOffsets[i] = AddNormal(WalkBoxNormalized(d1 + d2));
            tri.mVertScales[i] = 1.0f / std::sin(angle * 0.5f);
        }
    }

    // Boundary correction: a corner at a vertex of the outer boundary moves to where the two
    // boundary edges shrunk by the radius meet, so that neighbours shrink only along the outer
    // boundary; a corner at an inner vertex stays where it is.
    std::map<WalkBoxCornerKey, int> offsets;
    std::map<WalkBoxCornerKey, float> scales;
    for (int t = 0; t < triCount; ++t) {
        for (int i = 0; i < 3; ++i) {
            offsets[{t, i}] = mTris[t].mVertOffsets[i];
            scales[{t, i}] = mTris[t].mVertScales[i];
        }
    }
    // The first two boundary edges (triangle, edge) at each vertex, in scan order.
    std::vector<std::vector<std::pair<int, int>>> boundaryAt(static_cast<std::size_t>(mVerts.GetSize()));
    for (int t = 0; t < triCount; ++t) {
        for (int i = 0; i < 3; ++i) {
            const Edge& edge = mTris[t].mEdgeInfo[i];
            if (edge.mFlags & eEdgeHasNeighbour)
                continue;
            for (int v : {edge.mV1, edge.mV2}) {
                auto& found = boundaryAt[static_cast<std::size_t>(v)];
                if (found.size() < 2 && (found.empty() || found.back() != std::make_pair(t, i)))
                    found.emplace_back(t, i);
            }
        }
    }
    // The unit direction, in its triangle's plane, in which a boundary edge moves when shrunk.
    auto inward = [this](const std::pair<int, int>& e) {
        const Tri& owner = mTris[e.first];
        return WalkBoxNormalized(Cross(NormalAt(owner.mNormal), NormalAt(owner.mEdgeInfo[e.second].mEdgeDir)));
    };
    for (int t = 0; t < triCount; ++t) {
        const Tri& tri = mTris[t];
        for (int i = 0; i < 3; ++i) {
            if (!(tri.mEdgeInfo[i].mFlags & eEdgeHasNeighbour))
                continue;
            for (int atEnd = 0; atEnd < 2; ++atEnd) {
                const int corner = atEnd ? (i + 1) % 3 : i;
                const auto& found = boundaryAt[static_cast<std::size_t>(tri.mVerts[corner])];
                if (found.empty()) {
                    scales[{t, corner}] = 0.0f;
                    continue;
                }
                if (found.size() < 2)
                    continue;
                // The two edges shrunk by r meet at r (m1 + m2) / (1 + m1 . m2) from the vertex.
                // Worked out from the normals rather than by intersecting the shrunk lines, it
                // holds for a straight or nearly straight boundary, whose lines barely cross.
                const Vector3 m1 = inward(found[0]);
                const Vector3 m2 = inward(found[1]);
                const Vector3 sum = m1 + m2;
                const float denominator = 1.0f + Dot(m1, m2);
                const float length = Length(sum);
                // A boundary folding back on itself, or beside a degenerate triangle: the bisector
                // stays.
                if (!(denominator > 1e-6f) || !std::isfinite(length) || length < 1e-20f)
                    continue;
                offsets[{t, corner}] = AddNormal(sum / length);
                scales[{t, corner}] = length / denominator;
            }
        }
    }

    for (int t = 0; t < triCount; ++t) {
        Tri& tri = mTris[t];
        for (int i = 0; i < 3; ++i) {
            tri.mVertOffsets[i] = offsets[{t, i}];
            tri.mVertScales[i] = scales[{t, i}];
        }
        tri.mMaxRadius = 100000.0f;
    }
}

Vector3 WalkBoxes::NormalAt(int index) const {
    return index >= 0 && index < mNormals.GetSize() ? mNormals[index] : Vector3();
}

Vector3 WalkBoxes::ShrunkCorner(const Tri& tri, int corner, float radius) const {
    // Exactly the triangle at radius 0, even where a scale is infinite.
    if (radius == 0.0f)
        return PosOf(tri.mVerts[corner]);
    return PosOf(tri.mVerts[corner]) + NormalAt(tri.mVertOffsets[corner]) * (tri.mVertScales[corner] * radius);
}

// Enabling ----------------------------------------------------------------------------------------

void WalkBoxes::EnableAllTris() {
    for (Tri& tri : mTris)
        tri.mFlags.Clear(eTriDisabled);
}

void WalkBoxes::SetTrisEnabledInBox(const BoundingBox& box, const Transform& frame, bool enable) {
    for (Tri& tri : mTris) {
        const Vector3 a = frame.InverseTransformPoint(PosOf(tri.mVerts[0]));
        const Vector3 b = frame.InverseTransformPoint(PosOf(tri.mVerts[1]));
        const Vector3 c = frame.InverseTransformPoint(PosOf(tri.mVerts[2]));
        if (!box.IntersectsTriangle(a, b, c))
            continue;
        if (enable)
            tri.mFlags.Clear(eTriDisabled);
        else
            tri.mFlags.Set(eTriDisabled);
    }
}
