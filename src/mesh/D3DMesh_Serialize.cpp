// The mesh file: the serialise hooks of the mesh and its triangle sets, and what reading
// rebuilds (reference normals and tangents, bounding spheres, vertex layouts).
#include "mesh/D3DMesh.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/math/Polar.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Which member a file stream fills, its fixed kind and layout, and what gates it.
enum MeshFileGate { eMeshFileAlways, eMeshFileVertexAlpha, eMeshFileSmoothNormals };

struct MeshFileStream {
    std::uint32_t mBit;
    ClonedPtr<Z4VertexBuffer> D3DMesh::*mpMember;
    std::int32_t mType;
    Z4VertexStreamKind mKind;
    int mSlot; // -1: no attribute
    std::int32_t mComponents;
    std::int32_t mComponentType;
    std::int32_t mMinVertSize; // bytes a vertex needs for its layout
    MeshFileGate mGate;
    const char* mpName;
};

// File order.
constexpr MeshFileStream kMeshFileStreams[] = {
    {D3DMesh::kHasPositions, &D3DMesh::mpPositionBuffer, 1, eVertexStreamPosition, 0, 3, 1, 12, eMeshFileAlways,
     "position"},
    {D3DMesh::kHasNormals, &D3DMesh::mpNormalBuffer, 2, eVertexStreamNormal, 2, 3, 1, 12, eMeshFileAlways, "normal"},
    {D3DMesh::kHasBlendWeights, &D3DMesh::mpBlendWeightBuffer, 4, eVertexStreamBlendWeights, 3, 3, 1, 12,
     eMeshFileAlways, "blend weight"},
    {D3DMesh::kHasBlendIndices, &D3DMesh::mpBlendIndexBuffer, 5, eVertexStreamRaw, 4, 4, 3, 4, eMeshFileAlways,
     "blend index"},
    {D3DMesh::kHasUV0, &D3DMesh::mpUV0Buffer, 3, eVertexStreamTexCoords, 1, 2, 1, 8, eMeshFileAlways,
     "first texture coordinate"},
    {D3DMesh::kHasUV1, &D3DMesh::mpUV1Buffer, 3, eVertexStreamTexCoords, 9, 2, 1, 8, eMeshFileAlways,
     "second texture coordinate"},
    {D3DMesh::kHasUV2, &D3DMesh::mpUV2Buffer, 3, eVertexStreamTexCoords, -1, 2, 1, 8, eMeshFileAlways,
     "third texture coordinate"},
    {D3DMesh::kHasUV3, &D3DMesh::mpUV3Buffer, 3, eVertexStreamTexCoords, -1, 2, 1, 8, eMeshFileAlways,
     "fourth texture coordinate"},
    {D3DMesh::kHasTangents, &D3DMesh::mpTangentBuffer, 2, eVertexStreamNormal, 7, 3, 1, 12, eMeshFileAlways, "tangent"},
    {D3DMesh::kHasVertexAlpha, &D3DMesh::mpVertexAlphaBuffer, D3DMesh::kVertexAlphaType, eVertexStreamRaw, 5, 1, 1, 4,
     eMeshFileVertexAlpha, "vertex alpha"},
    {D3DMesh::kHasSmoothNormals, &D3DMesh::mpSmoothNormalBuffer, 2, eVertexStreamRaw, 8, 3, 1, 12,
     eMeshFileSmoothNormals, "smoothed normal"},
};

constexpr std::uint32_t kMeshFilePresenceBits = 0xFFF;
constexpr float kMeshFileTinyLength = 1e-20f;
constexpr char kMeshFileSphereWarning[] = "WARNING!!! Creating Bounding sphere in Non-Tool build\n";

bool MeshFileGateOpen(const D3DMesh& mesh, MeshFileGate gate) {
    switch (gate) {
    case eMeshFileVertexAlpha:
        return mesh.mbVertexAlphaSupport;
    case eMeshFileSmoothNormals:
        return mesh.mbMeshHasSmoothNormalsSupport;
    default:
        return true;
    }
}

Vector3 MeshFileVector(const Z4VertexBuffer& buffer, std::uint32_t vertex) {
    const std::uint8_t* p = buffer.mData.data() + static_cast<std::size_t>(vertex) * buffer.mVertSize;
    Vector3 v;
    std::memcpy(&v.x, p, 4);
    std::memcpy(&v.y, p + 4, 4);
    std::memcpy(&v.z, p + 8, 4);
    return v;
}

// Vertices a buffer really holds with at least minimumSize bytes each.
std::uint32_t MeshFileHeld(const Z4VertexBuffer* buffer, std::int32_t minimumSize) {
    if (buffer == nullptr || buffer->mVertSize < minimumSize || buffer->mVertSize <= 0 || buffer->mNumVerts <= 0)
        return 0;
    const std::size_t held = buffer->mData.size() / static_cast<std::size_t>(buffer->mVertSize);
    return static_cast<std::uint32_t>(std::min<std::size_t>(held, static_cast<std::size_t>(buffer->mNumVerts)));
}

void MeshFileNormalize(Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length >= kMeshFileTinyLength)
        v = v * (1.0f / length);
}

void MeshFileStoreAngles(std::vector<float>& out, std::size_t vertex, const Vector3& direction) {
    float theta = 0.0f;
    float phi = 0.0f;
    NormalToSpherical(direction, theta, phi);
    out[2 * vertex] = theta;
    out[2 * vertex + 1] = phi;
}

// Reads count bytes after checking them against what is left; false (the stream failed with a
// line) when they are not there.
bool MeshFileReadBytes(MetaStream& stream, std::uint64_t count, std::vector<std::uint8_t>& bytes, const char* what) {
    if (count > stream.GetBytesLeft()) {
        stream.FailWithLine(ConsoleChannel::kRender,
                            "D3DMesh: \"%s\": the %s stream needs %llu bytes but %u are left at offset 0x%X.\n",
                            stream.GetFullName().c_str(), what, static_cast<unsigned long long>(count),
                            static_cast<unsigned>(stream.GetBytesLeft()), static_cast<unsigned>(stream.GetPos()));
        return false;
    }
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(count));
    return count == 0 || stream.ReadData(bytes.data() + start, static_cast<std::uint32_t>(count)) == count;
}

// A compressed block: head bytes, a u32 length L and L bytes, gathered whole for its decoder.
bool MeshFileReadBlock(MetaStream& stream, std::size_t headBytes, std::vector<std::uint8_t>& bytes, const char* what) {
    if (!MeshFileReadBytes(stream, headBytes + 4, bytes, what))
        return false;
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data() + headBytes, 4);
    return MeshFileReadBytes(stream, length, bytes, what);
}

bool MeshFileRefuse(MetaStream& stream, const char* what, const char* reason) {
    stream.FailWithLine(ConsoleChannel::kRender, "D3DMesh: \"%s\": the %s stream is refused: %s.\n",
                        stream.GetFullName().c_str(), what, reason);
    return false;
}

// The bytes after a vertex stream's header, handed to the buffer; false fails the stream.
bool MeshFileReadVertexData(MetaStream& stream, Z4VertexBuffer& buffer, const MeshFileStream& entry,
                            const float* reference) {
    const bool compressed = (buffer.mFlags & Z4VertexBuffer::kFlagCompressed) != 0 && entry.mKind != eVertexStreamRaw;
    if (buffer.mNumVerts < 0 || buffer.mVertSize < 0)
        return MeshFileRefuse(stream, entry.mpName, "the vertex count or size is negative");
    if (buffer.mNumVerts > 0 && buffer.mVertSize < entry.mMinVertSize)
        return MeshFileRefuse(stream, entry.mpName, "the vertex size is too small for its layout");
    const std::uint64_t rawBytes = static_cast<std::uint64_t>(buffer.mNumVerts) * buffer.mVertSize;
    if (rawBytes > Z4VertexBuffer::kMaxBytes)
        return MeshFileRefuse(stream, entry.mpName, "the vertex data is too large");
    std::vector<std::uint8_t> bytes;
    if (!compressed) {
        if (!MeshFileReadBytes(stream, rawBytes, bytes, entry.mpName))
            return false;
    } else {
        const std::size_t head = entry.mKind == eVertexStreamPosition ? 0 : 20;
        if (!MeshFileReadBlock(stream, head, bytes, entry.mpName))
            return false;
        // Every vertex after the first takes at least one bit, except texture coordinates of
        // zero-width deltas.
        const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size() - head - 4) * 8;
        if (entry.mKind != eVertexStreamTexCoords && static_cast<std::uint64_t>(buffer.mNumVerts) > bits + 1)
            return MeshFileRefuse(stream, entry.mpName, "the block is too short for its vertex count");
    }
    std::size_t used = 0;
    if (!buffer.ReadStream(entry.mKind, bytes.data(), bytes.size(), &used, stream.GetFullName().c_str(), reference)) {
        stream.SetErrorFlags(kMetaStreamErrorFailed);
        return false;
    }
    if (used != bytes.size())
        return MeshFileRefuse(stream, entry.mpName, "the block's length does not match its contents");
    return true;
}

bool MeshFileReadIndexData(MetaStream& stream, Z4IndexBuffer& buffer) {
    std::vector<std::uint8_t> bytes;
    if (buffer.mNumIndicies < 0)
        return MeshFileRefuse(stream, "index", "the index count is negative");
    if ((buffer.mFlags & Z4IndexBuffer::kFlagCompressed) == 0) {
        const std::uint64_t rawBytes = static_cast<std::uint64_t>(buffer.mNumIndicies) * buffer.GetIndexSize();
        if (!MeshFileReadBytes(stream, rawBytes, bytes, "index"))
            return false;
    } else {
        if (!MeshFileReadBlock(stream, 2, bytes, "index"))
            return false;
        // Every index after the first takes at least one bit.
        const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size() - 6) * 8;
        if (static_cast<std::uint64_t>(buffer.mNumIndicies) > bits + 1)
            return MeshFileRefuse(stream, "index", "the block is too short for its index count");
    }
    std::size_t used = 0;
    if (!buffer.ReadStream(bytes.data(), bytes.size(), &used, stream.GetFullName().c_str())) {
        stream.SetErrorFlags(kMetaStreamErrorFailed);
        return false;
    }
    if (used != bytes.size())
        return MeshFileRefuse(stream, "index", "the block's length does not match its contents");
    return true;
}

// Writes data of exactly count x size bytes (zeros where the buffer holds less). More than a
// buffer may hold is refused: no reader would take it.
bool MeshFileWriteData(MetaStream& stream, const std::vector<std::uint8_t>& data, std::uint64_t bytes) {
    if (bytes > Z4VertexBuffer::kMaxBytes) {
        stream.FailWithLine(ConsoleChannel::kRender, "D3DMesh: \"%s\": a stream of %llu bytes cannot be written.\n",
                            stream.GetFullName().c_str(), static_cast<unsigned long long>(bytes));
        return false;
    }
    const std::uint64_t held = std::min<std::uint64_t>(bytes, data.size());
    if (held != 0 && stream.WriteData(data.data(), static_cast<std::uint32_t>(held)) != held)
        return false;
    static const std::uint8_t kZeros[256] = {};
    for (std::uint64_t left = bytes - held; left != 0;) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, sizeof kZeros));
        if (stream.WriteData(kZeros, piece) != piece)
            return false;
        left -= piece;
    }
    return true;
}

// The header of a buffer as written: compressed output is never produced, so the flag is
// cleared and the data follows raw.
template <class Buffer> bool MeshFileWriteHeader(MetaStream& stream, const Buffer& buffer, Buffer& header) {
    header.mFlags = buffer.mFlags & ~Buffer::kFlagCompressed;
    return Meta::MetaOperation_Serialize(&header, GetMetaClassDescription<Buffer>(), nullptr, &stream) !=
               eMetaOp_Fail &&
           !stream.HasFailed();
}

bool MeshFileWriteVertexStream(MetaStream& stream, const Z4VertexBuffer& buffer) {
    Z4VertexBuffer header;
    header.mNumVerts = buffer.mNumVerts;
    header.mVertSize = buffer.mVertSize;
    header.mType = buffer.mType;
    if (!MeshFileWriteHeader(stream, buffer, header))
        return false;
    if (buffer.mNumVerts <= 0 || buffer.mVertSize <= 0)
        return true;
    return MeshFileWriteData(stream, buffer.mData, static_cast<std::uint64_t>(buffer.mNumVerts) * buffer.mVertSize);
}

bool MeshFileWriteIndexStream(MetaStream& stream, const Z4IndexBuffer& buffer) {
    Z4IndexBuffer header;
    header.mbLocked = buffer.mbLocked;
    header.mFormat = buffer.mFormat;
    header.mNumIndicies = buffer.mNumIndicies;
    if (!MeshFileWriteHeader(stream, buffer, header))
        return false;
    if (buffer.mNumIndicies <= 0)
        return true;
    return MeshFileWriteData(stream, buffer.mData,
                             static_cast<std::uint64_t>(buffer.mNumIndicies) * buffer.GetIndexSize());
}

// Calls visit(i0, i1, i2) for every triangle of every set in range of usable vertices.
template <class Visit>
void MeshFileForEachTriangle(const DCArray<D3DMesh::TriangleSet>& sets, const Z4IndexBuffer& indices,
                             std::int32_t usable, Visit visit) {
    for (std::int32_t s = 0; s < sets.GetSize(); ++s) {
        const D3DMesh::TriangleSet& set = sets[s];
        if (!D3DMesh::IsSetInRange(set, indices, usable))
            continue;
        for (std::int32_t t = 0; t < set.mNumPrimitives; ++t) {
            const std::int32_t first = set.mStartIndex + 3 * t;
            visit(indices.GetIndex(first), indices.GetIndex(first + 1), indices.GetIndex(first + 2));
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Triangle sets

MetaOpResult D3DMesh::TriangleSet::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                           MetaMemberDescription* member, void* userData) {
    auto* set = static_cast<TriangleSet*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (set == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (Meta::MetaOperation_Serialize(object, description, member, userData) == eMetaOp_Fail || stream->HasFailed())
        return eMetaOp_Fail;
    // Two strings of the tool's: written empty, read and dropped.
    String unused;
    if (!stream->SerializeString(unused))
        return eMetaOp_Fail;
    if (set->mbHasPixelShader_RemoveMe) {
        unused.clear();
        if (!stream->SerializeString(unused))
            return eMetaOp_Fail;
    }
    if (!set->mbHasOctree)
        return eMetaOp_Succeed;
    MetaClassDescription* octreeType = GetMetaClassDescription<Octree_Triangles>();
    if (stream->IsRead()) {
        Octree_Triangles& octree = set->mpOctree.emplace();
        if (Octree_Triangles::MetaOperation_Serialize(&octree, octreeType, nullptr, userData) == eMetaOp_Fail) {
            set->mpOctree.reset();
            return eMetaOp_Fail;
        }
        return eMetaOp_Succeed;
    }
    Octree_Triangles empty;
    Octree_Triangles* octree = set->mpOctree ? set->mpOctree.get() : &empty;
    return Octree_Triangles::MetaOperation_Serialize(octree, octreeType, nullptr, userData);
}

// ---------------------------------------------------------------------------------------------
// The mesh

namespace {

// One vertex stream of a mesh file being read into buffer, after the streams before it; reference
// holds the predicted angles of a compressed normal stream.
bool ReadMeshVertexStream(D3DMesh& mesh, MetaStream& stream, const MeshFileStream& entry, Z4VertexBuffer& buffer,
                          std::vector<float>& reference) {
    if (Meta::MetaOperation_Serialize(&buffer, GetMetaClassDescription<Z4VertexBuffer>(), nullptr, &stream) ==
            eMetaOp_Fail ||
        stream.HasFailed())
        return false;
    buffer.mType = entry.mType;
    const float* angles = nullptr;
    if ((buffer.mFlags & Z4VertexBuffer::kFlagCompressed) != 0 && entry.mKind == eVertexStreamNormal &&
        buffer.mNumVerts > 0 && buffer.mVertSize >= entry.mMinVertSize &&
        static_cast<std::uint64_t>(buffer.mNumVerts) * buffer.mVertSize <= Z4VertexBuffer::kMaxBytes) {
        // Predicted from the geometry; what the file lacks to build it counts as zero.
        reference.assign(2 * static_cast<std::size_t>(std::max(buffer.mNumVerts, mesh.GetNumVerts())), 0.0f);
        if (mesh.mpIndexBuffer) {
            std::vector<float> generated;
            if (entry.mBit == D3DMesh::kHasNormals && mesh.mpPositionBuffer)
                mesh.GenerateSmoothNormals(*mesh.mpPositionBuffer, *mesh.mpIndexBuffer, generated);
            else if (entry.mBit == D3DMesh::kHasTangents)
                mesh.GenerateTangents(mesh.mpPositionBuffer.get(), mesh.mpNormalBuffer.get(), mesh.mpUV0Buffer.get(),
                                      *mesh.mpIndexBuffer, generated);
            std::copy_n(generated.begin(), std::min(generated.size(), reference.size()), reference.begin());
        }
        angles = reference.data();
    }
    if (!MeshFileReadVertexData(stream, buffer, entry, angles))
        return false;
    if (mesh.mAnimatedVertexCount > 0 && (entry.mBit == D3DMesh::kHasPositions || entry.mBit == D3DMesh::kHasNormals)) {
        const std::uint32_t held = MeshFileHeld(&buffer, 12);
        const std::uint32_t count = std::min(held, static_cast<std::uint32_t>(mesh.mAnimatedVertexCount));
        std::vector<Vector3> rest(count);
        for (std::uint32_t i = 0; i < count; ++i)
            rest[i] = MeshFileVector(buffer, i);
        if (entry.mBit == D3DMesh::kHasPositions)
            mesh.SetAnimatedVertexRestPositions(rest.data(), static_cast<std::int32_t>(count));
        else
            mesh.SetAnimatedVertexRestNormals(rest.data(), static_cast<std::int32_t>(count));
    }
    return true;
}

} // namespace

MetaOpResult D3DMesh::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                              MetaMemberDescription* member, void* userData) {
    auto* mesh = static_cast<D3DMesh*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (mesh == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const bool reading = stream->IsRead();
    if (!reading) {
        mesh->mVersion = 1;
        std::uint32_t mask = mesh->mFlags.mFlags & ~kMeshFilePresenceBits;
        if (mesh->mpIndexBuffer)
            mask |= kHasIndexBuffer;
        for (const MeshFileStream& entry : kMeshFileStreams)
            if (mesh->*entry.mpMember)
                mask |= entry.mBit;
        mesh->mFlags.mFlags = mask;
    } else {
        mesh->ReleaseBuffers();
    }

    if (Meta::MetaOperation_Serialize(object, description, member, userData) == eMetaOp_Fail || stream->HasFailed()) {
        if (reading)
            mesh->ReleaseBuffers();
        return eMetaOp_Fail;
    }
    mesh->UpdatePositionRange();
    if (mesh->mFlags.Test(kHasBlendWeights))
        mesh->mbDeformable = true;

    bool ok = true;
    if (mesh->mFlags.Test(kHasIndexBuffer)) {
        if (!mesh->mpIndexBuffer)
            mesh->mpIndexBuffer.emplace();
        Z4IndexBuffer& indices = *mesh->mpIndexBuffer;
        if (reading) {
            ok = Meta::MetaOperation_Serialize(&indices, GetMetaClassDescription<Z4IndexBuffer>(), nullptr, userData) !=
                     eMetaOp_Fail &&
                 !stream->HasFailed() && MeshFileReadIndexData(*stream, indices);
        } else {
            ok = MeshFileWriteIndexStream(*stream, indices);
        }
    }

    std::vector<float> reference;
    for (const MeshFileStream& entry : kMeshFileStreams) {
        if (!ok)
            break;
        if (!mesh->mFlags.Test(entry.mBit) || !MeshFileGateOpen(*mesh, entry.mGate))
            continue;
        ClonedPtr<Z4VertexBuffer>& pointer = mesh->*entry.mpMember;
        if (!reading) {
            ok = MeshFileWriteVertexStream(*stream, *pointer);
            continue;
        }
        ok = ReadMeshVertexStream(*mesh, *stream, entry, pointer.emplace(), reference);
    }

    if (!reading)
        return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
    if (!ok) {
        // Nothing half read is drawn.
        mesh->ReleaseBuffers();
        stream->SetErrorFlags(kMetaStreamErrorFailed);
        return eMetaOp_Fail;
    }

    for (const MeshFileStream& entry : kMeshFileStreams) {
        Z4VertexBuffer* buffer = (mesh->*entry.mpMember).get();
        if (buffer != nullptr && entry.mSlot >= 0)
            buffer->SetAttribute(entry.mSlot, 0, entry.mComponents, entry.mComponentType);
    }
    if (mesh->mpIndexBuffer) {
        for (std::int32_t s = 0; s < mesh->mTriangleSets.GetSize(); ++s) {
            if (!IsSetInRange(mesh->mTriangleSets[s], *mesh->mpIndexBuffer, mesh->GetNumVerts()))
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender,
                           "D3DMesh: \"%s\": triangle set %d reaches past the indices or vertices of the mesh; it is "
                           "left out of generated normals, tangents and bounds.\n",
                           stream->GetFullName().c_str(), static_cast<int>(s));
        }
    }
    if (mesh->mpPositionBuffer)
        mesh->ComputeBoundingSpheres();
    for (std::int32_t s = 0; s < mesh->mTriangleSets.GetSize(); ++s)
        mesh->mTriangleSets[s].SelectEffects(*mesh);
    return eMetaOp_Succeed;
}

void D3DMesh::UpdatePositionRange() {
    mPositionRangeMin = std::min({-0.5f, mBoundingBox.mMin.x, mBoundingBox.mMin.y, mBoundingBox.mMin.z});
    mPositionRangeMax = std::max({0.5f, mBoundingBox.mMax.x, mBoundingBox.mMax.y, mBoundingBox.mMax.z});
}

bool D3DMesh::IsSetInRange(const TriangleSet& set, const Z4IndexBuffer& indices, std::int32_t vertexCount) {
    if (set.mStartIndex < 0 || set.mNumPrimitives < 0)
        return false;
    const std::int64_t held =
        std::min<std::int64_t>(indices.mNumIndicies, static_cast<std::int64_t>(indices.mData.size()) /
                                                         static_cast<std::int64_t>(indices.GetIndexSize()));
    const std::int64_t end = std::int64_t{set.mStartIndex} + 3 * std::int64_t{set.mNumPrimitives};
    if (end > held)
        return false;
    for (std::int64_t i = set.mStartIndex; i < end; ++i)
        if (std::int64_t{indices.GetIndex(static_cast<std::int32_t>(i))} >= vertexCount)
            return false;
    return true;
}

void D3DMesh::GenerateSmoothNormals(const Z4VertexBuffer& positions, const Z4IndexBuffer& indices,
                                    std::vector<float>& out) const {
    const std::size_t count = static_cast<std::size_t>(std::max(GetNumVerts(), 0));
    out.assign(2 * count, 0.0f);
    const auto usable = static_cast<std::int32_t>(std::min<std::size_t>(count, MeshFileHeld(&positions, 12)));
    std::vector<Vector3> sums(count);
    std::vector<std::int32_t> uses(count, 0);
    MeshFileForEachTriangle(mTriangleSets, indices, usable, [&](std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
        const Vector3 p0 = MeshFileVector(positions, i0);
        const Vector3 e1 = p0 - MeshFileVector(positions, i1);
        const Vector3 e2 = p0 - MeshFileVector(positions, i2);
        Vector3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        MeshFileNormalize(n);
        for (const std::uint32_t i : {i0, i1, i2}) {
            sums[i] = sums[i] + n;
            ++uses[i];
        }
    });
    for (std::size_t v = 0; v < count; ++v) {
        if (uses[v] > 0) {
            Vector3 average = sums[v] * (1.0f / static_cast<float>(uses[v]));
            MeshFileNormalize(average);
            MeshFileStoreAngles(out, v, average);
        } else if (v > 0) {
            out[2 * v] = out[2 * v - 2];
            out[2 * v + 1] = out[2 * v - 1];
        }
    }
}

void D3DMesh::GenerateTangents(const Z4VertexBuffer* positions, const Z4VertexBuffer* normals,
                               const Z4VertexBuffer* coordinates, const Z4IndexBuffer& indices,
                               std::vector<float>& out) const {
    const std::size_t count = static_cast<std::size_t>(std::max(GetNumVerts(), 0));
    out.assign(2 * count, 0.0f);
    if (positions == nullptr || coordinates == nullptr)
        return;
    const auto usable = static_cast<std::int32_t>(
        std::min<std::size_t>({count, MeshFileHeld(positions, 12), MeshFileHeld(coordinates, 8)}));
    std::vector<Vector3> sums(count);
    const auto coordinate = [&](std::uint32_t vertex, int axis) {
        float value = 0.0f;
        std::memcpy(&value,
                    coordinates->mData.data() + static_cast<std::size_t>(vertex) * coordinates->mVertSize + 4 * axis,
                    4);
        return value;
    };
    MeshFileForEachTriangle(mTriangleSets, indices, usable, [&](std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
        const Vector3 p0 = MeshFileVector(*positions, i0);
        const Vector3 e1 = MeshFileVector(*positions, i1) - p0;
        const Vector3 e2 = MeshFileVector(*positions, i2) - p0;
        const float ds1 = coordinate(i1, 0) - coordinate(i0, 0);
        const float ds2 = coordinate(i2, 0) - coordinate(i0, 0);
        const float dt1 = coordinate(i1, 1) - coordinate(i0, 1);
        const float dt2 = coordinate(i2, 1) - coordinate(i0, 1);
        const float det = dt2 * ds1 - dt1 * ds2;
        const float r = det == 0.0f ? 1.0f : 1.0f / det;
        const Vector3 tangent = (e1 * dt2 - e2 * dt1) * r;
        for (const std::uint32_t i : {i0, i1, i2})
            sums[i] = sums[i] + tangent;
    });
    const std::uint32_t normalsHeld = MeshFileHeld(normals, 12);
    for (std::size_t v = 0; v < count; ++v) {
        const Vector3 n = v < normalsHeld ? MeshFileVector(*normals, static_cast<std::uint32_t>(v)) : Vector3();
        const Vector3& tangentSum = sums[v];
        const float along = tangentSum.x * n.x + tangentSum.y * n.y + tangentSum.z * n.z;
        Vector3 t = tangentSum - n * along;
        MeshFileNormalize(t);
        MeshFileStoreAngles(out, v, t);
    }
}

void D3DMesh::ComputeBoundingSpheres() {
    const auto nearOrigin = [](const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z <= 1e-8f; };
    const auto sphereAroundBox = [](TriangleSet& set) {
        set.mBoundingSphere.mCenter = set.mBoundingBox.GetCenter();
        set.mBoundingSphere.mRadius = set.GetBoundsRadius();
    };
    if (nearOrigin(mBoundingBox.mMin) && nearOrigin(mBoundingBox.mMax) && mpPositionBuffer && mpIndexBuffer) {
        mBoundingBox = BoundingBox();
        const Z4VertexBuffer& positions = *mpPositionBuffer;
        const Z4IndexBuffer& indices = *mpIndexBuffer;
        const auto usable = static_cast<std::int32_t>(std::min<std::uint32_t>(
            static_cast<std::uint32_t>(std::max(GetNumVerts(), 0)), MeshFileHeld(&positions, 12)));
        bool first = true;
        for (std::int32_t s = 0; s < mTriangleSets.GetSize(); ++s) {
            TriangleSet& set = mTriangleSets[s];
            set.mBoundingBox = BoundingBox();
            if (set.mNumPrimitives == 0 || !IsSetInRange(set, indices, usable))
                continue;
            set.mBoundingBox.SetPoint(MeshFileVector(positions, indices.GetIndex(set.mStartIndex)));
            for (std::int32_t i = 0; i < 3 * set.mNumPrimitives; ++i)
                set.mBoundingBox.Expand(MeshFileVector(positions, indices.GetIndex(set.mStartIndex + i)));
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s", kMeshFileSphereWarning);
            sphereAroundBox(set);
            if (first) {
                mBoundingBox = set.mBoundingBox;
                first = false;
            } else {
                mBoundingBox.Expand(set.mBoundingBox.mMin);
                mBoundingBox.Expand(set.mBoundingBox.mMax);
            }
        }
        return;
    }
    for (std::int32_t s = 0; s < mTriangleSets.GetSize(); ++s) {
        TriangleSet& set = mTriangleSets[s];
        if (set.mBoundingSphere.mRadius != 0.0f)
            continue;
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s", kMeshFileSphereWarning);
        sphereAroundBox(set);
    }
}
