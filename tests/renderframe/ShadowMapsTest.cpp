#include "renderframe/ShadowMaps.h"

#include "RenderFrameTestSupport.h"
#include "render/ShadowLightMap.h"
#include "renderframe/RenderScenes.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4RenderTarget.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A drawable of an agent: in the shadow views (culling mode 2) it adds a caster record when it
// casts; in the others an opaque record and the items of the extra passes given.
class ShadowDrawable : public RenderObjectInterface {
public:
    ShadowDrawable(Scene* scene, Agent* agent, bool casts, std::vector<int> extraPasses = {})
        : RenderObjectInterface(scene), mbCasts(casts), mExtraPasses(std::move(extraPasses)) {
        SetAgent(agent);
        mCaster.mPrimitiveCount = 2;
        mOpaque.mPrimitiveCount = 3;
        mExtra.mPrimitiveCount = 5;
    }
    void Prepare() override {}
    bool GetShadowCasterSphere(Sphere* sphere) override {
        if (!mbCasts || mSphere.mRadius <= 0.0f)
            return false;
        *sphere = mSphere;
        return true;
    }
    void Collect(const RenderContext& context) override {
        if (context.mCullingMode == kShadowCullingMode) {
            if (mbCasts)
                context.mpPassLists->Add(kShadowCasterPass, &mCaster);
            return;
        }
        context.mpPassLists->Add(1, &mOpaque);
        for (int pass : mExtraPasses)
            context.mpPassLists->Add(pass, &mExtra);
    }
    bool mbCasts;
    Sphere mSphere; // answered while it casts and the radius is above 0
    std::vector<int> mExtraPasses;
    Z4DrawRecord mCaster;
    Z4DrawRecord mOpaque;
    Z4DrawRecord mExtra;
};

class ShadowMapsTest : public LitSceneTest {
protected:
    ~ShadowMapsTest() override {
        mDrawables.clear();
        for (bool& redirect : Z4AfterEffect::FrameImageRedirects)
            redirect = false;
    }

    ShadowDrawable* MakeDrawable(const char* name, bool casts, std::vector<int> extraPasses = {}) {
        Ptr<Agent> agent = CreateAndSetUp(mScene, name);
        mDrawables.push_back(std::make_unique<ShadowDrawable>(mScene, agent.Get(), casts, std::move(extraPasses)));
        return mDrawables.back().get();
    }

    static std::vector<const RenderFrameRecord*> Records(RenderFrameRecordKind kind) {
        std::vector<const RenderFrameRecord*> records;
        for (const RenderFrameRecord& record : RenderFrameLog::GetRecords()) {
            if (record.mKind == kind)
                records.push_back(&record);
        }
        return records;
    }

    static int IndexOfFirst(RenderFrameRecordKind kind) {
        const std::vector<RenderFrameRecord>& records = RenderFrameLog::GetRecords();
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].mKind == kind)
                return static_cast<int>(i);
        }
        return -1;
    }

    std::vector<std::unique_ptr<ShadowDrawable>> mDrawables;
};

// The targets the scene passes draw into.
class PassTargetsTest : public ShadowMapsTest {};

} // namespace

TEST_F(ShadowMapsTest, EachShadowCastingLightThatIsOnDrawsOneMapOfTheVisibleCastersIntoAFloatTarget) {
    LightInstance* sun = MakeLight("Sun", LightType::eDirectionalShadows);
    MakeLight("Lamp", LightType::ePoint);
    MakeLight("Torch", LightType::ePointShadows, false);
    LightInstance* moon = MakeLight("Moon", LightType::ePointShadows);
    ShadowDrawable* rock = MakeDrawable("Rock", true);
    MakeDrawable("Grass", false);
    ShadowDrawable* ghost = MakeDrawable("Ghost", true);
    ghost->GetAgent()->SetVisible(false);

    RenderScenes();

    const std::vector<const RenderFrameRecord*> maps = Records(eRecordShadowMaps);
    ASSERT_EQ(maps.size(), 2u);
    const LightInstance* expectedLights[] = {sun, moon};
    for (std::size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(maps[i]->mpScene, mScene);
        EXPECT_EQ(maps[i]->mpLight, expectedLights[i]);
        EXPECT_EQ(maps[i]->mPass, 0); // the light's single shadow camera
        EXPECT_EQ(maps[i]->mItemCount, 1);
        ASSERT_NE(maps[i]->mpTarget, nullptr);
        EXPECT_EQ(maps[i]->mpTarget->mWidth, ShadowLightMap::kSceneMapSize);
        EXPECT_EQ(maps[i]->mpTarget->mHeight, ShadowLightMap::kSceneMapSize);
        EXPECT_TRUE(maps[i]->mpTarget->mbFloat);
        EXPECT_EQ(maps[i]->mViewport, RenderViewport(1024, 1024, 0, 0, 0.0f, 1.0f));
        // The caster reached the map's texture, cleared first, and nothing else did.
        const RenderTextureId texture = maps[i]->mpTarget->mTexture;
        EXPECT_EQ(mBackend.GetTargetClearCount(texture), 1);
        EXPECT_EQ(mBackend.GetTargetDrawCount(texture), 1);
        EXPECT_EQ(mBackend.GetTargetPrimitiveCount(texture), 2u);
        // Given back at the frame's end.
        EXPECT_FALSE(maps[i]->mpTarget->mbInUse);
    }
    EXPECT_NE(maps[0]->mpTarget, maps[1]->mpTarget);

    // The shadow pass ran before the scene's collection, which still sees every visible object.
    EXPECT_LT(IndexOfFirst(eRecordShadowMaps), IndexOfFirst(eRecordScenePass));
    const std::vector<const RenderFrameRecord*> passes = Records(eRecordScenePass);
    ASSERT_EQ(passes.size(), static_cast<std::size_t>(ePassKindCount));
    EXPECT_EQ(passes[ePassKindOpaque]->mItemCount, 2);
    EXPECT_EQ(mBackend.GetTargetDrawCount(0), 2);

    // The per-agent step ran for the caster listed under each light, after the scene's passes.
    const std::vector<const RenderFrameRecord*> steps = Records(eRecordShadowLightAgent);
    ASSERT_EQ(steps.size(), 2u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i]->mpLight, expectedLights[i]);
        EXPECT_EQ(steps[i]->mpAgent, rock->GetAgent());
    }
    EXPECT_GT(IndexOfFirst(eRecordShadowLightAgent), IndexOfFirst(eRecordScenePass));
    EXPECT_TRUE(mScene->GetShadowLightMap()->IsEmpty());
    EXPECT_EQ(RenderBackend::Get().GetRenderTarget(), 0u);
    mScene->EndRender();
}

// The shadow cameras cover the sphere around the shown casters (1 around (0, 0, 0) and 1 around
// (4, 0, 0): 3 around (2, 0, 0)) as Camera::FitOrthoToSphere fits them: half extents 0.9 x 3 =
// 2.7, the eye 1.1 x 2.7 back from the centre. The directional light's camera looks along the
// light (+z); the point light's from the light toward the centre.
TEST_F(ShadowMapsTest, ShadowCamerasAreFittedOverTheSphereOfTheShownCasters) {
    LightInstance* sun = MakeLight("Sun", LightType::eDirectionalShadows);
    LightInstance* moon = MakeLight("Moon", LightType::ePointShadows, true, Vector3(2.0f, 5.0f, 0.0f));
    MakeDrawable("Rock", true)->mSphere = Sphere(Vector3(0.0f, 0.0f, 0.0f), 1.0f);
    MakeDrawable("Stone", true)->mSphere = Sphere(Vector3(4.0f, 0.0f, 0.0f), 1.0f);
    MakeDrawable("Grass", false)->mSphere = Sphere(Vector3(40.0f, 0.0f, 0.0f), 1.0f);
    ShadowDrawable* ghost = MakeDrawable("Ghost", true);
    ghost->mSphere = Sphere(Vector3(-40.0f, 0.0f, 0.0f), 1.0f);
    ghost->GetAgent()->SetVisible(false);

    RenderScenes();

    struct Case {
        LightInstance* mpLight;
        Vector3 mLooking;
    };
    for (const Case& c : {Case{sun, Vector3(0.0f, 0.0f, 1.0f)}, Case{moon, Vector3(0.0f, -1.0f, 0.0f)}}) {
        SCOPED_TRACE(c.mpLight->GetAgent()->GetName().c_str());
        Camera* camera = c.mpLight->mpShadowCamera.Get();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->mbOrthographic);
        EXPECT_FLOAT_EQ(camera->mOrthoRight, 2.7f);
        EXPECT_FLOAT_EQ(camera->mOrthoLeft, -2.7f);
        EXPECT_FLOAT_EQ(camera->mOrthoTop, 2.7f);
        EXPECT_FLOAT_EQ(camera->mOrthoFar, 50.0f);
        const Transform& placed = camera->GetAgent()->GetNode()->GetGlobalTransform();
        const Vector3 eye = Vector3(2.0f, 0.0f, 0.0f) - c.mLooking * (2.7f * 1.1f);
        EXPECT_NEAR(placed.mTrans.x, eye.x, 1e-4f);
        EXPECT_NEAR(placed.mTrans.y, eye.y, 1e-4f);
        EXPECT_NEAR(placed.mTrans.z, eye.z, 1e-4f);
        const Vector3 looking = Vector3(0.0f, 0.0f, 1.0f) * placed.mRot;
        EXPECT_NEAR(looking.x, c.mLooking.x, 1e-4f);
        EXPECT_NEAR(looking.y, c.mLooking.y, 1e-4f);
        EXPECT_NEAR(looking.z, c.mLooking.z, 1e-4f);
    }
    mScene->EndRender();
}

TEST_F(ShadowMapsTest, ALightWithSeveralShadowCamerasDrawsAMapForEachActiveOne) {
    LightInstance* sun = MakeLight("Sun", LightType::eDirectionalShadows);
    ASSERT_TRUE(sun->UpdateShadowCameras(3));
    sun->SetShadowCameraActive(0, true);
    sun->SetShadowCameraActive(2, true);
    MakeDrawable("Rock", true);

    RenderScenes();

    const std::vector<const RenderFrameRecord*> maps = Records(eRecordShadowMaps);
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0]->mPass, 0);
    EXPECT_EQ(maps[1]->mPass, 2);
    // The caster is listed once under its light.
    EXPECT_EQ(Records(eRecordShadowLightAgent).size(), 1u);
    mScene->EndRender();
}

TEST_F(ShadowMapsTest, HiddenScenesAreNotAskedForMaps) {
    MakeLight("Sun", LightType::eDirectionalShadows);
    MakeDrawable("Rock", true);
    mScene->SetHidden(true);
    RenderScenes();
    EXPECT_EQ(RenderFrameLog::Count(eRecordShadowMaps), 0);
    EXPECT_EQ(RenderFrameLog::Count(eRecordShadowLightAgent), 0);

    mScene->SetHidden(false);
    EXPECT_TRUE(RenderSceneShadowMaps(mScene));
    ReleaseShadowMaps(mScene);
}

TEST_F(ShadowMapsTest, ShadowRedirectsReadTheGatheredShadowTexturesOfTheFirstVisibleScene) {
    MakeLight("Sun", LightType::eDirectionalShadows);
    MakeLight("Moon", LightType::ePointShadows);
    MakeDrawable("Rock", true);
    ASSERT_TRUE(RenderDevice::BeginScene());
    ASSERT_TRUE(RenderSceneShadowMaps(mScene));
    const ShadowLightMap* map = mScene->GetShadowLightMap();
    ASSERT_EQ(map->GetShadowTextureCount(), 2);

    const struct {
        int mEntry;
        const Z4RenderTarget* mpExpected;
    } cases[] = {
        {2, map->GetShadowTexture(0)},
        {3, map->GetShadowTexture(1)},
        {4, nullptr}, // a third texture: no scene has one
        {9, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mEntry);
        Z4AfterEffect::FrameImageRedirects[c.mEntry] = true;
        EXPECT_EQ(GetSlotReadTexture(0), c.mpExpected);
        Z4AfterEffect::FrameImageRedirects[c.mEntry] = false;
    }
    EXPECT_NE(map->GetShadowTexture(0), nullptr);

    // A hidden scene's maps are not read.
    mScene->SetHidden(true);
    Z4AfterEffect::FrameImageRedirects[2] = true;
    EXPECT_EQ(GetSlotReadTexture(0), nullptr);
    Z4AfterEffect::FrameImageRedirects[2] = false;
    mScene->SetHidden(false);

    Z4RenderTarget* first = map->GetShadowTexture(0);
    ReleaseShadowMaps(mScene);
    EXPECT_TRUE(map->IsEmpty());
    EXPECT_FALSE(first->mbInUse);
    RenderDevice::EndScene();
    mScene->EndRender();
}

TEST_F(PassTargetsTest, GlowAnd2DShadowPassesDrawIntoTheirSlotsAndTheMainPassesIntoTheBackBuffer) {
    MakeDrawable("Rock", false, {2, 12, 15});
    RenderScenes();

    const std::vector<const RenderFrameRecord*> passes = Records(eRecordScenePass);
    ASSERT_EQ(passes.size(), static_cast<std::size_t>(ePassKindCount));
    EXPECT_EQ(passes[ePassKindOpaque]->mpTarget, nullptr);
    const struct {
        int mKind;
        int mItems;
        std::int32_t mWidth;
    } cases[] = {
        {ePassKindGlow, 1, 1024},
        {ePassKind2DShadow, 1, 1024},
        {ePassKindOutline, 1, 2048}, // the outline slot is twice the back buffer's size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mKind);
        const RenderFrameRecord* record = passes[static_cast<std::size_t>(c.mKind)];
        EXPECT_EQ(record->mItemCount, c.mItems);
        ASSERT_NE(record->mpTarget, nullptr);
        EXPECT_EQ(record->mpTarget->mWidth, c.mWidth);
        EXPECT_FALSE(record->mpTarget->mbInUse); // given back with the frame
    }
    // Glow into slot 6, 2-D shadow into slot 7: two textures, one draw each.
    const RenderTextureId glow = passes[ePassKindGlow]->mpTarget->mTexture;
    const RenderTextureId shadow2D = passes[ePassKind2DShadow]->mpTarget->mTexture;
    EXPECT_NE(glow, shadow2D);
    EXPECT_EQ(mBackend.GetTargetDrawCount(glow), 1);
    EXPECT_EQ(mBackend.GetTargetDrawCount(shadow2D), 1);
    // The outline kind's pass 15 went to the outline slot; its empty passes took no target.
    EXPECT_EQ(mBackend.GetTargetDrawCount(passes[ePassKindOutline]->mpTarget->mTexture), 1);
    EXPECT_EQ(Z4RenderTarget::GetPoolSize(), 3);
    EXPECT_EQ(passes[ePassKindDepthOfField]->mpTarget, nullptr);
    EXPECT_EQ(mBackend.GetTargetDrawCount(0), 1);
    EXPECT_EQ(mBackend.GetCounters().mDraws, 4);
    EXPECT_EQ(GetRenderTargetSlot(6)->mpPrimary, nullptr);
    mScene->EndRender();
}

TEST_F(PassTargetsTest, WhileAfterEffectsRunTheMainPassesDrawIntoTheFrameImage) {
    MakeDrawable("Rock", false, {5});
    // An after effect writing the frame image, without passes of its own.
    Z4AfterEffect copy{Handle<Z4EffectBinary>()};
    copy.AddOutput(0);
    mScene->mbAfterEffectEnabled = true;
    QueueAfterEffect(&copy);
    RenderScenes();

    const std::vector<const RenderFrameRecord*> passes = Records(eRecordScenePass);
    ASSERT_EQ(passes.size(), static_cast<std::size_t>(ePassKindCount));
    const Z4RenderTarget* frameImage = passes[ePassKindOpaque]->mpTarget;
    ASSERT_NE(frameImage, nullptr);
    EXPECT_EQ(passes[ePassKindAlpha]->mpTarget, frameImage);
    EXPECT_EQ(passes[ePassKindPreZ]->mpTarget, nullptr); // nothing drawn
    EXPECT_EQ(frameImage->mWidth, 1024);
    EXPECT_EQ(frameImage->mHeight, 768);
    EXPECT_EQ(mBackend.GetTargetDrawCount(frameImage->mTexture), 2);
    EXPECT_EQ(mBackend.GetTargetDrawCount(0), 0);
    mScene->EndRender();
}
