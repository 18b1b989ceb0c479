// A skinned mesh as the player sees it: its vertices follow the joints of the agent's skeleton
// as scripts turn them, through the skinning palette into OpenGL on Mesa.
#include "ScenePictureFixture.h"

#include "animation/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

using PictureTest::ColorBox;

// The crate with its upper corners on the joint "lid" (at the top face's centre) and the others
// on "root", one bone each.
D3DMesh LiddedBox() {
    D3DMesh mesh = MeshBuilder::TexturedBox("lidded", "crate.d3dtx", 0.25f);
    const std::int32_t count = mesh.GetNumVerts();
    std::vector<Vector3> positions(static_cast<std::size_t>(count));
    std::memcpy(positions.data(), mesh.mpPositionBuffer->GetData(), positions.size() * sizeof(Vector3));
    std::vector<float> weights;
    std::vector<float> indices;
    for (const Vector3& p : positions) {
        weights.insert(weights.end(), {1.0f, 0.0f, 0.0f});
        const std::uint32_t bones = p.y > 0.0f ? 1u : 0u; // four bytes, the first bone first
        float packed = 0.0f;
        std::memcpy(&packed, &bones, 4);
        indices.push_back(packed);
    }
    MeshBuilder::SetStream(mesh.mpBlendWeightBuffer, 4, 3, weights);
    MeshBuilder::SetStream(mesh.mpBlendIndexBuffer, 5, 1, indices);
    DCArray<D3DMesh::PaletteEntry>& palette = *mesh.mBonePalettes.AddNewElement();
    palette.AppendElement({Symbol("root"), 0});
    palette.AppendElement({Symbol("lid"), 1});
    mesh.mTriangleSets[0].mBonePaletteIndex = 0;
    mesh.mbDeformable = true;
    return mesh;
}

std::string LuaPoint(float x, float y, float z) {
    std::ostringstream text;
    text << "{x = " << x << ", y = " << y << ", z = " << z << "}";
    return text.str();
}

class SkinnedMeshPictureTest : public ScenePictureFixture {
protected:
    void WriteDoll() {
        Write("lidded.d3dmesh", StoredFileBytes<D3DMesh>([](D3DMesh& mesh) { mesh = LiddedBox(); }));
        Write("lidded.skl", StoredFileBytes<Skeleton>([](Skeleton& skeleton) {
                  Skeleton::Entry& root = *skeleton.mEntries.AddNewElement();
                  root.mJointName = Symbol("root");
                  root.mParentIndex = -1;
                  Skeleton::Entry& lid = *skeleton.mEntries.AddNewElement();
                  lid.mJointName = Symbol("lid");
                  lid.mParentName = Symbol("root");
                  lid.mParentIndex = 0;
                  lid.mLocalPos = Vector3(0.0f, 0.25f, 0.0f);
              }));
        WriteModuleFile("module_skeleton.prop", [](PropertySet&) {});
        ObjCacheMgr names;
        names.AddCachedObject<PropertySet>(String(RenderObject_Mesh::kModuleFile), new PropertySet());
        names.AddCachedObject<PropertySet>(String("module_skeleton.prop"), new PropertySet());
        Write("doll.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.AddParent(Handle<PropertySet>(String(RenderObject_Mesh::kModuleFile)), false);
                  set.AddParent(Handle<PropertySet>(String("module_skeleton.prop")), false);
                  set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String("lidded.d3dmesh")), true);
                  set.SetKeyValue<Handle<Skeleton>>(Symbol("Skeleton File"), Handle<Skeleton>(String("lidded.skl")),
                                                    true);
              }));
    }

    // The drawn box against the box of the corners as the engine maps them, the upper four
    // turned about the lid's joint by degrees about +y.
    void ExpectPosed(const PictureTest::Picture& picture, float degrees) {
        const float turn = degrees * 3.14159265f / 180.0f;
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            float x = (corner & 1) != 0 ? 0.25f : -0.25f;
            float z = (corner & 4) != 0 ? 0.25f : -0.25f;
            const bool upper = (corner & 2) != 0;
            if (upper) {
                // A turn about +y carries +z towards +x.
                const float turnedX = x * std::cos(turn) + z * std::sin(turn);
                const float turnedZ = -x * std::sin(turn) + z * std::cos(turn);
                x = turnedX;
                z = turnedZ;
            }
            const std::vector<std::string> mapped =
                RunScript("local p = CameraGetScreenPosFromWorldPos('Cam', " +
                          LuaPoint(x, upper ? 0.25f : -0.25f, 1.0f + z) + ") return p.x, p.y");
            ASSERT_EQ(mapped.size(), 2u) << mLog;
            const float px = std::strtof(mapped[0].c_str(), nullptr) * 160.0f;
            const float py = std::strtof(mapped[1].c_str(), nullptr) * 120.0f;
            left = std::min(left, px), right = std::max(right, px);
            top = std::min(top, py), bottom = std::max(bottom, py);
        }
        const ColorBox drawn = PictureTest::FindContentBox(picture, 0xFF000000u, 4);
        ASSERT_FALSE(drawn.IsEmpty()) << PictureTest::SaveForInspection(picture);
        EXPECT_NEAR(drawn.mLeft, left, 1.0f) << PictureTest::SaveForInspection(picture);
        EXPECT_NEAR(drawn.mRight, right, 1.0f);
        EXPECT_NEAR(drawn.mTop, top, 1.0f);
        EXPECT_NEAR(drawn.mBottom, bottom, 1.0f);
    }
};

TEST_F(SkinnedMeshPictureTest, TheUpperCornersFollowTheLidJointAsScriptsTurnIt) {
    WriteDoll();
    // From above and in front, so that the top face shows.
    WriteGame(160, 120,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 1.2, z = -0.2}, {x = 45, y = 0, z = 0})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Doll', 'doll.prop', {x = 0, y = 0, z = 1})\n");
    StartGame();
    ASSERT_FALSE(Logged("cannot be had")) << mLog;
    {
        SCOPED_TRACE("at rest");
        ExpectPosed(Read(), 0.0f);
    }
    for (float degrees : {45.0f, -30.0f}) {
        SCOPED_TRACE("the lid turned " + std::to_string(degrees) + " degrees");
        RunScript("AgentSetRot('Doll', {x = 0, y = " + std::to_string(degrees) + ", z = 0}, 'lid')");
        RunFrames(1);
        ExpectPosed(Read(), degrees);
    }
}

} // namespace
