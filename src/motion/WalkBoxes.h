#pragma once

#include "containers/DCArray.h"
#include "containers/SArray.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/math/BoundingBox.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "meta/Flags.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>
#include <vector>

class Path;

// The walkable area of a scene (resource "wbox"): a triangle mesh with derived tables (normals,
// adjacency, edge directions and per-corner offsets) that keep walkers of a radius away from
// the outer boundary. Every query takes the triangle shrunk by the walker's radius: corner k
// moves along the direction its mVertOffsets entry names in mNormals, by its mVertScales entry
// times the radius. Triangle indices outside mTris are answered as "none" (false, -1).
// Main thread only: the path search marks triangles of the shared resource.
class WalkBoxes {
public:
    // Triangle flags.
    enum : std::uint32_t {
        eTriSelected = 0x1,
        eTriClosed = 0x10,   // scratch of the path search
        eTriDisabled = 0x20, // by scripts or area disabling
        eTriBad = 0x40,      // degenerate, or naming vertices the file does not hold
        eTriNotWalkable = eTriDisabled | eTriBad,
        eTriNoPick = 0x800,
    };
    // Vertex flags.
    enum : std::uint32_t { eVertSelected = 0x1, eVertSplit = 0x4 };
    // Edge flags.
    enum : std::uint32_t { eEdgeHasNeighbour = 0x2 };

    // One edge of a triangle.  A new edge has the flag word 0 (the others are zeroed too).
    struct Edge {
        static void RegisterMetaClass(MetaClassDescription* description);

        std::uint32_t mFlags = 0; // eEdgeHasNeighbour
        std::int32_t mV1 = 0;
        std::int32_t mV2 = 0;
        std::int32_t mEdgeDest = 0;
        std::int32_t mEdgeDestEdge = 0;
        std::int32_t mEdgeDir = 0;
        float mMaxRadius = 0.0f;
    };

    // One triangle.  A new triangle has no normal and no quad buddy (-1 each); every other field is
    // zero.
    struct Tri {
        static void RegisterMetaClass(MetaClassDescription* description);

        Flags mFlags;
        std::int32_t mNormal = -1;
        std::int32_t mQuadBuddy = -1;
        float mMaxRadius = 0.0f;
        SArray<int, 3> mVerts;
        SArray<Edge, 3> mEdgeInfo;
        SArray<int, 3> mVertOffsets;
        SArray<float, 3> mVertScales;
    };

    // One vertex.  A new vertex is all zero.
    struct Vert {
        static void RegisterMetaClass(MetaClassDescription* description);

        Flags mFlags;
        Vector3 mPos;
    };

    // Four vertex indices.
    struct Quad {
        static void RegisterMetaClass(MetaClassDescription* description);

        SArray<int, 4> mVerts;
    };

    static void RegisterMetaClass(MetaClassDescription* description);
    // Reading replaces the contents; after reading or writing, the quads become triangle pairs
    // (a, b, c) and (d, c, b) and the tables are built once. A read that fails, or that names
    // vertices the file does not hold, says so on the console: such triangles and quads are
    // dropped (a failed read leaves the walk boxes empty) and the answer is failure.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

    // Building. AddTri rebuilds the tables; AddNormal and AddVert reuse a near entry.
    int AddNormal(const Vector3& normal);
    int AddVert(float x, float y, float z, bool forceNew);
    int AddTri(const Vector3& a, const Vector3& b, const Vector3& c, bool forceNewVerts);
    void BuildTables();

    // Queries.
    // Whether the point, projected onto the triangle's plane, lies in the triangle shrunk by the
    // radius. With nearest: true, and nearest := the projected point or, outside, the nearest
    // point of the shrunk triangle. False, nearest untouched, for a degenerate triangle and for
    // one that the radius shrinks to nothing.
    bool IsPointInTri(int tri, const Vector3& point, float radius, Vector3* nearest = nullptr) const;
    int FindTri(const Vector3& point) const;
    // Degenerate triangles never take part, even with includeDisabled (they have no plane).
    bool SnapToWalkBoxes(const Vector3& point, float radius, Vector3& out, bool includeDisabled, float height) const;
    bool IntersectLine(const Vector3& origin, const Vector3& direction, float radius, Vector3& out,
                       bool includeDisabled, float heightTolerance) const;
    // For a triangle or edge index out of range: from.
    Vector3 GetEdgeCrossingPoint(int tri, int edge, float radius, const Vector3& from, const Vector3& to) const;

    // Path search: fills path (cleared first) with straight segments from start to end, both
    // snapped onto the walkable triangles when they lie off every triangle. The search is A* over
    // edge crossings; when no route exists and repathToNearest is set, it searches once more
    // towards the nearest point of the triangle it reached closest to the end. The path keeps
    // the points asked for, so Path::ReachesDestination tells a retargeted or snapped end. False,
    // with no pieces, when start or end cannot be placed or no route is found. Marks triangles
    // with eTriClosed meanwhile, so one search runs at a time.
    bool FindPath(const Vector3& start, const Vector3& end, float radius, Path* path, bool repathToNearest);

    // Enabling.
    void EnableAllTris();
    void SetTrisEnabledInBox(const BoundingBox& box, const Transform& frame, bool enable);

    // Editing helpers for tools; the running game does not call them. Each change of positions
    // or of the triangle list rebuilds the tables.
    void SelectVert(int vert, bool clearOthers);
    void SelectTri(int tri, bool clearOthers);
    void SelectTrisOfSelectedVerts();
    Set<int> GetSelectedTris() const;
    Set<int> GetSelectedVerts() const;
    Set<int> GetVertsOfSelectedTris() const;
    Set<int> GetTrisUsingVert(int vert) const;
    // The vertex nearest the line origin + s direction within 0.5, and its distance from the
    // line; -1 when none.
    int PickVert(const Vector3& origin, const Vector3& direction, float& distance) const;
    // The edge (triangle x 256 + edge) nearest the segment origin .. origin + 1000 direction
    // within 0.5, inner quad edges left out, and its distance; -1 when none.
    int PickEdge(const Vector3& origin, const Vector3& direction, float& distance) const;
    Set<int> PickEdgeVerts(const Vector3& origin, const Vector3& direction) const;
    // The triangle whose hit by the line lies nearest the origin; -1 when none.
    int PickTri(const Vector3& origin, const Vector3& direction) const;
    // The vertical part of the offset is dropped while smbHeightLocked is set.
    void MoveSelectedVerts(const Vector3& offset);
    void SnapSelectedVerts(const Vector3& offset, bool snap);
    void SplitSelectedVerts();
    void WeldVerts();
    void DeleteTri(int tri);
    void RemoveUnusedVerts();
    bool ContainsProjectedPoint(int tri, const Vector3& point) const;

    // Height lock of the editing moves; main thread only.
    static bool smbHeightLocked;

    String mName;
    DCArray<Tri> mTris;
    DCArray<Vert> mVerts;
    DCArray<Vector3> mNormals;
    DCArray<Quad> mQuads;

private:
    // Appends a triangle without rebuilding the tables.
    int AppendTri(const Vector3& a, const Vector3& b, const Vector3& c, bool forceNewVerts);
    // Drops triangles and quads naming vertices outside mVerts and quad buddies outside mTris;
    // file names the source for the console lines.
    void DropBadIndices(const String& file);
    void ConvertQuads();
    // Corner k of the triangle shrunk by radius; the triangle's unit normal.
    Vector3 ShrunkCorner(const Tri& tri, int corner, float radius) const;
    Vector3 NormalAt(int index) const;
    const Vector3& PosOf(int vert) const { return mVerts[vert].mPos; }
    bool ValidTri(int tri) const { return tri >= 0 && tri < mTris.GetSize(); }
    // Where the line origin + s direction meets the triangle's plane; false when parallel.
    bool LinePlane(const Tri& tri, const Vector3& origin, const Vector3& direction, Vector3& out) const;
    // Moves vertex i to newIndex[i] (a vertex whose newIndex[i] is not i and is taken by an
    // earlier one is merged into it), renumbers the corners and keeps newCount vertices.
    void CompactVerts(const std::vector<int>& newIndex, int newCount);
};
META_TYPE_NAME(WalkBoxes, "class WalkBoxes");
META_TYPE_NAME(WalkBoxes::Edge, "struct WalkBoxes::Edge");
META_TYPE_NAME(WalkBoxes::Tri, "struct WalkBoxes::Tri");
META_TYPE_NAME(WalkBoxes::Vert, "struct WalkBoxes::Vert");
META_TYPE_NAME(WalkBoxes::Quad, "struct WalkBoxes::Quad");
