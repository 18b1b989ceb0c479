#pragma once

#include "SceneTestSupport.h"
#include "app/DisplaySettings.h"
#include "platform/HeadlessRenderBackend.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "renderframe/RenderFrameHooks.h"
#include "renderframe/RenderFrameLog.h"

// A windowed 1024 x 768 back buffer on the headless device over the scenes of SceneTest, with
// the display settings' letterbox rule and this library's device hooks installed; the frame log starts empty. Made
// without the device, a test makes it with CreateDevice (after caching what the device's creation looks for).
class RenderFrameTest : public SceneTest {
protected:
    explicit RenderFrameTest(bool createDevice = true) : mSavedRenderHooks(GetRenderHooks()) {
        Display() = RenderDisplayState();
        Display().mbWindowed = true;
        Display().mWindowSize = Vector2(1024.0f, 768.0f);
        RenderHooks hooks;
        hooks.mpGetDisplayState = [] { return &Display(); };
        hooks.mpComputeLetterboxViewport = &ComputeLetterboxViewport;
        SetRenderHooks(hooks);
        InstallRenderFrameHooks();
        RenderBackend::Set(&mBackend);
        if (createDevice)
            CreateDevice();
        NotifyEffectManagerFrame();
    }
    void CreateDevice() { EXPECT_TRUE(RenderDevice::Create(1)); }
    ~RenderFrameTest() override {
        DeleteAllAgents();
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
        RenderDevice::SetLetterboxEnabled(true);
        SetRenderHooks(mSavedRenderHooks);
        RenderFrameLog::Clear();
    }

    static RenderDisplayState& Display() {
        static RenderDisplayState display;
        return display;
    }

    HeadlessRenderBackend mBackend;
    RenderHooks mSavedRenderHooks;
};
