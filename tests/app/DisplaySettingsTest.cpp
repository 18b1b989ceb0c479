// The display settings: the forced aspect and its letterbox, the bars, the windowed switch and
// the remembered sizes, with the device and the game window they drive.
#include "app/DisplaySettings.h"
#include "AppEngineFixture.h"
#include "core/math/Color.h"
#include "meta/MathTypes.h"
#include "platform/HeadlessRenderBackend.h"
#include "platform/RenderBackend.h"
#include "platform/WindowsConstants.h"
#include "render/RenderDevice.h"
#include "render/RenderViewport.h"
#include "render/Z4Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

namespace {

constexpr float kWide = 1.7777778f;

struct Area {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Area&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Area& area) {
    return out << "(" << area.x << ", " << area.y << ", " << area.width << " x " << area.height << ")";
}

Area Letterbox(std::int32_t width, std::int32_t height) {
    Area area;
    ComputeLetterboxViewport(width, height, &area.x, &area.y, &area.width, &area.height);
    return area;
}

// The rule as stated for the engine: pillarbox when the ratio is below the target's, else
// letterbox; products in double precision truncated toward zero; bars only of 2 rows or more.
Area RuleViewport(std::int32_t width, std::int32_t height, float ratio) {
    const float target = static_cast<float>(static_cast<double>(width) / height);
    if (ratio < target) {
        const auto inner = static_cast<std::int32_t>(std::trunc(height * static_cast<double>(ratio)));
        return Area{(width - inner) / 2, 0, inner, height};
    }
    const auto inner = static_cast<std::int32_t>(std::trunc(width * (1.0 / static_cast<double>(ratio))));
    return Area{0, (height - inner) / 2, width, inner};
}

std::int32_t RuleBar(std::int32_t width, std::int32_t height, float ratio) {
    const Area area = RuleViewport(width, height, ratio);
    if (area.x != 0 || area.width != width)
        return 0;
    const std::int32_t bar = (height - area.height) / 2;
    return bar >= 2 ? bar : 0;
}

// The display settings live for the process: each test starts from and leaves a new process's.
class DisplaySettingsTest : public testing::Test {
protected:
    void SetUp() override {
        InstallAppStartup();
        GetDisplaySettings() = RenderDisplayState();
    }
    void TearDown() override {
        GetDisplaySettings() = RenderDisplayState();
        RenderDevice::SetLetterboxEnabled(true);
    }
};

TEST_F(DisplaySettingsTest, TheForcedAspectGivesTheWorkedViewportsAndBars) {
    ForceWideScreenAspectRatio();
    EXPECT_EQ(RenderDevice::GetRenderAspectRatio(), kWide);
    struct Case {
        std::int32_t width, height;
        float ratio;
        Area viewport;
        std::int32_t bar; // 0: no bars
    };
    const Case cases[] = {
        {1024, 768, kWide, {0, 96, 1024, 575}, 96},
        // The target's ratio rounds to the stored one: letterbox, one row short, no bars.
        {1920, 1080, kWide, {0, 0, 1920, 1079}, 0},
        {1366, 768, kWide, {0, 0, 1365, 768}, 0},
        {1280, 720, 4.0f / 3.0f, {160, 0, 960, 720}, 0},
        // Bars of one row are not drawn.
        {1024, 577, kWide, {0, 1, 1024, 575}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.ratio);
        SetForcedAspectRatio(c.ratio);
        EXPECT_EQ(Letterbox(c.width, c.height), c.viewport);
        Area top;
        Area bottom;
        const bool hasTop = GetLetterboxTopBar(c.width, c.height, &top.x, &top.y, &top.width, &top.height);
        const bool hasBottom =
            GetLetterboxBottomBar(c.width, c.height, &bottom.x, &bottom.y, &bottom.width, &bottom.height);
        EXPECT_EQ(hasTop, c.bar != 0);
        EXPECT_EQ(hasBottom, c.bar != 0);
        if (c.bar != 0) {
            EXPECT_EQ(top, (Area{0, 0, c.width, c.bar}));
            EXPECT_EQ(bottom, (Area{0, c.height - c.bar, c.width, c.bar}));
        }
    }
}

TEST_F(DisplaySettingsTest, ViewportsAndBarsFollowTheRuleForATableOfSizesAndRatios) {
    ForceWideScreenAspectRatio();
    const std::int32_t sizes[][2] = {{640, 480},  {800, 450},   {800, 600},   {1024, 576},  {1280, 1024}, {1440, 900},
                                     {1600, 900}, {1680, 1050}, {2560, 1080}, {3840, 2160}, {720, 1280},  {1, 1}};
    const float ratios[] = {kWide, 4.0f / 3.0f, 1.6f, 2.3703704f, 1.25f, 0.5625f};
    for (float ratio : ratios) {
        SetForcedAspectRatio(ratio);
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << " at " << ratio);
            const Area expected = RuleViewport(size[0], size[1], ratio);
            EXPECT_EQ(Letterbox(size[0], size[1]), expected);
            Area bar;
            const bool has = GetLetterboxTopBar(size[0], size[1], &bar.x, &bar.y, &bar.width, &bar.height);
            const std::int32_t ruleBar = RuleBar(size[0], size[1], ratio);
            EXPECT_EQ(has, ruleBar != 0);
            if (has) {
                EXPECT_EQ(bar.height, ruleBar);
            }
            // The area always lies inside the target.
            EXPECT_GE(expected.x, 0);
            EXPECT_GE(expected.y, 0);
            EXPECT_LE(expected.x + expected.width, size[0]);
            EXPECT_LE(expected.y + expected.height, size[1]);
        }
    }
}

TEST_F(DisplaySettingsTest, TheRenderViewportIsLetterboxedOnlyWithBothSwitchesOn) {
    RenderViewport viewport;
    GetRenderViewport(1024, 768, &viewport);
    EXPECT_EQ(viewport, RenderViewport(1024, 768, 0, 0, 0.0f, 1.0f));
    // Storing a ratio does not force it.
    SetForcedAspectRatio(2.0f);
    GetRenderViewport(1024, 768, &viewport);
    EXPECT_EQ(viewport, RenderViewport(1024, 768, 0, 0, 0.0f, 1.0f));
    ForceWideScreenAspectRatio();
    GetRenderViewport(1024, 768, &viewport);
    EXPECT_EQ(viewport, RenderViewport(1024, 575, 0, 96, 0.0f, 1.0f));
    RenderDevice::SetLetterboxEnabled(false);
    GetRenderViewport(1024, 768, &viewport);
    EXPECT_EQ(viewport, RenderViewport(1024, 768, 0, 0, 0.0f, 1.0f));
}

TEST_F(DisplaySettingsTest, ARatioThatGivesNoFiniteSizeLeavesTheWholeTarget) {
    ForceWideScreenAspectRatio();
    for (float ratio : {0.0f, NAN, INFINITY}) {
        SCOPED_TRACE(ratio);
        SetForcedAspectRatio(ratio);
        const Area area = Letterbox(800, 600);
        EXPECT_GE(area.x, 0);
        EXPECT_GE(area.y, 0);
        EXPECT_LE(area.x + area.width, 800);
        EXPECT_LE(area.y + area.height, 600);
    }
}

// With the engine started: the device, the preferences and the game window.
class DisplaySettingsEngineTest : public AppEngineFixture {
protected:
    void SetUp() override {
        AppEngineFixture::SetUp();
        GetDisplaySettings() = RenderDisplayState();
        Write("_boot.lua", "print(1)\n");
        Start();
        GameWindow::Get()->Show(Win32::kSwShowNormal);
    }
    void TearDown() override {
        AppEngineFixture::TearDown();
        GetDisplaySettings() = RenderDisplayState();
        RenderDevice::SetBackgroundColor(Color(0.0f, 0.0f, 0.0f));
    }
    static HeadlessRenderBackend& Backend() { return dynamic_cast<HeadlessRenderBackend&>(RenderBackend::Get()); }
    static PropertySet* Prefs() { return GameEngine::GetPrefs()->GetObject(); }
};

TEST_F(DisplaySettingsEngineTest, LetterboxBarsAreClearedBlackAndTheViewportPutBack) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    RenderDevice::SetBackgroundColor(Color(1.0f, 1.0f, 1.0f));
    RenderDevice::ClearBackBuffer();

    // Off: nothing is drawn.
    DrawLetterboxBars();
    EXPECT_EQ(Backend().GetBackBufferPixel(0, 0), 0xFFFFFFFFu);

    ForceWideScreenAspectRatio();
    const RenderViewport before(300, 200, 10, 20, 0.0f, 1.0f);
    RenderDevice::SetDeviceViewport(before);
    DrawLetterboxBars();
    for (std::int32_t row : {0, 95, 672, 767}) {
        EXPECT_EQ(Backend().GetBackBufferPixel(0, row), 0xFF000000u) << row;
        EXPECT_EQ(Backend().GetBackBufferPixel(1023, row), 0xFF000000u) << row;
    }
    for (std::int32_t row : {96, 384, 671})
        EXPECT_EQ(Backend().GetBackBufferPixel(512, row), 0xFFFFFFFFu) << row;
    RenderViewport after;
    RenderDevice::GetDeviceViewport(&after);
    EXPECT_EQ(after, before);
}

TEST_F(DisplaySettingsEngineTest, ASizeChangeBelowTheThresholdChangesNothing) {
    RenderDisplayState& display = GetDisplaySettings();
    const Vector2 remembered = display.mWindowSize;
    SetWindowSize(Vector2(remembered.x + 0.0006f, remembered.y - 0.0006f));
    EXPECT_EQ(display.mWindowSize, remembered);
    EXPECT_FALSE(display.mbDisplayChanged);
    EXPECT_FALSE(Prefs()->ExistKey(Symbol("Window Size"), true));

    SetWindowSize(Vector2(1280.0f, 720.0f));
    EXPECT_EQ(display.mWindowSize, Vector2(1280.0f, 720.0f));
    EXPECT_TRUE(display.mbDisplayChanged);
    Vector2 stored;
    ASSERT_TRUE(Prefs()->GetKeyValue<Vector2>(Symbol("Window Size"), stored, true));
    EXPECT_EQ(stored, Vector2(1280.0f, 720.0f));

    display.mbDisplayChanged = false;
    SetFullscreenSize(Vector2(1280.0f, 1024.0f));
    EXPECT_TRUE(display.mbDisplayChanged);
    ASSERT_TRUE(Prefs()->GetKeyValue<Vector2>(Symbol("Fullscreen Size"), stored, true));
    EXPECT_EQ(stored, Vector2(1280.0f, 1024.0f));
}

TEST_F(DisplaySettingsEngineTest, GoingWindowedTogglesOnceStoresThePreferenceAndMakesTheDeviceAnew) {
    RenderDisplayState& display = GetDisplaySettings();
    ASSERT_FALSE(display.mbWindowed);
    const WindowHandle window = GameWindow::Get()->GetHWND();
    WindowSystem& system = WindowSystem::Get();
    EXPECT_NE(system.GetWindowLong(window, Win32::kGwlStyle) & Win32::kWsPopup, 0u);
    // Full screen: the client rectangle is the full-screen size, whatever the window's own.
    EXPECT_EQ(GameWindow::Get()->GetClientRect(), (WindowRect{0, 0, 1024, 768}));

    SetWindowed(true);
    SetWindowed(true);
    EXPECT_TRUE(display.mbWindowed);
    EXPECT_TRUE(display.mbDisplayChanged);
    bool stored = false;
    ASSERT_TRUE(Prefs()->GetKeyValue<bool>(Symbol("Windowed"), stored, true));
    EXPECT_TRUE(stored);
    const uint32_t style = system.GetWindowLong(window, Win32::kGwlStyle);
    EXPECT_EQ(style & (Win32::kWsPopup | Win32::kWsCaption | Win32::kWsMinimizeBox),
              Win32::kWsCaption | Win32::kWsMinimizeBox);
    EXPECT_EQ(system.GetWindowLong(window, Win32::kGwlExStyle), Win32::kWsExAppWindow | Win32::kWsExWindowEdge);

    // The next present makes the device windowed at the remembered size, and the window's
    // client area follows.
    SetWindowSize(Vector2(801.0f, 451.0f));
    RenderDevice::Present();
    EXPECT_FALSE(display.mbDisplayChanged);
    EXPECT_TRUE(Backend().GetPresentParams().mbWindowed);
    EXPECT_EQ(Backend().GetPresentParams().mBackBufferWidth, 801);
    EXPECT_EQ(GameWindow::Get()->GetClientRect(), (WindowRect{0, 0, 801, 451}));
    EXPECT_EQ(GameWindow::ScreenToDevicePos(Vector2(0.5f, 0.5f)), (WindowPoint{400, 225}));

    // And back: full-screen styles again.
    SetWindowed(false);
    RenderDevice::Present();
    EXPECT_FALSE(Backend().GetPresentParams().mbWindowed);
    EXPECT_NE(system.GetWindowLong(window, Win32::kGwlStyle) & Win32::kWsPopup, 0u);
    EXPECT_EQ(system.GetWindowLong(window, Win32::kGwlExStyle), Win32::kWsExTopmost);
}

TEST_F(DisplaySettingsEngineTest, ToonTexturesHaveTheirBandsAcrossTheWidth) {
    for (int shades = 2; shades <= 7; ++shades) {
        SCOPED_TRACE(shades);
        Z4Texture* toon = RenderDevice::GetToonTexture(shades);
        ASSERT_NE(toon, nullptr);
        ASSERT_EQ(toon->GetGridWidth(), 64);
        const std::vector<std::uint32_t>& pixels = toon->GetGridPixels();
        const int band = (64 + shades - 1) / shades;
        std::set<std::uint32_t> colours;
        for (int column = 0; column < 64; ++column) {
            colours.insert(pixels[static_cast<std::size_t>(column)]);
            // Every row is the same.
            EXPECT_EQ(pixels[static_cast<std::size_t>(63 * 64 + column)], pixels[static_cast<std::size_t>(column)]);
            if (column == 0)
                continue;
            const std::uint32_t here = pixels[static_cast<std::size_t>(column)];
            const std::uint32_t before = pixels[static_cast<std::size_t>(column - 1)];
            if (column % band == 0) {
                EXPECT_NE(here, before) << column;
            } else {
                EXPECT_EQ(here, before) << column;
            }
        }
        EXPECT_EQ(static_cast<int>(colours.size()), shades);
        EXPECT_EQ(pixels[0], 0xFFB2B2B2u);
        EXPECT_EQ(pixels[63] >> 24, 0xFFu);
    }
}

} // namespace
