#pragma once

#include "SceneTestSupport.h"
#include "platform/HeadlessRenderBackend.h"
#include "render/Letterbox.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "renderframe/RenderFrameHooks.h"
#include "renderframe/RenderFrameLog.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"

#include <string>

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

// RenderFrameTest with an opened scene "yard" whose current camera is the agent "Cam" (of the
// camera module), the
// light and camera module files (shadow cameras are made from the latter), and lights made from
// the light module with a kind of the test's choosing.
class LitSceneTest : public RenderFrameTest {
protected:
    LitSceneTest() {
        SceneHooks hooks = GetSceneHooks();
        hooks.mpHasScriptState = [] { return true; };
        SetSceneHooks(hooks);
        mLightFile = MakeSet(LightInstance::kModuleFile);
        LightInstance::AddModuleKeys(Of(mLightFile));
        mCameraFile = MakeSet(Camera::kModuleFile);
        InitModulePropertyHandles();
        mScene = CacheScene("yard");
        mScene->Open();
        Ptr<Agent> camera = CreateAndSetUp(mScene, "Cam", mCameraFile);
        EXPECT_NE(camera->GetNode()->GetObjData<Camera>(Symbol(), false), nullptr);
        mScene->PushCamera(camera.Get());
        NotifyEffectManagerFrame();
    }

    LightInstance* MakeLight(const char* name, int kind, bool on = true, const Vector3& pos = Vector3()) {
        Handle<PropertySet> classProps = MakeSet(std::string(name) + ".prop");
        Of(classProps).AddParent(mLightFile, false);
        Ptr<Agent> agent = CreateAndSetUp(mScene, name, classProps);
        agent->GetNode()->mLocalPosition = pos;
        agent->GetNode()->Invalidate();
        auto* light = agent->GetNode()->GetObjData<LightInstance>(Symbol(), false);
        light->mLightType.mLightType = kind;
        light->mbOn = on;
        return light;
    }

    Handle<PropertySet> mLightFile;
    Handle<PropertySet> mCameraFile;
    Scene* mScene = nullptr;
};
