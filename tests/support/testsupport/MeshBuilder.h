#pragma once

// Meshes built in code: streams from plain floats, indices of either size, a textured box as
// the engine's own files hold it, and the pieces of hand-made stream data.
#include "mesh/D3DMesh.h"
#include "testsupport/StreamTestFiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace MeshBuilder {

// Bits low first, as the compressed blocks hold them.
class MeshFileBits {
public:
    MeshFileBits& Put(std::uint32_t value, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i, ++mBit) {
            if (mBit % 8 == 0)
                mBytes.push_back('\0');
            mBytes.back() = static_cast<char>(mBytes.back() | (((value >> i) & 1u) << (mBit % 8)));
        }
        return *this;
    }
    MeshFileBits& Float(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return Put(bits, 32);
    }
    // The u32 length and the bytes.
    std::string Block() const { return LE32(static_cast<std::uint32_t>(mBytes.size())) + mBytes; }

private:
    std::string mBytes;
    std::uint32_t mBit = 0;
};

inline std::string MeshFileLE16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// A vertex stream's header: count, vertex size, kind, flags.
inline std::string MeshFileHeader(std::int32_t count, std::int32_t size, std::int32_t type, std::int32_t flags) {
    return LE32(static_cast<std::uint32_t>(count)) + LE32(static_cast<std::uint32_t>(size)) +
           LE32(static_cast<std::uint32_t>(type)) + LE32(static_cast<std::uint32_t>(flags));
}

// A stream of values.size() / floatsPerVertex vertices of that many floats each.
inline void SetStream(ClonedPtr<Z4VertexBuffer>& stream, std::int32_t type, std::int32_t floatsPerVertex,
                      const std::vector<float>& values) {
    Z4VertexBuffer& buffer = stream.emplace();
    const auto count = static_cast<std::int32_t>(values.size()) / floatsPerVertex;
    buffer.Create(count, 4 * floatsPerVertex, type, 0);
    if (!values.empty())
        std::memcpy(buffer.GetData(), values.data(), static_cast<std::size_t>(count) * 4 * floatsPerVertex);
}

// Indices in Z4IndexBuffer::kFormat16 or kFormat32.
inline void SetIndices(D3DMesh& mesh, const std::vector<std::uint32_t>& indices,
                       std::int32_t format = Z4IndexBuffer::kFormat16) {
    Z4IndexBuffer& buffer = mesh.mpIndexBuffer.emplace();
    buffer.Create(static_cast<std::int32_t>(indices.size()), format);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (format == Z4IndexBuffer::kFormat16) {
            const auto index = static_cast<std::uint16_t>(indices[i]);
            std::memcpy(buffer.mData.data() + 2 * i, &index, 2);
        } else {
            std::memcpy(buffer.mData.data() + 4 * i, &indices[i], 4);
        }
    }
}

// A triangle set over indices [start, start + 3 primitives) with the box and sphere given.
inline D3DMesh::TriangleSet& AddSet(D3DMesh& mesh, std::int32_t start, std::int32_t primitives, const BoundingBox& box,
                                    const Sphere& sphere) {
    D3DMesh::TriangleSet& set = *mesh.mTriangleSets.AddNewElement();
    set.mStartIndex = start;
    set.mNumPrimitives = primitives;
    set.mNumTotalIndices = 3 * primitives;
    set.mBoundingBox = box;
    set.mBoundingSphere = sphere;
    return set;
}

// The streams of a mesh with positions, normals and one set of coordinates, and its one set of
// all the triangles drawn with the diffuse texture.
inline void FinishTexturedSet(D3DMesh& mesh, const char* diffuseTexture, const std::vector<float>& positions,
                              const std::vector<float>& normals, const std::vector<float>& coordinates,
                              const std::vector<std::uint32_t>& indices) {
    SetStream(mesh.mpPositionBuffer, 1, 3, positions);
    SetStream(mesh.mpNormalBuffer, 2, 3, normals);
    SetStream(mesh.mpUV0Buffer, 3, 2, coordinates);
    SetIndices(mesh, indices);
    Sphere sphere;
    mesh.mBoundingBox.GetBoundingSphere(sphere);
    D3DMesh::TriangleSet& set =
        AddSet(mesh, 0, static_cast<std::int32_t>(indices.size() / 3), mesh.mBoundingBox, sphere);
    set.mMaxVertIndex = static_cast<std::int32_t>(positions.size() / 3) - 1;
    set.mhDiffuseMap = Handle<Z4Texture>(String(diffuseTexture));
    set.mDiffuseTextureIndex = 0;
    mesh.mDiffuseTextureNames.AppendElement(String(diffuseTexture));
}

// A box of half size `half` around the origin: four vertices per face with the face's normal
// and the texture's corners, two triangles per face in one set drawn with the diffuse texture.
inline D3DMesh TexturedBox(const char* name, const char* diffuseTexture, float half) {
    D3DMesh mesh;
    mesh.mName = name;
    mesh.mBoundingBox.mMin = Vector3(-half, -half, -half);
    mesh.mBoundingBox.mMax = Vector3(half, half, half);
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> coordinates;
    std::vector<std::uint32_t> indices;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        const auto first = static_cast<std::uint32_t>(positions.size() / 3);
        for (const auto& corner : corners) {
            float p[3] = {};
            float n[3] = {};
            p[axis] = sign * half;
            n[axis] = sign;
            p[(axis + 1) % 3] = corner[0] * half;
            p[(axis + 2) % 3] = corner[1] * half;
            positions.insert(positions.end(), {p[0], p[1], p[2]});
            normals.insert(normals.end(), {n[0], n[1], n[2]});
            coordinates.insert(coordinates.end(), {(corner[0] + 1.0f) * 0.5f, (corner[1] + 1.0f) * 0.5f});
        }
        // Counter-clockwise seen from outside, the front faces of a right-handed view: the corners
        // go round the positive faces that way and round the negative ones the other way.
        if (sign > 0.0f)
            indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        else
            indices.insert(indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
    }
    FinishTexturedSet(mesh, diffuseTexture, positions, normals, coordinates, indices);
    return mesh;
}

// A sphere of the radius around the origin in rings x segments quads (poles included), each
// vertex's normal pointing out of its place, textured by longitude and latitude; one set drawn
// with the diffuse texture, its triangles counter-clockwise seen from outside.
inline D3DMesh TexturedSphere(const char* name, const char* diffuseTexture, float radius, int rings, int segments) {
    D3DMesh mesh;
    mesh.mName = name;
    mesh.mBoundingBox.mMin = Vector3(-radius, -radius, -radius);
    mesh.mBoundingBox.mMax = Vector3(radius, radius, radius);
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> coordinates;
    const float pi = 3.14159265358979f;
    for (int ring = 0; ring <= rings; ++ring) {
        const float theta = pi * static_cast<float>(ring) / static_cast<float>(rings);
        for (int segment = 0; segment <= segments; ++segment) {
            const float phi = 2.0f * pi * static_cast<float>(segment) / static_cast<float>(segments);
            const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            positions.insert(positions.end(), {radius * n[0], radius * n[1], radius * n[2]});
            normals.insert(normals.end(), {n[0], n[1], n[2]});
            coordinates.insert(coordinates.end(), {static_cast<float>(segment) / static_cast<float>(segments),
                                                   static_cast<float>(ring) / static_cast<float>(rings)});
        }
    }
    std::vector<std::uint32_t> indices;
    const auto corner = [&](std::uint32_t v, int axis) { return positions[3 * v + static_cast<std::uint32_t>(axis)]; };
    const auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // Turned so that the face's normal points away from the centre.
        float e1[3], e2[3], centre[3];
        for (int axis = 0; axis < 3; ++axis) {
            e1[axis] = corner(b, axis) - corner(a, axis);
            e2[axis] = corner(c, axis) - corner(a, axis);
            centre[axis] = corner(a, axis) + corner(b, axis) + corner(c, axis);
        }
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        const float outward = cross[0] * centre[0] + cross[1] * centre[1] + cross[2] * centre[2];
        if (outward == 0.0f)
            return; // a pole's degenerate triangle
        if (outward > 0.0f)
            indices.insert(indices.end(), {a, b, c});
        else
            indices.insert(indices.end(), {a, c, b});
    };
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t ring = 0; ring < static_cast<std::uint32_t>(rings); ++ring) {
        for (std::uint32_t segment = 0; segment < static_cast<std::uint32_t>(segments); ++segment) {
            const std::uint32_t a = ring * row + segment;
            add(a, a + row, a + 1);
            add(a + 1, a + row, a + row + 1);
        }
    }
    FinishTexturedSet(mesh, diffuseTexture, positions, normals, coordinates, indices);
    return mesh;
}

// The box with every stream a file holds (gated ones with their support), two animated
// vertices, a vertex animation, a bone palette, a second discarded string and an octree.
inline D3DMesh EveryStream(const char* name) {
    D3DMesh mesh = TexturedBox(name, "crate.d3dtx", 0.5f);
    const std::int32_t count = mesh.GetNumVerts();
    std::vector<float> weights;
    std::vector<float> pairs;
    std::vector<float> tangents;
    std::vector<float> bytes;
    for (std::int32_t v = 0; v < count; ++v) {
        weights.insert(weights.end(), {0.5f, 0.25f, 0.25f});
        pairs.insert(pairs.end(), {0.25f * static_cast<float>(v), 1.0f});
        tangents.insert(tangents.end(), {1.0f, 0.0f, 0.0f});
        std::uint32_t packed = 0x00010200u;
        float asFloat = 0.0f;
        std::memcpy(&asFloat, &packed, 4);
        bytes.push_back(asFloat);
    }
    SetStream(mesh.mpBlendWeightBuffer, 4, 3, weights);
    SetStream(mesh.mpBlendIndexBuffer, 5, 1, bytes);
    SetStream(mesh.mpUV1Buffer, 3, 2, pairs);
    SetStream(mesh.mpUV2Buffer, 3, 2, pairs);
    SetStream(mesh.mpUV3Buffer, 3, 2, pairs);
    SetStream(mesh.mpTangentBuffer, 2, 3, tangents);
    mesh.mbMeshHasSmoothNormalsSupport = true;
    SetStream(mesh.mpSmoothNormalBuffer, 2, 3, tangents);
    mesh.CreateVertexAlphaBuffer();
    mesh.PaintVertexAlpha(Vector3(0.5f, 0.5f, 0.5f), 1.0f, -0.5f);
    mesh.mAnimatedVertexCount = 2;
    D3DMesh::VertexAnimation& animation = *mesh.mVertexAnimations.AddNewElement();
    animation.mName = Symbol("blink");
    animation.mResourceGroupMembership[Symbol("face")] = 1.0f;
    animation.mNumVertices = 2;
    mesh.mBonePalettes.AddNewElement()->AppendElement({Symbol("head"), 0});
    D3DMesh::TriangleSet& set = mesh.mTriangleSets[0];
    set.mbHasPixelShader_RemoveMe = true;
    set.mhLightMap = Handle<Z4Texture>(String("crate_light.d3dtx"));
    set.mLightingGroup = Symbol("hall");
    mesh.mToonOutlineSize = 2.5f;
    mesh.mbDeformable = true; // as its blend weights make it on reading
    std::vector<std::uint16_t> indices(36);
    std::memcpy(indices.data(), mesh.mpIndexBuffer->mData.data(), 72);
    std::vector<Vector3> positions(24);
    std::memcpy(positions.data(), mesh.mpPositionBuffer->mData.data(), 24 * 12);
    Octree_Triangles& octree = set.mpOctree.emplace();
    octree.SetSource(indices.data(), 0, 36, positions.data(), 24);
    set.mbHasOctree = octree.Build();
    return mesh;
}

// The set's octree, built from the mesh's 16-bit indices over its range and the mesh's
// positions; mbHasOctree says whether it was built. False (no octree) for 32-bit indices, a
// missing stream or a set outside the indices.
inline bool BuildOctree(D3DMesh& mesh, int setIndex) {
    if (setIndex < 0 || setIndex >= mesh.mTriangleSets.GetSize() || !mesh.mpIndexBuffer || !mesh.mpPositionBuffer ||
        mesh.mpIndexBuffer->mFormat != Z4IndexBuffer::kFormat16 || mesh.mpPositionBuffer->mVertSize < 12)
        return false;
    D3DMesh::TriangleSet& set = mesh.mTriangleSets[setIndex];
    const Z4IndexBuffer& indexBuffer = *mesh.mpIndexBuffer;
    const Z4VertexBuffer& positionBuffer = *mesh.mpPositionBuffer;
    const auto indexCount = static_cast<std::int64_t>(indexBuffer.mData.size() / 2);
    if (set.mStartIndex < 0 || set.mNumPrimitives < 0 ||
        std::int64_t{set.mStartIndex} + 3 * std::int64_t{set.mNumPrimitives} > indexCount)
        return false;
    std::vector<std::uint16_t> indices(static_cast<std::size_t>(indexCount));
    if (!indices.empty())
        std::memcpy(indices.data(), indexBuffer.mData.data(), indices.size() * 2);
    const std::size_t stride = static_cast<std::size_t>(positionBuffer.mVertSize);
    std::vector<Vector3> positions(positionBuffer.mData.size() / stride);
    for (std::size_t v = 0; v < positions.size(); ++v) {
        float p[3];
        std::memcpy(p, positionBuffer.mData.data() + v * stride, 12);
        positions[v] = Vector3(p[0], p[1], p[2]);
    }
    Octree_Triangles& octree = set.mpOctree.emplace();
    octree.SetSource(indices.data(), set.mStartIndex, 3 * set.mNumPrimitives, positions.data(),
                     static_cast<std::int32_t>(positions.size()));
    set.mbHasOctree = octree.Build();
    if (!set.mbHasOctree)
        set.mpOctree.reset();
    return set.mbHasOctree;
}

// A floor in the x-z plane at height 0 from -half to half on both axes, cells x cells quads
// facing up (+y), each textured over the whole texture; one set drawn with the diffuse texture.
inline D3DMesh TexturedGrid(const char* name, const char* diffuseTexture, float half, int cells) {
    D3DMesh mesh;
    mesh.mName = name;
    mesh.mBoundingBox.mMin = Vector3(-half, 0.0f, -half);
    mesh.mBoundingBox.mMax = Vector3(half, 0.0f, half);
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> coordinates;
    std::vector<std::uint32_t> indices;
    const float step = 2.0f * half / static_cast<float>(cells);
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            const float x0 = -half + step * static_cast<float>(column);
            const float z0 = -half + step * static_cast<float>(row);
            const auto first = static_cast<std::uint32_t>(positions.size() / 3);
            // Round the quad counter-clockwise seen from above: -x -z, -x +z, +x +z, +x -z.
            const float corners[4][2] = {{x0, z0}, {x0, z0 + step}, {x0 + step, z0 + step}, {x0 + step, z0}};
            const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int k = 0; k < 4; ++k) {
                positions.insert(positions.end(), {corners[k][0], 0.0f, corners[k][1]});
                normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
                coordinates.insert(coordinates.end(), {uv[k][0], uv[k][1]});
            }
            indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    }
    FinishTexturedSet(mesh, diffuseTexture, positions, normals, coordinates, indices);
    return mesh;
}

// The triangle (0,0,0), (1,0,0), (0,0,1), indexed 0 1 2 in the format given, in one set.
inline D3DMesh OneTriangle(std::int32_t format = Z4IndexBuffer::kFormat16) {
    D3DMesh mesh;
    SetStream(mesh.mpPositionBuffer, 1, 3, {0, 0, 0, 1, 0, 0, 0, 0, 1});
    SetIndices(mesh, {0, 1, 2}, format);
    AddSet(mesh, 0, 1, BoundingBox(), Sphere(Vector3(), 1.0f));
    return mesh;
}

} // namespace MeshBuilder
