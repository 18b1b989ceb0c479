// A cartoon mesh ("Render FX Cartoon") as the player sees it: its body is drawn toon-lit, each
// pixel one of the bands of its set's light ramp (the renderer's ramp of the set's shade count,
// or the set's own) times the light's colour, the set's toon colour and its texture; with the
// scene's outline on, the outline still surrounds it.
#include "ScenePictureFixture.h"

#include "scene/LightInstance.h"
#include "scene/LightType.h"

#include <algorithm>
#include <cmath>

namespace {

using TS = D3DMesh::TriangleSet;

struct Rgb {
    float r, g, b;
};

class CartoonPictureTest : public ScenePictureFixture {
protected:
    static constexpr std::int32_t kWidth = 320;
    static constexpr std::int32_t kHeight = 240;
    // The ball's texel: r 255, g 224, b 192.
    static constexpr std::uint32_t kBallTexel = 0xFFFFE0C0u;
    // The sun: white at intensity 0.9, turned 60 degrees from the camera's view, so that the ball
    // shows every strength of its light from none (the far side) to full.
    static constexpr float kSun = 0.9f;
    static constexpr float kOutlineSize = 3.0f;
    const Rgb mToonColor{1.0f, 0.75f, 0.5f};

    // "<name>.prop": a sphere of radius 0.7, toon-rendered with the shade value, cartoon on,
    // textured in kBallTexel; ownRamp names the set's own ramp texture.
    void WriteBall(const std::string& name, std::int32_t shades, const std::string& ownRamp = "") {
        const std::string mesh = name + ".d3dmesh";
        {
            ObjCacheMgr names; // the ramp's handle is stored by name
            Write(mesh, StoredFileBytes<D3DMesh>([&](D3DMesh& ball) {
                      ball = MeshBuilder::TexturedSphere(name.c_str(), "ball.d3dtx", 0.7f, 32, 64);
                      TS& set = ball.mTriangleSets[0];
                      set.mbToonRendering = true;
                      set.mToonNumShades = shades;
                      set.mToonMaterialColor = Color(mToonColor.r, mToonColor.g, mToonColor.b, 1.0f);
                      set.mToonOutlineColor = Color(0.0f, 1.0f, 0.0f, 1.0f);
                      if (!ownRamp.empty())
                          set.mhToonLightQuantized = Handle<Z4Texture>(String(ownRamp));
                  }));
        }
        WriteClass((name + ".prop").c_str(), RenderObject_Mesh::kModuleFile, [&](PropertySet& set) {
            set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String(mesh)), true);
            set.SetKeyValue<bool>(Symbol("Render FX Cartoon"), true, true);
        });
    }

    void WriteTexture(const std::string& name, std::uint32_t width, const std::vector<std::uint32_t>& texels) {
        Write(name, StoredFileBytes<Z4Texture>([&](Z4Texture& out) {
                  const std::string image = DdsBuilder::Uncompressed(width, 1, 32, texels).Bytes();
                  out.mName = name;
                  out.mbHasTextureData = true;
                  out.mTextureData.SetData(static_cast<std::int32_t>(image.size()), image.data());
              }));
    }

    // The room with the camera at z = -1 looking along +z, the sun, and the scene's agent whose
    // module file names the after-effect and outline keys.
    void StartRoom() {
        WriteGame(kWidth, kHeight,
                  "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = -1})\n"
                  "CameraActivate('Cam')\n"
                  "AgentCreate('Sun', 'sun.prop', {x = 0, y = 0, z = -5}, {x = 0, y = 60, z = 0})\n"
                  "AgentSetProperty('room', 'After Effects Enabled', true)\n"
                  "AgentSetProperty('room', 'FX Cartoon Size', " +
                      std::to_string(kOutlineSize) +
                      ")\n"
                      "AgentSetProperty('room', 'FX Cartoon Enabled', true)\n");
        WriteModuleFile("module_scene.prop", [](PropertySet& set) {
            set.SetKeyValue(Symbol("Scene Time Scale"), 1.0f, true);
            set.SetKeyValue<bool>(Symbol("After Effects Enabled"), false, true);
            set.SetKeyValue<bool>(Symbol("FX Cartoon Enabled"), false, true);
            set.SetKeyValue(Symbol("FX Cartoon Size"), 0.0f, true);
        });
        {
            ObjCacheMgr names; // the module file is stored by name
            names.AddCachedObject<PropertySet>(String("module_scene.prop"), new PropertySet());
            Write("room.scene", StoredFileBytes<Scene>([](Scene& scene) {
                      scene.mName = "room";
                      scene.AddAgent("room", Handle<PropertySet>(String("module_scene.prop")));
                  }));
        }
        WriteModuleFile(LightInstance::kModuleFile, [](PropertySet& set) { LightInstance::AddModuleKeys(set); });
        WriteClass("sun.prop", LightInstance::kModuleFile, [](PropertySet& set) {
            LightType kind;
            kind.mLightType = LightType::eDirectional;
            set.SetKeyValue(Symbol("Light Type"), kind, true);
            set.SetKeyValue(Symbol("Light Color"), Color(1.0f, 1.0f, 1.0f, 1.0f), true);
            set.SetKeyValue(Symbol("Light Intensity"), kSun, true);
            set.SetKeyValue(Symbol("Light Dimmer"), 1.0f, true);
        });
        WriteTexture("ball.d3dtx", 1, {kBallTexel});
        StartGame();
    }

    // What a band of ramp colour (0..1 a channel) gives on the ball.
    Rgb OnBall(const Rgb& ramp) const {
        const auto channel = [](float toon, float light, int shift) {
            return 255.0f * toon * std::min(kSun * light, 1.0f) *
                   static_cast<float>(PictureTest::Channel(kBallTexel, shift)) / 255.0f;
        };
        return {channel(mToonColor.r, ramp.r, 16), channel(mToonColor.g, ramp.g, 8), channel(mToonColor.b, ramp.b, 0)};
    }

    static bool Near(std::uint32_t pixel, const Rgb& expected, float tolerance) {
        return std::fabs(static_cast<float>(PictureTest::Channel(pixel, 16)) - expected.r) <= tolerance &&
               std::fabs(static_cast<float>(PictureTest::Channel(pixel, 8)) - expected.g) <= tolerance &&
               std::fabs(static_cast<float>(PictureTest::Channel(pixel, 0)) - expected.b) <= tolerance;
    }
    static bool IsBackground(std::uint32_t pixel) { return Near(pixel, {0, 0, 0}, 8.0f); }
    // The outline's green, maybe shared at an edge with what lies beside it.
    static bool IsOutline(std::uint32_t pixel) {
        return PictureTest::Channel(pixel, 8) > 96 &&
               PictureTest::Channel(pixel, 16) < PictureTest::Channel(pixel, 8) &&
               PictureTest::Channel(pixel, 0) < PictureTest::Channel(pixel, 8);
    }
    static bool IsBody(std::uint32_t pixel) { return !IsBackground(pixel) && !IsOutline(pixel); }
};

// The renderer's ramp of n bands: from 0.7 to 1 in equal steps, each stored truncated to a byte.
std::vector<Rgb> RendererRamp(int bands) {
    std::vector<Rgb> ramp;
    for (int band = 0; band < bands; ++band) {
        const float value =
            std::floor((0.7f + 0.3f * static_cast<float>(band) / static_cast<float>(bands - 1)) * 255.0f) / 255.0f;
        ramp.push_back({value, value, value});
    }
    return ramp;
}

TEST_F(CartoonPictureTest, TheBodyShowsOneBandPerShadeOfItsRampAndTheOutlineSurroundsIt) {
    const std::uint32_t ownRamp[2] = {0xFF404040u, 0xFFC08040u};
    const struct {
        const char* mName;
        std::int32_t mShades;
        std::vector<Rgb> mRamp;
        const char* mOwnRamp;
    } cases[] = {
        {"ball3", TS::kNumToonShades3, RendererRamp(3), ""},
        {"ball5", TS::kNumToonShades5, RendererRamp(5), ""},
        {"ball2", TS::kNumToonShades2, RendererRamp(2), ""},
        {"ballown",
         TS::kNumToonShadesUseTexture,
         {{0.25f, 0.25f, 0.25f}, {192.0f / 255.0f, 128.0f / 255.0f, 64.0f / 255.0f}},
         "ramp.d3dtx"},
    };
    for (const auto& c : cases)
        WriteBall(c.mName, c.mShades, c.mOwnRamp);
    WriteTexture("ramp.d3dtx", 8,
                 {ownRamp[0], ownRamp[0], ownRamp[0], ownRamp[0], ownRamp[1], ownRamp[1], ownRamp[1], ownRamp[1]});
    StartRoom();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        RunScript(std::string("AgentCreate('Ball', '") + c.mName + ".prop', {x = 0, y = 0, z = 1})");
        RunFrames(2);
        const PictureTest::Picture picture = Read();
        const std::int32_t cx = kWidth / 2;
        const std::int32_t cy = kHeight / 2;
        ASSERT_TRUE(IsBody(picture.At(cx, cy))) << PictureTest::SaveForInspection(picture);

        // The body's extent along the centre row and column, and beyond it the outline, then the
        // background.
        const std::int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        std::int32_t reach[4] = {};
        for (int d = 0; d < 4; ++d) {
            SCOPED_TRACE("direction " + std::to_string(d));
            std::int32_t at = 0;
            while (IsBody(picture.At(cx + steps[d][0] * (at + 1), cy + steps[d][1] * (at + 1))))
                ++at;
            reach[d] = at;
            // A ball of radius 0.7 two units away: some 80 to 100 pixels.
            EXPECT_GT(at, 60);
            EXPECT_LT(at, 110);
            int outline = 0;
            const auto size = static_cast<std::int32_t>(kOutlineSize);
            for (std::int32_t out = 1; out <= size + 1; ++out)
                outline += IsOutline(picture.At(cx + steps[d][0] * (at + out), cy + steps[d][1] * (at + out))) ? 1 : 0;
            EXPECT_GE(outline, size - 1) << PictureTest::SaveForInspection(picture);
            EXPECT_TRUE(
                IsBackground(picture.At(cx + steps[d][0] * (at + size + 3), cy + steps[d][1] * (at + size + 3))))
                << PictureTest::SaveForInspection(picture);
        }

        // Across the centre row (the edge pixels aside, which the outline may share) every pixel
        // is one band's colour, and every band shows.
        std::vector<int> hits(c.mRamp.size(), 0);
        int strays = 0;
        for (std::int32_t x = cx - reach[1] + 2; x <= cx + reach[0] - 2; ++x) {
            const std::uint32_t pixel = picture.At(x, cy);
            bool matched = false;
            for (std::size_t band = 0; band < c.mRamp.size(); ++band) {
                if (Near(pixel, OnBall(c.mRamp[band]), 3.0f)) {
                    ++hits[band];
                    matched = true;
                }
            }
            if (!matched && strays++ < 3)
                ADD_FAILURE() << "pixel " << std::hex << pixel << std::dec << " at x " << x << " is no band's colour "
                              << PictureTest::SaveForInspection(picture);
        }
        EXPECT_EQ(strays, 0);
        for (std::size_t band = 0; band < hits.size(); ++band)
            EXPECT_GE(hits[band], 3) << "band " << band << " " << PictureTest::SaveForInspection(picture);

        RunScript("AgentDestroy('Ball')");
        RunFrames(1);
    }
}

// Spherical normals light a flat face as the sphere around their centre would: the box at the
// origin (the centre of a mesh without a skeleton) shows its front face in bands rather than one
// shade.
TEST_F(CartoonPictureTest, SphericalNormalsLightAFlatFaceAsTheSphereAroundTheirCentre) {
    const auto writeBox = [this](const std::string& name, bool spherical) {
        const std::string mesh = name + ".d3dmesh";
        Write(mesh, StoredFileBytes<D3DMesh>([&](D3DMesh& box) {
                  box = MeshBuilder::TexturedBox(name.c_str(), "ball.d3dtx", 0.25f);
                  TS& set = box.mTriangleSets[0];
                  set.mbToonRendering = true;
                  set.mToonNumShades = TS::kNumToonShades7;
                  set.mToonMaterialColor = Color(mToonColor.r, mToonColor.g, mToonColor.b, 1.0f);
                  set.mToonSphericalNormals = spherical;
              }));
        WriteClass((name + ".prop").c_str(), RenderObject_Mesh::kModuleFile, [&](PropertySet& set) {
            set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String(mesh)), true);
            set.SetKeyValue<bool>(Symbol("Render FX Cartoon"), true, true);
        });
    };
    writeBox("flat", false);
    writeBox("round", true);
    StartRoom();
    const std::vector<Rgb> ramp = RendererRamp(7);
    const struct {
        const char* mName;
        std::size_t mMinBands;
        std::size_t mMaxBands;
    } cases[] = {{"flat", 1, 1}, {"round", 3, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        RunScript(std::string("AgentCreate('Box', '") + c.mName + ".prop', {x = 0, y = 0, z = 0})");
        RunFrames(2);
        const PictureTest::Picture picture = Read();
        // The front face, 0.75 in front of the eye, reaches past 30 pixels each side of the centre.
        std::vector<int> hits(ramp.size(), 0);
        for (std::int32_t x = kWidth / 2 - 30; x <= kWidth / 2 + 30; ++x) {
            for (std::size_t band = 0; band < ramp.size(); ++band)
                hits[band] += Near(picture.At(x, kHeight / 2), OnBall(ramp[band]), 3.0f) ? 1 : 0;
        }
        std::size_t bands = 0;
        int matched = 0;
        for (int count : hits) {
            bands += count > 0 ? 1 : 0;
            matched += count;
        }
        EXPECT_EQ(matched, 61) << PictureTest::SaveForInspection(picture);
        EXPECT_GE(bands, c.mMinBands) << PictureTest::SaveForInspection(picture);
        EXPECT_LE(bands, c.mMaxBands) << PictureTest::SaveForInspection(picture);
        RunScript("AgentDestroy('Box')");
        RunFrames(1);
    }
}

} // namespace
