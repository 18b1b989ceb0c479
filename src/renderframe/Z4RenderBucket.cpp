#include "renderframe/Z4RenderBucket.h"

#include "platform/RenderBackend.h"
#include "render/LinearHeap.h"
#include "render/RenderDevice.h"
#include "renderframe/FrameAfterEffects.h"
#include "renderframe/RenderFrameLog.h"
#include "renderframe/ScreenDrawing.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4RenderTarget.h"

Z4RenderBucket::Z4RenderBucket(Z4RenderTarget* target, std::int32_t value, const RenderViewport* viewport)
    : mpTarget(target), mValue(value), mbViewport(viewport != nullptr) {
    if (viewport != nullptr)
        mViewport = *viewport;
}

Z4RenderBucket::~Z4RenderBucket() = default;

void Z4RenderBucket::AddQuadPass(const Handle<Z4EffectBinary>& effect, std::int32_t pass) {
    QuadPass* quad = LinearHeap::GetRenderHeap().New<QuadPass>();
    if (quad == nullptr)
        return;
    quad->mhEffect = effect;
    quad->mPass = pass;
    if (mpLast != nullptr)
        mpLast->mpNext = quad;
    else
        mpFirst = quad;
    mpLast = quad;
    ++mPassCount;
}

void Z4RenderBucket::Execute(std::int32_t) {
    // A target that cannot be bound draws nothing rather than into the back buffer.
    const bool bound = SetCurrentRenderTarget(mpTarget);
    if (mbViewport)
        RenderDevice::SetDeviceViewport(mViewport);
    for (QuadPass* quad = bound ? mpFirst : nullptr; quad != nullptr; quad = quad->mpNext) {
        const Z4EffectBinary* effect = quad->mhEffect.IsEmpty() ? nullptr : quad->mhEffect.GetObject();
        Z4EffectAEScreenSpaceInterface screen;
        screen.mbOutline = IsFrameOutlineOn();
        screen.Apply(effect);
        RenderDevice::SetBlendMode(RenderDevice::kBlendNormal);
        RenderDevice::SetRenderStateField(eRenderStateDepthTest, 0);
        RenderDevice::SetRenderStateField(eRenderStateDepthWrite, 0);
        RenderDevice::SetCullMode(1);
        RenderDevice::SetVertexFormat(kScreenQuadVertexFormat);
        RenderDevice::DrawPrimitive(kRenderPrimitiveTriangleList, 0, 2);
        if (effect != nullptr)
            DrawAfterEffectPass(effect->mEffectType, quad->mPass);
        RenderFrameRecord record;
        record.mKind = eRecordQuadPass;
        record.mEffectType = effect != nullptr ? effect->mEffectType : -1;
        record.mPass = quad->mPass;
        record.mpTarget = mpTarget;
        RenderDevice::GetDeviceViewport(&record.mViewport);
        RenderFrameLog::Add(record);
    }
    SetCurrentRenderTarget(nullptr);
    // The passes live in the frame heap until its reset; the bucket only forgets them.
    mpFirst = mpLast = nullptr;
    mPassCount = 0;
}
