// Path search over walk boxes: routes over edge crossings, snapping of points off the boxes,
// detours round disabled triangles and the one retarget towards the nearest reachable point.
#include "motion/Path.h"
#include "motion/WalkBoxes.h"

#include "testsupport/ObjectStreams.h"
#include "testsupport/WalkBoxShapes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void ExpectPathPoint(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// As a "wbox" file holds them: quads become triangle pairs when read.
WalkBoxes Loaded(WalkBoxes& written) {
    ObjectStreams streams;
    const ObjectStreams::Written file = streams.Write(written);
    EXPECT_EQ(file.mResult, eMetaOp_Succeed);
    WalkBoxes read;
    EXPECT_EQ(streams.ReadBack(read, file, "path.wbox").mResult, eMetaOp_Succeed);
    return read;
}

// One quad a = (0,0,0), b = (1,0,0), c = (0,0,1), d = (1,0,1): triangles (a, b, c) and (d, c, b).
WalkBoxes UnitQuad() {
    WalkBoxes boxes;
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1)})
        boxes.mVerts.AddNewElement()->mPos = p;
    WalkBoxes::Quad* quad = boxes.mQuads.AddNewElement();
    for (int i = 0; i < 4; ++i)
        quad->mVerts[i] = i;
    return Loaded(boxes);
}

// Three cells along x by two along z; cell (i, j) holds triangles 2 (j x 3 + i) (lower left)
// and the next (upper right).
WalkBoxes Rooms() {
    WalkBoxes grid = WalkBoxShapes::Grid(3, 2, 1.0f);
    return Loaded(grid);
}

std::vector<const PathSegment*> Segments(const Path& path) {
    std::vector<const PathSegment*> out;
    for (const PathBase* piece = path.GetPieces().GetHead(); piece != nullptr;
         piece = LinkedList<PathBase, 0>::Next(piece))
        out.push_back(static_cast<const PathSegment*>(piece));
    return out;
}

// The pieces join up from the path's start to its end, each in a walkable triangle of the set.
void ExpectConnectedWalkablePath(const WalkBoxes& boxes, const Path& path) {
    const std::vector<const PathSegment*> segments = Segments(path);
    ASSERT_FALSE(segments.empty());
    ExpectPathPoint(segments.front()->mStart, path.mStart);
    ExpectPathPoint(segments.back()->mEnd, path.mEnd);
    for (size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            ExpectPathPoint(segments[i]->mStart, segments[i - 1]->mEnd);
        EXPECT_EQ(path.mTriangles.count(segments[i]->mTriangle), 1u);
        EXPECT_FALSE(boxes.mTris[segments[i]->mTriangle].mFlags.Test(WalkBoxes::eTriNotWalkable));
    }
}

} // namespace

TEST(WalkBoxesPathSearch, AQuadIsCrossedThroughItsDiagonal) {
    WalkBoxes boxes = UnitQuad();
    ASSERT_EQ(boxes.mTris.GetSize(), 2);
    Path path;
    ASSERT_TRUE(boxes.FindPath(Vector3(0.2f, 0, 0.2f), Vector3(0.8f, 0, 0.8f), 0.0f, &path, true));
    const std::vector<const PathSegment*> segments = Segments(path);
    ASSERT_EQ(segments.size(), 2u);
    ExpectPathPoint(segments[0]->mStart, Vector3(0.2f, 0, 0.2f));
    ExpectPathPoint(segments[0]->mEnd, Vector3(0.5f, 0, 0.5f));
    ExpectPathPoint(segments[1]->mEnd, Vector3(0.8f, 0, 0.8f));
    EXPECT_NEAR(path.GetLength(), 0.8485281f, 1e-6f);
    EXPECT_TRUE(path.ReachesDestination());
    // The crossing records the triangle it enters: the end triangle is listed and tags the
    // last segment.
    EXPECT_EQ(segments[0]->mTriangle, 0);
    EXPECT_EQ(segments[1]->mTriangle, 1);
    EXPECT_EQ(path.mTriangles, (Set<int>{0, 1}));
    for (const WalkBoxes::Tri& tri : boxes.mTris)
        EXPECT_FALSE(tri.mFlags.Test(WalkBoxes::eTriBad));
}

TEST(WalkBoxesPathSearch, StartAndEndInOneTriangleGiveOneSegment) {
    WalkBoxes boxes = UnitQuad();
    Path path;
    // Heights differ from the plane: containment looks along the normal.
    ASSERT_TRUE(boxes.FindPath(Vector3(0.1f, 2, 0.1f), Vector3(0.3f, -1, 0.2f), 0.0f, &path, true));
    const std::vector<const PathSegment*> segments = Segments(path);
    ASSERT_EQ(segments.size(), 1u);
    ExpectPathPoint(segments[0]->mStart, Vector3(0.1f, 2, 0.1f));
    ExpectPathPoint(segments[0]->mEnd, Vector3(0.3f, -1, 0.2f));
    EXPECT_EQ(path.mTriangles, (Set<int>{0}));
}

TEST(WalkBoxesPathSearch, AnEndOffTheBoxesIsSnappedAndDoesNotReachItsDestination) {
    WalkBoxes boxes = UnitQuad();
    Path path;
    ASSERT_TRUE(boxes.FindPath(Vector3(0.2f, 0, 0.5f), Vector3(1.5f, 0, 0.5f), 0.0f, &path, true));
    ExpectPathPoint(path.mRequestedEnd, Vector3(1.5f, 0, 0.5f));
    ExpectPathPoint(path.mEnd, Vector3(1.0f, 0, 0.5f));
    EXPECT_FALSE(path.ReachesDestination());
    ExpectConnectedWalkablePath(boxes, path);
}

TEST(WalkBoxesPathSearch, PointsThatCannotBePlacedFailWithTheRequestedPointsKept) {
    struct Case {
        const char* name;
        bool empty;
        bool allDisabled;
    };
    const Case cases[] = {{"no triangles", true, false}, {"every triangle disabled", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkBoxes boxes = c.empty ? WalkBoxes() : UnitQuad();
        if (c.allDisabled) {
            for (WalkBoxes::Tri& tri : boxes.mTris)
                tri.mFlags.Set(WalkBoxes::eTriDisabled);
        }
        Path path;
        path.AddPieceAtFront(new PathSegment());
        path.mTriangles.insert(3);
        EXPECT_FALSE(boxes.FindPath(Vector3(5, 0, 5), Vector3(0.5f, 0, 0.2f), 0.0f, &path, true));
        EXPECT_TRUE(path.GetPieces().IsEmpty());
        EXPECT_TRUE(path.mTriangles.empty());
        ExpectPathPoint(path.mRequestedStart, Vector3(5, 0, 5));
        ExpectPathPoint(path.mRequestedEnd, Vector3(0.5f, 0, 0.2f));
    }
    WalkBoxes boxes = UnitQuad();
    EXPECT_FALSE(boxes.FindPath(Vector3(), Vector3(), 0.0f, nullptr, true));
}

TEST(WalkBoxesPathSearch, ADisabledCellIsWalkedRound) {
    WalkBoxes boxes = Rooms();
    // Cell (1, 0).
    boxes.mTris[2].mFlags.Set(WalkBoxes::eTriDisabled);
    boxes.mTris[3].mFlags.Set(WalkBoxes::eTriDisabled);
    Path path;
    ASSERT_TRUE(boxes.FindPath(Vector3(0.2f, 0, 0.5f), Vector3(2.8f, 0, 0.5f), 0.0f, &path, false));
    EXPECT_TRUE(path.ReachesDestination());
    ExpectConnectedWalkablePath(boxes, path);
    EXPECT_TRUE(path.mTriangles.count(8) == 1 || path.mTriangles.count(9) == 1);
    EXPECT_GT(path.GetLength(), 2.6f + 0.5f);
    EXPECT_FALSE(path.IsBlocked(boxes));
    // Disabling a triangle it crosses blocks it.
    boxes.mTris[*path.mTriangles.begin()].mFlags.Set(WalkBoxes::eTriDisabled);
    EXPECT_TRUE(path.IsBlocked(boxes));
}

TEST(WalkBoxesPathSearch, WithEveryRouteCutTheSearchRetargetsOnceToTheNearestReachablePoint) {
    WalkBoxes boxes = Rooms();
    // The middle column, both rows.
    for (const int tri : {2, 3, 8, 9})
        boxes.mTris[tri].mFlags.Set(WalkBoxes::eTriDisabled);
    const Vector3 start(0.2f, 0, 0.5f);
    const Vector3 end(2.8f, 0, 0.5f);

    Path path;
    EXPECT_FALSE(boxes.FindPath(start, end, 0.0f, &path, false));
    EXPECT_TRUE(path.GetPieces().IsEmpty());
    ExpectPathPoint(path.mEnd, end);

    // The crossing that came closest enters the upper right half of cell (0, 1); its nearest
    // point to the end is the corner (1, 1).
    ASSERT_TRUE(boxes.FindPath(start, end, 0.0f, &path, true));
    ExpectConnectedWalkablePath(boxes, path);
    ExpectPathPoint(path.mEnd, Vector3(1, 0, 1));
    // The caller's points stay, so the path tells that it stops short.
    ExpectPathPoint(path.mRequestedStart, start);
    ExpectPathPoint(path.mRequestedEnd, end);
    EXPECT_FALSE(path.ReachesDestination());
}

TEST(WalkBoxesPathSearch, AStartInADisabledTriangleIsStillAccepted) {
    WalkBoxes boxes = UnitQuad();
    boxes.mTris[0].mFlags.Set(WalkBoxes::eTriDisabled);
    Path path;
    ASSERT_TRUE(boxes.FindPath(Vector3(0.2f, 0, 0.2f), Vector3(0.8f, 0, 0.8f), 0.0f, &path, false));
    EXPECT_EQ(Segments(path).size(), 2u);
    ExpectPathPoint(path.mStart, Vector3(0.2f, 0, 0.2f));
}

// Two first crossings with exactly the same travelled + remaining distance (mirror images
// about the line from start to end, lying at (-0.5, 0, -1.5) and (0.5, 0, -1.5)): the first one
// found leads into a dead end, the second to the goal. Both must stay in the open set.
TEST(WalkBoxesPathSearch, CrossingsOfEqualCostAreAllKept) {
    const Vector3 a(-2, 0, 0), b(2, 0, 0), c(0, 0, -2), l(-2, 0, -2), r(6, 0, -2), u(4, 0, 4), x(-2, 0, 12);
    WalkBoxes boxes;
    boxes.AddTri(c, a, b, false); // 0: the start; its edge a-b is open to nothing
    boxes.AddTri(c, l, a, false); // 1: dead end across c-a
    boxes.AddTri(c, b, r, false); // 2: across b-c
    boxes.AddTri(b, u, r, false); // 3
    boxes.AddTri(u, b, x, false); // 4: holds the end
    ASSERT_EQ(boxes.mTris[0].mEdgeInfo[1].mFlags & WalkBoxes::eEdgeHasNeighbour, 0u);
    ASSERT_EQ(boxes.FindTri(Vector3(0, 0, 8)), 4);

    Path path;
    ASSERT_TRUE(boxes.FindPath(Vector3(0, 0, -1), Vector3(0, 0, 8), 0.0f, &path, false));
    EXPECT_TRUE(path.ReachesDestination());
    ExpectConnectedWalkablePath(boxes, path);
    EXPECT_EQ(path.mTriangles, (Set<int>{0, 2, 3, 4}));
    ExpectPathPoint(Segments(path)[0]->mEnd, Vector3(0.5f, 0, -1.5f));
}

TEST(WalkBoxesPathSearch, TheClosedMarksOfOneSearchDoNotLeakIntoTheNext) {
    WalkBoxes boxes = Rooms();
    Path path;
    ASSERT_TRUE(boxes.FindPath(Vector3(0.2f, 0, 0.5f), Vector3(2.8f, 0, 1.5f), 0.0f, &path, false));
    ASSERT_TRUE(boxes.FindPath(Vector3(2.8f, 0, 1.5f), Vector3(0.2f, 0, 0.5f), 0.0f, &path, false));
    EXPECT_TRUE(path.ReachesDestination());
    ExpectConnectedWalkablePath(boxes, path);
}
