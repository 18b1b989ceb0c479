#include "renderframe/Z4EffectInterfaces.h"

#include "renderframe/DrawValues.h"
#include "renderframe/EffectHash.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4EffectValues.h"
#include "renderframe/Z4RenderTarget.h"
#include "scene/Camera.h"

#include <cstring>

std::uint64_t Z4EffectMaterialInterface::ComputeHash() {
    std::uint32_t hash = EffectHash::kOffset;
    EffectHash::Add(hash, mSpecularExponent);
    EffectHash::Add(hash, mSpecularIntensity);
    EffectHash::Add(hash, mSpecularColor);
    EffectHash::Add(hash, mDiffuseColor);
    EffectHash::Add(hash, mReflectivity);
    EffectHash::Add(hash, mBumpDepth);
    EffectHash::Add(hash, mShadowIntensity);
    EffectHash::Add(hash, mGlowIntensity);
    EffectHash::Add(hash, mSilhouetteColor);
    EffectHash::Add(hash, mSilhouetteSize);
    EffectHash::Add(hash, mFogColor);
    EffectHash::Add(hash, mMinFogDistance);
    EffectHash::Add(hash, mMaxFogDistance);
    EffectHash::Add(hash, mSpecularOnAlpha);
    EffectHash::Add(hash, mUseSphericalNormals);
    EffectHash::Add(hash, mPivotPoint.x);
    EffectHash::Add(hash, mPivotPoint.y);
    EffectHash::Add(hash, mPivotPoint.z);
    EffectHash::Add(hash, mToonMaterialColor);
    mParameterHash = hash | (mbFog ? kFogHashBit : 0);
    return mParameterHash;
}

void Z4EffectMaterialInterface::Apply(const Z4EffectBinary*) {
    Z4EffectValues::SetFloat(EffectValueName::kMaterialShadowIntensity, mShadowIntensity);
    Z4EffectValues::SetFloat(EffectValueName::kGlowIntensity, mGlowIntensity);
    Z4EffectValues::SetFloat(EffectValueName::kMaterialReflectivity, mReflectivity);
    Z4EffectValues::SetColor(EffectValueName::kMaterialDiffuseColor, mDiffuseColor);
    Z4EffectValues::SetFloat(EffectValueName::kMaterialSpecularOnAlpha, mSpecularOnAlpha);
    Z4EffectValues::SetVector(EffectValueName::kMaterialBumpDepth, mBumpDepth, mBumpDepth, 1.0f, 0.0f);
    if ((mEffectFeatures & kFeatureSpecular) != 0) {
        Z4EffectValues::SetFloat(EffectValueName::kMaterialSpecularExp, mSpecularExponent);
        Z4EffectValues::SetFloat(EffectValueName::kMaterialSpecularIntensity, mSpecularIntensity);
        Z4EffectValues::SetColor(EffectValueName::kMaterialSpecularColor, mSpecularColor);
    }
    if ((mEffectFeatures & kFeatureSilhouette) != 0) {
        Z4EffectValues::SetColor(EffectValueName::kMaterialSilhouetteColor, mSilhouetteColor);
        Z4EffectValues::SetFloat(EffectValueName::kMaterialSilhouetteSize, mSilhouetteSize);
    }
    if (mbFog) {
        Z4EffectValues::SetColor(EffectValueName::kFogColor, mFogColor);
        Z4EffectValues::SetFloat(EffectValueName::kMinFogDistance, mMinFogDistance);
        Z4EffectValues::SetFloat(EffectValueName::kMaxFogDistance, mMaxFogDistance);
    }
    if ((mEffectFeatures & kFeatureEnvironment) != 0) {
        Z4EffectValues::SetFloat(EffectValueName::kEnvLightUseSphericalNormals, mUseSphericalNormals);
        Z4EffectValues::SetVector(EffectValueName::kEnvLightPivotPoint, mPivotPoint.x, mPivotPoint.y, mPivotPoint.z,
                                  0.0f);
    }
}

std::uint64_t Z4EffectAEScreenSpaceInterface::ComputeHash() {
    mParameterHash = mbOutline ? 1 : 0;
    if (mbDepthOfField) {
        std::uint32_t hash = EffectHash::kOffset;
        for (float value : {mDOFNear, mDOFFar, mDOFNearRamp, mDOFFarRamp})
            EffectHash::Add(hash, value);
        mParameterHash |= 2 | (std::uint64_t{hash} << 32);
    }
    return mParameterHash;
}

void Z4EffectAEScreenSpaceInterface::SetDepthOfField(const Camera* camera) {
    mbDepthOfField = camera != nullptr && camera->mbDOFEnabled;
    if (mbDepthOfField)
        camera->GetDepthOfField(&mDOFFar, &mDOFNear, &mDOFFarRamp, &mDOFNearRamp);
    else
        mDOFNear = mDOFFar = mDOFNearRamp = mDOFFarRamp = 0.0f;
}

void Z4EffectAEScreenSpaceInterface::Apply(const Z4EffectBinary*) {
    struct Binding {
        const char* mName;
        std::int32_t mTarget;
    };
    static constexpr Binding kBindings[] = {
        {EffectValueName::kRenderTargetMap, 0}, {EffectValueName::kGaussX1Map, 1},
        {EffectValueName::kGaussX2Map, 2},      {EffectValueName::kGaussX3Map, 3},
        {EffectValueName::kGaussX4Map, 4},      {EffectValueName::kGlowMap, 6},
        {EffectValueName::k2DShadowTexture, 7}, {EffectValueName::k2DShadowMaskTexture, 8}};
    static constexpr Binding kOutline[] = {{EffectValueName::kNormalTargetMap, 19},
                                           {EffectValueName::kOutlineTargetMap, 20},
                                           {EffectValueName::kDepthtTargetMap, 21}};
    for (const Binding& binding : kBindings)
        Z4EffectValues::SetTarget(binding.mName, GetSlotReadTexture(binding.mTarget));
    Z4EffectValues::SetTarget(EffectValueName::kTempTextureMap, GetSlotReadTexture(Z4AfterEffect::CurrentOutput));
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
        Z4EffectValues::SetFloat(EffectValueName::kDeltaU, u);
        Z4EffectValues::SetFloat(EffectValueName::kDeltaV, 1.0f / static_cast<float>(current->mHeight));
    } else if ((number >= 1 && number <= 4) || (number >= 11 && number <= 18)) {
        Z4EffectValues::SetFloat(EffectValueName::kDeltaU, u);
        Z4EffectValues::SetFloat(EffectValueName::kDeltaV, u);
    }
}
