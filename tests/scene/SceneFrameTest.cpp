#include "SceneTestSupport.h"
#include "core/GameEngineCore.h"
#include "render/RenderPostEffects.h"
#include "rendercounters/RenderCounters.h"
#include "scene/Camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the script hooks saw, in order; each entry also names the active scenes at the time.
std::vector<std::string> gEvents;
bool gHasScriptState = true;
int gCollections = 0;

std::string ActiveNow() {
    std::string names;
    for (Scene* scene = Scene::ActiveScenes().GetHead(); scene != nullptr; scene = Scene::ActiveScenes().Next(scene))
        names += (names.empty() ? "" : ",") + std::string(scene->GetName().c_str());
    return "[" + names + "]";
}

// A drawable component that logs what the scene asks of it.
class LoggingObject : public RenderObjectInterface {
public:
    LoggingObject(std::string name, std::int32_t layer, Agent* agent = nullptr) : mName(std::move(name)) {
        mRenderLayer = layer;
        mpAgent = agent;
    }
    void Prepare() override { gEvents.push_back("prepare " + mName); }
    // A viewport's collection (flag 1) names the camera it was asked for.
    void Collect(const RenderContext& context) override {
        std::string event = "collect " + mName;
        if (context.mFlags != 0)
            event += " flags " + std::to_string(context.mFlags) + " for " + context.mpCamera->GetName().c_str();
        gEvents.push_back(event);
        context.mpPassLists->Add(0, &mItem);
    }

    ~LoggingObject() override {
        if (mpScene != nullptr)
            mpScene->RemoveRenderObject(this);
    }

    std::string mName;
    Scene* mpScene = nullptr;
    RenderDrawItem mItem;
};

class SceneFrameTest : public SceneTest {
protected:
    SceneFrameTest() {
        gEvents.clear();
        gHasScriptState = true;
        gCollections = 0;
        SceneHooks hooks = GetSceneHooks();
        hooks.mpHasScriptState = [] { return gHasScriptState; };
        hooks.mpCollectScriptGarbage = [] { ++gCollections; };
        hooks.mpExecuteScript = [](const String& command) {
            gEvents.push_back("run " + std::string(command.c_str()) + " " + ActiveNow());
        };
        hooks.mpCallSceneFunction = [](const char* function, Scene* scene) {
            gEvents.push_back(std::string(function) + " " + scene->GetName().c_str() + " " + ActiveNow());
        };
        SetSceneHooks(hooks);
    }

    // As a component does, the object leaves the scene when it goes.
    static void AddObject(Scene* scene, LoggingObject& object) {
        object.mpScene = scene;
        scene->AddRenderObject(&object);
    }
};

} // namespace

TEST_F(SceneFrameTest, AnOpenRunsBeforeAnAddAndAnAddOfAnActiveSceneOnlyRunsItsCommand) {
    Scene* old = CacheScene("old");
    Scene* hall = CacheScene("hall");
    Scene* yard = CacheScene("yard");
    old->Open();
    Scene::SetPendingOpen("hall.scene", "openCmd");
    Scene::QueueAdd("yard.scene", "addCmd");

    Scene::UpdateAll();
    EXPECT_EQ(gEvents, (std::vector<std::string>{
                           "run openCmd [hall]",
                           "EngineOnSceneOpenFinished hall [hall]",
                           "run addCmd [hall,yard]",
                           "EngineOnSceneAddFinished yard [hall,yard]",
                       }));
    EXPECT_FALSE(old->IsActive());
    EXPECT_TRUE(hall->IsActive());
    EXPECT_TRUE(yard->IsActive());
    EXPECT_TRUE(Scene::PendingOpenName().empty());
    EXPECT_TRUE(Scene::PendingOpenCommand().empty());
    EXPECT_EQ(Scene::PendingAdds().GetSize(), 0);
    EXPECT_EQ(gCollections, 1);

    // Adding an active scene: no second opening (that would write its warning).
    gEvents.clear();
    mConsole.Clear();
    Scene::QueueAdd("hall.scene", "again");
    Scene::UpdateAll();
    EXPECT_EQ(gEvents,
              (std::vector<std::string>{"run again [hall,yard]", "EngineOnSceneAddFinished hall [hall,yard]"}));
    EXPECT_FALSE(mConsole.HasLineContaining("already active"));
    EXPECT_EQ(ActiveSceneNames(), (std::vector<std::string>{"hall", "yard"}));
}

TEST_F(SceneFrameTest, WithoutAScriptStateTheOpenWaitsAndRemovalsIgnoringCaseHappen) {
    Scene* hall = CacheScene("Hall");
    Scene* yard = CacheScene("yard");
    hall->Open();
    gHasScriptState = false;
    Scene::SetPendingOpen("yard.scene", String());
    Scene::QueueAdd("yard.scene", String());
    Scene::PendingRemovals().AppendElement(String("hALL"));
    Scene::PendingRemovals().AppendElement(String("HALL"));
    Scene::PendingRemovals().AppendElement(String("nowhere"));

    Scene::UpdateAll();
    EXPECT_FALSE(hall->IsActive());
    EXPECT_FALSE(yard->IsActive());
    EXPECT_EQ(Scene::PendingRemovals().GetSize(), 0);
    EXPECT_EQ(Scene::PendingOpenName(), "yard.scene");
    EXPECT_EQ(Scene::PendingAdds().GetSize(), 1);
    EXPECT_TRUE(gEvents.empty());

    gHasScriptState = true;
    Scene::UpdateAll();
    EXPECT_TRUE(yard->IsActive());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"EngineOnSceneOpenFinished yard [yard]",
                                                 "EngineOnSceneAddFinished yard [yard]"}));
}

TEST_F(SceneFrameTest, AnOpenOfASceneThatCannotLoadClosesEveryScene) {
    Scene* hall = CacheScene("hall");
    hall->Open();
    Scene::SetPendingOpen("missing.scene", "never");
    mConsole.Clear();
    Scene::UpdateAll();
    EXPECT_TRUE(ActiveSceneNames().empty());
    EXPECT_TRUE(gEvents.empty());
    EXPECT_TRUE(Scene::PendingOpenName().empty());
}

TEST_F(SceneFrameTest, APreloadableSceneLogsAndPreparesOnTheFrameItOpens) {
    Ptr<Agent> hidden = CreateAndSetUp(mRoom, "Hidden");
    hidden->SetVisible(false);
    for (const bool preloadable : {true, false}) {
        SCOPED_TRACE(preloadable);
        gEvents.clear();
        mConsole.Clear();
        Scene* hall = CacheScene(preloadable ? "hall" : "yard");
        hall->mbPreloadable = preloadable;
        LoggingObject shown("shown", 0);
        LoggingObject notShown("hidden", 0, hidden.Get());
        AddObject(hall, shown);
        AddObject(hall, notShown);
        Scene::SetPendingOpen(preloadable ? "hall.scene" : "yard.scene", String());
        Scene::UpdateAll();

        const std::string line = std::string("Preloading Scene '") + hall->GetName().c_str() + "' on frame " +
                                 std::to_string(GameEngineCore::GetFrameNumber()) + "...";
        EXPECT_EQ(mConsole.HasLine(2, line), preloadable);
        const std::vector<std::string> prepared{"prepare shown"};
        std::vector<std::string> expected{"EngineOnSceneOpenFinished " + std::string(hall->GetName().c_str()) + " [" +
                                          hall->GetName().c_str() + "]"};
        if (preloadable)
            expected.push_back("prepare shown");
        EXPECT_EQ(gEvents, expected);

        // The render step prepares what preloading did not, once per opening.
        gEvents.clear();
        hall->PrepareToRender();
        hall->PrepareToRender();
        EXPECT_EQ(gEvents, preloadable ? std::vector<std::string>{} : prepared);
        hall->Close();
        EXPECT_FALSE(hall->mbPreparedToRender);
    }
}

TEST_F(SceneFrameTest, RenderObjectsAreCollectedByLayerThenInsertionAndPassListsReset) {
    Ptr<Agent> hidden = CreateAndSetUp(mRoom, "Hidden");
    hidden->SetVisible(false);
    Ptr<Agent> camera = CreateAndSetUp(mRoom, "Cam");
    LoggingObject fiveA("5a", 5);
    LoggingObject one("1", 1);
    LoggingObject fiveB("5b", 5);
    LoggingObject lowest("-3", -3);
    LoggingObject skipped("hidden", 2, hidden.Get());
    for (LoggingObject* object : {&fiveA, &one, &fiveB, &lowest, &skipped})
        AddObject(mRoom, *object);

    mRoom->Render(nullptr, 0, 1);
    EXPECT_TRUE(gEvents.empty());
    mRoom->Render(camera.Get(), 0, 1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"collect -3", "collect 1", "collect 5a", "collect 5b"}));
    EXPECT_EQ(mRoom->mPassLists.GetItemCount(0), 4);
    mRoom->EndRender();
    EXPECT_TRUE(mRoom->mPassLists.IsEmpty());

    // A change of layer is a removal and an add: the object goes behind its new equals.
    gEvents.clear();
    mRoom->RemoveRenderObject(&one);
    one.mRenderLayer = 5;
    mRoom->AddRenderObject(&one);
    mRoom->SetHidden(true);
    mRoom->Render(camera.Get(), 0, 1);
    EXPECT_TRUE(gEvents.empty());
    mRoom->SetHidden(false);
    mRoom->Render(camera.Get(), 0, 1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"collect -3", "collect 5a", "collect 5b", "collect 1"}));
    mRoom->EndRender();
}

// A drawable made with its scene; its one draw item has the depth it is given.
class LayeredObject : public RenderObjectInterface {
public:
    LayeredObject(Scene* scene, std::string name, float depth) : RenderObjectInterface(scene), mName(std::move(name)) {
        mItem.mSortDepth = depth;
    }
    void Prepare() override {}
    void Collect(const RenderContext& context) override {
        gEvents.push_back(mName);
        context.mpPassLists->Add(1, &mItem);
    }
    std::string mName;
    RenderDrawItem mItem;
};

std::vector<std::string> ListNames(Scene* scene) {
    std::vector<std::string> names;
    LinkedList<RenderObjectInterface, 0>& objects = scene->GetRenderObjects();
    for (RenderObjectInterface* object = objects.GetHead(); object != nullptr; object = objects.Next(object))
        names.push_back(static_cast<LayeredObject*>(object)->mName);
    return names;
}

TEST_F(SceneFrameTest, RenderObjectsJoinByLayerMoveOnALayerChangeAndLeaveWhenDestroyed) {
    Ptr<Agent> camera = CreateAndSetUp(mRoom, "Cam");
    LayeredObject a(mRoom, "a", 3.0f);
    a.SetRenderLayer(5);
    LayeredObject b(mRoom, "b", 1.0f);
    auto c = std::make_unique<LayeredObject>(mRoom, "c", 2.0f);
    c->SetRenderLayer(5);
    EXPECT_EQ(ListNames(mRoom), (std::vector<std::string>{"b", "a", "c"}));

    // Collected in list order; the pass is finalised nearest first.
    mRoom->Render(camera.Get(), 0, 1u << 1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"b", "a", "c"}));
    ASSERT_EQ(mRoom->mPassLists.GetDrawCount(1), 3);
    EXPECT_EQ(mRoom->mPassLists.GetDrawArray(1)[0], &b.mItem);
    EXPECT_EQ(mRoom->mPassLists.GetDrawArray(1)[1], &c->mItem);
    EXPECT_EQ(mRoom->mPassLists.GetDrawArray(1)[2], &a.mItem);
    mRoom->EndRender();
    EXPECT_TRUE(mRoom->mPassLists.IsEmpty());
    EXPECT_EQ(mRoom->mPassLists.GetDrawArray(1), nullptr);

    // A new layer re-sorts (behind its equals); the same layer keeps the place.
    b.SetRenderLayer(5);
    EXPECT_EQ(ListNames(mRoom), (std::vector<std::string>{"a", "c", "b"}));
    a.SetRenderLayer(5);
    EXPECT_EQ(ListNames(mRoom), (std::vector<std::string>{"a", "c", "b"}));
    c->SetRenderLayer(-1);
    EXPECT_EQ(ListNames(mRoom), (std::vector<std::string>{"c", "a", "b"}));
    c.reset();
    EXPECT_EQ(ListNames(mRoom), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SceneFrameTest, ViewportsRenderWithoutACameraUnlessTheirAgentIsHidden) {
    Ptr<Agent> shown = CreateAndSetUp(mRoom, "Shown");
    Ptr<Agent> hidden = CreateAndSetUp(mRoom, "Hidden");
    Ptr<Agent> cam = CreateAndSetUp(mRoom, "Cam");
    ASSERT_NE(cam->GetNode()->AddObjData(new Camera(), Symbol()), nullptr);
    hidden->SetVisible(false);
    RenderObject_Viewport first(mRoom);
    RenderObject_Viewport second(mRoom);
    RenderObject_Viewport third(mRoom);
    first.mpAgent = shown;
    second.mpAgent = hidden;
    for (RenderObject_Viewport* viewport : {&first, &second, &third})
        viewport->SetCamera("Cam");
    LoggingObject object("object", 0);
    AddObject(mRoom, object);

    EXPECT_EQ(mRoom->CountVisibleViewports(), 2);
    mRoom->Render(nullptr, 0, 6);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"collect object flags 1 for Cam", "collect object flags 1 for Cam"}));
    EXPECT_EQ(first.GetPassLists().GetItemCount(0), 1);
    EXPECT_TRUE(second.GetPassLists().IsEmpty());
    EXPECT_EQ(third.GetPassLists().GetItemCount(0), 1);
    EXPECT_TRUE(mRoom->mPassLists.IsEmpty());
    mRoom->EndRender();
    for (RenderObject_Viewport* viewport : {&first, &second, &third})
        EXPECT_TRUE(viewport->GetPassLists().IsEmpty());

    // One object is collected even when its agent is hidden; the viewports are not asked.
    gEvents.clear();
    LoggingObject single("single", 0, hidden.Get());
    mRoom->RenderSingleObject(&single, shown.Get(), 0, 1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"collect single"}));
    EXPECT_TRUE(first.GetPassLists().IsEmpty());
    mRoom->EndRender();
}

TEST_F(SceneFrameTest, TintAndLevelsReachTheRendererOnlyWithAfterEffectsTheCamerasWhenItEnablesThem) {
    RenderPostEffects& effects = RenderPostEffects::Get();
    effects = RenderPostEffects();
    mRoom->m2DShadowBIntensity = 0.25f;
    mRoom->m2DShadowCIntensity = 0.5f;
    mRoom->mFXColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    mRoom->mFXColorOpacity = 0.75f;
    mRoom->mFXLevelsWhite = 0.9f;
    mRoom->mFXLevelsSaturationRGB = 0.3f;
    mRoom->mbFXCartoonActive = true;

    mRoom->Render(nullptr, 0, 1);
    EXPECT_EQ(effects.m2DShadowBIntensity, 0.25f);
    EXPECT_EQ(effects.m2DShadowCIntensity, 0.5f);
    EXPECT_EQ(effects.mTintOpacity, 0.0f);
    EXPECT_EQ(effects.mLevelsWhite, 0.0f);
    EXPECT_FALSE(effects.mbCartoon);

    mRoom->mbAfterEffectEnabled = true;
    mRoom->Render(nullptr, 0, 1);
    EXPECT_EQ(effects.mTintOpacity, 0.75f);
    EXPECT_EQ(effects.mTintColor.r, 1.0f);
    EXPECT_EQ(effects.mLevelsWhite, 0.9f);
    EXPECT_EQ(effects.mLevelsSaturationRGB, 0.3f);
    EXPECT_TRUE(effects.mbCartoon);

    // A camera that enables its own tint or levels wins over the scene, each on its own.
    Ptr<Agent> cameraAgent = CreateAgent(mRoom, "Cam");
    auto* camera = new Camera();
    cameraAgent->GetNode()->AddObjData(camera, Symbol());
    camera->SetFXColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    camera->SetFXColorOpacity(0.4f);
    camera->SetFXLevelsWhite(0.6f);
    camera->SetFXLevelsSaturationRGB(0.2f);
    const struct {
        bool mbColor;
        bool mbLevels;
        float mOpacity;
        float mGreen;
        float mWhite;
        float mSaturation;
    } cases[] = {
        {false, false, 0.75f, 0.0f, 0.9f, 0.3f},
        {true, false, 0.4f, 1.0f, 0.9f, 0.3f},
        {false, true, 0.75f, 0.0f, 0.6f, 0.2f},
        {true, true, 0.4f, 1.0f, 0.6f, 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mbColor << c.mbLevels);
        camera->SetFXColorActive(c.mbColor);
        camera->SetFXLevelsActive(c.mbLevels);
        effects = RenderPostEffects();
        mRoom->Render(cameraAgent.Get(), 0, 1);
        EXPECT_EQ(effects.mTintOpacity, c.mOpacity);
        EXPECT_EQ(effects.mTintColor.g, c.mGreen);
        EXPECT_EQ(effects.mLevelsWhite, c.mWhite);
        EXPECT_EQ(effects.mLevelsSaturationRGB, c.mSaturation);
    }
    // Without after effects the camera's values are not handed on either.
    mRoom->mbAfterEffectEnabled = false;
    effects = RenderPostEffects();
    mRoom->Render(cameraAgent.Get(), 0, 1);
    EXPECT_EQ(effects.mTintOpacity, 0.0f);
    mRoom->EndRender();

    // A hidden scene hands nothing on.
    effects = RenderPostEffects();
    mRoom->SetHidden(true);
    mRoom->Render(nullptr, 0, 1);
    EXPECT_EQ(effects.m2DShadowBIntensity, 0.0f);
    effects = RenderPostEffects();
}
