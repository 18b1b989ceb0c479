#pragma once

#include "core/GameEngineCore.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "platform/HeadlessRenderBackend.h"
#include "propertyset/PropertySet.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

// What the device's hooks were called with.
struct RenderDeviceCalls {
    std::vector<bool> mWindowed;
    std::vector<Vector2> mFullscreenSizes;
    std::vector<std::pair<bool, Vector2>> mPreparedWindows;
    int mCursorReleases = 0;
    int mDevicesCreated = 0;
    int mDevicesReleasing = 0;
};

// A render device over a headless backend of its own, with the display state, the main
// preferences and the game window of the test, and every device hook recorded. Each test starts
// without a device and leaves none behind.
class RenderDeviceTest : public testing::Test {
protected:
    static constexpr std::uint32_t kWindow = 7;

    void SetUp() override {
        GameEngineCore::InitMainThread();
        mSavedHooks = GetRenderHooks();
        sDisplay = RenderDisplayState();
        sDisplay.mbWindowed = true;
        sDisplay.mWindowSize = Vector2(640.0f, 480.0f);
        sCalls = RenderDeviceCalls();
        sPrefs = &mPrefs;
        sWindowRect = Rect{0, 640, 0, 480};
        sRefusedTiers.clear();
        RenderHooks hooks;
        hooks.mpGetDisplayState = [] { return &sDisplay; };
        hooks.mpGetMainPrefs = [] { return sPrefs; };
        hooks.mpGetGameWindowRect = [](Rect* rect) {
            *rect = sWindowRect;
            return true;
        };
        hooks.mpPrepareGameWindow = [](bool windowed, const Vector2& size) {
            sCalls.mPreparedWindows.emplace_back(windowed, size);
        };
        hooks.mpSetWindowed = [](bool windowed) { sCalls.mWindowed.push_back(windowed); };
        hooks.mpSetFullscreenSize = [](const Vector2& size) { sCalls.mFullscreenSizes.push_back(size); };
        hooks.mpReleaseCursorState = [] { ++sCalls.mCursorReleases; };
        hooks.mpEffectAcceptsQualityTier = [](int tier) {
            for (int refused : sRefusedTiers) {
                if (refused == tier)
                    return false;
            }
            return true;
        };
        hooks.mpDeviceCreated = [] { ++sCalls.mDevicesCreated; };
        hooks.mpDeviceReleasing = [] { ++sCalls.mDevicesReleasing; };
        SetRenderHooks(hooks);
        RenderBackend::Set(&mBackend);
    }

    void TearDown() override {
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
        SetRenderHooks(mSavedHooks);
        // The device's settings live for the process: put back what a new process has.
        RenderDevice::SetCullMirror(false);
        RenderDevice::SetBackgroundColor(Color(0.0f, 0.0f, 0.0f));
        RenderDevice::SetLetterboxEnabled(true);
        RenderDevice::ResetDrawStatistics();
        RenderDevice::LeaveFrame();
        RenderDevice::GetState() = RenderDevice::State();
        RenderDevice::ApplyRenderState(Z4RenderStateBlock::GetDefault());
    }

    // Makes the device; the test fails when it cannot.
    void Create() { ASSERT_TRUE(RenderDevice::Create(kWindow)); }

    HeadlessRenderBackend mBackend;
    PropertySet mPrefs;

    static inline RenderDisplayState sDisplay;
    static inline RenderDeviceCalls sCalls;
    static inline PropertySet* sPrefs = nullptr;
    static inline Rect sWindowRect;
    static inline std::vector<int> sRefusedTiers;

private:
    RenderHooks mSavedHooks;
};
