#include "RenderDeviceFixture.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "render/LinearHeap.h"
#include "render/RenderStateLayout.h"
#include "render/Z4Texture.h"
#include "rendercounters/RenderCounters.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> Texts(const ConsoleRecorder& console) {
    std::vector<std::string> texts;
    for (const ConsoleLine& line : console.Lines())
        texts.push_back(line.text);
    return texts;
}

RenderDisplayMode Mode(std::int32_t width, std::int32_t height, std::int32_t format = eRenderFormatX8R8G8B8) {
    return {width, height, 60, format};
}

// Channels outside 0 .. 1 are clamped rather than wrapped by their low 8 bits.
TEST(RenderDevicePackColor, ChannelsBecomeBytesBlueGreenRedAlphaTruncatedAndClamped) {
    struct Case {
        float r, g, b, a;
        std::uint8_t bytes[4]; // in memory order: blue, green, red, alpha
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, {0, 127, 255, 255}},
        {0.2f, 0.4f, 0.6f, 0.8f, {153, 102, 51, 204}},
        {1.5f, -0.25f, 2.0f, -1.0f, {255, 0, 255, 0}},
        {std::nanf(""), 1.0f, 0.999f, 0.0f, {254, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << ", " << c.g << ", " << c.b << ", " << c.a);
        const std::uint32_t packed = RenderDevice::PackColor(c.r, c.g, c.b, c.a);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<std::uint8_t>(packed >> (8 * i)), c.bytes[i]) << i;
    }
}

TEST_F(RenderDeviceTest, AFullScreenSizeThatIsNoDisplayModeSwitchesToTheNearestWithTwoLines) {
    mBackend.SetDisplayModes({Mode(800, 600), Mode(1024, 768), Mode(1024, 600)});
    sDisplay.mbWindowed = false;
    sDisplay.mFullscreenSize = Vector2(1000.7f, 700.2f);
    ConsoleRecorder console;
    Create();
    EXPECT_EQ(Texts(console),
              (std::vector<std::string>{"Display does not support 1000x700 in fullscreen.", "Switching to 1024x768"}));
    EXPECT_EQ(console.Lines()[0].channel, "Render");
    EXPECT_FALSE(mBackend.GetPresentParams().mbWindowed);
    EXPECT_EQ(mBackend.GetPresentParams().mWindow, kWindow);
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1024, 768));
    ASSERT_EQ(sCalls.mPreparedWindows.size(), 1u);
    EXPECT_FALSE(sCalls.mPreparedWindows[0].first);
}

TEST_F(RenderDeviceTest, AFullScreenModeOrAWindowIsMadeAtItsSizeWithoutAWord) {
    struct Case {
        bool windowed;
        std::int32_t width;
        std::int32_t height;
    };
    for (const Case& c : {Case{false, 1280, 720}, Case{true, 333, 222}}) {
        SCOPED_TRACE(c.windowed);
        sDisplay.mbWindowed = c.windowed;
        (c.windowed ? sDisplay.mWindowSize : sDisplay.mFullscreenSize) =
            Vector2(static_cast<float>(c.width), static_cast<float>(c.height));
        sCalls.mPreparedWindows.clear();
        ConsoleRecorder console;
        Create();
        EXPECT_TRUE(console.Lines().empty()) << testing::PrintToString(console.Lines());
        EXPECT_EQ(mBackend.GetPresentParams().mbWindowed, c.windowed);
        EXPECT_EQ(mBackend.GetPresentParams().mBackBufferWidth, c.width);
        EXPECT_EQ(mBackend.GetPresentParams().mBackBufferHeight, c.height);
        ASSERT_EQ(sCalls.mPreparedWindows.size(), 1u);
        EXPECT_EQ(sCalls.mPreparedWindows[0].second,
                  Vector2(static_cast<float>(c.width), static_cast<float>(c.height)));
        RenderDevice::Shutdown();
    }
}

TEST_F(RenderDeviceTest, DisplayResolutionsAreTheDistinctSizesOfX8R8G8B8InTheAdaptersOrder) {
    mBackend.SetDisplayModes({Mode(1024, 768),
                              Mode(640, 480),
                              Mode(320, 240, eRenderFormatR5G6B5),
                              {1024, 768, 75, eRenderFormatX8R8G8B8},
                              Mode(800, 600),
                              Mode(640, 480)});
    DCArray<Vector2> resolutions;
    RenderDevice::GetDisplayResolutions(resolutions);
    std::vector<Vector2> got;
    for (int i = 0; i < resolutions.GetSize(); ++i)
        got.push_back(resolutions[i]);
    EXPECT_EQ(got, (std::vector<Vector2>{{1024, 768}, {640, 480}, {800, 600}}));
    EXPECT_TRUE(RenderDevice::HasDisplayMode(800, 600));
    EXPECT_FALSE(RenderDevice::HasDisplayMode(320, 240)); // another format
}

TEST_F(RenderDeviceTest, TheNearestDisplayResolutionTakesTheWidthThenTheHeightThenTheLastListed) {
    struct Case {
        std::vector<RenderDisplayMode> modes;
        Vector2 asked;
        Vector2 expected;
    };
    const Case cases[] = {
        {{Mode(1024, 768), Mode(1024, 600)}, {1000, 700}, {1024, 768}},
        {{Mode(976, 676), Mode(1024, 724)}, {1000, 700}, {1024, 724}},
        {{Mode(1280, 700), Mode(1100, 100)}, {1000, 700}, {1100, 100}}, // width first
        {{}, {1000.9f, 700.9f}, {1000, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.expected.x));
        mBackend.SetDisplayModes(c.modes);
        float width = c.asked.x;
        float height = c.asked.y;
        RenderDevice::FindNearestDisplayResolution(width, height);
        EXPECT_EQ(Vector2(width, height), c.expected);
    }
}

TEST_F(RenderDeviceTest, OnlyChangedRenderStateFieldsReachTheBackend) {
    Create();
    mBackend.ResetCounters();
    RenderDevice::SetRenderStateField(eRenderStateDepthFunction, 4); // the value it has
    EXPECT_EQ(mBackend.GetCounters().mStateChanges, 0);
    RenderDevice::SetRenderStateField(eRenderStateDepthFunction, 2);
    EXPECT_EQ(mBackend.GetCounters().mStateChanges, 1);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendDepthFunction), 2u);
    RenderDevice::SetDepthFunc(2);
    RenderDevice::SetRenderStateField(eRenderStateReserved0, 5); // a number without bits
    EXPECT_EQ(mBackend.GetCounters().mStateChanges, 1);
    const int greater = 5;
    RenderDevice::SetDepthFunc(&greater);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendDepthFunction), 5u);
    RenderDevice::SetRenderStateField(eRenderStateBlendFactor, 0x80402010u);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendBlendFactor), 0x80402010u);
    EXPECT_EQ(mBackend.GetCounters().mStateChanges, 3);

    // Cull flip turns clockwise into counter-clockwise on the device.
    RenderDevice::SetRenderStateField(eRenderStateCullMode, 2);
    RenderDevice::SetRenderStateField(eRenderStateCullFlip, 1);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendCullMode), 3u);
    EXPECT_EQ(mBackend.GetCounters().mStateChanges, 5);
    RenderDevice::SetRenderStateField(eRenderStateCullMode, 1); // none stays none
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendCullMode), 1u);
}

TEST_F(RenderDeviceTest, AfterCreationTheBackendHoldsTheDefaultRenderState) {
    mBackend.SetDisplayModes({Mode(640, 480)});
    Create();
    const Z4RenderStateBlock& block = Z4RenderStateBlock::GetDefault();
    EXPECT_EQ(RenderDevice::GetRenderState(), block);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendAlphaFunction), block.GetValue(eRenderStateAlphaFunction));
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendBlendFactor), 0xFFFFFFFFu);
    EXPECT_EQ(mBackend.GetCounters().mStateChanges, eRenderBackendStateCount);
}

TEST_F(RenderDeviceTest, EachBlendModeSetsItsStatesAndAnUnknownModeNothing) {
    Create();
    // alpha test, alpha function, reference, blend, operation, source, destination; -1 kept.
    struct Case {
        int mode;
        std::int64_t states[7];
    };
    const Case cases[] = {
        {RenderDevice::kBlendNormal, {0, -1, -1, 0, -1, -1, -1}},
        {RenderDevice::kBlendAlpha, {0, -1, -1, 1, 1, 5, 6}},
        {RenderDevice::kBlendAlphaAlphaTest, {1, 5, 127, 1, 1, 5, 6}},
        {RenderDevice::kBlendAlphaTest, {1, 5, 127, 0, -1, -1, -1}},
        {RenderDevice::kBlendInvAlphaTest, {1, 2, 128, 0, -1, -1, -1}},
        {RenderDevice::kBlendAdd, {0, -1, -1, 1, 1, 2, 2}},
        {RenderDevice::kBlendMultiply, {0, -1, -1, 1, 1, 9, 1}},
        {RenderDevice::kBlendInvMultiply, {0, -1, -1, 1, 1, 1, 4}},
        {RenderDevice::kBlendAlphaAdd, {0, -1, -1, 1, 1, 5, 2}},
        {RenderDevice::kBlendAlphaSubtract, {0, -1, -1, 1, 3, 5, 2}},
    };
    const RenderBackendState states[7] = {
        eRenderBackendAlphaTest,      eRenderBackendAlphaFunction, eRenderBackendAlphaReference,  eRenderBackendBlend,
        eRenderBackendBlendOperation, eRenderBackendSourceBlend,   eRenderBackendDestinationBlend};
    // Values no mode sets, so that a kept field shows.
    const std::uint32_t marks[7] = {1, 7, 33, 1, 4, 13, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const RenderStateField fields[7] = {
            eRenderStateAlphaTest,      eRenderStateAlphaFunction, eRenderStateAlphaReference,  eRenderStateBlend,
            eRenderStateBlendOperation, eRenderStateSourceBlend,   eRenderStateDestinationBlend};
        Z4RenderStateBlock marked;
        for (int i = 0; i < 7; ++i)
            marked.SetValue(fields[i], marks[i]);
        RenderDevice::ApplyRenderState(marked);
        RenderDevice::SetBlendMode(c.mode);
        for (int i = 0; i < 7; ++i) {
            const std::uint32_t expected = c.states[i] < 0 ? marks[i] : static_cast<std::uint32_t>(c.states[i]);
            EXPECT_EQ(mBackend.GetRenderStateValue(states[i]), expected) << "state " << i;
        }
    }
    mBackend.ResetCounters();
    const Z4RenderStateBlock before = RenderDevice::GetRenderState();
    RenderDevice::SetBlendMode(10);
    RenderDevice::SetBlendMode(-1);
    EXPECT_EQ(mBackend.GetCounters().mStateChanges, 0);
    EXPECT_EQ(RenderDevice::GetRenderState(), before);
}

TEST_F(RenderDeviceTest, CullModesFollowTheMirrorAndOtherKindsChangeNothing) {
    Create();
    struct Case {
        bool mirror;
        int kind;
        std::uint32_t expected;
    };
    for (const Case& c : {Case{false, 1, 1}, Case{false, 2, 2}, Case{false, 3, 3}, Case{true, 1, 1}, Case{true, 2, 3},
                          Case{true, 3, 2}, Case{false, 0, 2}, Case{true, 4, 2}}) {
        SCOPED_TRACE(testing::Message() << c.mirror << " " << c.kind);
        RenderDevice::SetRenderStateField(eRenderStateCullMode, 2);
        RenderDevice::SetCullMirror(c.mirror);
        RenderDevice::SetCullMode(c.kind);
        EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendCullMode), c.expected);
    }
}

TEST(RenderDevicePrimitives, CountsFollowThePrimitiveType) {
    struct Case {
        int type;
        int vertices;
        int expected;
    };
    for (const Case& c : {Case{1, 7, 7}, Case{2, 7, 3}, Case{3, 7, 6}, Case{4, 7, 2}, Case{5, 7, 5}, Case{6, 7, 5},
                          Case{5, 1, -1}, Case{2, -3, -1}, Case{0, 7, 0}, Case{7, 7, 0}}) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.vertices);
        EXPECT_EQ(RenderDevice::GetPrimitiveCount(c.type, c.vertices), c.expected);
    }
}

TEST_F(RenderDeviceTest, ClearTargetFillsOnlyTheViewportWithThePackedColour) {
    Create();
    RenderDevice::SetDeviceViewport(RenderViewport(100, 50, 10, 20, 0.0f, 1.0f));
    RenderDevice::ClearTarget(false, 0.5f, 1.0f, 0.25f, 0.999f);
    // trunc(0.999 x 255) = 254, trunc(0.5 x 255) = 127, 255, trunc(0.25 x 255) = 63.
    const std::uint32_t expected = 0xFE7FFF3Fu;
    EXPECT_EQ(mBackend.GetBackBufferPixel(10, 20), expected);
    EXPECT_EQ(mBackend.GetBackBufferPixel(109, 69), expected);
    for (const auto& [x, y] : {std::pair{9, 20}, std::pair{10, 19}, std::pair{110, 69}, std::pair{109, 70}})
        EXPECT_EQ(mBackend.GetBackBufferPixel(x, y), 0u) << x << "," << y;

    // The background colour keeps its alpha; out-of-range channels are clamped.
    RenderDevice::SetBackgroundColor(Color(2.0f, -1.0f, 0.2f, 0.0f));
    RenderDevice::ClearTarget(true, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(mBackend.GetBackBufferPixel(10, 20), 0xFFFF0033u);

    // The back buffer clear covers everything and leaves the viewport as it was.
    RenderDevice::ClearBackBuffer();
    EXPECT_EQ(mBackend.GetBackBufferPixel(0, 0), 0xFFFF0033u);
    EXPECT_EQ(mBackend.GetBackBufferPixel(639, 479), 0xFFFF0033u);
    RenderViewport viewport;
    RenderDevice::GetDeviceViewport(&viewport);
    EXPECT_EQ(viewport, RenderViewport(100, 50, 10, 20, 0.0f, 1.0f));
}

TEST_F(RenderDeviceTest, ANewDeviceClearsWithTheBackgroundColourThePreferencesHeldBeforeIt) {
    // Set while no device listened (the preferences are applied before the device is made).
    mPrefs.SetKeyValue<Color>(Symbol("Background Color"), Color(0.25f, 0.5f, 0.75f, 0.1f), true);
    PropertySet::UpdateModifiedSets();
    Create();
    RenderDevice::ClearBackBuffer();
    // trunc(0.25 x 255) = 63, trunc(0.5 x 255) = 127, trunc(0.75 x 255) = 191; the alpha stays.
    EXPECT_EQ(mBackend.GetBackBufferPixel(0, 0), 0xFF3F7FBFu);
    EXPECT_EQ(mBackend.GetBackBufferPixel(639, 479), 0xFF3F7FBFu);
}

TEST_F(RenderDeviceTest, ADisplayChangeMakesTheNextPresentCreateTheDeviceAnewAndClearsTheFlag) {
    Create();
    EXPECT_EQ(mBackend.GetCounters().mCreates, 1);
    RenderDevice::Present();
    EXPECT_EQ(mBackend.GetCounters().mPresents, 1);

    sDisplay.mWindowSize = Vector2(800, 450);
    sDisplay.mbDisplayChanged = true;
    RenderDevice::Present();
    EXPECT_FALSE(sDisplay.mbDisplayChanged);
    EXPECT_EQ(mBackend.GetCounters().mCreates, 2);
    EXPECT_EQ(mBackend.GetCounters().mPresents, 1);
    EXPECT_EQ(mBackend.GetPresentParams().mBackBufferWidth, 800);
    EXPECT_EQ(mBackend.GetPresentParams().mWindow, kWindow);
    EXPECT_EQ(sCalls.mDevicesCreated, 2);
    EXPECT_EQ(sCalls.mDevicesReleasing, 1);
    ASSERT_NE(RenderDevice::GetToonTexture(4), nullptr);
    EXPECT_NE(RenderDevice::GetToonTexture(4)->GetDeviceTexture(), 0u);

    RenderDevice::Present();
    EXPECT_EQ(mBackend.GetCounters().mCreates, 2);
    EXPECT_EQ(mBackend.GetCounters().mPresents, 2);
}

TEST_F(RenderDeviceTest, ALostDeviceIsResetOnceItCanBeAndKeepsItsManagedTextures) {
    Create();
    Z4Texture* toon = RenderDevice::GetToonTexture(3);
    const RenderTextureId managed = toon->GetDeviceTexture();
    ASSERT_NE(managed, 0u);
    RenderDevice::SetRenderStateField(eRenderStateDepthFunction, 6);

    mBackend.LoseDevice(false);
    RenderDevice::Present();
    EXPECT_TRUE(RenderDevice::IsDeviceLost());
    EXPECT_FALSE(RenderDevice::BeginScene());
    RenderDevice::Present(); // still not resettable
    EXPECT_EQ(mBackend.GetCounters().mResets, 0);

    mBackend.LoseDevice(true);
    RenderDevice::Present();
    EXPECT_FALSE(RenderDevice::IsDeviceLost());
    EXPECT_EQ(mBackend.GetCounters().mResets, 1);
    EXPECT_EQ(mBackend.GetCounters().mCreates, 1);
    EXPECT_EQ(toon->GetDeviceTexture(), managed);
    // The state the device had is the state it has again.
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendDepthFunction), 6u);
    EXPECT_TRUE(RenderDevice::BeginScene());
    RenderDevice::EndScene();
}

TEST_F(RenderDeviceTest, BeginSceneLetterboxesWhileTheAspectIsForced) {
    Create();
    SetRenderHooks([] {
        RenderHooks hooks = GetRenderHooks();
        hooks.mpComputeLetterboxViewport = [](std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                                              std::int32_t* w, std::int32_t* h) {
            *x = 0;
            *y = height / 8;
            *w = width;
            *h = height - height / 4;
        };
        return hooks;
    }());
    sWindowRect = Rect{0, 600, 0, 400};
    Rect rect;
    RenderDevice::GetViewport(&rect);
    EXPECT_EQ(rect, (Rect{0, 600, 0, 400}));
    EXPECT_FALSE(RenderDevice::IsLetterboxed());

    sDisplay.mbForcedAspect = true;
    ASSERT_TRUE(RenderDevice::BeginScene());
    EXPECT_FALSE(RenderDevice::BeginScene()); // in a scene already
    RenderDevice::EndScene();
    EXPECT_EQ(mBackend.GetViewport(), (RenderBackendViewport{0, 60, 640, 360, 0.0f, 1.0f}));
    RenderDevice::GetViewport(&rect);
    EXPECT_EQ(rect, (Rect{0, 640, 60, 420}));
    EXPECT_TRUE(RenderDevice::IsLetterboxed());

    SetFullViewport();
    EXPECT_EQ(mBackend.GetViewport(), (RenderBackendViewport{0, 0, 640, 480, 0.0f, 1.0f}));
}

TEST_F(RenderDeviceTest, ThePreferenceKeysCallTheDisplaySettingsOncePerKey) {
    Create();
    Create(); // made again: the callbacks are not doubled
    mPrefs.SetKeyValue<bool>(Symbol("Windowed"), false, true);
    mPrefs.SetKeyValue<Vector2>(Symbol("Fullscreen Size"), Vector2(1280, 720), true);
    mPrefs.SetKeyValue<Color>(Symbol("Background Color"), Color(0.25f, 0.5f, 0.75f, 0.1f), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(sCalls.mWindowed, std::vector<bool>{false});
    EXPECT_EQ(sCalls.mFullscreenSizes, std::vector<Vector2>{Vector2(1280, 720)});
    EXPECT_EQ(RenderDevice::GetBackgroundColor(), Color(0.25f, 0.5f, 0.75f, 1.0f));

    // Shut down, the device no longer answers the keys.
    RenderDevice::Shutdown();
    mPrefs.SetKeyValue<bool>(Symbol("Windowed"), true, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(sCalls.mWindowed, std::vector<bool>{false});
}

TEST_F(RenderDeviceTest, AntiAliasingIsChosenFromThePreferenceAndTheMultisampleTypes) {
    struct Case {
        const char* name;
        bool hasPreference;
        int preference;
        std::map<int, std::uint32_t> types;
        bool hardware;
        int quality;
        int type;
    };
    const Case cases[] = {
        {"absent", false, 0, {{1, 4}}, true, 0, 0},
        {"zero", true, 0, {{1, 4}}, true, 0, 0},
        {"two of four", true, 2, {{1, 4}}, true, 2, 1},
        {"six of four", true, 6, {{1, 4}}, true, 4, 1},
        {"automatic", true, -1, {{1, 4}}, true, 4, 1},
        {"software vertices", true, 3, {{1, 4}}, false, 0, 0},
        {"none offered", true, 3, {}, true, 0, 0},
        {"first offered above the non-maskable", true, 3, {{4, 0}, {8, 2}, {16, 8}}, true, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hasPreference)
            mPrefs.SetKeyValue<int>(Symbol("Fullscreen anti-aliasing quality"), c.preference, true);
        else
            mPrefs.RemoveKey(Symbol("Fullscreen anti-aliasing quality"));
        mBackend.SetMultisampleTypes(c.types);
        RenderDeviceCaps caps;
        caps.mbHardwareVertexProcessing = c.hardware;
        mBackend.SetDeviceCaps(caps);
        Create();
        EXPECT_EQ(RenderDevice::GetState().mAntiAliasingQuality, c.quality);
        EXPECT_EQ(mBackend.GetPresentParams().mMultisampleType, c.type);
        EXPECT_EQ(mBackend.GetPresentParams().mMultisampleQuality,
                  static_cast<std::uint32_t>(c.quality > 0 ? c.quality - 1 : 0));
    }
}

TEST_F(RenderDeviceTest, SettingTheAntiAliasingQualityStoresItAndAsksForANewDevice) {
    for (const auto& [level, stored] : {std::pair{-5, -1}, std::pair{3, 3}}) {
        sDisplay.mbDisplayChanged = false;
        RenderDevice::SetAntiAliasingQuality(level);
        int value = 0;
        ASSERT_TRUE(mPrefs.GetKeyValue<int>(Symbol("Fullscreen anti-aliasing quality"), value, false));
        EXPECT_EQ(value, stored);
        EXPECT_TRUE(sDisplay.mbDisplayChanged);
    }
}

TEST_F(RenderDeviceTest, TheShaderLevelFollowsTheShaderVersions) {
    struct Case {
        std::uint32_t pixel;
        std::uint32_t vertex;
        int level;
    };
    for (const Case& c : {Case{0x300, 0x300, 3}, Case{0x300, 0x200, 2}, Case{0x200, 0x200, 2}, Case{0x200, 0x101, 1},
                          Case{0x104, 0x101, 1}, Case{0x103, 0x300, 0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel << " " << c.vertex);
        RenderDeviceCaps caps;
        caps.mPixelShaderVersion = c.pixel;
        caps.mVertexShaderVersion = c.vertex;
        mBackend.SetDeviceCaps(caps);
        ConsoleRecorder console;
        Create();
        EXPECT_EQ(RenderDevice::GetState().mShaderLevel, c.level);
        if (c.level == 0)
            EXPECT_EQ(console.Lines(),
                      (std::vector<ConsoleLine>{
                          {0, "Render", "WARNING: Can't use new renderign system -  PS version < 1.4 "}}));
        else
            EXPECT_TRUE(console.Lines().empty());
    }
}

TEST_F(RenderDeviceTest, TheEffectQualityLevelMapsToTheFirstAcceptedTier) {
    struct Case {
        int level;
        std::vector<int> refused;
        int tier;
    };
    const Case cases[] = {{9, {}, 0}, {8, {}, 1}, {7, {}, 2}, {6, {}, 3},  {5, {}, 4},  {4, {}, 5},     {3, {}, 6},
                          {2, {}, 6}, {1, {}, 6}, {0, {}, 6}, {12, {}, 6}, {-4, {}, 6}, {9, {0, 1}, 2}, {4, {5}, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        sRefusedTiers = c.refused;
        RenderDevice::GetState().mEffectQualityTier = -1;
        SetEffectQualityLevel(c.level);
        EXPECT_EQ(RenderDevice::GetState().mEffectQualityTier, c.tier);
        EXPECT_EQ(RenderDevice::GetState().mCurrentQualityLevel, c.level);
    }
    // No tier accepted: the tier stays, the level is taken.
    sRefusedTiers = {4, 5, 6};
    RenderDevice::GetState().mEffectQualityTier = 1;
    SetEffectQualityLevel(5);
    EXPECT_EQ(RenderDevice::GetState().mEffectQualityTier, 1);
    EXPECT_EQ(RenderDevice::GetState().mCurrentQualityLevel, 5);
}

TEST_F(RenderDeviceTest, TheFirstCreationChoosesTheQualityLevelOnce) {
    RenderDeviceCaps caps;
    caps.mbHardwareVertexProcessing = false;
    mBackend.SetDeviceCaps(caps);
    Create();
    EXPECT_EQ(RenderDevice::GetState().mCurrentQualityLevel, 3);
    EXPECT_EQ(RenderDevice::GetState().mEffectQualityTier, 6);
    SetEffectQualityLevel(8);
    Create();
    EXPECT_EQ(RenderDevice::GetState().mCurrentQualityLevel, 8);
    EXPECT_TRUE(RenderCounters::AreLoadingUpdatesEnabled());
}

TEST_F(RenderDeviceTest, ToonTexturesAreClampedRampsOfTheirBandsAndOtherCountsGiveFour) {
    Create();
    for (int shades = 2; shades <= 7; ++shades) {
        SCOPED_TRACE(shades);
        Z4Texture* toon = RenderDevice::GetToonTexture(shades);
        ASSERT_NE(toon, nullptr);
        EXPECT_EQ(toon->mName, String("ToonTexture_" + std::to_string(shades)));
        EXPECT_EQ(toon->GetGridWidth(), 64);
        EXPECT_EQ(toon->GetGridHeight(), 64);
        EXPECT_EQ(toon->mSamplerState.GetValue(eSamplerStateAddressU), 0u);
        EXPECT_EQ(toon->mSamplerState.GetValue(eSamplerStateAddressV), 0u);
        EXPECT_EQ(toon->mSamplerState.GetValue(eSamplerStateFiltered), 1u);
        // The first band is 0.7 grey (trunc(0.7 x 255) = 178); the ramp's bands are Z4Texture's.
        EXPECT_EQ(toon->GetPixel(0.0f, 0.0f), 0xFFB2B2B2u);
        EXPECT_EQ(toon->GetPixel(0.0f, 0.99f), 0xFFB2B2B2u);
        EXPECT_NE(toon->GetDeviceTexture(), 0u);
    }
    for (int other : {0, 1, 8, 9, -3})
        EXPECT_EQ(RenderDevice::GetToonTexture(other), RenderDevice::GetToonTexture(4)) << other;
}

TEST_F(RenderDeviceTest, TexturesBindWithTheirSamplerStateAndUnbindOnEveryStage) {
    Create();
    Z4Texture* toon = RenderDevice::GetToonTexture(2);
    RenderDevice::SetTexture(0, toon);
    RenderDevice::SetTexture(15, RenderDevice::GetWhiteTexture());
    EXPECT_EQ(mBackend.GetBoundTexture(0), toon->GetDeviceTexture());
    EXPECT_EQ(RenderDevice::GetBoundTexture(0), toon);
    EXPECT_EQ(mBackend.GetSamplerStateValue(0, eRenderBackendAddressU), 3u); // clamp
    EXPECT_EQ(mBackend.GetSamplerStateValue(0, eRenderBackendMinFilter), 2u);
    EXPECT_EQ(mBackend.GetSamplerStateValue(15, eRenderBackendAddressV), 1u); // wrap

    mBackend.ResetCounters();
    RenderDevice::SetTexture(0, toon); // same sampler state: nothing new
    EXPECT_EQ(mBackend.GetCounters().mSamplerStateChanges, 0);
    RenderDevice::UnbindAllTextures();
    EXPECT_EQ(mBackend.GetBoundTexture(0), 0u);
    EXPECT_EQ(mBackend.GetBoundTexture(15), 0u);
    EXPECT_EQ(mBackend.GetCounters().mTextureBinds, 3); // the same texture, then the two stages
    RenderDevice::UnbindTexture(3);                     // holds nothing
    EXPECT_EQ(mBackend.GetCounters().mTextureBinds, 3);

    // A texture that goes leaves no stage pointing at it.
    auto* passing = new Z4Texture();
    const std::uint32_t pixel = 0xFF102030u;
    ASSERT_TRUE(passing->SetPixels(1, 1, &pixel, true));
    RenderDevice::SetTexture(2, passing);
    delete passing;
    EXPECT_EQ(RenderDevice::GetBoundTexture(2), nullptr);
    EXPECT_EQ(mBackend.GetBoundTexture(2), 0u);
}

TEST_F(RenderDeviceTest, VertexDeclarationsAreMadeOncePerMaskAndReleasedAtShutDown) {
    Create();
    RenderDevice::SetVertexFormat(0x3);
    RenderDevice::SetVertexFormat(0x7);
    RenderDevice::SetVertexFormat(0x3);
    EXPECT_EQ(mBackend.GetCounters().mVertexDeclarationsCreated, 2);
    EXPECT_EQ(mBackend.GetVertexDeclarationMask(mBackend.GetCurrentVertexDeclaration()), 0x3u);
    EXPECT_EQ(RenderDevice::GetVertexDeclarationCount(), 2);
    RenderDevice::Shutdown();
    EXPECT_EQ(RenderDevice::GetVertexDeclarationCount(), 0);
    EXPECT_FALSE(mBackend.HasDevice());
}

TEST_F(RenderDeviceTest, DrawsAreCountedUntilTheStatisticsAreReset) {
    Create();
    RenderDevice::DrawPrimitive(kRenderPrimitiveTriangleList, 0, 12);
    RenderDevice::DrawPrimitive(kRenderPrimitiveTriangleList, 36, 4);
    EXPECT_EQ(RenderDevice::GetDrawStatistics().mDrawCalls, 2u);
    EXPECT_EQ(RenderDevice::GetDrawStatistics().mPrimitives, 16u);
    EXPECT_EQ(mBackend.GetCounters().mDraws, 2);
    RenderDevice::ResetDrawStatistics();
    EXPECT_EQ(RenderDevice::GetDrawStatistics().mDrawCalls, 0u);

    EXPECT_TRUE(RenderDevice::EnterFrame());
    EXPECT_FALSE(RenderDevice::EnterFrame());
    RenderDevice::LeaveFrame();
    EXPECT_TRUE(RenderDevice::EnterFrame());
}

TEST_F(RenderDeviceTest, ShutDownUnloadsCachedTexturesAndGivesBackEveryVideoByte) {
    const std::int64_t before = RenderCounters::GetVideoMemoryInUse();
    ObjCacheMgr cache;
    Create();
    EXPECT_GT(RenderCounters::GetVideoMemoryInUse(), before); // the static textures

    // The cache deletes what it holds through the registry.
    auto* texture = static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New());
    std::vector<std::uint32_t> pixels(16 * 8, 0xFF00FF00u);
    ASSERT_TRUE(texture->SetPixels(16, 8, pixels.data(), true));
    Handle<Z4Texture> handle = cache.AddCachedObject<Z4Texture>(String("wall.d3dtx"), texture);
    HandleObjectInfo* record = handle.GetObjectInfo();
    ASSERT_EQ(record->GetObject(), texture);
    EXPECT_EQ(record->GetHeapSizeKB(), 1);
    EXPECT_EQ(record->GetVramSizeKB(), 1); // 512 bytes, rounded up
    ASSERT_NE(LinearHeap::GetRenderHeap().Alloc(100, 8), nullptr);

    ConsoleRecorder console;
    RenderDevice::Shutdown();
    EXPECT_EQ(Texts(console),
              (std::vector<std::string>{"HandleObjectInfo::Unload : Unloading: wall.d3dtx (1 frames old.)",
                                        "ObjCacheMgr::UnloadAllOfType : Unloaded 1 objects",
                                        "ObjCacheMgr::UnloadAllOfType : Unloaded 0 objects"}));
    EXPECT_EQ(record->GetObject(), nullptr);
    EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before);
    EXPECT_EQ(mBackend.GetLiveTextureCount(), 0);
    EXPECT_EQ(RenderDevice::GetToonTexture(4), nullptr);
    EXPECT_EQ(sCalls.mCursorReleases, 1);
    EXPECT_EQ(LinearHeap::GetRenderHeap().GetPageCount(), 0);
}

TEST_F(RenderDeviceTest, ARestartKeepsTheDeviceAndMakesTheStaticTexturesAgain) {
    Create();
    auto* pinned = new Z4Texture();
    const std::uint32_t pixel = 0xFF808080u;
    ASSERT_TRUE(pinned->SetPixels(1, 1, &pixel, true));
    ASSERT_NE(pinned->GetSize(), 0);

    RenderDevice::ReleaseForRestart();
    EXPECT_TRUE(mBackend.HasDevice());
    EXPECT_EQ(RenderDevice::GetWhiteTexture(), nullptr);
    EXPECT_EQ(pinned->GetSize(), 0); // its device texture went, its pixels stayed
    EXPECT_EQ(mBackend.GetLiveTextureCount(), 0);

    RenderDevice::RestoreAfterRestart();
    EXPECT_EQ(mBackend.GetCounters().mCreates, 1);
    ASSERT_NE(RenderDevice::GetWhiteTexture(), nullptr);
    EXPECT_EQ(RenderDevice::GetWhiteTexture()->GetPixel(0.0f, 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(RenderDevice::GetBlackTexture()->GetPixel(0.0f, 0.0f), 0xFF000000u);
    EXPECT_NE(pinned->GetDeviceTexture(), 0u);
    EXPECT_EQ(sCalls.mDevicesCreated, 2);
    delete pinned;
}

TEST_F(RenderDeviceTest, WithoutADeviceEveryOperationIsHarmless) {
    mBackend.SetFailDeviceCreation(true);
    ConsoleRecorder console;
    EXPECT_FALSE(RenderDevice::Create(kWindow));
    EXPECT_FALSE(RenderDevice::IsCreated());
    RenderDevice::ClearBackBuffer();
    RenderDevice::ClearTarget(false, 1, 1, 1, 1);
    EXPECT_FALSE(RenderDevice::BeginScene());
    RenderDevice::EndScene();
    RenderDevice::Present();
    RenderDevice::DrawPrimitive(4, 0, 3);
    RenderDevice::SetTexture(0, nullptr);
    RenderDevice::SetVertexFormat(1);
    RenderDevice::EvictManagedResources();
    std::int32_t width = -1;
    std::int32_t height = -1;
    RenderDevice::GetScreenSize(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(0, 0));
    EXPECT_EQ(mBackend.GetCounters().mClears + mBackend.GetCounters().mPresents + mBackend.GetCounters().mDraws, 0);
    EXPECT_EQ(Texts(console), (std::vector<std::string>{"Cannot create the render device (640x480, windowed)."}));
}

} // namespace
