// The sample game's crate, from its own files, drawn by the whole engine through OpenGL on Mesa:
// under the scene's camera and a light, compared with the reference picture kept beside this
// test (QF_UPDATE_PICTURES=1 writes it again after an intended change).
#include "ScenePictureFixture.h"

#include "StartupTestPaths.h"
#include "scene/LightInstance.h"
#include "scene/LightType.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string SampleFile(const std::string& name) {
    std::ifstream in(StartupSourceDir() + "/samples/demo/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class GlSampleBoxTest : public ScenePictureFixture {};

TEST_F(GlSampleBoxTest, TheSamplesCrateLitBySunlightLooksAsItsReference) {
    for (const char* name :
         {"demo_crate.d3dmesh", "demo_crate.d3dtx", "demo_crate.prop", "Properties/Modules/module_renderable.prop"}) {
        const std::string bytes = SampleFile(name);
        ASSERT_FALSE(bytes.empty()) << name;
        Write(std::filesystem::path(name).filename().string(), bytes);
    }
    WriteModuleFile(LightInstance::kModuleFile, [](PropertySet& set) { LightInstance::AddModuleKeys(set); });
    WriteClass("sun.prop", LightInstance::kModuleFile, [](PropertySet& set) {
        LightType directional;
        directional.mLightType = LightType::eDirectional;
        set.SetKeyValue(Symbol("Light Type"), directional, true);
        set.SetKeyValue(Symbol("Light Color"), Color(1.0f, 0.9f, 0.8f, 1.0f), true);
    });
    // The camera above the crate and off to its +x side, so that three faces show, each lit
    // differently by a sun shining down at a slant.
    WriteGame(160, 120,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0.6, y = 0.5, z = -0.2}, {x = 25, y = -30, z = 0})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Sun', 'sun.prop', {x = 0, y = 5, z = -5}, {x = 40, y = -20, z = 0})\n"
              "AgentCreate('Crate', 'demo_crate.prop', {x = 0, y = 0, z = 1})\n");
    StartGame();
    const PictureTest::Picture picture = Read();
    // The crate is where the engine says it is.
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(ScreenPos("Crate", &x, &y)) << mLog;
    const PictureTest::ColorBox crate = PictureTest::FindContentBox(picture, 0xFF000000u, 4);
    ASSERT_FALSE(crate.IsEmpty()) << PictureTest::SaveForInspection(picture);
    EXPECT_GT(x * 160.0f, static_cast<float>(crate.mLeft));
    EXPECT_LT(x * 160.0f, static_cast<float>(crate.mRight));
    EXPECT_GT(y * 120.0f, static_cast<float>(crate.mTop));
    EXPECT_LT(y * 120.0f, static_cast<float>(crate.mBottom));
    EXPECT_TRUE(PictureTest::MatchesReference(
        picture, StartupSourceDir() + "/tests/startup/pictures/sample_crate_lit.png", 3, 8));
}

} // namespace
