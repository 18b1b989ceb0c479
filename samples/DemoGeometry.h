#pragma once

// Meshes of boxes and quads, and small textures, built in code for the sample's rooms and its
// character. Faces wind counter-clockwise about their outward normal; texture coordinates run
// along the face in world units times a scale, so a pattern keeps its size on every face.
#include "core/math/Vector3.h"
#include "mesh/D3DMesh.h"

#include <cstdint>
#include <string>
#include <vector>

class MeshMaker {
public:
    // Later faces use this texture (one triangle set per texture, in the order first used).
    void UseTexture(const std::string& texture);
    // Later faces hang fully from this joint of the skeleton (-1: none, a rigid mesh).
    void UseBone(int bone) { mBone = bone; }
    // Texture coordinates per world unit.
    void UseTextureScale(float scale) { mTextureScale = scale; }

    // A quad from corner along u and v (outward normal u x v), its texture over (0,0)-(1,1)
    // when stretch is set, else by the texture scale.
    void AddQuad(const Vector3& corner, const Vector3& u, const Vector3& v, bool stretch = false);
    // The quad of AddQuad (by the texture scale) cut into cellsU x cellsV quads, its texture
    // running on across them as over the whole: small triangles an octree can sort.
    void AddGrid(const Vector3& corner, const Vector3& u, const Vector3& v, int cellsU, int cellsV);
    // An axis-aligned box; faces listed in mask (bit 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z) only.
    void AddBox(const Vector3& min, const Vector3& max, unsigned faces = 0x3F);

    // The mesh: one set per texture; with bones, blend streams and one palette naming the joints.
    D3DMesh Build(const char* name, const std::vector<std::string>& jointNames = {}) const;
    // A static mesh whose every triangle set carries a triangle octree; false when one cannot be
    // built (32-bit indices among them).
    static bool AddOctrees(D3DMesh& mesh);

private:
    struct Vertex {
        Vector3 mPos;
        Vector3 mNormal;
        float mU, mV;
        int mBone;
    };
    struct Face {
        int mTexture;
        std::uint32_t mFirst;
    };
    std::vector<Vertex> mVertices;
    std::vector<Face> mFaces;
    std::vector<std::string> mTextures;
    int mTexture = -1;
    int mBone = -1;
    float mTextureScale = 1.0f;
};

// A texture file of w x h 32-bit texels (0xAARRGGBB, rows top first).
std::string DemoTextureBytes(const char* name, int width, int height, const std::vector<std::uint32_t>& texels);
// One colour.
std::string DemoSolidTextureBytes(const char* name, std::uint32_t colour);
