#include "renderframe/RenderFrameHooks.h"

#include "meta/RegisterTypes.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "renderframe/AfterEffect.h"
#include "renderframe/RenderFrameLog.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4Buffers.h"
#include "renderframe/Z4EffectManager.h"
#include "renderframe/Z4RenderTarget.h"
#include "scene/SceneHooks.h"

namespace {

// The slots take the new back buffer's sizes and the after effects are made anew; an effect
// missing from the data leaves the table short (the frame runs no after effect it lacks).
void DeviceCreated() {
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    SetRenderTargetSlotSizes(width, height);
    CreateAfterEffects();
}

void DeviceReleasing() {
    DeleteAfterEffects();
    Z4RenderTarget::ReleasePool();
}

} // namespace

void RegisterRenderFrameTypes() {
    RegisterTypes<Z4VertexBuffer, Z4IndexBuffer, AfterEffect>();
}

void InstallRenderFrameHooks() {
    RenderHooks render = GetRenderHooks();
    render.mpDeviceCreated = &DeviceCreated;
    render.mpDeviceReleasing = &DeviceReleasing;
    render.mpEffectAcceptsQualityTier = &Z4EffectManager::AcceptsQualityTier;
    SetRenderHooks(render);
    SceneHooks scene = GetSceneHooks();
    scene.mpAttachAfterEffect = &AfterEffect::AttachToAgent;
    SetSceneHooks(scene);
}

void NotifyEffectManagerFrame() {
    RenderFrameLog::Clear();
}
