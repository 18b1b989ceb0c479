// The game-drawn cursor: its property sets, the texture's lock, the quad it draws (also inside
// the letterboxed area) and the mouse position it hands to the rollover tracking.
#include "app/GameCursor.h"
#include "AppEngineFixture.h"
#include "app/AppHooks.h"
#include "app/DisplaySettings.h"
#include "app/GameWindow.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "render/RenderDevice.h"
#include "render/RenderViewport.h"
#include "resources/ObjCacheMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<GameCursorQuad> gQuads;
std::vector<std::string> gTracked;

class GameCursorTest : public AppEngineFixture {
protected:
    void SetUp() override {
        AppEngineFixture::SetUp();
        GetDisplaySettings() = RenderDisplayState();
        gQuads.clear();
        gTracked.clear();
        mSavedHooks = GetAppHooks();
        AppHooks hooks = mSavedHooks;
        hooks.mpDrawCursorQuad = [](const GameCursorQuad& quad) { gQuads.push_back(quad); };
        hooks.mpTrackRollover = [](bool active, int x, int y) {
            gTracked.push_back(std::string(active ? "active " : "inactive ") + std::to_string(x) + "," +
                               std::to_string(y));
        };
        SetAppHooks(hooks);
        Write("_boot.lua", "print(1)\n");
        Start();
        GameWindow::Get()->Show(Win32::kSwShowNormal);
        GameWindow::Get()->SetMouseOutside(false);
        mTexture = ObjCacheMgr::Get()->AddCachedObject<Z4Texture>(
            String("arrow.d3dtx"), static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New()));
    }
    void TearDown() override {
        // The drawn quads hold texture handles, which must go before the cache.
        gQuads.clear();
        ReleaseCursorState();
        SetCursorShown(false);
        SetCursorSize(24.0f);
        SetCursorOffset(1.0f, 1.0f);
        SetCursorColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
        mTexture = Handle<Z4Texture>();
        SetAppHooks(mSavedHooks);
        AppEngineFixture::TearDown();
        GetDisplaySettings() = RenderDisplayState();
    }

    static Handle<PropertySet> MakeSet(const char* name) {
        return ObjCacheMgr::Get()->AddCachedObject<PropertySet>(
            String(name), static_cast<PropertySet*>(GetMetaClassDescription<PropertySet>()->New()));
    }
    static int Locks(const HandleBase& handle) { return handle.GetObjectInfo()->GetLockCount(); }

    // The quad one frame draws with the mouse at (x, y) in client pixels, or none.
    static std::vector<GameCursorQuad> Frame(int x, int y) {
        gQuads.clear();
        WindowPoint point{x, y};
        WindowSystem& system = WindowSystem::Get();
        EXPECT_TRUE(system.ClientToScreen(Window(), &point));
        system.SetCursorPos(point.mX, point.mY);
        UpdateGameCursor();
        return gQuads;
    }

    AppHooks mSavedHooks;
    Handle<Z4Texture> mTexture;
};

TEST_F(GameCursorTest, ASetHoldingOnlyATextureKeepsSizeOffsetsAndColourAndLocksTheTexture) {
    SetCursorColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    const int textureLocks = Locks(mTexture);
    Handle<PropertySet> arrow = MakeSet("arrow.prop");
    arrow.GetObject()->SetKeyValue(Symbol(kCursorTextureKey), mTexture, true);
    const int setLocks = Locks(arrow);
    SetCursorProps(arrow);
    EXPECT_EQ(GetCursorSize(), 24.0f);
    EXPECT_EQ(GetCursorOffsetX(), 1.0f);
    EXPECT_EQ(GetCursorOffsetY(), 1.0f);
    EXPECT_EQ(GetCursorColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(GetCursorTexture().GetObjectInfo(), mTexture.GetObjectInfo());
    EXPECT_EQ(Locks(mTexture), textureLocks + 1);
    // Held as the default and as the current set.
    EXPECT_EQ(Locks(arrow), setLocks + 2);

    ReleaseCursorState();
    EXPECT_EQ(Locks(mTexture), textureLocks);
    EXPECT_EQ(Locks(arrow), setLocks);
    EXPECT_TRUE(GetCursorTexture().IsEmpty());
    EXPECT_TRUE(GetDefaultCursorProps().IsEmpty());
    EXPECT_TRUE(GetCurrentCursorProps().IsEmpty());
}

TEST_F(GameCursorTest, ASetWithoutTextureClearsItAndTheQuadAsksForTheBuiltInArrow) {
    Handle<PropertySet> arrow = MakeSet("arrow.prop");
    arrow.GetObject()->SetKeyValue(Symbol(kCursorTextureKey), mTexture, true);
    Handle<PropertySet> bare = MakeSet("bare.prop");
    bare.GetObject()->SetKeyValue(Symbol(kCursorSizeKey), 40.0f, true);
    Handle<PropertySet> missing = MakeSet("missing.prop");
    missing.GetObject()->SetKeyValue(Symbol(kCursorTextureKey), Handle<Z4Texture>(String("nowhere.d3dtx")), true);
    SetCursorShown(true);
    SetCursorProps(arrow);
    const int textureLocks = Locks(mTexture);
    EXPECT_EQ(Frame(10, 10).size(), 1u);

    // No texture named: a quad without texture, which the renderer draws as its own arrow.
    SetCursorProps(bare);
    EXPECT_TRUE(GetCursorTexture().IsEmpty());
    EXPECT_EQ(Locks(mTexture), textureLocks - 1);
    EXPECT_EQ(GetCursorSize(), 40.0f);
    const std::vector<GameCursorQuad> quads = Frame(10, 10);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_TRUE(quads[0].mTexture.IsEmpty());
    EXPECT_EQ(quads[0].mSize, 40.0f);
    // The rollover tracking still gets the mouse.
    EXPECT_EQ(gTracked.back(), "active 10,10");

    // A texture named that no folder holds: nothing, rather than an arrow the game did not ask for.
    SetCursorProps(missing);
    EXPECT_TRUE(Frame(10, 10).empty());

    SetCursorProps(arrow);
    EXPECT_EQ(Frame(10, 10).size(), 1u);
}

TEST_F(GameCursorTest, TheModuleDefaultsGiveA32PixelWhiteCursorWithoutOffset) {
    Handle<PropertySet> module = MakeSet(kCursorModuleFile);
    AddCursorModuleKeys(*module.GetObject());
    Handle<PropertySet> arrow = MakeSet("arrow.prop");
    arrow.GetObject()->AddParent(module, false);
    arrow.GetObject()->SetKeyValue(Symbol(kCursorTextureKey), mTexture, true);
    SetCursorColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    SetCursorProps(arrow);
    EXPECT_EQ(GetCursorSize(), 32.0f);
    EXPECT_EQ(GetCursorOffsetX(), 0.0f);
    EXPECT_EQ(GetCursorOffsetY(), 0.0f);
    EXPECT_EQ(GetCursorColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(GetCursorTexture().GetObjectInfo(), mTexture.GetObjectInfo());
}

TEST_F(GameCursorTest, TheTexturesTopLeftSitsAtTheMouseMovedByTheOffsets) {
    SetCursorTexture(mTexture);
    SetCursorColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    // Hidden at start: nothing is tracked or drawn.
    EXPECT_TRUE(Frame(100, 200).empty());
    EXPECT_TRUE(gTracked.empty());

    SetCursorShown(true);
    const WindowRect client = GameWindow::Get()->GetClientRect();
    const float width = static_cast<float>(client.mRight - client.mLeft);
    const float height = static_cast<float>(client.mBottom - client.mTop);
    SetCursorOffset(3.0f, 2.0f);
    const std::vector<GameCursorQuad> quads = Frame(100, 200);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].mAreaWidth, width);
    EXPECT_EQ(quads[0].mAreaHeight, height);
    EXPECT_EQ(quads[0].mPosition, Vector3(103.0f, height - 200.0f - 24.0f + 2.0f, 0.0f));
    EXPECT_EQ(quads[0].mSize, 24.0f);
    EXPECT_EQ(quads[0].mColor, Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(gTracked, (std::vector<std::string>{"active 100,200"}));

    // The mouse outside the window freezes everything.
    GameWindow::Get()->SetMouseOutside(true);
    EXPECT_TRUE(Frame(100, 200).empty());
    EXPECT_EQ(gTracked.size(), 1u);
}

TEST_F(GameCursorTest, WithLetterboxingTheMouseIsTakenInsideTheAreaAndClampedToIt) {
    SetCursorTexture(mTexture);
    SetCursorShown(true);
    ForceWideScreenAspectRatio();
    RenderDevice::SetDeviceViewport(RenderViewport(1024, 575, 0, 96, 0.0f, 1.0f));
    struct Case {
        int x;
        int y;
        Vector3 position;
    };
    const Case cases[] = {
        {300, 20, Vector3(301.0f, 575.0f - 0.0f - 24.0f + 1.0f, 0.0f)},      // top bar: the top edge
        {300, 196, Vector3(301.0f, 575.0f - 100.0f - 24.0f + 1.0f, 0.0f)},   // inside
        {-5, 760, Vector3(1.0f, 575.0f - 575.0f - 24.0f + 1.0f, 0.0f)},      // bottom bar, left of it
        {5000, 400, Vector3(1025.0f, 575.0f - 304.0f - 24.0f + 1.0f, 0.0f)}, // right of the area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        const std::vector<GameCursorQuad> quads = Frame(c.x, c.y);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].mAreaWidth, 1024.0f);
        EXPECT_EQ(quads[0].mAreaHeight, 575.0f);
        EXPECT_EQ(quads[0].mPosition, c.position);
    }
}

TEST_F(GameCursorTest, RolloverSetsApplyWhenTheyLoadAndTheDefaultComesBackOnRollOff) {
    Handle<PropertySet> arrow = MakeSet("arrow.prop");
    arrow.GetObject()->SetKeyValue(Symbol(kCursorSizeKey), 20.0f, true);
    Handle<PropertySet> hand = MakeSet("hand.prop");
    hand.GetObject()->SetKeyValue(Symbol(kCursorSizeKey), 48.0f, true);
    SetCursorProps(arrow);
    const int handLocks = Locks(hand);

    ApplyRolloverCursorProps(hand);
    EXPECT_EQ(GetCursorSize(), 48.0f);
    EXPECT_EQ(GetCurrentCursorProps().GetObjectInfo(), hand.GetObjectInfo());
    EXPECT_EQ(Locks(hand), handLocks + 1);
    ApplyDefaultCursorProps();
    EXPECT_EQ(GetCursorSize(), 20.0f);
    EXPECT_EQ(Locks(hand), handLocks);

    // A set that cannot load: the default is current again but the values stay as applied.
    ApplyRolloverCursorProps(hand);
    ApplyRolloverCursorProps(Handle<PropertySet>(String("missing.prop")));
    EXPECT_EQ(GetCurrentCursorProps().GetObjectInfo(), arrow.GetObjectInfo());
    EXPECT_EQ(GetCursorSize(), 48.0f);
    ApplyRolloverCursorProps(Handle<PropertySet>());
    EXPECT_EQ(GetCurrentCursorProps().GetObjectInfo(), arrow.GetObjectInfo());
}

} // namespace
