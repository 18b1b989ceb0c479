#include "renderframe/Z4EffectParameterBlocks.h"

#include "RenderFrameTestSupport.h"
#include "render/ShadowLightMap.h"
#include "render/Z4Texture.h"
#include "renderframe/ShadowMaps.h"
#include "renderframe/Z4EffectValues.h"
#include "renderframe/Z4RenderTarget.h"
#include "scene/LightGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float kSqrtHalf = 0.70710678f;

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

class ParameterBlocksTest : public LitSceneTest {
protected:
    ~ParameterBlocksTest() override {
        ResetSkinningParameterCache();
        Z4EffectValues::Clear();
    }

    Agent* MakeAgent(const char* name, const Vector3& pos, const Quaternion& rot = Quaternion::Identity) {
        Ptr<Agent> agent = CreateAndSetUp(mScene, name);
        agent->GetNode()->mLocalPosition = pos;
        agent->GetNode()->mLocalRotation = rot;
        agent->GetNode()->Invalidate();
        return agent.Get();
    }

    Camera* CameraAt(const Vector3& pos) {
        Agent* cam = mScene->FindAgentInfo(Symbol("Cam"))->mpAgent.Get();
        cam->GetNode()->mLocalPosition = pos;
        cam->GetNode()->Invalidate();
        return cam->GetNode()->GetObjData<Camera>(Symbol(), false);
    }
};

} // namespace

TEST_F(ParameterBlocksTest, TheWorldMatrixScalesTurnsAndPlacesAndCameraFacingReplacesTheTurn) {
    // A quarter turn about y: the object's x axis points along -z.
    Agent* sign = MakeAgent("Sign", Vector3(1.0f, 2.0f, 3.0f), Quaternion(0.0f, kSqrtHalf, 0.0f, kSqrtHalf));
    const struct {
        const char* mName;
        Vector3 mCamera;
        bool mbFacing;
        int mFacingType;
        Vector3 mPoint;
        Vector3 mExpected;
    } cases[] = {
        // The point (1, 1, 1) scaled by (2, 3, 4), turned, then moved.
        {"own turn", Vector3(0.0f, 0.0f, 0.0f), false, 0, Vector3(1.0f, 1.0f, 1.0f), Vector3(5.0f, 5.0f, 1.0f)},
        // Facing the camera's orientation (the camera is not turned): no turn at all.
        {"camera orientation", Vector3(0.0f, 0.0f, 50.0f), true, Z4EffectMatrixInterface::kFacingCameraOrientation,
         Vector3(1.0f, 1.0f, 1.0f), Vector3(3.0f, 5.0f, 7.0f)},
        // Facing the camera's position along +x: the object's z axis points to it.
        {"camera position", Vector3(11.0f, 2.0f, 3.0f), true, Z4EffectMatrixInterface::kFacingCameraPosition,
         Vector3(0.0f, 0.0f, 1.0f), Vector3(5.0f, 2.0f, 3.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        Camera* camera = CameraAt(c.mCamera);
        Z4EffectMatrixInterface block;
        ASSERT_TRUE(block.Set(sign, camera, Vector3(2.0f, 3.0f, 4.0f), c.mbFacing, c.mFacingType));
        ExpectNear(TransformPoint(c.mPoint, block.mWorld), c.mExpected);
        EXPECT_EQ(block.mView, camera->GetViewMatrix());
        EXPECT_EQ(block.mProjection, camera->GetProjectionMatrix());
    }

    Z4EffectMatrixInterface block;
    EXPECT_FALSE(block.Set(nullptr, nullptr, Vector3(1.0f, 1.0f, 1.0f), false, 0));
    Matrix4 world;
    MatrixTranslation(world, Vector3(4.0f, 5.0f, 6.0f));
    block.Set(world, nullptr);
    const std::uint64_t hash = block.ComputeHash();
    Z4EffectMatrixInterface same;
    same.Set(world, nullptr);
    EXPECT_EQ(same.ComputeHash(), hash);
    same.mWorld.m[3][0] = 4.5f;
    EXPECT_NE(same.ComputeHash(), hash);

    // Applying makes the transforms the device's current ones.
    block.Apply(nullptr);
    EXPECT_EQ(GetCurrentWorldMatrix(), world);
    EXPECT_EQ(GetCurrentViewMatrix(), Matrix4());
    ASSERT_NE(Z4EffectValues::Find("sWorldViewProjection"), nullptr);
    EXPECT_EQ(Z4EffectValues::Find("sWorldViewProjection")->mMatrix, world);
}

TEST_F(ParameterBlocksTest, SkinningBlocksAreSharedWithinAFrameByTheirFourKeysUntilTheCacheIsReset) {
    int skeleton = 0;
    int mesh = 0;
    bool made = false;
    Z4EffectSkinningInterface* first = FindOrAddSkinningParameters(&skeleton, &mesh, 0, 1.0f, &made);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(made);
    EXPECT_EQ(FindOrAddSkinningParameters(&skeleton, &mesh, 0, 1.0f, &made), first);
    EXPECT_FALSE(made);
    // Any key that differs makes a block of its own.
    int otherMesh = 0;
    EXPECT_NE(FindOrAddSkinningParameters(&skeleton, &mesh, 1, 1.0f, &made), first);
    EXPECT_NE(FindOrAddSkinningParameters(&skeleton, &mesh, 0, 2.0f, &made), first);
    EXPECT_NE(FindOrAddSkinningParameters(&skeleton, &otherMesh, 0, 1.0f, &made), first);
    EXPECT_EQ(GetSkinningParameterCacheSize(), 4);

    Matrix4 bones[2];
    MatrixTranslation(bones[1], Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(first->SetBones(bones, Z4EffectSkinningInterface::kMaxBones + 1, 1.0f));
    EXPECT_FALSE(first->SetBones(nullptr, 2, 1.0f));
    EXPECT_EQ(first->mBoneCount, 0);
    ASSERT_TRUE(first->SetBones(bones, 2, 2.0f));
    // Scaled first, then the bone's own transform.
    ExpectNear(TransformPoint(Vector3(1.0f, 1.0f, 1.0f), first->mBones[1]), Vector3(3.0f, 2.0f, 2.0f));
    first->Apply(nullptr);
    EXPECT_EQ(Z4EffectValues::Find("sBoneCount")->mFloats[0], 2.0f);
    EXPECT_EQ(Z4EffectValues::Find("sBoneMatrix1")->mMatrix, first->mBones[1]);
    EXPECT_EQ(Z4EffectValues::Find("sBoneMatrix2"), nullptr);

    ResetSkinningParameterCache();
    EXPECT_EQ(GetSkinningParameterCacheSize(), 0);
    ASSERT_NE(FindOrAddSkinningParameters(&skeleton, &mesh, 0, 1.0f, &made), nullptr);
    EXPECT_TRUE(made);
}

TEST_F(ParameterBlocksTest, LightsAreTheNearestOfTheGroupAndAreChosenAgainOnlyWhenTheGroupChanged) {
    LightInstance* far = MakeLight("Far", LightType::ePoint, true, Vector3(1.8f, 0.0f, 0.0f));
    LightInstance* near = MakeLight("Near", LightType::ePoint, true, Vector3(0.5f, 0.0f, 0.0f));
    LightInstance* middle = MakeLight("Middle", LightType::ePoint, true, Vector3(0.0f, 1.0f, 0.0f));
    LightInstance* third = MakeLight("Third", LightType::ePoint, true, Vector3(0.0f, 0.0f, 1.5f));
    LightInstance* sun = MakeLight("Sun", LightType::eDirectional);
    MakeLight("Glow", LightType::eLocalAmbient, false);
    near->mColor = Color(1.0f, 0.5f, 0.25f, 1.0f);
    near->mIntensity = 2.0f;
    near->mDimmer = 0.5f;
    LightGroup* group = mScene->GetLightGroup(Symbol("default"), false);
    ASSERT_NE(group, nullptr);
    group->PeriodicCall();

    Z4EffectLightsInterface block;
    EXPECT_TRUE(block.NeedsCompute(group, Vector3()));
    block.Compute(group, Vector3(), 0.0f, Color(0.1f, 0.2f, 0.3f, 1.0f), 0.5f);
    EXPECT_EQ(block.mpLights[0], sun);
    EXPECT_EQ(block.mpLights[1], near);
    EXPECT_EQ(block.mpLights[2], middle);
    EXPECT_EQ(block.mpLights[3], third);
    EXPECT_EQ(block.mpLights[4], nullptr); // the local ambient light is off
    EXPECT_EQ(block.mPointColors[0], Color(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(block.mLocalAmbient, Color(0.0f, 0.0f, 0.0f, 1.0f));
    block.Apply(nullptr);
    const Z4EffectValues::Value* position = Z4EffectValues::Find("sPointLightPosition0");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->mFloats[0], 0.5f);
    EXPECT_EQ(position->mFloats[3], near->mMaxDistance);
    EXPECT_EQ(Z4EffectValues::Find("sAmbientColor")->mFloats[2], 0.3f);
    EXPECT_EQ(Z4EffectValues::Find("sLightAlpha")->mFloats[0], 0.5f);

    EXPECT_FALSE(block.NeedsCompute(group, Vector3()));
    EXPECT_TRUE(block.NeedsCompute(group, Vector3(0.0f, 0.0f, 0.1f)));
    EXPECT_TRUE(block.NeedsCompute(nullptr, Vector3()));
    // Turning the nearest light off counts as a change of the group; the far one moves up.
    near->SetOn(false);
    group->PeriodicCall();
    EXPECT_TRUE(block.NeedsCompute(group, Vector3()));
    block.Compute(group, Vector3(), 0.0f, Color(), 1.0f);
    EXPECT_EQ(block.mpLights[1], middle);
    EXPECT_EQ(block.mpLights[2], third);
    EXPECT_EQ(block.mpLights[3], far);
}

TEST_F(ParameterBlocksTest, TheTextureTransformTurnsAboutTheCentreAndApplyBindsTheStages) {
    Z4EffectTexturesInterface block;
    block.SetTransform(Vector2(0.25f, 0.0f), Vector2(2.0f, 2.0f), 90.0f);
    // (1, 0.5): from the centre (0.5, 0), scaled (1, 0), turned (0, 1), back and moved.
    ExpectNear(TransformPoint(Vector3(1.0f, 0.5f, 0.0f), block.mTransform), Vector3(0.75f, 1.5f, 0.0f));
    block.SetTransform(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), 0.0f);
    EXPECT_TRUE(block.mTransform.IsIdentity(1e-6f));

    block.mpDiffuse = RenderDevice::GetWhiteTexture();
    block.mpLightMap = RenderDevice::GetBlackTexture();
    block.mbScreenSpace = true;
    const std::uint64_t hash = block.ComputeHash();
    block.Apply(nullptr);
    EXPECT_EQ(RenderDevice::GetBoundTexture(0), RenderDevice::GetWhiteTexture());
    EXPECT_EQ(RenderDevice::GetBoundTexture(1), RenderDevice::GetBlackTexture());
    EXPECT_EQ(RenderDevice::GetBoundTexture(2), nullptr);
    EXPECT_EQ(Z4EffectValues::Find("sScreenSpaceUV")->mFloats[0], 1.0f);
    block.mpDiffuse = RenderDevice::GetBlackTexture();
    EXPECT_NE(block.ComputeHash(), hash);
}

TEST_F(ParameterBlocksTest, AReceiverTakesEveryShadowMapOfTheFrameInGatheredOrderUpToEightWithItsLight) {
    Agent* rock = MakeAgent("Rock", Vector3());
    Z4EffectShadowInterface block;
    EXPECT_FALSE(block.Set(rock, nullptr, false)); // no shadow light
    MakeLight("Lamp", LightType::ePoint);
    LightInstance* sun = MakeLight("Sun", LightType::eDirectionalShadows);
    MakeLight("Off", LightType::eDirectionalShadows, false);
    LightInstance* bulb = MakeLight("Bulb", LightType::ePointShadows, true, Vector3(1.0f, 2.0f, 0.0f));
    bulb->mColor = Color(1.0f, 0.5f, 0.25f, 1.0f);
    bulb->mDimmer = 0.5f;
    mScene->mShadowColor = Color(0.2f, 0.2f, 0.4f, 1.0f);
    ASSERT_TRUE(RenderDevice::BeginScene());
    ASSERT_TRUE(RenderSceneShadowMaps(mScene));

    ASSERT_TRUE(block.Set(rock, nullptr, true));
    const Z4ShadowLight* entry = mScene->GetShadowLightMap()->Find(sun);
    const Z4ShadowLight* second = mScene->GetShadowLightMap()->Find(bulb);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(block.mShadowMapCount, 2);
    EXPECT_EQ(block.mpShadowMaps[0], entry->mTextures[0]);
    EXPECT_EQ(block.mShadowMatrices[0], entry->mMatrices[0]);
    EXPECT_EQ(block.mpShadowMaps[1], second->mTextures[0]);
    EXPECT_EQ(block.mShadowMatrices[1], second->mMatrices[0]);
    EXPECT_NE(block.mpShadowMaps[0], block.mpShadowMaps[1]);
    EXPECT_EQ(block.mpShadowMaps[2], nullptr);
    EXPECT_EQ(block.mShadowColor, Color(0.2f, 0.2f, 0.4f, 1.0f));
    // Each map's light, and the lights' kinds, places and light (colour x intensity x dimmer).
    ASSERT_EQ(block.mShadowLightCount, 2);
    EXPECT_EQ(block.mLightOfMap[0], 0);
    EXPECT_EQ(block.mLightOfMap[1], 1);
    EXPECT_FALSE(block.mShadowLights[0].mbPoint);
    ExpectNear(block.mShadowLights[0].mDirection, sun->GetDirection());
    EXPECT_TRUE(block.mShadowLights[1].mbPoint);
    ExpectNear(block.mShadowLights[1].mPosition, Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(block.mShadowLights[1].mColor, Color(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(block.mShadowLights[1].mMinDistance, bulb->mMinDistance);
    EXPECT_EQ(block.mShadowLights[1].mMaxDistance, bulb->mMaxDistance);
    const std::uint64_t twoLights = block.ComputeHash();
    bulb->mIntensity = 0.5f;
    ASSERT_TRUE(block.Set(rock, nullptr, true));
    EXPECT_NE(block.ComputeHash(), twoLights);
    bulb->mIntensity = 1.0f;
    ASSERT_TRUE(block.Set(rock, nullptr, true));
    block.Apply(nullptr);
    EXPECT_EQ(Z4EffectValues::Find("sShadowMap")->mpTarget, entry->mTextures[0]);
    EXPECT_EQ(Z4EffectValues::Find("sShadowMapCount")->mFloats[0], 2.0f);
    EXPECT_EQ(Z4EffectValues::Find("sShadowDeformable")->mFloats[0], 1.0f);

    // Past eight textures the first eight are taken.
    for (int i = 0; i < 8; ++i)
        MakeLight(("Extra" + std::to_string(i)).c_str(), LightType::eDirectionalShadows);
    ReleaseShadowMaps(mScene);
    ASSERT_TRUE(RenderSceneShadowMaps(mScene));
    ASSERT_EQ(mScene->GetShadowLightMap()->GetShadowTextureCount(), 10);
    ASSERT_TRUE(block.Set(rock, nullptr, true));
    EXPECT_EQ(block.mShadowMapCount, Z4EffectShadowInterface::kMaxShadowMaps);
    for (int i = 0; i < Z4EffectShadowInterface::kMaxShadowMaps; ++i)
        EXPECT_EQ(block.mpShadowMaps[i], mScene->GetShadowLightMap()->GetShadowTexture(i)) << i;
    EXPECT_NE(block.ComputeHash(), twoLights);

    ReleaseShadowMaps(mScene);
    RenderDevice::EndScene();
    const Z4RenderTarget* kept = block.mpShadowMaps[0];
    EXPECT_FALSE(block.Set(rock, nullptr, false));
    EXPECT_EQ(block.mpShadowMaps[0], kept);
    mScene->EndRender();
}
