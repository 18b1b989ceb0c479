#pragma once

#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "renderframe/Z4EffectParameterInterface.h"

#include <cstdint>

class Camera;

// The material values of one draw. Every field starts defined (the colours black with alpha 1,
// the numbers 0), so a block of which only the diffuse colour is set (text, screen quads) hashes
// and applies the same every time. Apply always sets "sMaterialShadowIntensity",
// "sGlowIntensity", "sMaterialReflectivity", "sMaterialDiffuseColor",
// "sMaterialSpecularOnAlpha" and "sMaterialBumpDepth" (as (d, d, 1, 0)); the others only when
// mEffectFeatures asks: kFeatureSpecular the specular three, kFeatureSilhouette the silhouette
// two, kFeatureEnvironment the spherical-normal switch and the pivot point; the fog values when
// fog is on.
class Z4EffectMaterialInterface : public Z4EffectParameterInterface {
public:
    static constexpr std::uint32_t kFeatureEnvironment = 0x10; // "_ENV"
    static constexpr std::uint32_t kFeatureSpecular = 0x40;    // "_SPC"
    static constexpr std::uint32_t kFeatureSilhouette = 0x400; // the cartoon effects' outline
    static constexpr std::uint64_t kFogHashBit = std::uint64_t{0x10000} << 32;

    // FNV-1 over the fields; kFogHashBit (0x10000 in the high word) while fog is on.
    std::uint64_t ComputeHash() override;
    void Apply(const Z4EffectBinary* effect) override;

    float mSpecularExponent = 0.0f;
    float mSpecularIntensity = 0.0f;
    Color mSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color mDiffuseColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mReflectivity = 0.0f;
    float mBumpDepth = 0.0f;
    float mShadowIntensity = 0.0f;
    float mGlowIntensity = 0.0f;
    Color mSilhouetteColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mSilhouetteSize = 0.0f;
    bool mbFog = false;
    Color mFogColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mMinFogDistance = 0.0f;
    float mMaxFogDistance = 0.0f;
    float mSpecularOnAlpha = 0.0f;
    float mUseSphericalNormals = 0.0f;
    Vector3 mPivotPoint{0.0f, 0.0f, 0.0f};
    // The toon effects' colour: the lit and quantised light tints it (no effect value of the
    // data's effects carries it; the GL backend's toon program reads it from the draw).
    Color mToonMaterialColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t mEffectFeatures = 0; // the feature bits of the effect drawn (not hashed)
};

// The screen-space values of after effects: the read textures of the numbered targets
// ("sRenderTargetMap" 0, "sGaussX1Map" .. "sGaussX4Map" 1 to 4, "sGlowMap" 6,
// "s2DShadowTexture" 7, "s2DShadowMaskTexture" 8, "sTempTextureMap" the current output; with
// the outline on also "sNormalTargetMap" 19, "sOutlineTargetMap" 20, "sDepthtTargetMap" 21),
// each through GetSlotReadTexture.
class Z4EffectAEScreenSpaceInterface : public Z4EffectParameterInterface {
public:
    std::uint64_t ComputeHash() override;
    void Apply(const Z4EffectBinary* effect) override;
    // The camera's depth of field (its mbDOFEnabled and the four distances), what a mesh's
    // depth-of-field passes draw by; off without a camera.
    void SetDepthOfField(const Camera* camera);

    bool mbOutline = false;
    bool mbDepthOfField = false;
    float mDOFNear = 0.0f;
    float mDOFFar = 0.0f;
    float mDOFNearRamp = 0.0f;
    float mDOFFarRamp = 0.0f;
};

// "sDeltaU" and "sDeltaV" from the current texture of the slot: 1 / width and 1 / height for 0,
// 1 / width for both for 1 to 4 and 11 to 18; nothing for other numbers or a slot without one.
void SetAfterEffectTexelSize(std::int32_t number);
