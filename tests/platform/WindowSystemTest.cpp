#include "platform/WindowSystem.h"

#include "platform/WindowsConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

namespace {

using namespace Win32;

struct Received {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;

    bool operator==(const Received&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Received& r) {
        return out << "{" << r.window << ", 0x" << std::hex << r.message << ", 0x" << r.wParam << ", 0x" << r.lParam
                   << std::dec << "}";
    }
};

// Records what reaches it; answers the messages it is told to with their results.
class RecordingHandler : public WindowMessageHandler {
public:
    bool ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t& result, uint32_t mapId) override {
        EXPECT_EQ(mapId, 0u);
        mReceived.push_back({window, message, wParam, lParam});
        auto it = mAnswers.find(message);
        if (it == mAnswers.end())
            return false;
        result = it->second;
        return true;
    }
    // Only the messages of the kinds given, in order.
    std::vector<Received> Of(std::initializer_list<uint32_t> kinds) const {
        std::vector<Received> out;
        for (const Received& r : mReceived) {
            if (std::find(kinds.begin(), kinds.end(), r.message) != kinds.end())
                out.push_back(r);
        }
        return out;
    }

    std::vector<Received> mReceived;
    std::map<uint32_t, intptr_t> mAnswers;
};

class WindowSystemTest : public testing::Test {
protected:
    // A frameless window at (100, 100), 400 x 300: client and window coordinates differ by the
    // position only.
    WindowHandle MakePopup(uint32_t classStyle = 0) {
        WindowCreateParams params;
        params.mTitle = "popup";
        params.mClassStyle = classStyle;
        params.mStyle = kWsPopup;
        params.mRect = {100, 100, 500, 400};
        params.mpHandler = &mHandler;
        return mSystem.CreateWindow(params);
    }
    // Everything queued, dispatched to the handlers, in order.
    std::vector<WindowMessage> Pump() {
        std::vector<WindowMessage> taken;
        WindowMessage message;
        while (mSystem.PeekMessage(&message, true)) {
            taken.push_back(message);
            mSystem.DispatchMessage(message);
        }
        return taken;
    }
    std::vector<Received> PumpOf(std::initializer_list<uint32_t> kinds) {
        mHandler.mReceived.clear();
        Pump();
        return mHandler.Of(kinds);
    }

    WindowSystem mSystem;
    RecordingHandler mHandler;
};

TEST_F(WindowSystemTest, ATopLevelWindowGetsItsCaptionAndLearnsItsClientAreaAtCreation) {
    WindowCreateParams params;
    params.mTitle = "Game Window";
    params.mClassStyle = kCsDblClks;
    params.mStyle = kWsBorder | kWsSysMenu | kWsMinimizeBox;
    params.mExStyle = kWsExTopmost;
    params.mRect = {30, 30, 830, 480};
    params.mpHandler = &mHandler;
    const WindowHandle window = mSystem.CreateWindow(params);
    ASSERT_NE(window, kNoWindow);

    EXPECT_EQ(mSystem.GetWindowLong(window, kGwlStyle), kWsCaption | kWsSysMenu | kWsMinimizeBox);
    EXPECT_EQ(mSystem.GetWindowLong(window, kGwlExStyle), kWsExTopmost);
    EXPECT_EQ(mSystem.GetWindowText(window), "Game Window");
    EXPECT_FALSE(mSystem.IsWindowVisible(window));

    // A captioned frame: the dialog frame on every side and the caption above.
    const int32_t frame = WindowSystem::kFrameDialog;
    const int32_t top = frame + WindowSystem::kCaptionHeight;
    WindowRect client;
    ASSERT_TRUE(mSystem.GetClientRect(window, &client));
    EXPECT_EQ(client, (WindowRect{0, 0, 800 - 2 * frame, 450 - top - frame}));
    EXPECT_EQ(mHandler.mReceived, (std::vector<Received>{
                                      {window, kWmCreate, 0, 0},
                                      {window, kWmSize, kSizeRestored, MakeMessageParam(client.mRight, client.mBottom)},
                                      {window, kWmMove, 0, MakeMessageParam(30 + frame, 30 + top)},
                                  }));

    // The frame calculation and the client area agree both ways.
    WindowRect grown = client;
    ASSERT_TRUE(WindowSystem::AdjustWindowRectEx(&grown, mSystem.GetWindowLong(window, kGwlStyle), false, 0));
    EXPECT_EQ(grown.Width(), 800);
    EXPECT_EQ(grown.Height(), 450);
}

TEST_F(WindowSystemTest, ACreateAnswerOfMinusOneRefusesTheWindow) {
    mHandler.mAnswers[kWmCreate] = -1;
    EXPECT_EQ(MakePopup(), kNoWindow);
    ASSERT_EQ(mHandler.Of({kWmDestroy}).size(), 1u);
    EXPECT_FALSE(mSystem.IsWindow(mHandler.mReceived.front().window));
}

TEST_F(WindowSystemTest, ShowingActivatesAndFocusesTheWindowAndHidingDeactivatesIt) {
    const WindowHandle window = MakePopup();
    mHandler.mReceived.clear();
    EXPECT_FALSE(mSystem.ShowWindow(window, kSwShowNormal));
    EXPECT_TRUE(mSystem.IsWindowVisible(window));
    EXPECT_EQ(mSystem.GetActiveWindow(), window);
    EXPECT_EQ(mSystem.GetFocus(), window);
    EXPECT_EQ(mHandler.Of({kWmShowWindow, kWmActivateApp, kWmActivate, kWmSetFocus}),
              (std::vector<Received>{{window, kWmShowWindow, 1, 0},
                                     {window, kWmActivateApp, 1, 0},
                                     {window, kWmActivate, kWaActive, 0},
                                     {window, kWmSetFocus, 0, 0}}));

    mHandler.mReceived.clear();
    EXPECT_TRUE(mSystem.ShowWindow(window, kSwHide));
    EXPECT_EQ(mSystem.GetActiveWindow(), kNoWindow);
    EXPECT_EQ(mSystem.GetFocus(), kNoWindow);
    EXPECT_EQ(mHandler.Of({kWmShowWindow, kWmActivateApp, kWmActivate, kWmKillFocus}),
              (std::vector<Received>{{window, kWmShowWindow, 0, 0},
                                     {window, kWmActivate, kWaInactive, 0},
                                     {window, kWmActivateApp, 0, 0},
                                     {window, kWmKillFocus, 0, 0}}));

    // Shown without activation: visible, nothing activated.
    mHandler.mReceived.clear();
    mSystem.ShowWindow(window, kSwShowNoActivate);
    EXPECT_TRUE(mSystem.IsWindowVisible(window));
    EXPECT_EQ(mSystem.GetActiveWindow(), kNoWindow);
    EXPECT_TRUE(mHandler.Of({kWmActivateApp, kWmActivate}).empty());
}

TEST_F(WindowSystemTest, KeysCarryTheOldParameterBitsAndAHeldKeyRepeats) {
    const WindowHandle window = MakePopup();
    mSystem.ShowWindow(window, kSwShow);
    Pump();
    // Handled here, so Alt+F4 does not close the window through the default procedure.
    mHandler.mAnswers[kWmSysKeyDown] = 0;

    mSystem.InjectKey(kVkA, true);
    mSystem.InjectKey(kVkA, true); // held: the device repeats it
    mSystem.InjectKey(kVkA, false);
    mSystem.InjectKey(kVkLShift, true); // the plain key is reported
    mSystem.InjectKey(kVkLShift, false);
    mSystem.InjectKey(kVkMenu, true); // Alt, then F4 while it is down
    mSystem.InjectKey(kVkF4, true);
    mSystem.InjectKey(kVkF4, false);
    mSystem.InjectKey(kVkMenu, false);
    const intptr_t repeat = kKeyPreviousBit;
    const intptr_t release = kKeyPreviousBit | kKeyTransitionBit;
    const intptr_t alt = kKeyContextBit;
    EXPECT_EQ(PumpOf({kWmKeyDown, kWmKeyUp, kWmSysKeyDown, kWmSysKeyUp}),
              (std::vector<Received>{
                  {window, kWmKeyDown, kVkA, 1},
                  {window, kWmKeyDown, kVkA, 1 | repeat},
                  {window, kWmKeyUp, kVkA, 1 | release},
                  {window, kWmKeyDown, kVkShift, 1},
                  {window, kWmKeyUp, kVkShift, 1 | release},
                  {window, kWmSysKeyDown, kVkMenu, 1 | alt},
                  {window, kWmSysKeyDown, kVkF4, 1 | alt},
                  {window, kWmSysKeyUp, kVkF4, 1 | alt | release},
                  {window, kWmSysKeyUp, kVkMenu, 1 | release},
              }));
}

TEST_F(WindowSystemTest, KeyStatesFollowTheDeviceAndTheMessagesTakenOffTheQueue) {
    const WindowHandle window = MakePopup();
    mSystem.ShowWindow(window, kSwShow);
    Pump();

    mSystem.InjectKey(kVkSpace, true);
    // The device knows at once; the synchronous state waits for the message.
    EXPECT_EQ(mSystem.GetAsyncKeyState(kVkSpace), static_cast<int16_t>(0x8001));
    EXPECT_EQ(mSystem.GetAsyncKeyState(kVkSpace), static_cast<int16_t>(0x8000)); // the press was told
    EXPECT_EQ(mSystem.GetKeyState(kVkSpace), 0);
    Pump();
    EXPECT_EQ(mSystem.GetKeyState(kVkSpace), static_cast<int16_t>(0x8001)); // down, toggled

    // Pressed and released between two queries: the async state still tells the press.
    mSystem.InjectKey(kVkSpace, false);
    mSystem.InjectKey(kVkReturn, true);
    mSystem.InjectKey(kVkReturn, false);
    EXPECT_EQ(mSystem.GetAsyncKeyState(kVkReturn), 1);
    EXPECT_EQ(mSystem.GetAsyncKeyState(kVkReturn), 0);
    Pump();
    EXPECT_EQ(mSystem.GetKeyState(kVkSpace), 1); // up, still toggled
    mSystem.InjectKey(kVkSpace, true);
    Pump();
    EXPECT_EQ(mSystem.GetKeyState(kVkSpace), static_cast<int16_t>(0x8000)); // toggled back

    // Mouse buttons are keys too.
    mSystem.InjectMouseMove(150, 150);
    mSystem.InjectMouseButton(kVkLButton, true);
    EXPECT_NE(mSystem.GetAsyncKeyState(kVkLButton) & 0x8000, 0);
    Pump();
    EXPECT_NE(mSystem.GetKeyState(kVkLButton) & 0x8000, 0);
    for (int key : {0, -1, 256})
        EXPECT_EQ(mSystem.GetAsyncKeyState(key), 0) << key;
}

TEST_F(WindowSystemTest, MouseMessagesUseClientPixelsAndFollowTheCapture) {
    const WindowHandle window = MakePopup();
    mSystem.ShowWindow(window, kSwShow);
    Pump();

    mSystem.InjectMouseMove(150, 120);
    mSystem.InjectMouseButton(kVkLButton, true);
    mSystem.InjectMouseMove(20, 30); // outside, no capture: nobody hears it
    mSystem.SetCapture(window);
    mSystem.InjectMouseMove(10, 40); // outside, captured: negative client pixels
    mSystem.InjectMouseButton(kVkLButton, false);
    EXPECT_TRUE(mSystem.ReleaseCapture());
    mSystem.InjectMouseMove(0, 0);
    mSystem.InjectMouseButton(kVkRButton, true); // outside, no window clicked
    const std::vector<Received> received = PumpOf({kWmMouseMove, kWmLButtonDown, kWmLButtonUp, kWmRButtonDown});
    EXPECT_EQ(received, (std::vector<Received>{
                            {window, kWmMouseMove, 0, MakeMessageParam(50, 20)},
                            {window, kWmLButtonDown, kMkLButton, MakeMessageParam(50, 20)},
                            {window, kWmMouseMove, kMkLButton, MakeMessageParam(-90, -60)},
                            {window, kWmLButtonUp, 0, MakeMessageParam(-90, -60)},
                        }));
    EXPECT_EQ(LowWordSigned(received[2].lParam), -90);
    EXPECT_EQ(HighWordSigned(received[2].lParam), -60);
}

TEST_F(WindowSystemTest, DoubleClicksReachOnlyWindowsWhoseClassAsksForThem) {
    for (const uint32_t classStyle : {kCsDblClks, 0u}) {
        SCOPED_TRACE(classStyle);
        const WindowHandle window = MakePopup(classStyle);
        mSystem.ShowWindow(window, kSwShow);
        mSystem.InjectMouseMove(200, 200);
        mSystem.InjectMouseButton(kVkLButton, true, true);
        mSystem.InjectMouseButton(kVkLButton, false);
        const std::vector<Received> received = PumpOf({kWmLButtonDown, kWmLButtonDblClk});
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].message, classStyle != 0 ? kWmLButtonDblClk : kWmLButtonDown);
        mSystem.DestroyWindow(window);
    }
}

TEST_F(WindowSystemTest, ATrackedWindowHearsOnceThatTheMouseLeftIt) {
    const WindowHandle window = MakePopup();
    mSystem.ShowWindow(window, kSwShow);
    mSystem.InjectMouseMove(150, 150);
    Pump();

    ASSERT_TRUE(mSystem.TrackMouseEvent(kTmeLeave, window));
    mSystem.InjectMouseMove(160, 150); // still inside
    mSystem.InjectMouseMove(600, 150); // out
    mSystem.InjectMouseMove(150, 150); // back in and out, no longer tracked
    mSystem.InjectMouseMove(600, 150);
    EXPECT_EQ(PumpOf({kWmMouseLeave}), (std::vector<Received>{{window, kWmMouseLeave, 0, 0}}));

    // Asked while the mouse is outside: the report comes at once.
    ASSERT_TRUE(mSystem.TrackMouseEvent(kTmeLeave, window));
    EXPECT_EQ(PumpOf({kWmMouseLeave}).size(), 1u);
    // A cancelled request reports nothing.
    mSystem.InjectMouseMove(150, 150);
    ASSERT_TRUE(mSystem.TrackMouseEvent(kTmeLeave, window));
    ASSERT_TRUE(mSystem.TrackMouseEvent(kTmeLeave | kTmeCancel, window));
    mSystem.InjectMouseMove(600, 150);
    EXPECT_TRUE(PumpOf({kWmMouseLeave}).empty());
}

TEST_F(WindowSystemTest, TheCursorStaysInsideItsConfinement) {
    mSystem.InjectMouseMove(5, 5);
    const WindowRect clip{100, 100, 200, 150};
    ASSERT_TRUE(mSystem.ClipCursor(&clip));
    EXPECT_EQ(mSystem.GetClipCursor(), clip);
    EXPECT_EQ(mSystem.GetCursorPos(), (WindowPoint{100, 100})); // pulled inside at once
    mSystem.InjectMouseMove(1000, -50);
    EXPECT_EQ(mSystem.GetCursorPos(), (WindowPoint{199, 100}));
    EXPECT_TRUE(mSystem.SetCursorPos(150, 400));
    EXPECT_EQ(mSystem.GetCursorPos(), (WindowPoint{150, 149}));

    ASSERT_TRUE(mSystem.ClipCursor(nullptr));
    EXPECT_EQ(mSystem.GetClipCursor(), mSystem.GetScreenRect());
    mSystem.InjectMouseMove(1000, 600);
    EXPECT_EQ(mSystem.GetCursorPos(), (WindowPoint{1000, 600}));
    mSystem.InjectMouseMove(-10, 99999); // the screen still bounds it
    EXPECT_EQ(mSystem.GetCursorPos(), (WindowPoint{0, mSystem.GetScreenRect().mBottom - 1}));
}

TEST_F(WindowSystemTest, TheCursorCountShowsItFromZeroUp) {
    EXPECT_TRUE(mSystem.IsCursorShown());
    EXPECT_EQ(mSystem.ShowCursor(false), -1);
    EXPECT_FALSE(mSystem.IsCursorShown());
    EXPECT_EQ(mSystem.ShowCursor(false), -2);
    EXPECT_EQ(mSystem.ShowCursor(true), -1);
    EXPECT_EQ(mSystem.ShowCursor(true), 0);
    EXPECT_TRUE(mSystem.IsCursorShown());
}

TEST_F(WindowSystemTest, WheelTurnsArriveSignedInTheHighWordAtTheScreenPosition) {
    const WindowHandle window = MakePopup();
    mSystem.ShowWindow(window, kSwShow);
    mSystem.InjectMouseMove(300, 250);
    for (const int delta : {kWheelDelta, -kWheelDelta}) {
        mSystem.InjectMouseWheel(delta);
        const std::vector<Received> received = PumpOf({kWmMouseWheel});
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(HighWordSigned(static_cast<intptr_t>(received[0].wParam)), delta);
        EXPECT_EQ(received[0].lParam, MakeMessageParam(300, 250));
    }
}

TEST_F(WindowSystemTest, PlacingAWindowReportsItsMoveAndSizeAndItsTopmostState) {
    const WindowHandle window = MakePopup();
    mSystem.SetWindowLong(window, kGwlExStyle, kWsExTopmost);
    mHandler.mReceived.clear();

    ASSERT_TRUE(mSystem.SetWindowPos(window, kHwndNoTopmost, 50, 60, 0, 0, kSwpNoSize | kSwpNoActivate));
    EXPECT_EQ(mSystem.GetWindowLong(window, kGwlExStyle), 0u);
    WindowRect rect;
    ASSERT_TRUE(mSystem.GetWindowRect(window, &rect));
    EXPECT_EQ(rect, (WindowRect{50, 60, 450, 360}));
    EXPECT_EQ(mHandler.Of({kWmMove, kWmSize}), (std::vector<Received>{{window, kWmMove, 0, MakeMessageParam(50, 60)}}));
    EXPECT_EQ(mSystem.GetActiveWindow(), kNoWindow);

    mHandler.mReceived.clear();
    ASSERT_TRUE(mSystem.SetWindowPos(window, kHwndTopmost, 0, 0, 640, 480, kSwpNoMove | kSwpNoActivate));
    EXPECT_EQ(mSystem.GetWindowLong(window, kGwlExStyle), kWsExTopmost);
    EXPECT_EQ(mHandler.Of({kWmMove, kWmSize}),
              (std::vector<Received>{{window, kWmSize, kSizeRestored, MakeMessageParam(640, 480)}}));
    WindowPoint point{60, 70};
    ASSERT_TRUE(mSystem.ScreenToClient(window, &point));
    EXPECT_EQ(point, (WindowPoint{10, 10}));
    ASSERT_TRUE(mSystem.ClientToScreen(window, &point));
    EXPECT_EQ(point, (WindowPoint{60, 70}));
}

TEST_F(WindowSystemTest, CloseAndAltF4GoThroughTheDefaultProcedureToDestruction) {
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "Alt+F4" : "close");
        const WindowHandle window = MakePopup();
        mSystem.ShowWindow(window, kSwShow);
        mSystem.SetCapture(window);
        Pump();
        mHandler.mReceived.clear();
        if (byKeys) {
            mSystem.InjectKey(kVkMenu, true);
            mSystem.InjectKey(kVkF4, true);
            Pump();
            mSystem.InjectKey(kVkMenu, false);
        } else {
            mSystem.SendMessage(window, kWmClose, 0, 0);
        }
        EXPECT_FALSE(mSystem.IsWindow(window));
        EXPECT_EQ(mHandler.Of({kWmClose, kWmDestroy}),
                  (std::vector<Received>{{window, kWmClose, 0, 0}, {window, kWmDestroy, 0, 0}}));
        EXPECT_EQ(mSystem.GetActiveWindow(), kNoWindow);
        EXPECT_EQ(mSystem.GetFocus(), kNoWindow);
        EXPECT_EQ(mSystem.GetCapture(), kNoWindow);
        EXPECT_EQ(mSystem.SendMessage(window, kWmClose, 0, 0), 0);
        Pump();
    }
}

TEST_F(WindowSystemTest, APumpTakesMessagesInOrderWithTheQuitAmongThem) {
    const WindowHandle window = MakePopup();
    mSystem.PostMessage(window, kWmNull, 1, 0);
    mSystem.PostQuitMessage(3);
    mSystem.PostMessage(window, kWmNull, 2, 0);
    WindowMessage peeked;
    ASSERT_TRUE(mSystem.PeekMessage(&peeked, false)); // a look leaves it queued
    EXPECT_EQ(peeked.mWParam, 1u);
    const std::vector<WindowMessage> taken = Pump();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].mWParam, 1u);
    EXPECT_EQ(taken[1].mMessage, kWmQuit);
    EXPECT_EQ(taken[1].mWindow, kNoWindow);
    EXPECT_EQ(taken[1].mWParam, 3u);
    EXPECT_EQ(taken[2].mWParam, 2u);
    EXPECT_EQ(mSystem.DispatchMessage(taken[1]), 0);
    EXPECT_FALSE(mSystem.TranslateMessage(taken[0]));
}

TEST(MessageQueue, AWaitEndsWhenAnotherThreadPosts) {
    MessageQueue queue;
    EXPECT_FALSE(queue.Wait(1));
    std::thread poster([&queue] { queue.PostQuit(0); });
    EXPECT_TRUE(queue.Wait(MessageQueue::kInfinite));
    poster.join();
    EXPECT_EQ(queue.GetCount(), 1u);
}

TEST(MessageQueue, AFullQueueRefusesMorePosts) {
    MessageQueue queue;
    for (std::size_t i = 0; i < MessageQueue::kMaxMessages; ++i)
        ASSERT_TRUE(queue.Post(WindowMessage{}));
    EXPECT_FALSE(queue.Post(WindowMessage{}));
    WindowMessage message;
    ASSERT_TRUE(queue.Peek(&message, true));
    EXPECT_TRUE(queue.Post(WindowMessage{}));
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0u);
}

} // namespace
