// With the whole start-up installed: the trigger step of the engine frame calling into the
// scripts with the agents' tables, and the game cursor's rollover through the selectable pick.
#include "app/EngineSteps.h"
#include "app/GameCursor.h"
#include "app/GameWindow.h"
#include "meta/MathTypes.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Rollover.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class SceneGlueTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }

    void TearDown() override {
        // Agent deletion does not release the agents' script objects yet: unbind them first.
        for (Agent* agent = Agent::AllAgents().GetHead(); agent != nullptr; agent = Agent::AllAgents().Next(agent)) {
            if (Ptr<ScriptObject> object = ScriptManager::FindScriptObject(agent))
                object->SetObject(nullptr, nullptr);
        }
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        mScene.reset();
        mInfos.clear();
        PropertySet::UpdateModifiedSets();
        EngineCycleFixture::TearDown();
    }

    // A set made in memory; the engine's load-pending record of a module file makes way for it.
    static Handle<PropertySet> MakeSet(const char* name) {
        if (HandleObjectInfo* pending = ObjCacheMgr::Get()->FindCachedObject(String(name)))
            ObjCacheMgr::Get()->FlushCachedObject(pending);
        return ObjCacheMgr::Get()->AddCachedObject<PropertySet>(
            String(name), static_cast<PropertySet*>(GetMetaClassDescription<PropertySet>()->New()));
    }

    Ptr<Agent> Place(const char* name, const Handle<PropertySet>& classProps, const Vector3& pos) {
        auto* info = new Scene::AgentInfo();
        info->mAgentName = name;
        info->mAgentNameSymbol = Symbol(name);
        info->mAgentSceneProps.AddParent(classProps, false);
        mScene->mAgentInfoSet.insert_unique(*info);
        mInfos.emplace_back(info);
        mScene->CreateAgentInternal(info);
        Agent::SetupPendingAgents();
        Ptr<Agent> agent = info->mpAgent;
        agent->GetNode()->mLocalPosition = pos;
        agent->GetNode()->Invalidate();
        return agent;
    }

    std::unique_ptr<Scene> mScene;
    std::vector<std::unique_ptr<Scene::AgentInfo>> mInfos;
};

TEST_F(SceneGlueTest, TheFrameStepCallsTheNamedCallbackWithBothAgentTablesAndTheComposedOneWithout) {
    Write("_boot.lua", "function OnEnter(zone, box)\n"
                       "  print('enter ' .. type(zone) .. ' ' .. type(box))\n"
                       "end\n"
                       "function CrateEnteredPlain()\n"
                       "  print('composed')\n"
                       "end\n");
    Start();
    GameWindow::Get()->Show(Win32::kSwShowNormal);
    RunEngineStep(eEngineStepSetBootScript);
    RunEngineStep(eEngineStepUpdateScripts);

    Handle<PropertySet> selectable = MakeSet("module_selectable.prop");
    selectable.GetObject()->SetKeyValue(Symbol("Extents Min"), Vector3(-0.5f, -0.5f, -0.5f), true);
    selectable.GetObject()->SetKeyValue(Symbol("Extents Max"), Vector3(0.5f, 0.5f, 0.5f), true);
    Handle<PropertySet> trigger = MakeSet("module_trigger.prop");
    trigger.GetObject()->AddParent(selectable, false);
    InitModulePropertyHandles();
    Handle<PropertySet> zone = MakeSet("zone.prop");
    zone.GetObject()->AddParent(trigger, false);
    zone.GetObject()->SetKeyValue(Symbol("Trigger Entered Callback"), String("OnEnter"), true);
    Handle<PropertySet> plain = MakeSet("plain.prop");
    plain.GetObject()->AddParent(trigger, false);
    Handle<PropertySet> box = MakeSet("box.prop");
    box.GetObject()->AddParent(selectable, false);

    mScene = std::make_unique<Scene>();
    mScene->mName = "Room";
    mScene->mbActive = true;
    Place("Zone", zone, Vector3());
    Place("Plain", plain, Vector3(10.0f, 0.0f, 0.0f));
    Place("Box", box, Vector3(0.0f, 0.0f, 0.2f));
    Place("Crate", box, Vector3(10.0f, 0.0f, 0.2f));

    RunEngineStep(eEngineStepUpdateTriggers);
    EXPECT_EQ(CountLogged("[ScriptOutput] enter table table"), 1) << mLog;
    EXPECT_EQ(CountLogged("[ScriptOutput] composed"), 1) << mLog;
    EXPECT_FALSE(Logged("[ScriptError]")) << mLog;
    ReleaseModulePropertyHandles();
}

TEST_F(SceneGlueTest, CameraChangeFunctionsRunOutsideAnyThreadAndFailingOrMissingOnesAreSilent) {
    Write("_boot.lua", "function OnCamera(name) print('camera ' .. name .. ' in ' .. type(coroutine.running())) end\n"
                       "function Broken(name) local x = nil + 1 end\n"
                       "NotAFunction = 5\n");
    Start();
    RunEngineStep(eEngineStepSetBootScript);
    RunEngineStep(eEngineStepUpdateScripts);
    mScene = std::make_unique<Scene>();
    mScene->mName = "Room";
    mScene->mbActive = true;
    Ptr<Agent> eye = Place("Eye", MakeSet("eye.prop"), Vector3());
    mScene->AddCameraLayer(String("Room"), 0);
    for (const char* name : {"Missing", "Broken", "NotAFunction", "OnCamera"})
        mScene->mCameraChangeCallbacks.AppendElement(String(name));
    mLog.clear();
    mScene->PushCamera(eye.Get());
    EXPECT_EQ(mLog, "[ScriptOutput] camera Eye in nil\n");
}

TEST_F(SceneGlueTest, ThePreOpenHookIsCalledOnlyWhenTheScriptHasOne) {
    Write("_boot.lua", "print(1)\n");
    Start();
    RunEngineStep(eEngineStepSetBootScript);
    RunEngineStep(eEngineStepUpdateScripts);
    mLog.clear();
    Scene::CallPreOpenHook("Cellar");
    EXPECT_EQ(mLog, "");
    ScriptManager::Execute("function EngineOnScenePreOpen(name) print('opening ' .. name) end");
    Scene::CallPreOpenHook("Cellar");
    EXPECT_EQ(mLog, "[ScriptOutput] opening Cellar\n");
}

TEST_F(SceneGlueTest, TheCursorOverAGameSelectableAgentAppliesItsRolloverCursorSet) {
    Write("_boot.lua", "print(1)\n");
    Start();
    GameWindow::Get()->Show(Win32::kSwShowNormal);
    GameWindow::Get()->SetMouseOutside(false);

    Handle<PropertySet> selectable = MakeSet("module_selectable.prop");
    selectable.GetObject()->SetKeyValue(Symbol("Extents Min"), Vector3(-0.5f, -0.5f, -0.5f), true);
    selectable.GetObject()->SetKeyValue(Symbol("Extents Max"), Vector3(0.5f, 0.5f, 0.5f), true);
    Handle<PropertySet> rollover = MakeSet("module_rollover.prop");
    Handle<PropertySet> camera = MakeSet("module_camera.prop");
    camera.GetObject()->SetKeyValue(Symbol("Field of View"), 60.0f, true);
    InitModulePropertyHandles();
    Handle<PropertySet> arrow = MakeSet("arrow.prop");
    arrow.GetObject()->SetKeyValue(Symbol("Cursor Size"), 20.0f, true);
    Handle<PropertySet> hand = MakeSet("hand.prop");
    hand.GetObject()->SetKeyValue(Symbol("Cursor Size"), 48.0f, true);
    Handle<PropertySet> door = MakeSet("door.prop");
    door.GetObject()->AddParent(selectable, false);
    door.GetObject()->AddParent(rollover, false);
    door.GetObject()->SetKeyValue(Symbol("Rollover Cursor Props"), hand, true);

    mScene = std::make_unique<Scene>();
    mScene->mName = "Room";
    mScene->mbActive = true;
    Ptr<Agent> eye = Place("Eye", camera, Vector3());
    mScene->AddCameraLayer(String("base"), Scene::NewCameraLayerOwnerID());
    mScene->PushCamera(eye.Get());
    Ptr<Agent> doorAgent = Place("Door", door, Vector3(0.0f, 0.0f, 5.0f));

    SetCursorProps(arrow);
    SetCursorShown(true);
    const WindowRect client = GameWindow::Get()->GetClientRect();
    const int centreX = (client.mRight - client.mLeft) / 2;
    const int centreY = (client.mBottom - client.mTop) / 2;
    auto frameAt = [](int x, int y) {
        WindowPoint point{x, y};
        ASSERT_TRUE(WindowSystem::Get().ClientToScreen(Window(), &point));
        WindowSystem::Get().SetCursorPos(point.mX, point.mY);
        UpdateGameCursor();
    };
    frameAt(centreX, centreY);
    EXPECT_EQ(Rollover::GetRolledOverAgent(), doorAgent.Get());
    EXPECT_EQ(GetCursorSize(), 48.0f);
    frameAt(0, 0);
    EXPECT_EQ(Rollover::GetRolledOverAgent(), nullptr);
    EXPECT_EQ(GetCursorSize(), 20.0f);

    SetCursorShown(false);
    ReleaseCursorState();
    ReleaseModulePropertyHandles();
}

} // namespace
