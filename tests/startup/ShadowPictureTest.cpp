// A shadow-casting light in a scene, as the player sees it: the crate's shadow on the floor
// slab lies where the crate's box projected along the light meets the floor, and there the
// floor loses the shadow light's light but what passes through the scene's "Shadow Color", by
// the floor's "Receive Shadow Intensity"; its texture and ambient light stay.
#include "ScenePictureFixture.h"

#include "render/RenderDevice.h"
#include "scene/LightInstance.h"
#include "scene/LightType.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

namespace {

class ShadowPictureTest : public ScenePictureFixture {
protected:
    static constexpr std::int32_t kWidth = 160;
    static constexpr std::int32_t kHeight = 120;

    void StartRoom(const std::string& more) {
        WriteModuleFile(LightInstance::kModuleFile, [](PropertySet& set) { LightInstance::AddModuleKeys(set); });
        const auto light = [this](const char* name, int type, float grey) {
            WriteClass(name, LightInstance::kModuleFile, [&](PropertySet& set) {
                LightType kind;
                kind.mLightType = type;
                set.SetKeyValue(Symbol("Light Type"), kind, true);
                set.SetKeyValue(Symbol("Light Color"), Color(grey, grey, grey, 1.0f), true);
                set.SetKeyValue(Symbol("Light Max Distance"), 20.0f, true);
            });
        };
        light("sun.prop", LightType::eDirectionalShadows, 1.0f);
        light("sunlight.prop", LightType::eDirectional, 0.6f);
        light("glow.prop", LightType::eLocalAmbient, 0.4f);
        // The camera 4 above the floor looking straight down; the floor a slab of half size
        // (2, 0.05, 2) at the origin's height, the crate (half size 0.25) 1 above it; an ambient
        // light of 0.4 and sunlight of 0.6 along (0.6, -0.8, 0), which the floor takes at 0.8:
        // 0.88 of the texel in all. The sun's shadow lights shine that way (or mirrored), white.
        WriteGame(kWidth, kHeight,
                  "AgentCreate('Cam', 'module_camera.prop', {x = 0.5, y = 4, z = 0}, {x = 90, y = 0, z = 0})\n"
                  "CameraActivate('Cam')\n"
                  "AgentCreate('Floor', 'slate.prop', {x = 0.5, y = 0, z = 0})\n"
                  "AgentSetProperty('Floor', 'Render Axis Scale', Vector(8, 0.2, 8))\n"
                  "AgentCreate('Crate', 'crate.prop', {x = 0, y = 1, z = 0})\n"
                  "AgentSetProperty('Crate', 'Cast Shadow', true)\n"
                  "AgentCreate('Glow', 'glow.prop', {x = 0, y = 2, z = 0})\n"
                  "AgentCreate('Sunlight', 'sunlight.prop', {x = 0, y = 3, z = 0}, {x = 53.130102, y = 90, z = 0})\n" +
                      more);
        WriteModuleFile("module_scene.prop", [](PropertySet& set) {
            set.SetKeyValue(Symbol("Shadow Color"), Color(0.0f, 0.0f, 0.0f, 1.0f), true);
        });
        {
            ObjCacheMgr names; // the module file is stored by name
            names.AddCachedObject<PropertySet>(String("module_scene.prop"), new PropertySet());
            Write("room.scene", StoredFileBytes<Scene>([](Scene& scene) {
                      scene.mName = "room";
                      scene.AddAgent("room", Handle<PropertySet>(String("module_scene.prop")));
                  }));
        }
        StartGame();
    }

    // Where the camera shows a world point, in pixels.
    bool Pixel(float x, float y, float z, float* px, float* py) {
        std::ostringstream script;
        script << "local p = CameraGetScreenPosFromWorldPos('Cam', {x = " << x << ", y = " << y << ", z = " << z
               << "}) return p.x, p.y";
        const std::vector<std::string> values = RunScript(script.str());
        if (values.size() != 2)
            return false;
        *px = std::strtof(values[0].c_str(), nullptr) * static_cast<float>(kWidth);
        *py = std::strtof(values[1].c_str(), nullptr) * static_cast<float>(kHeight);
        return true;
    }
};

// A texel's channel under a light.
int Lit(int channel, float light) {
    return static_cast<int>(std::lround(static_cast<float>(channel) * light));
}

bool Near(std::uint32_t pixel, const int (&rgb)[3], int tolerance) {
    return std::abs(PictureTest::Channel(pixel, 16) - rgb[0]) <= tolerance &&
           std::abs(PictureTest::Channel(pixel, 8) - rgb[1]) <= tolerance &&
           std::abs(PictureTest::Channel(pixel, 0) - rgb[2]) <= tolerance;
}

// The crate's box spans y 0.75 to 1.25 above the floor's top at 0.05; along (0.6, -0.8, 0) a
// point of height y lands 0.75 (y - 0.05) further along x: the shadow covers x 0.275 to 1.15
// and z -0.25 to 0.25 of the floor's top.
TEST_F(ShadowPictureTest, TheCratesShadowFallsWhereItsBoxProjectsAlongTheLightAndTakesItsLight) {
    StartRoom("AgentCreate('Sun', 'sun.prop', {x = 0, y = 3, z = 0}, {x = 53.130102, y = 90, z = 0})\n"
              "AgentSetProperty('room', 'Shadow Color', {r = 0, g = 0, b = 1, a = 1})\n"
              "AgentSetProperty('Floor', 'Receive Shadow Intensity', 0.5)\n");
    RunFrames(2);
    const PictureTest::Picture picture = Read();

    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (float x : {0.275f, 1.15f}) {
        for (float z : {-0.25f, 0.25f}) {
            float px = 0.0f, py = 0.0f;
            ASSERT_TRUE(Pixel(x, 0.05f, z, &px, &py)) << mLog;
            left = std::min(left, px), right = std::max(right, px);
            top = std::min(top, py), bottom = std::max(bottom, py);
        }
    }
    // The slate's texel lit, and in the shadow: the sun's 0.8 less the blue the shadow colour
    // lets through, at intensity 0.5, is (0.4, 0.4, 0), taken from the sunlight's 0.48, over
    // the ambient 0.4.
    const int slate[3] = {Lit(0x30, 0.88f), Lit(0x70, 0.88f), Lit(0xC0, 0.88f)};
    const int shadowed[3] = {Lit(0x30, 0.48f), Lit(0x70, 0.48f), Lit(0xC0, 0.88f)};
    int shadowLeft = kWidth, shadowRight = -1, shadowTop = kHeight, shadowBottom = -1, count = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            if (!Near(picture.At(x, y), shadowed, 3))
                continue;
            ++count;
            shadowLeft = std::min(shadowLeft, x), shadowRight = std::max(shadowRight, x);
            shadowTop = std::min(shadowTop, y), shadowBottom = std::max(shadowBottom, y);
        }
    }
    const std::string saved = PictureTest::SaveForInspection(picture);
    // The shadowed pixels fill the projected outline to within a pixel and a half at each edge.
    EXPECT_NEAR(static_cast<float>(shadowLeft), left, 1.5f) << saved;
    EXPECT_NEAR(static_cast<float>(shadowRight + 1), right, 1.5f) << saved;
    EXPECT_NEAR(static_cast<float>(shadowTop), top, 1.5f) << saved;
    EXPECT_NEAR(static_cast<float>(shadowBottom + 1), bottom, 1.5f) << saved;
    const float area = (right - left) * (bottom - top);
    EXPECT_NEAR(static_cast<float>(count), area, (right - left + bottom - top) * 2.0f) << saved;
    // Inside, the shadow is whole (the crate's edge nearest the light casts too); just outside
    // it the floor is lit: beyond its far end and beside it.
    for (float x = 0.3f; x < 1.15f; x += 0.025f) {
        float px = 0.0f, py = 0.0f;
        ASSERT_TRUE(Pixel(x, 0.05f, 0.0f, &px, &py));
        EXPECT_TRUE(Near(picture.At(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)), shadowed, 3))
            << "x " << x << " " << saved;
    }
    for (const auto& [x, z] : {std::pair{1.25f, 0.0f}, std::pair{0.7f, 0.35f}, std::pair{0.7f, -0.35f}}) {
        float px = 0.0f, py = 0.0f;
        ASSERT_TRUE(Pixel(x, 0.05f, z, &px, &py));
        EXPECT_TRUE(Near(picture.At(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)), slate, 3))
            << "x " << x << ", z " << z << " " << saved;
    }
    const auto mid = [](float a, float b) { return static_cast<std::int32_t>((a + b) / 2.0f); };

    // The light switched off: no shadow.
    RunScript("AgentSetProperty('Sun', 'Light Turned On', false)");
    RunFrames(2);
    const PictureTest::Picture unlit = Read();
    EXPECT_TRUE(Near(unlit.At(mid(left, right), mid(top, bottom)), slate, 3)) << PictureTest::SaveForInspection(unlit);
}

// Two shadow lights on either side, the moon along (-0.6, -0.8, 0): the moon's shadow is the
// sun's mirrored about x = 0 (x -1.15 to -0.275). Each light's shadow lies where the crate's box
// projects along that light, whichever others are on. Seen from straight above the crate, whose
// top hides the floor next to it (to 0.36 from its middle).
TEST_F(ShadowPictureTest, EveryShadowLightCastsItsOwnShadowWhereTheBoxProjectsAlongIt) {
    StartRoom("AgentSetPos('Cam', {x = 0, y = 4, z = 0})\n"
              "AgentCreate('Sun', 'sun.prop', {x = 0, y = 3, z = 0}, {x = 53.130102, y = 90, z = 0})\n"
              "AgentCreate('Moon', 'sun.prop', {x = 0, y = 3, z = 0}, {x = 53.130102, y = -90, z = 0})\n"
              "AgentSetProperty('room', 'Shadow Color', {r = 0, g = 0, b = 1, a = 1})\n"
              "AgentSetProperty('Floor', 'Receive Shadow Intensity', 0.5)\n");
    // Each shadow light takes the same light from the sunlight, whichever way it shines.
    const int slate[3] = {Lit(0x30, 0.88f), Lit(0x70, 0.88f), Lit(0xC0, 0.88f)};
    const int shadowed[3] = {Lit(0x30, 0.48f), Lit(0x70, 0.48f), Lit(0xC0, 0.88f)};
    struct Region {
        float mLeft, mRight, mTop, mBottom;
        bool Holds(std::int32_t x, std::int32_t y, float margin) const {
            return static_cast<float>(x) + 0.5f >= mLeft - margin && static_cast<float>(x) + 0.5f <= mRight + margin &&
                   static_cast<float>(y) + 0.5f >= mTop - margin && static_cast<float>(y) + 0.5f <= mBottom + margin;
        }
    };
    const auto project = [&](float x0, float x1, Region* region) {
        *region = {1e9f, -1e9f, 1e9f, -1e9f};
        for (float x : {x0, x1}) {
            for (float z : {-0.25f, 0.25f}) {
                float px = 0.0f, py = 0.0f;
                if (!Pixel(x, 0.05f, z, &px, &py))
                    return false;
                region->mLeft = std::min(region->mLeft, px), region->mRight = std::max(region->mRight, px);
                region->mTop = std::min(region->mTop, py), region->mBottom = std::max(region->mBottom, py);
            }
        }
        return true;
    };
    // Each shadow whole, and the part of it the crate leaves in sight.
    Region sun{}, moon{}, sunSeen{}, moonSeen{};
    ASSERT_TRUE(project(0.275f, 1.15f, &sun)) << mLog;
    ASSERT_TRUE(project(-1.15f, -0.275f, &moon));
    ASSERT_TRUE(project(0.4f, 1.15f, &sunSeen));
    ASSERT_TRUE(project(-1.15f, -0.4f, &moonSeen));

    struct Case {
        const char* mName;
        bool mbSun;
        bool mbMoon;
    };
    for (const Case& c : {Case{"sun only", true, false}, Case{"moon only", false, true}, Case{"both", true, true}}) {
        SCOPED_TRACE(c.mName);
        RunScript(std::string("AgentSetProperty('Sun', 'Light Turned On', ") + (c.mbSun ? "true" : "false") +
                  ")\nAgentSetProperty('Moon', 'Light Turned On', " + (c.mbMoon ? "true" : "false") + ")");
        RunFrames(2);
        const PictureTest::Picture picture = Read();
        const std::string saved = PictureTest::SaveForInspection(picture);
        // Inside each seen region (a pixel and a half in from its outline) every pixel is
        // shadowed while its light is on and slate while it is off; no pixel outside the whole
        // regions of the lights that are on is shadowed.
        for (const auto& [region, on] : {std::pair{sunSeen, c.mbSun}, std::pair{moonSeen, c.mbMoon}}) {
            int wrong = 0;
            int seen = 0;
            for (std::int32_t y = 0; y < kHeight; ++y) {
                for (std::int32_t x = 0; x < kWidth; ++x) {
                    if (!region.Holds(x, y, -1.5f))
                        continue;
                    ++seen;
                    wrong += Near(picture.At(x, y), on ? shadowed : slate, 3) ? 0 : 1;
                }
            }
            EXPECT_GT(seen, 100);
            EXPECT_EQ(wrong, 0) << (on ? "shadow" : "lit") << " region at x " << region.mLeft << " " << saved;
        }
        int stray = 0;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const bool allowed = (c.mbSun && sun.Holds(x, y, 1.5f)) || (c.mbMoon && moon.Holds(x, y, 1.5f));
                stray += !allowed && Near(picture.At(x, y), shadowed, 3) ? 1 : 0;
            }
        }
        EXPECT_EQ(stray, 0) << saved;
    }
}

// The floor slab reaches past the top and bottom of the picture, so a floor with an octree is
// drawn by the nodes in view; its received shadow blends over the set whole, not over the nodes'
// shared triangles once per node: the picture is the one the floor without an octree gives.
TEST_F(ShadowPictureTest, AFloorWithAnOctreeTakesTheSameShadowAsWithoutOne) {
    WriteCrate("slate_tree", kSlateTexel, true);
    StartRoom("AgentCreate('Sun', 'sun.prop', {x = 0, y = 3, z = 0}, {x = 53.130102, y = 90, z = 0})\n"
              "AgentSetProperty('room', 'Shadow Color', {r = 0, g = 0, b = 1, a = 1})\n"
              "AgentSetProperty('Floor', 'Receive Shadow Intensity', 0.5)\n"
              "AgentCreate('FloorTree', 'slate_tree.prop', {x = 0.5, y = 0, z = 0})\n"
              "AgentSetProperty('FloorTree', 'Render Axis Scale', Vector(8, 0.2, 8))\n"
              "AgentSetProperty('FloorTree', 'Receive Shadow Intensity', 0.5)\n"
              "AgentHide('FloorTree', true)\n");
    RunDrawnFrames(2);
    const PictureTest::Picture plain = Read();
    RunScript("AgentHide('Floor', true)\nAgentHide('FloorTree', false)");
    RunDrawnFrames(2);
    const PictureTest::Picture tree = Read();
    // Drawn by its nodes in view, not whole (the root alone).
    EXPECT_GT(RenderDevice::GetDrawStatistics().mOctrees.mNodesDrawn, 1u);
    const PictureTest::Difference difference = PictureTest::Compare(tree, plain, 0);
    EXPECT_EQ(difference.mDifferent, 0) << "without the octree " << PictureTest::SaveForInspection(plain, ".plain")
                                        << ", with it " << PictureTest::SaveForInspection(tree, ".tree")
                                        << ", the difference "
                                        << PictureTest::SaveForInspection(difference.mImage, ".diff");
}

} // namespace
