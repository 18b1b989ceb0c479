// Which after effects a frame runs, from the scene's switches, and what each pass is handed: a
// backend that draws after effects (one pass each, two for the blur steps) records them.
#include "renderframe/FrameAfterEffects.h"
#include "RenderFrameTestSupport.h"
#include "render/RenderPostEffects.h"
#include "renderframe/RenderScenes.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4Buffers.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4RenderTarget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

class AfterEffectBackend : public HeadlessRenderBackend {
public:
    struct Pass {
        RenderScreenEffect mEffect;
        RenderTextureId mTarget = 0;
    };

    int GetScreenEffectPassCount(std::int32_t type) override {
        const auto found = mPasses.find(type);
        if (found != mPasses.end())
            return found->second;
        return type >= 34 && type <= 37 ? 2 : 1;
    }
    void DrawScreenEffect(const RenderScreenEffect& effect) override { mDrawn.push_back({effect, GetRenderTarget()}); }
    void SetMeshDraw(const RenderMeshDraw* draw) override {
        if (draw != nullptr)
            mLastMesh = *draw;
    }
    void DrawTexturedRect(RenderTextureId texture, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, std::uint32_t tint) override {
        HeadlessRenderBackend::DrawTexturedRect(texture, x, y, width, height, tint);
        mRects.push_back(texture);
    }
    std::vector<std::int32_t> Types() const {
        std::vector<std::int32_t> types;
        for (const Pass& pass : mDrawn)
            types.push_back(pass.mEffect.mEffectType);
        return types;
    }

    std::map<std::int32_t, int> mPasses;
    std::vector<Pass> mDrawn;
    std::vector<RenderTextureId> mRects;
    RenderMeshDraw mLastMesh;
};

class FrameAfterEffectsTest : public RenderFrameTest {
protected:
    FrameAfterEffectsTest() : RenderFrameTest(false) {
        RenderBackend::Set(&mEffects);
        CreateDevice();
        SceneHooks hooks = GetSceneHooks();
        hooks.mpHasScriptState = [] { return true; };
        SetSceneHooks(hooks);
        mpScene = CacheScene("room");
        mpScene->mbAfterEffectEnabled = true;
        mpScene->AddAgent("Cam", Handle<PropertySet>());
        mpScene->Open();
        Agent* camera = mpScene->FindAgentInfo(Symbol("Cam"))->mpAgent.Get();
        mpCamera = new Camera();
        camera->GetNode()->AddObjData(mpCamera, Symbol());
        mpScene->PushCamera(camera);
    }
    ~FrameAfterEffectsTest() override {
        DeleteAfterEffects();
        for (bool& redirect : Z4AfterEffect::FrameImageRedirects)
            redirect = false;
        RenderDevice::GetState().mToonEffectMode = 0;
        // The device goes while its backend, a member of this class, is still there.
        DeleteAllAgents();
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
    }
    void Frame() {
        mEffects.mDrawn.clear();
        mEffects.mRects.clear();
        NotifyEffectManagerFrame();
        RenderScenes();
        mpScene->EndRender();
    }

    AfterEffectBackend mEffects;
    Scene* mpScene = nullptr;
    Camera* mpCamera = nullptr; // the scene's current camera's
};

TEST_F(FrameAfterEffectsTest, TheBackendsOwnEffectsStandInForTheMissingOnesOnlyWhereItDrawsThem) {
    // Every type of the table is there, with the backend's passes.
    ASSERT_EQ(Z4AfterEffect::AllAfterEffects().GetCount(), 23);
    EXPECT_EQ(FindAfterEffectOfType(35)->GetPassCount(), 2);
    EXPECT_EQ(FindAfterEffectOfType(41)->GetPassCount(), 1);
    EXPECT_EQ(FindAfterEffectOfType(48)->mOutputs, std::vector<std::int32_t>{0});
    EXPECT_TRUE(IsColorGradeInChain());
    // Made anew on a backend of other counts, the same effects take its counts.
    mEffects.mPasses[41] = 0;
    ASSERT_TRUE(CreateAfterEffects());
    EXPECT_EQ(FindAfterEffectOfType(41)->GetPassCount(), 0);
    // A backend that draws no after effects gives none: the table stops at its first type.
    RenderBackend::Set(&mBackend);
    EXPECT_FALSE(CreateAfterEffects());
    EXPECT_EQ(Z4AfterEffect::AllAfterEffects().GetCount(), 0);
    EXPECT_FALSE(IsColorGradeInChain());
    RenderBackend::Set(&mEffects);
}

TEST_F(FrameAfterEffectsTest, TheSwitchesQueueOutlineShadowDepthOfFieldGlowLevelsAndTintInThatOrder) {
    const std::vector<std::int32_t> blur2 = {34, 34, 35, 35};
    const std::vector<std::int32_t> blur3 = {34, 34, 35, 35, 36, 36};
    const auto join = [](std::initializer_list<std::vector<std::int32_t>> parts) {
        std::vector<std::int32_t> all;
        for (const std::vector<std::int32_t>& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* mName;
        std::function<void(Scene&)> mSet;
        std::vector<std::int32_t> mDrawn;
        bool mbCameraDepthOfField = false;
    };
    const Case cases[] = {
        {"nothing switched on", [](Scene&) {}, {}},
        {"the levels", [](Scene& s) { s.mFXLevelsActive = true; }, {40}},
        {"the tint", [](Scene& s) { s.mFXColorActive = true, s.mFXColorOpacity = 0.5f; }, {41}},
        {"the tint without opacity", [](Scene& s) { s.mFXColorActive = true; }, {}},
        {"a glow clear colour", [](Scene& s) { s.mGlowClearColor = Color(0.0f, 0.0f, 0.1f, 1.0f); },
         join({blur3, {37, 37, 31}})},
        {"the 2-D shadow", [](Scene& s) { s.mb2DShadowEnabled = true; }, join({blur3, {29, 30}})},
        {"the cartoon outline", [](Scene& s) { s.mbFXCartoonActive = true; }, {47, 48}},
        // Its sharpness comes from the meshes' passes; the blur levels 1 and 2 from their steps.
        {"the camera's depth of field", [](Scene&) {}, join({blur2, {32}}), true},
        {"the camera's depth of field, after effects off", [](Scene& s) { s.mbAfterEffectEnabled = false; }, {}, true},
        {"the cartoon outline at toon effect mode 2",
         [](Scene& s) {
             s.mbFXCartoonActive = true;
             RenderDevice::GetState().mToonEffectMode = 2;
         },
         {}},
        {"everything",
         [](Scene& s) {
             s.mbFXCartoonActive = s.mb2DShadowEnabled = s.mFXLevelsActive = s.mFXColorActive = true;
             s.mFXColorOpacity = 0.5f;
             s.mGlowClearColor = Color(0.1f, 0.0f, 0.0f, 1.0f);
         },
         // The blur steps run again for each root: their targets go back after each.
         join({{47, 48}, blur3, {29, 30}, blur2, {32}, blur3, {37, 37, 31, 40, 41}}), true},
        {"everything, after effects off",
         [](Scene& s) {
             s.mbFXCartoonActive = s.mb2DShadowEnabled = s.mFXLevelsActive = s.mFXColorActive = true;
             s.mFXColorOpacity = 0.5f;
             s.mbAfterEffectEnabled = false;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mpScene->mbAfterEffectEnabled = true;
        mpScene->mbFXCartoonActive = mpScene->mb2DShadowEnabled = false;
        mpScene->mFXLevelsActive = mpScene->mFXColorActive = false;
        mpScene->mFXColorOpacity = 0.0f;
        mpScene->mGlowClearColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
        RenderDevice::GetState().mToonEffectMode = 0;
        mpCamera->mbDOFEnabled = c.mbCameraDepthOfField;
        c.mSet(*mpScene);
        Frame();
        EXPECT_EQ(mEffects.Types(), c.mDrawn);
        EXPECT_FALSE(IsFrameDepthOfFieldOn()) << "a frame's depth of field ends with it";
        // The last pass draws the picture into the back buffer.
        if (!c.mDrawn.empty())
            EXPECT_EQ(mEffects.mDrawn.back().mTarget, 0u);
        // The grade is the chain's: none is drawn directly.
        EXPECT_EQ(RenderFrameLog::Count(eRecordColorGrade), 0);
    }
}

TEST_F(FrameAfterEffectsTest, EachPassReadsWhatThePassBeforeWroteAndGetsTheScenesValues) {
    mpScene->mFXLevelsActive = true;
    mpScene->mFXLevelsBlack = 0.25f;
    mpScene->mFXLevelsSaturationG = 2.0f;
    mpScene->mFXColorActive = true;
    mpScene->mFXColor = Color(0.0f, 1.0f, 0.0f, 1.0f);
    mpScene->mFXColorOpacity = 0.5f;
    mpScene->mb2DShadowEnabled = true;
    mpScene->m2DShadowSize = 3.0f;
    mpScene->m2DShadowCIntensity = 0.75f;
    mpScene->m2DShadowBIntensity = 0.125f;
    Frame();
    ASSERT_EQ(mEffects.Types(), (std::vector<std::int32_t>{34, 34, 35, 35, 36, 36, 29, 30, 40, 41}));
    const std::vector<AfterEffectBackend::Pass>& drawn = mEffects.mDrawn;
    // The blur step's second pass reads what its first wrote; the next step reads it.
    EXPECT_EQ(drawn[1].mEffect.mMaps[eScreenMapTemp], drawn[0].mTarget);
    EXPECT_EQ(drawn[2].mEffect.mMaps[eScreenMapGauss1], drawn[1].mTarget);
    // Under the 2-D shadow the first blur reads the casters' target for the frame image.
    EXPECT_EQ(drawn[0].mEffect.mMaps[eScreenMapFrame], drawn[0].mEffect.mMaps[eScreenMap2DShadow]);
    EXPECT_EQ(drawn[6].mEffect.mMaps[eScreenMapGauss3], drawn[5].mTarget);
    EXPECT_EQ(drawn[7].mEffect.mMaps[eScreenMap2DShadowMask], drawn[6].mTarget);
    // The frame image goes from one root to the next, never read where it is written.
    for (std::size_t i : {7u, 8u}) {
        EXPECT_NE(drawn[i].mTarget, 0u);
        EXPECT_NE(drawn[i].mEffect.mMaps[eScreenMapFrame], drawn[i].mTarget);
        EXPECT_EQ(drawn[i + 1].mEffect.mMaps[eScreenMapFrame], drawn[i].mTarget);
    }
    EXPECT_EQ(drawn[7].mEffect.m2DShadowContour, 0.75f);
    EXPECT_EQ(drawn[7].mEffect.m2DShadowBackground, 0.125f);
    EXPECT_EQ(drawn[6].mEffect.m2DShadowSize, 3.0f);
    EXPECT_TRUE(drawn[8].mEffect.mGrade.mbLevels);
    EXPECT_FALSE(drawn[8].mEffect.mGrade.mbTint);
    EXPECT_EQ(drawn[8].mEffect.mGrade.mBlack, 0.25f);
    EXPECT_EQ(drawn[8].mEffect.mGrade.mSaturation[1], 2.0f);
    EXPECT_TRUE(drawn[9].mEffect.mGrade.mbTint);
    EXPECT_FALSE(drawn[9].mEffect.mGrade.mbLevels);
    EXPECT_EQ(drawn[9].mEffect.mGrade.mTint[1], 1.0f);
    EXPECT_EQ(drawn[9].mEffect.mGrade.mTintOpacity, 0.5f);
    EXPECT_TRUE(mEffects.mRects.empty());
}

// The depth of field mixes the frame image with blur level 1 and 2 that its steps just wrote,
// into the picture.
TEST_F(FrameAfterEffectsTest, TheDepthOfFieldReadsTheFrameAndTheBlurLevelsItsStepsWrote) {
    mpCamera->mbDOFEnabled = true;
    Frame();
    ASSERT_EQ(mEffects.Types(), (std::vector<std::int32_t>{34, 34, 35, 35, 32}));
    const std::vector<AfterEffectBackend::Pass>& drawn = mEffects.mDrawn;
    const RenderScreenEffect& dof = drawn[4].mEffect;
    EXPECT_NE(dof.mMaps[eScreenMapFrame], 0u);
    EXPECT_EQ(dof.mMaps[eScreenMapFrame], drawn[0].mEffect.mMaps[eScreenMapFrame]);
    EXPECT_EQ(dof.mMaps[eScreenMapGauss1], drawn[1].mTarget);
    EXPECT_EQ(dof.mMaps[eScreenMapGauss2], drawn[3].mTarget);
    EXPECT_NE(drawn[1].mTarget, drawn[3].mTarget);
    EXPECT_EQ(drawn[4].mTarget, 0u);
}

// While the frame's depth of field runs, a depth-of-field draw writes its sharpness only when its
// record was made for the camera's depth of field.
TEST_F(FrameAfterEffectsTest, TheDepthOfFieldEffectWritesSharpnessOnlyForARecordMadeForIt) {
    mpCamera->mbDOFEnabled = true;
    QueueFrameAfterEffects();
    ASSERT_TRUE(IsFrameDepthOfFieldOn());
    Z4VertexBuffer positions;
    positions.Create(3, 12, eVertexStreamPosition, 0);
    Z4IndexBuffer indices;
    indices.Create(3, Z4IndexBuffer::kFormat16);
    const std::uint16_t order[3] = {0, 1, 2};
    std::memcpy(indices.mData.data(), order, sizeof(order));
    const Z4DrawRecord::DrawRange range{kRenderPrimitiveTriangleList, 0, 1};
    Z4EffectAEScreenSpaceInterface screen;
    screen.SetDepthOfField(mpCamera);
    for (const bool madeForIt : {true, false}) {
        SCOPED_TRACE(madeForIt ? "made for it" : "not made for it");
        Z4DrawRecord record;
        record.mEffectIndex = 19;
        record.mpStreams[0] = &positions;
        record.mpIndexBuffer = &indices;
        record.mpRanges = &range;
        record.mRangeCount = 1;
        record.mpInterfaces[Z4DrawRecord::eSlotScreenSpace] = &screen;
        record.mbDepthOfField = madeForIt;
        mEffects.mLastMesh = RenderMeshDraw();
        Z4DrawRecord::Draw(&record);
        EXPECT_EQ(mEffects.mLastMesh.mEffectIndex, 19);
        EXPECT_EQ(mEffects.mLastMesh.mbDepthOfField, madeForIt);
    }
    EndFrameAfterEffects();
}

// Effects that draw no pass would leave the scenes' picture in target 0: it is shown as it is.
TEST_F(FrameAfterEffectsTest, AFrameWhoseEffectsDrawNoPassShowsTheFrameImage) {
    mEffects.mPasses[40] = 0;
    ASSERT_TRUE(CreateAfterEffects());
    mpScene->mFXLevelsActive = true;
    Frame();
    EXPECT_TRUE(mEffects.mDrawn.empty());
    ASSERT_EQ(mEffects.mRects.size(), 1u);
    EXPECT_NE(mEffects.mRects.front(), 0u);
    EXPECT_EQ(mEffects.GetRenderTarget(), 0u);
}

} // namespace
