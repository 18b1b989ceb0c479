#pragma once

#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/GameWindow.h"
#include "core/FrameTimer.h"
#include "platform/DebugOutput.h"
#include "platform/WindowSystem.h"
#include "rendercounters/RenderCounters.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A game data folder in a temporary folder, the user's folders inside it too, and everything the
// engine's console wrote. The engine's process-wide switches (restart flag, pause, frame timer,
// render counters) are put back after each test. A suite says how far start-up goes: app's own
// suite installs app and what lies below it, the start-up suite the whole start-up.
class EngineCycleFixture : public testing::Test {
protected:
    virtual void InstallStartup() = 0;

    static constexpr float kStep = 1.0f / 30.0f;

    void SetUp() override {
        mEnvironment.IsolateUser(mFolder / "home");
        std::filesystem::create_directories(mFolder / "home");
        std::filesystem::create_directories(DataPath());
        InstallStartup();
        DebugOutput::SetCapture(&mLog);
    }
    void TearDown() override {
        GameEngine::ClearRestartRequest();
        GameEngine::Shutdown();
        GameEngine::SetPaused(false);
        GameEngine::SetDoPostUpdateScriptCall(false);
        GameEngine::SetFrameLimit(0);
        GameEngine::ClearResetUserBits();
        FrameTimer& timer = GameEngine::GetFrameTimer();
        timer.SetFixedStep(0.0f);
        timer.SetTimeScale(1.0f);
        RenderCounters::SetRenderDelay(0);
        RenderCounters::SetRenderingEnabled(true);
        DebugOutput::SetCapture(nullptr);
    }

    std::string DataPath() const { return mFolder / "data"; }
    void Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(mFolder / ("data/" + name)).parent_path());
        mFolder.WriteFile("data/" + name, bytes);
    }
    // Headless, on the data folder, every frame kStep long, at most frames frames.
    StartupOptions Options(int32_t frames = 100) const {
        StartupOptions options;
        options.mDataFolder = String(DataPath());
        options.mbHeadless = true;
        options.mFixedStep = kStep;
        options.mFrameLimit = frames;
        return options;
    }
    // Initialize with Options(), every frame advancing by kStep.
    void Start() {
        const StartupOptions options = Options();
        GameEngine::GetFrameTimer().SetFixedStep(options.mFixedStep);
        ASSERT_TRUE(GameEngine::Initialize(options)) << mLog;
    }
    bool Logged(const std::string& text) const { return mLog.find(text) != std::string::npos; }
    int CountLogged(const std::string& text) const {
        int count = 0;
        for (std::size_t at = mLog.find(text); at != std::string::npos; at = mLog.find(text, at + text.size()))
            ++count;
        return count;
    }
    static WindowHandle Window() {
        GameWindow* window = GameWindow::Get();
        return window != nullptr ? window->GetHWND() : kNoWindow;
    }

    TestTempFolder mFolder;
    ScopedEnvironment mEnvironment;
    std::string mLog;
};
