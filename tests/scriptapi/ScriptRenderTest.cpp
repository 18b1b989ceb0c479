// The render family called from scripts: drawing at once, the drawing switch and delay, quality
// levels, sizes and resolutions, the aspect ratio, the lightmap display and the after-effect
// switches.
#include "ScriptDisplayFixture.h"
#include "animation/AnimatedValueInterface.h"
#include "animation/AnimationHooks.h"
#include "animation/ComputedValue.h"
#include "animation/TransformType.h"
#include "app/GameEngine.h"
#include "meta/MathTypes.h"
#include "render/RenderHooks.h"
#include "render/Z4Texture.h"
#include "renderframe/AfterEffect.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHooks.h"
#include "scriptapi/ScriptApiHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptRenderTest : public ScriptDisplayFixture {
protected:
    ScriptRenderTest() { RegisterRenderTypes(); }
};

TEST_F(ScriptRenderTest, RenderDelayHoldsFramesAndTheSwitchStopsDrawing) {
    EXPECT_EQ(Returns("RenderDelay(3) RenderDelay(1) return RenderIsRendering()"), std::vector<std::string>{"false"});
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 3);
    for (const char* expected : {"false", "false", "true"}) {
        EXPECT_FALSE(GameEngine::RenderFrame());
        EXPECT_EQ(Returns("return RenderIsRendering()"), std::vector<std::string>{expected});
    }
    ExpectCases({
        {"RenderDelay(2) RenderEnable(false) return RenderIsRendering()", {"false"}, {}},
        {"RenderDelay(0) return RenderIsRendering()", {"false"}, {}},
        {"RenderEnable(true) return RenderIsRendering()", {"false"}, {}},
        {"RenderEnable() return RenderIsRendering()", {"false"}, {}},
        {"RenderEnable(1) return RenderIsRendering(7)", {"false"}, {}},
    });
    // Switched off, a frame does not even count the delay down.
    EXPECT_EQ(Returns("RenderEnable(false)"), std::vector<std::string>{});
    EXPECT_FALSE(GameEngine::RenderFrame());
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 2);
    EXPECT_EQ(Returns("RenderDelay(2.9) RenderEnable(true)"), std::vector<std::string>{});
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 2);
}

TEST_F(ScriptRenderTest, RenderDrawsAFrameAtOnceAndEchoesItsArguments) {
    OpenWindow(640, 480);
    CreateDevice(640, 480);
    const int presents = mBackend.GetCounters().mPresents;
    EXPECT_EQ(Returns("return Render(1, 'a')"), (std::vector<std::string>{"1", "\"a\""}));
    EXPECT_EQ(mBackend.GetCounters().mPresents, presents + 1);
    EXPECT_EQ(Returns("return RenderReset(2)"), std::vector<std::string>{"2"});
    EXPECT_EQ(mBackend.GetCounters().mEvictions, 1);
}

TEST_F(ScriptRenderTest, QualityLevelsMapToEffectTiersAndTheAntiAliasingPreference) {
    ExpectCases({
        {"return RenderSetCurQualityLevel(2), RenderGetCurQualityLevel()", {"true", "2"}, {}},
    });
    EXPECT_EQ(RenderDevice::GetState().mEffectQualityTier, 6);
    EXPECT_EQ(Returns("return RenderSetCurQualityLevel(4.7), RenderGetCurQualityLevel()"),
              (std::vector<std::string>{"true", "4"}));
    EXPECT_EQ(RenderDevice::GetState().mEffectQualityTier, 5);
    EXPECT_EQ(Returns("return RenderSetCurQualityLevel(12), RenderGetCurQualityLevel()"),
              (std::vector<std::string>{"true", "12"}));
    EXPECT_EQ(RenderDevice::GetState().mEffectQualityTier, 6);

    struct AntiAliasingCase {
        std::string mCall;
        int mStored;
    };
    for (const AntiAliasingCase& c : std::vector<AntiAliasingCase>{
             {"RenderSetQualityLevel(-5)", -1}, {"RenderSetQualityLevel(3)", 3}, {"RenderSetQualityLevel()", 0}}) {
        SCOPED_TRACE(c.mCall);
        GetDisplaySettings().mbDisplayChanged = false;
        EXPECT_EQ(Returns(c.mCall), std::vector<std::string>{});
        int stored = 99;
        EXPECT_TRUE(Prefs().GetKeyValue<int>(Symbol("Fullscreen anti-aliasing quality"), stored, false));
        EXPECT_EQ(stored, c.mStored);
        EXPECT_TRUE(GetDisplaySettings().mbDisplayChanged);
    }
}

TEST_F(ScriptRenderTest, TheDeviceChoosesTheAntiAliasingQualityInUse) {
    Prefs().SetKeyValue<int>(Symbol("Fullscreen anti-aliasing quality"), 2, true);
    OpenWindow(640, 480);
    CreateDevice(640, 480);
    EXPECT_EQ(Returns("return RenderGetQualityLevel()"), std::vector<std::string>{"2"});
}

TEST_F(ScriptRenderTest, QualityLevelsOfferedFollowTheShaderLevel) {
    struct LevelsCase {
        int mShaderLevel;
        std::vector<std::string> mReturns;
    };
    const std::string query = "local t = RenderGetQualityLevels() local n = 0 local same = true "
                              "for k, v in pairs(t) do n = n + 1 same = same and k == v end return n, same, t[n]";
    for (const LevelsCase& c : std::vector<LevelsCase>{
             {0, {"0", "true", "nil"}}, {1, {"3", "true", "3"}}, {2, {"6", "true", "6"}}, {3, {"9", "true", "9"}}}) {
        SCOPED_TRACE(c.mShaderLevel);
        RenderDevice::GetState().mShaderLevel = c.mShaderLevel;
        EXPECT_EQ(Returns(query), c.mReturns);
    }
}

TEST_F(ScriptRenderTest, ToonQualitySelectsTheEffectModeAndSwitchesAreStored) {
    struct ToonCase {
        std::string mCall;
        int mMode;
    };
    for (const ToonCase& c : std::vector<ToonCase>{{"RenderSetFXToonRenderingQuality(7)", 0},
                                                   {"RenderSetFXToonRenderingQuality(-1)", 2},
                                                   {"RenderSetFXToonRenderingQuality(1.9)", 1},
                                                   {"RenderSetFXToonRenderingQuality(2)", 0},
                                                   {"RenderSetFXToonRenderingQuality()", 2}}) {
        SCOPED_TRACE(c.mCall);
        EXPECT_EQ(Returns(c.mCall), std::vector<std::string>{});
        EXPECT_EQ(RenderDevice::GetState().mToonEffectMode, c.mMode);
    }
    EXPECT_EQ(Returns("RenderUseLightsRadiusForDistances(true) RenderSetSelectDimAmountAE(0.5)"),
              std::vector<std::string>{});
    EXPECT_TRUE(RenderDevice::GetState().mbLightsRadius);
    EXPECT_EQ(GetSelectDimAmount(), 0.5f);
    EXPECT_EQ(Returns("RenderUseLightsRadiusForDistances(false) RenderSetSelectDimAmountAE()"),
              std::vector<std::string>{});
    EXPECT_FALSE(RenderDevice::GetState().mbLightsRadius);
    EXPECT_EQ(GetSelectDimAmount(), 0.0f);
}

TEST_F(ScriptRenderTest, TheForcedAspectRatioIsSixteenByNineUntilScriptsSetAnother) {
    OpenWindow(800, 600);
    CreateDevice(800, 600);
    ExpectCases({
        // Not forced: the back buffer's; a stored ratio waits for the force.
        {"RenderSetAspectRatio(1.5) return RenderGetAspectRatio()", {"1.3333333730698"}, {}},
        {"RenderForce_16_by_9_AspectRatio(false) return RenderGetAspectRatio()", {"1.7777777910233"}, {}},
        {"RenderSetAspectRatio(1.5) return RenderGetAspectRatio()", {"1.5"}, {}},
        {"local r = RenderGetScreenResolution() return r.x, r.y", {"800", "600"}, {}},
    });
    EXPECT_TRUE(GetDisplaySettings().mbForcedAspect);
}

TEST_F(ScriptRenderTest, ResolutionsComeFromTheAdapterOnlyWithAGameWindow) {
    const std::string count = "return select('#', RenderGetDisplayResolutions())";
    EXPECT_EQ(Returns("return TestResolution(1024, 768)"), std::vector<std::string>{"false"});
    OpenWindow(640, 480);
    ExpectCases({
        {"return TestResolution(1024, 768), TestResolution(1024.9, 768), TestResolution(1000, 700), TestResolution()",
         {"true", "true", "false", "false"},
         {}},
    });
    DCArray<Vector2> modes;
    RenderDevice::GetDisplayResolutions(modes);
    ASSERT_GT(modes.GetSize(), 1);
    const std::string first = std::to_string(static_cast<int>(modes[0].x));
    const std::string last = std::to_string(static_cast<int>(modes[modes.GetSize() - 1].y));
    EXPECT_EQ(Returns("local r = RenderGetDisplayResolutions() return #r, r[1].x, r[#r].y"),
              (std::vector<std::string>{std::to_string(modes.GetSize()), first, last}));
    mBackend.SetDisplayModes({});
    EXPECT_EQ(Returns(count), std::vector<std::string>{"0"});
}

TEST_F(ScriptRenderTest, ScreenSizeIsRememberedOnlyWithAGameWindow) {
    const RenderDisplayState before = GetDisplaySettings();
    EXPECT_EQ(Returns("RenderSetScreenSize(1024, 768)"), std::vector<std::string>{});
    EXPECT_EQ(GetDisplaySettings().mWindowSize, before.mWindowSize);
    EXPECT_FALSE(GetDisplaySettings().mbDisplayChanged);
    OpenWindow(640, 480);
    EXPECT_EQ(Returns("RenderSetScreenSize(1024, 768)"), std::vector<std::string>{});
    EXPECT_EQ(GetDisplaySettings().mWindowSize, Vector2(1024.0f, 768.0f));
    EXPECT_EQ(GetDisplaySettings().mFullscreenSize, Vector2(1024.0f, 768.0f));
    EXPECT_TRUE(GetDisplaySettings().mbDisplayChanged);
    Vector2 stored;
    EXPECT_TRUE(Prefs().GetKeyValue<Vector2>(Symbol("Window Size"), stored, false));
    EXPECT_EQ(stored, Vector2(1024.0f, 768.0f));
}

TEST_F(ScriptRenderTest, LightmapsSwitchTheBaseTextureKeys) {
    struct LightmapCase {
        std::string mCall;
        bool mBaseTextureOnly;
    };
    for (const LightmapCase& c : std::vector<LightmapCase>{
             {"RenderLightmaps(false)", true}, {"RenderLightmaps(true)", false}, {"RenderLightmaps()", true}}) {
        SCOPED_TRACE(c.mCall);
        Prefs().SetKeyValue<bool>(Symbol("Lightmaps only"), true, true);
        EXPECT_EQ(Returns(c.mCall), std::vector<std::string>{});
        bool baseOnly = !c.mBaseTextureOnly;
        bool lightmapsOnly = true;
        EXPECT_TRUE(Prefs().GetKeyValue<bool>(Symbol("Base Texture only"), baseOnly, false));
        EXPECT_TRUE(Prefs().GetKeyValue<bool>(Symbol("Lightmaps only"), lightmapsOnly, false));
        EXPECT_EQ(baseOnly, c.mBaseTextureOnly);
        EXPECT_FALSE(lightmapsOnly);
    }
}

TEST_F(ScriptRenderTest, AFullscreenTextureIsDrawnAndPresentedOutsideTheFrame) {
    OpenWindow(640, 480);
    CreateDevice(640, 480);
    // The cache deletes what it holds through the registry.
    mpApplication->mpObjCache->AddCachedObject<Z4Texture>(
        "loading.d3dtx", static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New()));
    const int presents = mBackend.GetCounters().mPresents;
    const int scenes = mBackend.GetCounters().mScenes;
    EXPECT_EQ(Returns("return RenderFullscreenTexture('loading', true)"), std::vector<std::string>{});
    EXPECT_EQ(mBackend.GetCounters().mPresents, presents + 1);
    EXPECT_EQ(mBackend.GetCounters().mScenes, scenes + 1);
    // A texture that cannot be had, and a call while a frame is drawn, draw nothing.
    EXPECT_EQ(Returns("RenderFullscreenTexture('missing') RenderFullscreenTexture()"), std::vector<std::string>{});
    ASSERT_TRUE(RenderDevice::EnterFrame());
    EXPECT_EQ(Returns("RenderFullscreenTexture('loading')"), std::vector<std::string>{});
    RenderDevice::LeaveFrame();
    EXPECT_EQ(mBackend.GetCounters().mPresents, presents + 1);
    mpWindow.reset();
    EXPECT_EQ(Returns("RenderFullscreenTexture('loading')"), std::vector<std::string>{});
    EXPECT_EQ(mBackend.GetCounters().mPresents, presents + 1);
}

TEST_F(ScriptRenderTest, FunctionsWithoutEffectTakeAnyArgumentAndReturnNothing) {
    ExpectCases({
        {"return select('#', RenderSetRebootTexture('x')), select('#', ScreenShot('shot.bmp')), "
         "select('#', RenderSetIphoneEmulation(true)), select('#', ResetShaderEmulation(1, 2))",
         {"0", "0", "0", "0"},
         {}},
    });
}

// An agent of a scene, with the after-effect and walk-animator data the functions look for.
class ScriptRenderAgentTest : public ScriptRenderTest {
protected:
    ScriptRenderAgentTest() : mSavedScriptHooks(GetScriptHooks()), mSavedSceneHooks(GetSceneHooks()) {
        RegisterSceneTypes();
        RegisterAnimationTypes();
        InstallScriptApiHooks();
        mRoom = mpApplication->mpObjCache->AddCachedObject<Scene>("room.scene", new Scene());
        mHero = Agent::CreateAgent("Hero", mRoom.GetObject());
        mpConsole->Clear();
    }
    ~ScriptRenderAgentTest() override {
        mHero = nullptr;
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> doomed(agent);
            Agent::DeleteAgent(doomed);
        }
        ScriptManager::Shutdown();
        SetScriptHooks(mSavedScriptHooks);
        SetSceneHooks(mSavedSceneHooks);
    }

    ScriptHooks mSavedScriptHooks;
    SceneHooks mSavedSceneHooks;
    Handle<Scene> mRoom;
    Ptr<Agent> mHero;
};

TEST_F(ScriptRenderAgentTest, SelectableAfterEffectIsSetOnlyWhereTheDataExists) {
    ASSERT_TRUE(mHero);
    EXPECT_EQ(Returns("RenderSetAgentSelectableAE('Hero', true)"), std::vector<std::string>{});
    EXPECT_EQ(mHero->GetNode()->GetObjData<AfterEffect>(Symbol(), false), nullptr);
    AfterEffect* data = mHero->GetNode()->GetObjData<AfterEffect>(Symbol(), true);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Returns("RenderSetAgentSelectableAE('hero', true)"), std::vector<std::string>{});
    EXPECT_TRUE(data->mSelectable);
    EXPECT_EQ(Returns("RenderSetAgentSelectableAE('Hero')"), std::vector<std::string>{});
    EXPECT_FALSE(data->mSelectable);
}

// A walk cycle's constant root motion.
class RootMotion : public AnimatedValueInterface<Transform> {
public:
    explicit RootMotion(const Vector3& velocity) : mVelocity(velocity) { mName = Symbol("relativeNode"); }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        auto& record = *static_cast<ComputedValue<Transform>*>(result);
        record.mValue = Transform(Quaternion(), mVelocity);
        SetComputedContribution(record, 1.0f);
    }

private:
    Vector3 mVelocity;
};

TEST_F(ScriptRenderAgentTest, WalkAnimatorQueriesReadTheAgentsWalkAnimator) {
    ASSERT_TRUE(mHero);
    ExpectCases({
        {"return AgentGetForwardAnimVelocity('Hero'), AgentGetWalkAnimatorIdleController('Hero')", {"0", "nil"}, {}},
        // A skeleton is needed for a look-at node.
        {"return AgentGetLookAtPosition('Hero')", {"nil"}, {}},
    });
    WalkAnimator* walker = mHero->GetNode()->GetObjData<WalkAnimator>(Symbol(), true);
    ASSERT_NE(walker, nullptr);
    // The speed is the walk cycle's root motion; the field scripts could once set counts for nothing.
    RootMotion walk(Vector3(3.0f, 0.0f, 4.0f));
    walker->mpForwardRelativeNode = &walk;
    walker->mpForwardController = new PlaybackController();
    walker->mForwardAnimVelocity = Vector3(30.0f, 0.0f, 40.0f);
    walker->mpIdleController = new PlaybackController();
    ExpectCases({
        {"AgentSetWalkAnimatorPrevPos('Hero', {x = 1, y = 2, z = 3}) return AgentGetForwardAnimVelocity('Hero')",
         {"5"},
         {}},
        {"return TypeName(AgentGetWalkAnimatorIdleController('Hero'))", {"\"PlaybackController\""}, {}},
    });
    EXPECT_EQ(walker->mPrevPos, Vector3(1.0f, 2.0f, 3.0f));
    walker->mpForwardRelativeNode = nullptr;
}

} // namespace
