#include "render/ShaderParams.h"
#include "render/Z4Texture.h"

#include <gtest/gtest.h>

namespace {

const Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

TEST(ShaderParams, TheBaseAnswersNoTexturesBlackLightColoursWhiteToonColoursAndFullShadows) {
    const ShaderParams params;
    for (Z4Texture* texture : {params.GetBumpMap(), params.GetLightMap(), params.GetOutlineDiscontinuityMap(),
                               params.GetEnvMap(), params.GetSpecularColorMap(), params.GetAmbientMap(),
                               params.GetDiffuseMap(), params.GetToonLightQuantizedMap()})
        EXPECT_EQ(texture, nullptr);
    EXPECT_FALSE(params.HasLightMap());
    EXPECT_EQ(params.GetSpecularColor(), kBlack);
    EXPECT_EQ(params.GetAmbientColor(), kBlack);
    EXPECT_EQ(params.GetToonOutlineColor(), kWhite);
    EXPECT_EQ(params.GetToonMaterialColor(), kWhite);
    EXPECT_EQ(params.GetTintColor(), kWhite);
    EXPECT_TRUE(params.GetReceiveShadows());
    EXPECT_EQ(params.GetReceiveShadowIntensity(), 1.0f);
    EXPECT_EQ(params.GetToonOutlineHalfSize(), 1.0f);
    EXPECT_EQ(params.GetAlphaMode(), 0);
    EXPECT_EQ(params.GetScale(), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(params.GetOffset(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(params.GetToonSphericalNormalCenter(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(params.GetBoundsCenter(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(params.GetToonOffset(), Vector2(0.0f, 0.0f));
    for (float value : {params.GetBumpHeight(), params.GetEccentricity(), params.GetReflectivity(),
                        params.GetBoundsRadius(), params.GetToonMaxZConstOutlineSize(),
                        params.GetToonMinZConstOutlineSize(), params.GetGlowIntensity(), params.GetSpecularOnAlpha()})
        EXPECT_EQ(value, 0.0f);
    for (bool flag : {params.IsSelfIlluminated(), params.IsInstanceParams(), params.UsesToonSphericalNormals(),
                      params.IsToonRendering(), params.NeedsSWSkinning(), params.NeedsComputeOutline(),
                      params.NeedsRenderOutline(), params.IsBumpAsNormalMap()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(params.GetProjectionMatrix(), nullptr);
    EXPECT_EQ(params.GetViewMatrix(), nullptr);
    EXPECT_EQ(params.GetWorldMatrix(), nullptr);
    EXPECT_TRUE(params.GetToonSphericalNormalBoneName().empty());
    // The same empty Symbol for every object.
    ASSERT_NE(params.GetLightingGroup(), nullptr);
    EXPECT_EQ(*params.GetLightingGroup(), Symbol());
    EXPECT_EQ(params.GetLightingGroup(), ShaderParams().GetLightingGroup());
}

// Answers only the light map.
class LightMapped : public ShaderParams {
public:
    Z4Texture* GetLightMap() const override { return mpLightMap; }
    Z4Texture* mpLightMap = nullptr;
};

TEST(ShaderParams, TheBaseLightMapQuestionAsksTheDerivedLightMap) {
    Z4Texture texture;
    LightMapped params;
    const ShaderParams& base = params;
    EXPECT_FALSE(base.HasLightMap());
    params.mpLightMap = &texture;
    EXPECT_TRUE(base.HasLightMap());
}

} // namespace
