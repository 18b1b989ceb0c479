#pragma once

#include "platform/RenderDrawInputs.h"

#include <span>

// The effect values the parameter blocks set (Z4EffectValues), each name written once here for
// the blocks that set it and for the list of what reaches a backend.
namespace EffectValueName {
// Transforms (Z4EffectMatrixInterface)
inline constexpr char kWorld[] = "sWorld";
inline constexpr char kView[] = "sView";
inline constexpr char kProjection[] = "sProjection";
inline constexpr char kWorldViewProjection[] = "sWorldViewProjection";
// Skinning (Z4EffectSkinningInterface)
inline constexpr char kBoneCount[] = "sBoneCount";
inline constexpr int kBoneMatrixCount = 64;
extern const char* const kBoneMatrices[kBoneMatrixCount]; // "sBoneMatrix0" .. "sBoneMatrix63"
// Lights (Z4EffectLightsInterface)
inline constexpr char kAmbientColor[] = "sAmbientColor";
inline constexpr char kLightDirection[] = "sLightDirection";
inline constexpr char kLightDirectionColor[] = "sLightDirectionColor";
inline constexpr char kPointLightPosition0[] = "sPointLightPosition0";
inline constexpr char kPointLightPosition1[] = "sPointLightPosition1";
inline constexpr char kPointLightPosition2[] = "sPointLightPosition2";
inline constexpr char kPointLightColor0[] = "sPointLightColor0";
inline constexpr char kPointLightColor1[] = "sPointLightColor1";
inline constexpr char kPointLightColor2[] = "sPointLightColor2";
inline constexpr char kLocalAmbientColor[] = "sLocalAmbientColor";
inline constexpr char kLightAlpha[] = "sLightAlpha";
// Textures (Z4EffectTexturesInterface)
inline constexpr char kTextureTransform[] = "sTextureTransform";
inline constexpr char kScreenSpaceUV[] = "sScreenSpaceUV";
// Shadows (Z4EffectShadowInterface)
inline constexpr char kShadowMap[] = "sShadowMap";
inline constexpr char kShadowMatrix[] = "sShadowMatrix";
inline constexpr char kShadowMapCount[] = "sShadowMapCount";
inline constexpr char kShadowColor[] = "sShadowColor";
inline constexpr char kShadowDeformable[] = "sShadowDeformable";
// Material (Z4EffectMaterialInterface)
inline constexpr char kMaterialShadowIntensity[] = "sMaterialShadowIntensity";
inline constexpr char kGlowIntensity[] = "sGlowIntensity";
inline constexpr char kMaterialReflectivity[] = "sMaterialReflectivity";
inline constexpr char kMaterialDiffuseColor[] = "sMaterialDiffuseColor";
inline constexpr char kMaterialSpecularOnAlpha[] = "sMaterialSpecularOnAlpha";
inline constexpr char kMaterialBumpDepth[] = "sMaterialBumpDepth";
inline constexpr char kMaterialSpecularExp[] = "sMaterialSpecularExp";
inline constexpr char kMaterialSpecularIntensity[] = "sMaterialSpecularIntensity";
inline constexpr char kMaterialSpecularColor[] = "sMaterialSpecularColor";
inline constexpr char kMaterialSilhouetteColor[] = "sMaterialSilhouetteColor";
inline constexpr char kMaterialSilhouetteSize[] = "sMaterialSilhouetteSize";
inline constexpr char kFogColor[] = "sFogColor";
inline constexpr char kMinFogDistance[] = "sMinFogDistance";
inline constexpr char kMaxFogDistance[] = "sMaxFogDistance";
inline constexpr char kEnvLightUseSphericalNormals[] = "sEnvLightUseSphericalNormals";
inline constexpr char kEnvLightPivotPoint[] = "sEnvLightPivotPoint";
// After effects' screen space (Z4EffectAEScreenSpaceInterface, SetAfterEffectTexelSize)
inline constexpr char kRenderTargetMap[] = "sRenderTargetMap";
inline constexpr char kGaussX1Map[] = "sGaussX1Map";
inline constexpr char kGaussX2Map[] = "sGaussX2Map";
inline constexpr char kGaussX3Map[] = "sGaussX3Map";
inline constexpr char kGaussX4Map[] = "sGaussX4Map";
inline constexpr char kGlowMap[] = "sGlowMap";
inline constexpr char k2DShadowTexture[] = "s2DShadowTexture";
inline constexpr char k2DShadowMaskTexture[] = "s2DShadowMaskTexture";
inline constexpr char kTempTextureMap[] = "sTempTextureMap";
inline constexpr char kNormalTargetMap[] = "sNormalTargetMap";
inline constexpr char kOutlineTargetMap[] = "sOutlineTargetMap";
inline constexpr char kDepthtTargetMap[] = "sDepthtTargetMap";
inline constexpr char kDeltaU[] = "sDeltaU";
inline constexpr char kDeltaV[] = "sDeltaV";
} // namespace EffectValueName

// A value handed to drawing (an effect value or a draw record's field) and how it reaches a
// backend: the device inputs Z4DrawRecord::Draw (mesh draws) or the after-effect pass
// (DrawAfterEffectPass) fill from it, what reads it on the way, or the reason nothing does.
// Effect values are set for a game's compiled effects; a backend draws by the inputs.
struct DrawValueHandOver {
    const char* mpName; // the bone matrices' row: "sBoneMatrix<n>"
    const char* mpSetBy;
    RenderDrawInput mCarriers[3];
    int mCarrierCount;
    const char* mpReadBefore; // what reads it before the device; null: nothing
    const char* mpNotCarried; // null when carried or read before the device
};
// Every value the blocks set, block by block.
std::span<const DrawValueHandOver> GetEffectValueHandOvers();
// Every field of a draw record (Z4DrawRecord), the stream slots one by one.
std::span<const DrawValueHandOver> GetDrawRecordHandOvers();
// The row of a name the blocks set (each bone matrix finds the bones' row); null for a name no
// row lists.
const DrawValueHandOver* FindEffectValueHandOver(const char* name);

// What fills a device input on the way to a backend; "" out of range.
const char* GetDrawInputFiller(RenderDrawInput input);
