#include "SceneTestSupport.h"
#include "meta/ColorType.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "scene/LightInstance.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

class SceneLifeTest : public SceneTest {
protected:
    // The agent of the record of that name in the scene, or null.
    static Agent* AgentOf(Scene* scene, const char* name) {
        Scene::AgentInfo* info = scene->FindAgentInfo(Symbol(name));
        return info != nullptr ? info->mpAgent.Get() : nullptr;
    }
    static std::int32_t LocksOf(Scene* scene) { return scene->GetHandle().GetObjectInfo()->GetLockCount(); }
};

} // namespace

// The scene's own agent first, then those taken over from the referenced scene, then the other
// records in list order; a transient record is skipped.
TEST_F(SceneLifeTest, OpenMakesTheOwnAgentThenReferencedAgentsThenTheRestAndLeavesTheDefaults) {
    Scene* hall = CacheScene("hall");
    hall->AddAgent("Door", Handle<PropertySet>());
    hall->AddAgent("Shared", Handle<PropertySet>());
    Scene* room = CacheScene("room");
    room->AddAgent("Chair", Handle<PropertySet>());
    room->AddAgent("Shared", Handle<PropertySet>());
    room->FindOrCreateAgentInfo("Ghost", Handle<PropertySet>(), Origin(), NoTurn(), true);
    room->AddAgent("room", Handle<PropertySet>());
    room->mReferencedScenes.AppendElement(HandleLock<Scene>(HandleOf(hall)));
    const std::int32_t roomLocks = LocksOf(room);
    const std::int32_t hallLocks = LocksOf(hall);

    room->Open();
    EXPECT_EQ(AgentNames(), (std::vector<std::string>{"room", "Door", "Shared", "Chair"}));
    EXPECT_EQ(AgentOf(room, "Ghost"), nullptr);
    EXPECT_TRUE(room->IsActive());
    EXPECT_EQ(ActiveSceneNames(), (std::vector<std::string>{"room"}));
    ASSERT_NE(room->GetLightGroup(Symbol("default"), false), nullptr);
    ASSERT_NE(room->GetBaseCameraLayer(), nullptr);
    EXPECT_EQ(room->GetBaseCameraLayer()->mName, "room");
    EXPECT_EQ(room->GetBaseCameraLayer()->mOwnerID, 0);
    EXPECT_EQ(LocksOf(room), roomLocks + 1);
    EXPECT_EQ(LocksOf(hall), hallLocks + 1);
    // Taken over: the record inherits the hall's record, and the agents were set up.
    Scene::AgentInfo* shared = room->FindAgentInfo(Symbol("Shared"));
    EXPECT_EQ(shared->mhReferencedScene.GetObject(), hall);
    EXPECT_TRUE(
        shared->mAgentSceneProps.IsParent(hall->FindAgentInfo(Symbol("Shared"))->mAgentSceneProps.GetHandle(), false));
    EXPECT_TRUE(shared->mpAgent->mbReferenced);
    EXPECT_FALSE(AgentOf(room, "Chair")->IsPending());
    EXPECT_EQ(AgentOf(room, "Door")->GetRuntimePropertiesHandle().GetObjectInfo(),
              mCache.FindCachedObject("\"Door:room\" Runtime Properties"));

    mConsole.Clear();
    room->Open();
    EXPECT_TRUE(mConsole.HasLine(0, "Scene \"room\" is already active, can't initialize twice!"));
    EXPECT_EQ(Agent::GetAgentCount(), 4);

    room->Close();
    EXPECT_TRUE(AgentNames().empty());
    EXPECT_TRUE(ActiveSceneNames().empty());
    EXPECT_FALSE(room->IsActive());
    EXPECT_TRUE(room->IsShuttingDown());
    EXPECT_TRUE(room->mLightGroups.IsEmpty());
    EXPECT_TRUE(room->mCameraLayers.IsEmpty());
    EXPECT_EQ(LocksOf(room), roomLocks);
    EXPECT_EQ(LocksOf(hall), hallLocks);
    EXPECT_FALSE(
        shared->mAgentSceneProps.IsParent(hall->FindAgentInfo(Symbol("Shared"))->mAgentSceneProps.GetHandle(), false));
    // The transient record without agent stays; the records outlive their agents.
    EXPECT_EQ(RecordNames(room), (std::vector<std::string>{"Chair", "Shared", "Ghost", "room", "Door"}));

    // Closing again, or a scene never opened, changes no lock.
    Scene* never = CacheScene("never");
    const std::int32_t neverLocks = LocksOf(never);
    never->Close();
    room->Close();
    EXPECT_EQ(LocksOf(never), neverLocks);
    EXPECT_EQ(LocksOf(room), roomLocks);
    EXPECT_TRUE(never->IsShuttingDown());
}

TEST_F(SceneLifeTest, TwoReferencedScenesWithOneNameGiveOneAgentAndTheTwoLinesForTheSecond) {
    Scene* first = CacheScene("first");
    first->AddAgent("X", Handle<PropertySet>());
    Scene* second = CacheScene("second");
    second->AddAgent("X", Handle<PropertySet>());
    Scene* room = CacheScene("room");
    room->mReferencedScenes.AppendElement(HandleLock<Scene>(HandleOf(first)));
    room->mReferencedScenes.AppendElement(HandleLock<Scene>(HandleOf(second)));

    room->Open();
    EXPECT_EQ(AgentNames(), (std::vector<std::string>{"X"}));
    EXPECT_EQ(RecordNames(room), (std::vector<std::string>{"X"}));
    EXPECT_TRUE(mConsole.HasLine(0, "Scene::CreateReferencedAgents: An agent named \"X\" already exists"));
    EXPECT_TRUE(mConsole.HasLine(0, "Scene::CreateReferencedAgents: Can't create referenced agent."));

    // A scene referenced already changes nothing.
    mConsole.Clear();
    room->AddReferencedScene(HandleOf(first));
    EXPECT_EQ(room->mReferencedScenes.GetSize(), 2);
    EXPECT_TRUE(mConsole.Lines().empty());
}

// Each scene holds a lock on the other; opening and closing both walk the cycle once.
TEST_F(SceneLifeTest, TwoScenesReferencingEachOtherOpenAndCloseWithoutLooping) {
    Scene* a = CacheScene("a");
    a->AddAgent("X", Handle<PropertySet>());
    a->AddAgent("OnlyA", Handle<PropertySet>());
    Scene* b = CacheScene("b");
    b->AddAgent("X", Handle<PropertySet>());
    b->AddAgent("OnlyB", Handle<PropertySet>());
    a->mReferencedScenes.AppendElement(HandleLock<Scene>(HandleOf(b)));
    b->mReferencedScenes.AppendElement(HandleLock<Scene>(HandleOf(a)));
    const std::int32_t aLocks = LocksOf(a);
    const std::int32_t bLocks = LocksOf(b);

    a->Open();
    b->Open();
    EXPECT_EQ(ActiveSceneNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(AgentOf(a, "OnlyB"), nullptr);
    EXPECT_NE(AgentOf(b, "OnlyA"), nullptr);
    // Inherited values reach across the cycle and lookups end.
    b->FindAgentInfo(Symbol("X"))->mAgentSceneProps.SetKeyValue(Symbol("from b"), 2, true);
    int value = 0;
    EXPECT_TRUE(AgentOf(a, "X")->GetRuntimeProperties()->GetKeyValue(Symbol("from b"), value, true));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(AgentOf(a, "X")->GetRuntimeProperties()->GetKeyValue(Symbol("absent"), value, true));

    WriteSceneFile(*a);
    a->Close();
    b->Close();
    EXPECT_TRUE(AgentNames().empty());
    EXPECT_EQ(LocksOf(a), aLocks);
    EXPECT_EQ(LocksOf(b), bLocks);
}

TEST_F(SceneLifeTest, CreatingTwiceGivesTheSameAgentAndAnInactiveSceneWarns) {
    Scene* room = CacheScene("room");
    room->Open();
    Ptr<Agent> guard = room->CreateAgent("Guard", Handle<PropertySet>(), Vector3(1.0f, 2.0f, 3.0f), NoTurn(), false);
    ASSERT_TRUE(guard);
    EXPECT_FALSE(guard->IsPending());
    EXPECT_EQ(guard->GetNode()->mLocalPosition, Vector3(1.0f, 2.0f, 3.0f));
    mConsole.Clear();
    Ptr<Agent> again = room->CreateAgent("Guard", Handle<PropertySet>(), Origin(), NoTurn(), false);
    EXPECT_EQ(again.Get(), guard.Get());
    EXPECT_TRUE(mConsole.HasLine(0, "An agent named \"Guard\" already exists!"));
    EXPECT_EQ(Agent::GetAgentCount(), 1);

    Scene* closed = CacheScene("closed");
    mConsole.Clear();
    Ptr<Agent> early = closed->CreateAgent("Early", Handle<PropertySet>(), Origin(), NoTurn(), false);
    ASSERT_TRUE(early);
    EXPECT_TRUE(mConsole.HasLine(0, "WARNING! Agent 'Early' was created in Scene 'closed', but the scene has not been "
                                    "initialized.  Please try not to create agents in uninitialized scenes"));
    EXPECT_TRUE(early->IsPending());
    closed->Open();
    EXPECT_FALSE(early->IsPending());
    EXPECT_EQ(AgentOf(closed, "Early"), early.Get());
}

TEST_F(SceneLifeTest, FindOrCreateChangesAnExistingRecordOnlyForATransientRequest) {
    Scene* room = CacheScene("room");
    Handle<PropertySet> oldClass = MakeSet("old.prop");
    Handle<PropertySet> newClass = MakeSet("new.prop");
    Scene::AgentInfo* info = room->FindOrCreateAgentInfo("Guard", oldClass, Vector3(1.0f, 0.0f, 0.0f), NoTurn(), false);
    Vector3 position;
    bool transient = true;
    EXPECT_TRUE(info->mAgentSceneProps.GetKeyValue(Symbol(Agent::kTransientKey), transient, false));
    EXPECT_FALSE(transient);
    bool visible = false;
    EXPECT_TRUE(info->mAgentSceneProps.GetKeyValue(Symbol(Agent::kStartVisibilityKey), visible, false));
    EXPECT_TRUE(visible);

    EXPECT_EQ(room->FindOrCreateAgentInfo("Guard", newClass, Vector3(2.0f, 0.0f, 0.0f), NoTurn(), false), info);
    info->mAgentSceneProps.GetKeyValue(Symbol(Agent::kStartPositionKey), position, false);
    EXPECT_EQ(position, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(info->mAgentSceneProps.IsParent(oldClass, false));

    EXPECT_EQ(room->FindOrCreateAgentInfo("Guard", newClass, Vector3(3.0f, 0.0f, 0.0f), NoTurn(), true), info);
    info->mAgentSceneProps.GetKeyValue(Symbol(Agent::kStartPositionKey), position, false);
    EXPECT_EQ(position, Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(info->IsTransient());
    EXPECT_FALSE(info->mAgentSceneProps.IsParent(oldClass, false));
    EXPECT_TRUE(info->mAgentSceneProps.IsParent(newClass, false));
    EXPECT_EQ(RecordNames(room), (std::vector<std::string>{"Guard"}));

    // A class set marked to stand for its parents gives those instead.
    Handle<PropertySet> base = MakeSet("base.prop");
    Handle<PropertySet> group = MakeSet("group.prop");
    Of(group).AddParent(base, false);
    Of(group).mPropertyFlags.Set(Scene::kPropsClassUsesParents);
    room->SetAgentClassProperties(info, group);
    EXPECT_TRUE(info->mAgentSceneProps.IsParent(base, false));
    EXPECT_FALSE(info->mAgentSceneProps.IsParent(group, false));
}

// A request queued twice, or for an agent already deleted, is skipped; the others go with
// their records. While the scene closes (and until it opens again) requests are refused.
TEST_F(SceneLifeTest, QueuedDeletionsSkipRepeatsAndDeadAgentsAndAreRefusedWhileClosing) {
    Scene* room = CacheScene("room");
    room->AddAgent("Twice", Handle<PropertySet>());
    room->AddAgent("Gone", Handle<PropertySet>());
    room->AddAgent("Stays", Handle<PropertySet>());
    room->Open();
    Ptr<Agent> twice = AgentOf(room, "Twice");
    Ptr<Agent> gone = AgentOf(room, "Gone");
    room->QueueAgentForDeletion(twice);
    room->QueueAgentForDeletion(twice);
    room->QueueAgentForDeletion(gone);
    Agent::DeleteAgent(gone);
    EXPECT_EQ(room->GetQueuedDeletionCount(), 3);

    room->DestroyQueuedAgents();
    EXPECT_EQ(room->GetQueuedDeletionCount(), 0);
    EXPECT_EQ(AgentNames(), (std::vector<std::string>{"Stays"}));
    EXPECT_EQ(RecordNames(room), (std::vector<std::string>{"Gone", "Stays"}));
    EXPECT_FALSE(room->FindAgentInfo(Symbol("Gone"))->mpAgent);

    room->Close();
    mConsole.Clear();
    Ptr<Agent> late = room->CreateAgent("Late", Handle<PropertySet>(), Origin(), NoTurn(), false);
    room->QueueAgentForDeletion(late);
    EXPECT_TRUE(mConsole.HasLine(0, "Unable to delete agent; scene is shutting down."));
    EXPECT_EQ(room->GetQueuedDeletionCount(), 0);
    EXPECT_EQ(AgentNames(), (std::vector<std::string>{"Late"}));
}

// What the runtime set holds when its agent goes decides whether the next opening finds it.
TEST_F(SceneLifeTest, RuntimeSetsAreReleasedWhenNothingButTheStartVisibilityIsLeftAndKeptOtherwise) {
    struct Case {
        const char* mWhat;
        void (*mChange)(PropertySet& runtime);
        bool mTransient;
        bool mExcluded;
        bool mKept;
    };
    const Case cases[] = {
        {"untouched", [](PropertySet&) {}, false, false, false},
        {"visible as it started", [](PropertySet& r) { r.SetKeyValue(Symbol(Agent::kRuntimeVisibleKey), true, true); },
         false, false, false},
        {"hidden since", [](PropertySet& r) { r.SetKeyValue(Symbol(Agent::kRuntimeVisibleKey), false, true); }, false,
         false, true},
        {"another key", [](PropertySet& r) { r.SetKeyValue(Symbol("Gold"), 7, true); }, false, false, true},
        {"equal to the parent's value",
         [](PropertySet& r) { r.SetKeyValue(Symbol(Agent::kStartPositionKey), Vector3(0.0f, 0.0f, 0.0f), true); },
         false, false, false},
        {"transient", [](PropertySet& r) { r.SetKeyValue(Symbol("Gold"), 7, true); }, true, false, false},
        {"scene excluded from save games", [](PropertySet& r) { r.SetKeyValue(Symbol("Gold"), 7, true); }, false, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        Scene* room = CacheScene(std::string("room ") + c.mWhat);
        room->FindOrCreateAgentInfo("Chest", Handle<PropertySet>(), Origin(), NoTurn(), c.mTransient);
        room->SetSceneFlag(Scene::kFlagExcludeFromSaveGames, c.mExcluded);
        Ptr<Agent> chest = room->CreateAgent("Chest", Handle<PropertySet>(), Origin(), NoTurn(), c.mTransient);
        room->Open();
        ASSERT_TRUE(chest);
        Handle<PropertySet> runtime = chest->GetRuntimePropertiesHandle();
        EXPECT_EQ(Of(runtime).mPropertyFlags.Test(Scene::kPropsNotSaved), c.mTransient || c.mExcluded);
        c.mChange(Of(runtime));
        // Released means the cache may flush it: no longer persistent.
        runtime.GetObjectInfo()->SetPersistent(true);

        room->Close();
        Scene::AgentInfo* info = room->FindAgentInfo(Symbol("Chest"));
        if (c.mTransient) {
            EXPECT_EQ(info, nullptr);
            EXPECT_FALSE(Of(runtime).ExistKey(Symbol("Gold"), false));
        } else {
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->mhRuntimeProps.IsEmpty(), !c.mKept);
        }
        HandleObjectInfo* record = runtime.GetObjectInfo();
        EXPECT_EQ(record->TestFlags(HandleObjectInfo::kFlagPersistent), c.mKept);
        // Either way the set hangs below nothing now.
        Set<Handle<PropertySet>> parents;
        Of(runtime).GetParents(parents, false);
        EXPECT_TRUE(parents.empty());
    }
}

TEST_F(SceneLifeTest, AKeptRuntimeSetIsReusedWithItsValuesAtTheNextOpening) {
    Scene* room = CacheScene("room");
    room->AddAgent("Chest", Handle<PropertySet>());
    room->Open();
    Handle<PropertySet> runtime = AgentOf(room, "Chest")->GetRuntimePropertiesHandle();
    Of(runtime).SetKeyValue(Symbol("Gold"), 7, true);
    room->Close();
    room->Open();
    Agent* chest = AgentOf(room, "Chest");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->GetRuntimeProperties(), runtime.GetObject());
    EXPECT_EQ(*chest->GetRuntimeProperties()->GetKeyValuePtr<int>(Symbol("Gold"), false), 7);
    EXPECT_TRUE(chest->GetRuntimeProperties()->IsParent(
        room->FindAgentInfo(Symbol("Chest"))->mAgentSceneProps.GetHandle(), false));
}

// The scene's own agent with the scene module carries the scene-wide keys into the scene.
TEST_F(SceneLifeTest, TheOwnAgentsSceneKeysSetTheScenesFieldsAndFollowChanges) {
    Handle<PropertySet> module = MakeSet("module_scene.prop");
    InitModulePropertyHandles();
    Handle<PropertySet> classProps = MakeSet("room_class.prop");
    Of(classProps).AddParent(module, false);
    PropertySet& keys = Of(classProps);
    keys.SetKeyValue(Symbol("Ambient Color"), Color(0.25f, 0.5f, 0.75f, 1.0f), true);
    keys.SetKeyValue(Symbol("Scene Render Priority"), 5, true);
    keys.SetKeyValue(Symbol("Scene Time Scale"), 0.5f, true);
    keys.SetKeyValue(Symbol("Scene Input Enabled"), false, true);
    keys.SetKeyValue(Symbol("Exclude From Save Games"), true, true);
    keys.SetKeyValue(Symbol("Scene Enable Stop Motion"), true, true);
    keys.SetKeyValue(Symbol("Fog Near Plane"), 3.0f, true);
    keys.SetKeyValue(Symbol("FX Levels Saturation G"), 0.75f, true);
    keys.SetKeyValue(Symbol("Specular Multiplier Enabled"), true, true);
    keys.SetKeyValue(Symbol("Scene Audio: Music"), 0.25f, true);
    keys.SetKeyValue(Symbol("Scene Audio: Voice"), -1.0f, true);
    const Scene::AudioSettings savedAudio = Scene::GetAudioSettings();

    Scene* low = CacheScene("low");
    low->Open();
    Scene* room = CacheScene("room");
    room->AddAgent("room", classProps);
    room->Open();
    EXPECT_EQ(room->mAmbientColor, Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(room->mRenderPriority, 5);
    EXPECT_EQ(room->mTimeScale, 0.5f);
    EXPECT_FALSE(room->mbInputEnabled);
    EXPECT_EQ(room->mSceneFlags, Scene::kFlagExcludeFromSaveGames | Scene::kFlagStopMotion);
    EXPECT_EQ(room->mFogNear, 3.0f);
    EXPECT_EQ(room->mFXLevelsSaturationG, 0.75f);
    EXPECT_EQ(room->mSpecularEnabled, 1.0f);
    EXPECT_EQ(Scene::GetAudioSettings().mLevels[Scene::eSoundMusic], 0.25f);
    // A negative level is refused.
    EXPECT_EQ(Scene::GetAudioSettings().mLevels[Scene::eSoundVoice], savedAudio.mLevels[Scene::eSoundVoice]);
    // A later opening of lower priority goes first.
    Scene* zero = CacheScene("zero");
    zero->Open();
    EXPECT_EQ(ActiveSceneNames(), (std::vector<std::string>{"low", "zero", "room"}));

    PropertySet* runtime = AgentOf(room, "room")->GetRuntimeProperties();
    runtime->SetKeyValue(Symbol("Scene Time Scale"), 2.0f, true);
    runtime->SetKeyValue(Symbol("Scene Render Priority"), -1, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(room->mTimeScale, 2.0f);
    EXPECT_EQ(GetSceneTimeScale(room), 2.0f);
    EXPECT_EQ(ActiveSceneNames(), (std::vector<std::string>{"room", "low", "zero"}));

    room->Close();
    Scene::GetAudioSettings() = savedAudio;
}

// Closing deletes the light groups before the agents whose lights leave them: a light's
// removal then finds no group and makes none.
TEST_F(SceneLifeTest, RemovingALightWhileClosingMakesNoGroup) {
    Scene* room = CacheScene("room");
    room->Open();
    LightInstance light;
    light.mGroups.insert(String("default"));
    light.mGroups.insert(String("candles"));
    room->AddLightInstance(&light);
    room->GetLightGroup(Symbol("default"), false)->AddLight(&light);
    LightGroup* candles = room->GetLightGroup(Symbol("candles"), true);
    candles->AddLight(&light);
    EXPECT_EQ(candles->GetLights().size(), 1u);

    room->RemoveLightInstance(&light);
    EXPECT_TRUE(candles->GetLights().empty());
    EXPECT_TRUE(room->mLightInstances.IsEmpty());

    room->Close();
    room->AddLightInstance(&light);
    room->RemoveLightInstance(&light);
    EXPECT_TRUE(room->mLightGroups.IsEmpty());
}

TEST_F(SceneLifeTest, RemoveAllResetsTheOtherSystemsAndClosesEveryScene) {
    static int calls;
    calls = 0;
    SceneHooks hooks = GetSceneHooks();
    hooks.mpDeleteAllActingStatuses = [] { calls += 1; };
    hooks.mpResetDialogs = [] { calls += 10; };
    hooks.mpStopAllPhysicsMotion = [] { calls += 100; };
    SetSceneHooks(hooks);
    Scene::RemoveAll();
    EXPECT_EQ(calls, 111);

    CacheScene("a")->Open();
    Scene* b = CacheScene("b");
    b->AddAgent("Guard", Handle<PropertySet>());
    b->Open();
    Scene::RemoveAll();
    EXPECT_EQ(calls, 222);
    EXPECT_TRUE(ActiveSceneNames().empty());
    EXPECT_TRUE(AgentNames().empty());
}

TEST_F(SceneLifeTest, TheRequestQueuesKeepOneAddPerNameAndAnExistingPreOpenHookSeesTheSceneToOpen) {
    Scene::QueueAdd("hall", "first");
    Scene::QueueAdd("hall", "second");
    Scene::QueueAdd("Hall", "third");
    ASSERT_EQ(Scene::PendingAdds().GetSize(), 2);
    EXPECT_EQ(Scene::PendingAdds()[0].mCommand, "first");
    EXPECT_EQ(Scene::PendingAdds()[1].mSceneName, "Hall");

    static std::string seen;
    static bool exists = false;
    seen.clear();
    SceneHooks hooks = GetSceneHooks();
    hooks.mpScriptFunctionExists = [](const char* function) {
        return exists && function == std::string("EngineOnScenePreOpen");
    };
    hooks.mpCallScriptFunction = [](const char* function, const String& argument) {
        seen = std::string(function) + "(" + argument.c_str() + ")";
    };
    SetSceneHooks(hooks);
    Scene::SetPendingOpen("cellar", "go");
    // Only a function that exists is called, with the scene about to open, not the pending one.
    Scene::CallPreOpenHook("attic");
    EXPECT_EQ(seen, "");
    exists = true;
    Scene::CallPreOpenHook("attic");
    EXPECT_EQ(seen, "EngineOnScenePreOpen(attic)");
    EXPECT_EQ(Scene::PendingOpenCommand(), "go");
}

// Only a changed value, NaN included, asks the controllers whose tree plays in this scene to
// resynchronise.
TEST_F(SceneLifeTest, AChangedTimeScaleFlagsExactlyTheControllersOfTheScene) {
    Scene* room = CacheScene("room");
    Scene* hall = CacheScene("hall");
    Ptr<PlaybackController> root(new PlaybackController());
    Ptr<PlaybackController> child(new PlaybackController());
    Ptr<PlaybackController> elsewhere(new PlaybackController());
    ASSERT_TRUE(child->SetParent(root.Get()));
    root->SetScene(room);
    elsewhere->SetScene(hall);
    const auto flagged = [&] {
        std::vector<bool> out{root->TestFlags(PlaybackFlags::kResynchronise),
                              child->TestFlags(PlaybackFlags::kResynchronise),
                              elsewhere->TestFlags(PlaybackFlags::kResynchronise)};
        for (PlaybackController* c : {root.Get(), child.Get(), elsewhere.Get()})
            c->ClearFlags(PlaybackFlags::kResynchronise);
        return out;
    };

    room->SetTimeScale(1.0f);
    EXPECT_EQ(flagged(), (std::vector<bool>{false, false, false}));
    room->SetTimeScale(0.5f);
    EXPECT_EQ(flagged(), (std::vector<bool>{true, true, false}));
    // What playback asks the scenes, as start-up installs it.
    const PlaybackHooks saved = GetPlaybackHooks();
    InstallSceneHooks();
    EXPECT_EQ(root->GetSceneTimeScale(), 0.5f);
    EXPECT_EQ(elsewhere->GetSceneTimeScale(), 1.0f);
    SetPlaybackHooks(saved);
    room->SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(flagged(), (std::vector<bool>{true, true, false}));
    room->SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(flagged(), (std::vector<bool>{true, true, false}));
    child->SetParent(nullptr);
    PlaybackController::DeleteUnreferenced();
}
