// Paths: walking their pieces by distance, what Clear keeps, and the tests scripts make of them.
#include "motion/Path.h"
#include "motion/WalkBoxes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

void ExpectPathPoint(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

PathSegment* Segment(const Vector3& start, const Vector3& end, int tri = 0) {
    auto* segment = new PathSegment();
    segment->mStart = start;
    segment->mEnd = end;
    segment->mTriangle = tri;
    segment->UpdateLength();
    return segment;
}

// (0,0,0) -> (3,0,0) -> (3,0,4): lengths 3 and 4.
void FillBend(Path& path) {
    path.AddPieceAtFront(Segment(Vector3(3, 0, 0), Vector3(3, 0, 4), 1));
    path.AddPieceAtFront(Segment(Vector3(0, 0, 0), Vector3(3, 0, 0), 0));
}

} // namespace

TEST(PathSegment, PositionsClampToTheSegmentAndAZeroLengthOneAnswersItsEnds) {
    PathSegment* line = Segment(Vector3(1, 0, 1), Vector3(1, 0, 5));
    PathSegment* point = Segment(Vector3(2, 2, 2), Vector3(2, 2, 2));
    EXPECT_EQ(line->GetLength(), 4.0f);
    EXPECT_EQ(point->GetLength(), 0.0f);
    struct Case {
        const char* name;
        const PathSegment* segment;
        float distance;
        Vector3 expected;
    };
    const Case cases[] = {
        {"middle", line, 1.0f, Vector3(1, 0, 2)},
        {"before the start", line, -3.0f, Vector3(1, 0, 1)},
        {"beyond the end", line, 9.0f, Vector3(1, 0, 5)},
        {"no number", line, std::numeric_limits<float>::quiet_NaN(), Vector3(1, 0, 1)},
        {"zero length at 0", point, 0.0f, Vector3(2, 2, 2)},
        {"zero length beyond 0", point, 0.5f, Vector3(2, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPathPoint(c.segment->GetPosAtDistance(c.distance), c.expected);
    }
    delete line;
    delete point;
}

TEST(Path, GetPosAtDistanceWalksThePiecesInOrder) {
    Path path;
    FillBend(path);
    EXPECT_FLOAT_EQ(path.GetLength(), 7.0f);
    struct Case {
        const char* name;
        float distance;
        Vector3 expected;
    };
    const Case cases[] = {
        {"negative: the first start", -2.0f, Vector3(0, 0, 0)},
        {"inside the first piece", 1.5f, Vector3(1.5f, 0, 0)},
        {"the boundary: the earlier piece's end", 3.0f, Vector3(3, 0, 0)},
        {"inside the second piece", 5.0f, Vector3(3, 0, 2)},
        {"the total", 7.0f, Vector3(3, 0, 4)},
        {"beyond the total: the last end", 50.0f, Vector3(3, 0, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPathPoint(path.GetPosAtDistance(c.distance), c.expected);
    }
    ASSERT_EQ(path.GetPieces().GetCount(), 2);
    EXPECT_EQ(static_cast<const PathSegment*>(path.GetPieces().GetHead())->mTriangle, 0);
}

TEST(Path, AnEmptyPathAnswersTheZeroVectorAndLengthZero) {
    Path path;
    path.mStart = Vector3(1, 1, 1);
    EXPECT_EQ(path.GetLength(), 0.0f);
    ExpectPathPoint(path.GetPosAtDistance(0.0f), Vector3());
    ExpectPathPoint(path.GetPosAtDistance(-1.0f), Vector3());
    ExpectPathPoint(path.GetPosAtDistance(3.0f), Vector3());
}

TEST(Path, ClearDropsPiecesAndTrianglesButKeepsTheFourPoints) {
    Path path;
    FillBend(path);
    path.mTriangles.insert(0);
    path.mTriangles.insert(1);
    path.mRequestedStart = Vector3(-1, 0, 0);
    path.mRequestedEnd = Vector3(3, 0, 6);
    path.mStart = Vector3(0, 0, 0);
    path.mEnd = Vector3(3, 0, 4);
    path.Clear();
    EXPECT_TRUE(path.GetPieces().IsEmpty());
    EXPECT_TRUE(path.mTriangles.empty());
    ExpectPathPoint(path.mRequestedStart, Vector3(-1, 0, 0));
    ExpectPathPoint(path.mRequestedEnd, Vector3(3, 0, 6));
    ExpectPathPoint(path.mStart, Vector3(0, 0, 0));
    ExpectPathPoint(path.mEnd, Vector3(3, 0, 4));
}

TEST(Path, ReachesDestinationWhenTheEndMovedLessThanAHundredth) {
    struct Case {
        Vector3 requested;
        bool reaches;
    };
    const Case cases[] = {
        {Vector3(1, 0, 1), true},
        {Vector3(1.0099f, 0, 1), true},
        {Vector3(1, 0, 1.0101f), false},
        {Vector3(1, 0.5f, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested.z);
        Path path;
        path.mEnd = Vector3(1, 0, 1);
        path.mRequestedEnd = c.requested;
        EXPECT_EQ(path.ReachesDestination(), c.reaches);
    }
}

TEST(Path, IsBlockedWhenAListedTriangleIsNoLongerWalkable) {
    WalkBoxes boxes;
    boxes.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), false);
    boxes.AddTri(Vector3(1, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, 1), false);
    Path path;
    path.mTriangles.insert(1);
    EXPECT_FALSE(path.IsBlocked(boxes));
    boxes.mTris[0].mFlags.Set(WalkBoxes::eTriDisabled);
    EXPECT_FALSE(path.IsBlocked(boxes));
    boxes.mTris[1].mFlags.Set(WalkBoxes::eTriDisabled);
    EXPECT_TRUE(path.IsBlocked(boxes));
    boxes.EnableAllTris();
    EXPECT_FALSE(path.IsBlocked(boxes));
    path.mTriangles.insert(7);
    EXPECT_TRUE(path.IsBlocked(boxes));
}
