#include "motion/WalkBoxes.h"

#include "containers/DCArray.h"
#include "core/math/Quaternion.h"
#include "meta/MetaStream.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/WalkBoxShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(WalkBoxesRecords, DescriptionsListTheStoredMembersInOrder) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(MemberNames(GetMetaClassDescription<WalkBoxes::Edge>()),
              (Names{"mV1", "mV2", "mEdgeDest", "mEdgeDestEdge", "mEdgeDir", "mMaxRadius"}));
    EXPECT_EQ(
        MemberNames(GetMetaClassDescription<WalkBoxes::Tri>()),
        (Names{"mFlags", "mNormal", "mQuadBuddy", "mMaxRadius", "mVerts", "mEdgeInfo", "mVertOffsets", "mVertScales"}));
    EXPECT_EQ(MemberNames(GetMetaClassDescription<WalkBoxes::Vert>()), (Names{"mFlags", "mPos"}));
    EXPECT_EQ(MemberNames(GetMetaClassDescription<WalkBoxes::Quad>()), (Names{"mVerts"}));
    EXPECT_EQ(GetMetaClassDescription<WalkBoxes::Vert>()->mClassSize, 16u);
}

TEST(WalkBoxesRecords, AnEdgeStoresItsSixFieldsButNotItsFlagWord) {
    WalkBoxes::Edge edge;
    edge.mFlags = 0x2;
    edge.mV1 = 1;
    edge.mV2 = 2;
    edge.mEdgeDest = -1;
    edge.mEdgeDestEdge = 3;
    edge.mEdgeDir = 4;
    edge.mMaxRadius = 2.5f;
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(edge);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(1) + LE32(2) + LE32(0xFFFFFFFF) + LE32(3) + LE32(4) + F32(2.5f));

    WalkBoxes::Edge read;
    read.mFlags = 0x2;
    ASSERT_EQ(streams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mFlags, 0x2u);
    EXPECT_EQ(read.mEdgeDest, -1);
    EXPECT_EQ(read.mMaxRadius, 2.5f);
}

TEST(WalkBoxesRecords, ArrayElementsSetWithoutValueTakeTheRecordDefaults) {
    DCArray<WalkBoxes::Tri> tris;
    WalkBoxes::Tri tri;
    tri.mFlags = Flags(0x60);
    tri.mNormal = 5;
    tri.mQuadBuddy = 6;
    tri.mMaxRadius = 100000.0f;
    for (WalkBoxes::Edge& edge : tri.mEdgeInfo)
        edge.mFlags = 0x2;
    tris.AddElement(0, nullptr, &tri, nullptr);
    tris.SetElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(tris.GetSize(), 1);
    EXPECT_EQ(tris[0].mFlags.mFlags, 0u);
    EXPECT_EQ(tris[0].mNormal, -1);
    EXPECT_EQ(tris[0].mQuadBuddy, -1);
    EXPECT_EQ(tris[0].mMaxRadius, 0.0f);
    for (const WalkBoxes::Edge& edge : tris[0].mEdgeInfo)
        EXPECT_EQ(edge.mFlags, 0u);

    DCArray<WalkBoxes::Vert> verts;
    WalkBoxes::Vert vert;
    vert.mFlags = Flags(0x4);
    vert.mPos = Vector3(1.0f, 2.0f, 3.0f);
    verts.AddElement(0, nullptr, &vert, nullptr);
    verts.SetElement(0, nullptr, nullptr, nullptr);
    const unsigned char zero[16] = {};
    EXPECT_EQ(std::memcmp(&verts[0], zero, 16), 0);
}

TEST(WalkBoxesRecords, ATriangleArrayReadsBackWhatItWrote) {
    DCArray<WalkBoxes::Tri> tris;
    WalkBoxes::Tri* tri = tris.AddNewElement();
    tri->mFlags = Flags(0x40);
    tri->mNormal = 2;
    tri->mVerts[1] = 9;
    tri->mEdgeInfo[2].mEdgeDest = 7;
    tri->mEdgeInfo[2].mFlags = 0x2;
    tri->mVertScales[0] = 0.5f;
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(tris);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    DCArray<WalkBoxes::Tri> read;
    ASSERT_EQ(streams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read[0].mFlags.mFlags, 0x40u);
    EXPECT_EQ(read[0].mNormal, 2);
    EXPECT_EQ(read[0].mQuadBuddy, -1);
    EXPECT_EQ(read[0].mVerts[1], 9);
    EXPECT_EQ(read[0].mEdgeInfo[2].mEdgeDest, 7);
    EXPECT_EQ(read[0].mEdgeInfo[2].mFlags, 0u);
    EXPECT_EQ(read[0].mVertScales[0], 0.5f);
}

TEST(WalkBoxesRecords, TypedEntriesMakeTheRecordDefaultsAndCopyTheEdgeFlagWord) {
    MetaClassDescription* triType = GetMetaClassDescription<WalkBoxes::Tri>();
    MetaClassDescription* edgeType = GetMetaClassDescription<WalkBoxes::Edge>();
    auto expectNewTriangle = [](const WalkBoxes::Tri& tri) {
        EXPECT_EQ(tri.mFlags.mFlags, 0u);
        EXPECT_EQ(tri.mNormal, -1);
        EXPECT_EQ(tri.mQuadBuddy, -1);
        EXPECT_EQ(tri.mMaxRadius, 0.0f);
        for (const WalkBoxes::Edge& edge : tri.mEdgeInfo)
            EXPECT_EQ(edge.mFlags, 0u);
    };
    auto* made = static_cast<WalkBoxes::Tri*>(triType->New());
    ASSERT_NE(made, nullptr);
    expectNewTriangle(*made);
    alignas(WalkBoxes::Tri) unsigned char memory[sizeof(WalkBoxes::Tri)];
    std::memset(memory, 0xAB, sizeof(memory));
    triType->Construct(memory);
    expectNewTriangle(*reinterpret_cast<WalkBoxes::Tri*>(memory));

    made->mEdgeInfo[1].mFlags = 0x2;
    made->mEdgeInfo[1].mEdgeDest = 4;
    made->mQuadBuddy = 3;
    triType->CopyConstruct(memory, made);
    const auto* copy = reinterpret_cast<const WalkBoxes::Tri*>(memory);
    EXPECT_EQ(copy->mQuadBuddy, 3);
    EXPECT_EQ(copy->mEdgeInfo[1].mFlags, 0x2u);
    EXPECT_EQ(copy->mEdgeInfo[1].mEdgeDest, 4);
    triType->Delete(made);

    WalkBoxes::Edge edge;
    edge.mFlags = 0x2;
    edge.mMaxRadius = 1.5f;
    alignas(WalkBoxes::Edge) unsigned char edgeMemory[sizeof(WalkBoxes::Edge)];
    std::memset(edgeMemory, 0xAB, sizeof(edgeMemory));
    edgeType->Construct(edgeMemory);
    EXPECT_EQ(reinterpret_cast<const WalkBoxes::Edge*>(edgeMemory)->mFlags, 0u);
    edgeType->CopyConstruct(edgeMemory, &edge);
    EXPECT_EQ(reinterpret_cast<const WalkBoxes::Edge*>(edgeMemory)->mFlags, 0x2u);
    EXPECT_EQ(reinterpret_cast<const WalkBoxes::Edge*>(edgeMemory)->mMaxRadius, 1.5f);
}

// Loading and the tables ----------------------------------------------------------------------

// Writes the walk boxes as a file and reads it back into a new object.
struct WalkBoxFile {
    WalkBoxes mRead;
    ObjectStreams::Read mResult;
};

WalkBoxFile WriteAndLoad(WalkBoxes& boxes, const std::string& name = "room.wbox") {
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(boxes);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    WalkBoxFile file;
    file.mResult = streams.ReadBack(file.mRead, written, name);
    return file;
}

Vector3 ShrinkOffset(const WalkBoxes& boxes, int tri, int corner) {
    const WalkBoxes::Tri& t = boxes.mTris[tri];
    return boxes.mNormals[t.mVertOffsets[corner]] * t.mVertScales[corner];
}

void ExpectWalkBoxNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(WalkBoxesLoad, AQuadLoadsAsTwoTrianglesSharingTheEdgeBC) {
    WalkBoxes boxes = WalkBoxShapes::Grid(1, 1, 1.0f);
    ConsoleRecorder console;
    WalkBoxFile file = WriteAndLoad(boxes);
    ASSERT_EQ(file.mResult.mResult, eMetaOp_Succeed);
    EXPECT_FALSE(console.HasLineContaining("Walk")) << ::testing::PrintToString(console.Lines());
    const WalkBoxes& read = file.mRead;
    EXPECT_EQ(read.mName, String("room.wbox"));
    EXPECT_EQ(read.mQuads.GetSize(), 0);
    ASSERT_EQ(read.mVerts.GetSize(), 4);
    ASSERT_EQ(read.mTris.GetSize(), 2);
    // Grid vertices: a = 0, b = 2 (next row), c = 1, d = 3.
    EXPECT_EQ(read.mTris[0].mVerts[0], 0);
    EXPECT_EQ(read.mTris[0].mVerts[1], 2);
    EXPECT_EQ(read.mTris[0].mVerts[2], 1);
    EXPECT_EQ(read.mTris[1].mVerts[0], 3);
    EXPECT_EQ(read.mTris[1].mVerts[1], 1);
    EXPECT_EQ(read.mTris[1].mVerts[2], 2);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        const WalkBoxes::Tri& tri = read.mTris[t];
        ExpectWalkBoxNear(read.mNormals[tri.mNormal], Vector3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(tri.mMaxRadius, 100000.0f);
        EXPECT_EQ(tri.mFlags.mFlags, 0u);
        for (int e = 0; e < 3; ++e) {
            const WalkBoxes::Edge& edge = tri.mEdgeInfo[e];
            EXPECT_EQ(edge.mV1, tri.mVerts[e]);
            EXPECT_EQ(edge.mV2, tri.mVerts[(e + 1) % 3]);
            // Edge 1 of both runs between b and c.
            EXPECT_EQ(edge.mEdgeDest, e == 1 ? 1 - t : -1);
            EXPECT_EQ(edge.mFlags, e == 1 ? WalkBoxes::eEdgeHasNeighbour : 0u);
            if (e == 1) {
                EXPECT_EQ(edge.mEdgeDestEdge, 1);
            }
            const Vector3 along = read.mVerts[edge.mV2].mPos - read.mVerts[edge.mV1].mPos;
            ExpectWalkBoxNear(read.mNormals[edge.mEdgeDir], along / Length(along));
        }
    }

    // Writing converts the quads of the object written too, after writing them as they were.
    EXPECT_EQ(boxes.mQuads.GetSize(), 0);
    EXPECT_EQ(boxes.mTris.GetSize(), 2);
}

TEST(WalkBoxesLoad, OneBuildAfterAllQuadsGivesTheTablesOfABuildPerTriangle) {
    WalkBoxes grid = WalkBoxShapes::Grid(3, 2, 0.5f, Vector3(-1.0f, 0.0f, 2.0f), 0.25f);
    // As the file's quads would load with a table build per added triangle.
    WalkBoxes perTriangle;
    perTriangle.mVerts = grid.mVerts;
    for (const WalkBoxes::Quad& quad : grid.mQuads) {
        const auto pos = [&](int corner) { return grid.mVerts[quad.mVerts[corner]].mPos; };
        perTriangle.AddTri(pos(0), pos(1), pos(2), false);
        perTriangle.AddTri(pos(3), pos(2), pos(1), false);
    }
    WalkBoxFile file = WriteAndLoad(grid);
    ASSERT_EQ(file.mResult.mResult, eMetaOp_Succeed);
    const WalkBoxes& read = file.mRead;
    ASSERT_EQ(read.mTris.GetSize(), perTriangle.mTris.GetSize());
    ASSERT_EQ(read.mVerts.GetSize(), perTriangle.mVerts.GetSize());
    ASSERT_EQ(read.mNormals.GetSize(), perTriangle.mNormals.GetSize());
    for (int n = 0; n < read.mNormals.GetSize(); ++n)
        EXPECT_EQ(read.mNormals[n], perTriangle.mNormals[n]) << n;
    for (int t = 0; t < read.mTris.GetSize(); ++t) {
        SCOPED_TRACE(t);
        const WalkBoxes::Tri& a = read.mTris[t];
        const WalkBoxes::Tri& b = perTriangle.mTris[t];
        EXPECT_EQ(a.mFlags, b.mFlags);
        EXPECT_EQ(a.mNormal, b.mNormal);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a.mVerts[i], b.mVerts[i]);
            EXPECT_EQ(a.mVertOffsets[i], b.mVertOffsets[i]);
            EXPECT_EQ(a.mVertScales[i], b.mVertScales[i]);
            EXPECT_EQ(a.mEdgeInfo[i].mFlags, b.mEdgeInfo[i].mFlags);
            EXPECT_EQ(a.mEdgeInfo[i].mEdgeDest, b.mEdgeInfo[i].mEdgeDest);
            EXPECT_EQ(a.mEdgeInfo[i].mEdgeDestEdge, b.mEdgeInfo[i].mEdgeDestEdge);
            EXPECT_EQ(a.mEdgeInfo[i].mEdgeDir, b.mEdgeInfo[i].mEdgeDir);
        }
    }
}

TEST(WalkBoxesLoad, TrianglesSharingAnEdgeInOppositeOrderAreNeighboursWithMatchingEdges) {
    WalkBoxes boxes;
    // Edge 2 of the first (c -> a) is edge 0 of the second (a -> c).
    boxes.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), false);
    boxes.AddTri(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0.5f, 0, -1), false);
    EXPECT_EQ(boxes.mTris[0].mEdgeInfo[2].mEdgeDest, 1);
    EXPECT_EQ(boxes.mTris[0].mEdgeInfo[2].mEdgeDestEdge, 0);
    EXPECT_EQ(boxes.mTris[1].mEdgeInfo[0].mEdgeDest, 0);
    EXPECT_EQ(boxes.mTris[1].mEdgeInfo[0].mEdgeDestEdge, 2);
    EXPECT_EQ(boxes.mTris[1].mEdgeInfo[1].mEdgeDest, -1);
}

TEST(WalkBoxesLoad, ARightAngledCornerShrinksAlongItsBisectorKeepingBothEdgesRAway) {
    WalkBoxes boxes;
    boxes.AddTri(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), false);
    const WalkBoxes::Tri& tri = boxes.mTris[0];
    EXPECT_NEAR(tri.mVertScales[0], 1.0f / std::sin(3.14159265f / 4.0f), 1e-5f);
    // At radius r the corner lies at (r, 0, r): r from both edges.
    ExpectWalkBoxNear(ShrinkOffset(boxes, 0, 0) * 0.1f, Vector3(0.1f, 0.0f, 0.1f));
}

TEST(WalkBoxesLoad, CornersOnTheInnerEdgeOfASquareMoveToTheShrunkBoundaryCorner) {
    WalkBoxes square = WalkBoxShapes::Grid(1, 1, 1.0f);
    WalkBoxFile file = WriteAndLoad(square);
    const WalkBoxes& read = file.mRead;
    ASSERT_EQ(read.mTris.GetSize(), 2);
    // b = (0, 0, 1) is corner 1 of the first and corner 2 of the second; c = (1, 0, 0) corner 2
    // and corner 1. Both triangles move each to where the boundary lines shrunk by r meet.
    ExpectWalkBoxNear(ShrinkOffset(read, 0, 1), Vector3(1.0f, 0.0f, -1.0f));
    ExpectWalkBoxNear(ShrinkOffset(read, 1, 2), Vector3(1.0f, 0.0f, -1.0f));
    ExpectWalkBoxNear(ShrinkOffset(read, 0, 2), Vector3(-1.0f, 0.0f, 1.0f));
    ExpectWalkBoxNear(ShrinkOffset(read, 1, 1), Vector3(-1.0f, 0.0f, 1.0f));
    // The outer corners keep their bisectors.
    ExpectWalkBoxNear(ShrinkOffset(read, 0, 0), Vector3(1.0f, 0.0f, 1.0f));
    ExpectWalkBoxNear(ShrinkOffset(read, 1, 0), Vector3(-1.0f, 0.0f, -1.0f));

    // So a walker of radius 0.2 may stand on the diagonal but not 0.15 from the boundary.
    auto standsOn = [&](const Vector3& p) { return read.IsPointInTri(0, p, 0.2f) || read.IsPointInTri(1, p, 0.2f); };
    EXPECT_TRUE(standsOn(Vector3(0.5f, 0.0f, 0.5f)));
    EXPECT_TRUE(standsOn(Vector3(0.25f, 0.0f, 0.75f)));
    EXPECT_FALSE(standsOn(Vector3(0.15f, 0.0f, 0.5f)));
    EXPECT_FALSE(standsOn(Vector3(0.5f, 0.0f, 0.9f)));
}

TEST(WalkBoxesLoad, DegenerateTrianglesAreReportedFlaggedAndNeverFound) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vector3 a, b, c;
        bool bad;
    };
    const Case cases[] = {
        {"a proper triangle", Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), false},
        // Directions to b and c 0.25 degrees apart: dot 0.9999905.
        {"first two edges nearly parallel", Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0.00436f, 0, 1), true},
        {"corner a between b and c", Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1), true},
        {"two corners on one place", Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), true},
        {"a corner that is no number", Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(nan, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkBoxes boxes;
        boxes.AddTri(Vector3(5, 0, 5), Vector3(5, 0, 6), Vector3(6, 0, 5), true);
        ConsoleRecorder console;
        boxes.AddTri(c.a, c.b, c.c, true);
        EXPECT_EQ(boxes.mTris[1].mFlags.Test(WalkBoxes::eTriBad), c.bad);
        EXPECT_EQ(console.HasLine(ConsoleLevel::kMessage, "Walkboxes have bad triangle (#1)\n"), c.bad);
        EXPECT_EQ(console.Lines().size(), c.bad ? 1u : 0u);
        EXPECT_FALSE(boxes.mTris[0].mFlags.Test(WalkBoxes::eTriBad));
        const Vector3 inside = c.a * 0.5f + c.b * 0.25f + c.c * 0.25f;
        for (const Vector3& p : {c.a, inside, Vector3(0, 0, 0.5f), Vector3(3, 0, 3)})
            EXPECT_EQ(boxes.FindTri(p) == 1, !c.bad && boxes.IsPointInTri(1, p, 0.0f));
        if (c.bad) {
            EXPECT_FALSE(boxes.IsPointInTri(1, c.a, 5.0f));
            Vector3 untouched(7, 7, 7);
            EXPECT_FALSE(boxes.IsPointInTri(1, c.a, 0.0f, &untouched));
            EXPECT_EQ(untouched, Vector3(7, 7, 7));
        }
    }
}

TEST(WalkBoxesEnabling, DisablingABoxSetsOnlyTheDisabledFlagOnOverlappingTriangles) {
    WalkBoxes boxes = WalkBoxShapes::Grid(4, 1, 1.0f);
    WalkBoxFile file = WriteAndLoad(boxes);
    WalkBoxes& grid = file.mRead;
    ASSERT_EQ(grid.mTris.GetSize(), 8);
    grid.mTris[7].mFlags.Set(WalkBoxes::eTriSelected);
    std::vector<std::uint32_t> before;
    for (const WalkBoxes::Tri& tri : grid.mTris)
        before.push_back(tri.mFlags.mFlags);

    // A box 0.2 wide in its own frame, turned a quarter about Y and placed at x = 2.5: the
    // world strip x in [2.4, 2.6] overlaps only the cell from x = 2 to 3 (triangles 4 and 5).
    const BoundingBox box(Vector3(-0.5f, -1.0f, -0.1f), Vector3(0.5f, 1.0f, 0.1f));
    const float half = std::sqrt(0.5f);
    const Transform frame(Quaternion(0.0f, half, 0.0f, half), Vector3(2.5f, 0.0f, 0.5f));
    grid.SetTrisEnabledInBox(box, frame, false);
    for (int t = 0; t < grid.mTris.GetSize(); ++t) {
        SCOPED_TRACE(t);
        const bool overlaps = t == 4 || t == 5;
        EXPECT_EQ(grid.mTris[t].mFlags.mFlags, before[static_cast<std::size_t>(t)] | (overlaps ? 0x20u : 0u));
    }
    // Disabled triangles are still found; they are only not walkable.
    EXPECT_EQ(grid.FindTri(Vector3(2.2f, 0.0f, 0.2f)), 4);

    grid.SetTrisEnabledInBox(box, frame, true);
    for (int t = 0; t < grid.mTris.GetSize(); ++t)
        EXPECT_EQ(grid.mTris[t].mFlags.mFlags, before[static_cast<std::size_t>(t)]);
    grid.SetTrisEnabledInBox(BoundingBox(Vector3(-10, -10, -10), Vector3(10, 10, 10)), Transform(), false);
    grid.EnableAllTris();
    for (int t = 0; t < grid.mTris.GetSize(); ++t)
        EXPECT_EQ(grid.mTris[t].mFlags.mFlags, before[static_cast<std::size_t>(t)]);
}

// Hostile files ---------------------------------------------------------------------------------

TEST(WalkBoxesLoad, RecordsNamingMissingVerticesAreDroppedWithALineAndTheReadFails) {
    struct Case {
        const char* name;
        int triCorner;  // put into corner 1 of triangle 0, or kKeep
        int quadCorner; // put into corner 3 of quad 0, or kKeep
        int quadBuddy;  // of triangle 1
        const char* line;
        int tris;       // after loading
        int buddies[2]; // of the first two triangles after loading
    };
    constexpr int kKeep = 0x7FFF;
    const Case cases[] = {
        {"a corner past the last vertex",
         6,
         kKeep,
         0,
         "Walk boxes \"bad.wbox\": triangle 0 names vertex 6 of 6; the triangle is dropped.",
         3,
         {-1, -1}},
        {"a negative corner",
         -1,
         kKeep,
         -1,
         "Walk boxes \"bad.wbox\": triangle 0 names vertex -1 of 6; the triangle is dropped.",
         3,
         {-1, -1}},
        {"a quad corner past the last vertex",
         kKeep,
         1000,
         0,
         "Walk boxes \"bad.wbox\": quad 0 names vertex 1000 of 6; the quad is dropped.",
         2,
         {1, 0}},
        {"a quad buddy past the last triangle", kKeep, kKeep, 99, nullptr, 4, {1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two triangles of their own and a quad on six vertices, written as they stand.
        WalkBoxes boxes = WalkBoxShapes::Grid(2, 1, 1.0f);
        boxes.mQuads.RemoveElement(1);
        for (int t = 0; t < 2; ++t) {
            WalkBoxes::Tri* tri = boxes.mTris.AddNewElement();
            tri->mVerts[0] = 1;
            tri->mVerts[1] = 4;
            tri->mVerts[2] = 2;
        }
        boxes.mTris[1].mVerts[0] = 5;
        if (c.triCorner != kKeep)
            boxes.mTris[0].mVerts[1] = c.triCorner;
        if (c.quadCorner != kKeep)
            boxes.mQuads[0].mVerts[3] = c.quadCorner;
        boxes.mTris[0].mQuadBuddy = 1;
        boxes.mTris[1].mQuadBuddy = c.quadBuddy;

        ObjectStreams streams;
        ConsoleRecorder console;
        const ObjectStreams::Written written = streams.Write(boxes);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);
        console.Clear();
        WalkBoxes read;
        const ObjectStreams::Read result = streams.ReadBack(read, written, "bad.wbox");
        EXPECT_EQ(result.mResult, c.line != nullptr ? eMetaOp_Fail : eMetaOp_Succeed);
        if (c.line != nullptr) {
            EXPECT_TRUE(console.HasLine(ConsoleLevel::kMessage, c.line)) << ::testing::PrintToString(console.Lines());
        }
        ASSERT_EQ(read.mTris.GetSize(), c.tris);
        EXPECT_EQ(read.mTris[0].mQuadBuddy, c.buddies[0]);
        EXPECT_EQ(read.mTris[1].mQuadBuddy, c.buddies[1]);
        EXPECT_EQ(read.mQuads.GetSize(), 0);
        for (const WalkBoxes::Tri& tri : read.mTris) {
            for (int corner : tri.mVerts)
                EXPECT_TRUE(corner >= 0 && corner < read.mVerts.GetSize());
        }
    }
}

TEST(WalkBoxesLoad, ACutShortFileFailsAndLeavesNoTriangles) {
    WalkBoxes boxes = WalkBoxShapes::Grid(2, 2, 1.0f);
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(boxes);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    for (std::size_t cut : {written.mFile.mBody.size() - 3, written.mFile.mBody.size() / 2, std::size_t{6}}) {
        SCOPED_TRACE(cut);
        ConsoleRecorder console;
        WalkBoxes read;
        const ObjectStreams::Read result =
            streams.ReadInto(read, written.mFile.mBody.substr(0, cut), written.mFile.mClasses, "cut.wbox");
        EXPECT_EQ(result.mResult, eMetaOp_Fail);
        EXPECT_NE(result.mErrorFlags, 0u);
        EXPECT_TRUE(console.HasLine(ConsoleLevel::kMessage, "Walk boxes \"cut.wbox\" are damaged; they are not read."));
        EXPECT_EQ(read.mTris.GetSize(), 0);
        EXPECT_EQ(read.mVerts.GetSize(), 0);
        EXPECT_EQ(read.FindTri(Vector3(0.5f, 0.0f, 0.5f)), -1);
    }
}

TEST(WalkBoxesLoad, TheSetNameOperationNamesTheResource) {
    WalkBoxes boxes;
    String name("yard.wbox");
    EXPECT_EQ(
        Meta::PerformOperation(&boxes, GetMetaClassDescription<WalkBoxes>(), nullptr, eMetaOpSetObjectName, &name),
        eMetaOp_Succeed);
    EXPECT_EQ(boxes.mName, name);
    EXPECT_STREQ(GetMetaClassDescription<WalkBoxes>()->mpExt, "wbox");
}

} // namespace
