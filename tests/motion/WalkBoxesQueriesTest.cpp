#include "motion/WalkBoxes.h"

#include "core/math/Geometry.h"
#include "testsupport/WalkBoxShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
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

// The triangles a file of quads loads as: (a, b, c) and (d, c, b) of every quad, facing +Y.
WalkBoxes Triangulated(const WalkBoxes& quads) {
    WalkBoxes boxes;
    for (const WalkBoxes::Quad& quad : quads.mQuads) {
        const auto at = [&](int corner) { return quads.mVerts[quad.mVerts[corner]].mPos; };
        boxes.AddTri(at(0), at(1), at(2), false);
        boxes.AddTri(at(3), at(2), at(1), false);
    }
    return boxes;
}

// A grid of unit cells from the origin without the cells listed (column, row).
WalkBoxes CellsWithout(int columns, int rows, const std::set<std::pair<int, int>>& missing) {
    WalkBoxes grid = WalkBoxShapes::Grid(columns, rows, 1.0f);
    WalkBoxes kept = grid;
    kept.mQuads.ClearElements();
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            if (missing.count({i, j}) == 0)
                *kept.mQuads.AddNewElement() = grid.mQuads[j * columns + i];
        }
    }
    return Triangulated(kept);
}

// A triangle fanned about an inner point, corners given counter-clockwise seen from above.
WalkBoxes Fan(const std::vector<Vector3>& corners, const Vector3& inner) {
    WalkBoxes boxes;
    for (std::size_t k = 0; k < corners.size(); ++k)
        boxes.AddTri(corners[k], corners[(k + 1) % corners.size()], inner, false);
    return boxes;
}

// Distance of a point from the walkable area's outline (edges of one triangle only), found
// from the corners alone rather than from the tables under test.
float DistanceFromOutline(const WalkBoxes& boxes, const Vector3& point) {
    std::map<std::pair<int, int>, int> uses;
    for (const WalkBoxes::Tri& tri : boxes.mTris) {
        for (int k = 0; k < 3; ++k)
            ++uses[std::minmax(tri.mVerts[k], tri.mVerts[(k + 1) % 3])];
    }
    float nearest = 1e30f;
    for (const auto& [edge, count] : uses) {
        if (count != 1)
            continue;
        Vector3 onEdge;
        ClosestPointOnSegment(onEdge, boxes.mVerts[edge.first].mPos, boxes.mVerts[edge.second].mPos, point);
        nearest = std::min(nearest, Distance(onEdge, point));
    }
    return nearest;
}

TEST(WalkBoxesQueries, SnapWithARadiusGivesTheNearestPointThatFarInside) {
    // The sample's reading room: five by five unit cells, x from -2 to 3, z from -2.5 to 2.5.
    const WalkBoxes room = Triangulated(WalkBoxShapes::Grid(5, 5, 1.0f, Vector3(-2.0f, 0.0f, -2.5f)));
    // A right triangle (legs 4 along x and 3 along z, its inner circle of radius 1 about (1, 1))
    // fanned about an inner point.
    const WalkBoxes triangle = Fan({Vector3(0, 0, 0), Vector3(0, 0, 3), Vector3(4, 0, 0)}, Vector3(1.2f, 0.0f, 0.9f));
    // Two cells of two units: the long edges run straight through the vertices at x = 2.
    const WalkBoxes straight = Triangulated(WalkBoxShapes::Grid(2, 1, 2.0f));
    // The same with the lower middle vertex 1 mm out: its two edges are nearly parallel.
    WalkBoxes bentGrid = WalkBoxShapes::Grid(2, 1, 2.0f);
    bentGrid.mVerts[1].mPos.z = -0.001f;
    const WalkBoxes bent = Triangulated(bentGrid);
    // An L: three by three cells without the far corner (x and z from 2 to 3).
    const WalkBoxes ell = CellsWithout(3, 3, {{2, 2}});

    // The pool of unit vectors keeps a direction within 1e-3 of one it holds: the corners of
    // the nearly straight edge move within that of their own direction.
    constexpr float kExact = 1e-4f;
    constexpr float kPooled = 1e-3f;
    struct Case {
        const char* name;
        const WalkBoxes& boxes;
        Vector3 point;
        std::function<Vector3(float)> nearest; // by radius
        float tolerance;
    };
    const Case cases[] = {
        {"room: far off the right wall", room, Vector3(10, 0, 0), [](float r) { return Vector3(3 - r, 0, 0); }, kExact},
        {"room: off a corner", room, Vector3(10, 0, 10), [](float r) { return Vector3(3 - r, 0, 2.5f - r); }, kExact},
        {"room: off the far corner, above", room, Vector3(-7, 2, -9),
         [](float r) { return Vector3(-2 + r, 0, -2.5f + r); }, kExact},
        {"room: on an inner vertex", room, Vector3(0, 3, 0.5f), [](float) { return Vector3(0, 0, 0.5f); }, kExact},
        {"room: inside, near the front", room, Vector3(0.4f, 0, -2.45f),
         [](float r) { return Vector3(0.4f, 0, std::max(-2.45f, -2.5f + r)); }, kExact},
        {"triangle: off the right angle", triangle, Vector3(-5, 0, -5), [](float r) { return Vector3(r, 0, r); },
         kExact},
        {"triangle: off the sharp corner", triangle, Vector3(10, 0, 0.2f),
         [](float r) { return Vector3(4 - 3 * r, 0, r); }, kExact},
        {"triangle: off the long side", triangle, Vector3(3, 0, 3),
         [](float r) {
             const float t = (9.0f + 5.0f * r) / 25.0f;
             return Vector3(3 - 3 * t, 0, 3 - 4 * t);
         },
         kExact},
        {"triangle: on the inner vertex", triangle, Vector3(1.2f, 0, 0.9f),
         [](float) { return Vector3(1.2f, 0, 0.9f); }, kExact},
        {"triangle: near a leg", triangle, Vector3(2, 0, 0.1f),
         [](float r) { return Vector3(2, 0, std::max(0.1f, r)); }, kExact},
        {"straight: below the middle", straight, Vector3(2, 0, -5), [](float r) { return Vector3(2, 0, r); }, kExact},
        {"straight: above the middle", straight, Vector3(2, 0, 9), [](float r) { return Vector3(2, 0, 2 - r); },
         kExact},
        {"straight: off the left", straight, Vector3(-3, 0, 1), [](float r) { return Vector3(r, 0, 1); }, kExact},
        {"straight: inside", straight, Vector3(1, 0, 1), [](float) { return Vector3(1, 0, 1); }, kExact},
        {"nearly straight: below the bend", bent, Vector3(2, 0, -5), [](float r) { return Vector3(2, 0, r - 0.001f); },
         kPooled},
        {"nearly straight: off the left", bent, Vector3(-3, 0, 1), [](float r) { return Vector3(r, 0, 1); }, kPooled},
        {"L: above the upright", ell, Vector3(1, 0, 5), [](float r) { return Vector3(1, 0, 3 - r); }, kExact},
        {"L: above the missing cell", ell, Vector3(2.5f, 0, 5), [](float r) { return Vector3(2 - r, 0, 3 - r); },
         kExact},
        {"L: in the missing cell", ell, Vector3(2.6f, 0, 2.5f),
         [](float r) { return Vector3(std::min(2.6f, 3 - r), 0, 2 - r); }, kExact},
        {"L: off the corner by the origin", ell, Vector3(-1, 0, -1), [](float r) { return Vector3(r, 0, r); }, kExact},
        // Within the radius of the inner corner but beyond both shrunk walls: the walker keeps
        // the radius from both walls' lines, a little farther than the circle about the corner
        // would ask (at 0.2: 0.05 instead of 0.02 from the point).
        {"L: in the inner corner's wedge", ell, Vector3(1.9f, 0, 1.85f),
         [](float r) { return r <= 0.15f ? Vector3(1.9f, 0, 1.85f) : Vector3(1.9f, 0, 2 - r); }, kExact},
    };
    for (const Case& c : cases) {
        for (float radius : {0.0f, 0.05f, 0.1f, 0.2f, 0.3f, 0.5f}) {
            SCOPED_TRACE(std::string(c.name) + ", radius " + std::to_string(radius));
            Vector3 out(99, 99, 99);
            c.boxes.SnapToWalkBoxes(c.point, radius, out, false, -1.0f);
            const Vector3 expected = c.nearest(radius);
            EXPECT_NEAR(out.x, expected.x, c.tolerance);
            EXPECT_NEAR(out.y, expected.y, c.tolerance);
            EXPECT_NEAR(out.z, expected.z, c.tolerance);
            EXPECT_GE(c.boxes.FindTri(out), 0);
            EXPECT_GE(DistanceFromOutline(c.boxes, out), radius - c.tolerance);
        }
    }
    // The inner corner itself: the nearest points are the radius away, along either wall.
    for (float radius : {0.05f, 0.2f, 0.5f}) {
        SCOPED_TRACE(radius);
        Vector3 out;
        ell.SnapToWalkBoxes(Vector3(2, 0, 2), radius, out, false, -1.0f);
        EXPECT_NEAR(Distance(out, Vector3(2, 0, 2)), radius, kExact);
        EXPECT_TRUE(std::fabs(out.x - 2) < kExact || std::fabs(out.z - 2) < kExact) << out.x << ", " << out.z;
        EXPECT_GE(DistanceFromOutline(ell, out), radius - kExact);
    }
}

TEST(WalkBoxesQueries, TrianglesShrunkPastTheirSizeHoldNoPoint) {
    // A strip one unit wide: a walker of radius 0.6 fits nowhere, and a point on it gets no
    // point of a triangle turned over by the shrink.
    const WalkBoxes strip = Triangulated(WalkBoxShapes::Grid(3, 1, 1.0f));
    for (int t = 0; t < strip.mTris.GetSize(); ++t) {
        SCOPED_TRACE(t);
        Vector3 nearest(9, 9, 9);
        EXPECT_FALSE(strip.IsPointInTri(t, Vector3(1.5f, 0, 0.5f), 0.6f, &nearest));
        EXPECT_EQ(nearest, Vector3(9, 9, 9));
        EXPECT_TRUE(strip.IsPointInTri(t, Vector3(1.5f, 0, 0.5f), 0.4f, &nearest));
    }
    Vector3 out(9, 9, 9);
    EXPECT_FALSE(strip.SnapToWalkBoxes(Vector3(1.5f, 0, 0.5f), 0.6f, out, false, -1.0f));
    EXPECT_EQ(out, Vector3(1.5f, 0, 0.5f));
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
