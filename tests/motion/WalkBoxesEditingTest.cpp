#include "motion/WalkBoxes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Two squares side by side along +X, each a quad of two triangles that name each other as quad
// buddies: triangles 0, 1 (x from 0 to size) and 2, 3 (x from size to 2 size); six vertices.
WalkBoxes EditingStrip(float size = 1.0f) {
    WalkBoxes boxes;
    for (int cell = 0; cell < 2; ++cell) {
        const float x = static_cast<float>(cell) * size;
        boxes.AddTri(Vector3(x, 0, 0), Vector3(x, 0, size), Vector3(x + size, 0, 0), false);
        boxes.AddTri(Vector3(x + size, 0, size), Vector3(x + size, 0, 0), Vector3(x, 0, size), false);
        boxes.mTris[2 * cell].mQuadBuddy = 2 * cell + 1;
        boxes.mTris[2 * cell + 1].mQuadBuddy = 2 * cell;
    }
    return boxes;
}

std::set<int> Indices(const Set<int>& set) {
    return std::set<int>(set.begin(), set.end());
}

int VertAt(const WalkBoxes& boxes, const Vector3& pos) {
    for (int v = 0; v < boxes.mVerts.GetSize(); ++v) {
        if (boxes.mVerts[v].mPos == pos)
            return v;
    }
    return -1;
}

TEST(WalkBoxesEditing, SelectionsOfVerticesAndTrianglesWithTheirQuadBuddies) {
    WalkBoxes boxes = EditingStrip();
    ASSERT_EQ(boxes.mVerts.GetSize(), 6);
    boxes.SelectVert(2, false);
    boxes.SelectVert(3, false);
    EXPECT_EQ(Indices(boxes.GetSelectedVerts()), (std::set<int>{2, 3}));
    boxes.SelectVert(4, true);
    EXPECT_EQ(Indices(boxes.GetSelectedVerts()), (std::set<int>{4}));
    boxes.SelectVert(-1, true);
    EXPECT_TRUE(boxes.GetSelectedVerts().empty());
    boxes.SelectVert(6, false);
    EXPECT_TRUE(boxes.GetSelectedVerts().empty());

    // The triangle, its buddy and the buddy's vertices.
    boxes.SelectTri(2, true);
    EXPECT_EQ(Indices(boxes.GetSelectedTris()), (std::set<int>{2, 3}));
    const WalkBoxes::Tri& buddy = boxes.mTris[3];
    EXPECT_EQ(Indices(boxes.GetSelectedVerts()), (std::set<int>{buddy.mVerts[0], buddy.mVerts[1], buddy.mVerts[2]}));
    EXPECT_EQ(Indices(boxes.GetVertsOfSelectedTris()).size(), 4u);
    boxes.SelectTri(99, true);
    EXPECT_TRUE(boxes.GetSelectedTris().empty());

    // A buddy pointing past the last triangle is not followed.
    boxes.mTris[0].mQuadBuddy = 40;
    boxes.SelectTri(0, true);
    EXPECT_EQ(Indices(boxes.GetSelectedTris()), (std::set<int>{0}));

    // Every vertex of the first square: both its triangles.
    boxes.SelectTri(-1, true);
    boxes.SelectVert(-1, true);
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(1, 0, 1)})
        boxes.SelectVert(VertAt(boxes, p), false);
    boxes.SelectTrisOfSelectedVerts();
    EXPECT_EQ(Indices(boxes.GetSelectedTris()), (std::set<int>{0, 1}));
    EXPECT_EQ(Indices(boxes.GetTrisUsingVert(VertAt(boxes, Vector3(1, 0, 1)))), (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(boxes.GetTrisUsingVert(17).empty());
}

TEST(WalkBoxesEditing, PicksFindTheNearestVertexEdgeAndTriangle) {
    WalkBoxes boxes = EditingStrip(4.0f);
    float distance = -1.0f;
    EXPECT_EQ(boxes.PickVert(Vector3(4.1f, 5.0f, 0.0f), Vector3::Down, distance), VertAt(boxes, Vector3(4, 0, 0)));
    EXPECT_NEAR(distance, 0.1f, 1e-5f);
    distance = -1.0f;
    EXPECT_EQ(boxes.PickVert(Vector3(2.0f, 5.0f, 2.0f), Vector3::Down, distance), -1);
    EXPECT_EQ(distance, -1.0f);

    // Near the diagonal of the first square only: an inner quad edge, so nothing.
    EXPECT_EQ(boxes.PickEdge(Vector3(2.1f, 5.0f, 2.1f), Vector3::Down, distance), -1);
    EXPECT_EQ(distance, -1.0f);
    // Near the shared side x = 4.
    const int picked = boxes.PickEdge(Vector3(4.05f, 5.0f, 2.0f), Vector3::Down, distance);
    ASSERT_GE(picked, 0);
    const WalkBoxes::Tri& tri = boxes.mTris[picked / 256];
    const int edge = picked % 256;
    const std::set<int> ends{tri.mVerts[edge], tri.mVerts[(edge + 1) % 3]};
    EXPECT_EQ(ends, (std::set<int>{VertAt(boxes, Vector3(4, 0, 0)), VertAt(boxes, Vector3(4, 0, 4))}));
    EXPECT_NEAR(distance, 0.05f, 1e-5f);
    EXPECT_EQ(Indices(boxes.PickEdgeVerts(Vector3(4.05f, 5.0f, 2.0f), Vector3::Down)), ends);
    EXPECT_TRUE(boxes.PickEdgeVerts(Vector3(20.0f, 5.0f, 20.0f), Vector3::Down).empty());

    // The line, either way along it.
    EXPECT_EQ(boxes.PickTri(Vector3(7.2f, 5.0f, 3.6f), Vector3::Down), 3);
    EXPECT_EQ(boxes.PickTri(Vector3(7.2f, 5.0f, 3.6f), Vector3::Up), 3);
    boxes.mTris[3].mFlags.Set(WalkBoxes::eTriNoPick);
    EXPECT_EQ(boxes.PickTri(Vector3(7.2f, 5.0f, 3.6f), Vector3::Down), -1);
    boxes.mTris[0].mFlags.Set(WalkBoxes::eTriDisabled);
    EXPECT_EQ(boxes.PickTri(Vector3(0.8f, 5.0f, 0.8f), Vector3::Down), -1);
    EXPECT_EQ(boxes.PickTri(Vector3(5.0f, 5.0f, 1.0f), Vector3(1, 0, 0)), -1);
}

TEST(WalkBoxesEditing, MovingSelectedVerticesRebuildsTheTablesAndHonoursTheHeightLock) {
    WalkBoxes boxes = EditingStrip();
    const int far = VertAt(boxes, Vector3(2, 0, 1));
    boxes.mVerts[far].mFlags.Set(WalkBoxes::eVertSplit);
    boxes.SelectVert(far, true);
    boxes.MoveSelectedVerts(Vector3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(boxes.mVerts[far].mPos, Vector3(3.0f, 0.5f, 1.0f));
    EXPECT_FALSE(boxes.mVerts[far].mFlags.Test(WalkBoxes::eVertSplit));
    EXPECT_EQ(boxes.FindTri(Vector3(2.5f, 0.25f, 0.9f)), 3);

    WalkBoxes::smbHeightLocked = true;
    boxes.MoveSelectedVerts(Vector3(-1.0f, 7.0f, 0.0f));
    WalkBoxes::smbHeightLocked = false;
    EXPECT_EQ(boxes.mVerts[far].mPos, Vector3(2.0f, 0.5f, 1.0f));
}

TEST(WalkBoxesEditing, SnappingPutsAMovedVertexOnANearVertexOrEdge) {
    struct Case {
        const char* name;
        Vector3 offset;
        bool snap;
        Vector3 landed;
    };
    // The vertex (2, 0, 1) moved towards the others.
    const Case cases[] = {
        {"no snap", Vector3(-0.97f, 0.0f, 0.0f), false, Vector3(1.03f, 0.0f, 1.0f)},
        {"onto a vertex", Vector3(-0.97f, 0.0f, 0.0f), true, Vector3(1.0f, 0.0f, 1.0f)},
        {"onto an edge", Vector3(-0.97f, 0.0f, -0.5f), true, Vector3(1.0f, 0.0f, 0.5f)},
        {"nothing in reach", Vector3(-0.3f, 0.0f, -0.3f), true, Vector3(1.7f, 0.0f, 0.7f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkBoxes boxes = EditingStrip();
        const int moved = VertAt(boxes, Vector3(2, 0, 1));
        boxes.SelectVert(moved, true);
        boxes.SnapSelectedVerts(c.offset, c.snap);
        EXPECT_NEAR(boxes.mVerts[moved].mPos.x, c.landed.x, 1e-5f);
        EXPECT_NEAR(boxes.mVerts[moved].mPos.z, c.landed.z, 1e-5f);
    }
}

TEST(WalkBoxesEditing, SplitGivesLaterTrianglesTheirOwnCopiesAndWeldJoinsThemAgain) {
    WalkBoxes boxes = EditingStrip();
    const int shared = VertAt(boxes, Vector3(1, 0, 1)); // used by triangles 1, 2 and 3
    boxes.SelectVert(shared, true);
    boxes.SplitSelectedVerts();
    ASSERT_EQ(boxes.mVerts.GetSize(), 8);
    EXPECT_TRUE(boxes.GetTrisUsingVert(shared).size() == 1u && *boxes.GetTrisUsingVert(shared).begin() == 1);
    for (int copy : {6, 7}) {
        EXPECT_EQ(boxes.mVerts[copy].mPos, Vector3(1, 0, 1));
        EXPECT_TRUE(boxes.mVerts[copy].mFlags.Test(WalkBoxes::eVertSplit));
    }
    // The squares no longer share the split corner's edges.
    EXPECT_EQ(boxes.mTris[1].mEdgeInfo[0].mEdgeDest, -1);

    boxes.WeldVerts();
    ASSERT_EQ(boxes.mVerts.GetSize(), 6);
    EXPECT_EQ(Indices(boxes.GetTrisUsingVert(shared)), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(boxes.mTris[1].mEdgeInfo[0].mEdgeDest, 2);
}

TEST(WalkBoxesEditing, DeletingATriangleRenumbersBuddiesAndUnusedVerticesGo) {
    WalkBoxes boxes = EditingStrip();
    boxes.DeleteTri(1);
    ASSERT_EQ(boxes.mTris.GetSize(), 3);
    EXPECT_EQ(boxes.mTris[0].mQuadBuddy, -1);
    EXPECT_EQ(boxes.mTris[1].mQuadBuddy, 2);
    EXPECT_EQ(boxes.mTris[2].mQuadBuddy, 1);
    boxes.DeleteTri(0);
    boxes.DeleteTri(7);
    ASSERT_EQ(boxes.mTris.GetSize(), 2);
    EXPECT_EQ(boxes.mVerts.GetSize(), 6);
    boxes.RemoveUnusedVerts();
    ASSERT_EQ(boxes.mVerts.GetSize(), 4);
    for (const WalkBoxes::Tri& tri : boxes.mTris) {
        for (int corner : tri.mVerts)
            EXPECT_GE(boxes.mVerts[corner].mPos.x, 1.0f);
    }
    EXPECT_EQ(boxes.FindTri(Vector3(1.2f, 0.0f, 0.2f)), 0);
    EXPECT_EQ(boxes.FindTri(Vector3(0.2f, 0.0f, 0.2f)), -1);
}

} // namespace
