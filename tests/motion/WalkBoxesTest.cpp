#include "motion/WalkBoxes.h"

#include "containers/DCArray.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstring>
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

} // namespace
