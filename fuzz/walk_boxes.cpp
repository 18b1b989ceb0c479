// Walk-box files: any bytes, after a header whose class table lists the current layouts, are
// read as walk boxes, as a "wbox" file is. Whatever was read must name only vertices and table
// entries it holds, and must answer every query, path search and editing step without reading
// out of bounds; a found path lies in triangles the walk boxes hold and joins up.
#include "meta/MetaHooks.h"
#include "motion/Path.h"
#include "record_stream_support.h"
#include "testsupport/StreamTestFiles.h"
#include "walk_boxes_support.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Enough triangles to walk every rule; more only cost time.
constexpr int kMaxFuzzTris = 256;

bool InRange(int index, int size) {
    return index >= 0 && index < size;
}

void CheckTables(const WalkBoxes& boxes) {
    for (const WalkBoxes::Tri& tri : boxes.mTris) {
        if (!InRange(tri.mNormal, boxes.mNormals.GetSize()))
            std::abort();
        if (tri.mQuadBuddy != -1 && !InRange(tri.mQuadBuddy, boxes.mTris.GetSize()))
            std::abort();
        for (int i = 0; i < 3; ++i) {
            const WalkBoxes::Edge& edge = tri.mEdgeInfo[i];
            if (!InRange(tri.mVerts[i], boxes.mVerts.GetSize()) ||
                !InRange(tri.mVertOffsets[i], boxes.mNormals.GetSize()) ||
                !InRange(edge.mEdgeDir, boxes.mNormals.GetSize()))
                std::abort();
            if (edge.mEdgeDest != -1 &&
                (!InRange(edge.mEdgeDest, boxes.mTris.GetSize()) || edge.mEdgeDestEdge < 0 || edge.mEdgeDestEdge > 2))
                std::abort();
        }
    }
    if (!boxes.mQuads.IsEmpty())
        std::abort();
}

// Pieces share their joints as copies, so even positions that are no numbers match bit for bit.
bool SameBits(const Vector3& a, const Vector3& b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        return new HintedMemoryFileSystem();
    }();
    static const std::vector<StreamClass> classes = [] {
        WalkBoxes full = WalkBoxesFuzz::FullWalkBoxes();
        return RecordStream::Write(full).mClasses;
    }();

    fileSystem->mFiles["in.wbox"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    WalkBoxes boxes;
    {
        ConsoleRecorder console;
        RecordStream::Read(boxes, "in.wbox");
    }
    if (boxes.mTris.GetSize() > kMaxFuzzTris)
        return 0;
    CheckTables(boxes);

    // The queries, at every vertex and edge.
    const int tris = boxes.mTris.GetSize();
    Vector3 out;
    for (int v = 0; v < boxes.mVerts.GetSize() && v < 16; ++v) {
        const Vector3 p = boxes.mVerts[v].mPos + Vector3(0.01f, 0.5f, 0.01f);
        const int found = boxes.FindTri(p);
        if (found < -1 || found >= tris)
            std::abort();
        boxes.SnapToWalkBoxes(p, 0.1f, out, v % 2 == 0, -1.0f);
        boxes.SnapToWalkBoxes(p, 0.0f, out, false, 1.0f);
        boxes.IntersectLine(p, Vector3(0.1f, -1.0f, 0.2f), 0.05f, out, true, -1.0f);
        boxes.IsPointInTri(v % (tris + 1) - 1, p, 0.2f, &out);
        boxes.ContainsProjectedPoint(v % (tris + 1), p);
    }
    for (int t = 0; t < tris && t < 16; ++t) {
        for (int e = 0; e < 3; ++e)
            boxes.GetEdgeCrossingPoint(t, e, 0.1f, Vector3(-1, 0, -1), Vector3(1, 0, 1));
    }

    // Path searches between vertices, with and without the retarget.
    Path path;
    for (int v = 0; v + 1 < boxes.mVerts.GetSize() && v < 8; ++v) {
        const Vector3 from = boxes.mVerts[v].mPos + Vector3(0.02f, 0.0f, 0.01f);
        const Vector3 to = boxes.mVerts[boxes.mVerts.GetSize() - 1 - v].mPos;
        if (!boxes.FindPath(from, to, v % 2 == 0 ? 0.0f : 0.1f, &path, v % 3 != 0))
            continue;
        const PathBase* previous = nullptr;
        for (const PathBase* piece = path.GetPieces().GetHead(); piece != nullptr;
             piece = LinkedList<PathBase, 0>::Next(piece)) {
            if (!InRange(static_cast<const PathSegment*>(piece)->mTriangle, tris))
                std::abort();
            if (previous != nullptr && !SameBits(previous->GetEnd(), piece->GetStart()))
                std::abort();
            previous = piece;
        }
        if (path.GetPieces().GetCount() > 2 * tris + 1)
            std::abort();
    }

    // The editing steps that renumber.
    ConsoleRecorder console;
    float distance = 0.0f;
    boxes.PickEdge(Vector3(0, 5, 0), Vector3::Down, distance);
    boxes.PickTri(Vector3(0, 5, 0), Vector3::Down);
    for (int t = 0; t < tris; t += 3)
        boxes.SelectTri(t, false);
    boxes.SelectTrisOfSelectedVerts();
    boxes.SplitSelectedVerts();
    boxes.WeldVerts();
    if (tris > 0)
        boxes.DeleteTri(tris / 2);
    boxes.RemoveUnusedVerts();
    CheckTables(boxes);
    boxes.SetTrisEnabledInBox(BoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1)), Transform(), false);
    boxes.EnableAllTris();
    return 0;
}
