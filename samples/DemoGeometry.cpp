#include "DemoGeometry.h"

#include "core/Symbol.h"
#include "render/Z4Texture.h"
#include "testsupport/DdsBuilder.h"
#include "testsupport/MeshBuilder.h"
#include "testsupport/ObjectStreams.h"

#include <algorithm>
#include <cstring>

void MeshMaker::UseTexture(const std::string& texture) {
    const auto found = std::find(mTextures.begin(), mTextures.end(), texture);
    mTexture = static_cast<int>(found - mTextures.begin());
    if (found == mTextures.end())
        mTextures.push_back(texture);
}

void MeshMaker::AddQuad(const Vector3& corner, const Vector3& u, const Vector3& v, bool stretch) {
    Vector3 normal = Cross(u, v);
    normal.Normalize();
    const float uLength = Length(u);
    const float vLength = Length(v);
    const float su = stretch ? 1.0f : uLength * mTextureScale;
    const float sv = stretch ? 1.0f : vLength * mTextureScale;
    const auto first = static_cast<std::uint32_t>(mVertices.size());
    // Texture coordinates: u across, v down the face, as the image's rows run.
    mVertices.push_back({corner, normal, 0.0f, sv, mBone});
    mVertices.push_back({corner + u, normal, su, sv, mBone});
    mVertices.push_back({corner + u + v, normal, su, 0.0f, mBone});
    mVertices.push_back({corner + v, normal, 0.0f, 0.0f, mBone});
    mFaces.push_back({mTexture, first});
}

void MeshMaker::AddGrid(const Vector3& corner, const Vector3& u, const Vector3& v, int cellsU, int cellsV) {
    Vector3 normal = Cross(u, v);
    normal.Normalize();
    const float su = Length(u) * mTextureScale;
    const float sv = Length(v) * mTextureScale;
    for (int j = 0; j < cellsV; ++j) {
        for (int i = 0; i < cellsU; ++i) {
            const float u0 = static_cast<float>(i) / static_cast<float>(cellsU);
            const float u1 = static_cast<float>(i + 1) / static_cast<float>(cellsU);
            const float v0 = static_cast<float>(j) / static_cast<float>(cellsV);
            const float v1 = static_cast<float>(j + 1) / static_cast<float>(cellsV);
            const auto first = static_cast<std::uint32_t>(mVertices.size());
            // As AddQuad's corners, each at its place on the whole quad.
            mVertices.push_back({corner + u * u0 + v * v0, normal, su * u0, sv * (1.0f - v0), mBone});
            mVertices.push_back({corner + u * u1 + v * v0, normal, su * u1, sv * (1.0f - v0), mBone});
            mVertices.push_back({corner + u * u1 + v * v1, normal, su * u1, sv * (1.0f - v1), mBone});
            mVertices.push_back({corner + u * u0 + v * v1, normal, su * u0, sv * (1.0f - v1), mBone});
            mFaces.push_back({mTexture, first});
        }
    }
}

bool MeshMaker::AddOctrees(D3DMesh& mesh) {
    for (int set = 0; set < mesh.mTriangleSets.GetSize(); ++set) {
        if (!MeshBuilder::BuildOctree(mesh, set))
            return false;
    }
    return true;
}

void MeshMaker::AddBox(const Vector3& min, const Vector3& max, unsigned faces) {
    const Vector3 size = max - min;
    const Vector3 x(size.x, 0.0f, 0.0f);
    const Vector3 y(0.0f, size.y, 0.0f);
    const Vector3 z(0.0f, 0.0f, size.z);
    if (faces & 0x01) // +x: y then z
        AddQuad(Vector3(max.x, min.y, min.z), y, z);
    if (faces & 0x02) // -x: z then y
        AddQuad(min, z, y);
    if (faces & 0x04) // +y: z then x
        AddQuad(Vector3(min.x, max.y, min.z), z, x);
    if (faces & 0x08) // -y: x then z
        AddQuad(min, x, z);
    if (faces & 0x10) // +z: x then y
        AddQuad(Vector3(min.x, min.y, max.z), x, y);
    if (faces & 0x20) // -z: y then x
        AddQuad(min, y, x);
}

D3DMesh MeshMaker::Build(const char* name, const std::vector<std::string>& jointNames) const {
    D3DMesh mesh;
    mesh.mName = name;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> coordinates;
    std::vector<float> weights;
    std::vector<float> bones;
    for (const Vertex& vertex : mVertices) {
        positions.insert(positions.end(), {vertex.mPos.x, vertex.mPos.y, vertex.mPos.z});
        normals.insert(normals.end(), {vertex.mNormal.x, vertex.mNormal.y, vertex.mNormal.z});
        coordinates.insert(coordinates.end(), {vertex.mU, vertex.mV});
        // One joint takes the whole vertex; every index byte names it, whatever order they are read in.
        weights.insert(weights.end(), {1.0f, 0.0f, 0.0f});
        const auto bone = static_cast<std::uint32_t>(std::max(vertex.mBone, 0));
        const std::uint32_t packed = bone | bone << 8 | bone << 16 | bone << 24;
        float asFloat = 0.0f;
        std::memcpy(&asFloat, &packed, 4);
        bones.push_back(asFloat);
    }
    MeshBuilder::SetStream(mesh.mpPositionBuffer, 1, 3, positions);
    MeshBuilder::SetStream(mesh.mpNormalBuffer, 2, 3, normals);
    MeshBuilder::SetStream(mesh.mpUV0Buffer, 3, 2, coordinates);
    const bool skinned = !jointNames.empty();
    if (skinned) {
        MeshBuilder::SetStream(mesh.mpBlendWeightBuffer, 4, 3, weights);
        MeshBuilder::SetStream(mesh.mpBlendIndexBuffer, 5, 1, bones);
        DCArray<D3DMesh::PaletteEntry>& palette = *mesh.mBonePalettes.AddNewElement();
        for (std::size_t i = 0; i < jointNames.size(); ++i)
            palette.AppendElement({Symbol(jointNames[i].c_str()), static_cast<std::int32_t>(i)});
        mesh.mbDeformable = true;
    }

    BoundingBox all;
    bool anyVertex = false;
    std::vector<std::uint32_t> indices;
    for (std::size_t texture = 0; texture < mTextures.size(); ++texture) {
        const auto start = static_cast<std::int32_t>(indices.size());
        BoundingBox box;
        bool any = false;
        std::uint32_t lowest = UINT32_MAX;
        std::uint32_t highest = 0;
        for (const Face& face : mFaces) {
            if (face.mTexture != static_cast<int>(texture))
                continue;
            const std::uint32_t f = face.mFirst;
            indices.insert(indices.end(), {f, f + 1, f + 2, f, f + 2, f + 3});
            lowest = std::min(lowest, f);
            highest = std::max(highest, f + 3);
            for (std::uint32_t k = f; k < f + 4; ++k) {
                const Vector3& p = mVertices[k].mPos;
                if (!any) {
                    box.mMin = p;
                    box.mMax = p;
                    any = true;
                }
                box.mMin = Vector3(std::min(box.mMin.x, p.x), std::min(box.mMin.y, p.y), std::min(box.mMin.z, p.z));
                box.mMax = Vector3(std::max(box.mMax.x, p.x), std::max(box.mMax.y, p.y), std::max(box.mMax.z, p.z));
            }
        }
        if (!any)
            continue;
        Sphere sphere;
        box.GetBoundingSphere(sphere);
        const auto primitives = (static_cast<std::int32_t>(indices.size()) - start) / 3;
        D3DMesh::TriangleSet& set = MeshBuilder::AddSet(mesh, start, primitives, box, sphere);
        set.mMinVertIndex = static_cast<std::int32_t>(lowest);
        set.mMaxVertIndex = static_cast<std::int32_t>(highest);
        set.mhDiffuseMap = Handle<Z4Texture>(String(mTextures[texture].c_str()));
        set.mDiffuseTextureIndex = static_cast<std::int32_t>(mesh.mDiffuseTextureNames.GetSize());
        mesh.mDiffuseTextureNames.AppendElement(String(mTextures[texture].c_str()));
        if (skinned)
            set.mBonePaletteIndex = 0;
        if (!anyVertex) {
            all = box;
            anyVertex = true;
        }
        all.mMin = Vector3(std::min(all.mMin.x, box.mMin.x), std::min(all.mMin.y, box.mMin.y),
                           std::min(all.mMin.z, box.mMin.z));
        all.mMax = Vector3(std::max(all.mMax.x, box.mMax.x), std::max(all.mMax.y, box.mMax.y),
                           std::max(all.mMax.z, box.mMax.z));
    }
    mesh.mBoundingBox = all;
    MeshBuilder::SetIndices(mesh, indices,
                            mVertices.size() > 0xFFFF ? Z4IndexBuffer::kFormat32 : Z4IndexBuffer::kFormat16);
    return mesh;
}

std::string DemoTextureBytes(const char* name, int width, int height, const std::vector<std::uint32_t>& texels) {
    return StoredFileBytes<Z4Texture>([&](Z4Texture& texture) {
        const std::string image =
            DdsBuilder::Uncompressed(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 32, texels)
                .Bytes();
        texture.mName = name;
        texture.mbHasTextureData = true;
        texture.mTextureData.SetData(static_cast<std::int32_t>(image.size()), image.data());
    });
}

std::string DemoSolidTextureBytes(const char* name, std::uint32_t colour) {
    return DemoTextureBytes(name, 2, 2, {colour, colour, colour, colour});
}
