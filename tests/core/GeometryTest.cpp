#include "MathTestUtil.h"

#include "core/math/Geometry.h"
#include "core/math/MathUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(PointLineDistance, DistanceToTheInfiniteLine) {
    struct Case {
        Vector3 a, b, p;
        float distance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, 2.0f},
        {{0, 0, 0}, {1, 0, 0}, {-7, 0, -3}, 3.0f}, // beyond the ends: the line, not the segment
        {{0, 0, 0}, {0, 0, 5}, {3, 4, 2}, 5.0f},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 4}, 3.0f}, // a equal to b: the distance to that point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.b << c.p);
        EXPECT_FLOAT_EQ(PointLineDistance(c.a, c.b, c.p), c.distance);
    }
}

TEST(ClosestPointOnSegment, ClampsToTheEnds) {
    struct Case {
        Vector3 a, b, p, expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {4, 0, 0}, {6, 1, 0}, {4, 0, 0}},  // beyond b
        {{0, 0, 0}, {4, 0, 0}, {-1, 1, 0}, {0, 0, 0}}, // before a
        {{0, 0, 0}, {4, 0, 0}, {1, 3, 0}, {1, 0, 0}},
        {{2, 2, 2}, {2, 2, 2}, {5, 0, 0}, {2, 2, 2}}, // degenerate segment: its end point, not NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.b << c.p);
        Vector3 out;
        ClosestPointOnSegment(out, c.a, c.b, c.p);
        EXPECT_TRUE(VectorNear(out, c.expected, 1e-6f));
    }
}

TEST(ClosestPointOnRay, ClampsOnlyBehindTheOrigin) {
    struct Case {
        Vector3 origin, direction, p, expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 2, 0}, {1, -5, 3}, {1, 0, 0}},  // behind
        {{1, 0, 0}, {0, 2, 0}, {4, 50, 0}, {1, 50, 0}}, // far ahead: no far end
        {{1, 0, 0}, {0, 0, 0}, {4, 50, 0}, {1, 0, 0}},  // zero direction: the origin, not NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << c.direction << c.p);
        Vector3 out;
        ClosestPointOnRay(out, c.origin, c.direction, c.p);
        EXPECT_TRUE(VectorNear(out, c.expected, 1e-5f));
    }
}

TEST(ClosestPointsOnSegments, NearestPairsOfSkewClampedAndParallelSegments) {
    struct Case {
        const char* name;
        Vector3 a0, a1, b0, b1, expectedA, expectedB;
    };
    const Case cases[] = {
        {"crossing skew", {-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}},
        {"B beside the end of A", {0, 0, 0}, {1, 0, 0}, {2, -1, 1}, {2, 1, 1}, {1, 0, 0}, {2, 0, 1}},
        {"B starts past A's line", {-1, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 3, 1}, {0, 0, 0}, {0, 1, 1}},
        {"B ends before A's line", {-1, 0, 0}, {1, 0, 0}, {3, -3, 1}, {3, -1, 1}, {1, 0, 0}, {3, -1, 1}},
        {"parallel apart", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {1, 0, 0}, {2, 1, 0}},
        {"parallel reversed", {2, 0, 0}, {3, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {1, 1, 0}},
        {"collinear overlapping", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 outA, outB, onlyA;
        ClosestPointsOnSegments(c.a0, c.a1, c.b0, c.b1, outA, &outB);
        EXPECT_TRUE(VectorNear(outA, c.expectedA, 1e-6f));
        EXPECT_TRUE(VectorNear(outB, c.expectedB, 1e-6f));
        ClosestPointsOnSegments(c.a0, c.a1, c.b0, c.b1, onlyA, nullptr);
        EXPECT_EQ(onlyA, outA);
    }
}

TEST(RayPlaneIntersect, HitsOnlyAheadOfTheStart) {
    const Plane ground{Vector3::Up, 0.0f};
    const Plane shelf{Vector3::Up, -2.0f}; // y = 2
    struct Case {
        const char* name;
        Vector3 p0, p1;
        Plane plane;
        bool hit;
        Vector3 point;
    };
    const Case cases[] = {
        {"slanted down", {0, 5, 0}, {1, 4, 0}, ground, true, {5, 0, 0}},
        {"onto the shelf", {0, 5, 0}, {0, 4, 0}, shelf, true, {0, 2, 0}},
        {"from below", {3, -1, 3}, {3, 0, 3}, shelf, true, {3, 2, 3}},
        {"parallel", {0, 5, 0}, {1, 5, 0}, ground, false, {}},
        {"pointing away", {0, 5, 0}, {0, 6, 0}, ground, false, {}},
        {"no direction", {0, 5, 0}, {0, 5, 0}, ground, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 out(7, 7, 7);
        EXPECT_EQ(RayPlaneIntersect(c.p0, c.p1, c.plane, out), c.hit);
        EXPECT_TRUE(VectorNear(out, c.hit ? c.point : Vector3(7, 7, 7), 1e-5f));
    }
}

TEST(PointInTriangle, EdgesCountAsInsideForBothWindings) {
    const Vector3 a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    struct Case {
        const char* name;
        Vector3 p;
        bool inside;
    };
    const Case cases[] = {
        {"vertex", {4, 0, 0}, true},
        {"on an edge", {2, 0, 0}, true},
        {"interior", {1, 0, 1}, true},
        {"above the interior", {1, 5, 1}, true}, // judged by its projection
        {"just outside the hypotenuse", {2.01f, 0, 2.01f}, false},
        {"just outside an edge", {2, 0, -0.01f}, false},
        {"far away", {-3, 0, -3}, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(PointInTriangle(cs.p, a, b, c), cs.inside);
        EXPECT_EQ(PointInTriangle(cs.p, a, c, b), cs.inside);
    }
}

TEST(ClosestPointOnTriangle, ProjectsInsideAndClampsToEdgesOrCorners) {
    const Vector3 a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    struct Case {
        const char* name;
        Vector3 p, expected;
    };
    const Case cases[] = {
        {"above the interior", {1, 3, 1}, {1, 0, 1}},
        {"beyond a corner", {6, 1, -2}, {4, 0, 0}},
        {"beside an edge", {2, -1, -3}, {2, 0, 0}},
        {"beyond the hypotenuse", {3, 0, 3}, {2, 0, 2}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        Vector3 out;
        ClosestPointOnTriangle(out, cs.p, a, b, c);
        EXPECT_TRUE(VectorNear(out, cs.expected, 1e-5f));
    }
}

TEST(CollinearSegmentsOverlap, EndsThatBoundTheOverlap) {
    struct Case {
        const char* name;
        float p0, p1, q0, q1; // positions along the X axis
        bool overlap;
        int first, second;
    };
    const Case cases[] = {
        {"staggered", 0, 2, 1, 3, true, 2, 1}, // from q0 = 1 to p1 = 2
        {"touching end to end", 0, 1, 1, 2, false, 0, 0},
        {"q before p", 5, 6, 1, 2, false, 0, 0},
        {"q inside p", 0, 4, 1, 2, true, 2, 3},
        {"p inside q", 1, 2, 0, 4, true, 0, 1},
        {"q reversed", 0, 2, 3, 1, true, 1, 3},
        {"p reversed", 2, 0, 1, 3, true, 0, 2},
        {"p without length", 1, 1, 0, 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int first = -1, second = -1;
        bool overlap = CollinearSegmentsOverlap({c.p0, 0, 0}, {c.p1, 0, 0}, {c.q0, 0, 0}, {c.q1, 0, 0}, first, second);
        EXPECT_EQ(overlap, c.overlap);
        if (c.overlap) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(second, c.second);
        }
    }
}

TEST(CollinearSegmentsOverlap, SegmentsOffTheLineAreNotCollinear) {
    int first, second;
    EXPECT_FALSE(CollinearSegmentsOverlap({0, 0, 0}, {2, 0, 0}, {1, 0.5f, 0}, {3, 0.5f, 0}, first, second));
    // A q end within the 0.001 squared distance of p0 is not checked for direction.
    EXPECT_TRUE(CollinearSegmentsOverlap({0, 0, 0}, {2, 0, 0}, {0, 0.01f, 0}, {1, 0, 0}, first, second));
}

TEST(TriangleTangentFrame, FollowsTheTextureAxes) {
    const Vector3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 3, 0);
    struct Case {
        const char* name;
        Vector2 uv0, uv1, uv2;
        Vector3 tangent, bitangent;
    };
    const Case cases[] = {
        {"aligned", {0, 0}, {1, 0}, {0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"swapped", {0, 0}, {0, 1}, {1, 0}, {0, 1, 0}, {1, 0, 0}},
        {"mirrored u", {1, 0}, {0, 0}, {1, 1}, {-1, 0, 0}, {0, 1, 0}},
        {"no mapping", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 tangent, bitangent, tangentOnly, bitangentOnly;
        TriangleTangentFrame(p0, p1, p2, c.uv0, c.uv1, c.uv2, tangent, bitangent);
        TriangleTangent(tangentOnly, p0, p1, p2, c.uv0, c.uv1, c.uv2);
        TriangleBitangent(bitangentOnly, p0, p1, p2, c.uv0, c.uv1, c.uv2);
        EXPECT_TRUE(VectorNear(tangent, c.tangent, 1e-6f));
        EXPECT_TRUE(VectorNear(bitangent, c.bitangent, 1e-6f));
        EXPECT_EQ(tangentOnly, tangent);
        EXPECT_EQ(bitangentOnly, bitangent);
    }
}

TEST(RotationsWithin89Degrees, ComparesEachRotatedAxis) {
    const Quaternion q = AxisAngle({0.48f, 0.6f, 0.64f}, 1.1f);
    struct Case {
        const char* name;
        Quaternion a, b;
        bool within89;
    };
    const Case cases[] = {
        {"equal", q, q, true},
        {"88 degrees about Y", Quaternion::Identity, AxisAngle(Vector3::Up, 88.0f * kDegreesToRadians), true},
        {"90 degrees about Y", Quaternion::Identity, AxisAngle(Vector3::Up, kHalfPi), false},
        {"half turn about X", Quaternion::Identity, AxisAngle(Vector3::Right, kPi), false},
        {"same rotation negated", q, -q, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RotationsWithin89Degrees(c.a, c.b), c.within89);
    }
}

TEST(RotationsWithinTolerance, LimitScalesWithTheFactor) {
    const Quaternion q = AxisAngle({0.48f, 0.6f, 0.64f}, 1.1f);
    for (float factor : {0.0f, 1.0f, 1000.0f}) {
        SCOPED_TRACE(factor);
        EXPECT_TRUE(RotationsWithinTolerance(q, q, factor));
        EXPECT_TRUE(RotationsWithinTolerance(Quaternion::Identity, Quaternion::Identity, factor));
    }
    const Quaternion oneDegree = AxisAngle(Vector3::Up, kDegreesToRadians);
    EXPECT_FALSE(RotationsWithinTolerance(Quaternion::Identity, oneDegree, 1.0f));  // limit 0.015 degrees
    EXPECT_TRUE(RotationsWithinTolerance(Quaternion::Identity, oneDegree, 100.0f)); // limit 1.5 degrees
    EXPECT_TRUE(RotationsWithinTolerance(Quaternion::Identity, AxisAngle(Vector3::Up, kHalfPi), 10000.0f));
}

TEST(SolveQuadratic, TwoDistinctRealRootsOnly) {
    struct Case {
        float a, b, c;
        bool solved;
        float r1, r2;
    };
    const Case cases[] = {
        {1, -3, 2, true, 2, 1}, {1, 2, 1, false, 0, 0}, // a double root counts as none
        {1, 0, 1, false, 0, 0}, {1, 0, -4, true, 2, -2}, {2, 0, -8, true, 2, -2}, {1, 5, 6, true, -3, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        float r1 = 99, r2 = 99;
        EXPECT_EQ(SolveQuadratic(c.a, c.b, c.c, r1, r2), c.solved);
        if (c.solved) {
            EXPECT_TRUE(SameBits(r1, c.r1));
            EXPECT_TRUE(SameBits(r2, c.r2));
        }
    }
}

TEST(SolveCubic, ThreeRealRootsOrNothing) {
    struct Case {
        const char* name;
        float a, b, c, d;
        bool solved;
        float roots[3]; // ascending
    };
    const Case cases[] = {
        {"1, 2, 3", 1, -6, 11, -6, true, {1, 2, 3}},    {"scaled", 2, -12, 22, -12, true, {1, 2, 3}},
        {"triple root", 1, -3, 3, -1, true, {1, 1, 1}}, {"double root", 1, 0, -3, 2, true, {-2, 1, 1}},
        {"one real root", 1, 0, 0, -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float r[3] = {99, 99, 99};
        EXPECT_EQ(SolveCubic(c.a, c.b, c.c, c.d, r[0], r[1], r[2]), c.solved);
        if (!c.solved) {
            EXPECT_EQ(r[0], 99.0f);
            EXPECT_EQ(r[1], 99.0f);
            EXPECT_EQ(r[2], 99.0f);
            continue;
        }
        std::sort(r, r + 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r[i], c.roots[i], 1e-5f);
    }
}
