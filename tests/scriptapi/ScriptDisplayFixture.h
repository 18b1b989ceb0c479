#pragma once

#include "ScriptFunctionFixture.h"
#include "app/DisplaySettings.h"
#include "app/GameWindow.h"
#include "core/EngineRandom.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "core/math/Rect.h"
#include "motion/WalkAnimator.h"
#include "platform/HeadlessRenderBackend.h"
#include "platform/WindowSystem.h"
#include "propertyset/MainPrefs.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "rendercounters/RenderCounters.h"
#include "renderframe/Z4AfterEffect.h"

#include <memory>

// A game window of a given client rectangle that exists only for the engine (no window of the
// window system behind it).
class ScriptTestGameWindow final : public GameWindow {
public:
    explicit ScriptTestGameWindow(const WindowRect& client) { mClientRect = client; }
};

// The script functions' engine state with the display side: the display settings, the main
// preferences and the game window reach the render device as the application wires them, and a
// headless render backend stands ready. Every process-wide setting these functions change (the
// display state, the renderer's state and counters, the time scale, the generator, the walk
// animators' switches) is put back after each test.
class ScriptDisplayFixture : public ScriptFunctionFixture {
protected:
    ScriptDisplayFixture() : mSavedRenderHooks(GetRenderHooks()) {
        GameEngineCore::InitMainThread();
        GetDisplaySettings() = RenderDisplayState();
        RenderHooks hooks;
        hooks.mpGetDisplayState = [] { return &GetDisplaySettings(); };
        hooks.mpGetMainPrefs = [] { return GetLoadedMainPrefs(); };
        hooks.mpGetGameWindowRect = [](Rect* rect) {
            GameWindow* window = GameWindow::Get();
            if (window == nullptr)
                return false;
            const WindowRect client = window->GetClientRect();
            *rect = Rect{client.mLeft, client.mRight, client.mTop, client.mBottom};
            return true;
        };
        SetRenderHooks(hooks);
        RenderBackend::Set(&mBackend);
    }
    ~ScriptDisplayFixture() override {
        mpWindow.reset();
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
        SetRenderHooks(mSavedRenderHooks);
        GetDisplaySettings() = RenderDisplayState();
        RenderDevice::GetState() = RenderDevice::State();
        RenderDevice::LeaveFrame();
        RenderCounters::SetRenderDelay(0);
        RenderCounters::SetRenderingEnabled(true);
        GameEngineCore::GetFrameTimer().SetTimeScale(1.0f);
        GameEngineCore::GetFrameTimer().SetFixedStep(0.0f);
        SetSelectDimAmount(0.0f);
        WalkAnimator::ResetShared();
        EngineSrand(1);
        WindowSystem::Get().GetQueue().Clear();
    }

    // The game window, client area at (0, 0) of that size.
    void OpenWindow(int width, int height) {
        mpWindow = std::make_unique<ScriptTestGameWindow>(WindowRect{0, 0, width, height});
    }
    // The device for the window, windowed at its size.
    void CreateDevice(int width, int height) {
        GetDisplaySettings().mbWindowed = true;
        GetDisplaySettings().mWindowSize = Vector2(static_cast<float>(width), static_cast<float>(height));
        ASSERT_TRUE(RenderDevice::Create(1));
    }

    HeadlessRenderBackend mBackend;
    std::unique_ptr<ScriptTestGameWindow> mpWindow;

private:
    RenderHooks mSavedRenderHooks;
};
