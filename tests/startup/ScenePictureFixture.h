#pragma once

// The whole engine drawing through the OpenGL backend on Mesa, off-screen: a game folder the
// fixture writes (window preferences, the camera's and the renderable module's files, a crate
// of one colour and a scene), the start-up with the backend installed, frames run by the engine
// and the picture read back. Scripts place agents and move cameras as a game would
// (RunScript); a test then finds what was drawn (testsupport/PictureTest.h) and compares it
// with what the engine computes (AgentGetScreenPos through ScreenPos).
#include "app/DisplaySettings.h"
#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "core/FrameTimer.h"
#include "mesh/RenderObject_Mesh.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "platform/RenderBackend.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "rendercounters/RenderCounters.h"
#include "resources/ObjCacheMgr.h"
#include "scene/RenderObject_Viewport.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "startup/Startup.h"
#include "testsupport/DdsBuilder.h"
#include "testsupport/EngineCycleFixture.h"
#include "testsupport/MeshBuilder.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/PictureTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class ScenePictureFixture : public EngineCycleFixture {
protected:
    // The crate's texel: the crate draws in it wherever it is lit fully.
    static constexpr std::uint32_t kCrateTexel = 0xFFE08020u;
    // The texel of "slate.prop", a second crate.
    static constexpr std::uint32_t kSlateTexel = 0xFF3070C0u;

    void InstallStartup() override { Startup::InstallAll(); }

    void SetUp() override {
        mSavedDisplay = GetDisplaySettings();
        EngineCycleFixture::SetUp();
        QF_PICTURE_BACKEND_OR_LEAVE(mpBackend);
        RenderBackend::Set(mpBackend.get());
    }
    void TearDown() override {
        EngineCycleFixture::TearDown();
        RenderBackend::Set(nullptr);
        mpBackend.reset();
        GetDisplaySettings() = mSavedDisplay;
    }

    // The game folder: a window of width x height, the camera's module file with its defaults
    // (60 degrees, near 0.1, far 100), the renderable module's, "crate.prop" and "slate.prop"
    // (boxes of half size 0.25 textured in kCrateTexel and kSlateTexel), the scene "room.scene"
    // and a boot script that opens it and then runs the script given.
    void WriteGame(std::int32_t width, std::int32_t height, const std::string& onOpen = "") {
        Write("prefs_gamewindow.prop", StoredFileBytes<PropertySet>([&](PropertySet& set) {
                  set.SetKeyValue<bool>(Symbol("Windowed"), true, true);
                  set.SetKeyValue<Vector2>(Symbol("Window Size"),
                                           Vector2(static_cast<float>(width), static_cast<float>(height)), true);
              }));
        // The player's own preferences: windowed (a first run would be full screen).
        Write("prefs.prop", StoredFileBytes<PropertySet>(
                                [](PropertySet& set) { set.SetKeyValue<bool>(Symbol("Windowed"), true, true); }));
        Write("module_camera.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue(Symbol("Field of View"), 60.0f, true);
                  set.SetKeyValue(Symbol("Clip Plane - Near"), 0.1f, true);
                  set.SetKeyValue(Symbol("Clip Plane - Far"), 100.0f, true);
                  set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
              }));
        Write(RenderObject_Mesh::kModuleFile, StoredFileBytes<PropertySet>([](PropertySet& set) {
                  RenderObject_Mesh::AddModuleKeys(set);
                  set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
              }));
        WriteCrate("crate", kCrateTexel);
        WriteCrate("slate", kSlateTexel);
        Write("room.scene", StoredFileBytes<Scene>([](Scene& scene) {
                  scene.mName = "room";
                  scene.AddAgent("room", Handle<PropertySet>());
              }));
        Write("_boot.lua", "function OnRoomOpen()\n" + onOpen + "\nend\nSceneOpen('room.scene', 'OnRoomOpen')\n");
    }

    // "<name>.prop": a box of half size 0.25 ("<name>.d3dmesh") textured in one colour
    // ("<name>.d3dtx"); with octree, its set carries a triangle octree.
    void WriteCrate(const std::string& name, std::uint32_t texel, bool octree = false) {
        const std::string texture = name + ".d3dtx";
        D3DMesh box = MeshBuilder::TexturedBox(name.c_str(), texture.c_str(), 0.25f);
        if (octree)
            EXPECT_TRUE(MeshBuilder::BuildOctree(box, 0));
        WriteTexture(texture, 1, 1, {texel});
        WriteMeshClass(name, box);
    }

    // "<name>.d3dtx": width x height 32-bit texels (0xAARRGGBB, rows top first).
    void WriteTexture(const std::string& name, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint32_t>& texels) {
        Write(name, StoredFileBytes<Z4Texture>([&](Z4Texture& out) {
                  const std::string image = DdsBuilder::Uncompressed(width, height, 32, texels).Bytes();
                  out.mName = name;
                  out.mbHasTextureData = true;
                  out.mTextureData.SetData(static_cast<std::int32_t>(image.size()), image.data());
              }));
    }

    // "<name>.d3dmesh" holding the mesh and "<name>.prop", the renderable class that shows it.
    void WriteMeshClass(const std::string& name, const D3DMesh& mesh) {
        const std::string file = name + ".d3dmesh";
        Write(file, StoredFileBytes<D3DMesh>([&](D3DMesh& out) { out = mesh; }));
        WriteClass((name + ".prop").c_str(), RenderObject_Mesh::kModuleFile, [&](PropertySet& set) {
            set.SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), Handle<D3DMesh>(String(file)), true);
        });
    }

    // An agent class: a set whose parent is the module file, filled by fill.
    template <class Fill> void WriteClass(const char* name, const char* moduleFile, Fill fill) {
        ObjCacheMgr names; // parents and resources are stored by name
        names.AddCachedObject<PropertySet>(String(moduleFile), new PropertySet());
        Write(name, StoredFileBytes<PropertySet>([&](PropertySet& set) {
                  set.AddParent(Handle<PropertySet>(String(moduleFile)), false);
                  fill(set);
              }));
    }

    // A module file with the keys fill gives it.
    template <class Fill> void WriteModuleFile(const char* name, Fill fill) {
        Write(name, StoredFileBytes<PropertySet>([&](PropertySet& set) {
                  fill(set);
                  set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
              }));
    }

    // Starts the engine on the game folder and runs frames until the scene is open and drawn.
    void StartGame(int frames = 6) {
        Start();
        ASSERT_TRUE(RunEngineStep(eEngineStepSetBootScript)) << mLog;
        // The stored "Windowed" applies on the process's third frame only, which an earlier
        // test may have run: applied here as that frame would.
        SetWindowed(true);
        // The device follows changes of the key, not its first value.
        GameEngine::GetPrefs()->GetObject()->SetKeyValue<Color>(Symbol("Background Color"), mBackground, true);
        PropertySet::UpdateModifiedSets();
        RunFrames(frames);
    }

    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i)
            GameEngine::Loop();
    }

    // Runs frames until that many were drawn, the last one run among them: a resource that
    // loads slowly (a busy machine) raises the render delay, and the frames it holds back draw
    // nothing. At most 200 frames.
    void RunDrawnFrames(int frames) {
        const std::int32_t first = RenderCounters::GetRenderFrameNumber();
        for (int i = 0; i < 200 && RenderCounters::GetRenderFrameNumber() - first < frames; ++i)
            GameEngine::Loop();
    }

    // Runs the text as a script (a thread that ends at once) and answers its returned values,
    // one text each.
    std::vector<std::string> RunScript(const std::string& text) {
        std::vector<std::string> values;
        for (const String& value : ScriptManager::Execute(String(text)))
            values.emplace_back(value.c_str());
        return values;
    }

    // Where AgentGetScreenPos puts the agent: fractions of the drawing area, 0 at its left and top.
    bool ScreenPos(const std::string& agent, float* x, float* y) {
        const std::vector<std::string> values =
            RunScript("local p = AgentGetScreenPos('" + agent + "') return p.x, p.y, p.z");
        if (values.size() != 3)
            return false;
        *x = std::strtof(values[0].c_str(), nullptr);
        *y = std::strtof(values[1].c_str(), nullptr);
        return true;
    }

    PictureTest::Picture Read() {
        PictureTest::Picture picture;
        EXPECT_TRUE(PictureTest::ReadPicture(*mpBackend, &picture));
        return picture;
    }

    // The clear colour of the frame (the preference "Background Color"), set before StartGame.
    Color mBackground{0.0f, 0.0f, 0.0f, 1.0f};
    std::unique_ptr<GlRenderBackend> mpBackend;
    RenderDisplayState mSavedDisplay;
};
