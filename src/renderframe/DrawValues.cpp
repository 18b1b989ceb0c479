#include "renderframe/DrawValues.h"

#include "renderframe/Z4DrawRecord.h"

#include <cstring>
#include <string_view>

namespace EffectValueName {

const char* const kBoneMatrices[kBoneMatrixCount] = {
    "sBoneMatrix0",  "sBoneMatrix1",  "sBoneMatrix2",  "sBoneMatrix3",  "sBoneMatrix4",  "sBoneMatrix5",
    "sBoneMatrix6",  "sBoneMatrix7",  "sBoneMatrix8",  "sBoneMatrix9",  "sBoneMatrix10", "sBoneMatrix11",
    "sBoneMatrix12", "sBoneMatrix13", "sBoneMatrix14", "sBoneMatrix15", "sBoneMatrix16", "sBoneMatrix17",
    "sBoneMatrix18", "sBoneMatrix19", "sBoneMatrix20", "sBoneMatrix21", "sBoneMatrix22", "sBoneMatrix23",
    "sBoneMatrix24", "sBoneMatrix25", "sBoneMatrix26", "sBoneMatrix27", "sBoneMatrix28", "sBoneMatrix29",
    "sBoneMatrix30", "sBoneMatrix31", "sBoneMatrix32", "sBoneMatrix33", "sBoneMatrix34", "sBoneMatrix35",
    "sBoneMatrix36", "sBoneMatrix37", "sBoneMatrix38", "sBoneMatrix39", "sBoneMatrix40", "sBoneMatrix41",
    "sBoneMatrix42", "sBoneMatrix43", "sBoneMatrix44", "sBoneMatrix45", "sBoneMatrix46", "sBoneMatrix47",
    "sBoneMatrix48", "sBoneMatrix49", "sBoneMatrix50", "sBoneMatrix51", "sBoneMatrix52", "sBoneMatrix53",
    "sBoneMatrix54", "sBoneMatrix55", "sBoneMatrix56", "sBoneMatrix57", "sBoneMatrix58", "sBoneMatrix59",
    "sBoneMatrix60", "sBoneMatrix61", "sBoneMatrix62", "sBoneMatrix63",
};

} // namespace EffectValueName

namespace {

namespace N = EffectValueName;

constexpr DrawValueHandOver Carried(const char* name, const char* setBy, RenderDrawInput a) {
    return {name, setBy, {a, a, a}, 1, nullptr, nullptr};
}
constexpr DrawValueHandOver Carried(const char* name, const char* setBy, RenderDrawInput a, RenderDrawInput b) {
    return {name, setBy, {a, b, b}, 2, nullptr, nullptr};
}
constexpr DrawValueHandOver Carried(const char* name, const char* setBy, RenderDrawInput a, RenderDrawInput b,
                                    RenderDrawInput c) {
    return {name, setBy, {a, b, c}, 3, nullptr, nullptr};
}
constexpr DrawValueHandOver NotCarried(const char* name, const char* setBy, const char* reason) {
    return {name, setBy, {eDrawInputCount, eDrawInputCount, eDrawInputCount}, 0, nullptr, reason};
}
constexpr DrawValueHandOver ReadBefore(const char* name, const char* setBy, const char* reader) {
    return {name, setBy, {eDrawInputCount, eDrawInputCount, eDrawInputCount}, 0, reader, nullptr};
}

constexpr char kMatrices[] = "Z4EffectMatrixInterface";
constexpr char kSkinning[] = "Z4EffectSkinningInterface";
constexpr char kLights[] = "Z4EffectLightsInterface";
constexpr char kTextures[] = "Z4EffectTexturesInterface";
constexpr char kShadows[] = "Z4EffectShadowInterface";
constexpr char kMaterial[] = "Z4EffectMaterialInterface";
constexpr char kScreen[] = "Z4EffectAEScreenSpaceInterface";
constexpr char kTexelSize[] = "SetAfterEffectTexelSize";
constexpr char kBoneRow[] = "sBoneMatrix<n>";

constexpr DrawValueHandOver kHandOvers[] = {
    Carried(N::kWorld, kMatrices, eDrawInputWorld),
    Carried(N::kView, kMatrices, eDrawInputViewProjection, eDrawInputEye, eDrawInputViewDepth),
    Carried(N::kProjection, kMatrices, eDrawInputViewProjection),
    // Its two factors: a backend multiplies them.
    Carried(N::kWorldViewProjection, kMatrices, eDrawInputWorld, eDrawInputViewProjection),
    Carried(N::kBoneCount, kSkinning, eDrawInputBoneCount),
    Carried(kBoneRow, kSkinning, eDrawInputBones),
    // The scene's ambient and the local ambient light reach a backend as their sum.
    Carried(N::kAmbientColor, kLights, eDrawInputAmbient),
    Carried(N::kLightDirection, kLights, eDrawInputLightDirection),
    Carried(N::kLightDirectionColor, kLights, eDrawInputLightColor),
    Carried(N::kPointLightPosition0, kLights, eDrawInputPointPositions),
    Carried(N::kPointLightPosition1, kLights, eDrawInputPointPositions),
    Carried(N::kPointLightPosition2, kLights, eDrawInputPointPositions),
    Carried(N::kPointLightColor0, kLights, eDrawInputPointColors),
    Carried(N::kPointLightColor1, kLights, eDrawInputPointColors),
    Carried(N::kPointLightColor2, kLights, eDrawInputPointColors),
    Carried(N::kLocalAmbientColor, kLights, eDrawInputAmbient),
    Carried(N::kLightAlpha, kLights, eDrawInputMaterialColor),
    Carried(N::kTextureTransform, kTextures, eDrawInputTextureTransform),
    NotCarried(N::kScreenSpaceUV, kTextures,
               "only the switch is set: the screen coordinates' scaling, zoom and centre are not handed over, so "
               "such a set draws with its first coordinates"),
    Carried(N::kShadowMap, kShadows, eDrawInputShadowMaps),
    Carried(N::kShadowMatrix, kShadows, eDrawInputShadowMatrices),
    Carried(N::kShadowMapCount, kShadows, eDrawInputShadowMapCount),
    Carried(N::kShadowColor, kShadows, eDrawInputShadowColor),
    NotCarried(N::kShadowDeformable, kShadows,
               "a backend shades a receiver at its posed world position, which a deformable mesh has already"),
    Carried(N::kMaterialShadowIntensity, kMaterial, eDrawInputShadowIntensity),
    // The glow effects' colour is the material's times the glow intensity.
    Carried(N::kGlowIntensity, kMaterial, eDrawInputMaterialColor),
    Carried(N::kMaterialReflectivity, kMaterial, eDrawInputReflectivity),
    Carried(N::kMaterialDiffuseColor, kMaterial, eDrawInputMaterialColor),
    NotCarried(N::kMaterialSpecularOnAlpha, kMaterial,
               "what the highlights do to alpha is the compiled effects' own; a backend adds them to the colour only"),
    Carried(N::kMaterialBumpDepth, kMaterial, eDrawInputBumpDepth),
    Carried(N::kMaterialSpecularExp, kMaterial, eDrawInputSpecularExponent),
    // The highlight colour reaches a backend times the intensity.
    Carried(N::kMaterialSpecularIntensity, kMaterial, eDrawInputSpecularColor),
    Carried(N::kMaterialSpecularColor, kMaterial, eDrawInputSpecularColor),
    Carried(N::kMaterialSilhouetteColor, kMaterial, eDrawInputMaterialColor),
    NotCarried(N::kMaterialSilhouetteSize, kMaterial,
               "the outline's width is the frame's (RenderScreenEffect::mOutlineSize), not each set's"),
    Carried(N::kFogColor, kMaterial, eDrawInputFog, eDrawInputFogColor),
    Carried(N::kMinFogDistance, kMaterial, eDrawInputFogNear),
    Carried(N::kMaxFogDistance, kMaterial, eDrawInputFogFar),
    Carried(N::kEnvLightUseSphericalNormals, kMaterial, eDrawInputToonSphericalNormals),
    Carried(N::kEnvLightPivotPoint, kMaterial, eDrawInputToonPivot),
    Carried(N::kRenderTargetMap, kScreen, eDrawInputScreenFrame),
    Carried(N::kGaussX1Map, kScreen, eDrawInputScreenGauss1),
    Carried(N::kGaussX2Map, kScreen, eDrawInputScreenGauss2),
    Carried(N::kGaussX3Map, kScreen, eDrawInputScreenGauss3),
    Carried(N::kGaussX4Map, kScreen, eDrawInputScreenGauss4),
    Carried(N::kGlowMap, kScreen, eDrawInputScreenGlow),
    Carried(N::k2DShadowTexture, kScreen, eDrawInputScreen2DShadow),
    Carried(N::k2DShadowMaskTexture, kScreen, eDrawInputScreen2DShadowMask),
    Carried(N::kTempTextureMap, kScreen, eDrawInputScreenTemp),
    Carried(N::kNormalTargetMap, kScreen, eDrawInputScreenNormal),
    Carried(N::kOutlineTargetMap, kScreen, eDrawInputScreenOutline),
    Carried(N::kDepthtTargetMap, kScreen, eDrawInputScreenDepth),
    NotCarried(N::kDeltaU, kTexelSize, "a backend's pass knows the size of the target it draws into"),
    NotCarried(N::kDeltaV, kTexelSize, "a backend's pass knows the size of the target it draws into"),
};

constexpr char kMakers[] = "mesh, language (text)";
constexpr char kMesh[] = "mesh";

// The stream slots: those of an attribute carry it; the others say why not.
constexpr const char* kStreamSlotNames[Z4DrawRecord::kStreamSlots] = {
    "Z4DrawRecord::mpStreams[0]", "Z4DrawRecord::mpStreams[1]", "Z4DrawRecord::mpStreams[2]",
    "Z4DrawRecord::mpStreams[3]", "Z4DrawRecord::mpStreams[4]", "Z4DrawRecord::mpStreams[5]",
    "Z4DrawRecord::mpStreams[6]", "Z4DrawRecord::mpStreams[7]", "Z4DrawRecord::mpStreams[8]",
    "Z4DrawRecord::mpStreams[9]"};
constexpr const char* kStreamSlotReasons[Z4DrawRecord::kStreamSlots] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "a mesh's tangents: the device's mesh draw has no attribute for them (a backend bends normals in the "
    "surface's own frame)",
    "a mesh's smooth normals: the device's mesh draw has no attribute for them (the outline is found in the "
    "silhouettes' target)",
    nullptr,
    nullptr,
    "no maker fills it",
};

constexpr DrawValueHandOver StreamSlot(int slot) {
    for (int attribute = 0; attribute < eRenderMeshAttributeCount; ++attribute) {
        if (Z4DrawRecord::kStreamOfAttribute[attribute] == slot)
            return Carried(kStreamSlotNames[slot], kMakers,
                           static_cast<RenderDrawInput>(eDrawInputPositions + attribute));
    }
    return NotCarried(kStreamSlotNames[slot], kMakers, kStreamSlotReasons[slot]);
}

constexpr DrawValueHandOver kRecordHandOvers[] = {
    ReadBefore("RenderDrawItem::mpDraw", kMakers, "the pass lists draw each item through it"),
    ReadBefore("RenderDrawItem::mSortDepth", kMakers, "RenderPassLists: the pass's order"),
    ReadBefore("RenderDrawItem::mSortKey", kMakers, "RenderPassLists: the order within a depth"),
    NotCarried("Z4DrawRecord::mpObject", kMesh, "no step asks a record which object made it"),
    Carried("Z4DrawRecord::mpEffect", kMakers, eDrawInputEffectIndex, eDrawInputEffectName),
    Carried("Z4DrawRecord::mEffectIndex", kMakers, eDrawInputEffectIndex, eDrawInputEffectName),
    Carried("Z4DrawRecord::mEffectFeatures", kMakers, eDrawInputFeatures),
    NotCarried("Z4DrawRecord::mPass", kMakers,
               "the pass of a compiled effect's technique: a backend draws each effect with one program"),
    ReadBefore("Z4DrawRecord::mpInterfaces", kMakers,
               "Z4DrawRecord::Draw: each block's effect values and the device values it fills (the rows above)"),
    ReadBefore("Z4DrawRecord::mRenderState", kMakers,
               "Z4DrawRecord::Draw: RenderDevice::ApplyRenderState, the `eRenderBackend*` rows below"),
    NotCarried("Z4DrawRecord::mVertexFormat", kMakers, "no maker sets it: a mesh draw binds its streams"),
    NotCarried("Z4DrawRecord::mPrimitiveType", kMakers,
               "no maker draws a plain primitive range with a record: draws are runs of indexed geometry"),
    NotCarried("Z4DrawRecord::mStartVertex", kMakers,
               "no maker draws a plain primitive range with a record: draws are runs of indexed geometry"),
    NotCarried("Z4DrawRecord::mPrimitiveCount", kMakers,
               "no maker draws a plain primitive range with a record: draws are runs of indexed geometry"),
    StreamSlot(0),
    StreamSlot(1),
    StreamSlot(2),
    StreamSlot(3),
    StreamSlot(4),
    StreamSlot(5),
    StreamSlot(6),
    StreamSlot(7),
    StreamSlot(8),
    StreamSlot(9),
    Carried("Z4DrawRecord::mpIndexBuffer", kMakers, eDrawInputIndexBuffer, eDrawInputIndexSize, eDrawInputIndexCount),
    NotCarried("Z4DrawRecord::mMinVertex", kMakers,
               "a backend draws the indices as they are: the range of vertices they name is only a hint"),
    NotCarried("Z4DrawRecord::mMaxVertex", kMakers,
               "a backend draws the indices as they are: the range of vertices they name is only a hint"),
    Carried("Z4DrawRecord::mpRanges", kMakers, eDrawInputMeshRuns),
    Carried("Z4DrawRecord::mRangeCount", kMakers, eDrawInputMeshRuns),
    Carried("Z4DrawRecord::mbDepthOfField", kMesh, eDrawInputDepthOfFieldOn),
};

// Every slot has a row that carries it or says why not.
constexpr bool StreamSlotsAccounted() {
    for (int slot = 0; slot < Z4DrawRecord::kStreamSlots; ++slot) {
        const DrawValueHandOver row = StreamSlot(slot);
        if (row.mCarrierCount == 0 && row.mpNotCarried == nullptr)
            return false;
    }
    return true;
}
static_assert(StreamSlotsAccounted(), "each stream slot carries an attribute or gives the reason it does not");

struct Filler {
    RenderDrawInput mInput;
    const char* mpFilledBy;
};

constexpr Filler kFillers[] = {
    {eDrawInputEffectIndex, "Z4DrawRecord::Draw from the record's effect"},
    {eDrawInputEffectName, "Z4DrawRecord::Draw from the record's effect"},
    {eDrawInputFeatures, "Z4DrawRecord::Draw from the record's material features"},
    {eDrawInputPositions, "Z4DrawRecord::Draw from the record's streams"},
    {eDrawInputNormals, "Z4DrawRecord::Draw from the record's streams"},
    {eDrawInputVertexAlpha, "Z4DrawRecord::Draw from the record's streams"},
    {eDrawInputTexCoords0, "Z4DrawRecord::Draw from the record's streams"},
    {eDrawInputTexCoords1, "Z4DrawRecord::Draw from the record's streams"},
    {eDrawInputBlendWeights, "Z4DrawRecord::Draw from the record's streams"},
    {eDrawInputBlendIndices, "Z4DrawRecord::Draw from the record's streams"},
    {eDrawInputIndexBuffer, "Z4DrawRecord::Draw from the record's index buffer"},
    {eDrawInputIndexSize, "Z4DrawRecord::Draw from the record's index buffer"},
    {eDrawInputIndexCount, "Z4DrawRecord::Draw from the record's index buffer"},
    {eDrawInputMeshRuns, "Z4DrawRecord::Draw from the record's draw ranges"},
    {eDrawInputWorld, "Z4DrawRecord::Draw from the current transforms (matrices block)"},
    {eDrawInputViewProjection, "Z4DrawRecord::Draw from the current transforms (matrices block)"},
    {eDrawInputMaterialColor, "Z4DrawRecord::Draw from the material and lights blocks"},
    {eDrawInputTextureTransform, "Z4DrawRecord::Draw from the textures block"},
    {eDrawInputAmbient, "Z4DrawRecord::Draw from the lights block"},
    {eDrawInputLightDirection, "Z4DrawRecord::Draw from the lights block"},
    {eDrawInputLightColor, "Z4DrawRecord::Draw from the lights block"},
    {eDrawInputPointPositions, "Z4DrawRecord::Draw from the lights block"},
    {eDrawInputPointNear, "Z4DrawRecord::Draw from the lights block (no effect value)"},
    {eDrawInputPointColors, "Z4DrawRecord::Draw from the lights block"},
    {eDrawInputBones, "Z4DrawRecord::Draw from the skinning block"},
    {eDrawInputBoneCount, "Z4DrawRecord::Draw from the skinning block"},
    {eDrawInputEye, "Z4DrawRecord::Draw from the current view (matrices block)"},
    {eDrawInputFog, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputFogColor, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputFogNear, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputFogFar, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputSpecularColor, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputSpecularExponent, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputBumpDepth, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputBumpAsNormalMap, "Z4DrawRecord::Draw from the textures block (no effect value)"},
    {eDrawInputReflectivity, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputShadowMaps, "Z4DrawRecord::Draw from the shadows block"},
    {eDrawInputShadowMatrices, "Z4DrawRecord::Draw from the shadows block"},
    {eDrawInputShadowMapCount, "Z4DrawRecord::Draw from the shadows block"},
    {eDrawInputShadowLightOfMap, "Z4DrawRecord::Draw from the shadows block (no effect value)"},
    {eDrawInputShadowLights, "Z4DrawRecord::Draw from the shadows block (no effect value)"},
    {eDrawInputShadowLightCount, "Z4DrawRecord::Draw from the shadows block (no effect value)"},
    {eDrawInputShadowColor, "Z4DrawRecord::Draw from the shadows block"},
    {eDrawInputShadowIntensity, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputDepthOfFieldOn, "Z4DrawRecord::Draw from the screen-space block and the frame (no effect value)"},
    {eDrawInputViewDepth, "Z4DrawRecord::Draw from the current view (matrices block)"},
    {eDrawInputDepthOfField, "Z4DrawRecord::Draw from the screen-space block (no effect value)"},
    {eDrawInputToonColor, "Z4DrawRecord::Draw from the material block (no effect value)"},
    {eDrawInputToonSphericalNormals, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputToonPivot, "Z4DrawRecord::Draw from the material block"},
    {eDrawInputStageDiffuse, "Z4EffectTexturesInterface::Apply"},
    {eDrawInputStageLightMap, "Z4EffectTexturesInterface::Apply"},
    {eDrawInputStageLightMapPair, "Z4EffectTexturesInterface::Apply"},
    {eDrawInputStageDetail, "Z4EffectTexturesInterface::Apply"},
    {eDrawInputStageBump, "Z4EffectTexturesInterface::Apply"},
    {eDrawInputStageSpecularColor, "Z4EffectTexturesInterface::Apply"},
    {eDrawInputStageEnvironment, "Z4EffectTexturesInterface::Apply"},
    {eDrawInputStageAmbient, "Z4EffectTexturesInterface::Apply"},
    {eDrawInputStageToonRamp, "Z4EffectTexturesInterface::Apply"},
    {eDrawInputStateDepthTest, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateDepthWrite, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateDepthFunction, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateCullMode, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateAlphaTest, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateAlphaFunction, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateAlphaReference, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateBlend, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateBlendOperation, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateSourceBlend, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateDestinationBlend, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateColorWriteMask, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputStateBlendFactor, "Z4DrawRecord::Draw from the record's render state"},
    {eDrawInputScreenFrame, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenGauss1, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenGauss2, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenGauss3, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenGauss4, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenGlow, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreen2DShadow, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreen2DShadowMask, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenTemp, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenNormal, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenOutline, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenDepth, "DrawAfterEffectPass from the screen-space block"},
    {eDrawInputScreenEffectType, "DrawAfterEffectPass from the chain"},
    {eDrawInputScreenPass, "DrawAfterEffectPass from the chain"},
    {eDrawInputScreenGrade, "DrawAfterEffectPass from the scene's post-effect values"},
    {eDrawInputScreen2DShadowSize, "DrawAfterEffectPass from the frame's values"},
    {eDrawInputScreen2DShadowContour, "DrawAfterEffectPass from the scene's post-effect values"},
    {eDrawInputScreen2DShadowBackground, "DrawAfterEffectPass from the scene's post-effect values"},
    {eDrawInputScreenOutlineSize, "DrawAfterEffectPass from the frame's values"},
};

// One filler per input, in the inputs' order.
constexpr bool FillersInOrder() {
    if (sizeof(kFillers) / sizeof(kFillers[0]) != eDrawInputCount)
        return false;
    for (int i = 0; i < eDrawInputCount; ++i) {
        if (kFillers[i].mInput != i)
            return false;
    }
    return true;
}
static_assert(FillersInOrder(), "one filler per input, in RenderDrawInput's order");

} // namespace

std::span<const DrawValueHandOver> GetEffectValueHandOvers() {
    return kHandOvers;
}

std::span<const DrawValueHandOver> GetDrawRecordHandOvers() {
    return kRecordHandOvers;
}

const DrawValueHandOver* FindEffectValueHandOver(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (const char* bone : EffectValueName::kBoneMatrices) {
        if (std::strcmp(bone, name) == 0)
            name = kBoneRow;
    }
    for (const DrawValueHandOver& row : kHandOvers) {
        if (std::string_view(row.mpName) == name)
            return &row;
    }
    return nullptr;
}

const char* GetDrawInputFiller(RenderDrawInput input) {
    return input >= 0 && input < eDrawInputCount ? kFillers[input].mpFilledBy : "";
}
