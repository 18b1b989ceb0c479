// Textures as the player sees them: a texture's move, scale and turn (a box whose texture is
// red | green across, its front face square before the camera; the script functions set the
// texture's transform and the face shows it at once), and a cube environment map of compressed
// faces, drawn as its uncompressed twin is.
#include "ScenePictureFixture.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TexturePictureTest : public ScenePictureFixture {
protected:
    static constexpr std::int32_t kWidth = 160;
    static constexpr std::int32_t kHeight = 120;
    static constexpr std::uint32_t kRed = 0xFFFF0000u;
    static constexpr std::uint32_t kGreen = 0xFF00FF00u;

    // "stripes.prop": a box of half size 0.25 textured red | green ("stripes.d3dtx"), 0.75 in
    // front of the camera; no light reaches it, so it shows its texels as they are.
    void StartStripes() {
        WriteGame(kWidth, kHeight,
                  "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = 0})\n"
                  "CameraActivate('Cam')\n"
                  "AgentCreate('Stripes', 'stripes.prop', {x = 0, y = 0, z = 1})\n");
        Write("stripes.d3dmesh", StoredFileBytes<D3DMesh>([](D3DMesh& box) {
                  box = MeshBuilder::TexturedBox("stripes", "stripes.d3dtx", 0.25f);
              }));
        Write("stripes.d3dtx", StoredFileBytes<Z4Texture>([](Z4Texture& out) {
                  const std::string image = DdsBuilder::Uncompressed(2, 1, 32, {kRed, kGreen}).Bytes();
                  out.mName = "stripes.d3dtx";
                  out.mbHasTextureData = true;
                  out.mTextureData.SetData(static_cast<std::int32_t>(image.size()), image.data());
              }));
        WriteClass("stripes.prop", RenderObject_Mesh::kModuleFile, [](PropertySet& set) {
            set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String("stripes.d3dmesh")), true);
        });
        StartGame();
    }

    // The texels the front face (z 0.75) shows at the fractions of its width (u, from world x
    // -0.25) on its middle row: 'R' or 'G' where the pixel is within a few levels of red or
    // green (the filter blends a little toward the next texel), else '?'.
    std::string Across(const std::vector<float>& fractions) {
        const PictureTest::Picture picture = Read();
        std::string colours;
        for (float u : fractions) {
            std::ostringstream script;
            script << "local p = CameraGetScreenPosFromWorldPos('Cam', {x = " << -0.25f + 0.5f * u
                   << ", y = 0, z = 0.75}) return p.x, p.y";
            const std::vector<std::string> values = RunScript(script.str());
            if (values.size() != 2)
                return {};
            const auto x = static_cast<std::int32_t>(std::strtof(values[0].c_str(), nullptr) * kWidth);
            const auto y = static_cast<std::int32_t>(std::strtof(values[1].c_str(), nullptr) * kHeight);
            const std::uint32_t pixel = picture.At(x, y);
            colours += PictureTest::ColorDistance(pixel, kRed) <= 8     ? 'R'
                       : PictureTest::ColorDistance(pixel, kGreen) <= 8 ? 'G'
                                                                        : '?';
        }
        return colours;
    }
};

// At the texels' centres (u 0.25, 0.75; for the doubled texture 0.125 to 0.875): move U 0.5
// swaps the halves, scale U 2 (about the centre) shows the texture twice, a half turn about
// the centre swaps them too, and a move of 1 is no move.
TEST_F(TexturePictureTest, TheScriptsMoveScaleAndTurnReachTheFace) {
    StartStripes();
    const std::vector<float> halves = {0.25f, 0.75f};
    const std::vector<float> quarters = {0.125f, 0.375f, 0.625f, 0.875f};
    ASSERT_EQ(Across(halves), "RG") << mLog;
    struct Case {
        const char* mScript;
        const std::vector<float>& mFractions;
        const char* mTexels;
    };
    const Case cases[] = {
        {"ShaderSetMoveU('Stripes', 'stripes.d3dtx', 0.5)", halves, "GR"},
        {"ShaderSetMoveU('Stripes', 'stripes.d3dtx', 1)", halves, "RG"},
        {"ShaderSetMoveU('Stripes', 'stripes.d3dtx', 0) ShaderSetScaleU('Stripes', 'stripes.d3dtx', 2)", quarters,
         "GRGR"},
        {"ShaderSetScaleU('Stripes', 'stripes.d3dtx', 1) ShaderSetRotate('Stripes', 'stripes.d3dtx', 180)", halves,
         "GR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mScript);
        RunScript(c.mScript);
        RunFrames(2);
        EXPECT_EQ(Across(c.mFractions), c.mTexels) << PictureTest::SaveForInspection(Read());
    }
}

// Six faces of 4 x 4 in one colour each (+x, -x, +y, -y, +z, -z: red, green, blue, yellow, magenta,
// cyan, each exact in 5:6:5), as a cube image of DXT1 blocks or of 32-bit texels.
std::string CubeImage(bool compressed) {
    const std::uint16_t colours[6] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF};
    const std::uint32_t texels[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu};
    DdsBuilder cube;
    if (compressed) {
        std::string blocks;
        for (std::uint16_t colour : colours) {
            const char c[2] = {static_cast<char>(colour), static_cast<char>(colour >> 8)};
            blocks += std::string(c, 2) + std::string(c, 2) + std::string(4, '\0');
        }
        cube = DdsBuilder::Compressed("DXT1", 4, 4, blocks);
    } else {
        std::vector<std::uint32_t> pixels;
        for (std::uint32_t texel : texels)
            pixels.insert(pixels.end(), 16, texel);
        cube = DdsBuilder::Uncompressed(4, 4, 32, pixels);
    }
    cube.mCaps2 = 0x200 | 0xFC00;
    return cube.Bytes();
}

// Two mirror boxes side by side, fully reflective, one with the compressed cube, one with the
// uncompressed: the eye's ray off their front faces turns back toward -z and both show the -z
// face's cyan.
TEST_F(TexturePictureTest, ACubeOfCompressedFacesReflectsAsItsUncompressedTwinDoes) {
    WriteGame(kWidth, kHeight,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = 0})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Packed', 'packed.prop', {x = -0.3, y = 0, z = 1.5})\n"
              "AgentCreate('Plain', 'plain.prop', {x = 0.3, y = 0, z = 1.5})\n");
    for (const bool compressed : {true, false}) {
        const std::string name = compressed ? "packed" : "plain";
        const std::string cube = name + "_room.d3dtx";
        {
            ObjCacheMgr names; // the cube is stored by name
            Write(name + ".d3dmesh", StoredFileBytes<D3DMesh>([&](D3DMesh& box) {
                      box = MeshBuilder::TexturedBox(name.c_str(), "crate.d3dtx", 0.2f);
                      box.mTriangleSets[0].mhEnvMap = Handle<Z4Texture>(String(cube));
                      box.mTriangleSets[0].mfReflectivity = 1.0f;
                  }));
        }
        Write(cube, StoredFileBytes<Z4Texture>([&](Z4Texture& out) {
                  const std::string image = CubeImage(compressed);
                  out.mName = cube;
                  out.mbHasTextureData = true;
                  out.mTextureData.SetData(static_cast<std::int32_t>(image.size()), image.data());
              }));
        WriteClass((name + ".prop").c_str(), RenderObject_Mesh::kModuleFile, [&](PropertySet& set) {
            set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String(name + ".d3dmesh")), true);
        });
    }
    StartGame();
    const PictureTest::Picture picture = Read();
    for (const char* agent : {"Packed", "Plain"}) {
        SCOPED_TRACE(agent);
        const std::vector<std::string> values = RunScript(
            std::string("local at = AgentGetWorldPos('") + agent +
            "') local p = CameraGetScreenPosFromWorldPos('Cam', {x = at.x, y = at.y, z = at.z - 0.2}) return p.x, p.y");
        ASSERT_EQ(values.size(), 2u) << mLog;
        const auto x = static_cast<std::int32_t>(std::strtof(values[0].c_str(), nullptr) * kWidth);
        const auto y = static_cast<std::int32_t>(std::strtof(values[1].c_str(), nullptr) * kHeight);
        EXPECT_LE(PictureTest::ColorDistance(picture.At(x, y), 0xFF00FFFFu), 2)
            << std::hex << picture.At(x, y) << " " << PictureTest::SaveForInspection(picture);
    }
}

} // namespace
