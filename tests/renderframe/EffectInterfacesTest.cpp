#include "RenderFrameTestSupport.h"
#include "renderframe/DrawValues.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "renderframe/Z4EffectValues.h"
#include "renderframe/Z4RenderTarget.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

class EffectInterfacesTest : public RenderFrameTest {
protected:
    EffectInterfacesTest() { Z4EffectValues::Clear(); }
    ~EffectInterfacesTest() override {
        Z4EffectValues::Clear();
        Z4AfterEffect::CurrentOutput = 0;
    }
    static const float* Floats(const char* name) {
        const Z4EffectValues::Value* value = Z4EffectValues::Find(name);
        return value != nullptr ? value->mFloats : nullptr;
    }
};

TEST_F(EffectInterfacesTest, ABlockWithOnlyItsDiffuseColourSetHashesAlikeAndFogSetsTheHighWord) {
    Z4EffectMaterialInterface first;
    Z4EffectMaterialInterface second;
    EXPECT_EQ(first.mParameterHash, 0u);
    first.mDiffuseColor = Color(1, 0.5f, 0, 1);
    second.mDiffuseColor = Color(1, 0.5f, 0, 1);
    EXPECT_EQ(first.ComputeHash(), second.ComputeHash());
    EXPECT_EQ(first.mParameterHash >> 32, 0u);
    second.mDiffuseColor.g = 0.25f;
    EXPECT_NE(first.ComputeHash(), second.ComputeHash());
    first.mbFog = true;
    EXPECT_EQ(first.ComputeHash() >> 32, 0x10000u);
}

TEST_F(EffectInterfacesTest, ApplyAlwaysSetsSixValuesAndTheOthersOnlyWhenTheEffectAsks) {
    Z4EffectMaterialInterface material;
    material.mBumpDepth = 2.5f;
    material.mSpecularExponent = 4.0f;
    material.mSilhouetteSize = 3.0f;
    material.mPivotPoint = Vector3(1, 2, 3);
    material.Apply(nullptr);
    for (const char* name : {"sMaterialShadowIntensity", "sGlowIntensity", "sMaterialReflectivity",
                             "sMaterialDiffuseColor", "sMaterialSpecularOnAlpha"})
        EXPECT_NE(Floats(name), nullptr) << name;
    const float* bump = Floats("sMaterialBumpDepth");
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump[0], 2.5f);
    EXPECT_EQ(bump[1], 2.5f);
    EXPECT_EQ(bump[2], 1.0f);
    EXPECT_EQ(bump[3], 0.0f);
    for (const char* name : {"sMaterialSpecularExp", "sMaterialSilhouetteSize", "sEnvLightPivotPoint", "sFogColor"})
        EXPECT_EQ(Floats(name), nullptr) << name;

    material.mEffectFeatures = Z4EffectMaterialInterface::kFeatureSpecular |
                               Z4EffectMaterialInterface::kFeatureSilhouette |
                               Z4EffectMaterialInterface::kFeatureEnvironment;
    material.mbFog = true;
    material.Apply(nullptr);
    EXPECT_EQ(Floats("sMaterialSpecularExp")[0], 4.0f);
    EXPECT_EQ(Floats("sMaterialSilhouetteSize")[0], 3.0f);
    EXPECT_EQ(Floats("sEnvLightPivotPoint")[2], 3.0f);
    EXPECT_NE(Floats("sMaxFogDistance"), nullptr);
}

TEST_F(EffectInterfacesTest, ScreenSpaceValuesBindTheReadTexturesAndTexelSizesFollowTheSlot) {
    SetRenderTargetSlotSizes(1024, 768);
    const Z4RenderTarget* frame = GetSlotWriteTexture(0);
    const Z4RenderTarget* gauss = GetSlotWriteTexture(1);
    const Z4RenderTarget* outline = GetSlotWriteTexture(20);
    Z4AfterEffect::CurrentOutput = 1;
    Z4EffectAEScreenSpaceInterface screen;
    screen.Apply(nullptr);
    EXPECT_EQ(Z4EffectValues::Find("sRenderTargetMap")->mpTarget, frame);
    EXPECT_EQ(Z4EffectValues::Find("sGaussX1Map")->mpTarget, gauss);
    EXPECT_EQ(Z4EffectValues::Find("sTempTextureMap")->mpTarget, gauss);
    EXPECT_EQ(Z4EffectValues::Find("sGlowMap")->mpTarget, nullptr);
    EXPECT_EQ(Z4EffectValues::Find("sOutlineTargetMap"), nullptr);
    screen.mbOutline = true;
    screen.Apply(nullptr);
    EXPECT_EQ(Z4EffectValues::Find("sOutlineTargetMap")->mpTarget, outline);

    SetAfterEffectTexelSize(0);
    EXPECT_EQ(Floats("sDeltaU")[0], 1.0f / 1024.0f);
    EXPECT_EQ(Floats("sDeltaV")[0], 1.0f / 768.0f);
    SetAfterEffectTexelSize(1); // 256 square at 1024 x 768
    EXPECT_EQ(Floats("sDeltaU")[0], 1.0f / 256.0f);
    EXPECT_EQ(Floats("sDeltaV")[0], 1.0f / 256.0f);
    // No texture, another number, or one past the table: unchanged.
    SetAfterEffectTexelSize(2);
    SetAfterEffectTexelSize(20);
    SetAfterEffectTexelSize(22);
    EXPECT_EQ(Floats("sDeltaV")[0], 1.0f / 256.0f);
}

// The list of what reaches a backend names exactly the values the blocks set: every block
// applied with everything it can set on (all bones, every optional material value, fog, the
// outline's maps, the texel sizes) sets each listed name, and no name that the list lacks.
TEST_F(EffectInterfacesTest, TheBlocksSetExactlyTheEffectValuesTheHandOverListNames) {
    SetRenderTargetSlotSizes(1024, 768);
    GetSlotWriteTexture(0);
    Z4EffectMatrixInterface matrices;
    Z4EffectSkinningInterface skinning;
    Matrix4 bones[Z4EffectSkinningInterface::kMaxBones];
    ASSERT_TRUE(skinning.SetBones(bones, Z4EffectSkinningInterface::kMaxBones, 1.0f));
    Z4EffectLightsInterface lights;
    Z4EffectTexturesInterface textures;
    Z4EffectShadowInterface shadows;
    Z4EffectMaterialInterface material;
    material.mEffectFeatures = Z4EffectMaterialInterface::kFeatureSpecular |
                               Z4EffectMaterialInterface::kFeatureSilhouette |
                               Z4EffectMaterialInterface::kFeatureEnvironment;
    material.mbFog = true;
    Z4EffectAEScreenSpaceInterface screen;
    screen.mbOutline = true;
    for (Z4EffectParameterInterface* block : std::initializer_list<Z4EffectParameterInterface*>{
             &matrices, &skinning, &lights, &textures, &shadows, &material, &screen})
        block->Apply(nullptr);
    SetAfterEffectTexelSize(0);

    const std::vector<std::string> set = Z4EffectValues::GetNames();
    for (const std::string& name : set)
        EXPECT_NE(FindEffectValueHandOver(name.c_str()), nullptr) << name << " is set but not listed";
    for (const DrawValueHandOver& row : GetEffectValueHandOvers()) {
        const bool boneRow = std::string_view(row.mpName) == "sBoneMatrix<n>";
        for (int i = 0; i < (boneRow ? EffectValueName::kBoneMatrixCount : 1); ++i) {
            const char* name = boneRow ? EffectValueName::kBoneMatrices[i] : row.mpName;
            EXPECT_NE(Z4EffectValues::Find(name), nullptr) << name << " is listed but no block sets it";
        }
        // A row either names the device values that carry it or says why there are none.
        EXPECT_NE(row.mCarrierCount > 0, row.mpNotCarried != nullptr) << row.mpName;
    }
}

} // namespace
