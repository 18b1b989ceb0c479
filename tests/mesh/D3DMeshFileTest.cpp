// The mesh file: its stored form, what reading rebuilds, and damaged files.
#include "mesh/D3DMesh.h"

#include "resources/Handle.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MeshBuilder.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using MeshBuilder::AddSet;
using MeshBuilder::MeshFileBits;
using MeshBuilder::MeshFileHeader;
using MeshBuilder::MeshFileLE16;
using MeshBuilder::SetIndices;
using MeshBuilder::SetStream;

constexpr float kMeshFileHalfPi = 1.5707964f;
constexpr char kMeshFileSphereWarning[] = "WARNING!!! Creating Bounding sphere in Non-Tool build";

D3DMesh MeshFileTriangle(std::int32_t format = Z4IndexBuffer::kFormat16) {
    return MeshBuilder::OneTriangle(format);
}

std::vector<float> MeshFileAngles(const D3DMesh& mesh) {
    std::vector<float> angles;
    mesh.GenerateSmoothNormals(*mesh.mpPositionBuffer, *mesh.mpIndexBuffer, angles);
    return angles;
}

std::vector<float> MeshFileFloats(const Z4VertexBuffer& buffer) {
    std::vector<float> values(buffer.mData.size() / 4);
    std::memcpy(values.data(), buffer.mData.data(), values.size() * 4);
    return values;
}

// Every stream and record, with a version and presence bits for the writer to replace.
D3DMesh MeshFileFull() {
    D3DMesh mesh = MeshBuilder::EveryStream("full");
    mesh.mVersion = 7;
    mesh.mFlags = Flags(D3DMesh::kRigidBones | 0x40 | 0x1);
    return mesh;
}

TEST(D3DMeshFile, AMeshBuiltInCodeWritesReadsAndWritesAgainByteForByte) {
    ConsoleRecorder console;
    ObjectStreams streams;
    D3DMesh mesh = MeshFileFull();
    const ObjectStreams::Written first = streams.Write(mesh, "full.d3dmesh");
    ASSERT_EQ(first.mResult, eMetaOp_Succeed);
    ASSERT_TRUE(mesh.mTriangleSets[0].mbHasOctree);
    EXPECT_EQ(mesh.mVersion, 1);
    EXPECT_EQ(mesh.mFlags.mFlags, D3DMesh::kRigidBones | 0xFFFu);

    D3DMesh read;
    const ObjectStreams::Read back = streams.ReadBack(read, first, "full.d3dmesh");
    ASSERT_EQ(back.mResult, eMetaOp_Succeed);
    EXPECT_EQ(back.mErrorFlags, 0u);
    EXPECT_EQ(back.mConsumed, first.mFile.mBody.size());
    const ObjectStreams::Written second = streams.Write(read, "again.d3dmesh");
    ASSERT_EQ(second.mResult, eMetaOp_Succeed);
    EXPECT_EQ(second.mFile.mBody, first.mFile.mBody);
    EXPECT_EQ(second.mFile.mClasses, first.mFile.mClasses);

    EXPECT_EQ(read.mVersion, 1);
    ASSERT_TRUE(read.mTriangleSets[0].mpOctree);
    EXPECT_EQ(read.mTriangleSets[0].mpOctree->GetNumIndexBuffers(), 1);
    D3DMesh rigid = MeshFileFull();
    rigid.mbDeformable = false;
    D3DMesh deformed;
    ASSERT_EQ(streams.ReadBack(deformed, streams.Write(rigid)).mResult, eMetaOp_Succeed);
    EXPECT_TRUE(deformed.mbDeformable) << "blend weights make a mesh deformable";
    EXPECT_EQ(MeshFileFloats(*read.mpPositionBuffer), MeshFileFloats(*mesh.mpPositionBuffer));
    EXPECT_EQ(MeshFileFloats(*read.mpVertexAlphaBuffer), MeshFileFloats(*mesh.mpVertexAlphaBuffer));
    ASSERT_TRUE(read.GetAnimatedVertexRestPositions());
    EXPECT_EQ(read.GetAnimatedVertexRestPositions()->GetVector(1), Vector3(0.5f, 0.5f, -0.5f));
    ASSERT_TRUE(read.GetAnimatedVertexRestNormals());
    EXPECT_EQ(read.GetAnimatedVertexRestNormals()->GetVector(0), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(read.mTriangleSets[0].GetPassEffectIndex(0), 18) << "effects are chosen on reading";
    EXPECT_FALSE(console.HasLineContaining("D3DMesh")) << "no stream or set was refused";
    EXPECT_FALSE(console.HasLineContaining("WARNING")) << "no sphere was missing";
}

TEST(D3DMeshFile, ReadingGivesEveryStreamItsKindAndVertexLayout) {
    ObjectStreams streams;
    D3DMesh mesh = MeshFileFull();
    for (Z4VertexBuffer* stream :
         {mesh.mpPositionBuffer.get(), mesh.mpUV2Buffer.get(), mesh.mpSmoothNormalBuffer.get()})
        stream->mType = 0;
    const ObjectStreams::Written written = streams.Write(mesh);
    D3DMesh read;
    ASSERT_EQ(streams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    struct Case {
        const char* name;
        const Z4VertexBuffer* stream;
        std::int32_t type;
        int slot; // -1: none
        std::int32_t components;
        std::int32_t componentType;
    };
    const Case cases[] = {
        {"positions", read.mpPositionBuffer.get(), 1, 0, 3, 1},
        {"normals", read.mpNormalBuffer.get(), 2, 2, 3, 1},
        {"smoothed normals", read.mpSmoothNormalBuffer.get(), 2, 8, 3, 1},
        {"tangents", read.mpTangentBuffer.get(), 2, 7, 3, 1},
        {"blend weights", read.mpBlendWeightBuffer.get(), 4, 3, 3, 1},
        {"blend indices", read.mpBlendIndexBuffer.get(), 5, 4, 4, 3},
        {"first coordinates", read.mpUV0Buffer.get(), 3, 1, 2, 1},
        {"second coordinates", read.mpUV1Buffer.get(), 3, 9, 2, 1},
        {"third coordinates", read.mpUV2Buffer.get(), 3, -1, 0, 0},
        {"fourth coordinates", read.mpUV3Buffer.get(), 3, -1, 0, 0},
        {"vertex alpha", read.mpVertexAlphaBuffer.get(), 6, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.stream, nullptr);
        EXPECT_EQ(c.stream->mType, c.type);
        int slots = 0;
        for (int slot = 0; slot < Z4VertexBuffer::kAttributeSlots; ++slot) {
            const Z4VertexBuffer::Attribute& attribute = c.stream->mAttributes[static_cast<std::size_t>(slot)];
            if (attribute.mComponents == 0)
                continue;
            ++slots;
            EXPECT_EQ(slot, c.slot);
            EXPECT_EQ(attribute.mComponents, c.components);
            EXPECT_EQ(attribute.mComponentType, c.componentType);
        }
        EXPECT_EQ(slots, c.slot < 0 ? 0 : 1);
    }
}

TEST(D3DMeshFile, ThePositionRangeCoversTheBoxAndAtLeastMinusToPlusAHalf) {
    struct Case {
        Vector3 min;
        Vector3 max;
        float rangeMin;
        float rangeMax;
    };
    const Case cases[] = {
        {Vector3(-0.1f, -0.2f, -0.3f), Vector3(0.1f, 0.2f, 0.3f), -0.5f, 0.5f},
        {Vector3(-3, -3, -3), Vector3(7, 7, 7), -3.0f, 7.0f},
        {Vector3(-0.2f, -4, 0.1f), Vector3(0.3f, 0.4f, 2.5f), -4.0f, 2.5f},
    };
    ObjectStreams streams;
    for (const Case& c : cases) {
        D3DMesh mesh;
        mesh.mBoundingBox.mMin = c.min;
        mesh.mBoundingBox.mMax = c.max;
        D3DMesh read;
        ASSERT_EQ(streams.ReadBack(read, streams.Write(mesh)).mResult, eMetaOp_Succeed);
        EXPECT_EQ(read.mPositionRangeMin, c.rangeMin);
        EXPECT_EQ(read.mPositionRangeMax, c.rangeMax);
    }
}

TEST(D3DMeshFile, GatedStreamsWithoutTheirSupportCarryNoDataAndAreSkipped) {
    ConsoleRecorder console;
    ObjectStreams streams;
    struct Case {
        const char* name;
        bool smoothNormals;
    };
    for (const Case c : {Case{"the smoothed normals follow", true}, Case{"the body ends", false}}) {
        SCOPED_TRACE(c.name);
        D3DMesh mesh = MeshFileTriangle();
        mesh.CreateVertexAlphaBuffer();
        mesh.mbVertexAlphaSupport = false;
        mesh.mbMeshHasSmoothNormalsSupport = c.smoothNormals;
        if (c.smoothNormals)
            SetStream(mesh.mpSmoothNormalBuffer, 2, 3, {0, 1, 0, 0, 1, 0, 0, 1, 0});
        const ObjectStreams::Written written = streams.Write(mesh);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);
        EXPECT_EQ(mesh.mFlags.mFlags & D3DMesh::kHasVertexAlpha, D3DMesh::kHasVertexAlpha);

        D3DMesh read;
        const ObjectStreams::Read back = streams.ReadBack(read, written);
        ASSERT_EQ(back.mResult, eMetaOp_Succeed);
        EXPECT_EQ(back.mConsumed, written.mFile.mBody.size());
        EXPECT_FALSE(read.mpVertexAlphaBuffer);
        EXPECT_EQ(read.mpSmoothNormalBuffer.get() != nullptr, c.smoothNormals);
        if (c.smoothNormals) {
            EXPECT_EQ(MeshFileFloats(*read.mpSmoothNormalBuffer), (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1, 0}));
        }
    }
    // A mask bit whose gate is shut never leads to a stream read.
    D3DMesh smoothWithoutSupport = MeshFileTriangle();
    SetStream(smoothWithoutSupport.mpSmoothNormalBuffer, 2, 3, {0, 1, 0});
    D3DMesh read;
    const ObjectStreams::Written written = streams.Write(smoothWithoutSupport);
    EXPECT_EQ(streams.ReadBack(read, written).mConsumed, written.mFile.mBody.size());
    EXPECT_FALSE(read.mpSmoothNormalBuffer);
}

TEST(D3DMeshFile, CompressedStreamsAreWrittenRawWithTheirFlagCleared) {
    ObjectStreams streams;
    D3DMesh mesh = MeshFileTriangle();
    mesh.mpPositionBuffer->mFlags = Z4VertexBuffer::kFlagCompressed;
    mesh.mpIndexBuffer->mFlags = Z4IndexBuffer::kFlagCompressed;
    const ObjectStreams::Written written = streams.Write(mesh);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // The index header and data, then the position header and data, end the body.
    const std::string tail = "0" + LE32(101) + LE32(3) + LE32(0) + MeshFileLE16(0) + MeshFileLE16(1) + MeshFileLE16(2) +
                             MeshFileHeader(3, 12, 1, 0) + F32s({0, 0, 0, 1, 0, 0, 0, 0, 1});
    ASSERT_GE(written.mFile.mBody.size(), tail.size());
    EXPECT_EQ(written.mFile.mBody.substr(written.mFile.mBody.size() - tail.size()), tail);
    D3DMesh read;
    ASSERT_EQ(streams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(MeshFileFloats(*read.mpPositionBuffer), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(D3DMeshFile, AStreamLargerThanAnyBufferIsNotWritten) {
    ConsoleRecorder console;
    ObjectStreams streams;
    D3DMesh mesh = MeshFileTriangle();
    mesh.mpPositionBuffer->mNumVerts = 0x7FFFFFFF;
    EXPECT_EQ(streams.Write(mesh).mResult, eMetaOp_Fail);
    EXPECT_TRUE(console.HasLineContaining("a stream of 25769803764 bytes cannot be written."));
}

TEST(D3DMeshFile, CompressedNormalsAndTangentsArePredictedFromTheGeometry) {
    struct Case {
        const char* name;
        ClonedPtr<Z4VertexBuffer> D3DMesh::*stream;
        Vector3 predicted; // vertices 1 and 2: their reference unchanged
    };
    const Case cases[] = {
        {"normals from the smoothed face normals", &D3DMesh::mpNormalBuffer, Vector3(0, -1, 0)},
        {"tangents from the texture's u axis", &D3DMesh::mpTangentBuffer, Vector3(1, 0, 0)},
    };
    ObjectStreams streams;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DMesh mesh = MeshFileTriangle();
        if (c.stream == &D3DMesh::mpTangentBuffer) {
            SetStream(mesh.mpNormalBuffer, 2, 3, {0, -1, 0, 0, -1, 0, 0, -1, 0});
            SetStream(mesh.mpUV0Buffer, 3, 2, {0, 0, 1, 0, 0, 1});
        }
        SetStream(mesh.*c.stream, 2, 3, {});
        const ObjectStreams::Written written = streams.Write(mesh);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);
        // The empty stream's header ends the body: replace it by a compressed one whose vertex 0
        // comes from the header's angles (0, 0) and vertices 1 and 2 take their reference
        // angles unchanged.
        MeshFileBits bits;
        bits.Put(0, 1).Float(1.0f).Put(2, 2).Put(0, 1).Put(0, 1);
        const std::string block = MeshFileHeader(3, 12, 2, 1) + Bytes({0, 0, 0, 2}) + F32s({0, 0, 0, 0}) + bits.Block();
        const std::string body = written.mFile.mBody.substr(0, written.mFile.mBody.size() - 16) + block;

        D3DMesh read;
        ASSERT_EQ(streams.ReadInto(read, body, written.mFile.mClasses).mResult, eMetaOp_Succeed);
        const std::vector<float> decoded = MeshFileFloats(*(read.*c.stream));
        ASSERT_EQ(decoded.size(), 9u);
        EXPECT_EQ(decoded[2], 1.0f);
        for (int v = 1; v < 3; ++v) {
            SCOPED_TRACE(v);
            EXPECT_NEAR(decoded[3 * v + 0], c.predicted.x, 1e-6f);
            EXPECT_NEAR(decoded[3 * v + 1], c.predicted.y, 1e-6f);
            EXPECT_NEAR(decoded[3 * v + 2], c.predicted.z, 1e-6f);
        }
    }
}

TEST(D3DMeshFile, SmoothNormalsAverageTheFaceNormalsOfEachVertexAsAngles) {
    struct Case {
        const char* name;
        std::function<D3DMesh()> make;
        std::vector<float> angles;
    };
    const Case cases[] = {
        {"one triangle",
         [] { return MeshFileTriangle(); },
         {-kMeshFileHalfPi, kMeshFileHalfPi, -kMeshFileHalfPi, kMeshFileHalfPi, -kMeshFileHalfPi, kMeshFileHalfPi}},
        {"32-bit indices",
         [] { return MeshFileTriangle(Z4IndexBuffer::kFormat32); },
         {-kMeshFileHalfPi, kMeshFileHalfPi, -kMeshFileHalfPi, kMeshFileHalfPi, -kMeshFileHalfPi, kMeshFileHalfPi}},
        {"unused vertices copy the previous one, the first gets zeros",
         [] {
             D3DMesh mesh;
             SetStream(mesh.mpPositionBuffer, 1, 3, {9, 9, 9, 0, 0, 0, 1, 0, 0, 0, 0, 1, 9, 9, 9});
             SetIndices(mesh, {1, 2, 3});
             AddSet(mesh, 0, 1, BoundingBox(), Sphere());
             return mesh;
         },
         {0, 0, -kMeshFileHalfPi, kMeshFileHalfPi, -kMeshFileHalfPi, kMeshFileHalfPi, -kMeshFileHalfPi, kMeshFileHalfPi,
          -kMeshFileHalfPi, kMeshFileHalfPi}},
        {"two faces at a right angle share an edge",
         [] {
             D3DMesh mesh;
             SetStream(mesh.mpPositionBuffer, 1, 3, {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0});
             SetIndices(mesh, {0, 1, 2, 0, 3, 1});
             AddSet(mesh, 0, 2, BoundingBox(), Sphere());
             return mesh;
         },
         // Shared vertices average (0,-1,0) and (0,0,-1); vertex 2 and 3 keep their face's.
         {-kMeshFileHalfPi, 2.3561945f, -kMeshFileHalfPi, 2.3561945f, -kMeshFileHalfPi, kMeshFileHalfPi, 0,
          3.1415927f}},
        {"a set reaching past the indices is left out",
         [] {
             D3DMesh mesh = MeshFileTriangle();
             mesh.mTriangleSets[0].mNumPrimitives = 2;
             return mesh;
         },
         {0, 0, 0, 0, 0, 0}},
        {"a set naming a vertex past the last is left out",
         [] {
             D3DMesh mesh = MeshFileTriangle(Z4IndexBuffer::kFormat32);
             SetIndices(mesh, {0, 1, 70000}, Z4IndexBuffer::kFormat32);
             return mesh;
         },
         {0, 0, 0, 0, 0, 0}},
        {"a negative start is left out",
         [] {
             D3DMesh mesh = MeshFileTriangle();
             mesh.mTriangleSets[0].mStartIndex = -3;
             return mesh;
         },
         {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> angles = MeshFileAngles(c.make());
        ASSERT_EQ(angles.size(), c.angles.size());
        for (std::size_t i = 0; i < angles.size(); ++i)
            EXPECT_NEAR(angles[i], c.angles[i], 1e-6f) << i;
    }
}

TEST(D3DMeshFile, TangentsFollowTheTextureUAxisAcrossTheNormal) {
    D3DMesh mesh = MeshFileTriangle();
    SetStream(mesh.mpNormalBuffer, 2, 3, {0, -1, 0, 0, -1, 0, 0, -1, 0});
    SetStream(mesh.mpUV0Buffer, 3, 2, {0, 0, 1, 0, 0, 1});
    std::vector<float> angles;
    mesh.GenerateTangents(mesh.mpPositionBuffer.get(), mesh.mpNormalBuffer.get(), mesh.mpUV0Buffer.get(),
                          *mesh.mpIndexBuffer, angles);
    EXPECT_EQ(angles, (std::vector<float>{0, kMeshFileHalfPi, 0, kMeshFileHalfPi, 0, kMeshFileHalfPi}));

    // A normal along the tangent leaves nothing: the angles of the zero vector.
    SetStream(mesh.mpNormalBuffer, 2, 3, {1, 0, 0, 1, 0, 0, 1, 0, 0});
    mesh.GenerateTangents(mesh.mpPositionBuffer.get(), mesh.mpNormalBuffer.get(), mesh.mpUV0Buffer.get(),
                          *mesh.mpIndexBuffer, angles);
    EXPECT_EQ(angles, (std::vector<float>{0, kMeshFileHalfPi, 0, kMeshFileHalfPi, 0, kMeshFileHalfPi}));

    // Without coordinates nothing is generated.
    mesh.GenerateTangents(mesh.mpPositionBuffer.get(), mesh.mpNormalBuffer.get(), nullptr, *mesh.mpIndexBuffer, angles);
    EXPECT_EQ(angles, (std::vector<float>(6, 0.0f)));
}

TEST(D3DMeshFile, MissingBoundingSpheresAreBuiltWithAWarning) {
    ConsoleRecorder console;
    // A box that is not all zero: only the set of radius 0 gets a sphere, from its own box.
    D3DMesh mesh = MeshFileTriangle();
    mesh.mBoundingBox.mMax = Vector3(1, 0, 1);
    AddSet(mesh, 0, 1, BoundingBox(), Sphere(Vector3(), 0.0f)).mBoundingBox.mMax = Vector3(2, 2, 2);
    mesh.ComputeBoundingSpheres();
    EXPECT_EQ(mesh.mTriangleSets[0].mBoundingSphere.mRadius, 1.0f);
    EXPECT_EQ(mesh.mTriangleSets[1].mBoundingSphere.mCenter, Vector3(1, 1, 1));
    EXPECT_FLOAT_EQ(mesh.mTriangleSets[1].mBoundingSphere.mRadius, std::sqrt(3.0f));
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(console.Lines()[0].text, kMeshFileSphereWarning);

    // An all-zero box: every non-empty set in range is measured from its vertices.
    console.Clear();
    D3DMesh zero = MeshFileTriangle();
    SetStream(zero.mpPositionBuffer, 1, 3, {0, 0, 0, 2, 0, 0, 0, 0, 2, 4, 4, 4});
    SetIndices(zero, {0, 1, 2, 1, 3, 2, 0, 9, 1});
    AddSet(zero, 3, 1, BoundingBox(), Sphere());
    AddSet(zero, 0, 0, BoundingBox(), Sphere());                // empty
    AddSet(zero, 6, 1, BoundingBox(), Sphere(Vector3(), 5.0f)); // names vertex 9
    zero.ComputeBoundingSpheres();
    EXPECT_EQ(zero.mTriangleSets[0].mBoundingBox.mMax, Vector3(2, 0, 2));
    EXPECT_EQ(zero.mTriangleSets[0].mBoundingSphere.mCenter, Vector3(1, 0, 1));
    EXPECT_EQ(zero.mTriangleSets[1].mBoundingBox.mMin, Vector3(0, 0, 0));
    EXPECT_EQ(zero.mTriangleSets[1].mBoundingBox.mMax, Vector3(4, 4, 4));
    EXPECT_EQ(zero.mTriangleSets[2].mBoundingBox.mMax, Vector3());
    EXPECT_EQ(zero.mTriangleSets[3].mBoundingBox.mMax, Vector3());
    EXPECT_EQ(zero.mBoundingBox.mMin, Vector3(0, 0, 0));
    EXPECT_EQ(zero.mBoundingBox.mMax, Vector3(4, 4, 4));
    EXPECT_EQ(console.Lines().size(), 2u);
}

TEST(D3DMeshFile, ReadingReportsSetsOutsideTheMeshAndStillLoads) {
    ConsoleRecorder console;
    ObjectStreams streams;
    D3DMesh mesh = MeshFileTriangle();
    AddSet(mesh, 1, 1, BoundingBox(), Sphere(Vector3(), 1.0f));
    D3DMesh read;
    ASSERT_EQ(streams.ReadBack(read, streams.Write(mesh, "sets.d3dmesh"), "sets.d3dmesh").mResult, eMetaOp_Succeed);
    EXPECT_TRUE(
        console.HasLine({0, "Render",
                         "D3DMesh: \"mem/sets.d3dmesh\": triangle set 1 reaches past the indices or vertices of "
                         "the mesh; it is left out of generated normals, tangents and bounds."}));
    EXPECT_EQ(read.mTriangleSets.GetSize(), 2);
}

// A mesh whose body ends with its position stream's header; cases replace that header.
class D3DMeshDamageTest : public testing::Test {
protected:
    D3DMeshDamageTest() {
        D3DMesh mesh;
        SetStream(mesh.mpPositionBuffer, 1, 3, {});
        mWritten = mStreams.Write(mesh, "bad.d3dmesh");
        mHead = mWritten.mFile.mBody.substr(0, mWritten.mFile.mBody.size() - 16);
    }
    ObjectStreams mStreams;
    ObjectStreams::Written mWritten;
    std::string mHead;
};

TEST_F(D3DMeshDamageTest, DamagedFilesFailWithALineAndKeepNoStreams) {
    MeshFileBits noRangeBits;
    noRangeBits.Put(0, 4).Put(0, 9).Put(1, 4).Float(0).Float(1).Put(1, 1).Put(0, 9).Put(1, 1).Put(1, 1);
    MeshFileBits wide;
    wide.Put(0, 4).Put(7, 3).Put(0, 6).Put(1, 4).Float(0).Float(1).Put(0, 1).Float(1).Put(127, 7).Put(1, 1);
    struct Case {
        const char* name;
        std::string body;
        std::string line; // part of the one line expected
    };
    const Case cases[] = {
        {"the members cut short", mHead.substr(0, 30),
         "MetaStream: \"mem/bad.d3dmesh\": read past the end of the data"},
        {"positions of 4 bytes a vertex", mHead + MeshFileHeader(3, 4, 1, 0) + F32s({0, 0, 0}),
         "D3DMesh: \"mem/bad.d3dmesh\": the position stream is refused: the vertex size is too small for its layout."},
        {"a negative vertex count", mHead + MeshFileHeader(-1, 12, 1, 0),
         "the position stream is refused: the vertex count or size is negative."},
        {"raw data cut short", mHead + MeshFileHeader(1, 12, 1, 0) + F32s({1, 2}),
         "D3DMesh: \"mem/bad.d3dmesh\": the position stream needs 12 bytes but 8 are left"},
        {"a block length past the end", mHead + MeshFileHeader(1, 12, 1, 1) + LE32(100) + "abc",
         "the position stream needs 100 bytes but 3 are left"},
        {"a quantised range of no bits", mHead + MeshFileHeader(1, 12, 1, 1) + noRangeBits.Block(),
         "Z4VertexBuffer: \"mem/bad.d3dmesh\": the position stream is refused: a quantised range has no bits."},
        {"a delta wider than 32 bits", mHead + MeshFileHeader(1, 12, 1, 1) + wide.Block(),
         "the position stream is refused: a delta is wider than 32 bits."},
        {"more vertices than the block has bits", mHead + MeshFileHeader(100, 12, 1, 1) + LE32(1) + "x",
         "the position stream is refused: the block is too short for its vertex count."},
        {"(control) the undamaged form", mHead + MeshFileHeader(0, 12, 1, 0), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRecorder console;
        D3DMesh read;
        const ObjectStreams::Read result = mStreams.ReadInto(read, c.body, mWritten.mFile.mClasses, "bad.d3dmesh");
        if (c.line.empty()) {
            // The control: the undamaged form reads.
            EXPECT_EQ(result.mResult, eMetaOp_Succeed);
            continue;
        }
        EXPECT_EQ(result.mResult, eMetaOp_Fail);
        EXPECT_NE(result.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_FALSE(read.mpPositionBuffer);
        EXPECT_TRUE(console.HasLineContaining(c.line)) << (console.Lines().empty() ? "" : console.Lines()[0].text);
    }
}

TEST_F(D3DMeshDamageTest, IndexStreamsOutsideTheirBytesOrSizeFail) {
    D3DMesh mesh;
    SetIndices(mesh, {});
    const ObjectStreams::Written written = mStreams.Write(mesh, "bad.d3dmesh");
    const std::string head = written.mFile.mBody.substr(0, written.mFile.mBody.size() - 13);
    MeshFileBits overflow; // +1 from 65535
    overflow.Put(1, 4).Put(1, 7).Put(0, 1).Put(1, 1);
    struct Case {
        const char* name;
        std::string tail;
        const char* line;
    };
    const Case cases[] = {
        {"raw indices cut short", "0" + LE32(101) + LE32(3) + LE32(0) + MeshFileLE16(1),
         "the index stream needs 6 bytes but 2 are left"},
        {"a negative count", "0" + LE32(102) + LE32(0xFFFFFFFF) + LE32(0),
         "the index stream is refused: the index count is negative."},
        {"16-bit indices past 65535", "0" + LE32(101) + LE32(2) + LE32(1) + MeshFileLE16(0xFFFF) + overflow.Block(),
         "the index stream is refused: an index is outside the index size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRecorder console;
        D3DMesh read;
        const ObjectStreams::Read result =
            mStreams.ReadInto(read, head + c.tail, written.mFile.mClasses, "bad.d3dmesh");
        EXPECT_EQ(result.mResult, eMetaOp_Fail);
        EXPECT_FALSE(read.mpIndexBuffer);
        EXPECT_TRUE(console.HasLineContaining(c.line)) << (console.Lines().empty() ? "" : console.Lines()[0].text);
    }
    // A header read as locked still leaves an unlocked buffer.
    D3DMesh read;
    ASSERT_EQ(
        mStreams.ReadInto(read, head + "1" + LE32(101) + LE32(1) + LE32(0) + MeshFileLE16(7), written.mFile.mClasses)
            .mResult,
        eMetaOp_Succeed);
    EXPECT_FALSE(read.mpIndexBuffer->mbLocked);
    EXPECT_EQ(read.mpIndexBuffer->GetIndex(0), 7u);
}

using D3DMeshCacheTest = ObjectCacheTest;

TEST_F(D3DMeshCacheTest, ATruncatedMeshFailsToLoadAndAWholeOneLoads) {
    const std::string bytes =
        StoredFileBytes<D3DMesh>([](D3DMesh& mesh) { mesh = MeshBuilder::TexturedBox("box", "crate.d3dtx", 1.0f); });
    ASSERT_FALSE(bytes.empty());
    mData.AddFile("box.d3dmesh", bytes);
    mData.AddFile("cut.d3dmesh", bytes.substr(0, bytes.size() - 5));
    Handle<D3DMesh> box("box.d3dmesh");
    ASSERT_NE(box.GetObject(), nullptr);
    EXPECT_EQ(box.GetObject()->GetNumVerts(), 24);
    EXPECT_EQ(box.GetObject()->mTriangleSets[0].mhDiffuseMap.GetObjectName(), String("crate.d3dtx"));
    Handle<D3DMesh> cut("cut.d3dmesh");
    EXPECT_EQ(cut.GetObject(), nullptr);
    EXPECT_TRUE(cut.HasLoadFailed());
    EXPECT_TRUE(mConsole.HasLineContaining("the first texture coordinate stream needs 192 bytes but 187 are left"));
}

} // namespace
