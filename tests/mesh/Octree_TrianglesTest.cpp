// The triangle octree: storing node ranges, building, the visibility query and the stored form.
#include "mesh/Octree_Triangles.h"

#include "scene/Camera.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/StreamTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

Octree_Triangles::OTNode NodeOfTriangles(std::int32_t count) {
    Octree_Triangles::OTNode node;
    node.mTriangles.assign(static_cast<std::size_t>(count), Octree_Triangles::Triangle{{0, 1, 2}});
    return node;
}

// Sixteen triangles in a row along x: per unit slab one in the plane y = z, then (after all
// eight of those) one in the plane y + z = 1, so every octant of every level holds some. The
// box is (0, 0, 0) to (8, 1, 1).
struct OctreeStrip {
    OctreeStrip() {
        for (int k = 0; k <= 8; ++k) {
            const auto x = static_cast<float>(k);
            mPositions.insert(mPositions.end(),
                              {Vector3(x, 0, 0), Vector3(x, 1, 1), Vector3(x, 0, 1), Vector3(x, 1, 0)});
        }
        for (int corner : {0, 2}) {
            for (int k = 0; k < 8; ++k)
                mIndices.insert(mIndices.end(), {static_cast<std::uint16_t>(4 * k + corner),
                                                 static_cast<std::uint16_t>(4 * k + 4 + corner),
                                                 static_cast<std::uint16_t>(4 * k + 5 + corner)});
        }
    }
    void SetSourceOf(Octree_Triangles& octree) const {
        octree.SetSource(mIndices.data(), 0, static_cast<std::int32_t>(mIndices.size()), mPositions.data(),
                         static_cast<std::int32_t>(mPositions.size()));
    }
    std::vector<Vector3> mPositions;
    std::vector<std::uint16_t> mIndices;
};

std::int32_t ChildPrimitives(const Octree_Triangles::OTNode& node) {
    std::int32_t sum = 0;
    for (const auto& child : node.mpChildren)
        sum += child != nullptr ? child->mNumPrimitives : 0;
    return sum;
}

// The node's stored triangles read back from its buffer.
std::vector<std::uint16_t> StoredIndices(const Octree_Triangles& octree, const Octree_Triangles::OTNode& node) {
    const Octree_Triangles::SWIndexBuffer* buffer = octree.GetIndexBuffer(node.mIndexBufferID);
    if (buffer == nullptr)
        return {};
    const auto begin = buffer->mData.begin() + node.mBeginIndex;
    return {begin, begin + 3 * node.mNumPrimitives};
}

std::string StoredNode(bool hasIndexBuffer, bool hasChildren, std::int32_t begin = 0, std::int32_t primitives = 0,
                       std::int32_t bufferID = 0) {
    // A bool is stored as the character '0' or '1'.
    return F32s({0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}) + Bytes({hasIndexBuffer ? '1' : '0', hasChildren ? '1' : '0'}) +
           LE32(0) + F32(0.0f) + LE32(static_cast<std::uint32_t>(begin)) +
           LE32(static_cast<std::uint32_t>(primitives)) + LE32(static_cast<std::uint32_t>(bufferID));
}

// A chain of nodes with children, depth levels deep below the root, every other child a leaf.
std::string StoredChain(int depth) {
    if (depth == 0)
        return StoredNode(false, false);
    std::string bytes = StoredNode(false, true) + StoredChain(depth - 1);
    for (int i = 1; i < 8; ++i)
        bytes += StoredNode(false, false);
    return bytes;
}

TEST(Octree_Triangles, ABufferTakesAtMostOneIndexLessThanItsRoom) {
    Octree_Triangles octree;
    Octree_Triangles::OTNode fits = NodeOfTriangles(21844);
    ASSERT_TRUE(octree.StoreTriangles(fits));
    EXPECT_EQ(fits.mIndexBufferID, 0);
    EXPECT_EQ(fits.mBeginIndex, 0);
    EXPECT_EQ(fits.mNumPrimitives, 21844);
    EXPECT_EQ(octree.GetIndexBuffer(0)->mNumIndex, 65532);

    // 65535 indices are within a buffer's room but one more than it takes; 65538 are beyond it.
    for (std::int32_t count : {21845, 21846}) {
        SCOPED_TRACE(count);
        Octree_Triangles empty;
        Octree_Triangles::OTNode tooMany = NodeOfTriangles(count);
        EXPECT_FALSE(empty.StoreTriangles(tooMany));
    }
}

TEST(Octree_Triangles, RangesGoToTheFirstBufferWithRoom) {
    Octree_Triangles octree;
    struct Case {
        std::int32_t triangles;
        std::int32_t buffer;
        std::int32_t begin;
    };
    const Case cases[] = {{20000, 0, 0}, {20000, 1, 0}, {1000, 0, 60000}, {1, 0, 63000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triangles);
        Octree_Triangles::OTNode node = NodeOfTriangles(c.triangles);
        ASSERT_TRUE(octree.StoreTriangles(node));
        EXPECT_EQ(node.mIndexBufferID, c.buffer);
        EXPECT_EQ(node.mBeginIndex, c.begin);
    }
    EXPECT_EQ(octree.GetIndexBuffer(0)->mNumIndex, 63003);
    EXPECT_EQ(octree.GetIndexBuffer(1)->mNumIndex, 60000);
}

TEST(Octree_Triangles, TenFullBuffersRefuseTheNextRange) {
    Octree_Triangles octree;
    for (int i = 0; i < Octree_Triangles::kMaxIndexBuffers; ++i) {
        Octree_Triangles::OTNode full = NodeOfTriangles(21844);
        ASSERT_TRUE(octree.StoreTriangles(full));
        EXPECT_EQ(full.mIndexBufferID, i);
    }
    Octree_Triangles::OTNode one = NodeOfTriangles(1);
    EXPECT_FALSE(octree.StoreTriangles(one));
}

TEST(Octree_Triangles, TheMinimumHalfSizeIsAnEighthOfTheLargestExtent) {
    EXPECT_EQ(Octree_Triangles::GetMinimumHalfSize(BoundingBox(Vector3(0, 0, 0), Vector3(8, 1, 1))), 1.0f);
    EXPECT_EQ(Octree_Triangles::GetMinimumHalfSize(BoundingBox(Vector3(-1, -4, 0), Vector3(1, 4, 2))), 1.0f);
}

TEST(Octree_Triangles, AnEmptyRangeBuildsALoneRootWithoutBuffers) {
    Octree_Triangles octree;
    const std::uint16_t indices[] = {0, 0, 0};
    const Vector3 positions[] = {Vector3()};
    octree.SetSource(indices, 0, 0, positions, 1);
    ASSERT_TRUE(octree.Build());
    ASSERT_NE(octree.GetRoot(), nullptr);
    EXPECT_FALSE(octree.GetRoot()->mbHasChildren);
    EXPECT_FALSE(octree.GetRoot()->mbHasIndexBuffer);
    EXPECT_EQ(octree.GetNumIndexBuffers(), 0);
    for (std::int32_t slot = 0; slot < Octree_Triangles::kMaxIndexBuffers; ++slot)
        EXPECT_EQ(octree.GetIndexBuffer(slot), nullptr);
}

// The box (8, 1, 1) gives a minimum half size of 1: the root's children (octant half extents
// (1, 0.125, 0.125)) are split once more, since 1 is not larger than 1; their children are not.
TEST(Octree_Triangles, BuildSplitsUntilTheOctantsAreSmallerThanTheMinimumHalfSize) {
    const OctreeStrip strip;
    Octree_Triangles octree;
    strip.SetSourceOf(octree);
    ASSERT_TRUE(octree.Build());
    const Octree_Triangles::OTNode& root = *octree.GetRoot();
    EXPECT_EQ(root.mBoundingBox.mMin, Vector3(0, 0, 0));
    EXPECT_EQ(root.mBoundingBox.mMax, Vector3(8, 1, 1));
    EXPECT_TRUE(root.mbHasChildren);
    EXPECT_FALSE(root.mbHasIndexBuffer);
    EXPECT_FALSE(root.mbLeaf);
    EXPECT_TRUE(root.mTriangles.empty());
    // Triangles touching several octants are counted once per octant.
    EXPECT_EQ(root.mNumDuplicatedTrianges, ChildPrimitives(root) - 16);
    EXPECT_GT(root.mNumDuplicatedTrianges, 0);
    EXPECT_EQ(octree.GetNumIndexBuffers(), 1);

    int grandchildren = 0;
    for (int octant = 0; octant < 8; ++octant) {
        SCOPED_TRACE(octant);
        const Octree_Triangles::OTNode& child = *root.mpChildren[static_cast<std::size_t>(octant)];
        EXPECT_EQ(child.mBoundingBox.mMin.x, (octant & 4) != 0 ? 0.0f : 4.0f);
        EXPECT_EQ(child.mBoundingBox.mMin.y, (octant & 2) != 0 ? 0.0f : 0.5f);
        EXPECT_EQ(child.mBoundingBox.mMin.z, (octant & 1) != 0 ? 0.0f : 0.5f);
        ASSERT_TRUE(child.mbHasIndexBuffer);
        EXPECT_TRUE(child.mbHasChildren);
        EXPECT_EQ(child.mNumDuplicatedTrianges, ChildPrimitives(child) - child.mNumPrimitives);
        for (const auto& grandchild : child.mpChildren) {
            ASSERT_NE(grandchild, nullptr);
            EXPECT_FALSE(grandchild->mbHasChildren);
            EXPECT_TRUE(grandchild->mbLeaf);
            EXPECT_TRUE(grandchild->mTriangles.empty());
            if (grandchild->mbHasIndexBuffer) {
                ++grandchildren;
                EXPECT_EQ(StoredIndices(octree, *grandchild).size(), 3u * grandchild->mNumPrimitives);
            }
        }
    }
    EXPECT_GT(grandchildren, 0);
    // The low corner holds the first five triangles of the plane y = z (the fifth touches x = 4)
    // first, in list order.
    const std::vector<std::uint16_t> lowCorner = StoredIndices(octree, *root.mpChildren[7]);
    ASSERT_GE(lowCorner.size(), 15u);
    EXPECT_EQ(std::vector<std::uint16_t>(lowCorner.begin(), lowCorner.begin() + 15),
              (std::vector<std::uint16_t>{0, 4, 5, 4, 8, 9, 8, 12, 13, 12, 16, 17, 16, 20, 21}));
}

TEST(Octree_Triangles, ANodeWhoseRangeDoesNotFitStaysUnsplitAndTheBuildSucceeds) {
    // 21846 copies of one triangle with a vertex in the upper corner: octant 0 gets them all,
    // 65538 indices, more than a buffer takes.
    const Vector3 positions[] = {Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(1, 0, 0)};
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < 21846; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    Octree_Triangles octree;
    octree.SetSource(indices.data(), 0, static_cast<std::int32_t>(indices.size()), positions, 3);
    ASSERT_TRUE(octree.Build());
    const Octree_Triangles::OTNode& upper = *octree.GetRoot()->mpChildren[0];
    EXPECT_FALSE(upper.mbHasIndexBuffer);
    EXPECT_FALSE(upper.mbHasChildren);
    EXPECT_TRUE(upper.mTriangles.empty());
}

TEST(Octree_Triangles, BuildRefusesIndicesPastThePositions) {
    ConsoleRecorder console;
    const std::uint16_t indices[] = {0, 1, 5};
    const Vector3 positions[] = {Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)};
    Octree_Triangles octree;
    octree.SetSource(indices, 0, 3, positions, 3);
    EXPECT_FALSE(octree.Build());
    EXPECT_EQ(octree.GetRoot(), nullptr);
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_THAT(console.Lines()[0].text, HasSubstr("index 5 at 2 addresses none of the 3 positions"));
}

TEST(Octree_Triangles, CopiesOwnTheirNodesAndBuffers) {
    const OctreeStrip strip;
    auto original = std::make_unique<Octree_Triangles>();
    strip.SetSourceOf(*original);
    ASSERT_TRUE(original->Build());
    const std::vector<std::uint16_t> expected = StoredIndices(*original, *original->GetRoot()->mpChildren[7]);
    Octree_Triangles copy(*original);
    Octree_Triangles assigned;
    assigned = *original;
    original.reset();
    for (const Octree_Triangles* octree : {&copy, &assigned}) {
        ASSERT_NE(octree->GetRoot(), nullptr);
        EXPECT_EQ(octree->GetRoot()->mpOwner, octree);
        EXPECT_EQ(octree->GetRoot()->mpChildren[7]->mpOwner, octree);
        EXPECT_EQ(StoredIndices(*octree, *octree->GetRoot()->mpChildren[7]), expected);
    }
}

// A camera whose frustum is the half-space x <= 4 of the object's frame.
class OctreeHalfSpaceCamera : public Camera {
public:
    OctreeHalfSpaceCamera() {
        for (CameraPlane& plane : mLocalPlanes)
            plane = CameraPlane{Vector3(-1.0f, 0.0f, 0.0f), 4.0f};
        mbViewDirty = true;
    }
};

TEST(Octree_Triangles, CollectVisibleDrawsWholeNodesInsideAndCullsTheRest) {
    const OctreeStrip strip;
    Octree_Triangles octree;
    strip.SetSourceOf(octree);
    ASSERT_TRUE(octree.Build());
    const Octree_Triangles::OTNode& root = *octree.GetRoot();

    OctreeHalfSpaceCamera camera;
    std::vector<OctreeDrawRange> ranges(3);
    std::vector<const BoundingBox*> boxes;
    std::int32_t culledNodes = 5;
    std::int32_t culledTriangles = 0;
    octree.CollectVisible(camera, ranges, boxes, culledNodes, culledTriangles, Transform(), Vector3(1, 1, 1));

    // The lower-x octants (4 to 7) lie inside: each is drawn with its own range, children unvisited.
    ASSERT_EQ(ranges.size(), 4u);
    ASSERT_EQ(boxes.size(), 4u);
    std::int32_t expectedCulledTriangles = 0;
    for (int octant = 0; octant < 4; ++octant)
        expectedCulledTriangles += root.mpChildren[static_cast<std::size_t>(octant)]->mNumPrimitives;
    for (int i = 0; i < 4; ++i) {
        const Octree_Triangles::OTNode& child = *root.mpChildren[static_cast<std::size_t>(4 + i)];
        EXPECT_EQ(ranges[static_cast<std::size_t>(i)].mpIndexBuffer, octree.GetIndexBuffer(child.mIndexBufferID));
        EXPECT_EQ(ranges[static_cast<std::size_t>(i)].mBeginIndex, child.mBeginIndex);
        EXPECT_EQ(ranges[static_cast<std::size_t>(i)].mNumPrimitives, child.mNumPrimitives);
        EXPECT_EQ(boxes[static_cast<std::size_t>(i)], &child.mBoundingBox);
    }
    // Each culled octant has children: 1 + 8 nodes each, added to what the counter held.
    EXPECT_EQ(culledNodes, 5 + 4 * 9);
    EXPECT_EQ(culledTriangles, expectedCulledTriangles);

    // Scaled by a half along x the whole strip lies inside: the root alone, without a buffer.
    culledNodes = 0;
    culledTriangles = 0;
    octree.CollectVisible(camera, ranges, boxes, culledNodes, culledTriangles, Transform(), Vector3(0.5f, 1, 1));
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].mpIndexBuffer, nullptr);
    EXPECT_EQ(culledNodes, 0);
}

TEST(Octree_Triangles, AnUnbuiltOctreeCollectsNothing) {
    Octree_Triangles octree;
    Camera camera;
    std::vector<OctreeDrawRange> ranges(2);
    std::vector<const BoundingBox*> boxes;
    std::int32_t nodes = 0;
    std::int32_t triangles = 0;
    octree.CollectVisible(camera, ranges, boxes, nodes, triangles, Transform(), Vector3(1, 1, 1));
    EXPECT_TRUE(ranges.empty());
}

TEST(Octree_Triangles, ALoneRootIsStoredAsItsCountAndOneNode) {
    Octree_Triangles octree;
    const std::uint16_t indices[] = {0};
    const Vector3 positions[] = {Vector3()};
    octree.SetSource(indices, 0, 0, positions, 1);
    ASSERT_TRUE(octree.Build());
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(octree);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    ASSERT_EQ(written.mFile.mBody.size(), 4u + 46u);
    EXPECT_EQ(written.mFile.mBody.substr(0, 4), LE32(0));
    EXPECT_EQ(written.mFile.mBody.substr(28, 22), "00" + LE32(0) + F32(0.0f) + LE32(0) + LE32(0) + LE32(0));
}

TEST(Octree_Triangles, ABuiltTreeReadsBackNodeForNodeAndIndexForIndex) {
    const OctreeStrip strip;
    Octree_Triangles octree;
    strip.SetSourceOf(octree);
    ASSERT_TRUE(octree.Build());
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(octree);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    Octree_Triangles read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mConsumed, written.mFile.mBody.size());
    ASSERT_EQ(read.GetNumIndexBuffers(), octree.GetNumIndexBuffers());
    EXPECT_EQ(read.GetIndexBuffer(0)->mData.size(), static_cast<std::size_t>(read.GetIndexBuffer(0)->mNumIndex));
    for (int octant = 0; octant < 8; ++octant) {
        SCOPED_TRACE(octant);
        const Octree_Triangles::OTNode& built = *octree.GetRoot()->mpChildren[static_cast<std::size_t>(octant)];
        const Octree_Triangles::OTNode& stored = *read.GetRoot()->mpChildren[static_cast<std::size_t>(octant)];
        EXPECT_EQ(stored.mbHasChildren, built.mbHasChildren);
        EXPECT_EQ(stored.mNumDuplicatedTrianges, built.mNumDuplicatedTrianges);
        EXPECT_EQ(stored.mBoundingBox.mMax, built.mBoundingBox.mMax);
        EXPECT_EQ(stored.mpOwner, &read);
        EXPECT_EQ(StoredIndices(read, stored), StoredIndices(octree, built));
    }
    // Written again, the stored tree gives the same bytes.
    EXPECT_EQ(streams.Write(read).mFile.mBody, written.mFile.mBody);
}

TEST(Octree_Triangles, StoredTreesThatWouldReadOutsideTheirBuffersAreRefused) {
    // A written tree gives the class table the bodies below need.
    const OctreeStrip strip;
    Octree_Triangles model;
    strip.SetSourceOf(model);
    ASSERT_TRUE(model.Build());
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(model);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string buffer = LE32(3) + std::string(6, '\0');

    struct Case {
        const char* name;
        std::string body;
        const char* message;
    };
    const Case cases[] = {
        {"eleven buffers", LE32(11) + StoredNode(false, false), "the index buffer count is outside 0 .. 10"},
        {"a negative buffer count", LE32(0xFFFFFFFF) + StoredNode(false, false), "outside 0 .. 10"},
        {"a range in a buffer the tree lacks", LE32(1) + StoredNode(true, false, 0, 1, 1) + buffer,
         "a node's range lies outside its index buffer"},
        {"a negative buffer slot", LE32(1) + StoredNode(true, false, 0, 1, -1) + buffer, "outside its index buffer"},
        {"a range past the buffer's indices", LE32(1) + StoredNode(true, false, 1, 1, 0) + buffer,
         "outside its index buffer"},
        {"a negative begin", LE32(1) + StoredNode(true, false, -3, 1, 0) + buffer, "outside its index buffer"},
        {"a buffer longer than the data", LE32(1) + StoredNode(false, false) + LE32(4) + LE32(0),
         "an index buffer of 4 indices is refused"},
        {"a buffer beyond the largest room", LE32(1) + StoredNode(false, false) + LE32(65536),
         "an index buffer of 65536 indices is refused"},
        {"nesting past 32 levels", LE32(0) + StoredChain(33), "the octree nests deeper than 32 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRecorder console;
        Octree_Triangles octree;
        const ObjectStreams::Read reading = streams.ReadInto(octree, c.body, written.mFile.mClasses);
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_NE(reading.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_EQ(octree.GetRoot(), nullptr);
        EXPECT_EQ(octree.GetNumIndexBuffers(), 0);
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_THAT(console.Lines()[0].text, HasSubstr(c.message));
    }

    // The limits themselves are read: a range ending at the buffer's end, 32 levels of nesting.
    Octree_Triangles fits;
    EXPECT_EQ(
        streams.ReadInto(fits, LE32(1) + StoredNode(true, false, 0, 1, 0) + buffer, written.mFile.mClasses).mResult,
        eMetaOp_Succeed);
    Octree_Triangles deep;
    EXPECT_EQ(streams.ReadInto(deep, LE32(0) + StoredChain(32), written.mFile.mClasses).mResult, eMetaOp_Succeed);
}

// A stored tree whose two children with ranges lie in two buffers: octant 0 takes indices 0 to 2
// of buffer 1, octant 1 indices 3 to 5 of buffer 0 (no duplicates), the other octants are empty.
std::string TwoBufferTree() {
    std::string body =
        LE32(2) + StoredNode(false, true) + StoredNode(true, false, 0, 1, 1) + StoredNode(true, false, 3, 1, 0);
    for (int octant = 2; octant < 8; ++octant)
        body += StoredNode(false, false);
    const auto indices = [](std::initializer_list<std::uint16_t> values) {
        std::string bytes = LE32(static_cast<std::uint32_t>(values.size()));
        for (std::uint16_t value : values)
            bytes += std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
        return bytes;
    };
    return body + indices({0, 1, 2, 3, 4, 5}) + indices({6, 7, 8});
}

TEST(Octree_Triangles, DrawIndicesHoldTheBuffersInSlotOrderAndEachRangeIsOneRunOfThem) {
    const OctreeStrip strip;
    Octree_Triangles model;
    strip.SetSourceOf(model);
    ASSERT_TRUE(model.Build());
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(model);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    Octree_Triangles octree;
    ASSERT_EQ(streams.ReadInto(octree, TwoBufferTree(), written.mFile.mClasses).mResult, eMetaOp_Succeed);

    const Z4IndexBuffer* indices = octree.GetDrawIndices(9, 2, "stored");
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->mFormat, Z4IndexBuffer::kFormat16);
    std::vector<std::uint32_t> all;
    for (std::int32_t i = 0; i < indices->mNumIndicies; ++i)
        all.push_back(indices->GetIndex(i));
    EXPECT_EQ(all, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Octant 0's range is buffer 1's first triangle, behind buffer 0's six indices.
    EXPECT_EQ(octree.GetDrawStart(OctreeDrawRange{octree.GetIndexBuffer(1), 0, 1}), 6);
    EXPECT_EQ(octree.GetDrawStart(OctreeDrawRange{octree.GetIndexBuffer(0), 3, 1}), 3);
    // The root's own range is the set whole, in no buffer of the tree.
    EXPECT_EQ(octree.GetDrawStart(OctreeDrawRange{nullptr, 0, 2}), -1);
    Octree_Triangles::SWIndexBuffer foreign;
    EXPECT_EQ(octree.GetDrawStart(OctreeDrawRange{&foreign, 0, 1}), -1);
    // Made once for the same values.
    EXPECT_EQ(octree.GetDrawIndices(9, 2, "stored"), indices);
}

TEST(Octree_Triangles, ATreeThatLosesTrianglesOrNamesMissingVerticesGivesNoDrawIndices) {
    const OctreeStrip strip;
    Octree_Triangles model;
    strip.SetSourceOf(model);
    ASSERT_TRUE(model.Build());
    EXPECT_TRUE(model.KeepsEveryTriangle(16));
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(model);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    Octree_Triangles octree;
    ASSERT_EQ(streams.ReadInto(octree, TwoBufferTree(), written.mFile.mClasses).mResult, eMetaOp_Succeed);
    {
        // Index 8 of buffer 1 would be read past a mesh of eight vertices.
        ConsoleRecorder console;
        EXPECT_EQ(octree.GetDrawIndices(8, 2, "short.d3dmesh"), nullptr);
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_EQ(console.Lines()[0].level, ConsoleLevel::kMessage);
        EXPECT_THAT(console.Lines()[0].text,
                    HasSubstr("\"short.d3dmesh\": index 8 of buffer 1 names none of the 8 vertices"));
    }
    {
        // A set of three triangles, of which the children keep two.
        ConsoleRecorder console;
        EXPECT_FALSE(octree.KeepsEveryTriangle(3));
        EXPECT_EQ(octree.GetDrawIndices(9, 3, "lost.d3dmesh"), nullptr);
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_THAT(console.Lines()[0].text, HasSubstr("\"lost.d3dmesh\": a node's range did not fit its buffers"));
    }

    // The octant of 21846 triangles could not store its range: the walk would pass over them.
    const Vector3 positions[] = {Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(1, 0, 0)};
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < 21846; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    Octree_Triangles crowded;
    crowded.SetSource(indices.data(), 0, static_cast<std::int32_t>(indices.size()), positions, 3);
    ASSERT_TRUE(crowded.Build());
    EXPECT_FALSE(crowded.KeepsEveryTriangle(21846));
}

} // namespace
