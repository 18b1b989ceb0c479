// The scene's lights on a mesh, as the player sees them: the crate's colour at a point of its
// front face is its texel times the light there (held to white): the ambient colour, a
// directional light by the angle to its direction, a point light by its angle and distance
// (full up to its min distance, nothing at its max distance), each light's colour times its
// intensity and dimmer.
#include "ScenePictureFixture.h"

#include "scene/LightInstance.h"
#include "scene/LightType.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

struct LitVector {
    float x, y, z;
};

LitVector operator-(const LitVector& a, const LitVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float LitDot(const LitVector& a, const LitVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float LitLength(const LitVector& a) {
    return std::sqrt(LitDot(a, a));
}

std::string LuaVector(const LitVector& v) {
    std::ostringstream text;
    text << "{x = " << v.x << ", y = " << v.y << ", z = " << v.z << "}";
    return text.str();
}

struct SceneLight {
    const char* mClass;
    LitVector mPosition;
    float mTurnY; // degrees about +y
};

struct LightingCase {
    const char* mName;
    std::vector<SceneLight> mLights;
    // Where to look: a point of the front face (z = 0.75) and the light expected there, per
    // channel, before the texel tints it.
    LitVector mPoint;
    float mExpected[3];
};

class LightingPictureTest : public ScenePictureFixture {
protected:
    void WriteLights() {
        WriteModuleFile(LightInstance::kModuleFile, [](PropertySet& set) { LightInstance::AddModuleKeys(set); });
        const auto light = [this](const char* name, int type, Color color, float intensity, float dimmer,
                                  float minDistance, float maxDistance) {
            WriteClass(name, LightInstance::kModuleFile, [&](PropertySet& set) {
                LightType kind;
                kind.mLightType = type;
                set.SetKeyValue(Symbol("Light Type"), kind, true);
                set.SetKeyValue(Symbol("Light Color"), color, true);
                set.SetKeyValue(Symbol("Light Intensity"), intensity, true);
                set.SetKeyValue(Symbol("Light Dimmer"), dimmer, true);
                set.SetKeyValue(Symbol("Light Max Distance"), maxDistance, true);
                set.SetKeyValue(Symbol("Light Min Distance"), minDistance, true);
            });
        };
        // Colours times intensity times dimmer: (0.4, 0.6, 0.8), (1, 0.5, 0.25), (0.1, 0.2, 0.3).
        light("sun.prop", LightType::eDirectional, Color(0.5f, 0.75f, 1.0f, 1.0f), 0.8f, 1.0f, 0.01f, 2.0f);
        light("bulb.prop", LightType::ePoint, Color(1.0f, 0.5f, 0.25f, 1.0f), 2.0f, 0.5f, 0.25f, 1.5f);
        light("glow.prop", LightType::eLocalAmbient, Color(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0.5f, 0.01f, 2.0f);
    }
};

TEST_F(LightingPictureTest, TheCratesColourIsItsTexelTimesTheLightTheSceneGivesThere) {
    const LitVector bulbAt{0.0f, 0.0f, 0.25f};
    // The bulb at the face's centre: 0.5 away, square on: (1.5 - 0.5) / (1.5 - 0.25) = 0.8.
    const LitVector offCentre{0.2f, 0.15f, 0.75f};
    const LitVector toBulb = bulbAt - offCentre;
    const float d = LitLength(toBulb);
    const float bulb = std::clamp((1.5f - d) / 1.25f, 0.0f, 1.0f) * LitDot(LitVector{0.0f, 0.0f, -1.0f}, toBulb) / d;
    const LightingCase cases[] = {
        {"the sun square on", {{"sun.prop", {0, 0, -5}, 0.0f}}, {0, 0, 0.75f}, {0.4f, 0.6f, 0.8f}},
        {"the sun turned 60 degrees", {{"sun.prop", {0, 0, -5}, 60.0f}}, {0, 0, 0.75f}, {0.2f, 0.3f, 0.4f}},
        {"the sun behind the crate", {{"sun.prop", {0, 0, 5}, 180.0f}}, {0, 0, 0.75f}, {0.0f, 0.0f, 0.0f}},
        {"the bulb at the centre", {{"bulb.prop", bulbAt, 0.0f}}, {0, 0, 0.75f}, {0.8f, 0.4f, 0.2f}},
        {"the bulb off the centre", {{"bulb.prop", bulbAt, 0.0f}}, offCentre, {bulb, 0.5f * bulb, 0.25f * bulb}},
        {"the bulb beyond its range", {{"bulb.prop", {0, 0, -1.0f}, 0.0f}}, {0, 0, 0.75f}, {0.0f, 0.0f, 0.0f}},
        {"a local ambient light", {{"glow.prop", {0, 2, 0}, 0.0f}}, {0, 0, 0.75f}, {0.1f, 0.2f, 0.3f}},
        {"all three, held to white",
         {{"sun.prop", {0, 0, -5}, 0.0f}, {"bulb.prop", bulbAt, 0.0f}, {"glow.prop", {0, 2, 0}, 0.0f}},
         {0, 0, 0.75f},
         {1.0f, 1.0f, 1.0f}},
    };
    WriteLights();
    WriteGame(160, 120,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = -1})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Crate', 'crate.prop', {x = 0, y = 0, z = 1})\n");
    StartGame();
    int made = 0;
    for (const LightingCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string script;
        std::vector<std::string> names;
        for (const SceneLight& light : c.mLights) {
            names.push_back("SceneLight" + std::to_string(++made));
            script += "AgentCreate('" + names.back() + "', '" + light.mClass + "', " + LuaVector(light.mPosition) +
                      ", {x = 0, y = " + std::to_string(light.mTurnY) + ", z = 0})\n";
        }
        RunScript(script);
        RunFrames(2);
        const PictureTest::Picture picture = Read();
        const std::vector<std::string> mapped =
            RunScript("local p = CameraGetScreenPosFromWorldPos('Cam', " + LuaVector(c.mPoint) + ") return p.x, p.y");
        ASSERT_EQ(mapped.size(), 2u) << mLog;
        const auto x = static_cast<std::int32_t>(std::strtof(mapped[0].c_str(), nullptr) * 160.0f);
        const auto y = static_cast<std::int32_t>(std::strtof(mapped[1].c_str(), nullptr) * 120.0f);
        const std::uint32_t pixel = picture.At(x, y);
        const int texel[3] = {PictureTest::Channel(kCrateTexel, 16), PictureTest::Channel(kCrateTexel, 8),
                              PictureTest::Channel(kCrateTexel, 0)};
        for (int channel = 0; channel < 3; ++channel) {
            const float expected = static_cast<float>(texel[channel]) * std::min(c.mExpected[channel], 1.0f);
            EXPECT_NEAR(PictureTest::Channel(pixel, 16 - 8 * channel), expected, 3.0f)
                << "channel " << channel << " at (" << x << ", " << y << ") "
                << PictureTest::SaveForInspection(picture);
        }
        for (const std::string& name : names)
            RunScript("AgentDestroy('" + name + "')");
        RunFrames(1);
    }
}

} // namespace
