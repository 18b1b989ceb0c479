#include "SceneTestSupport.h"
#include "rendercounters/RenderCounters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each camera-change call as "<function>(<agent name>)".
std::vector<std::string> gCalls;

// An opened scene "room" whose records "A", "B" and "C" have agents that stand for cameras.
class SceneCameraTest : public SceneTest {
protected:
    SceneCameraTest() {
        gCalls.clear();
        SceneHooks hooks = GetSceneHooks();
        hooks.mpHasScriptState = [] { return true; };
        hooks.mpCallScriptFunctionNoThread = [](const char* function, const String& argument) {
            gCalls.push_back(std::string(function) + "(" + argument.c_str() + ")");
        };
        SetSceneHooks(hooks);
        mScene = CacheScene("room");
        for (const char* name : {"A", "B", "C"})
            mScene->AddAgent(name, Handle<PropertySet>());
        mScene->Open();
        mA = Cam("A");
        mB = Cam("B");
        mC = Cam("C");
        mScene->mCameraChangeCallbacks.AppendElement(String("OnCamera"));
        mScene->mCameraChangeCallbacks.AppendElement(String());
        RenderCounters::SetRenderDelay(0);
    }
    ~SceneCameraTest() override { RenderCounters::SetRenderDelay(0); }

    Agent* Cam(const char* name) { return mScene->FindAgentInfo(Symbol(name))->mpAgent.Get(); }
    Agent* Current() { return mScene->GetCamera().Get(); }

    Scene* mScene = nullptr;
    Agent* mA = nullptr;
    Agent* mB = nullptr;
    Agent* mC = nullptr;
};

} // namespace

TEST_F(SceneCameraTest, PushingAThenBMakesBCurrentAndPoppingBReturnsToAWithTheCallback) {
    EXPECT_EQ(Current(), nullptr);
    mScene->PushCamera(mA);
    mScene->PushCamera(mB);
    EXPECT_EQ(Current(), mB);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"OnCamera(A)", "OnCamera(B)"}));

    // The top camera again: nothing, no call.
    gCalls.clear();
    mScene->PushCamera(mB);
    EXPECT_EQ(mScene->GetBaseCameraLayer()->GetCameraCount(), 2);
    EXPECT_TRUE(gCalls.empty());

    mScene->PopCamera(mB);
    EXPECT_EQ(Current(), mA);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"OnCamera(A)"}));

    // Popping a camera that is not the current one changes the stack without a call.
    gCalls.clear();
    mScene->PushCamera(mB);
    gCalls.clear();
    mScene->PopCamera(mA);
    EXPECT_EQ(Current(), mB);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(mScene->GetBaseCameraLayer()->GetCameraCount(), 1);
}

TEST_F(SceneCameraTest, AChoreLayerWinsUntilRemovedThenTheBaseCameraReturnsAndDrawingWaits) {
    mScene->PushCamera(mA);
    const std::int32_t owner = Scene::NewCameraLayerOwnerID();
    EXPECT_NE(owner, 0);
    EXPECT_NE(Scene::NewCameraLayerOwnerID(), owner);
    Scene::CameraLayer* chore = mScene->AddCameraLayer("chore", owner);
    chore->PushCamera(mC);
    EXPECT_EQ(Current(), mC);
    // A later base-layer push does not beat the chore's camera.
    mScene->PushCamera(mB);
    EXPECT_EQ(Current(), mC);

    gCalls.clear();
    mScene->RemoveCameraLayer("chore", owner + 1);
    EXPECT_EQ(Current(), mC);
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 0);
    mScene->RemoveCameraLayer("chore", owner);
    EXPECT_EQ(Current(), mB);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"OnCamera(B)"}));
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 1);
    EXPECT_EQ(mScene->mCameraLayers.GetCount(), 1);
}

TEST_F(SceneCameraTest, TheActiveCameraKeySetsOrClearsTheLayersOfItsName) {
    mScene->PushCamera(mA);
    Scene::CameraLayer* other = mScene->AddCameraLayer("room", 7);
    Scene::CameraLayer* chore = mScene->AddCameraLayer("chore", 8);

    mScene->SetActiveCamera("chore:C");
    EXPECT_EQ(chore->GetCamera().Get(), mC);
    EXPECT_EQ(Current(), mC);
    mScene->SetActiveCamera("room:B");
    EXPECT_EQ(other->GetCamera().Get(), mB);
    EXPECT_EQ(mScene->GetBaseCameraLayer()->GetCamera().Get(), mB);

    // "layer:" clears the layers of the name but the base one.
    mScene->SetActiveCamera("room:");
    EXPECT_EQ(other->GetCameraCount(), 0);
    EXPECT_EQ(mScene->GetBaseCameraLayer()->GetCamera().Get(), mB);
    mScene->SetActiveCamera("chore:");
    EXPECT_EQ(chore->GetCameraCount(), 0);
    EXPECT_EQ(Current(), mB);
    // An empty layer name does nothing; an unknown agent clears.
    mScene->SetActiveCamera(":A");
    EXPECT_EQ(Current(), mB);
    mScene->SetActiveCamera("room:Nobody");
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(SceneCameraTest, ADeletedTopCameraIsSkippedAndActivateLeavesOneEntry) {
    mScene->PushCamera(mA);
    mScene->PushCamera(mB);
    EXPECT_EQ(Current(), mB);
    mScene->QueueAgentForDeletion(Ptr<Agent>(mB));
    mScene->DestroyQueuedAgents();
    EXPECT_EQ(Current(), mA);
    EXPECT_EQ(mScene->GetBaseCameraLayer()->GetCameraCount(), 1);

    gCalls.clear();
    mScene->ActivateCamera(mA);
    EXPECT_TRUE(gCalls.empty());
    mScene->PushCamera(mC);
    mScene->ActivateCamera(mA);
    EXPECT_EQ(mScene->GetBaseCameraLayer()->GetCameraCount(), 1);
    EXPECT_EQ(Current(), mA);
    mScene->ActivateCamera(nullptr);
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(SceneCameraTest, CameraCallsOnASceneWithoutLayersDoNothing) {
    mScene->Close();
    EXPECT_EQ(mScene->GetBaseCameraLayer(), nullptr);
    EXPECT_EQ(mScene->mCameraChangeCallbacks.GetSize(), 0);
    Scene* never = CacheScene("never");
    for (Scene* scene : {mScene, never}) {
        Ptr<Agent> camera = CreateAndSetUp(mRoom, scene == never ? "X" : "Y");
        scene->PushCamera(camera.Get());
        scene->ActivateCamera(camera.Get());
        scene->PopCamera(camera.Get());
        scene->SetActiveCamera("room:Y");
        EXPECT_EQ(scene->GetCamera().Get(), nullptr);
    }
}
