#include "motion/WalkBoxes.h"

#include "testsupport/WalkBoxShapes.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A unit square of two triangles, triangle 0 (x + z <= 1) and triangle 1, on y = 0.
WalkBoxes QuerySquare() {
    WalkBoxes boxes;
    boxes.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), false);
    boxes.AddTri(Vector3(1, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, 1), false);
    return boxes;
}

void ExpectQueryPoint(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(WalkBoxesQueries, IsPointInTriTestsTheShrunkTriangleAndGivesItsNearestPoint) {
    const WalkBoxes boxes = QuerySquare();
    struct Case {
        const char* name;
        int tri;
        Vector3 point;
        float radius;
        bool inside;
        Vector3 nearest;
    };
    const Case cases[] = {
        {"inside, above the plane", 0, Vector3(0.2f, 3.0f, 0.3f), 0.0f, true, Vector3(0.2f, 0.0f, 0.3f)},
        {"exactly on an edge", 0, Vector3(0.0f, 0.0f, 0.5f), 0.0f, true, Vector3(0.0f, 0.0f, 0.5f)},
        {"on the shared diagonal", 1, Vector3(0.5f, 0.0f, 0.5f), 0.0f, true, Vector3(0.5f, 0.0f, 0.5f)},
        {"outside one edge", 0, Vector3(-0.5f, 1.0f, 0.5f), 0.0f, false, Vector3(0.0f, 0.0f, 0.5f)},
        {"outside two edges", 0, Vector3(-1.0f, 0.0f, -2.0f), 0.0f, false, Vector3(0.0f, 0.0f, 0.0f)},
        {"inside, but nearer the edge than the radius", 0, Vector3(0.05f, 0.0f, 0.3f), 0.1f, false,
         Vector3(0.1f, 0.0f, 0.3f)},
        {"the other triangle", 1, Vector3(0.2f, 0.0f, 0.3f), 0.0f, false, Vector3(0.45f, 0.0f, 0.55f)},
        {"no such triangle", 2, Vector3(0.2f, 0.0f, 0.3f), 0.0f, false, Vector3(9, 9, 9)},
        {"a negative index", -1, Vector3(0.2f, 0.0f, 0.3f), 0.0f, false, Vector3(9, 9, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boxes.IsPointInTri(c.tri, c.point, c.radius), c.inside);
        Vector3 nearest(9, 9, 9);
        const bool valid = c.tri >= 0 && c.tri < 2;
        EXPECT_EQ(boxes.IsPointInTri(c.tri, c.point, c.radius, &nearest), valid);
        ExpectQueryPoint(nearest, c.nearest);
    }
}

TEST(WalkBoxesQueries, FindTriGivesTheFirstTriangleHoldingThePoint) {
    WalkBoxes boxes = QuerySquare();
    EXPECT_EQ(boxes.FindTri(Vector3(0.2f, 5.0f, 0.2f)), 0);
    EXPECT_EQ(boxes.FindTri(Vector3(0.8f, -5.0f, 0.8f)), 1);
    EXPECT_EQ(boxes.FindTri(Vector3(0.5f, 0.0f, 0.5f)), 0);
    EXPECT_EQ(boxes.FindTri(Vector3(1.5f, 0.0f, 0.5f)), -1);
    boxes.mTris[0].mFlags.Set(WalkBoxes::eTriDisabled);
    EXPECT_EQ(boxes.FindTri(Vector3(0.2f, 0.0f, 0.2f)), 0);
    EXPECT_EQ(WalkBoxes().FindTri(Vector3()), -1);
}

TEST(WalkBoxesQueries, SnapToWalkBoxesPullsPointsOntoTheWalkableTriangles) {
    // The square at y = 0 and a second one at y = 2 beside it (x from 2 to 3).
    WalkBoxes boxes = QuerySquare();
    boxes.AddTri(Vector3(2, 2, 0), Vector3(2, 2, 1), Vector3(3, 2, 0), false);
    struct Case {
        const char* name;
        Vector3 point;
        float radius;
        bool includeDisabled;
        float height;
        bool snapped;
        std::optional<Vector3> out; // none: left untouched
    };
    const Case cases[] = {
        {"inside: straight down", Vector3(0.3f, 4.0f, 0.6f), 0.0f, false, -1.0f, true, Vector3(0.3f, 0.0f, 0.6f)},
        {"inside the raised triangle", Vector3(2.2f, -1.0f, 0.2f), 0.0f, false, -1.0f, true, Vector3(2.2f, 2.0f, 0.2f)},
        {"outside: the nearest point", Vector3(-0.5f, 0.0f, 0.5f), 0.0f, false, -1.0f, false,
         Vector3(0.0f, 0.0f, 0.5f)},
        {"outside, with a radius", Vector3(-0.5f, 0.0f, 0.5f), 0.1f, false, -1.0f, false, Vector3(0.1f, 0.0f, 0.5f)},
        {"within the height below", Vector3(0.3f, 0.5f, 0.6f), 0.0f, false, 1.0f, true, Vector3(0.3f, 0.0f, 0.6f)},
        {"within the height above", Vector3(0.3f, -0.5f, 0.6f), 0.0f, false, 1.0f, true, Vector3(0.3f, 0.0f, 0.6f)},
        {"beyond the height", Vector3(0.3f, 0.5f, 0.6f), 0.0f, false, 0.2f, false, std::nullopt},
        {"height: the nearest on the level in reach", Vector3(1.5f, 1.8f, 0.5f), 0.0f, false, 0.5f, false,
         Vector3(2.0f, 2.0f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 out(9, 9, 9);
        EXPECT_EQ(boxes.SnapToWalkBoxes(c.point, c.radius, out, c.includeDisabled, c.height), c.snapped);
        ExpectQueryPoint(out, c.out.value_or(Vector3(9, 9, 9)));
    }

    Vector3 out(9, 9, 9);
    EXPECT_FALSE(WalkBoxes().SnapToWalkBoxes(Vector3(), 0.0f, out, true, -1.0f));
    EXPECT_EQ(out, Vector3(9, 9, 9));
}

TEST(WalkBoxesQueries, SnapAndIntersectSkipDisabledTrianglesUnlessAskedAndDegenerateOnesAlways) {
    WalkBoxes boxes = QuerySquare();
    boxes.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0.5f, 0, 0), true); // degenerate, #2
    ASSERT_TRUE(boxes.mTris[2].mFlags.Test(WalkBoxes::eTriBad));
    boxes.mTris[0].mFlags.Set(WalkBoxes::eTriDisabled);
    const Vector3 above(0.2f, 1.0f, 0.2f);
    Vector3 out;
    EXPECT_FALSE(boxes.SnapToWalkBoxes(above, 0.0f, out, false, -1.0f));
    ExpectQueryPoint(out, Vector3(0.5f, 0.0f, 0.5f)); // triangle 1's nearest point
    EXPECT_TRUE(boxes.SnapToWalkBoxes(above, 0.0f, out, true, -1.0f));
    ExpectQueryPoint(out, Vector3(0.2f, 0.0f, 0.2f));
    EXPECT_FALSE(boxes.IntersectLine(above, Vector3::Down, 0.0f, out, false, -1.0f));
    EXPECT_TRUE(boxes.IntersectLine(above, Vector3::Down, 0.0f, out, true, -1.0f));
    ExpectQueryPoint(out, Vector3(0.2f, 0.0f, 0.2f));

    // Only the degenerate triangle under the point: nothing snaps onto it.
    WalkBoxes onlyBad;
    onlyBad.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0.5f, 0, 0), true);
    out = Vector3(9, 9, 9);
    EXPECT_FALSE(onlyBad.SnapToWalkBoxes(Vector3(0.1f, 1.0f, 0.0f), 0.0f, out, true, -1.0f));
    EXPECT_FALSE(onlyBad.IntersectLine(Vector3(0.1f, 1.0f, 0.0f), Vector3::Down, 0.0f, out, true, -1.0f));
}

TEST(WalkBoxesQueries, IntersectLineTreatsEveryTriangleAlikeAndSkipsParallelPlanes) {
    WalkBoxes boxes = QuerySquare();
    struct Case {
        const char* name;
        Vector3 origin, direction;
        float heightTolerance;
        bool hit;
        std::optional<Vector3> out;
    };
    const Case cases[] = {
        {"an exact hit on triangle 0", Vector3(0.2f, 5.0f, 0.2f), Vector3(0, -1, 0), -1.0f, true,
         Vector3(0.2f, 0.0f, 0.2f)},
        {"an exact hit on triangle 1", Vector3(0.8f, 5.0f, 0.8f), Vector3(0, -2, 0), -1.0f, true,
         Vector3(0.8f, 0.0f, 0.8f)},
        {"a slanted click ray", Vector3(-1.0f, 2.0f, 0.5f), Vector3(1.0f, -1.0f, 0.0f), -1.0f, true,
         Vector3(1.0f, 0.0f, 0.5f)},
        {"a miss: the nearest point", Vector3(2.0f, 5.0f, 0.5f), Vector3(0, -1, 0), -1.0f, false,
         Vector3(1.0f, 0.0f, 0.5f)},
        {"a line parallel to every plane", Vector3(0.2f, 0.0f, 0.2f), Vector3(1, 0, 0), -1.0f, false, std::nullopt},
        {"a line parallel above the plane", Vector3(-3.0f, 4.0f, 0.2f), Vector3(1, 0, 0), -1.0f, false, std::nullopt},
        {"height tolerance: horizontal distance decides", Vector3(1.5f, 1.0f, 0.5f), Vector3(0, -1, 0), 1.0f, false,
         Vector3(1.0f, 0.0f, 0.5f)},
        {"height tolerance: out of reach", Vector3(0.2f, 5.0f, 0.2f), Vector3(0, -1, 0), 1.0f, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 out(9, 9, 9);
        EXPECT_EQ(boxes.IntersectLine(c.origin, c.direction, 0.0f, out, false, c.heightTolerance), c.hit);
        ExpectQueryPoint(out, c.out.value_or(Vector3(9, 9, 9)));
    }

    // A disabled triangle 0 is never the answer.
    boxes.mTris[0].mFlags.Set(WalkBoxes::eTriDisabled);
    Vector3 out(9, 9, 9);
    EXPECT_FALSE(boxes.IntersectLine(Vector3(0.2f, 5.0f, 0.2f), Vector3::Down, 0.0f, out, false, -1.0f));
    ExpectQueryPoint(out, Vector3(0.5f, 0.0f, 0.5f));
    EXPECT_FALSE(WalkBoxes().IntersectLine(Vector3(), Vector3::Down, 0.0f, out, true, -1.0f));
}

TEST(WalkBoxesQueries, EdgeCrossingPointsLieOnTheEdgeShortenedByTheRadius) {
    const WalkBoxes boxes = QuerySquare();
    // Edge 0 of triangle 0 runs from (0, 0, 0) to (0, 0, 1).
    struct Case {
        const char* name;
        int tri, edge;
        float radius;
        Vector3 from, to;
        Vector3 crossing;
    };
    const Case cases[] = {
        {"radius 0: the plain closest point", 0, 0, 0.0f, Vector3(-1, 0, 0.3f), Vector3(1, 0, 0.3f),
         Vector3(0, 0, 0.3f)},
        {"radius 0, a path that misses the edge", 0, 0, 0.0f, Vector3(-1, 0, 1.5f), Vector3(-0.5f, 0, 2.0f),
         Vector3(0, 0, 1.0f)},
        {"a crossing nearer the end than the radius", 0, 0, 0.2f, Vector3(-1, 0, 0.1f), Vector3(1, 0, 0.1f),
         Vector3(0, 0, 0.2f)},
        {"a radius past half the edge: between the passed ends", 0, 0, 0.7f, Vector3(-1, 0, 0.5f), Vector3(1, 0, 0.5f),
         Vector3(0, 0, 0.5f)},
        {"the diagonal of triangle 1", 1, 1, 0.0f, Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(0.5f, 0, 0.5f)},
        {"no such edge", 0, 3, 0.0f, Vector3(-1, 0, 0.3f), Vector3(1, 0, 0.3f), Vector3(-1, 0, 0.3f)},
        {"no such triangle", 5, 0, 0.0f, Vector3(-1, 0, 0.3f), Vector3(1, 0, 0.3f), Vector3(-1, 0, 0.3f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectQueryPoint(boxes.GetEdgeCrossingPoint(c.tri, c.edge, c.radius, c.from, c.to), c.crossing);
    }
    const Vector3 passed = boxes.GetEdgeCrossingPoint(0, 0, 0.7f, Vector3(-1, 0, 0.0f), Vector3(1, 0, 0.0f));
    EXPECT_GE(passed.z, 0.3f - 1e-5f);
    EXPECT_LE(passed.z, 0.7f + 1e-5f);
}

TEST(WalkBoxesQueries, ContainsProjectedPointHasNoTolerance) {
    const WalkBoxes boxes = QuerySquare();
    struct Case {
        int tri;
        Vector3 point;
        bool contains;
    };
    const Case cases[] = {
        {0, Vector3(0.2f, 7.0f, 0.2f), true},      {0, Vector3(0.0f, 0.0f, 0.5f), true},
        {0, Vector3(-0.0001f, 0.0f, 0.5f), false}, {1, Vector3(0.2f, 0.0f, 0.2f), false},
        {1, Vector3(0.9f, -1.0f, 0.9f), true},     {2, Vector3(0.2f, 0.0f, 0.2f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tri << " " << c.point.x << "," << c.point.z);
        EXPECT_EQ(boxes.ContainsProjectedPoint(c.tri, c.point), c.contains);
    }
}

} // namespace
