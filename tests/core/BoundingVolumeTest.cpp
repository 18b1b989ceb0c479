#include "MathTestUtil.h"

#include "core/math/BoundingBox.h"
#include "core/math/BoundingVolume.h"
#include "core/math/MathUtil.h"
#include "core/math/Sphere.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const BoundingBox kUnitBox({0, 0, 0}, {1, 1, 1});
const BoundingBox kCube({-1, -1, -1}, {1, 1, 1});
const BoundingBox kBox({0, 0, 0}, {2, 4, 6});
} // namespace

TEST(BoundingBox, GetFaceChecksZThenXThenY) {
    struct Case {
        const char* name;
        Vector3 p;
        int face;
    };
    const Case cases[] = {
        {"max corner", {2, 4, 6}, 16},
        {"min corner", {0, 0, 0}, 32},
        {"centre", {1, 2, 3}, 2}, // on no face
        {"+X face", {2, 2, 3}, 4},
        {"-X face", {0, 2, 3}, 8},
        {"+Y face", {1, 4, 3}, 1},
        {"-Y face", {1, 0, 3}, 2},
        {"edge of -X and +Y", {0, 4, 3}, 8},
        {"within the tolerance of +Z", {1, 2, 6.0000005f}, 16},
        {"beyond the tolerance", {1, 2, 6.00001f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kBox.GetFace(c.p), c.face);
    }
}

TEST(BoundingBox, NextBoxFaceCyclesThroughAllSixFaces) {
    EXPECT_EQ(NextBoxFace(1, true), 16);
    EXPECT_EQ(NextBoxFace(16, false), 1);
    for (int bad : {0, 3, 5, 33, 64, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(NextBoxFace(bad, true), 0);
        EXPECT_EQ(NextBoxFace(bad, false), 0);
    }
    const int forwardOrder[] = {1, 16, 8, 32, 4, 2};
    int face = 1;
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(face, forwardOrder[step]);
        int next = NextBoxFace(face, true);
        EXPECT_EQ(NextBoxFace(next, false), face);
        face = next;
    }
    EXPECT_EQ(face, 1);
}

TEST(BoundingBox, FaceCentresAndMovedFaces) {
    struct Case {
        int face;
        Vector3 centre;
    };
    const Case cases[] = {
        {1, {1, 4, 3}},  {2, {1, 0, 3}},  {4, {2, 2, 3}}, {8, {0, 2, 3}},
        {16, {1, 2, 6}}, {32, {1, 2, 0}}, {3, {1, 2, 6}}, // not a face: the +Z face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        Vector3 centre;
        kBox.GetFaceCenter(centre, c.face);
        EXPECT_EQ(centre, c.centre);
    }

    BoundingBox box = kBox;
    box.MoveFace(1, {5, 1, 5});   // only the offset's y moves the +Y face
    box.MoveFace(8, {-1, 7, 7});  // only x moves the -X face
    box.MoveFace(32, {3, 3, -2}); // only z moves the -Z face
    box.MoveFace(3, {9, 9, 9});   // not a face: nothing
    EXPECT_EQ(box.mMin, Vector3(-1, 0, -2));
    EXPECT_EQ(box.mMax, Vector3(2, 5, 6));
}

TEST(BoundingBox, ExpandCornersAndClosestPoint) {
    BoundingBox box;
    box.SetPoint({1, 1, 1});
    for (const Vector3& p : {Vector3(3, 0, 1), Vector3(-2, 5, 1), Vector3(0, 2, -4)})
        box.Expand(p);
    EXPECT_EQ(box.mMin, Vector3(-2, 0, -4));
    EXPECT_EQ(box.mMax, Vector3(3, 5, 1));

    Vector3 corner;
    box.GetCorner(0, corner);
    EXPECT_EQ(corner, box.mMax);
    box.GetCorner(7, corner);
    EXPECT_EQ(corner, box.mMin);
    box.GetCorner(5, corner); // bits 1 and 4: x and z from mMin
    EXPECT_EQ(corner, Vector3(-2, 5, -4));

    Vector3 closest;
    box.ClosestPoint(closest, {10, 2, -10});
    EXPECT_EQ(closest, Vector3(3, 2, -4));
    box.ClosestPoint(closest, {0, 1, 0});
    EXPECT_EQ(closest, Vector3(0, 1, 0));

    Sphere bound;
    kCube.GetBoundingSphere(bound);
    EXPECT_EQ(bound.mCenter, Vector3());
    EXPECT_FLOAT_EQ(bound.mRadius, std::sqrt(3.0f));
    Vector3 half;
    kBox.GetHalfExtents(half);
    EXPECT_EQ(half, Vector3(1, 2, 3));
}

TEST(BoundingBox, IntersectsSphereByDistanceToTheBox) {
    struct Case {
        const char* name;
        Sphere s;
        bool hit;
    };
    const Case cases[] = {
        {"touching a face", {{3, 0, 0}, 2}, true},
        {"just apart from a face", {{3.01f, 0, 0}, 2}, false},
        {"inside", {{0.2f, 0.1f, 0}, 0.1f}, true},
        {"near a corner but apart", {{1.8f, 1.8f, 0}, 1}, false},
        {"overlapping a corner", {{1.6f, 1.6f, 1.6f}, 1.1f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kCube.IntersectsSphere(c.s), c.hit);
    }
}

TEST(BoundingBox, IntersectsTriangleByCornersEdgesAndDiagonals) {
    struct Case {
        const char* name;
        Vector3 a, b, c;
        bool hit;
    };
    const Case cases[] = {
        {"one vertex inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, {5, 0, 7}, true},
        {"above the box", {-3, 1.5f, -3}, {3, 1.5f, 0}, {0, 2, 3}, false},
        {"an edge through the box", {-5, 0, 0}, {5, 0, 0}, {0, 0, -50}, true},
        {"cutting through, nothing inside", {-10, -10, 0}, {10, -10, 0}, {0, 10, 0}, true},
        {"plane past the corner", {3.5f, 0, 0}, {0, 3.5f, 0}, {0, 0, 3.5f}, false},
        {"plane cutting the corner", {2.5f, 0, 0}, {0, 2.5f, 0}, {0, 0, 2.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kCube.IntersectsTriangle(c.a, c.b, c.c), c.hit);
        EXPECT_EQ(kCube.IntersectsTriangle(c.c, c.b, c.a), c.hit);
    }
}

TEST(BoundingBox, IntersectSegmentReportsEntryPointAndFace) {
    struct Case {
        const char* name;
        Vector3 origin, direction;
        int face;
        Vector3 hit;
    };
    const Case cases[] = {
        {"from -X", {-5, 0.5f, 0.5f}, {1, 0, 0}, 8, {0, 0.5f, 0.5f}},
        {"from above", {0.5f, 5, 0.25f}, {0, -1, 0}, 1, {0.5f, 1, 0.25f}},
        {"slanted from +Z", {0.5f, 0.5f, 3}, {0.0001f, 0, -0.004f}, 16, {0.55f, 0.5f, 1}},
        {"start inside, on no face", {0.5f, 0.5f, 0.5f}, {1, 0, 0}, 2, {0.5f, 0.5f, 0.5f}},
        {"start on the +Z face", {0.5f, 0.5f, 1}, {0, 0, -1}, 16, {0.5f, 0.5f, 1}},
        {"end inside the box", {-1, 0.5f, 0.5f}, {0.0012f, 0, 0}, 8, {0, 0.5f, 0.5f}},
        {"both ends past +Y", {-5, 5, 0.5f}, {1, 0, 0}, 0, {}},
        {"passing beside the box", {-2, -0.5f, 0.5f}, {0.004f, 0.004f, 0}, 0, {}},
        {"pointing away", {-5, 0.5f, 0.5f}, {-1, 0, 0}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 hit(9, 9, 9);
        EXPECT_EQ(kUnitBox.IntersectSegment(c.origin, c.direction, &hit), c.face);
        EXPECT_TRUE(VectorNear(hit, c.face != 0 ? c.hit : Vector3(9, 9, 9), 1e-5f));
        EXPECT_EQ(kUnitBox.IntersectSegment(c.origin, c.direction, nullptr), c.face);
    }
}

TEST(Sphere, MergeHoldsBothAndSkipsUnsetSpheres) {
    struct Case {
        const char* name;
        Sphere a, b, merged;
    };
    const Sphere s({1, 2, 3}, 4);
    const Case cases[] = {
        {"concentric", {{0, 0, 0}, 1}, {{0, 0, 0}, 2}, {{0, 0, 0}, 2}},
        {"unset first", {{9, 9, 9}, 0}, s, s},
        {"unset second", s, {{9, 9, 9}, 0}, s},
        {"apart", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}}, // not the smallest (2)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sphere out;
        c.a.Merge(out, c.b);
        EXPECT_EQ(out.mCenter, c.merged.mCenter);
        EXPECT_EQ(out.mRadius, c.merged.mRadius);
    }
}

TEST(Sphere, IntersectsConeAlongAndBesideItsAxis) {
    const Vector3 apex(0, 0, 0), axis = Vector3::Forward;
    const float cos45 = std::cos(kPi / 4.0f);
    struct Case {
        const char* name;
        Sphere s;
        bool hit;
    };
    const Case cases[] = {
        {"on the axis", {{0, 0, 5}, 1}, true},
        {"beyond the length", {{0, 0, 20}, 1}, false},
        {"behind the apex", {{0, 0, -5}, 1}, false},
        {"holding the apex", {{0, 0, -0.5f}, 1}, true},
        {"outside but touching the side", {{6, 0, 5}, 1}, true},
        {"beside the side", {{8, 0, 5}, 1}, false},
        {"inside, off the axis", {{3, 4, 6}, 0.1f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.s.IntersectsCone(apex, axis, 10.0f, cos45), c.hit);
    }
}

TEST(PlacedVolumes, SpheresCompareStrictly) {
    const Transform none;
    const Transform turnAndMove(AxisAngle(Vector3::Up, kPi), {1, 0, 0});
    const Sphere unit({0, 0, 0}, 1), offset({1, 0, 0}, 1);
    EXPECT_FALSE(SpheresIntersect(unit, none, unit, Transform(Quaternion::Identity, {2, 0, 0}))); // touching
    EXPECT_TRUE(SpheresIntersect(unit, none, unit, Transform(Quaternion::Identity, {1.9f, 0, 0})));
    // The centre (1, 0, 0) turned half about Y and moved by +1 X lands at the origin.
    EXPECT_TRUE(SpheresIntersect(unit, Transform(Quaternion::Identity, {1.5f, 0, 0}), offset, turnAndMove));
    EXPECT_FALSE(SpheresIntersect(unit, Transform(Quaternion::Identity, {2.5f, 0, 0}), offset, turnAndMove));

    const Sphere big({0, 0, 0}, 3);
    EXPECT_TRUE(SphereContainsSphere(big, none, unit, Transform(Quaternion::Identity, {1.5f, 0, 0})));
    EXPECT_FALSE(SphereContainsSphere(big, none, unit, Transform(Quaternion::Identity, {2, 0, 0}))); // inner touch
    EXPECT_FALSE(SphereContainsSphere(unit, none, big, none));
}

TEST(PlacedVolumes, BoxAndSphereInTheBoxFrame) {
    const Transform turned(AxisAngle(Vector3::Up, kPi / 4.0f), {10, 0, 0});
    const Transform none;
    struct Case {
        const char* name;
        BoundingBox box;
        Transform tBox;
        Vector3 centre;
        float radius;
        bool intersects, boxContains;
    };
    const Case cases[] = {
        {"touching a face", kCube, none, {1.5f, 0, 0}, 0.5f, true, false},
        {"inside with room", BoundingBox({-2, -2, -2}, {2, 2, 2}), none, {1, 0, 0}, 1, true, true},
        {"too close to a face", BoundingBox({-2, -2, -2}, {2, 2, 2}), none, {1.5f, 0, 0}, 1, true, false},
        {"against the turned box's corner", kCube, turned, {11.6f, 0, 0}, 0.2f, true, false},
        {"off the turned box's corner", kCube, turned, {11.7f, 0, 0}, 0.2f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sphere is placed by a transform of its own: its centre (0, 0, 1) turns to (0, -1, 0).
        const Sphere s({0, 0, 1}, c.radius);
        const Transform tS(AxisAngle(Vector3::Right, kHalfPi), c.centre + Vector3(0, 1, 0));
        EXPECT_EQ(BoxIntersectsSphere(c.box, c.tBox, s, tS), c.intersects);
        EXPECT_EQ(BoxContainsSphere(c.box, c.tBox, s, tS), c.boxContains);
    }
}

TEST(PlacedVolumes, SphereContainsBoxWhenEveryCornerIsInside) {
    const Transform none;
    const Sphere s({0, 0, 0}, 2);
    EXPECT_TRUE(SphereContainsBox(s, none, kCube, none)); // corners at 1.73
    EXPECT_FALSE(SphereContainsBox(Sphere({0, 0, 0}, 1.5f), none, kCube, none));
    EXPECT_FALSE(SphereContainsBox(s, none, kCube, Transform(Quaternion::Identity, {0.5f, 0, 0})));
    EXPECT_TRUE(SphereContainsBox(s, Transform(Quaternion::Identity, {5, 0, 0}), kCube,
                                  Transform(AxisAngle(Vector3::Up, 0.7f), {5, 0, 0})));
}

TEST(PlacedVolumes, OrientedBoxesIntersectBySeparatingAxes) {
    const Transform none;
    struct Case {
        const char* name;
        Transform tb;
        bool hit;
    };
    const Case cases[] = {
        {"same place", none, true},
        {"touching faces", Transform(Quaternion::Identity, {2, 0, 0}), true},
        {"apart along X", Transform(Quaternion::Identity, {2.5f, 0, 0}), false},
        {"turned corner reaching in", Transform(AxisAngle(Vector3::Forward, kPi / 4.0f), {2.3f, 0, 0}), true},
        {"turned corner short of it", Transform(AxisAngle(Vector3::Forward, kPi / 4.0f), {2.5f, 0, 0}), false},
        {"far apart, any rotation", Transform(AxisAngle({0.6f, 0.8f, 0}, 1.0f), {3.5f, 0, 0}), false},
        // Edge against edge: separated only along the cross product of the two edge directions.
        {"crossed edges apart",
         Transform(AxisAngle(Vector3::Up, kPi / 4.0f) * AxisAngle(Vector3::Right, kPi / 4.0f), {2.2f, 2.2f, 0}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrientedBoxesIntersect(kCube, none, kCube, c.tb), c.hit);
        EXPECT_EQ(OrientedBoxesIntersect(kCube, c.tb, kCube, none), c.hit);
    }
}

TEST(PlacedVolumes, OrientedBoxContainsTestsTheSpanOfBsCorners) {
    const Transform none;
    const Transform placed(AxisAngle(Vector3::Up, kHalfPi), {4, 5, 6});
    const BoundingBox big({-2, -2, -2}, {2, 2, 2});
    EXPECT_TRUE(OrientedBoxContains(big, none, big, none));
    EXPECT_TRUE(OrientedBoxContains(kCube, placed, kCube, placed));
    EXPECT_TRUE(OrientedBoxContains(big, none, kCube, Transform(AxisAngle(Vector3::Up, kHalfPi), {0.5f, 0, 0})));
    EXPECT_FALSE(OrientedBoxContains(big, none, kCube, Transform(Quaternion::Identity, {1.5f, 0, 0})));
    EXPECT_FALSE(OrientedBoxContains(kCube, none, big, none));
    // 45 degrees about Y maps b's two corners to (-1.41, -1, 0) and (1.41, 1, 0): the span of
    // those, flat in z, is what gets tested, not the turned box.
    EXPECT_TRUE(OrientedBoxContains(BoundingBox({-1.5f, -1, -0.1f}, {1.5f, 1, 0.1f}), none, kCube,
                                    Transform(AxisAngle(Vector3::Up, kPi / 4.0f), {})));
}
