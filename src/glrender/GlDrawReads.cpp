#include "glrender/GlDrawReads.h"

#include "glrender/GlAfterEffects.h"
#include "glrender/GlPrograms.h"

namespace {

using L = GlProgram::Locations;

struct Read {
    RenderDrawInput mInput;
    int L::*mUniforms[3];
    const char* mpStep;
    const char* mpNotRead; // null when read
};

constexpr char kUniforms[] = "SetMeshUniforms";
constexpr char kTraits[] = "DescribeTraits, ChooseFeatures";
constexpr char kStreams[] = "BindMeshStreams";
constexpr char kShadows[] = "GatherShadowMaps, BindShadowMaps";
constexpr char kMaps[] = "BindMeshMaps";
constexpr char kStates[] = "ApplyStates";
constexpr char kAfterEffects[] = "GlAfterEffects::Draw";

// The screen maps' readers come from the after effects' own choice of inputs.
constexpr Read kReads[] = {
    {eDrawInputEffectIndex, {}, "ChooseFeatures, DrawsColor, DrawsNothing", nullptr},
    {eDrawInputEffectName, {}, "ChooseMeshProgram (the line naming an effect without a program)", nullptr},
    {eDrawInputFeatures, {}, "ChooseFeatures", nullptr},
    {eDrawInputPositions, {}, "BindMeshStreams: attribute `aPosition`", nullptr},
    {eDrawInputNormals, {}, "BindMeshStreams: attribute `aNormal`", nullptr},
    {eDrawInputVertexAlpha, {}, "BindMeshStreams: attribute `aAlpha`", nullptr},
    {eDrawInputTexCoords0, {}, "BindMeshStreams: attribute `aTexCoord0`", nullptr},
    {eDrawInputTexCoords1, {}, "BindMeshStreams: attribute `aTexCoord1`", nullptr},
    {eDrawInputBlendWeights, {}, "BindMeshStreams: attribute `aBlendWeights`", nullptr},
    {eDrawInputBlendIndices, {}, "BindMeshStreams: attribute `aBlendIndices`", nullptr},
    {eDrawInputIndexBuffer, {}, "PrepareRun, DrawMeshRun", nullptr},
    {eDrawInputIndexSize, {}, "PrepareRun", nullptr},
    {eDrawInputIndexCount, {}, nullptr, "a run is checked against the index buffer's own bytes"},
    {eDrawInputMeshRuns, {}, "DrawPrimitive, PrepareRun, DrawMeshRun", nullptr},
    {eDrawInputWorld, {&L::mWorld}, kUniforms, nullptr},
    {eDrawInputViewProjection, {&L::mViewProjection}, kUniforms, nullptr},
    {eDrawInputMaterialColor, {&L::mMaterialColor}, kUniforms, nullptr},
    {eDrawInputTextureTransform, {&L::mTextureTransform}, kUniforms, nullptr},
    {eDrawInputAmbient, {&L::mAmbient}, kUniforms, nullptr},
    {eDrawInputLightDirection, {&L::mLightDirection}, kUniforms, nullptr},
    {eDrawInputLightColor, {&L::mLightColor}, kUniforms, nullptr},
    {eDrawInputPointPositions, {&L::mPointPositions}, kUniforms, nullptr},
    {eDrawInputPointNear, {&L::mPointNear}, kUniforms, nullptr},
    {eDrawInputPointColors,
     {&L::mPointColors},
     "SetMeshUniforms, DescribeTraits (the lights a program lights)",
     nullptr},
    {eDrawInputBones, {&L::mBones}, kUniforms, nullptr},
    {eDrawInputBoneCount, {&L::mBones}, "SetMeshUniforms (the bones given), DescribeTraits", nullptr},
    {eDrawInputEye, {&L::mEye}, kUniforms, nullptr},
    {eDrawInputFog, {}, kTraits, nullptr},
    {eDrawInputFogColor, {&L::mFogColor}, kUniforms, nullptr},
    {eDrawInputFogNear, {&L::mFogRange}, kUniforms, nullptr},
    {eDrawInputFogFar, {&L::mFogRange}, kUniforms, nullptr},
    {eDrawInputSpecularColor, {&L::mSpecularColor}, "SetMeshUniforms, DescribeTraits", nullptr},
    {eDrawInputSpecularExponent, {&L::mSpecularExponent}, "SetMeshUniforms, DescribeTraits", nullptr},
    {eDrawInputBumpDepth, {&L::mBumpDepth}, kUniforms, nullptr},
    {eDrawInputBumpAsNormalMap, {&L::mBumpAsNormalMap}, kUniforms, nullptr},
    {eDrawInputReflectivity, {&L::mReflectivity}, kUniforms, nullptr},
    {eDrawInputShadowMaps, {&L::mShadowMaps}, kShadows, nullptr},
    {eDrawInputShadowMatrices, {&L::mShadowMatrix}, kShadows, nullptr},
    {eDrawInputShadowMapCount, {}, "GatherShadowMaps, ChooseFeatures (the maps a program reads)", nullptr},
    {eDrawInputShadowLightOfMap, {&L::mShadowMapSpans}, kShadows, nullptr},
    {eDrawInputShadowLights,
     {&L::mShadowLightPlaces, &L::mShadowLightColors, &L::mShadowLightNear},
     "BindShadowMaps",
     nullptr},
    {eDrawInputShadowLightCount, {}, "GatherShadowMaps", nullptr},
    {eDrawInputShadowColor, {&L::mShadowColor}, "BindShadowMaps", nullptr},
    {eDrawInputShadowIntensity, {&L::mShadowColor}, "BindShadowMaps (alpha)", nullptr},
    {eDrawInputDepthOfFieldOn, {}, kTraits, nullptr},
    {eDrawInputViewDepth, {&L::mViewDepth}, kUniforms, nullptr},
    {eDrawInputDepthOfField, {&L::mDepthOfField}, kUniforms, nullptr},
    {eDrawInputToonColor, {&L::mToonColor}, kUniforms, nullptr},
    {eDrawInputToonSphericalNormals, {&L::mToonPivot}, "SetMeshUniforms (w)", nullptr},
    {eDrawInputToonPivot, {&L::mToonPivot}, kUniforms, nullptr},
    {eDrawInputStageDiffuse, {&L::mDiffuse}, "BindMeshMaps, DescribeTraits", nullptr},
    {eDrawInputStageLightMap, {&L::mLightMap}, "BindMeshMaps, DescribeTraits", nullptr},
    {eDrawInputStageLightMapPair,
     {},
     nullptr,
     "nothing binds a texture there: a mesh's light-map pair is two coordinate factors"},
    {eDrawInputStageDetail, {&L::mDetailMap}, kMaps, nullptr},
    {eDrawInputStageBump, {&L::mBumpMap}, kMaps, nullptr},
    {eDrawInputStageSpecularColor, {&L::mSpecularColorMap}, kMaps, nullptr},
    {eDrawInputStageEnvironment, {&L::mEnvironmentMap}, kMaps, nullptr},
    {eDrawInputStageAmbient, {&L::mAmbientMap}, kMaps, nullptr},
    {eDrawInputStageToonRamp, {&L::mToonRamp}, kMaps, nullptr},
    {eDrawInputStateDepthTest, {}, kStates, nullptr},
    {eDrawInputStateDepthWrite, {}, kStates, nullptr},
    {eDrawInputStateDepthFunction, {}, kStates, nullptr},
    {eDrawInputStateCullMode, {}, kStates, nullptr},
    {eDrawInputStateAlphaTest, {&L::mAlphaFunction}, "SetAlphaTest", nullptr},
    {eDrawInputStateAlphaFunction, {&L::mAlphaFunction}, "SetAlphaTest", nullptr},
    {eDrawInputStateAlphaReference, {&L::mAlphaReference}, "SetAlphaTest", nullptr},
    {eDrawInputStateBlend, {}, kStates, nullptr},
    {eDrawInputStateBlendOperation, {}, kStates, nullptr},
    {eDrawInputStateSourceBlend, {}, kStates, nullptr},
    {eDrawInputStateDestinationBlend, {}, kStates, nullptr},
    {eDrawInputStateColorWriteMask, {}, kStates, nullptr},
    {eDrawInputStateBlendFactor, {}, kStates, nullptr},
    {eDrawInputScreenFrame, {}, kAfterEffects, nullptr},
    {eDrawInputScreenGauss1, {}, kAfterEffects, nullptr},
    {eDrawInputScreenGauss2, {}, kAfterEffects, nullptr},
    {eDrawInputScreenGauss3, {}, kAfterEffects, nullptr},
    {eDrawInputScreenGauss4, {}, kAfterEffects, nullptr},
    {eDrawInputScreenGlow, {}, nullptr, "the glow's first blur reads it as the frame map, redirected"},
    {eDrawInputScreen2DShadow, {}, kAfterEffects, nullptr},
    {eDrawInputScreen2DShadowMask, {}, kAfterEffects, nullptr},
    {eDrawInputScreenTemp, {}, kAfterEffects, nullptr},
    {eDrawInputScreenNormal, {}, nullptr, "the outline is found in the silhouettes' target (depth), not by normals"},
    {eDrawInputScreenOutline, {}, kAfterEffects, nullptr},
    {eDrawInputScreenDepth, {}, kAfterEffects, nullptr},
    {eDrawInputScreenEffectType, {}, "GlAfterEffects::Draw (the program)", nullptr},
    {eDrawInputScreenPass, {}, "GlAfterEffects::Draw (the blur's direction and source)", nullptr},
    {eDrawInputScreenGrade, {&L::mLevels, &L::mSaturation, &L::mTint}, "GlAfterEffects::Draw", nullptr},
    {eDrawInputScreen2DShadowSize, {}, "GlAfterEffects::Draw: uniform `uValues` of type 29", nullptr},
    {eDrawInputScreen2DShadowContour, {}, "GlAfterEffects::Draw: uniform `uValues` of type 30", nullptr},
    {eDrawInputScreen2DShadowBackground, {}, "GlAfterEffects::Draw: uniform `uValues` of type 30", nullptr},
    {eDrawInputScreenOutlineSize, {}, "GlAfterEffects::Draw: uniform `uValues` of type 47", nullptr},
};

constexpr bool ReadsInOrder() {
    if (sizeof(kReads) / sizeof(kReads[0]) != eDrawInputCount)
        return false;
    for (int i = 0; i < eDrawInputCount; ++i) {
        if (kReads[i].mInput != i || (kReads[i].mpStep == nullptr) == (kReads[i].mpNotRead == nullptr))
            return false;
    }
    return true;
}
static_assert(ReadsInOrder(), "one entry per input in RenderDrawInput's order: a step that reads it or a reason");

bool IsScreenMap(RenderDrawInput input) {
    return input >= eDrawInputScreenFrame && input <= eDrawInputScreenDepth;
}

} // namespace

namespace GlDrawReads {

std::string GetReader(RenderDrawInput input) {
    if (input < 0 || input >= eDrawInputCount || kReads[input].mpStep == nullptr)
        return std::string();
    const Read& read = kReads[input];
    std::string uniforms;
    for (int L::*member : GetUniforms(input)) {
        uniforms += uniforms.empty() ? "uniform `" : ", `";
        uniforms += GlProgram::GetUniformName(member);
        uniforms += "`";
    }
    std::string text = uniforms.empty() ? read.mpStep : uniforms + " (" + read.mpStep + ")";
    if (IsScreenMap(input)) {
        const auto types = GlAfterEffects::GetTypesReading(static_cast<RenderScreenMap>(input - eDrawInputScreenFrame));
        if (types.empty())
            return std::string();
        text += types.size() == 1 ? ", after effect " : ", after effects ";
        for (std::size_t i = 0; i < types.size(); ++i)
            text += (i == 0 ? "" : ", ") + std::to_string(types[i]);
    }
    return text;
}

std::vector<int GlProgram::Locations::*> GetUniforms(RenderDrawInput input) {
    std::vector<int L::*> uniforms;
    if (input < 0 || input >= eDrawInputCount)
        return uniforms;
    for (int L::*member : kReads[input].mUniforms) {
        if (member != nullptr)
            uniforms.push_back(member);
    }
    return uniforms;
}

const char* GetReasonNotRead(RenderDrawInput input) {
    return input >= 0 && input < eDrawInputCount ? kReads[input].mpNotRead : nullptr;
}

} // namespace GlDrawReads
