#pragma once

// Meshes built in code: streams from plain floats, indices of either size, and a textured box
// as the engine's own files hold it.
#include "mesh/D3DMesh.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace MeshBuilder {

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
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    SetStream(mesh.mpPositionBuffer, 1, 3, positions);
    SetStream(mesh.mpNormalBuffer, 2, 3, normals);
    SetStream(mesh.mpUV0Buffer, 3, 2, coordinates);
    SetIndices(mesh, indices);
    Sphere sphere;
    mesh.mBoundingBox.GetBoundingSphere(sphere);
    D3DMesh::TriangleSet& set = AddSet(mesh, 0, 12, mesh.mBoundingBox, sphere);
    set.mMaxVertIndex = 23;
    set.mhDiffuseMap = Handle<Z4Texture>(String(diffuseTexture));
    set.mDiffuseTextureIndex = 0;
    mesh.mDiffuseTextureNames.AppendElement(String(diffuseTexture));
    return mesh;
}

} // namespace MeshBuilder
