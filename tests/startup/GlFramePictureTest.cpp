// Frames as a player sees them: the whole start-up and the engine's frame, drawn by OpenGL on
// Mesa's software rasteriser without a display and read back: a movie on a mesh and over the
// whole screen, a text agent with its shadow and panel, and the game cursor. Without OpenGL
// they skip, or fail where pictures are required (QF_REQUIRE_PICTURES=1, as scripts/test sets).
#include "StartupTestPaths.h"
#include "app/EngineSteps.h"
#include "app/GameCursor.h"
#include "app/GameWindow.h"
#include "glrender/GlRenderBackend.h"
#include "language/Font.h"
#include "language/RenderObject_Text.h"
#include "language/TextModule.h"
#include "media/MoviePlayer.h"
#include "mesh/RenderObject_Mesh.h"
#include "meta/MathTypes.h"
#include "platform/ManualClock.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "render/RenderDevice.h"
#include "render/Z4Texture.h"
#include "renderframe/ScreenDrawing.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"
#include "testsupport/MeshBuilder.h"
#include "testsupport/MovieTestFiles.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/PictureFile.h"
#include "testsupport/PictureTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A back buffer read back, rows top first, and what tests ask of it.
struct Picture {
    std::vector<std::uint32_t> mPixels;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;

    struct Box {
        int mCount = 0;
        int mLeft = INT_MAX;
        int mTop = INT_MAX;
        int mRight = -1; // inclusive
        int mBottom = -1;
    };

    std::uint32_t At(int x, int y) const {
        return mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)];
    }
    static bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int x = static_cast<int>((a >> shift) & 0xFF);
            const int y = static_cast<int>((b >> shift) & 0xFF);
            if (std::abs(x - y) > tolerance)
                return false;
        }
        return true;
    }
    // The pixels of the colour (each channel within the tolerance) and the box around them.
    Box Find(std::uint32_t colour, int tolerance = 6) const {
        Box box;
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                if (!Near(At(x, y), colour, tolerance))
                    continue;
                ++box.mCount;
                box.mLeft = std::min(box.mLeft, x);
                box.mRight = std::max(box.mRight, x);
                box.mTop = std::min(box.mTop, y);
                box.mBottom = std::max(box.mBottom, y);
            }
        }
        return box;
    }
};

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Two flat frames (limited-range BT.601 red, then blue) of a lossless 16 x 8 movie at 10 a second.
std::string RedThenBlueMovie() {
    MovieTestFiles::Spec spec;
    spec.mFrames = {MovieTestFiles::Colour{81, 90, 240, 255}, MovieTestFiles::Colour{41, 240, 110, 255}};
    return MovieTestFiles::Encode(spec);
}

class GlFramePictureTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }

    void SetUp() override {
        EngineCycleFixture::SetUp();
        QF_PICTURE_BACKEND_OR_LEAVE(mpBackend);
        RenderBackend::Set(mpBackend.get());
        MoviePlayer::SetClock(&mClock);
    }

    void TearDown() override {
        if (mpBackend != nullptr) {
            // Agent deletion does not release the agents' script objects yet: unbind them first.
            for (Agent* agent = Agent::AllAgents().GetHead(); agent != nullptr;
                 agent = Agent::AllAgents().Next(agent)) {
                if (Ptr<ScriptObject> object = ScriptManager::FindScriptObject(agent))
                    object->SetObject(nullptr, nullptr);
            }
            SetCursorShown(false);
            ReleaseCursorState();
        }
        mHandles.clear();
        EngineCycleFixture::TearDown();
        MoviePlayer::SetClock(nullptr);
        RenderBackend::Set(nullptr);
        mpBackend.reset();
    }

    // Starts the engine (headless window, the OpenGL device) and makes the module files.
    void StartEngine() {
        Write("_boot.lua", "print(1)\n");
        Start();
        GameWindow::Get()->Show(Win32::kSwShowNormal);
        Handle<PropertySet> camera = MakeSet("module_camera.prop");
        camera.GetObject()->SetKeyValue(Symbol("Field of View"), 60.0f, true);
        // A camera without its clip planes sees nothing.
        camera.GetObject()->SetKeyValue(Symbol("Clip Plane - Near"), 0.1f, true);
        camera.GetObject()->SetKeyValue(Symbol("Clip Plane - Far"), 100.0f, true);
        RenderObject_Mesh::AddModuleKeys(*MakeSet(RenderObject_Mesh::kModuleFile).GetObject());
        MoviePlayer::AddModuleKeys(*MakeSet(MoviePlayer::kModuleFile).GetObject());
        TextModule::AddModuleKeys(*MakeSet(TextModule::kModuleFile).GetObject());
        InitModulePropertyHandles();
    }

    // A set made in memory; the engine's load-pending record of a module file makes way for it.
    Handle<PropertySet> MakeSet(const char* name) {
        if (HandleObjectInfo* pending = ObjCacheMgr::Get()->FindCachedObject(String(name)))
            ObjCacheMgr::Get()->FlushCachedObject(pending);
        Handle<PropertySet> set = ObjCacheMgr::Get()->AddCachedObject<PropertySet>(
            String(name), static_cast<PropertySet*>(GetMetaClassDescription<PropertySet>()->New()));
        mHandles.push_back(set);
        return set;
    }
    // A class whose parents are the named module files.
    Handle<PropertySet> MakeClass(const char* name, std::initializer_list<const char*> modules) {
        Handle<PropertySet> set = MakeSet(name);
        for (const char* module : modules)
            set.GetObject()->AddParent(Handle<PropertySet>(String(module)), false);
        return set;
    }

    // The scene "room", opened, its camera "Eye" at the origin looking along +z.
    Scene* OpenRoom(const std::vector<std::pair<const char*, std::pair<Handle<PropertySet>, Vector3>>>& agents) {
        auto* scene = new Scene();
        Handle<Scene> handle = ObjCacheMgr::Get()->AddCachedObject<Scene>(String("room.scene"), scene);
        mSceneHandle = handle;
        scene->mName = "room";
        const Quaternion noTurn(0.0f, 0.0f, 0.0f, 1.0f);
        scene->FindOrCreateAgentInfo("Eye", Handle<PropertySet>(String("module_camera.prop")), Vector3(), noTurn,
                                     false);
        for (const auto& [name, place] : agents)
            scene->FindOrCreateAgentInfo(name, place.first, place.second, noTurn, false);
        scene->Open();
        scene->PushCamera(Find(scene, "Eye"));
        PropertySet::UpdateModifiedSets();
        return scene;
    }
    // The engine started with the red-then-blue movie looping into "screen.d3dtx", and the agent
    // "Screen": a box 4 units ahead of the camera whose faces show that texture. Null (a failure
    // said) when the movie cannot be made.
    Agent* OpenMovieScreen() {
        const std::string movie = RedThenBlueMovie();
        if (movie.empty()) {
            ADD_FAILURE() << "the movie could not be encoded";
            return nullptr;
        }
        Write("screen.mkv", movie);
        StartEngine();
        auto* box = static_cast<D3DMesh*>(GetMetaClassDescription<D3DMesh>()->New());
        *box = MeshBuilder::TexturedBox("screen", "screen.d3dtx", 1.0f);
        ObjCacheMgr::Get()->AddCachedObject<D3DMesh>(String("screen.d3dmesh"), box);
        Handle<PropertySet> screen =
            MakeClass("screen.prop", {RenderObject_Mesh::kModuleFile, MoviePlayer::kModuleFile});
        PropertySet& keys = *screen.GetObject();
        keys.SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("screen.d3dmesh")), true);
        keys.SetKeyValue(Symbol(MoviePlayer::kMovieNameKey), String("screen.mkv"), true);
        keys.SetKeyValue(Symbol(MoviePlayer::kTextureNameKey), String("screen.d3dtx"), true);
        keys.SetKeyValue(Symbol(MoviePlayer::kLoopingKey), true, true);
        keys.SetKeyValue(Symbol(MoviePlayer::kPlayingKey), true, true);
        return Find(OpenRoom({{"Screen", {screen, Vector3(0.0f, 0.0f, 4.0f)}}}), "Screen");
    }

    static Agent* Find(Scene* scene, const char* name) {
        Scene::AgentInfo* info = scene->FindAgentInfo(Symbol(name));
        return info != nullptr ? info->mpAgent.Get() : nullptr;
    }
    template <class T> static void SetKey(Agent* agent, const char* key, const T& value) {
        agent->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }

    // One engine frame's drawing (after the movies' step), read back; written as a PNG file
    // into $QF_PICTURE_DIR when that is set, for a person to look at.
    Picture Frame(const char* name) {
        MoviePlayer::UpdateAll();
        EXPECT_TRUE(GameEngine::RenderFrame());
        return ReadBack(name);
    }

    // The back buffer read back, kept as a PNG file in $QF_PICTURE_DIR when that is set.
    Picture ReadBack(const std::string& name) {
        Picture picture;
        EXPECT_TRUE(mpBackend->ReadBackBuffer(&picture.mPixels, &picture.mWidth, &picture.mHeight));
        if (const char* folder = std::getenv("QF_PICTURE_DIR"); folder != nullptr && folder[0] != '\0')
            PictureFile::WritePng(std::string(folder) + "/" + name + ".png", picture.mPixels, picture.mWidth,
                                  picture.mHeight);
        return picture;
    }

    // The texture over the whole back buffer (cleared black first), read back.
    Picture DrawTexture(Z4Texture* texture, bool blend, const std::string& name) {
        EXPECT_TRUE(RenderDevice::BeginScene());
        SetFullViewport();
        RenderDevice::ClearTarget(false, 0.0f, 0.0f, 0.0f, 1.0f);
        DrawFullscreenTexture(texture, Color(1.0f, 1.0f, 1.0f, 1.0f), blend);
        RenderDevice::EndScene();
        return ReadBack(name);
    }

    std::unique_ptr<GlRenderBackend> mpBackend;
    ManualClock mClock;
    std::vector<Handle<PropertySet>> mHandles;
    Handle<Scene> mSceneHandle;
};

// A box 4 units ahead of the camera whose faces show the movie's texture: its frames, red then
// blue, on the faces the camera sees and nowhere else.
TEST_F(GlFramePictureTest, TheScreensMovieShowsItsFramesOnItsMesh) {
    Agent* agent = OpenMovieScreen();
    ASSERT_NE(agent, nullptr);

    // The first frame is red, on the box's faces only.
    Picture first = Frame("movie_on_mesh_1");
    const Picture::Box red = first.Find(kRed);
    EXPECT_GT(red.mCount, first.mWidth * first.mHeight / 50);
    EXPECT_LT(red.mCount, first.mWidth * first.mHeight / 2);
    EXPECT_EQ(first.Find(kBlue).mCount, 0);
    // 100 ms on, the second frame is blue where the red was.
    mClock.Advance(100);
    Picture second = Frame("movie_on_mesh_2");
    const Picture::Box blue = second.Find(kBlue);
    EXPECT_EQ(blue.mCount, red.mCount);
    EXPECT_EQ(blue.mLeft, red.mLeft);
    EXPECT_EQ(blue.mBottom, red.mBottom);
    EXPECT_EQ(second.Find(kRed).mCount, 0);
}

TEST_F(GlFramePictureTest, AMovieWithoutATextureCoversTheWholeFrameWhileItPlays) {
    Agent* agent = OpenMovieScreen();
    ASSERT_NE(agent, nullptr);

    // Played into a texture, the movie does not cover the frame.
    Picture into = Frame("movie_into_texture");
    EXPECT_LT(into.Find(kRed).mCount, into.mWidth * into.mHeight / 2);
    // Without a texture to play into, the movie covers the whole frame while it plays: 100 ms
    // on, its second frame, blue.
    SetKey(agent, MoviePlayer::kTextureNameKey, String());
    mClock.Advance(100);
    Picture full = Frame("movie_full_screen");
    EXPECT_EQ(full.Find(kBlue).mCount, full.mWidth * full.mHeight);
    SetKey(agent, MoviePlayer::kPlayingKey, false);
    Picture stopped = Frame("movie_stopped");
    EXPECT_EQ(stopped.Find(kBlue).mCount, 0);
}

// A font of one white page: every glyph a solid block kLetter units wide and high.
constexpr float kLetter = 20.0f;
Font* MakeBlockFont() {
    auto* font = static_cast<Font*>(GetMetaClassDescription<Font>()->New());
    font->mName = "block.font";
    font->mHeight = kLetter;
    for (int c = 0; c < 128; ++c) {
        Font::GlyphInfo* glyph = font->mGlyphInfo.AddNewElement();
        glyph->mTexturePage = 0;
        glyph->mWidth = kLetter;
        glyph->mHeight = kLetter;
        glyph->mGlyph.left = 0.0f;
        glyph->mGlyph.right = 1.0f;
        glyph->mGlyph.top = 0.0f;
        glyph->mGlyph.bottom = 1.0f;
    }
    const std::uint32_t white[16] = {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite,
                                     kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite};
    font->mTexturePages.AddNewElement()->SetPixels(4, 4, white, true);
    return font;
}

TEST_F(GlFramePictureTest, ATextAgentDrawsItsPanelShadowAndTextAtItsLaidOutRectangle) {
    StartEngine();
    ObjCacheMgr::Get()->AddCachedObject<Font>(String("block.font"), MakeBlockFont());
    Handle<PropertySet> label = MakeClass("label.prop", {TextModule::kModuleFile});
    PropertySet& keys = *label.GetObject();
    keys.SetKeyValue(Symbol("Text Font"), Handle<Font>(String("block.font")), true);
    keys.SetKeyValue(Symbol("Text String"), String("AB"), true);
    keys.SetKeyValue(Symbol("Text Color"), Color(1.0f, 1.0f, 0.0f, 1.0f), true);
    keys.SetKeyValue(Symbol("Text Shadow Color"), Color(0.0f, 0.0f, 1.0f, 1.0f), true);
    keys.SetKeyValue(Symbol("Text Shadow Height"), 4.0f, true);
    keys.SetKeyValue(Symbol("Text Background"), true, true);
    keys.SetKeyValue(Symbol("Text Background Color"), Color(0.0f, 1.0f, 0.0f, 1.0f), true);
    keys.SetKeyValue(Symbol("Text Extrude X"), 10.0f, true);
    keys.SetKeyValue(Symbol("Text Extrude Y"), 10.0f, true);
    keys.SetKeyValue(Symbol("Text Reference Screen Size"), Vector2(800.0f, 600.0f), true);
    // In front of the camera: its anchor is the screen's centre.
    Scene* room = OpenRoom({{"Label", {label, Vector3(0.0f, 0.0f, 5.0f)}}});
    Agent* agent = Find(room, "Label");
    ASSERT_NE(agent, nullptr);
    RenderObject_Text* text = agent->GetNode()->GetObjData<RenderObject_Text>(Symbol(), false);
    ASSERT_NE(text, nullptr);

    Picture picture = Frame("text");
    // Reference units to pixels: the drawing area's height over the reference height.
    const float k = static_cast<float>(picture.mHeight) / 600.0f;
    const float centreX = static_cast<float>(picture.mWidth) / 2.0f;
    const float centreY = static_cast<float>(picture.mHeight) / 2.0f;
    // The text's own box (font units, y up) from its layout, placed at the anchor.
    const float left = centreX + text->mBoundsLeft * k;
    const float right = centreX + text->mBoundsRight * k;
    const float top = centreY - text->mBoundsTop * k;
    const float bottom = centreY - text->mBoundsBottom * k;
    ASSERT_NEAR(text->mBoundsRight - text->mBoundsLeft, 2 * kLetter, 0.01f);

    const Picture::Box glyphs = picture.Find(kYellow);
    EXPECT_NEAR(glyphs.mLeft, left, 1.5f);
    EXPECT_NEAR(glyphs.mRight + 1, right, 1.5f);
    EXPECT_NEAR(glyphs.mTop, top, 1.5f);
    EXPECT_NEAR(glyphs.mBottom + 1, bottom, 1.5f);
    // The shadow shows right of and below the text by its height.
    const Picture::Box shadow = picture.Find(kBlue);
    EXPECT_GT(shadow.mCount, 0);
    EXPECT_NEAR(shadow.mRight + 1, right + 4.0f * k, 1.5f);
    EXPECT_NEAR(shadow.mBottom + 1, bottom + 4.0f * k, 1.5f);
    // The panel is around both.
    const Picture::Box panel = picture.Find(kGreen);
    EXPECT_GT(panel.mCount, 0);
    EXPECT_LT(panel.mLeft, glyphs.mLeft);
    EXPECT_GT(panel.mRight, shadow.mRight);
    EXPECT_LT(panel.mTop, glyphs.mTop);
    EXPECT_GT(panel.mBottom, shadow.mBottom);
}

TEST_F(GlFramePictureTest, TheCursorIsDrawnAtTheMouseWithItsTextureOrTheBuiltInArrow) {
    StartEngine();
    OpenRoom({});
    GameWindow::Get()->SetMouseOutside(false);
    const auto moveTo = [](int x, int y) {
        WindowPoint point{x, y};
        ASSERT_TRUE(WindowSystem::Get().ClientToScreen(GameWindow::Get()->GetHWND(), &point));
        WindowSystem::Get().SetCursorPos(point.mX, point.mY);
    };
    SetCursorShown(true);
    // No texture named: the built-in arrow, its tip at the mouse, 24 pixels a side.
    moveTo(100, 60);
    Picture arrow = Frame("cursor_arrow");
    const Picture::Box white = arrow.Find(kWhite, 0);
    const Picture::Box outline = arrow.Find(kBlack, 0);
    ASSERT_GT(white.mCount, 0);
    const float scale =
        static_cast<float>(arrow.mWidth) /
        static_cast<float>(GameWindow::Get()->GetClientRect().mRight - GameWindow::Get()->GetClientRect().mLeft);
    const int tipX = static_cast<int>((100 + 1) * scale);
    const int tipY = static_cast<int>((60 - 1) * scale);
    EXPECT_NEAR(white.mLeft, tipX, 2 * scale + 1);
    EXPECT_NEAR(white.mTop, tipY, 3 * scale + 1);
    EXPECT_LE(white.mRight - white.mLeft, static_cast<int>(24 * scale));
    EXPECT_GT(outline.mCount, white.mCount / 4);

    // A texture of the game's own: a red square where the mouse is.
    const std::uint32_t red[4] = {kRed, kRed, kRed, kRed};
    auto* texture = static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New());
    texture->SetPixels(2, 2, red, true);
    Handle<Z4Texture> cursor = ObjCacheMgr::Get()->AddCachedObject<Z4Texture>(String("pointer.d3dtx"), texture);
    SetCursorTexture(cursor);
    moveTo(300, 200);
    Picture own = Frame("cursor_texture");
    const Picture::Box square = own.Find(kRed, 0);
    EXPECT_NEAR(square.mLeft, (300 + 1) * scale, 2);
    EXPECT_NEAR(square.mTop, (200 - 1) * scale, 2);
    EXPECT_NEAR(square.mRight + 1 - square.mLeft, 24 * scale, 2);
    EXPECT_EQ(own.Find(kWhite, 0).mCount, 0);
    SetCursorTexture(Handle<Z4Texture>());
}

// Textures written by ImageMagick 6.9 (Debian's imagemagick package) from tests/startup/dds/src.png,
// 8 x 8 of four flat 4 x 4 quarters (red with alpha 255, green 128, blue 0, white 64), with
//   convert src.png -define dds:compression=dxt1 -define dds:mipmaps=0 dxt1.dds
//   convert src.png -define dds:compression=dxt1 dxt1_mips.dds
//   convert src.png -define dds:compression=dxt5 -define dds:mipmaps=0 dxt5.dds
//   convert src.png -define dds:compression=dxt5 dxt5_mips.dds
//   convert src.png -define dds:compression=none -define dds:mipmaps=0 rgba.dds
//   convert src.png -define dds:compression=none rgba_mips.dds
//   convert src.png -alpha off -define dds:compression=none -define dds:mipmaps=0 rgb.dds
TEST_F(GlFramePictureTest, DdsTexturesFromImageMagickDrawTheirSourcePicture) {
    StartEngine();
    OpenRoom({});
    struct Case {
        const char* mpFile;
        int mLevels;    // uncompressed images become a pixel grid of their first level
        bool mbAlpha;   // the file keeps the alpha (ImageMagick's DXT1 writes every texel opaque)
        int mTolerance; // the format's error per channel
    };
    const Case cases[] = {
        {"dxt1.dds", 1, false, 4},     {"dxt1_mips.dds", 4, false, 4}, {"dxt5.dds", 1, true, 4},
        {"dxt5_mips.dds", 4, true, 4}, {"rgba.dds", 1, true, 0},       {"rgba_mips.dds", 1, true, 0},
        {"rgb.dds", 1, false, 0},
    };
    // The quarters' colours and alphas: top left, top right, bottom left, bottom right.
    const std::uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
    const std::uint32_t alphas[4] = {255, 128, 0, 64};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpFile);
        std::ifstream file(StartupSourceDir() + "/tests/startup/dds/" + c.mpFile, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        // The texture read from its stored form, the DDS image as its data, as a game's file holds it.
        Z4Texture texture;
        {
            Z4Texture stored;
            stored.mbHasTextureData = true;
            stored.mTextureData.SetData(static_cast<std::int32_t>(bytes.size()), bytes.data());
            ObjectStreams streams;
            const ObjectStreams::Written written = streams.Write(stored);
            ASSERT_EQ(written.mResult, eMetaOp_Succeed);
            ASSERT_EQ(streams.ReadBack(texture, written).mResult, eMetaOp_Succeed);
        }
        texture.mName = c.mpFile;
        const RenderTextureId device = texture.GetDeviceTexture();
        ASSERT_NE(device, 0u);
        const HeadlessRenderBackend::Texture* levels = mpBackend->FindTexture(device);
        ASSERT_NE(levels, nullptr);
        EXPECT_EQ(static_cast<int>(levels->mLevels.size()), c.mLevels);

        // Opaque over the whole frame: each quarter in its colour.
        Picture opaque = DrawTexture(&texture, false, std::string("dds_") + c.mpFile);
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            const int x = (q % 2) * opaque.mWidth / 2 + opaque.mWidth / 4;
            const int y = (q / 2) * opaque.mHeight / 2 + opaque.mHeight / 4;
            EXPECT_TRUE(Picture::Near(opaque.At(x, y), colours[q], c.mTolerance)) << std::hex << opaque.At(x, y);
        }
        // Blended over black: each quarter at its alpha.
        Picture blended = DrawTexture(&texture, true, std::string("dds_alpha_") + c.mpFile);
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            const std::uint32_t alpha = c.mbAlpha ? alphas[q] : 255;
            const auto scaled = [&](int shift) { return (((colours[q] >> shift) & 0xFF) * alpha / 255) << shift; };
            const std::uint32_t expected = 0xFF000000u | scaled(16) | scaled(8) | scaled(0);
            const int x = (q % 2) * blended.mWidth / 2 + blended.mWidth / 4;
            const int y = (q / 2) * blended.mHeight / 2 + blended.mHeight / 4;
            EXPECT_TRUE(Picture::Near(blended.At(x, y), expected, c.mTolerance + 2))
                << std::hex << blended.At(x, y) << " for " << expected;
        }
        texture.ReleaseData();
    }
}

} // namespace
