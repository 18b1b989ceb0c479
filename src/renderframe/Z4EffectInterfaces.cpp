#include "renderframe/Z4EffectInterfaces.h"

#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4EffectValues.h"
#include "renderframe/Z4RenderTarget.h"

#include <cstring>

namespace {

constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

void Fnv1(std::uint32_t& hash, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        hash *= kFnvPrime;
        hash ^= p[i];
    }
}

void Fnv1(std::uint32_t& hash, float value) {
    Fnv1(hash, &value, sizeof(value));
}

void Fnv1(std::uint32_t& hash, const Color& color) {
    for (float channel : {color.r, color.g, color.b, color.a})
        Fnv1(hash, channel);
}

} // namespace

std::uint64_t Z4EffectMaterialInterface::ComputeHash() {
    std::uint32_t hash = kFnvOffset;
    Fnv1(hash, mSpecularExponent);
    Fnv1(hash, mSpecularIntensity);
    Fnv1(hash, mSpecularColor);
    Fnv1(hash, mDiffuseColor);
    Fnv1(hash, mReflectivity);
    Fnv1(hash, mBumpDepth);
    Fnv1(hash, mShadowIntensity);
    Fnv1(hash, mGlowIntensity);
    Fnv1(hash, mSilhouetteColor);
    Fnv1(hash, mSilhouetteSize);
    Fnv1(hash, mFogColor);
    Fnv1(hash, mMinFogDistance);
    Fnv1(hash, mMaxFogDistance);
    Fnv1(hash, mSpecularOnAlpha);
    Fnv1(hash, mUseSphericalNormals);
    Fnv1(hash, mPivotPoint.x);
    Fnv1(hash, mPivotPoint.y);
    Fnv1(hash, mPivotPoint.z);
    mParameterHash = hash | (mbFog ? kFogHashBit : 0);
    return mParameterHash;
}

void Z4EffectMaterialInterface::Apply(const Z4EffectBinary*) {
    Z4EffectValues::SetFloat("sMaterialShadowIntensity", mShadowIntensity);
    Z4EffectValues::SetFloat("sGlowIntensity", mGlowIntensity);
    Z4EffectValues::SetFloat("sMaterialReflectivity", mReflectivity);
    Z4EffectValues::SetColor("sMaterialDiffuseColor", mDiffuseColor);
    Z4EffectValues::SetFloat("sMaterialSpecularOnAlpha", mSpecularOnAlpha);
    Z4EffectValues::SetVector("sMaterialBumpDepth", mBumpDepth, mBumpDepth, 1.0f, 0.0f);
    if ((mEffectFeatures & kFeatureSpecular) != 0) {
        Z4EffectValues::SetFloat("sMaterialSpecularExp", mSpecularExponent);
        Z4EffectValues::SetFloat("sMaterialSpecularIntensity", mSpecularIntensity);
        Z4EffectValues::SetColor("sMaterialSpecularColor", mSpecularColor);
    }
    if ((mEffectFeatures & kFeatureSilhouette) != 0) {
        Z4EffectValues::SetColor("sMaterialSilhouetteColor", mSilhouetteColor);
        Z4EffectValues::SetFloat("sMaterialSilhouetteSize", mSilhouetteSize);
    }
    if (mbFog) {
        Z4EffectValues::SetColor("sFogColor", mFogColor);
        Z4EffectValues::SetFloat("sMinFogDistance", mMinFogDistance);
        Z4EffectValues::SetFloat("sMaxFogDistance", mMaxFogDistance);
    }
    if ((mEffectFeatures & kFeatureEnvironment) != 0) {
        Z4EffectValues::SetFloat("sEnvLightUseSphericalNormals", mUseSphericalNormals);
        Z4EffectValues::SetVector("sEnvLightPivotPoint", mPivotPoint.x, mPivotPoint.y, mPivotPoint.z, 0.0f);
    }
}

std::uint64_t Z4EffectAEScreenSpaceInterface::ComputeHash() {
    mParameterHash = mbOutline ? 1 : 0;
    return mParameterHash;
}

void Z4EffectAEScreenSpaceInterface::Apply(const Z4EffectBinary*) {
    struct Binding {
        const char* mName;
        std::int32_t mTarget;
    };
    static constexpr Binding kBindings[] = {{"sRenderTargetMap", 0}, {"sGaussX1Map", 1},         {"sGaussX2Map", 2},
                                            {"sGaussX3Map", 3},      {"sGaussX4Map", 4},         {"sGlowMap", 6},
                                            {"s2DShadowTexture", 7}, {"s2DShadowMaskTexture", 8}};
    static constexpr Binding kOutline[] = {
        {"sNormalTargetMap", 19}, {"sOutlineTargetMap", 20}, {"sDepthtTargetMap", 21}};
    for (const Binding& binding : kBindings)
        Z4EffectValues::SetTarget(binding.mName, GetSlotReadTexture(binding.mTarget));
    Z4EffectValues::SetTarget("sTempTextureMap", GetSlotReadTexture(Z4AfterEffect::CurrentOutput));
    if (mbOutline) {
        for (const Binding& binding : kOutline)
            Z4EffectValues::SetTarget(binding.mName, GetSlotReadTexture(binding.mTarget));
    }
}

void SetAfterEffectTexelSize(std::int32_t number) {
    const Z4RenderTargetSlot* slot = GetRenderTargetSlot(number);
    const Z4RenderTarget* current = slot != nullptr ? slot->GetCurrent() : nullptr;
    if (current == nullptr || current->mWidth <= 0 || current->mHeight <= 0)
        return;
    const float u = 1.0f / static_cast<float>(current->mWidth);
    if (number == 0) {
        Z4EffectValues::SetFloat("sDeltaU", u);
        Z4EffectValues::SetFloat("sDeltaV", 1.0f / static_cast<float>(current->mHeight));
    } else if ((number >= 1 && number <= 4) || (number >= 11 && number <= 18)) {
        Z4EffectValues::SetFloat("sDeltaU", u);
        Z4EffectValues::SetFloat("sDeltaV", u);
    }
}
