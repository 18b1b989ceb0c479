// What a scene's fog, tint and levels do to the picture a player gets:
// the crate's colour at its face's centre compared with the formula the renderer states.
#include "ScenePictureFixture.h"

#include "render/RenderDevice.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    float r, g, b;
};

Rgb TexelOf(std::uint32_t texel) {
    return {static_cast<float>(PictureTest::Channel(texel, 16)) / 255.0f,
            static_cast<float>(PictureTest::Channel(texel, 8)) / 255.0f,
            static_cast<float>(PictureTest::Channel(texel, 0)) / 255.0f};
}

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

class SceneEffectsPictureTest : public ScenePictureFixture {
protected:
    static constexpr std::int32_t kWidth = 160;
    static constexpr std::int32_t kHeight = 120;

    // The camera at z = -1 looking along +z at the crate at z = 1: the front face's centre (z
    // 0.75) is 1.75 from the eye, in the middle of the picture.
    void StartCrate(const std::string& more = "", std::int32_t width = kWidth, std::int32_t height = kHeight) {
        WriteGame(width, height,
                  "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = -1})\n"
                  "CameraActivate('Cam')\n"
                  "AgentCreate('Crate', 'crate.prop', {x = 0, y = 0, z = 1})\n" +
                      more);
        // The scene's own agent of the scene module, so that its keys reach the scene.
        // A key is bound to the scene or camera when the agent is set up with it: the module files
        // name every key the tests change, at their defaults.
        WriteModuleFile("module_scene.prop", [](PropertySet& set) {
            set.SetKeyValue(Symbol("Scene Time Scale"), 1.0f, true);
            for (const char* key :
                 {"Fog Enabled", "After Effects Enabled", "FX Color Enabled", "FX Levels Enabled", "2D Shadow Enabled"})
                set.SetKeyValue<bool>(Symbol(key), false, true);
            for (const char* key : {"Fog Color", "Shadow Color", "FX Color Tint", "Glow Clear Color"})
                set.SetKeyValue(Symbol(key), Color(0.0f, 0.0f, 0.0f, 1.0f), true);
            for (const char* key : {"Fog Near Plane", "Fog Far Plane", "FX Color Opacity", "FX Levels Black Point",
                                    "2D Shadow Size", "2D Shadow Contour Intensity", "2D Shadow Background Intensity"})
                set.SetKeyValue(Symbol(key), 0.0f, true);
            for (const char* key : {"FX Levels White Point", "FX Levels Intensity", "FX Levels Saturation R",
                                    "FX Levels Saturation G", "FX Levels Saturation B", "FX Levels Saturation RGB"})
                set.SetKeyValue(Symbol(key), 1.0f, true);
        });
        WriteModuleFile("module_camera.prop", [](PropertySet& set) {
            set.SetKeyValue(Symbol("Field of View"), 60.0f, true);
            set.SetKeyValue(Symbol("Clip Plane - Near"), 0.1f, true);
            set.SetKeyValue(Symbol("Clip Plane - Far"), 100.0f, true);
            set.SetKeyValue<bool>(Symbol("Depth Of Field Enabled"), false, true);
            set.SetKeyValue(Symbol("Depth Of Field - Near"), 2.0f, true);
            set.SetKeyValue(Symbol("Depth Of Field - Far"), 4.0f, true);
            set.SetKeyValue(Symbol("Depth Of Field Fall Off - Near"), 1.0f, true);
            set.SetKeyValue(Symbol("Depth Of Field Fall Off - Far"), 4.0f, true);
            set.SetKeyValue<bool>(Symbol("FX Color Enabled"), false, true);
            set.SetKeyValue(Symbol("FX Color Tint"), Color(1.0f, 0.0f, 0.0f, 1.0f), true);
            set.SetKeyValue(Symbol("FX Color Opacity"), 0.5f, true);
            set.SetKeyValue<bool>(Symbol("FX Levels Enabled"), false, true);
            set.SetKeyValue(Symbol("FX Levels Black Point"), 0.0f, true);
            for (const char* key : {"FX Levels White Point", "FX Levels Intensity", "FX Levels Saturation R",
                                    "FX Levels Saturation G", "FX Levels Saturation B", "FX Levels Saturation RGB"})
                set.SetKeyValue(Symbol(key), 1.0f, true);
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

    void ExpectPixel(const PictureTest::Picture& picture, std::int32_t x, std::int32_t y, const Rgb& expected) {
        const std::uint32_t pixel = picture.At(x, y);
        const float wanted[3] = {expected.r, expected.g, expected.b};
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(PictureTest::Channel(pixel, 16 - 8 * channel), 255.0f * std::clamp(wanted[channel], 0.0f, 1.0f),
                        3.0f)
                << "channel " << channel << " at (" << x << ", " << y << ") "
                << PictureTest::SaveForInspection(picture);
    }

    // A script, then the crate's colour at the centre and the background's in a corner.
    struct ScriptCase {
        const char* mName;
        const char* mScript;
        Rgb mCrate;
        Rgb mBackground; // the black clear colour, drawn through the same effects
    };
    template <std::size_t N> void ExpectScriptCases(const ScriptCase (&cases)[N]) {
        for (const ScriptCase& c : cases) {
            SCOPED_TRACE(c.mName);
            RunScript(c.mScript);
            RunFrames(2);
            const PictureTest::Picture picture = Read();
            ExpectPixel(picture, kWidth / 2, kHeight / 2, c.mCrate);
            ExpectPixel(picture, 2, 2, c.mBackground);
        }
    }
};

TEST_F(SceneEffectsPictureTest, TheScenesFogMixesTheCrateTowardTheFogColourByItsDistance) {
    struct Case {
        float mNear;
        float mFar;
        float mFog; // at 1.75 from the eye
    };
    const Case cases[] = {{2.0f, 4.0f, 0.0f}, {1.0f, 2.5f, 0.5f}, {0.5f, 1.5f, 1.0f}, {1.5f, 2.5f, 0.25f}};
    StartCrate("AgentSetProperty('room', 'Fog Color', {r = 0, g = 0, b = 1, a = 1})\n"
               "AgentSetProperty('room', 'Fog Enabled', true)\n");
    for (const Case& c : cases) {
        SCOPED_TRACE("near " + std::to_string(c.mNear) + ", far " + std::to_string(c.mFar));
        RunScript("AgentSetProperty('room', 'Fog Near Plane', " + std::to_string(c.mNear) +
                  ")\nAgentSetProperty('room', 'Fog Far Plane', " + std::to_string(c.mFar) + ")\n");
        RunFrames(2);
        ExpectPixel(Read(), kWidth / 2, kHeight / 2, Mix(TexelOf(kCrateTexel), {0.0f, 0.0f, 1.0f}, c.mFog));
    }
    // Fog off: the crate as it is.
    RunScript("AgentSetProperty('room', 'Fog Enabled', false)");
    RunFrames(2);
    ExpectPixel(Read(), kWidth / 2, kHeight / 2, TexelOf(kCrateTexel));
}

TEST_F(SceneEffectsPictureTest, TheScenesOrTheCamerasTintAndLevelsGradeThePicture) {
    StartCrate("AgentSetProperty('room', 'After Effects Enabled', true)\n"
               "AgentSetProperty('room', 'FX Color Tint', {r = 0, g = 1, b = 0, a = 1})\n"
               "AgentSetProperty('room', 'FX Color Opacity', 0.5)\n"
               "AgentSetProperty('room', 'FX Levels Black Point', 0.25)\n"
               "AgentSetProperty('room', 'FX Levels White Point', 0.75)\n"
               "AgentSetProperty('room', 'FX Levels Intensity', 1)\n"
               "AgentSetProperty('room', 'FX Levels Saturation R', 1)\n"
               "AgentSetProperty('room', 'FX Levels Saturation G', 1)\n"
               "AgentSetProperty('room', 'FX Levels Saturation B', 1)\n"
               "AgentSetProperty('room', 'FX Levels Saturation RGB', 1)\n"
               "AgentSetProperty('Cam', 'FX Color Tint', {r = 1, g = 1, b = 1, a = 1})\n"
               "AgentSetProperty('Cam', 'FX Color Opacity', 0.25)\n");
    const Rgb texel = TexelOf(kCrateTexel);
    const auto levels = [](Rgb c) {
        const auto one = [](float v) { return std::clamp((v - 0.25f) / 0.5f, 0.0f, 1.0f); };
        return Rgb{one(c.r), one(c.g), one(c.b)};
    };
    const ScriptCase cases[] = {
        {"nothing switched on", "", texel, {0, 0, 0}},
        {"the scene's tint",
         "AgentSetProperty('room', 'FX Color Enabled', true)",
         Mix(texel, {0, 1, 0}, 0.5f),
         {0, 0.5f, 0}},
        {"the camera's tint in its place",
         "AgentSetProperty('Cam', 'FX Color Enabled', true)",
         Mix(texel, {1, 1, 1}, 0.25f),
         {0.25f, 0.25f, 0.25f}},
        {"the scene's levels and the camera's tint",
         "AgentSetProperty('room', 'FX Color Enabled', false)\nAgentSetProperty('room', 'FX Levels Enabled', true)",
         Mix(levels(texel), {1, 1, 1}, 0.25f),
         {0.25f, 0.25f, 0.25f}},
        {"after effects off", "AgentSetProperty('room', 'After Effects Enabled', false)", texel, {0, 0, 0}},
    };
    ExpectScriptCases(cases);
}

// Below render quality 3 the tint is one blended quad over the picture, under the same switches:
// the scene's "After Effects Enabled" and its "FX Color Enabled"; switched off, it goes.
TEST_F(SceneEffectsPictureTest, AtALowRenderQualityTheTintShowsOnlyWhileItsSwitchesAreOn) {
    // The quality level is the process's: later tests get it back.
    struct QualityKept {
        int mLevel = RenderDevice::GetState().mCurrentQualityLevel;
        ~QualityKept() { SetEffectQualityLevel(mLevel); }
    } kept;
    StartCrate("RenderSetCurQualityLevel(2)\n"
               "AgentSetProperty('room', 'FX Color Tint', {r = 0, g = 1, b = 0, a = 1})\n"
               "AgentSetProperty('room', 'FX Color Opacity', 0.5)\n");
    const Rgb texel = TexelOf(kCrateTexel);
    const ScriptCase cases[] = {
        {"nothing switched on", "", texel, {0, 0, 0}},
        {"after effects without the tint", "AgentSetProperty('room', 'After Effects Enabled', true)", texel, {0, 0, 0}},
        {"the scene's tint",
         "AgentSetProperty('room', 'FX Color Enabled', true)",
         Mix(texel, {0, 1, 0}, 0.5f),
         {0, 0.5f, 0}},
        {"the tint switched off", "AgentSetProperty('room', 'FX Color Enabled', false)", texel, {0, 0, 0}},
        {"the after effects switched off under the tint",
         "AgentSetProperty('room', 'FX Color Enabled', true)\nAgentSetProperty('room', 'After Effects Enabled', false)",
         texel,
         {0, 0, 0}},
    };
    ExpectScriptCases(cases);
}

// The glow and the 2-D shadow run as after effects through their blur chains: a glow clear colour
// fills the glow map, so its blur adds that colour everywhere; without casters the whole
// picture is background of the 2-D shadow, darkened by its background intensity.
TEST_F(SceneEffectsPictureTest, TheGlowClearColourAndTheTwoDimensionalShadowsBackgroundReachThePicture) {
    StartCrate("AgentSetProperty('room', 'After Effects Enabled', true)\n");
    const Rgb texel = TexelOf(kCrateTexel);
    const auto add = [](Rgb c, Rgb d) { return Rgb{c.r + d.r, c.g + d.g, c.b + d.b}; };
    const auto scale = [](Rgb c, float f) { return Rgb{c.r * f, c.g * f, c.b * f}; };
    const ScriptCase cases[] = {
        {"nothing switched on", "", texel, {0, 0, 0}},
        {"a glow clear colour",
         "AgentSetProperty('room', 'Glow Clear Color', {r = 0.25, g = 0, b = 0.5, a = 1})",
         add(texel, {0.25f, 0, 0.5f}),
         {0.25f, 0, 0.5f}},
        {"the 2-D shadow's background, then the glow",
         "AgentSetProperty('room', '2D Shadow Background Intensity', 0.5)\n"
         "AgentSetProperty('room', '2D Shadow Enabled', true)",
         add(scale(texel, 0.5f), {0.25f, 0, 0.5f}),
         {0.25f, 0, 0.5f}},
        {"the 2-D shadow alone",
         "AgentSetProperty('room', 'Glow Clear Color', {r = 0, g = 0, b = 0, a = 1})",
         scale(texel, 0.5f),
         {0, 0, 0}},
        {"after effects off", "AgentSetProperty('room', 'After Effects Enabled', false)", texel, {0, 0, 0}},
    };
    ExpectScriptCases(cases);
}

// Three crates seen from z = -1 along +z, their front faces 2, 3 and 6 from the eye, with the
// camera's focus from 2.5 to 3.5, falling off over 1 before and 2.5 past: blur amounts 0.5, 0
// and 1. Along the row through each crate's centre, outwards from it, the pixels between a tenth
// and nine tenths of its colour show how far its edge is spread.
class DepthOfFieldPictureTest : public SceneEffectsPictureTest {
protected:
    static constexpr std::int32_t kWide = 320;
    static constexpr std::int32_t kTall = 240;

    struct Crate {
        const char* mName;
        float mBlur;
        int mCentreX = 0;
        int mCentreY = 0;
    };

    void StartCrates() {
        StartCrate("AgentSetPos('Crate', {x = 0, y = 0, z = 2.25})\n"
                   "AgentCreate('Near', 'crate.prop', {x = -0.7, y = 0, z = 1.25})\n"
                   "AgentCreate('Far', 'crate.prop', {x = 1.5, y = 0, z = 5.25})\n"
                   "AgentSetProperty('room', 'After Effects Enabled', true)\n"
                   "AgentSetProperty('Cam', 'Depth Of Field - Near', 2.5)\n"
                   "AgentSetProperty('Cam', 'Depth Of Field - Far', 3.5)\n"
                   "AgentSetProperty('Cam', 'Depth Of Field Fall Off - Near', 1)\n"
                   "AgentSetProperty('Cam', 'Depth Of Field Fall Off - Far', 2.5)\n",
                   kWide, kTall);
        for (Crate& crate : mCrates) {
            float x = 0.0f;
            float y = 0.0f;
            ASSERT_TRUE(ScreenPos(crate.mName, &x, &y)) << crate.mName;
            crate.mCentreX = static_cast<int>(x * kWide);
            crate.mCentreY = static_cast<int>(y * kTall);
        }
    }

    // The pixels of the crate's row, from its centre outwards (away from the picture's middle)
    // up to the first of the background, whose red lies strictly between a tenth and nine
    // tenths of the crate's.
    static int EdgeSpread(const PictureTest::Picture& picture, const Crate& crate) {
        const int red = PictureTest::Channel(kCrateTexel, 16);
        const int step = crate.mCentreX < kWide / 2 ? -1 : 1;
        int spread = 0;
        for (int x = crate.mCentreX; x >= 0 && x < kWide; x += step) {
            const int value = PictureTest::Channel(picture.At(x, crate.mCentreY), 16);
            if (10 * value <= red)
                break;
            if (10 * value < 9 * red)
                ++spread;
        }
        return spread;
    }

    Crate mCrates[3] = {{"Crate", 0.0f}, {"Near", 0.5f}, {"Far", 1.0f}};
};

TEST_F(DepthOfFieldPictureTest, OnlyTheCratesOutOfFocusHaveTheirEdgesSpreadByTheirBlur) {
    StartCrates();
    // Without the depth of field every edge is sharp.
    const PictureTest::Picture sharp = Read();
    for (const Crate& crate : mCrates) {
        SCOPED_TRACE(crate.mName);
        ASSERT_EQ(sharp.At(crate.mCentreX, crate.mCentreY), kCrateTexel) << PictureTest::SaveForInspection(sharp);
        EXPECT_LE(EdgeSpread(sharp, crate), 1) << PictureTest::SaveForInspection(sharp);
    }

    RunScript("AgentSetProperty('Cam', 'Depth Of Field Enabled', true)");
    RunFrames(2);
    const PictureTest::Picture soft = Read();
    int spreads[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Crate& crate = mCrates[i];
        SCOPED_TRACE(crate.mName);
        spreads[i] = EdgeSpread(soft, crate);
        // A flat face stays its colour inside, however blurred.
        EXPECT_LE(PictureTest::ColorDistance(soft.At(crate.mCentreX, crate.mCentreY), kCrateTexel), 6)
            << PictureTest::SaveForInspection(soft);
    }
    EXPECT_LE(spreads[0], 1) << PictureTest::SaveForInspection(soft);
    EXPECT_GE(spreads[1], 2) << PictureTest::SaveForInspection(soft);
    EXPECT_GE(spreads[2], spreads[1] + 2) << PictureTest::SaveForInspection(soft);
    // Every crate keeps its place: the in-focus one is the same picture around it.
    for (int y = mCrates[0].mCentreY - 5; y <= mCrates[0].mCentreY + 5; ++y)
        EXPECT_EQ(soft.At(mCrates[0].mCentreX + 40, y), sharp.At(mCrates[0].mCentreX + 40, y)) << y;

    // The depth of field is an after effect: with them off the picture is sharp again.
    RunScript("AgentSetProperty('room', 'After Effects Enabled', false)");
    RunFrames(2);
    const PictureTest::Picture off = Read();
    for (const Crate& crate : mCrates)
        EXPECT_LE(EdgeSpread(off, crate), 1) << crate.mName << " " << PictureTest::SaveForInspection(off);
}

} // namespace
