#include "renderframe/RenderScenes.h"
#include "RenderFrameTestSupport.h"
#include "render/RenderPostEffects.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4DrawRecord.h"
#include "scene/Camera.h"
#include "scene/RenderObject_Viewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// A drawable with one draw record in the opaque pass (4 triangles) and a plain item in the
// alpha pass, for every view that collects it.
class Drawable : public RenderObjectInterface {
public:
    explicit Drawable(Scene* scene) : RenderObjectInterface(scene) {
        mOpaque.mPrimitiveCount = 4;
        mOpaque.mVertexFormat = 0x1;
    }
    void Prepare() override {}
    void Collect(const RenderContext& context) override {
        context.mpPassLists->Add(1, &mOpaque);
        context.mpPassLists->Add(5, &mAlpha);
    }
    Z4DrawRecord mOpaque;
    RenderDrawItem mAlpha;
};

// An object that reports a selection rectangle (from the drawing area's top left) for the dim.
class Selected : public RenderObjectInterface {
public:
    explicit Selected(Scene* scene) : RenderObjectInterface(scene) {}
    void Prepare() override {}
    void Collect(const RenderContext&) override {}
    bool DrawSelectionDim() override {
        DrawSelectDimRect(100, 200, 300, 100);
        return true;
    }
};

// An opened scene "room" with a camera agent "Cam" (current, and carrying a camera for the
// viewport) and a viewport agent "Screen" that looks through it.
class RenderScenesTest : public RenderFrameTest {
protected:
    RenderScenesTest() {
        SceneHooks hooks = GetSceneHooks();
        hooks.mpHasScriptState = [] { return true; };
        SetSceneHooks(hooks);
        mScene = CacheScene("room");
        mScene->AddAgent("Cam", Handle<PropertySet>());
        mScene->AddAgent("Screen", Handle<PropertySet>());
        mScene->Open();
        Agent* camera = Find("Cam");
        camera->GetNode()->AddObjData(new Camera(), Symbol());
        mScene->PushCamera(camera);
        mViewport = std::make_unique<RenderObject_Viewport>(mScene);
        mViewport->mpAgent = Find("Screen");
        mViewport->SetCamera("Cam");
        mDrawable = std::make_unique<Drawable>(mScene);
        NotifyEffectManagerFrame();
    }
    ~RenderScenesTest() override {
        mDrawable.reset();
        mViewport.reset();
        RenderPostEffects::Get() = RenderPostEffects();
        SetOverlayTintActive(false);
        RenderDevice::GetState().mCurrentQualityLevel = 9;
    }

    Agent* Find(const char* name) { return mScene->FindAgentInfo(Symbol(name))->mpAgent.Get(); }

    // Each record as "<kind> <pass kind> <viewport> <items>".
    static std::vector<std::string> Passes() {
        std::vector<std::string> passes;
        for (const RenderFrameRecord& record : RenderFrameLog::GetRecords()) {
            if (record.mKind == eRecordScenePass || record.mKind == eRecordViewportPass)
                passes.push_back(std::string(record.mKind == eRecordScenePass ? "scene " : "viewport ") +
                                 std::to_string(record.mPassKind) + " " + std::to_string(record.mViewportIndex) + " " +
                                 std::to_string(record.mItemCount));
        }
        return passes;
    }

    Scene* mScene = nullptr;
    std::unique_ptr<RenderObject_Viewport> mViewport;
    std::unique_ptr<Drawable> mDrawable;
};

TEST_F(RenderScenesTest, OneSceneAndOneViewportRecordEveryPassKindForBothThenTheListsEmpty) {
    RenderScenes();
    const std::vector<std::string> expected = {
        "scene 0 -1 0",   "viewport 0 0 0", "scene 1 -1 1",   "viewport 1 0 1", "scene 2 -1 0",
        "viewport 2 0 0", "scene 3 -1 1",   "viewport 3 0 1", "scene 4 -1 0",   "viewport 4 0 0",
        "scene 5 -1 0",   "viewport 5 0 0", "scene 6 -1 0",   "viewport 6 0 0",
    };
    EXPECT_EQ(Passes(), expected);
    // The draw record of each view reached the device; the main view covers the back buffer,
    // the viewport its rectangle.
    EXPECT_EQ(mBackend.GetCounters().mDraws, 2);
    EXPECT_EQ(mBackend.GetCounters().mPrimitives, 8u);
    RenderViewport rect;
    mViewport->GetViewportRect(&rect);
    EXPECT_EQ(RenderFrameLog::GetRecords()[0].mViewport, RenderViewport(1024, 768, 0, 0, 0.0f, 1.0f));
    EXPECT_EQ(RenderFrameLog::GetRecords()[1].mViewport, rect);
    EXPECT_FALSE(mBackend.IsInScene());

    mScene->EndRender();
    EXPECT_TRUE(mScene->mPassLists.IsEmpty());
    EXPECT_TRUE(mViewport->GetPassLists().IsEmpty());
}

TEST_F(RenderScenesTest, HiddenScenesAndViewportsAreNotDrawnAndForcedAspectLetterboxesTheMainView) {
    Find("Screen")->SetVisible(false);
    Display().mbForcedAspect = true;
    RenderScenes();
    EXPECT_EQ(RenderFrameLog::Count(eRecordScenePass), ePassKindCount);
    EXPECT_EQ(RenderFrameLog::Count(eRecordViewportPass), 0);
    // The main view draws inside the letterboxed picture (the frame draws the bars after).
    EXPECT_EQ(RenderFrameLog::GetRecords()[0].mViewport, RenderViewport(1024, 575, 0, 96, 0.0f, 1.0f));
    mScene->EndRender();

    NotifyEffectManagerFrame();
    mScene->SetHidden(true);
    RenderScenes();
    EXPECT_EQ(RenderFrameLog::Count(eRecordScenePass), 0);
    EXPECT_TRUE(mScene->mPassLists.IsEmpty());
    EXPECT_EQ(mBackend.GetCounters().mDraws, 1);
}

// Below render quality 3, or with an overlay tint, the step takes the overlay-tint form: the
// pre-depth, opaque and alpha kinds, then the scene's tint as one blended quad (its "After Effects
// Enabled" and "FX Color Enabled" on here).
TEST_F(RenderScenesTest, TheRenderStepTakesTheOverlayTintFormBelowQualityThreeOrWithAnOverlayTint) {
    struct Case {
        int mQuality;
        bool mbOverlay;
        float mOpacity;
        int mKinds;
        int mTints;
    };
    const Case cases[] = {
        {9, false, 0.5f, ePassKindCount, 0},
        {3, false, 0.5f, ePassKindCount, 0},
        {2, false, 0.5f, 3, 1},
        {9, true, 0.5f, 3, 1},
        {9, true, 0.0f, 3, 0},
    };
    mScene->mbAfterEffectEnabled = true;
    mScene->mFXColorActive = true;
    mScene->mFXColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mQuality << " " << c.mbOverlay << " " << c.mOpacity);
        NotifyEffectManagerFrame();
        RenderDevice::GetState().mCurrentQualityLevel = c.mQuality;
        SetOverlayTintActive(c.mbOverlay);
        mScene->mFXColorOpacity = c.mOpacity;
        RenderFrameScenes();
        mScene->EndRender();
        EXPECT_EQ(RenderFrameLog::Count(eRecordScenePass), c.mKinds);
        ASSERT_EQ(RenderFrameLog::Count(eRecordOverlayTint), c.mTints);
        if (c.mTints == 0)
            continue;
        const RenderFrameRecord& tint = RenderFrameLog::GetRecords()[static_cast<std::size_t>(2 * c.mKinds)];
        EXPECT_EQ(tint.mKind, eRecordOverlayTint);
        EXPECT_EQ(tint.mColor.b, 0.75f);
        EXPECT_EQ(tint.mColor.a, c.mOpacity);
        EXPECT_EQ(tint.mBlendMode, RenderDevice::kBlendAlpha);
    }
}

// At quality 2 the tint quad follows the same switches as the full frame's colour grade: the
// scene's or its camera's "FX Color Enabled" under the scene's "After Effects Enabled". The
// opacity a scene handed over stays with the renderer when a switch goes off; no tint shows then.
TEST_F(RenderScenesTest, TheOverlayTintShowsOnlyWhileTheSceneOrItsCameraSwitchesItOn) {
    Camera* camera = Find("Cam")->GetNode()->GetObjData<Camera>(Symbol(), false);
    ASSERT_NE(camera, nullptr);
    mScene->mFXColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
    mScene->mFXColorOpacity = 0.4f;
    camera->mFXColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    camera->mFXColorOpacity = 0.6f;
    RenderDevice::GetState().mCurrentQualityLevel = 2;
    struct Step {
        const char* mName;
        bool mbAfterEffects;
        bool mbSceneTint;
        bool mbCameraTint;
        float mTint; // the quad's opacity; 0: no quad
    };
    const Step steps[] = {
        {"after effects on, no tint switched on", true, false, false, 0.0f},
        {"the scene's tint", true, true, false, 0.4f},
        {"the scene's tint switched off", true, false, false, 0.0f},
        {"the camera's tint, its own values", true, false, true, 0.6f},
        {"after effects switched off", false, false, true, 0.0f},
        {"no after effects, the scene's tint on", false, true, false, 0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mName);
        NotifyEffectManagerFrame();
        mScene->mbAfterEffectEnabled = step.mbAfterEffects;
        mScene->mFXColorActive = step.mbSceneTint;
        camera->mFXColorActive = step.mbCameraTint;
        RenderFrameScenes();
        mScene->EndRender();
        if (step.mTint == 0.0f) {
            EXPECT_EQ(RenderFrameLog::Count(eRecordOverlayTint), 0);
            continue;
        }
        ASSERT_EQ(RenderFrameLog::Count(eRecordOverlayTint), 1);
        const std::vector<RenderFrameRecord>& records = RenderFrameLog::GetRecords();
        const RenderFrameRecord& tint = *std::find_if(
            records.begin(), records.end(), [](const RenderFrameRecord& r) { return r.mKind == eRecordOverlayTint; });
        EXPECT_EQ(tint.mColor.a, step.mTint);
    }
    // The camera's opacity was handed over last and is still there, unused.
    EXPECT_EQ(RenderPostEffects::Get().mTintOpacity, 0.6f);
}

// The passes a cartoon mesh and a shadow receiver give, drawn in the order of the frame: the
// cartoon body (17) with the opaque kind, after the opaque pass and under the received shadows
// (11), so it shows in the overlay-tint form too; the outline passes only in the full frame.
TEST_F(RenderScenesTest, CartoonBodiesDrawWithTheOpaquePassesBeforeTheReceivedShadows) {
    static std::vector<int> drawn;
    static constexpr int kPasses[] = {11, 17, 1, 16, 14};
    struct Item : RenderDrawItem {
        int mPass = 0;
    };
    class Cartoon : public RenderObjectInterface {
    public:
        explicit Cartoon(Scene* scene) : RenderObjectInterface(scene) {
            for (std::size_t i = 0; i < mItems.size(); ++i) {
                mItems[i].mPass = kPasses[i];
                mItems[i].mpDraw = [](const RenderDrawItem* item) {
                    drawn.push_back(static_cast<const Item*>(item)->mPass);
                };
            }
        }
        void Prepare() override {}
        void Collect(const RenderContext& context) override {
            if (context.mpPassLists == &GetScene()->mPassLists) {
                for (Item& item : mItems)
                    context.mpPassLists->Add(item.mPass, &item);
            }
        }
        std::array<Item, 5> mItems;
    };
    mDrawable.reset();
    Cartoon cartoon(mScene);
    const struct {
        bool mbOverlay;
        std::vector<int> mOrder;
    } cases[] = {{false, {1, 17, 11, 14, 16}}, {true, {1, 17, 11}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mbOverlay);
        drawn.clear();
        NotifyEffectManagerFrame();
        SetOverlayTintActive(c.mbOverlay);
        RenderFrameScenes();
        mScene->EndRender();
        EXPECT_EQ(drawn, c.mOrder);
    }
}

// The colour grade follows the scene's after-effect switch and the tint and levels flags of the
// scene or its camera; the overlay-tint form draws its tint quad instead.
TEST_F(RenderScenesTest, TintAndLevelsGradeThePictureWhenTheSceneOrItsCameraSwitchesThemOn) {
    struct Case {
        const char* mName;
        bool mbAfterEffects;
        bool mbSceneTint;
        bool mbCameraTint;
        bool mbSceneLevels;
        bool mbCameraLevels;
        int mQuality;
        int mGrade; // 0 none, else 1 tint, 2 levels, 3 both
        float mOpacity;
    };
    const Case cases[] = {
        {"after effects off", false, true, false, true, false, 9, 0, 0.0f},
        {"no switch on", true, false, false, false, false, 9, 0, 0.0f},
        {"the scene's tint", true, true, false, false, false, 9, 1, 0.4f},
        {"the camera's tint, its own values", true, false, true, false, false, 9, 1, 0.6f},
        {"the scene's levels", true, false, false, true, false, 9, 2, 0.0f},
        {"the camera's levels and the scene's tint", true, true, false, false, true, 9, 3, 0.4f},
        {"the overlay-tint form", true, true, false, true, false, 2, 0, 0.0f},
    };
    Camera* camera = Find("Cam")->GetNode()->GetObjData<Camera>(Symbol(), false);
    ASSERT_NE(camera, nullptr);
    mScene->mFXColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
    mScene->mFXColorOpacity = 0.4f;
    camera->mFXColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    camera->mFXColorOpacity = 0.6f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        NotifyEffectManagerFrame();
        RenderDevice::GetState().mCurrentQualityLevel = c.mQuality;
        mScene->mbAfterEffectEnabled = c.mbAfterEffects;
        mScene->mFXColorActive = c.mbSceneTint;
        camera->mFXColorActive = c.mbCameraTint;
        mScene->mFXLevelsActive = c.mbSceneLevels;
        camera->mFXLevelsActive = c.mbCameraLevels;
        RenderFrameScenes();
        mScene->EndRender();
        ASSERT_EQ(RenderFrameLog::Count(eRecordColorGrade), c.mGrade == 0 ? 0 : 1);
        if (c.mGrade == 0)
            continue;
        const std::vector<RenderFrameRecord>& records = RenderFrameLog::GetRecords();
        const RenderFrameRecord& grade = *std::find_if(
            records.begin(), records.end(), [](const RenderFrameRecord& r) { return r.mKind == eRecordColorGrade; });
        EXPECT_EQ(grade.mItemCount, c.mGrade);
        EXPECT_EQ(grade.mpScene, mScene);
        if ((c.mGrade & 1) != 0)
            EXPECT_EQ(grade.mColor.a, c.mOpacity);
        EXPECT_EQ(grade.mViewport, RenderViewport(1024, 768, 0, 0, 0.0f, 1.0f));
    }
}

} // namespace

TEST_F(RenderScenesTest, TheSelectionDimDarkensThePictureByItsAmountButForTheSelectedRectangle) {
    const auto frame = [] {
        SetFullViewport();
        RenderDevice::ClearTarget(false, 1.0f, 1.0f, 1.0f, 1.0f);
        RenderFrameLog::Clear();
        RenderScenes();
    };
    // No amount: nothing dims.
    frame();
    EXPECT_EQ(mBackend.GetBackBufferPixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(RenderFrameLog::Count(eRecordScreenQuad), 0);

    // Without a selected object the whole picture dims: white at 0.75 of black.
    SetSelectDimAmount(0.75f);
    frame();
    const std::uint32_t dimmed = mBackend.GetBackBufferPixel(10, 10);
    EXPECT_NEAR(static_cast<int>(dimmed & 0xFF), 64, 1);
    EXPECT_EQ(mBackend.GetBackBufferPixel(1023, 767), dimmed);
    EXPECT_EQ(RenderFrameLog::Count(eRecordScreenQuad), 1);

    // A selected object keeps its rectangle (x 100..399, y 200..299 from the top) as it was.
    auto selected = std::make_unique<Selected>(mScene);
    frame();
    EXPECT_EQ(mBackend.GetBackBufferPixel(100, 200), 0xFFFFFFFFu);
    EXPECT_EQ(mBackend.GetBackBufferPixel(399, 299), 0xFFFFFFFFu);
    for (const auto& [x, y] : {std::pair{99, 250}, std::pair{400, 250}, std::pair{250, 199}, std::pair{250, 300},
                               std::pair{0, 0}, std::pair{1023, 767}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(mBackend.GetBackBufferPixel(x, y), dimmed);
    }
    EXPECT_EQ(RenderFrameLog::Count(eRecordScreenQuad), 4);
    selected.reset();
    SetSelectDimAmount(0.0f);
}
