// The window system and render backend with a display, on SDL's drivers that need none: SDL
// events pushed into SDL's queue arrive as the window system's messages.
#include "platform/SdlWindowSystem.h"
#include "platform/SdlRenderBackend.h"
#include "platform/WindowsConstants.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Win32;

struct Received {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

class RecordingHandler final : public WindowMessageHandler {
public:
    bool ProcessWindowMessage(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result,
                              uint32_t) override {
        mReceived.push_back({message, wParam, lParam});
        result = 0;
        // Closing is the game's to decide: the default procedure would destroy the window.
        return message == kWmClose;
    }
    std::vector<Received> mReceived;
};

// Everything queued, dispatched; the messages the handler saw of the given numbers.
std::vector<Received> Pump(SdlWindowSystem& system, RecordingHandler& handler, std::vector<uint32_t> wanted) {
    handler.mReceived.clear();
    WindowMessage message;
    while (system.PeekMessage(&message, true))
        system.DispatchMessage(message);
    std::vector<Received> seen;
    for (const Received& received : handler.mReceived) {
        for (uint32_t number : wanted) {
            if (received.message == number)
                seen.push_back(received);
        }
    }
    return seen;
}

void PushKey(uint32_t type, SDL_Keycode key, uint32_t windowId) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = windowId;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushWindowEvent(uint8_t kind, uint32_t windowId) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.windowID = windowId;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class SdlWindowSystemTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Before SDL starts: no display is needed.
        setenv("SDL_VIDEODRIVER", GetParam(), 1);
        std::string error;
        if (!mSystem.Open(&error)) {
            // The offscreen driver needs EGL; the dummy one is always built in.
            ASSERT_STRNE(GetParam(), "dummy") << error;
            GTEST_SKIP() << GetParam() << ": " << error;
        }
        WindowSystem::Set(&mSystem);
        WindowCreateParams params;
        params.mTitle = "Game Window";
        params.mClassStyle = kCsDblClks;
        params.mStyle = 0x008A0000;
        params.mRect = WindowRect{30, 30, 830, 480};
        params.mpHandler = &mHandler;
        mWindow = mSystem.CreateWindow(params);
        ASSERT_NE(mWindow, kNoWindow);
        mSystem.ShowWindow(mWindow, kSwShowNormal);
        mSdlWindow = mSystem.GetSdlWindow(mWindow);
        ASSERT_NE(mSdlWindow, nullptr);
        mWindowId = SDL_GetWindowID(mSdlWindow);
        Pump(mSystem, mHandler, {});
    }
    void TearDown() override {
        WindowSystem::Set(nullptr);
        unsetenv("SDL_VIDEODRIVER");
    }

    SdlWindowSystem mSystem;
    RecordingHandler mHandler;
    WindowHandle mWindow = kNoWindow;
    SDL_Window* mSdlWindow = nullptr;
    uint32_t mWindowId = 0;
};

TEST_P(SdlWindowSystemTest, TheWindowMirrorsItsRecordThroughResizeAndFullScreen) {
    EXPECT_STREQ(SDL_GetWindowTitle(mSdlWindow), "Game Window");
    EXPECT_NE(SDL_GetWindowFlags(mSdlWindow) & SDL_WINDOW_SHOWN, 0u);
    WindowRect client;
    ASSERT_TRUE(mSystem.GetClientRect(mWindow, &client));
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(mSdlWindow, &width, &height);
    EXPECT_EQ(width, client.Width());
    EXPECT_EQ(height, client.Height());

    mSystem.SetWindowText(mWindow, "Quillfen Games");
    EXPECT_STREQ(SDL_GetWindowTitle(mSdlWindow), "Quillfen Games");
    mSystem.SetWindowPos(mWindow, kHwndTop, 0, 0, 1000, 600, kSwpNoMove | kSwpNoZOrder);
    ASSERT_TRUE(mSystem.GetClientRect(mWindow, &client));
    SDL_GetWindowSize(mSdlWindow, &width, &height);
    EXPECT_EQ(width, client.Width());
    EXPECT_EQ(height, client.Height());

    // A topmost popup fills the display; the windowed styles bring the window back.
    const uint32_t style = mSystem.GetWindowLong(mWindow, kGwlStyle);
    mSystem.SetWindowLong(mWindow, kGwlStyle, (style | kWsPopup) & ~(kWsCaption | kWsMinimizeBox));
    mSystem.SetWindowLong(mWindow, kGwlExStyle, kWsExTopmost);
    EXPECT_NE(SDL_GetWindowFlags(mSdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // It covers the whole display even where no window manager acts on the flag.
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    SDL_GetWindowSize(mSdlWindow, &width, &height);
    EXPECT_EQ(width, desktop.w);
    EXPECT_EQ(height, desktop.h);
    mSystem.SetWindowLong(mWindow, kGwlStyle, style);
    mSystem.SetWindowLong(mWindow, kGwlExStyle, kWsExAppWindow | kWsExWindowEdge);
    EXPECT_EQ(SDL_GetWindowFlags(mSdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);

    mSystem.DestroyWindow(mWindow);
    EXPECT_EQ(mSystem.GetSdlWindow(mWindow), nullptr);
}

TEST_P(SdlWindowSystemTest, KeysFromSdlsQueueArriveAsKeyMessagesWithTheirVirtualKeys) {
    PushKey(SDL_KEYDOWN, SDLK_a, mWindowId);
    PushKey(SDL_KEYDOWN, SDLK_a, mWindowId);
    PushKey(SDL_KEYUP, SDLK_a, mWindowId);
    PushKey(SDL_KEYDOWN, SDLK_RETURN, mWindowId);
    PushKey(SDL_KEYUP, SDLK_RETURN, mWindowId);
    const std::vector<Received> keys = Pump(mSystem, mHandler, {kWmKeyDown, kWmKeyUp, kWmSysKeyDown});
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].message, kWmKeyDown);
    EXPECT_EQ(keys[0].wParam, static_cast<uintptr_t>(kVkA));
    EXPECT_EQ(static_cast<uint32_t>(keys[0].lParam) & kKeyPreviousBit, 0u);
    // SDL's repeat is the old system's automatic repeat.
    EXPECT_EQ(keys[1].message, kWmKeyDown);
    EXPECT_NE(static_cast<uint32_t>(keys[1].lParam) & kKeyPreviousBit, 0u);
    EXPECT_EQ(keys[2].message, kWmKeyUp);
    EXPECT_EQ(keys[3].wParam, static_cast<uintptr_t>(kVkReturn));

    // Alt makes the system keys.
    PushKey(SDL_KEYDOWN, SDLK_LALT, mWindowId);
    PushKey(SDL_KEYDOWN, SDLK_F4, mWindowId);
    const std::vector<Received> system = Pump(mSystem, mHandler, {kWmSysKeyDown});
    ASSERT_EQ(system.size(), 2u);
    EXPECT_EQ(system[1].wParam, static_cast<uintptr_t>(kVkF4));
    EXPECT_NE(static_cast<uint32_t>(system[1].lParam) & kKeyContextBit, 0u);
    PushKey(SDL_KEYUP, SDLK_F4, mWindowId);
    PushKey(SDL_KEYUP, SDLK_LALT, mWindowId);
    Pump(mSystem, mHandler, {});
}

TEST_P(SdlWindowSystemTest, MouseWheelFocusAndCloseArriveAsTheirMessages) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = mWindowId;
    event.motion.x = 40;
    event.motion.y = 30;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    std::vector<Received> moves = Pump(mSystem, mHandler, {kWmMouseMove});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(LowWordSigned(moves[0].lParam), 40);
    EXPECT_EQ(HighWordSigned(moves[0].lParam), 30);

    for (int clicks : {1, 2}) {
        for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            event = SDL_Event{};
            event.type = type;
            event.button.windowID = mWindowId;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.clicks = static_cast<uint8_t>(clicks);
            event.button.x = 40;
            event.button.y = 30;
            ASSERT_EQ(SDL_PushEvent(&event), 1);
        }
    }
    const std::vector<Received> buttons = Pump(mSystem, mHandler, {kWmLButtonDown, kWmLButtonUp, kWmLButtonDblClk});
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[0].message, kWmLButtonDown);
    EXPECT_EQ(buttons[1].message, kWmLButtonUp);
    EXPECT_EQ(buttons[2].message, kWmLButtonDblClk);
    EXPECT_EQ(buttons[3].message, kWmLButtonUp);

    event = SDL_Event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = mWindowId;
    event.wheel.y = -1;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    const std::vector<Received> wheel = Pump(mSystem, mHandler, {kWmMouseWheel});
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(HighWordSigned(static_cast<intptr_t>(wheel[0].wParam)), -kWheelDelta);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, mWindowId);
    Pump(mSystem, mHandler, {});
    EXPECT_EQ(mSystem.GetActiveWindow(), kNoWindow);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, mWindowId);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE, mWindowId);
    const std::vector<Received> window = Pump(mSystem, mHandler, {kWmActivateApp, kWmClose});
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[0].message, kWmActivateApp);
    EXPECT_EQ(window[0].wParam, 1u);
    EXPECT_EQ(window[1].message, kWmClose);
    EXPECT_EQ(mSystem.GetActiveWindow(), mWindow);
}

void PushMotion(int32_t x, int32_t y, uint32_t windowId) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Where the moves that reached the window put the cursor, in client pixels.
std::vector<WindowPoint> Moves(SdlWindowSystem& system, RecordingHandler& handler) {
    std::vector<WindowPoint> points;
    for (const Received& move : Pump(system, handler, {kWmMouseMove}))
        points.push_back(WindowPoint{LowWordSigned(move.lParam), HighWordSigned(move.lParam)});
    return points;
}

TEST_P(SdlWindowSystemTest, ThePointerIsReportedInThePicturesPixelsAndClampedToItsEdgeOverTheBars) {
    // A 640 x 360 window showing a 320 x 240 picture: 480 x 360 from x 80, scale 1.5.
    WindowRect rect{0, 0, 640, 360};
    ASSERT_TRUE(WindowSystem::AdjustWindowRectEx(&rect, mSystem.GetWindowLong(mWindow, kGwlStyle), false, 0));
    mSystem.SetWindowPos(mWindow, kHwndTop, 0, 0, rect.Width(), rect.Height(), kSwpNoMove | kSwpNoZOrder);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(mSdlWindow, &width, &height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 360);
    mSystem.SetPictureSize(mWindow, 320, 240);
    Pump(mSystem, mHandler, {});

    PushMotion(300, 300, mWindowId); // (300.5 - 80) / 1.5, 300.5 / 1.5
    PushMotion(10, 99, mWindowId);   // over the left bar
    PushMotion(639, 359, mWindowId); // over the right bar, the last row
    EXPECT_EQ(Moves(mSystem, mHandler), (std::vector<WindowPoint>{{147, 200}, {0, 66}, {319, 239}}));

    // A click over the bar lands at the picture's edge too.
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = mWindowId;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.clicks = 1;
    event.button.x = 620;
    event.button.y = 30;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    const std::vector<Received> press = Pump(mSystem, mHandler, {kWmLButtonDown});
    ASSERT_EQ(press.size(), 1u);
    EXPECT_EQ(LowWordSigned(press[0].lParam), 319);
    EXPECT_EQ(HighWordSigned(press[0].lParam), 20);

    // The picture takes the window's size (the renderer made its back buffer anew): the cursor
    // moves to what now lies under the resting pointer.
    mSystem.SetPictureSize(mWindow, 640, 360);
    EXPECT_EQ(Moves(mSystem, mHandler), (std::vector<WindowPoint>{{620, 30}}));
    // The pointer left: nothing to move.
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE, mWindowId);
    Pump(mSystem, mHandler, {});
    mSystem.SetPictureSize(mWindow, 320, 240);
    EXPECT_TRUE(Moves(mSystem, mHandler).empty());
}

TEST_P(SdlWindowSystemTest, AFullScreenWindowLargerThanTheDesktopWidensTheScreen) {
    const WindowRect desktop = mSystem.GetScreenRect();
    const uint32_t style = mSystem.GetWindowLong(mWindow, kGwlStyle);
    mSystem.SetWindowLong(mWindow, kGwlStyle, (style | kWsPopup) & ~(kWsCaption | kWsMinimizeBox | kWsBorder));
    mSystem.SetWindowLong(mWindow, kGwlExStyle, kWsExTopmost);
    mSystem.SetWindowPos(mWindow, kHwndTop, 0, 0, desktop.Width() + 256, desktop.Height() + 192, kSwpNoZOrder);
    EXPECT_EQ(mSystem.GetScreenRect(), (WindowRect{0, 0, desktop.Width() + 256, desktop.Height() + 192}));
    // So the picture's far corner is reachable.
    mSystem.SetCursorPos(desktop.Width() + 255, desktop.Height() + 191);
    EXPECT_EQ(mSystem.GetCursorPos(), (WindowPoint{desktop.Width() + 255, desktop.Height() + 191}));
    mSystem.SetWindowLong(mWindow, kGwlStyle, style);
    mSystem.SetWindowLong(mWindow, kGwlExStyle, kWsExAppWindow | kWsExWindowEdge);
    // Windowed, it still lies there; hidden, it takes nothing of the screen.
    EXPECT_EQ(mSystem.GetScreenRect(), (WindowRect{0, 0, desktop.Width() + 256, desktop.Height() + 192}));
    mSystem.ShowWindow(mWindow, kSwHide);
    EXPECT_EQ(mSystem.GetScreenRect(), desktop);
}

// The window's client area made 640 x 360 showing a 320 x 240 picture (480 x 360 from x 80, scale
// 1.5), its window rectangle's corner at (x, y).
void PlacePictureWindow(SdlWindowSystem& system, WindowHandle window, int32_t x, int32_t y) {
    WindowRect rect{0, 0, 640, 360};
    ASSERT_TRUE(WindowSystem::AdjustWindowRectEx(&rect, system.GetWindowLong(window, kGwlStyle), false, 0));
    system.SetWindowPos(window, kHwndTop, x, y, rect.Width(), rect.Height(), kSwpNoZOrder);
    system.SetPictureSize(window, 320, 240);
}

TEST_P(SdlWindowSystemTest, APointerOverAWindowBeyondEveryKnownDisplayReachesItsPicture) {
    // Another screen SDL does not list (an X screen beside the first): the window is there, and
    // so is the user's pointer over it.
    const WindowRect desktop = mSystem.GetScreenRect();
    PlacePictureWindow(mSystem, mWindow, desktop.mRight + 200, 40);
    Pump(mSystem, mHandler, {});
    PushMotion(300, 300, mWindowId);
    PushMotion(639, 359, mWindowId);
    EXPECT_EQ(Moves(mSystem, mHandler), (std::vector<WindowPoint>{{147, 200}, {319, 239}}));
    // And left of the first display.
    PlacePictureWindow(mSystem, mWindow, desktop.mLeft - 900, 40);
    Pump(mSystem, mHandler, {});
    PushMotion(300, 300, mWindowId);
    EXPECT_EQ(Moves(mSystem, mHandler), (std::vector<WindowPoint>{{147, 200}}));
}

TEST_P(SdlWindowSystemTest, ADisplayChangeMovesTheCursorToWhatNowLiesUnderTheRestingPointer) {
    PlacePictureWindow(mSystem, mWindow, 0, 0);
    Pump(mSystem, mHandler, {});
    PushMotion(300, 300, mWindowId);
    ASSERT_EQ(Moves(mSystem, mHandler), (std::vector<WindowPoint>{{147, 200}}));
    // On the other display the window has other pixels under the same place: 960 x 540 shows the
    // picture 720 x 540 from x 120, scale 2.25. Only the display change tells of it.
    SDL_SetWindowSize(mSdlWindow, 960, 540);
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    PushWindowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED, mWindowId);
    EXPECT_EQ(Moves(mSystem, mHandler), (std::vector<WindowPoint>{{80, 133}})); // (300.5 - 120) / 2.25, 300.5 / 2.25
}

TEST_P(SdlWindowSystemTest, TheCursorsDisplayCounterShowsAndHidesTheUsersPointer) {
    ASSERT_EQ(mSystem.ShowCursor(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    ASSERT_EQ(mSystem.ShowCursor(false), -2);
    ASSERT_EQ(mSystem.ShowCursor(true), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    ASSERT_EQ(mSystem.ShowCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_P(SdlWindowSystemTest, TheRenderBackendPresentsTheBackBufferThroughSdlsRenderer) {
    // The offscreen driver renders through EGL, whose driver libraries keep allocations past the
    // end of the process, which the leak check would report.
    if (std::string(GetParam()) != "dummy")
        GTEST_SKIP() << "presents are tested on the dummy driver";
    SdlRenderBackend backend(mSystem);
    RenderPresentParams params;
    params.mWindow = mWindow;
    params.mBackBufferWidth = 320;
    params.mBackBufferHeight = 180;
    ASSERT_EQ(backend.CreateDevice(params), eRenderOk);
    ASSERT_TRUE(backend.HasRenderer()) << SDL_GetError();
    backend.SetViewport({0, 0, 320, 180, 0.0f, 1.0f});
    backend.Clear(kRenderClearTarget, 0xFF336699u, 1.0f, 0);
    backend.SetViewport({0, 0, 320, 20, 0.0f, 1.0f});
    backend.Clear(kRenderClearTarget, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(backend.Present(), eRenderOk);
    EXPECT_EQ(backend.GetShownFrames(), 1);
    EXPECT_EQ(backend.GetBackBufferPixel(0, 19), 0xFF000000u);
    EXPECT_EQ(backend.GetBackBufferPixel(0, 20), 0xFF336699u);
    backend.ReleaseDevice();
    EXPECT_FALSE(backend.HasRenderer());
}

INSTANTIATE_TEST_SUITE_P(Drivers, SdlWindowSystemTest, testing::Values("dummy", "offscreen"));

} // namespace
