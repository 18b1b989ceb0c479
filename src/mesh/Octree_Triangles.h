#pragma once

#include "core/math/BoundingBox.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "renderframe/Z4Buffers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Camera;
struct OctreeDrawRange;

// A spatial index over the triangles of one triangle set: an eight-way tree of boxes in which
// every node below the root keeps its own copy of the triangles touching its box, as a range in
// one of up to kMaxIndexBuffers 16-bit index buffers. A visibility query returns the ranges to
// draw; a node wholly inside the frustum is drawn with its own range, children unvisited.
//
// Octant numbering: bit 2 picks the lower half in x, bit 1 in y, bit 0 in z (octant 0 is the
// upper corner). Copies are deep: a copy owns its own nodes and buffers. Main thread only.
class Octree_Triangles {
public:
    static constexpr std::int32_t kMaxIndexBuffers = 10;
    // Room of a buffer the build makes; it takes at most kBufferCapacity - 1 indices.
    static constexpr std::int32_t kBufferCapacity = 65535;
    // Nesting a stored tree may have; deeper files are refused rather than recursed into.
    static constexpr std::int32_t kMaxStoredDepth = 32;

    struct Triangle {
        std::uint16_t mIndex[3];
    };

    struct SWIndexBuffer {
        static void RegisterMetaClass(MetaClassDescription* description);
        // eMetaOpSerialize: "mNumIndex", then that many u16 indices. Reading checks the count
        // (0 .. kBufferCapacity, inside the data) before allocating exactly that many.
        static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

        std::vector<std::uint16_t> mData; // its size is the room; empty: no data yet
        std::int32_t mNumIndex = 0;       // indices used (the write cursor)
    };

    struct OTNode {
        OTNode() = default;
        OTNode(const OTNode& other);
        OTNode& operator=(const OTNode& other);
        OTNode(OTNode&&) noexcept = default;
        OTNode& operator=(OTNode&&) noexcept = default;
        ~OTNode() = default;

        static void RegisterMetaClass(MetaClassDescription* description);
        // eMetaOpSerialize: the members, then with mbHasChildren the eight children in octant
        // order, depth first. Reading refuses trees deeper than kMaxStoredDepth.
        static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

        std::vector<Triangle> mTriangles; // working list of the build; empty once finished
        bool mbLeaf = true;
        Octree_Triangles* mpOwner = nullptr;
        BoundingBox mBoundingBox;
        std::int32_t mBeginIndex = 0;
        std::int32_t mNumPrimitives = 0;
        std::int32_t mIndexBufferID = 0;
        bool mbHasIndexBuffer = false;
        bool mbHasChildren = false;
        std::array<std::unique_ptr<OTNode>, 8> mpChildren;
        std::int32_t mNumDuplicatedTrianges = 0;
        float mPercentageDuplicatedTriangles = 0.0f;
    };

    Octree_Triangles() = default;
    Octree_Triangles(const Octree_Triangles& other);
    Octree_Triangles& operator=(const Octree_Triangles& other);
    Octree_Triangles(Octree_Triangles&& other) noexcept;
    Octree_Triangles& operator=(Octree_Triangles&& other) noexcept;
    ~Octree_Triangles() = default;

    // The triangles to build from: count indices from start of indices (three per triangle),
    // addressing vertexCount positions. Neither array is owned; both must outlive Build.
    void SetSource(const std::uint16_t* indices, std::int32_t start, std::int32_t count, const Vector3* positions,
                   std::int32_t vertexCount);

    // Builds the tree from the source. False (nothing built) when a buffer slot cannot be made,
    // or when the source range is negative or addresses a position it does not have (one
    // console line on "Render"). A node whose range does not fit stays unsplit, without range.
    bool Build();

    // Largest box extent times 0.125: the smallest octant half size still split.
    static float GetMinimumHalfSize(const BoundingBox& box);

    // Reserves room for the node's triangles first-fit in slots 0 .. 9 and copies them there:
    // mNumPrimitives, mIndexBufferID and mBeginIndex are set. False when 3n indices do not fit
    // any buffer (a buffer takes at most kBufferCapacity - 1 indices).
    bool StoreTriangles(OTNode& node);

    // The ranges to draw for the camera (ranges is emptied first; boxes gets each range's box),
    // for an object at the world transform with the per-axis scale. culledNodes and
    // culledTriangles are added to.
    void CollectVisible(Camera& camera, std::vector<OctreeDrawRange>& ranges, std::vector<const BoundingBox*>& boxes,
                        std::int32_t& culledNodes, std::int32_t& culledTriangles, const Transform& world,
                        const Vector3& scale);

    // Drawing through the tree: the used part of every index buffer, slot after slot, in one
    // 16-bit device buffer, so that each range CollectVisible gives is one run of it
    // (GetDrawStart). Null, and the set is to be drawn whole, when the tree cannot stand in for
    // it: an index names a vertex at or past vertexCount (the device would read outside its
    // streams; one line on "Render", once), or a split node's children with a range hold fewer
    // triangles than were handed to them (a child whose range did not fit is passed over by the
    // walk, its triangles with it). rootTriangles: the set's own triangle count, which the root
    // does not store; source names the mesh in the line. Made once per tree and those two values.
    const Z4IndexBuffer* GetDrawIndices(std::int32_t vertexCount, std::int32_t rootTriangles, const char* source);
    // The range's first index in GetDrawIndices' buffer; -1 for the root's own range (no buffer:
    // the whole set) or a buffer of another tree.
    std::int32_t GetDrawStart(const OctreeDrawRange& range) const;
    // Whether every split node's children with a stored range hold all the triangles handed to
    // them (the node's own count plus mNumDuplicatedTrianges).
    bool KeepsEveryTriangle(std::int32_t rootTriangles) const;

    const OTNode* GetRoot() const { return mpRoot.get(); }
    SWIndexBuffer* GetIndexBuffer(std::int32_t slot) const;
    std::int32_t GetNumIndexBuffers() const { return mNumIndexBuffers; }

    static void RegisterMetaClass(MetaClassDescription* description);
    // eMetaOpSerialize: "mNumIndexBuffers", the root node tree, then the buffers in slot order.
    // Reading refuses a buffer count outside 0 .. 10 and a node range outside its buffer: the
    // stream fails with one console line and the octree is left empty.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    std::int32_t mNumIndexBuffers = 0;

private:
    bool Subdivide(OTNode& node, float minimumHalfSize, bool storeOwnRange);
    void Visit(Camera& camera, const OTNode& node, bool isRoot, bool scaled, const Vector3& scale,
               std::vector<OctreeDrawRange>& ranges, std::vector<const BoundingBox*>& boxes, std::int32_t& culledNodes,
               std::int32_t& culledTriangles);
    bool RangesFitBuffers(const OTNode& node) const;
    bool ChildrenKeepTriangles(const OTNode& node, std::int32_t ownTriangles) const;
    void Clear();
    void AdoptNodes(OTNode& node);

    const std::uint16_t* mpSourceIndices = nullptr;
    std::int32_t mSourceStart = 0;
    std::int32_t mSourceCount = 0;
    const Vector3* mpSourcePositions = nullptr;
    std::int32_t mSourceVertexCount = 0;
    std::unique_ptr<OTNode> mpRoot;
    std::array<std::unique_ptr<SWIndexBuffer>, kMaxIndexBuffers> mpIndexBuffers;

    // What GetDrawIndices made; dropped with the tree (a copy makes its own).
    struct DrawIndices {
        std::int32_t mVertexCount = -1;
        std::int32_t mRootTriangles = -1;
        bool mbUsable = false;
        std::array<std::int32_t, kMaxIndexBuffers> mStarts{};
        Z4IndexBuffer mIndices;
    };
    std::unique_ptr<DrawIndices> mpDrawIndices;
};
META_TYPE_NAME(Octree_Triangles, "class Octree_Triangles");
META_TYPE_NAME(Octree_Triangles::OTNode, "class Octree_Triangles::OTNode");
META_TYPE_NAME(Octree_Triangles::SWIndexBuffer, "class Octree_Triangles::SWIndexBuffer");

// One range the query returns: the buffer (null for the root's own range), its first index and
// its triangle count.
struct OctreeDrawRange {
    Octree_Triangles::SWIndexBuffer* mpIndexBuffer = nullptr;
    std::int32_t mBeginIndex = 0;
    std::int32_t mNumPrimitives = 0;
};
