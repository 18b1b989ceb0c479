// The message loop: its passes, the pump, message filters, idle handlers, pausing and the
// system cursor.
#include "AppEngineFixture.h"
#include "app/GameCursor.h"
#include "app/HardwareExit.h"
#include "platform/WindowsConstants.h"
#include "testsupport/EngineStepRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ApplicationRunTest : public AppEngineFixture {
protected:
    void SetUp() override {
        AppEngineFixture::SetUp();
        Write("_boot.lua", "print(1)\n");
        Start();
        GameWindow::Get()->Show(Win32::kSwShowNormal);
        WindowSystem::Get().GetQueue().Clear();
    }
    void TearDown() override {
        WindowSystem::Get().GetQueue().Clear();
        AppEngineFixture::TearDown();
    }
};

// Records every key message the game window receives.
class KeyFilter final : public Application::MessageFilter {
public:
    explicit KeyFilter(bool take) : mbTake(take) {}
    bool PreTranslateMessage(const WindowMessage& message) override {
        if (message.mMessage != Win32::kWmKeyDown && message.mMessage != Win32::kWmKeyUp)
            return false;
        mSeen.push_back(message.mMessage);
        return mbTake;
    }
    bool mbTake;
    std::vector<uint32_t> mSeen;
};

TEST_F(ApplicationRunTest, AHeldKeyReachesTheGameOnceAndItsReleaseAlways) {
    KeyFilter filter(false);
    Application::AddMessageFilter(&filter);
    WindowSystem& system = WindowSystem::Get();
    system.SetFocus(Window());
    system.InjectKey(Win32::kVkA, true);
    system.InjectKey(Win32::kVkA, true); // auto-repeat
    system.InjectKey(Win32::kVkA, true);
    system.InjectKey(Win32::kVkA, false);
    Application::PumpMessages();
    Application::RemoveMessageFilter(&filter);
    EXPECT_EQ(filter.mSeen, (std::vector<uint32_t>{Win32::kWmKeyDown, Win32::kWmKeyUp}));
}

TEST_F(ApplicationRunTest, FiltersAreAskedLastRegisteredFirstAndOneThatTakesAMessageEndsIt) {
    KeyFilter first(false);
    KeyFilter taker(true);
    KeyFilter last(false);
    Application::AddMessageFilter(&first);
    Application::AddMessageFilter(&taker);
    Application::AddMessageFilter(&last);
    WindowSystem::Get().SetFocus(Window());
    WindowSystem::Get().InjectKey(Win32::kVkZ, true);
    WindowSystem::Get().InjectKey(Win32::kVkZ, false);
    Application::PumpMessages();
    Application::RemoveMessageFilter(&first);
    Application::RemoveMessageFilter(&taker);
    Application::RemoveMessageFilter(&last);
    EXPECT_EQ(last.mSeen.size(), 2u);
    EXPECT_EQ(taker.mSeen.size(), 2u);
    EXPECT_TRUE(first.mSeen.empty());
}

TEST_F(ApplicationRunTest, PumpingStopsAtTheQuitMessageAndWhatFollowsWaits) {
    WindowSystem& system = WindowSystem::Get();
    system.PostMessage(Window(), Win32::kWmNull, 0, 0);
    system.PostQuitMessage(1);
    system.PostMessage(Window(), Win32::kWmNull, 0, 0);
    Application::PumpMessages();
    EXPECT_TRUE(Application::IsQuitSeen());
    EXPECT_EQ(system.GetQueue().GetCount(), 1u);
}

class CountingIdle final : public Application::IdleHandler {
public:
    void OnIdle() override {
        ++mCalls;
        if (mpAddOnce != nullptr) {
            Application::AddIdleHandler(mpAddOnce);
            mpAddOnce = nullptr;
        }
    }
    int mCalls = 0;
    Application::IdleHandler* mpAddOnce = nullptr;
};

TEST_F(ApplicationRunTest, IdleHandlersAddedDuringAPassRunInThatPass) {
    CountingIdle added;
    CountingIdle first;
    first.mpAddOnce = &added;
    Application::AddIdleHandler(&first);
    const int count = Application::Get()->RunOnce();
    Application::RemoveIdleHandler(&first);
    Application::RemoveIdleHandler(&added);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first.mCalls, 1);
    EXPECT_EQ(added.mCalls, 1);
}

// Counts the quit messages the pump takes.
class QuitCounter final : public Application::MessageFilter {
public:
    bool PreTranslateMessage(const WindowMessage& message) override {
        mQuits += message.mMessage == Win32::kWmQuit ? 1 : 0;
        return false;
    }
    int mQuits = 0;
};

TEST_F(ApplicationRunTest, APassPostsTheQuitMessageWhenTheFrameAnswersFalseOrARestartIsRequested) {
    QuitCounter quits;
    Application::AddMessageFilter(&quits);
    Application* app = Application::Get();
    app->RunOnce();
    EXPECT_EQ(quits.mQuits, 0);

    GameEngine::RequestRestart();
    app->RunOnce();
    EXPECT_EQ(quits.mQuits, 1);
    EXPECT_TRUE(Application::IsQuitSeen());
    GameEngine::ClearRestartRequest();
    Application::RemoveMessageFilter(&quits);

    // Hiding the window deactivates (pauses) the game; once running again, the frame finds the
    // window hidden and the run ends.
    WindowSystem::Get().ShowWindow(Window(), Win32::kSwHide);
    EXPECT_TRUE(GameEngine::IsPaused());
    GameEngine::SetPaused(false);
    app->Run();
    EXPECT_TRUE(Application::IsQuitSeen());
}

TEST_F(ApplicationRunTest, WhilePausedNoFrameRunsButTheHardwareExitsArePolled) {
    EngineStepRecorder steps;
    GameEngine::SetPaused(true);
    GameEngine::GetHardwareExit()->RequestExit();
    Application::Get()->RunOnce();
    EXPECT_EQ(steps.Count(eEngineStepUpdateFrameTimer), 0);
    EXPECT_TRUE(GameEngine::IsRestartRequested());
    EXPECT_FALSE(GameEngine::GetHardwareExit()->IsExitRequested());

    // With running in the background, a paused game runs its frames.
    GameEngine::ClearRestartRequest();
    GameEngine::SetRunInBackground(true);
    Application::Get()->RunOnce();
    GameEngine::SetRunInBackground(false);
    EXPECT_EQ(steps.Count(eEngineStepUpdateFrameTimer), 1);
}

TEST_F(ApplicationRunTest, TheSystemCursorHidesOnlyWhileTheGameDrawsItsOwnInsideTheActiveWindow) {
    WindowSystem& system = WindowSystem::Get();
    WindowRect client;
    ASSERT_TRUE(system.GetClientRect(Window(), &client));
    WindowPoint inside{client.Width() / 2, client.Height() / 2};
    ASSERT_TRUE(system.ClientToScreen(Window(), &inside));
    Application* app = Application::Get();
    SetCursorShown(true);

    system.SetCursorPos(inside.mX, inside.mY);
    app->RunOnce();
    EXPECT_FALSE(GameEngine::IsSystemCursorShown());
    EXPECT_FALSE(system.IsCursorShown());

    // The window reports the mouse outside its client area.
    GameWindow::Get()->SetMouseOutside(true);
    app->RunOnce();
    EXPECT_TRUE(system.IsCursorShown());
    GameWindow::Get()->SetMouseOutside(false);
    app->RunOnce();
    EXPECT_FALSE(system.IsCursorShown());

    // The game hides its cursor: the player needs the system's.
    SetCursorShown(false);
    app->RunOnce();
    EXPECT_TRUE(system.IsCursorShown());
    SetCursorShown(true);
    app->RunOnce();
    EXPECT_FALSE(system.IsCursorShown());

    // Another application has the focus.
    system.SetActiveWindow(kNoWindow);
    GameEngine::SetRunInBackground(true);
    app->RunOnce();
    EXPECT_TRUE(system.IsCursorShown());
    system.SetActiveWindow(Window());
    app->RunOnce();
    GameEngine::SetRunInBackground(false);
    EXPECT_FALSE(system.IsCursorShown());

    system.SetCursorPos(0, 0);
    app->RunOnce();
    EXPECT_TRUE(GameEngine::IsSystemCursorShown());
    EXPECT_TRUE(system.IsCursorShown());
    SetCursorShown(false);
}

TEST_F(ApplicationRunTest, TheGameWindowPausesOnDeactivationAndPowerSuspension) {
    WindowSystem& system = WindowSystem::Get();
    EXPECT_TRUE(GameEngine::IsApplicationActive());
    system.SetActiveWindow(kNoWindow);
    EXPECT_FALSE(GameEngine::IsApplicationActive());
    EXPECT_TRUE(GameEngine::IsPaused());
    system.SetActiveWindow(Window());
    EXPECT_FALSE(GameEngine::IsPaused());

    system.SendMessage(Window(), Win32::kWmPowerBroadcast, Win32::kPbtApmSuspend, 0);
    EXPECT_TRUE(GameEngine::IsPaused());
    system.SendMessage(Window(), Win32::kWmPowerBroadcast, Win32::kPbtApmResumeSuspend, 0);
    EXPECT_FALSE(GameEngine::IsPaused());

    // Alt+F4 quits and goes no further.
    system.SendMessage(Window(), Win32::kWmSysKeyDown, Win32::kVkF4, 0);
    Application::PumpMessages();
    EXPECT_TRUE(Application::IsQuitSeen());
    EXPECT_NE(GameWindow::Get(), nullptr);
}

TEST_F(ApplicationRunTest, TheGameWindowIsMadeWithItsClassPlaceStylesAndTitle) {
    const WindowRecord* record = WindowSystem::Get().FindWindow(Window());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mClassStyle, Win32::kCsDblClks);
    // The device starts full screen: the window keeps its system menu and takes the popup
    // style, topmost, without border, caption or minimise box; it stays at its initial place,
    // its client area the full-screen size, as a display mode of that size would make it.
    EXPECT_EQ(record->mStyle, Win32::kWsPopup | Win32::kWsSysMenu);
    EXPECT_EQ(record->mExStyle, GameWindow::kExStyle);
    EXPECT_EQ(record->mRect, (WindowRect{GameWindow::kInitialRect.mLeft, GameWindow::kInitialRect.mTop,
                                         GameWindow::kInitialRect.mLeft + 1024, GameWindow::kInitialRect.mTop + 768}));
    EXPECT_EQ(record->mTitle, "Quillfen Games");
}

} // namespace
