#include "mesh/Octree_Triangles.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "scene/BoundingBoxType.h"
#include "scene/Camera.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The child box of an octant: per axis from the parent's centre to its maximum (bit clear) or
// minimum (bit set); bit 2 is x, bit 1 y, bit 0 z.
BoundingBox OctreeOctantBox(const BoundingBox& parent, int octant) {
    const Vector3 centre = parent.GetCenter();
    BoundingBox box;
    box.mMin.x = (octant & 4) != 0 ? parent.mMin.x : centre.x;
    box.mMax.x = (octant & 4) != 0 ? centre.x : parent.mMax.x;
    box.mMin.y = (octant & 2) != 0 ? parent.mMin.y : centre.y;
    box.mMax.y = (octant & 2) != 0 ? centre.y : parent.mMax.y;
    box.mMin.z = (octant & 1) != 0 ? parent.mMin.z : centre.z;
    box.mMax.z = (octant & 1) != 0 ? centre.z : parent.mMax.z;
    return box;
}

// Nodes of a subtree that has children count 1 + 8 each, as the culled figures count them.
std::int32_t OctreeCulledNodeCount(const Octree_Triangles::OTNode& node) {
    std::int32_t count = 1;
    if (node.mbHasChildren) {
        count += 8;
        for (const auto& child : node.mpChildren)
            if (child != nullptr)
                count += OctreeCulledNodeCount(*child) - 1;
    }
    return count;
}

MetaOpResult OctreeSerializeNode(Octree_Triangles::OTNode& node, MetaStream& stream, std::int32_t depth);

} // namespace

Octree_Triangles::OTNode::OTNode(const OTNode& other)
    : mTriangles(other.mTriangles), mbLeaf(other.mbLeaf), mpOwner(other.mpOwner), mBoundingBox(other.mBoundingBox),
      mBeginIndex(other.mBeginIndex), mNumPrimitives(other.mNumPrimitives), mIndexBufferID(other.mIndexBufferID),
      mbHasIndexBuffer(other.mbHasIndexBuffer), mbHasChildren(other.mbHasChildren),
      mNumDuplicatedTrianges(other.mNumDuplicatedTrianges),
      mPercentageDuplicatedTriangles(other.mPercentageDuplicatedTriangles) {
    for (std::size_t i = 0; i < mpChildren.size(); ++i)
        if (other.mpChildren[i] != nullptr)
            mpChildren[i] = std::make_unique<OTNode>(*other.mpChildren[i]);
}

Octree_Triangles::OTNode& Octree_Triangles::OTNode::operator=(const OTNode& other) {
    if (this != &other)
        *this = OTNode(other);
    return *this;
}

Octree_Triangles::Octree_Triangles(const Octree_Triangles& other)
    : mNumIndexBuffers(other.mNumIndexBuffers), mpSourceIndices(other.mpSourceIndices),
      mSourceStart(other.mSourceStart), mSourceCount(other.mSourceCount), mpSourcePositions(other.mpSourcePositions),
      mSourceVertexCount(other.mSourceVertexCount) {
    if (other.mpRoot != nullptr) {
        mpRoot = std::make_unique<OTNode>(*other.mpRoot);
        AdoptNodes(*mpRoot);
    }
    for (std::size_t i = 0; i < mpIndexBuffers.size(); ++i)
        if (other.mpIndexBuffers[i] != nullptr)
            mpIndexBuffers[i] = std::make_unique<SWIndexBuffer>(*other.mpIndexBuffers[i]);
}

Octree_Triangles& Octree_Triangles::operator=(const Octree_Triangles& other) {
    if (this != &other)
        *this = Octree_Triangles(other);
    return *this;
}

Octree_Triangles::Octree_Triangles(Octree_Triangles&& other) noexcept
    : mNumIndexBuffers(std::exchange(other.mNumIndexBuffers, 0)), mpSourceIndices(other.mpSourceIndices),
      mSourceStart(other.mSourceStart), mSourceCount(other.mSourceCount), mpSourcePositions(other.mpSourcePositions),
      mSourceVertexCount(other.mSourceVertexCount), mpRoot(std::move(other.mpRoot)),
      mpIndexBuffers(std::move(other.mpIndexBuffers)), mpDrawIndices(std::move(other.mpDrawIndices)) {
    if (mpRoot != nullptr)
        AdoptNodes(*mpRoot);
}

Octree_Triangles& Octree_Triangles::operator=(Octree_Triangles&& other) noexcept {
    if (this != &other) {
        mNumIndexBuffers = std::exchange(other.mNumIndexBuffers, 0);
        mpSourceIndices = other.mpSourceIndices;
        mSourceStart = other.mSourceStart;
        mSourceCount = other.mSourceCount;
        mpSourcePositions = other.mpSourcePositions;
        mSourceVertexCount = other.mSourceVertexCount;
        mpRoot = std::move(other.mpRoot);
        mpIndexBuffers = std::move(other.mpIndexBuffers);
        mpDrawIndices = std::move(other.mpDrawIndices);
        if (mpRoot != nullptr)
            AdoptNodes(*mpRoot);
    }
    return *this;
}

void Octree_Triangles::AdoptNodes(OTNode& node) {
    node.mpOwner = this;
    for (auto& child : node.mpChildren)
        if (child != nullptr)
            AdoptNodes(*child);
}

void Octree_Triangles::Clear() {
    mpRoot.reset();
    for (auto& buffer : mpIndexBuffers)
        buffer.reset();
    mNumIndexBuffers = 0;
    mpDrawIndices.reset();
}

void Octree_Triangles::SetSource(const std::uint16_t* indices, std::int32_t start, std::int32_t count,
                                 const Vector3* positions, std::int32_t vertexCount) {
    mpSourceIndices = indices;
    mSourceStart = start;
    mSourceCount = count;
    mpSourcePositions = positions;
    mSourceVertexCount = vertexCount;
}

Octree_Triangles::SWIndexBuffer* Octree_Triangles::GetIndexBuffer(std::int32_t slot) const {
    if (slot < 0 || slot >= kMaxIndexBuffers)
        return nullptr;
    return mpIndexBuffers[static_cast<std::size_t>(slot)].get();
}

float Octree_Triangles::GetMinimumHalfSize(const BoundingBox& box) {
    const Vector3 extents = box.mMax - box.mMin;
    return std::max({extents.x, extents.y, extents.z}) * 0.125f;
}

bool Octree_Triangles::Build() {
    Clear();
    const std::int32_t count = mSourceCount - mSourceCount % 3;
    if (mSourceStart < 0 || count < 0 || (count > 0 && (mpSourceIndices == nullptr || mpSourcePositions == nullptr))) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender,
                   "Octree_Triangles: the source range %d + %d is refused.\n", static_cast<int>(mSourceStart),
                   static_cast<int>(mSourceCount));
        return false;
    }
    // An index past the positions would read outside them: the whole build is refused.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t index = mpSourceIndices[mSourceStart + i];
        if (index >= mSourceVertexCount) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender,
                       "Octree_Triangles: index %u at %d addresses none of the %d positions.\n",
                       static_cast<unsigned>(index), static_cast<int>(mSourceStart + i),
                       static_cast<int>(mSourceVertexCount));
            return false;
        }
    }
    try {
        mpRoot = std::make_unique<OTNode>();
        for (auto& buffer : mpIndexBuffers)
            buffer = std::make_unique<SWIndexBuffer>();
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }

    BoundingBox bounds(Vector3(1e10f, 1e10f, 1e10f), Vector3(-1e10f, -1e10f, -1e10f));
    for (std::int32_t i = 0; i < count; ++i) {
        const Vector3& p = mpSourcePositions[mpSourceIndices[mSourceStart + i]];
        bounds.mMin = Vector3(std::min(bounds.mMin.x, p.x), std::min(bounds.mMin.y, p.y), std::min(bounds.mMin.z, p.z));
        bounds.mMax = Vector3(std::max(bounds.mMax.x, p.x), std::max(bounds.mMax.y, p.y), std::max(bounds.mMax.z, p.z));
    }
    const float minimumHalfSize = GetMinimumHalfSize(bounds);
    mpRoot->mBoundingBox = bounds;
    mpRoot->mpOwner = this;
    mpRoot->mTriangles.reserve(static_cast<std::size_t>(count / 3));
    for (std::int32_t i = 0; i < count; i += 3) {
        const std::uint16_t* t = mpSourceIndices + mSourceStart + i;
        mpRoot->mTriangles.push_back(Triangle{{t[0], t[1], t[2]}});
    }
    Subdivide(*mpRoot, minimumHalfSize, false);

    mNumIndexBuffers = 0;
    for (auto& buffer : mpIndexBuffers) {
        if (buffer->mData.empty())
            buffer.reset();
        else
            ++mNumIndexBuffers;
    }
    return true;
}

bool Octree_Triangles::Subdivide(OTNode& node, float minimumHalfSize, bool storeOwnRange) {
    if (node.mTriangles.empty()) {
        node.mbLeaf = true;
        node.mbHasIndexBuffer = false;
        node.mbHasChildren = false;
        return false;
    }
    if (storeOwnRange) {
        if (!StoreTriangles(node)) {
            // Not split further; the working list is not kept once the build is over.
            node.mTriangles.clear();
            node.mTriangles.shrink_to_fit();
            return false;
        }
        node.mbHasIndexBuffer = true;
    } else {
        node.mbHasIndexBuffer = false;
    }
    Vector3 half;
    OctreeOctantBox(node.mBoundingBox, 0).GetHalfExtents(half);
    if (minimumHalfSize > half.x && minimumHalfSize > half.y && minimumHalfSize > half.z) {
        node.mbHasChildren = false;
        node.mTriangles.clear();
        node.mTriangles.shrink_to_fit();
        node.mbLeaf = true;
        return false;
    }
    std::int32_t assigned = 0;
    for (int octant = 0; octant < 8; ++octant) {
        auto child = std::make_unique<OTNode>();
        child->mpOwner = node.mpOwner;
        child->mBoundingBox = OctreeOctantBox(node.mBoundingBox, octant);
        for (const Triangle& t : node.mTriangles) {
            if (child->mBoundingBox.IntersectsTriangle(mpSourcePositions[t.mIndex[0]], mpSourcePositions[t.mIndex[1]],
                                                       mpSourcePositions[t.mIndex[2]]))
                child->mTriangles.push_back(t);
        }
        assigned += static_cast<std::int32_t>(child->mTriangles.size());
        node.mpChildren[static_cast<std::size_t>(octant)] = std::move(child);
    }
    node.mNumDuplicatedTrianges = assigned - static_cast<std::int32_t>(node.mTriangles.size());
    node.mPercentageDuplicatedTriangles = 0.0f;
    for (auto& child : node.mpChildren)
        Subdivide(*child, minimumHalfSize, true);
    node.mbHasChildren = true;
    node.mTriangles.clear();
    node.mTriangles.shrink_to_fit();
    node.mbLeaf = false;
    return true;
}

bool Octree_Triangles::StoreTriangles(OTNode& node) {
    const std::int64_t indexCount = std::int64_t{3} * static_cast<std::int64_t>(node.mTriangles.size());
    if (indexCount > kBufferCapacity)
        return false;
    const auto needed = static_cast<std::int32_t>(indexCount);
    node.mNumPrimitives = needed / 3;
    for (std::int32_t slot = 0; slot < kMaxIndexBuffers; ++slot) {
        std::unique_ptr<SWIndexBuffer>& buffer = mpIndexBuffers[static_cast<std::size_t>(slot)];
        try {
            if (buffer == nullptr)
                buffer = std::make_unique<SWIndexBuffer>();
            if (buffer->mData.empty())
                buffer->mData.assign(static_cast<std::size_t>(kBufferCapacity), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (buffer->mNumIndex + needed >= kBufferCapacity)
            continue;
        node.mIndexBufferID = slot;
        node.mBeginIndex = buffer->mNumIndex;
        std::uint16_t* cursor = buffer->mData.data() + buffer->mNumIndex;
        for (const Triangle& t : node.mTriangles) {
            *cursor++ = t.mIndex[0];
            *cursor++ = t.mIndex[1];
            *cursor++ = t.mIndex[2];
        }
        buffer->mNumIndex += needed;
        return true;
    }
    return false;
}

void Octree_Triangles::CollectVisible(Camera& camera, std::vector<OctreeDrawRange>& ranges,
                                      std::vector<const BoundingBox*>& boxes, std::int32_t& culledNodes,
                                      std::int32_t& culledTriangles, const Transform& world, const Vector3& scale) {
    camera.SetObjectFrustum(world);
    ranges.clear();
    if (mpRoot == nullptr)
        return;
    const bool scaled = DistanceSquared(scale, Vector3(1.0f, 1.0f, 1.0f)) >= 1e-8f;
    Visit(camera, *mpRoot, true, scaled, scale, ranges, boxes, culledNodes, culledTriangles);
}

void Octree_Triangles::Visit(Camera& camera, const OTNode& node, bool isRoot, bool scaled, const Vector3& scale,
                             std::vector<OctreeDrawRange>& ranges, std::vector<const BoundingBox*>& boxes,
                             std::int32_t& culledNodes, std::int32_t& culledTriangles) {
    if (!node.mbHasIndexBuffer && !isRoot)
        return;
    const auto inside = [&] {
        return scaled ? camera.BoxInsideObjectFrustum(node.mBoundingBox, scale)
                      : camera.BoxInsideObjectFrustum(node.mBoundingBox);
    };
    const auto touches = [&] {
        return scaled ? camera.BoxInObjectFrustum(node.mBoundingBox, scale)
                      : camera.BoxInObjectFrustum(node.mBoundingBox);
    };
    const auto append = [&] {
        ranges.push_back(OctreeDrawRange{isRoot ? nullptr : GetIndexBuffer(node.mIndexBufferID), node.mBeginIndex,
                                         node.mNumPrimitives});
        boxes.push_back(&node.mBoundingBox);
    };
    if (node.mbHasChildren) {
        if (inside()) {
            append();
        } else if (touches()) {
            for (const auto& child : node.mpChildren)
                if (child != nullptr)
                    Visit(camera, *child, false, scaled, scale, ranges, boxes, culledNodes, culledTriangles);
        } else if (!isRoot) {
            culledNodes += OctreeCulledNodeCount(node);
            culledTriangles += node.mNumPrimitives;
        }
        return;
    }
    if (touches()) {
        append();
    } else if (!isRoot) {
        culledNodes += 1;
        culledTriangles += node.mNumPrimitives;
    }
}

bool Octree_Triangles::KeepsEveryTriangle(std::int32_t rootTriangles) const {
    return mpRoot == nullptr || ChildrenKeepTriangles(*mpRoot, rootTriangles);
}

bool Octree_Triangles::ChildrenKeepTriangles(const OTNode& node, std::int32_t ownTriangles) const {
    if (!node.mbHasChildren)
        return true;
    std::int64_t kept = 0;
    for (const auto& child : node.mpChildren)
        if (child != nullptr && child->mbHasIndexBuffer)
            kept += child->mNumPrimitives;
    if (kept != std::int64_t{ownTriangles} + node.mNumDuplicatedTrianges)
        return false;
    for (const auto& child : node.mpChildren)
        if (child != nullptr && child->mbHasIndexBuffer && !ChildrenKeepTriangles(*child, child->mNumPrimitives))
            return false;
    return true;
}

const Z4IndexBuffer* Octree_Triangles::GetDrawIndices(std::int32_t vertexCount, std::int32_t rootTriangles,
                                                      const char* source) {
    if (mpRoot == nullptr)
        return nullptr;
    if (mpDrawIndices != nullptr && mpDrawIndices->mVertexCount == vertexCount &&
        mpDrawIndices->mRootTriangles == rootTriangles)
        return mpDrawIndices->mbUsable ? &mpDrawIndices->mIndices : nullptr;
    try {
        mpDrawIndices = std::make_unique<DrawIndices>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    DrawIndices& made = *mpDrawIndices;
    made.mVertexCount = vertexCount;
    made.mRootTriangles = rootTriangles;
    std::int32_t total = 0;
    for (std::int32_t slot = 0; slot < mNumIndexBuffers && slot < kMaxIndexBuffers; ++slot) {
        made.mStarts[static_cast<std::size_t>(slot)] = total;
        if (const SWIndexBuffer* buffer = GetIndexBuffer(slot)) {
            const std::int32_t used =
                std::clamp<std::int32_t>(buffer->mNumIndex, 0, static_cast<std::int32_t>(buffer->mData.size()));
            for (std::int32_t i = 0; i < used; ++i) {
                if (buffer->mData[static_cast<std::size_t>(i)] >= vertexCount) {
                    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender,
                               "Octree_Triangles: \"%s\": index %u of buffer %d names none of the %d vertices: "
                               "the set is drawn whole.\n",
                               source, static_cast<unsigned>(buffer->mData[static_cast<std::size_t>(i)]),
                               static_cast<int>(slot), static_cast<int>(vertexCount));
                    return nullptr;
                }
            }
            total += used;
        }
    }
    if (!KeepsEveryTriangle(rootTriangles)) {
        ConsoleLog(ConsoleLevel::kDetail, ConsoleChannel::kRender,
                   "Octree_Triangles: \"%s\": a node's range did not fit its buffers, so its triangles are in "
                   "no range: the set is drawn whole.\n",
                   source);
        return nullptr;
    }
    if (!made.mIndices.Create(total, Z4IndexBuffer::kFormat16))
        return nullptr;
    for (std::int32_t slot = 0; slot < mNumIndexBuffers && slot < kMaxIndexBuffers; ++slot) {
        if (const SWIndexBuffer* buffer = GetIndexBuffer(slot)) {
            const std::int32_t used =
                std::clamp<std::int32_t>(buffer->mNumIndex, 0, static_cast<std::int32_t>(buffer->mData.size()));
            if (used > 0)
                std::memcpy(made.mIndices.mData.data() +
                                2 * static_cast<std::size_t>(made.mStarts[static_cast<std::size_t>(slot)]),
                            buffer->mData.data(), 2 * static_cast<std::size_t>(used));
        }
    }
    made.mbUsable = true;
    return &made.mIndices;
}

std::int32_t Octree_Triangles::GetDrawStart(const OctreeDrawRange& range) const {
    if (range.mpIndexBuffer == nullptr || mpDrawIndices == nullptr || !mpDrawIndices->mbUsable)
        return -1;
    for (std::int32_t slot = 0; slot < mNumIndexBuffers && slot < kMaxIndexBuffers; ++slot) {
        if (mpIndexBuffers[static_cast<std::size_t>(slot)].get() == range.mpIndexBuffer)
            return mpDrawIndices->mStarts[static_cast<std::size_t>(slot)] + range.mBeginIndex;
    }
    return -1;
}

bool Octree_Triangles::RangesFitBuffers(const OTNode& node) const {
    if (node.mbHasIndexBuffer) {
        const SWIndexBuffer* buffer = node.mIndexBufferID >= 0 && node.mIndexBufferID < mNumIndexBuffers
                                          ? GetIndexBuffer(node.mIndexBufferID)
                                          : nullptr;
        if (buffer == nullptr || node.mBeginIndex < 0 || node.mNumPrimitives < 0 ||
            std::int64_t{node.mBeginIndex} + std::int64_t{3} * node.mNumPrimitives > buffer->mNumIndex)
            return false;
    }
    for (const auto& child : node.mpChildren)
        if (child != nullptr && !RangesFitBuffers(*child))
            return false;
    return true;
}

namespace {

MetaOpResult OctreeSerializeNode(Octree_Triangles::OTNode& node, MetaStream& stream, std::int32_t depth) {
    if (Meta::MetaOperation_Serialize(&node, GetMetaClassDescription<Octree_Triangles::OTNode>(), nullptr, &stream) ==
            eMetaOp_Fail ||
        stream.HasFailed())
        return eMetaOp_Fail;
    if (!node.mbHasChildren)
        return eMetaOp_Succeed;
    if (stream.IsRead()) {
        if (depth >= Octree_Triangles::kMaxStoredDepth) {
            stream.FailWithLine(ConsoleChannel::kRender,
                                "Octree_Triangles: \"%s\": the octree nests deeper than %d levels at offset 0x%X.\n",
                                stream.GetFullName().c_str(), static_cast<int>(Octree_Triangles::kMaxStoredDepth),
                                static_cast<unsigned>(stream.GetPos()));
            return eMetaOp_Fail;
        }
        for (auto& child : node.mpChildren) {
            child = std::make_unique<Octree_Triangles::OTNode>();
            child->mpOwner = node.mpOwner;
        }
    }
    for (auto& child : node.mpChildren) {
        if (child == nullptr) {
            // A built tree always has all eight; a missing one is written as an empty leaf.
            Octree_Triangles::OTNode empty;
            if (OctreeSerializeNode(empty, stream, depth + 1) == eMetaOp_Fail)
                return eMetaOp_Fail;
            continue;
        }
        if (OctreeSerializeNode(*child, stream, depth + 1) == eMetaOp_Fail)
            return eMetaOp_Fail;
    }
    return eMetaOp_Succeed;
}

} // namespace

MetaOpResult Octree_Triangles::OTNode::MetaOperation_Serialize(void* object, MetaClassDescription*,
                                                               MetaMemberDescription*, void* userData) {
    return OctreeSerializeNode(*static_cast<OTNode*>(object), *static_cast<MetaStream*>(userData), 0);
}

MetaOpResult Octree_Triangles::SWIndexBuffer::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                                      MetaMemberDescription* member, void* userData) {
    auto& buffer = *static_cast<SWIndexBuffer*>(object);
    auto& stream = *static_cast<MetaStream*>(userData);
    if (stream.IsWrite()) {
        if (Meta::MetaOperation_Serialize(object, description, member, userData) == eMetaOp_Fail)
            return eMetaOp_Fail;
        const auto count = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(buffer.mNumIndex, 0, static_cast<std::int64_t>(buffer.mData.size())));
        if (count != 0 && !stream.SerializeArray(buffer.mData.data(), count))
            return eMetaOp_Fail;
        return stream.HasFailed() ? eMetaOp_Fail : eMetaOp_Succeed;
    }
    SWIndexBuffer header;
    if (Meta::MetaOperation_Serialize(&header, description, member, userData) == eMetaOp_Fail || stream.HasFailed())
        return eMetaOp_Fail;
    if (header.mNumIndex < 0 || header.mNumIndex > kBufferCapacity ||
        std::uint64_t{static_cast<std::uint32_t>(header.mNumIndex)} * 2 > stream.GetBytesLeft()) {
        stream.FailWithLine(ConsoleChannel::kRender,
                            "Octree_Triangles: \"%s\": an index buffer of %d indices is refused at offset 0x%X.\n",
                            stream.GetFullName().c_str(), static_cast<int>(header.mNumIndex),
                            static_cast<unsigned>(stream.GetPos()));
        return eMetaOp_Fail;
    }
    std::vector<std::uint16_t> data;
    try {
        data.resize(static_cast<std::size_t>(header.mNumIndex));
    } catch (const std::bad_alloc&) {
        stream.FailWithLine(ConsoleChannel::kRender, "Octree_Triangles: \"%s\": no memory for %d indices.\n",
                            stream.GetFullName().c_str(), static_cast<int>(header.mNumIndex));
        return eMetaOp_Fail;
    }
    if (!data.empty() && !stream.SerializeArray(data.data(), static_cast<std::uint32_t>(data.size())))
        return eMetaOp_Fail;
    buffer.mData = std::move(data);
    buffer.mNumIndex = header.mNumIndex;
    return eMetaOp_Succeed;
}

MetaOpResult Octree_Triangles::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData) {
    auto& octree = *static_cast<Octree_Triangles*>(object);
    auto& stream = *static_cast<MetaStream*>(userData);
    MetaClassDescription* bufferType = GetMetaClassDescription<SWIndexBuffer>();
    if (stream.IsWrite()) {
        if (Meta::MetaOperation_Serialize(object, description, member, userData) == eMetaOp_Fail)
            return eMetaOp_Fail;
        OTNode empty;
        OTNode& root = octree.mpRoot != nullptr ? *octree.mpRoot : empty;
        if (OctreeSerializeNode(root, stream, 0) == eMetaOp_Fail)
            return eMetaOp_Fail;
        for (std::int32_t slot = 0; slot < octree.mNumIndexBuffers && slot < kMaxIndexBuffers; ++slot) {
            SWIndexBuffer none;
            SWIndexBuffer* buffer = octree.GetIndexBuffer(slot);
            if (SWIndexBuffer::MetaOperation_Serialize(buffer != nullptr ? buffer : &none, bufferType, nullptr,
                                                       userData) == eMetaOp_Fail)
                return eMetaOp_Fail;
        }
        return stream.HasFailed() ? eMetaOp_Fail : eMetaOp_Succeed;
    }

    octree.Clear();
    const auto refuse = [&](const char* why) {
        stream.FailWithLine(ConsoleChannel::kRender, "Octree_Triangles: \"%s\": %s at offset 0x%X.\n",
                            stream.GetFullName().c_str(), why, static_cast<unsigned>(stream.GetPos()));
        octree.Clear();
        return eMetaOp_Fail;
    };
    if (Meta::MetaOperation_Serialize(object, description, member, userData) == eMetaOp_Fail || stream.HasFailed()) {
        octree.Clear();
        return eMetaOp_Fail;
    }
    if (octree.mNumIndexBuffers < 0 || octree.mNumIndexBuffers > kMaxIndexBuffers)
        return refuse("the index buffer count is outside 0 .. 10");
    const std::int32_t bufferCount = octree.mNumIndexBuffers;
    octree.mNumIndexBuffers = 0;
    octree.mpRoot = std::make_unique<OTNode>();
    octree.mpRoot->mpOwner = &octree;
    if (OctreeSerializeNode(*octree.mpRoot, stream, 0) == eMetaOp_Fail) {
        octree.Clear();
        return eMetaOp_Fail;
    }
    for (std::int32_t slot = 0; slot < bufferCount; ++slot) {
        auto buffer = std::make_unique<SWIndexBuffer>();
        if (SWIndexBuffer::MetaOperation_Serialize(buffer.get(), bufferType, nullptr, userData) == eMetaOp_Fail) {
            octree.Clear();
            return eMetaOp_Fail;
        }
        octree.mpIndexBuffers[static_cast<std::size_t>(slot)] = std::move(buffer);
    }
    octree.mNumIndexBuffers = bufferCount;
    if (!octree.RangesFitBuffers(*octree.mpRoot))
        return refuse("a node's range lies outside its index buffer");
    return eMetaOp_Succeed;
}

void Octree_Triangles::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Octree_Triangles> b(description);
    b.Member<&Octree_Triangles::mNumIndexBuffers>("mNumIndexBuffers");
    b.Operation<eMetaOpSerialize>(&Octree_Triangles::MetaOperation_Serialize);
}

void Octree_Triangles::OTNode::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<OTNode> b(description);
    b.Member<&OTNode::mBoundingBox>("mBoundingBox");
    b.Member<&OTNode::mbHasIndexBuffer>("mbHasIndexBuffer");
    b.Member<&OTNode::mbHasChildren>("mbHasChildren");
    b.Member<&OTNode::mNumDuplicatedTrianges>("mNumDuplicatedTrianges");
    b.Member<&OTNode::mPercentageDuplicatedTriangles>("mPercentageDuplicatedTriangles");
    b.Member<&OTNode::mBeginIndex>("mBeginIndex");
    b.Member<&OTNode::mNumPrimitives>("mNumPrimitives");
    b.Member<&OTNode::mIndexBufferID>("mIndexBufferID");
    b.Operation<eMetaOpSerialize>(&OTNode::MetaOperation_Serialize);
}

void Octree_Triangles::SWIndexBuffer::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SWIndexBuffer> b(description);
    b.Member<&SWIndexBuffer::mNumIndex>("mNumIndex");
    b.Operation<eMetaOpSerialize>(&SWIndexBuffer::MetaOperation_Serialize);
}
