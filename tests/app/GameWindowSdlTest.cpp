// The game window over the SDL window system on SDL's dummy driver: events pushed into SDL's
// queue reach the game window as they would from a display.
#include "AppEngineFixture.h"
#include "app/DisplaySettings.h"
#include "platform/SdlWindowSystem.h"
#include "platform/WindowsConstants.h"
#include "render/RenderDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void PushKey(uint32_t type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Records the quit and close messages the loop takes, and lets them through.
class QuitFilter final : public Application::MessageFilter {
public:
    bool PreTranslateMessage(const WindowMessage& message) override {
        if (message.mMessage == Win32::kWmQuit || message.mMessage == Win32::kWmClose)
            mSeen.push_back(message);
        return false;
    }
    std::vector<WindowMessage> mSeen;
};

class GameWindowSdlTest : public AppEngineFixture {
protected:
    void SetUp() override {
        AppEngineFixture::SetUp();
        GetDisplaySettings() = RenderDisplayState();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(mWindows.Open(&error)) << error;
        WindowSystem::Set(&mWindows);
        Write("_boot.lua", "print(1)\n");
        Start();
        GameWindow::Get()->Show(Win32::kSwShowNormal);
        Application::PumpMessages();
        Application::AddMessageFilter(&mFilter);
    }
    void TearDown() override {
        Application::RemoveMessageFilter(&mFilter);
        AppEngineFixture::TearDown();
        WindowSystem::Set(nullptr);
        unsetenv("SDL_VIDEODRIVER");
        GetDisplaySettings() = RenderDisplayState();
    }
    SDL_Window* GameSdlWindow() const { return mWindows.GetSdlWindow(Window()); }

    SdlWindowSystem mWindows;
    QuitFilter mFilter;
};

TEST_F(GameWindowSdlTest, AltEnterFromSdlTogglesTheWindowAndAltF4Quits) {
    ASSERT_NE(GameSdlWindow(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(GameSdlWindow()), "Quillfen Games");
    // The device starts full screen.
    EXPECT_NE(SDL_GetWindowFlags(GameSdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);

    PushKey(SDL_KEYDOWN, SDLK_LALT);
    PushKey(SDL_KEYDOWN, SDLK_RETURN);
    PushKey(SDL_KEYUP, SDLK_RETURN);
    Application::PumpMessages();
    EXPECT_TRUE(GetDisplaySettings().mbWindowed);
    RenderDevice::Present();
    EXPECT_EQ(SDL_GetWindowFlags(GameSdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(GameSdlWindow(), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 450);
    EXPECT_TRUE(mFilter.mSeen.empty());

    // A quit with exit code 1, and the window stays until the run ends.
    PushKey(SDL_KEYDOWN, SDLK_F4);
    Application::PumpMessages();
    ASSERT_EQ(mFilter.mSeen.size(), 1u);
    EXPECT_EQ(mFilter.mSeen[0].mMessage, Win32::kWmQuit);
    EXPECT_EQ(mFilter.mSeen[0].mWParam, 1u);
    EXPECT_NE(GameWindow::Get(), nullptr);
    PushKey(SDL_KEYUP, SDLK_F4);
    PushKey(SDL_KEYUP, SDLK_LALT);
}

TEST_F(GameWindowSdlTest, TheCloseButtonEndsTheRunAndTakesTheWindow) {
    const WindowHandle window = Window();
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(GameSdlWindow());
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    Application::PumpMessages();
    ASSERT_EQ(mFilter.mSeen.size(), 1u);
    EXPECT_EQ(mFilter.mSeen[0].mMessage, Win32::kWmClose);
    EXPECT_TRUE(Application::IsQuitSeen());
    EXPECT_EQ(GameWindow::Get(), nullptr);
    EXPECT_EQ(mWindows.GetSdlWindow(window), nullptr);
}

} // namespace
