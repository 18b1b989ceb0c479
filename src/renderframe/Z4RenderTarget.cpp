#include "renderframe/Z4RenderTarget.h"

#include "render/RenderDevice.h"
#include "render/ShadowLightMap.h"
#include "renderframe/Z4AfterEffect.h"
#include "scene/Scene.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

namespace {

std::vector<std::unique_ptr<Z4RenderTarget>>& Pool() {
    static std::vector<std::unique_ptr<Z4RenderTarget>> pool;
    return pool;
}

std::array<Z4RenderTargetSlot, kRenderTargetSlotCount>& Slots() {
    static std::array<Z4RenderTargetSlot, kRenderTargetSlotCount> slots = [] {
        std::array<Z4RenderTargetSlot, kRenderTargetSlotCount> made{};
        for (std::int32_t i = 0; i < kRenderTargetSlotCount; ++i)
            made[static_cast<std::size_t>(i)].mId = i;
        return made;
    }();
    return slots;
}

bool gbWideShadowFormat = false;

bool IsShadowSlot(std::int32_t number) {
    return number >= 11 && number <= 18;
}

// Redirect entries 2 to 9 read the shadow textures 0 to 7.
constexpr int kShadowRedirectCount = 8;

Z4RenderTarget* gpCurrentTarget = nullptr;

Z4RenderTarget* FindSceneShadowTexture(int index) {
    for (Scene* scene = Scene::ActiveScenes().GetHead(); scene != nullptr; scene = Scene::ActiveScenes().Next(scene)) {
        const ShadowLightMap* map = scene->GetShadowLightMap();
        if (!scene->IsHidden() && map != nullptr && map->GetShadowTextureCount() > index)
            return map->GetShadowTexture(index);
    }
    return nullptr;
}

} // namespace

Z4RenderTarget* Z4RenderTarget::AcquirePooled(std::int32_t width, std::int32_t height, bool isFloat, bool texture,
                                              bool wide) {
    // A float target's format follows the wide flag, so it must match too: a half-float target
    // handed out as a 32-bit depth map would lose its precision.
    for (const std::unique_ptr<Z4RenderTarget>& target : Pool()) {
        if (!target->mbInUse && !target->mbDefault && target->mWidth == width && target->mHeight == height &&
            target->mbFloat == isFloat && target->mbTexture == texture && (!isFloat || target->mbWide == wide)) {
            target->mbInUse = true;
            return target.get();
        }
    }
    auto made = std::unique_ptr<Z4RenderTarget>(new (std::nothrow) Z4RenderTarget());
    if (made == nullptr)
        return nullptr;
    made->mWidth = width;
    made->mHeight = height;
    made->mbFloat = isFloat;
    made->mbTexture = texture;
    made->mbWide = wide;
    made->mbInUse = true;
    if (texture && isFloat) {
        made->mFormat = wide ? eRenderFormatA16B16G16R16F : eRenderFormatR32F;
        made->mbBorder = true;
    }
    if (texture && RenderDevice::IsCreated())
        made->mTexture = RenderBackend::Get().CreateTexture(width, height, 1, made->mFormat, eRenderPoolDefault);
    Pool().push_back(std::move(made));
    return Pool().back().get();
}

bool Z4RenderTarget::TakeDirtyFlag(Z4RenderTarget* target) {
    if (target == nullptr)
        return false;
    const bool wasInUse = target->mbInUse;
    target->mbInUse = false;
    return wasInUse;
}

Z4RenderTarget* Z4RenderTarget::GetDefault() {
    static Z4RenderTarget target = [] {
        Z4RenderTarget made;
        made.mbDefault = true;
        return made;
    }();
    RenderDevice::GetScreenSize(&target.mWidth, &target.mHeight);
    return &target;
}

void Z4RenderTarget::ReleasePool() {
    ResetRenderTargetSlots();
    gpCurrentTarget = nullptr;
    for (const std::unique_ptr<Z4RenderTarget>& target : Pool()) {
        if (target->mTexture != 0)
            RenderBackend::Get().ReleaseTexture(target->mTexture);
    }
    Pool().clear();
}

int Z4RenderTarget::GetPoolSize() {
    return static_cast<int>(Pool().size());
}

Z4RenderTarget* Z4RenderTargetSlot::GetCurrent() const {
    return mpSecondary != nullptr ? mpCurrent : mpPrimary;
}

bool Z4RenderTargetSlot::Swap() {
    if (mpSecondary == nullptr)
        return false;
    mpPrevious = mpCurrent;
    mpCurrent = mpCurrent == mpSecondary ? mpPrimary : mpSecondary;
    return true;
}

Z4RenderTarget* Z4RenderTargetSlot::CreateSecondary(std::int32_t passCount) {
    if (mpSecondary != nullptr)
        ReleaseSecondary();
    mpSecondary = IsShadowSlot(mId) ? Z4RenderTarget::AcquirePooled(1024, 1024, true, true, true)
                                    : Z4RenderTarget::AcquirePooled(mWidth, mHeight, false, true, false);
    if (passCount % 2 != 0) {
        mpCurrent = mpPrimary;
    } else {
        mpCurrent = mpSecondary;
        mpPrevious = mpPrimary;
    }
    return mpSecondary;
}

void Z4RenderTargetSlot::ReleaseSecondary() {
    if (mpSecondary == nullptr)
        return;
    Z4RenderTarget::TakeDirtyFlag(mpSecondary);
    mpSecondary = nullptr;
    mpCurrent = nullptr;
    mpPrevious = nullptr;
}

Z4RenderTargetSlot* GetRenderTargetSlot(std::int32_t number) {
    if (number < 0 || number >= kRenderTargetSlotCount)
        return nullptr;
    return &Slots()[static_cast<std::size_t>(number)];
}

void SetRenderTargetSlotSizes(std::int32_t backBufferWidth, std::int32_t backBufferHeight) {
    const std::int32_t larger = backBufferWidth > backBufferHeight ? backBufferWidth : backBufferHeight;
    const std::int32_t side = larger >= 1028 ? 512 : (larger < 516 ? 128 : 256);
    for (Z4RenderTargetSlot& slot : Slots()) {
        std::int32_t width = backBufferWidth;
        std::int32_t height = backBufferHeight;
        if (slot.mId >= 1 && slot.mId <= 4)
            width = height = side >> (slot.mId - 1);
        else if (IsShadowSlot(slot.mId))
            width = height = 1024;
        slot.mWidth = width;
        slot.mHeight = height;
    }
}

void ResetRenderTargetSlots() {
    for (Z4RenderTargetSlot& slot : Slots()) {
        slot.mpPrimary = slot.mpSecondary = slot.mpCurrent = slot.mpPrevious = nullptr;
        slot.mbRendered = false;
    }
}

Z4RenderTarget* GetSlotWriteTexture(std::int32_t number) {
    Z4RenderTargetSlot* slot = GetRenderTargetSlot(number);
    if (slot == nullptr)
        return nullptr;
    if (slot->mpPrimary == nullptr) {
        Z4RenderTarget* target = nullptr;
        if (IsShadowSlot(number))
            target = Z4RenderTarget::AcquirePooled(slot->mWidth, slot->mHeight, true, true, gbWideShadowFormat);
        else if (number == 20)
            target = Z4RenderTarget::AcquirePooled(slot->mWidth * 2, slot->mHeight * 2, false, true, false);
        else
            target = Z4RenderTarget::AcquirePooled(slot->mWidth, slot->mHeight, false, true, false);
        if (target == nullptr)
            return nullptr;
        slot->mpPrimary = target;
    }
    return slot->GetCurrent();
}

Z4RenderTarget* GetSlotReadTexture(std::int32_t number) {
    Z4RenderTargetSlot* slot = GetRenderTargetSlot(number);
    if (slot == nullptr)
        return nullptr;
    if (number == 0) {
        if (Z4AfterEffect::FrameImageRedirects[0])
            return GetRenderTargetSlot(6)->GetCurrent();
        if (Z4AfterEffect::FrameImageRedirects[1])
            return GetRenderTargetSlot(7)->GetCurrent();
        for (int k = 0; k < kShadowRedirectCount; ++k) {
            if (Z4AfterEffect::FrameImageRedirects[2 + k])
                return FindSceneShadowTexture(k);
        }
    }
    return slot->mpPrevious != nullptr ? slot->mpPrevious : slot->GetCurrent();
}

void SetWideShadowFormat(bool wide) {
    gbWideShadowFormat = wide;
}

bool SetCurrentRenderTarget(Z4RenderTarget* target) {
    if (target == nullptr || target->mbDefault) {
        gpCurrentTarget = nullptr;
        RenderBackend::Get().SetRenderTarget(0);
        return true;
    }
    if (target->mTexture == 0 || !RenderBackend::Get().SetRenderTarget(target->mTexture)) {
        gpCurrentTarget = nullptr;
        RenderBackend::Get().SetRenderTarget(0);
        return false;
    }
    gpCurrentTarget = target;
    RenderDevice::SetDeviceViewport(RenderViewport(target->mWidth, target->mHeight, 0, 0, 0.0f, 1.0f));
    return true;
}

Z4RenderTarget* GetCurrentRenderTarget() {
    return gpCurrentTarget;
}
