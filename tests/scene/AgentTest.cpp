#include "scene/Agent.h"

#include "AgentTestSupport.h"
#include "meta/Meta.h"
#include "meta/Method1.h"
#include "scene/Selectable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// What the hooks saw, for the hook functions (plain function pointers) to write into.
std::vector<std::string> gHookCalls;

void RecordSetupHook(Agent* agent) {
    gHookCalls.push_back(std::string("setup ") + agent->GetName().c_str());
}
void RecordWalkAnimator(Agent* agent, bool hidden) {
    gHookCalls.push_back(std::string(hidden ? "hide " : "show ") + agent->GetName().c_str());
}
void RecordReleaseScriptObject(Agent* agent) {
    gHookCalls.push_back(std::string("release ") + agent->GetName().c_str());
}
void RecordApplyStates() {
    gHookCalls.push_back("apply");
}

bool RuntimeVisible(Agent* agent, bool* value) {
    return agent->GetRuntimeProperties()->GetKeyValue(Symbol(Agent::kRuntimeVisibleKey), *value, true);
}

class AgentSetupTest : public AgentTest {
protected:
    AgentSetupTest() {
        gHookCalls.clear();
        SceneHooks hooks = GetSceneHooks();
        hooks.mpCallSetupAgentHooks = &RecordSetupHook;
        hooks.mpSetWalkAnimatorHidden = &RecordWalkAnimator;
        hooks.mpReleaseScriptObject = &RecordReleaseScriptObject;
        hooks.mpApplyPendingAgentStates = &RecordApplyStates;
        SetSceneHooks(hooks);
    }
};

} // namespace

// Set-up ------------------------------------------------------------------------------------------------

TEST_F(AgentSetupTest, AnAgentOfAnInactiveSceneWaitsWithOnlyItsVisibilityKey) {
    Scene* closed = MakeScene("Closed", false);
    Ptr<Agent> agent = CreateAndSetUp(closed, "Guard");
    EXPECT_TRUE(agent->IsPending());
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"apply"}));
    EXPECT_TRUE(LinesAtLevel(4).empty());
    bool visible = false;
    EXPECT_TRUE(RuntimeVisible(agent.Get(), &visible));
    EXPECT_TRUE(visible);
    // No visibility callback yet: the key does not reach the agent.
    agent->GetRuntimeProperties()->SetKeyValue(Symbol(Agent::kRuntimeVisibleKey), false, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(agent->IsHidden());

    closed->mbActive = true;
    gHookCalls.clear();
    Agent::SetupPendingAgents();
    EXPECT_FALSE(agent->IsPending());
    // The visibility callback runs before the set-up hooks.
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"hide Guard", "setup Guard", "apply"}));
    EXPECT_TRUE(agent->IsHidden());
    EXPECT_EQ(LinesAtLevel(4), (std::vector<std::string>{"Agent::SetupAgent: Setting up \"Guard\""}));
}

TEST_F(AgentSetupTest, AgentsAreSetUpInCreationOrderAndOnlyOncePerPass) {
    CreateAgent(mRoom, "A");
    CreateAgent(mRoom, "B");
    CreateAgent(MakeScene("Closed", false), "C");
    CreateAgent(mRoom, "D");
    Agent::SetupPendingAgents();
    Agent::SetupPendingAgents();
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"setup A", "setup B", "setup D", "apply", "apply"}));
}

struct VisibilityCase {
    const char* mpName;
    int mStartVisibility;       // -1: absent
    int mRuntimeVisibleInClass; // -1: absent
    bool mbVisible;
};

class AgentStartVisibility : public AgentSetupTest, public testing::WithParamInterface<VisibilityCase> {};

TEST_P(AgentStartVisibility, RuntimeVisibleComesFromTheSetsThenStartVisibilityThenTrue) {
    const VisibilityCase& c = GetParam();
    Handle<PropertySet> classProps = MakeSet("guard.prop");
    if (c.mRuntimeVisibleInClass >= 0)
        Of(classProps).SetKeyValue(Symbol(Agent::kRuntimeVisibleKey), c.mRuntimeVisibleInClass != 0, true);
    Scene::AgentInfo* info = MakeRecord(mRoom, "Guard", classProps);
    if (c.mStartVisibility >= 0)
        SceneProps(info).SetKeyValue(Symbol(Agent::kStartVisibilityKey), c.mStartVisibility != 0, true);
    Ptr<Agent> agent = CreateAgentFor(mRoom, info);
    Agent::SetupPendingAgents();
    EXPECT_EQ(agent->IsHidden(), !c.mbVisible);
    bool visible = !c.mbVisible;
    ASSERT_TRUE(RuntimeVisible(agent.Get(), &visible));
    EXPECT_EQ(visible, c.mbVisible);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentStartVisibility,
                         testing::Values(VisibilityCase{"NeitherKey", -1, -1, true},
                                         VisibilityCase{"StartHidden", 0, -1, false},
                                         VisibilityCase{"StartShown", 1, -1, true},
                                         VisibilityCase{"InheritedVisibleBeatsStartHidden", 0, 1, true},
                                         VisibilityCase{"InheritedHiddenBeatsStartShown", 1, 0, false}),
                         [](const testing::TestParamInfo<VisibilityCase>& param) { return param.param.mpName; });

TEST_F(AgentSetupTest, ASetUpHookThatCreatesAgentsLeavesThemForTheNextPass) {
    static std::function<Ptr<Agent>()> sSpawn;
    static std::vector<Ptr<Agent>> sMade;
    sSpawn = [this] { return CreateAgent(mRoom, "Spawned"); };
    sMade.clear();
    SceneHooks hooks = GetSceneHooks();
    hooks.mpCallSetupAgentHooks = [](Agent* agent) {
        gHookCalls.push_back(std::string("setup ") + agent->GetName().c_str());
        if (agent->GetName() == "Spawner") {
            sMade.push_back(sSpawn());
            // The pass is running: this returns at once.
            Agent::SetupPendingAgents();
        }
    };
    SetSceneHooks(hooks);

    CreateAndSetUp(mRoom, "Spawner");
    ASSERT_EQ(sMade.size(), 1u);
    EXPECT_TRUE(sMade[0]->IsPending());
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"setup Spawner", "apply"}));
    Agent::SetupPendingAgents();
    EXPECT_FALSE(sMade[0]->IsPending());
    sMade.clear();
    sSpawn = nullptr;
}

TEST_F(AgentSetupTest, AHookThatDeletesAgentsDuringThePassLeavesItWhole) {
    static std::vector<Ptr<Agent>> sVictims;
    sVictims.clear();
    SceneHooks hooks = GetSceneHooks();
    hooks.mpCallSetupAgentHooks = [](Agent* agent) {
        gHookCalls.push_back(std::string("setup ") + agent->GetName().c_str());
        if (agent->GetName() == "Killer") {
            // One set up before it, itself, and one still waiting.
            for (Ptr<Agent>& victim : sVictims)
                Agent::DeleteAgent(victim);
        }
    };
    SetSceneHooks(hooks);

    Ptr<Agent> early = CreateAgent(mRoom, "Early");
    Ptr<Agent> killer = CreateAgent(mRoom, "Killer");
    Ptr<Agent> late = CreateAgent(mRoom, "Late");
    Ptr<Agent> survivor = CreateAgent(mRoom, "Survivor");
    sVictims = {early, killer, late};
    Agent::SetupPendingAgents();
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"setup Early", "setup Killer", "setup Survivor", "apply"}));
    EXPECT_EQ(Agent::GetAgentCount(), 1);
    EXPECT_EQ(Agent::FindAgent(Symbol("Survivor")).Get(), survivor.Get());
    EXPECT_FALSE(survivor->IsPending());
    sVictims.clear();
}

// Attachment ----------------------------------------------------------------------------------------------

TEST_F(AgentSetupTest, AttachmentKeepsTheStartPlacementRelativeToTheNamedNode) {
    Ptr<Agent> table = CreateAndSetUp(mRoom, "Table");
    table->GetNode()->mLocalPosition = Vector3(4.0f, 0.0f, 0.0f);
    table->GetNode()->mLocalRotation = AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707963267948966);
    table->GetNode()->Invalidate();

    Scene::AgentInfo* info = MakeRecord(mRoom, "Cup");
    SceneProps(info).SetKeyValue(Symbol(Agent::kStartPositionKey), Vector3(0.0f, 1.0f, 0.0f), true);
    SceneProps(info).SetKeyValue(Symbol(Agent::kAttachedKey), true, true);
    SceneProps(info).SetKeyValue(Symbol(Agent::kAttachAgentKey), String("Table"), true);
    SceneProps(info).SetKeyValue(Symbol(Agent::kAttachNodeKey), Symbol("Table"), true);
    Ptr<Agent> cup = CreateAgentFor(mRoom, info);
    Agent::SetupPendingAgents();

    EXPECT_EQ(cup->GetNode()->mpParent, table->GetNode());
    EXPECT_EQ(cup->GetNode()->mLocalPosition, Vector3(0.0f, 1.0f, 0.0f));
    // One unit along the table's own up, which its turn about z points along -x.
    ExpectNear(cup->GetWorldPosition(), VecD{3.0, 0.0, 0.0}, 1e-6);
}

TEST_F(AgentSetupTest, TransientBeatsAttachedAndMissingTargetsAttachNothing) {
    CreateAndSetUp(mRoom, "Table");
    struct Case {
        const char* name;
        bool transient;
        const char* agent;
        const char* node;
    };
    for (const Case& c : {Case{"Transient", true, "Table", "Table"}, Case{"NoSuchAgent", false, "Chair", "Table"},
                          Case{"NoSuchNode", false, "Table", "Leg"}}) {
        SCOPED_TRACE(c.name);
        Scene::AgentInfo* info = MakeRecord(mRoom, c.name);
        SceneProps(info).SetKeyValue(Symbol(Agent::kTransientKey), c.transient, true);
        SceneProps(info).SetKeyValue(Symbol(Agent::kAttachedKey), true, true);
        SceneProps(info).SetKeyValue(Symbol(Agent::kAttachAgentKey), String(c.agent), true);
        SceneProps(info).SetKeyValue(Symbol(Agent::kAttachNodeKey), Symbol(c.node), true);
        Ptr<Agent> agent = CreateAgentFor(mRoom, info);
        Agent::SetupPendingAgents();
        EXPECT_FALSE(agent->IsPending());
        EXPECT_EQ(agent->GetNode()->mpParent, nullptr);
    }
}

TEST_F(AgentSetupTest, AnAgentAskedToHangFromItsOwnNodeHasBothAttachKeysEmptied) {
    Scene::AgentInfo* info = MakeRecord(mRoom, "Loner");
    SceneProps(info).SetKeyValue(Symbol(Agent::kAttachedKey), true, true);
    SceneProps(info).SetKeyValue(Symbol(Agent::kAttachAgentKey), String("Loner"), true);
    SceneProps(info).SetKeyValue(Symbol(Agent::kAttachNodeKey), Symbol("Loner"), true);
    Ptr<Agent> agent = CreateAgentFor(mRoom, info);
    Agent::SetupPendingAgents();

    EXPECT_EQ(agent->GetNode()->mpParent, nullptr);
    String agentName("unchanged");
    EXPECT_TRUE(SceneProps(info).GetKeyValue(Symbol(Agent::kAttachAgentKey), agentName, false));
    EXPECT_EQ(agentName, "");
    Symbol nodeName("unchanged");
    EXPECT_TRUE(SceneProps(info).GetKeyValue(Symbol(Agent::kAttachNodeKey), nodeName, false));
    EXPECT_TRUE(nodeName.IsEmpty());
}

TEST_F(AgentSetupTest, AgentsThatWouldHangFromEachOtherInALoopStopAtTheSecondWithALine) {
    for (const char* name : {"Left", "Right"}) {
        Scene::AgentInfo* info = MakeRecord(mRoom, name);
        const char* other = std::string(name) == "Left" ? "Right" : "Left";
        SceneProps(info).SetKeyValue(Symbol(Agent::kAttachedKey), true, true);
        SceneProps(info).SetKeyValue(Symbol(Agent::kAttachAgentKey), String(other), true);
        SceneProps(info).SetKeyValue(Symbol(Agent::kAttachNodeKey), Symbol(other), true);
        CreateAgentFor(mRoom, info);
    }
    mConsole.Clear();
    Agent::SetupPendingAgents();
    Ptr<Agent> left = Agent::FindAgent(Symbol("Left"));
    Ptr<Agent> right = Agent::FindAgent(Symbol("Right"));
    EXPECT_EQ(left->GetNode()->mpParent, right->GetNode());
    EXPECT_EQ(right->GetNode()->mpParent, nullptr);
    EXPECT_EQ(LinesAtLevel(0),
              (std::vector<std::string>{"Agent \"Right\" cannot attach to \"Left\": it would hang from itself"}));
}

// Visibility ---------------------------------------------------------------------------------------------

TEST_F(AgentSetupTest, HidingTwiceChangesNothingTheSecondTime) {
    Ptr<Agent> agent = CreateAndSetUp(mRoom, "Guard");
    gHookCalls.clear();
    agent->Hide(true);
    agent->Hide(true);
    PropertySet::UpdateModifiedSets();
    EXPECT_TRUE(agent->IsHidden());
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"hide Guard"}));
    bool visible = true;
    EXPECT_TRUE(RuntimeVisible(agent.Get(), &visible));
    EXPECT_FALSE(visible);

    // Writing the key shows the agent through its callback.
    agent->GetRuntimeProperties()->SetKeyValue(Symbol(Agent::kRuntimeVisibleKey), true, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(agent->IsHidden());
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"hide Guard", "show Guard"}));
}

TEST_F(AgentSetupTest, HidingTheScenesOwnAgentHidesTheScene) {
    Ptr<Agent> sceneAgent = CreateAndSetUp(mRoom, "Room");
    Ptr<Agent> other = CreateAndSetUp(mRoom, "Guard");
    other->Hide(true);
    EXPECT_FALSE(mRoom->IsHidden());
    sceneAgent->Hide(true);
    EXPECT_TRUE(mRoom->IsHidden());
    sceneAgent->Hide(false);
    EXPECT_FALSE(mRoom->IsHidden());
}

TEST_F(AgentSetupTest, HidingAttachmentsReachesAgentsBelowThroughOwnNodesButNotTheAgent) {
    Ptr<Agent> body = CreateAndSetUp(mRoom, "Body");
    Ptr<Agent> hat = CreateAndSetUp(mRoom, "Hat");
    Ptr<Agent> feather = CreateAndSetUp(mRoom, "Feather");
    Ptr<Agent> sword = CreateAndSetUp(mRoom, "Sword");
    // An extra node of the body (a joint) carries the sword; a node of no agent carries nothing
    // that counts.
    Ptr<Node> hand = Node::Create();
    hand->SetAgent(body.Get());
    hand->AttachTo(body->GetNode(), false);
    Ptr<Node> loose = Node::Create();
    loose->AttachTo(body->GetNode(), false);
    hat->GetNode()->AttachTo(body->GetNode(), false);
    feather->GetNode()->AttachTo(hat->GetNode(), false);
    sword->GetNode()->AttachTo(hand.Get(), false);

    body->HideAttachments(true, nullptr);
    EXPECT_FALSE(body->IsHidden());
    EXPECT_TRUE(hat->IsHidden());
    EXPECT_TRUE(feather->IsHidden());
    EXPECT_TRUE(sword->IsHidden());
    body->HideAttachments(false, hand.Get());
    EXPECT_FALSE(sword->IsHidden());
    EXPECT_TRUE(hat->IsHidden());
}

// Names and nodes ----------------------------------------------------------------------------------------

TEST_F(AgentSetupTest, AfterARenameTheOldNameFindsNothingAndTheRecordAnswersToTheNewOne) {
    Ptr<Agent> agent = CreateAndSetUp(mRoom, "Guard");
    ASSERT_TRUE(agent->SetName(String("Sentry")));
    EXPECT_FALSE(Agent::FindAgent(Symbol("Guard")));
    EXPECT_EQ(Agent::FindAgent(Symbol("sentry")).Get(), agent.Get());
    EXPECT_EQ(agent->GetNode()->mName, Symbol("Sentry"));
    EXPECT_EQ(mRoom->FindAgentInfo(Symbol("Guard")), nullptr);
    Scene::AgentInfo* info = mRoom->FindAgentInfo(Symbol("Sentry"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mAgentName, "Sentry");
    EXPECT_EQ(info->mpAgent.Get(), agent.Get());
}

TEST_F(AgentSetupTest, ARenameOntoAnotherRecordOfTheSceneIsRefused) {
    Ptr<Agent> guard = CreateAndSetUp(mRoom, "Guard");
    Ptr<Agent> cook = CreateAndSetUp(mRoom, "Cook");
    mConsole.Clear();
    EXPECT_FALSE(guard->SetName(String("COOK")));
    EXPECT_EQ(LinesAtLevel(0), (std::vector<std::string>{"Agent::SetName: scene \"Room\" already has an agent named "
                                                         "\"COOK\"; \"Guard\" keeps its name"}));
    EXPECT_EQ(Agent::FindAgent(Symbol("Guard")).Get(), guard.Get());
    EXPECT_EQ(Agent::FindAgent(Symbol("Cook")).Get(), cook.Get());
    EXPECT_EQ(mRoom->FindAgentInfo(Symbol("Cook"))->mpAgent.Get(), cook.Get());

    // Another spelling of its own name is only a new spelling.
    EXPECT_TRUE(guard->SetName(String("GUARD")));
    EXPECT_EQ(guard->GetName(), "GUARD");
    EXPECT_EQ(mRoom->FindAgentInfo(Symbol("guard"))->mAgentName, "GUARD");
}

TEST_F(AgentSetupTest, OfTwoScenesAgentsWithOneNameTheOldestIsFoundAndTheNextTakesOver) {
    Scene* hall = MakeScene("Hall", true);
    Scene* yard = MakeScene("Yard", true);
    Ptr<Agent> first = CreateAndSetUp(mRoom, "Guard");
    Ptr<Agent> second = CreateAndSetUp(hall, "Guard");
    Ptr<Agent> third = CreateAndSetUp(yard, "Guard");
    EXPECT_EQ(Agent::FindAgent(Symbol("Guard")).Get(), first.Get());

    // Renaming one that is not found leaves the found one alone.
    ASSERT_TRUE(second->SetName(String("Porter")));
    EXPECT_EQ(Agent::FindAgent(Symbol("Guard")).Get(), first.Get());
    EXPECT_EQ(Agent::FindAgent(Symbol("Porter")).Get(), second.Get());

    Agent::DeleteAgent(first);
    EXPECT_EQ(Agent::FindAgent(Symbol("Guard")).Get(), third.Get());
    // The renamed one gets its old name back; the name is taken, so it waits behind.
    ASSERT_TRUE(second->SetName(String("Guard")));
    EXPECT_EQ(Agent::FindAgent(Symbol("Guard")).Get(), third.Get());
    ASSERT_TRUE(third->SetName(String("Keeper")));
    EXPECT_EQ(Agent::FindAgent(Symbol("Guard")).Get(), second.Get());
    EXPECT_EQ(Agent::FindAgent(Symbol("Keeper")).Get(), third.Get());
}

TEST_F(AgentSetupTest, FindNodeFindsAJointFirstThenTheForestOfTheAgentsNode) {
    Ptr<Agent> shelf = CreateAndSetUp(mRoom, "Shelf");
    Ptr<Agent> book = CreateAndSetUp(mRoom, "Book");
    Ptr<Agent> vase = CreateAndSetUp(mRoom, "Vase");
    vase->GetNode()->AttachTo(shelf->GetNode(), false);
    book->GetNode()->AttachTo(shelf->GetNode(), false); // the book's node comes before the vase's
    EXPECT_EQ(book->FindNode(Symbol("Vase")).Get(), vase->GetNode());
    EXPECT_FALSE(vase->FindNode(Symbol("Book")));
    EXPECT_EQ(shelf->FindNode(Symbol("Book")).Get(), book->GetNode());

    static Node* sJoint;
    Ptr<Node> joint = Node::Create();
    sJoint = joint.Get();
    SceneHooks hooks = GetSceneHooks();
    hooks.mpFindSkeletonNode = [](Agent*, const Symbol& name) { return name == Symbol("Vase") ? sJoint : nullptr; };
    SetSceneHooks(hooks);
    EXPECT_EQ(book->FindNode(Symbol("Vase")).Get(), joint.Get());
    EXPECT_EQ(book->FindNode(Symbol("Book")).Get(), book->GetNode());
}

TEST_F(AgentSetupTest, DetachingFromTheHierarchyMovesNothingInTheWorld) {
    Ptr<Agent> cart = CreateAndSetUp(mRoom, "Cart");
    Ptr<Agent> horse = CreateAndSetUp(mRoom, "Horse");
    Ptr<Agent> rider = CreateAndSetUp(mRoom, "Rider");
    cart->GetNode()->mLocalPosition = Vector3(10.0f, 0.0f, 0.0f);
    cart->GetNode()->mLocalRotation = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.8);
    horse->GetNode()->mLocalPosition = Vector3(0.0f, 0.0f, 3.0f);
    rider->GetNode()->mLocalPosition = Vector3(0.0f, 2.0f, 0.0f);
    horse->GetNode()->AttachTo(cart->GetNode(), false);
    rider->GetNode()->AttachTo(horse->GetNode(), false);
    Ptr<Node> saddle = Node::Create(); // the horse's own extra node
    saddle->SetAgent(horse.Get());
    saddle->mLocalPosition = Vector3(0.0f, 1.0f, 0.0f);
    saddle->AttachTo(horse->GetNode(), false);
    const Transform riderWorld = rider->GetWorldTransform();
    const Transform horseWorld = horse->GetWorldTransform();
    const Transform saddleWorld = saddle->GetGlobalTransform();

    horse->DetachFromHierarchy();
    EXPECT_EQ(horse->GetNode()->mpParent, nullptr);
    EXPECT_EQ(horse->GetNode()->mpFirstChild, nullptr);
    EXPECT_EQ(rider->GetNode()->mpParent, cart->GetNode());
    EXPECT_EQ(saddle->mpParent, nullptr);
    ExpectNear(rider->GetWorldPosition(), ToD(riderWorld.mTrans), 1e-5);
    ExpectNear(horse->GetWorldPosition(), ToD(horseWorld.mTrans), 1e-5);
    ExpectNear(saddle->GetGlobalTransform().mTrans, ToD(saddleWorld.mTrans), 1e-5);
}

TEST_F(AgentSetupTest, SceneAndClassPropertiesAreTheParentsOfTheRuntimeSetAndOfTheSceneSet) {
    Handle<PropertySet> classProps = MakeSet("guard.prop");
    Ptr<Agent> agent = CreateAndSetUp(mRoom, "Guard", classProps);
    EXPECT_EQ(agent->GetSceneProperties().GetObject(), &mRoom->FindAgentInfo(Symbol("Guard"))->mAgentSceneProps);
    Set<Handle<PropertySet>> classes;
    agent->GetClassProperties(classes);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes.begin()->GetObject(), classProps.GetObject());
}

// Deletion -----------------------------------------------------------------------------------------------

namespace {

struct DestroyWatcher {
    void OnDestroy(Agent* agent) { mNames.push_back(agent->GetName().c_str()); }
    std::vector<std::string> mNames;
};

} // namespace

TEST_F(AgentSetupTest, DeletionCallsBackReleasesItsScriptObjectCallbacksLockAndNodeData) {
    const Handle<PropertySet> selectableFile = MakeSet("module_selectable.prop");
    Handle<PropertySet> classProps = MakeSet("crate.prop");
    Of(classProps).AddParent(selectableFile, false);
    InitModulePropertyHandles();
    Ptr<Agent> agent = CreateAndSetUp(mRoom, "Crate", classProps);
    HandleObjectInfo* runtimeRecord = agent->GetRuntimePropertiesHandle().GetObjectInfo();
    PropertySet* runtime = agent->GetRuntimeProperties();
    EXPECT_EQ(runtimeRecord->GetLockCount(), 1);
    ASSERT_NE(runtime->FindKeyCallbacks(Symbol(Agent::kRuntimeVisibleKey)), nullptr);
    ASSERT_NE(runtime->FindKeyCallbacks(Symbol(Selectable::kExtentsMinKey)), nullptr);

    DestroyWatcher watcher;
    auto* kept = new Method1<DestroyWatcher, Agent>(&watcher, &DestroyWatcher::OnDestroy);
    agent->mOnDestroyCallbacks.Add(kept);
    agent->mOnDestroyCallbacks.Add(new Method1<DestroyWatcher, Agent>(&watcher, &DestroyWatcher::OnDestroy));
    kept->mFlags |= FunctionBase::kFlagKeep;
    Meta::PerformOperation(agent.Get(), GetMetaClassDescription<Agent>(), nullptr, eMetaOpScriptLock, nullptr);
    Ptr<Node> node(agent->GetNode());
    gHookCalls.clear();

    Agent::DeleteAgent(agent);
    EXPECT_FALSE(agent);
    EXPECT_EQ(watcher.mNames, (std::vector<std::string>{"Crate", "Crate"}));
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"release Crate"}));
    EXPECT_EQ(runtimeRecord->GetLockCount(), 0);
    EXPECT_EQ(runtime->FindKeyCallbacks(Symbol(Agent::kRuntimeVisibleKey)), nullptr);
    EXPECT_EQ(runtime->FindKeyCallbacks(Symbol(Selectable::kExtentsMinKey)), nullptr);
    EXPECT_EQ(node->GetObjDataCount(), 0);
    EXPECT_FALSE(node->GetAgent());
    EXPECT_FALSE(Agent::FindAgent(Symbol("Crate")));
    EXPECT_TRUE(Selectable::AllSelectables().IsEmpty());
    delete kept; // the list only unlinked it
}

TEST_F(AgentSetupTest, DescriptionNamesTheAgentAndCountsItsScriptObjects) {
    Ptr<Agent> agent = CreateAgent(mRoom, "Guard");
    MetaClassDescription* d = GetMetaClassDescription<Agent>();
    EXPECT_STREQ(d->mpTypeInfoName, "class Agent");
    EXPECT_EQ(d->New(), nullptr);
    String text;
    EXPECT_EQ(Meta::PerformOperation(agent.Get(), d, nullptr, eMetaOpGetObjectName, &text), eMetaOp_Succeed);
    EXPECT_EQ(text, "Agent: Guard");
    Meta::PerformOperation(agent.Get(), d, nullptr, eMetaOpScriptLock, nullptr);
    Meta::PerformOperation(agent.Get(), d, nullptr, eMetaOpScriptLock, nullptr);
    Meta::PerformOperation(agent.Get(), d, nullptr, eMetaOpScriptUnlock, nullptr);
    EXPECT_EQ(agent->mScriptObjectCount, 1);
}
