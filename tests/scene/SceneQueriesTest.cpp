#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kAll = 0x0FFFFFFF;

// An opened scene "room" with the agents "Guard" and "Table".
class SceneQueriesTest : public SceneTest {
protected:
    SceneQueriesTest() {
        mScene = CacheScene("room");
        mScene->AddAgent("Guard", Handle<PropertySet>());
        mScene->AddAgent("Table", Handle<PropertySet>());
        mScene->Open();
        mGuard = mScene->FindAgentInfo(Symbol("Guard"))->mpAgent;
        mTable = mScene->FindAgentInfo(Symbol("Table"))->mpAgent;
    }

    PropertySet& ScenePropsOf(const char* name) { return mScene->FindAgentInfo(Symbol(name))->mAgentSceneProps; }
    template <class T> T Local(const char* name, const char* key) {
        T value{};
        EXPECT_TRUE(ScenePropsOf(name).GetKeyValue(Symbol(key), value, false)) << key;
        return value;
    }

    Scene* mScene = nullptr;
    Ptr<Agent> mGuard;
    Ptr<Agent> mTable;
};

} // namespace

TEST_F(SceneQueriesTest, CaptureOfAnUnattachedAgentKeepsTheAttachKeysNowLocal) {
    Handle<PropertySet> classSet = MakeSet("crate.prop");
    classSet.GetObject()->SetKeyValue(Symbol(Agent::kAttachAgentKey), String("Old"), true);
    Scene* bare = CacheScene("bare");
    Scene::AgentInfo* info = ListRecord(bare, "Crate", classSet);
    bare->Open();
    Ptr<Agent> crate = info->mpAgent;
    ASSERT_TRUE(crate);
    Node* node = crate->GetNode();
    node->mLocalPosition = Vector3(1.0f, 2.0f, 3.0f);
    node->mLocalRotation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
    node->Invalidate();

    bare->CaptureAgentInfo(crate, Scene::kAgentInfoPlacement);
    PropertySet& props = info->mAgentSceneProps;
    Vector3 position;
    Quaternion rotation;
    bool attached = true;
    String attachAgent;
    EXPECT_TRUE(props.GetKeyValue(Symbol(Agent::kStartPositionKey), position, false));
    EXPECT_TRUE(props.GetKeyValue(Symbol(Agent::kStartRotationKey), rotation, false));
    EXPECT_TRUE(props.GetKeyValue(Symbol(Agent::kAttachedKey), attached, false));
    EXPECT_TRUE(props.GetKeyValue(Symbol(Agent::kAttachAgentKey), attachAgent, false));
    EXPECT_EQ(position, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(rotation, Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(attached);
    EXPECT_EQ(attachAgent, "Old");
    EXPECT_FALSE(props.GetKeyValue(Symbol(Agent::kStartVisibilityKey), attached, false));
}

TEST_F(SceneQueriesTest, CaptureAndRestoreOfAHiddenAgentKeepItsStartVisibility) {
    mGuard->SetVisible(false);
    mScene->CaptureAgentInfo(mGuard, Scene::kAgentInfoVisibility);
    EXPECT_FALSE(Local<bool>("Guard", Agent::kStartVisibilityKey));
    mGuard->SetVisible(true);
    mScene->RestoreAgent(mGuard, Scene::kAgentInfoVisibility);
    EXPECT_TRUE(mGuard->IsHidden());
}

TEST_F(SceneQueriesTest, CaptureThenRestorePutsTheAgentBackUnderItsParent) {
    Node* node = mGuard->GetNode();
    ASSERT_TRUE(node->AttachTo(mTable->GetNode(), false));
    node->mLocalPosition = Vector3(0.5f, 0.0f, -1.0f);
    node->Invalidate();
    mScene->CaptureAgentInfo(mGuard, kAll);
    EXPECT_EQ(Local<String>("Guard", Agent::kAttachAgentKey), "Table");
    EXPECT_EQ(Local<Symbol>("Guard", Agent::kAttachNodeKey), Symbol("Table"));

    mGuard->DetachFromHierarchy();
    node->mLocalPosition = Vector3(9.0f, 9.0f, 9.0f);
    node->Invalidate();
    mGuard->SetVisible(false);
    mScene->RestoreAgent(mGuard, kAll);
    EXPECT_EQ(node->mpParent, mTable->GetNode());
    EXPECT_EQ(node->mLocalPosition, Vector3(0.5f, 0.0f, -1.0f));
    EXPECT_FALSE(mGuard->IsHidden());

    // The attach agent gone: the start transform applies, the parent stays as it is.
    ScenePropsOf("Guard").SetKeyValue(Symbol(Agent::kAttachAgentKey), String("Gone"), true);
    mGuard->DetachFromHierarchy();
    node->mLocalPosition = Vector3(9.0f, 9.0f, 9.0f);
    mScene->RestoreAllAgents(kAll);
    EXPECT_EQ(node->mpParent, nullptr);
    EXPECT_EQ(node->mLocalPosition, Vector3(0.5f, 0.0f, -1.0f));
}

TEST_F(SceneQueriesTest, RestoreWithoutStartKeysPlacesAtTheOriginUnturnedAndVisible) {
    Scene* bare = CacheScene("bare");
    ListRecord(bare, "Crate");
    bare->Open();
    Ptr<Agent> crate = bare->FindAgentInfo(Symbol("Crate"))->mpAgent;
    ASSERT_TRUE(crate);
    Node* node = crate->GetNode();
    node->mLocalPosition = Vector3(4.0f, 5.0f, 6.0f);
    node->mLocalRotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    node->Invalidate();
    crate->SetVisible(false);
    bare->RestoreAgent(crate, kAll);
    EXPECT_EQ(node->mLocalPosition, Origin());
    EXPECT_EQ(node->mLocalRotation, NoTurn());
    EXPECT_FALSE(crate->IsHidden());
}

TEST_F(SceneQueriesTest, MoveAgentBeforeMatchesTheNameExactly) {
    mScene->AddAgent("Lamp", Handle<PropertySet>());
    const std::vector<std::string> before = RecordNames(mScene);
    ASSERT_EQ(before, (std::vector<std::string>{"Guard", "Table", "Lamp"}));
    mScene->MoveAgentBefore("Lamp", "guard");
    mScene->MoveAgentBefore("Lamp", "Lamp");
    mScene->MoveAgentBefore("Nobody", "Guard");
    EXPECT_EQ(RecordNames(mScene), before);
    mScene->MoveAgentBefore("Lamp", "Guard");
    EXPECT_EQ(RecordNames(mScene), (std::vector<std::string>{"Lamp", "Guard", "Table"}));
    mScene->MoveAgentBefore("Guard", "Table");
    EXPECT_EQ(RecordNames(mScene), (std::vector<std::string>{"Lamp", "Guard", "Table"}));
    EXPECT_EQ(mScene->FindAgentInfo(Symbol("Lamp"))->mAgentName, "Lamp");
}

TEST_F(SceneQueriesTest, LookupsOfActiveScenesIgnoreCaseAndSkipHiddenOnes) {
    Scene* yard = CacheScene("Yard");
    yard->Open();
    EXPECT_EQ(Scene::FindActiveScene("YARD"), yard);
    EXPECT_TRUE(Scene::IsSceneActive("room"));
    EXPECT_FALSE(Scene::IsSceneActive("cellar"));

    EXPECT_EQ(Scene::GetBottomScene(), mScene);
    mScene->SetHidden(true);
    EXPECT_EQ(Scene::GetBottomSceneName(), "Yard");
    yard->SetHidden(true);
    EXPECT_EQ(Scene::GetBottomScene(), nullptr);
    EXPECT_EQ(Scene::GetBottomSceneName(), "");
}

TEST_F(SceneQueriesTest, AgentNamesIntoASetComeBackSortedOnce) {
    ListRecord(mScene, "Table");
    std::vector<String> listed;
    mScene->GetAgentNames(listed);
    EXPECT_EQ(listed.size(), 3u);
    std::set<String> names;
    mScene->GetAgentNames(names);
    EXPECT_EQ(names, (std::set<String>{"Guard", "Table"}));
}

TEST_F(SceneQueriesTest, RenameKeepsTheRuntimeSetUnderItsNewCacheNameAndUpdatesHangingAgents) {
    ASSERT_TRUE(mTable->GetNode()->AttachTo(mGuard->GetNode(), false));
    PropertySet* runtime = mScene->GetAgentRuntimeProperties("Guard").GetObject();
    ASSERT_NE(runtime, nullptr);

    mScene->RenameAgent(mGuard, "Sentry");
    EXPECT_EQ(mGuard->GetName(), "Sentry");
    EXPECT_EQ(mScene->FindAgentInfo(Symbol("Guard")), nullptr);
    Handle<PropertySet> renamed = mScene->GetAgentRuntimeProperties("Sentry");
    EXPECT_EQ(renamed.GetObject(), runtime);
    EXPECT_TRUE(renamed.GetObjectName().EqualsNoCase("\"Sentry:room\" Runtime Properties"));
    EXPECT_EQ(mCache.FindCachedObject("\"Sentry:room\" Runtime Properties"), renamed.GetObjectInfo());
    EXPECT_EQ(Local<String>("Table", Agent::kAttachAgentKey), "Sentry");
    EXPECT_EQ(Local<Symbol>("Table", Agent::kAttachNodeKey), Symbol("Sentry"));
    EXPECT_FALSE(mScene->GetAgentSceneProperties("Sentry").IsEmpty());
    EXPECT_TRUE(mScene->GetAgentSceneProperties("Guard").IsEmpty());
}
