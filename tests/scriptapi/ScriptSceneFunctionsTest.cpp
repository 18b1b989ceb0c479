// The scene family: the requests scripts queue and what the next scene step makes of them, the
// questions about active scenes, new scene files, referenced scenes, and the agent records.
#include "SceneScriptFixture.h"

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "scriptapi/ScriptArguments.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Scripts read the queued requests (and empty them) through TakePendingOpen, TakePendingAdds and
// TakePendingRemovals; AgentName gives the name of an agent argument.
class ScriptSceneFunctionsTest : public SceneScriptFixture {
protected:
    ScriptSceneFunctionsTest() {
        lua_State* L = ScriptManager::GetState();
        lua_register(L, "TakePendingOpen", &TakePendingOpen);
        lua_register(L, "TakePendingAdds", &TakePendingAdds);
        lua_register(L, "TakePendingRemovals", &TakePendingRemovals);
        lua_register(L, "AgentName", &AgentName);
    }

    static int TakePendingOpen(lua_State* L) {
        lua_pushstring(L, Scene::PendingOpenName().c_str());
        lua_pushstring(L, Scene::PendingOpenCommand().c_str());
        Scene::SetPendingOpen(String(), String());
        return 2;
    }
    // "name:command;" for each queued add.
    static int TakePendingAdds(lua_State* L) {
        std::string text;
        for (const Scene::AddSceneInfo& add : Scene::PendingAdds())
            text += std::string(add.mSceneName.c_str()) + ":" + add.mCommand.c_str() + ";";
        Scene::PendingAdds().ClearElements();
        lua_pushstring(L, text.c_str());
        return 1;
    }
    static int TakePendingRemovals(lua_State* L) {
        std::string text;
        for (const String& name : Scene::PendingRemovals())
            text += std::string(name.c_str()) + ";";
        Scene::PendingRemovals().ClearElements();
        lua_pushstring(L, text.c_str());
        return 1;
    }
    static int AgentName(lua_State* L) {
        Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (agent == nullptr)
            lua_pushnil(L);
        else
            lua_pushstring(L, agent->GetName().c_str());
        return 1;
    }

    static Vector3 StartPosition(Scene* scene, const char* name) {
        Vector3 position(-1.0f, -1.0f, -1.0f);
        scene->FindAgentInfo(Symbol(name))
            ->mAgentSceneProps.GetKeyValue(Symbol(Agent::kStartPositionKey), position, true);
        return position;
    }
};

TEST_F(ScriptSceneFunctionsTest, OpenRecordsTheLastRequestWithItsCommand) {
    // The text after the quote, as Lua's %q writes it: a quote, a backslash and a line break
    // each escaped.
    const std::string quotedCommand = R"x("Say("a\"b\\c\)x"
                                      "\n"
                                      R"x(")")x";
    ExpectCases({
        {"SceneOpen('forest') return TakePendingOpen()", {"\"forest.scene\"", "\"forest()\""}, {}},
        {"SceneOpen('a') SceneOpen('b') return TakePendingOpen()", {"\"b.scene\"", "\"b()\""}, {}},
        {"SceneOpen('old.room') return TakePendingOpen()", {"\"old.scene\"", "\"old()\""}, {}},
        {"SceneOpen('x', 7) return TakePendingOpen()", {"\"x.scene\"", "\"7()\""}, {}},
        {"SceneOpen('x', nil) return TakePendingOpen()", {"\"x.scene\"", "\"\""}, {}},
        {"SceneOpen('x', 'Go', nil) return TakePendingOpen()", {"\"x.scene\"", "\"Go()\""}, {}},
        {"SceneOpen('x', 'Go(2)') return TakePendingOpen()", {"\"x.scene\"", "\"Go(2)\""}, {}},
        {"SceneOpen('x', 'F(1)', 'q') return TakePendingOpen()", {"\"x.scene\"", R"x("F(1)("q")")x"}, {}},
        {R"x(SceneOpen('x', 'Say', 'a"b\\c\n') return TakePendingOpen())x", {"\"x.scene\"", quotedCommand}, {}},
        {"SceneOpen() return TakePendingOpen()", {"\".scene\"", "\"()\""}, {}},
    });
}

TEST_F(ScriptSceneFunctionsTest, ThePreOpenHookHearsTheSceneAboutToOpen) {
    ExpectCases({
        {"SceneOpen('a') return TakePendingOpen()", {"\"a.scene\"", "\"a()\""}, {}},
        {"heard = '' function EngineOnScenePreOpen(name) heard = heard .. name .. ';' end "
         "SceneOpen('a') SceneOpen('b') TakePendingOpen() return heard",
         {"\"a.scene;b.scene;\""},
         {}},
    });
}

TEST_F(ScriptSceneFunctionsTest, AddsKeepTheFirstRequestPerNameAndRemovalsKeepEveryOne) {
    ExpectCases({
        {"SceneAdd('hall') SceneAdd('hall', 'Later') SceneAdd('yard', 'Go', 'q') SceneAdd('cave', 'Run(1)') "
         "SceneAdd('pit', 5) return TakePendingAdds()",
         {R"x("hall.scene:;yard.scene:Go("q");cave.scene:Run(1);pit.scene:5();")x"},
         {}},
        {"SceneRemove('a') SceneRemove('a', 'ignored') SceneRemove() return TakePendingRemovals()",
         {"\"a.scene;a.scene;.scene;\""},
         {}},
        {"return SceneRemoveAll('x', 2)", {"\"x\"", "2"}, {}},
    });
}

TEST_F(ScriptSceneFunctionsTest, TheSceneStepOpensOnlyTheLastRequestAndRunsItsCommandOnce) {
    OpenScene("old");
    CacheScene("a");
    CacheScene("b");
    ASSERT_EQ(Returns("opened = '' function a() opened = opened .. 'a' end function b() opened = opened .. 'b' end "
                      "function EngineOnSceneOpenFinished(s) finished = SceneIsActive(s) end "
                      "SceneOpen('a') SceneOpen('b')"),
              std::vector<std::string>{});
    Scene::UpdateAll();
    EXPECT_EQ(ActiveSceneNames(), std::vector<std::string>{"b.scene"});
    EXPECT_EQ(Returns("return opened, finished"), (std::vector<std::string>{"\"b\"", "true"}));

    // An add of the active scene runs its command and the hook again without reopening it; a
    // second add of one name in the frame is dropped with its command.
    mpConsole->Clear();
    Returns("added = 0 function EngineOnSceneAddFinished(s) added = added + 1 end "
            "SceneAdd('b', 'count = (count or 0) + 1') SceneAdd('a') SceneAdd('a', 'never = true')");
    Scene::UpdateAll();
    EXPECT_EQ(ActiveSceneNames(), (std::vector<std::string>{"b.scene", "a.scene"}));
    EXPECT_EQ(Returns("return count, added, never"), (std::vector<std::string>{"1", "2", "nil"}));
    EXPECT_FALSE(mpConsole->HasLineContaining("already active"));

    // Opened and removed in one step: opened (its command ran), then closed.
    Returns("function Mark() opened = opened .. '!' end SceneOpen('a', 'Mark') SceneRemove('A')");
    Scene::UpdateAll();
    EXPECT_TRUE(ActiveSceneNames().empty());
    EXPECT_EQ(Returns("return opened"), std::vector<std::string>{"\"b!\""});

    // A scene that does not load still closes every scene.
    OpenScene("kept");
    Returns("SceneOpen('nowhere')");
    Scene::UpdateAll();
    EXPECT_TRUE(ActiveSceneNames().empty());
    EXPECT_TRUE(Scene::PendingOpenName().empty());
}

TEST_F(ScriptSceneFunctionsTest, TheOpenCommandHandsItsArgumentOverAsOneText) {
    CacheScene("room");
    Returns("function Record(text) recorded = text end "
            "SceneOpen('room', 'Record', 'x\") recorded = \"injected\" --')");
    Scene::UpdateAll();
    EXPECT_EQ(Returns("return recorded"), std::vector<std::string>{"\"x\") recorded = \"injected\" --\""});
}

TEST_F(ScriptSceneFunctionsTest, ActiveScenesAnswerByNameObjectOrAgent) {
    OpenScene("room", {{"Lamp", mPlainClass}});
    OpenScene("attic");
    ExpectCases({
        {"return SceneIsActive('room'), SceneIsActive('ROOM.scene'), SceneIsActive(nil), SceneIsActive()",
         {"true", "true", "false", "false"},
         {}},
        {"return SceneIsActive(SceneFind('attic')), SceneIsActive('Lamp')",
         {"true", "false"},
         {{0, "", "MetaStream::Open: Unable to open \"lamp.scene\"."}, {1, "Cache", "Failed to load: lamp.scene"}}},
        {"return AgentName(SceneGetSceneAgent(AgentName('Lamp') and SceneFind('room')))", {"\"room.scene\""}, {}},
        // An agent's object stands for the agent's scene.
        {"return SceneIsActive(SceneGetSceneAgent('attic')), AgentName(SceneGetSceneAgent(SceneGetSceneAgent('room')))",
         {"true", "\"room.scene\""},
         {}},
        {"SceneHide('attic', true) return SceneIsHidden('attic'), SceneIsHidden('room'), SceneIsHidden(nil)",
         {"true", "false", "nil"},
         {}},
        {"return rawequal(SceneFind('room'), SceneFind(SceneFind('room'))), SceneFind(nil)", {"true", "nil"}, {}},
        {"local a, b, c = SceneGetBottomScene(1, 'x') return a, b, rawequal(c, SceneFind('room'))",
         {"1", "\"x\"", "true"},
         {}},
        {"return table.concat(SceneGetActiveSceneNames(), ','), table.concat(SceneGetActiveSceneNames(true), "
         "',')",
         {"\"room.scene,attic.scene\"", "\"room.scene,attic.scene\""},
         {}},
        {"SceneHide('room', true) local bottom = SceneGetBottomScene() SceneHide('room', false) return bottom",
         {"nil"},
         {}},
        {"SceneHide('attic', false) SceneRemoveAll() return #SceneGetActiveSceneNames(true), "
         "SceneGetBottomScene()",
         {"0", "nil"},
         {}},
    });
}

TEST_F(ScriptSceneFunctionsTest, PrepareToRenderAndRenderPriorityReachTheActiveScene) {
    Scene* room = OpenScene("room");
    ASSERT_FALSE(room->mbPreparedToRender);
    ExpectCases({
        {"ScenePrepareToRender('elsewhere') ScenePrepareToRender('ROOM')", {}, {}},
        {"SceneSetRenderPriority('room', 7.9) SceneSetRenderPriority(nil, 3)", {}, {}},
    });
    EXPECT_TRUE(room->mbPreparedToRender);
    int priority = 0;
    EXPECT_TRUE(
        Find("room.scene")->GetRuntimeProperties()->GetKeyValue(Symbol("Scene Render Priority"), priority, false));
    EXPECT_EQ(priority, 7);
}

// Scripts write in the user folder only: a new scene lands there, under the name's folders.
TEST_F(ScriptSceneFunctionsTest, CreateWritesASceneNamedAfterTheFilePartWithItsOwnRecord) {
    TestTempFolder folder;
    DirectoryWin32 user(String((folder.Path() + "/").c_str()), true);
    FileSysBase::Get()->SetDirectory(FileSysBase::kRootUser, &user);
    FileSysBase::Get()->AddDirectory(&user, true);
    Handle<PropertySet> otherModule = MakeSet("other_scene.prop");

    EXPECT_EQ(Returns("return SceneCreate('Folder/New')"), std::vector<std::string>{"true"});
    EXPECT_EQ(mpConsole->LinesOn("FileSystem"),
              (std::vector<ConsoleLine>{{0, "FileSystem", "Created \"Folder/New\"."}}));
    EXPECT_TRUE(mpConsole->LinesOn("ScriptError").empty());
    mpConsole->Clear();
    EXPECT_EQ(Returns("return SceneCreate('Shy.scene', 'other_scene.prop', 1)"), std::vector<std::string>{"true"});
    EXPECT_EQ(mpConsole->LinesOn("FileSystem"),
              (std::vector<ConsoleLine>{{0, "FileSystem", "Created \"Shy.scene\"."}}));

    struct Expected {
        const char* mpFile;
        const char* mpName;
        bool mbHidden;
        const char* mpParent;
    };
    for (const Expected& expected : {Expected{"New", "New", false, "module_scene.prop"},
                                     Expected{"Shy.scene", "Shy.scene", true, "other_scene.prop"}}) {
        SCOPED_TRACE(expected.mpFile);
        MetaStream stream;
        ASSERT_TRUE(stream.Open(String(expected.mpFile), MetaStream::eModeRead));
        Scene scene;
        ASSERT_NE(Meta::PerformSerialize(&scene, GetMetaClassDescription<Scene>(), nullptr, stream), eMetaOp_Fail);
        EXPECT_EQ(scene.GetName(), expected.mpName);
        EXPECT_EQ(scene.IsHidden(), expected.mbHidden);
        ASSERT_EQ(scene.mAgentList.GetCount(), 1);
        Scene::AgentInfo* info = scene.mAgentList.GetHead();
        EXPECT_EQ(info->mAgentName, expected.mpName);
        EXPECT_TRUE(info->mAgentSceneProps.IsParent(Handle<PropertySet>(String(expected.mpParent)), false));
        bool visible = expected.mbHidden;
        info->mAgentSceneProps.GetKeyValue(Symbol(Agent::kStartVisibilityKey), visible, true);
        EXPECT_EQ(visible, !expected.mbHidden);
    }
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/Folder/New"));
    FileSysBase::Get()->SetDirectory(FileSysBase::kRootUser, nullptr);
}

TEST_F(ScriptSceneFunctionsTest, CreateWithPropertiesThatDoNotLoadWritesNothing) {
    ExpectCases({
        {"return SceneCreate('Rooms/Lost', {})",
         {"false"},
         {Error("test:1: Parameter at index 2 is not a valid Z4 object! (no script object)"),
          Error("Unable to find scene agent properties; failed to create Lost.")}},
        {"return SceneCreate('Rooms\\\\Lost', 'missing')",
         {"false"},
         {{0, "", "MetaStream::Open: Unable to open \"missing.prop\"."},
          {1, "Cache", "Failed to load: missing.prop"},
          Error("Unable to find scene agent properties; failed to create Lost.")}},
    });
}

// Without a user folder to write in nothing is created, and the script hears false; a name the
// path policy refuses is never written.
TEST_F(ScriptSceneFunctionsTest, CreateAnswersFalseWhenTheFileCannotBeWritten) {
    ExpectCases({
        {"return SceneCreate('Rooms\\\\Lost')",
         {"false"},
         {Error("test:1: SceneCreate: \"Rooms\\Lost\": there is no user folder to write in")}},
        {"return SceneCreate('/tmp/Lost')",
         {"false"},
         {Error("test:1: SceneCreate: \"/tmp/Lost\": the path must be relative, without a drive or \"..\"")}},
    });
}

TEST_F(ScriptSceneFunctionsTest, ReferencedScenesAnswerByPositionAndLendTheirAgents) {
    OpenScene("main");
    CacheScene("left", {{"Tree", mPlainClass}}, false);
    CacheScene("right", {}, false);
    ExpectCases({
        {"return SceneGetReferencedScene('main', 0), SceneGetReferencedScene(nil)", {"nil", "nil"}, {}},
        {"SceneAddReference('main', 'left') return rawequal(SceneGetReferencedScene('main'), "
         "SceneFind('left')), "
         "SceneGetReferencedScene('main', 1)",
         {"true", "nil"},
         {}},
        {"SceneAddReference('main', 'right') SceneAddReference('main', 'left') "
         "return rawequal(SceneGetReferencedScene('main', 1.9), SceneFind('right')), "
         "SceneGetReferencedScene('main', -1), SceneGetReferencedScene('main', 2)",
         {"true", "nil", "nil"},
         {{0, "", "Scene::CreateReferencedAgents: An agent named \"Tree\" already exists"},
          {0, "", "Scene::CreateReferencedAgents: Can't create referenced agent."}}},
    });
    ASSERT_NE(Find("Tree"), nullptr);
    EXPECT_EQ(Find("Tree")->GetScene()->GetName(), "main.scene");
}

TEST_F(ScriptSceneFunctionsTest, AgentListsNameEveryRecordAndObjectEveryLiveAgent) {
    Scene* room = OpenScene("room", {{"apple", mPlainClass}, {"Boat", mBoxClass}, {"Cam", mCameraClass}});
    room->AddAgent("Ghost", mPlainClass);
    ExpectCases({
        {"return table.concat(SceneGetAgentNames('room'), ',')", {"\"Boat,Cam,Ghost,apple,room.scene\""}, {}},
        {"return SceneGetAgentNames(nil)", {}, {}},
        {"local n = {} for i, a in ipairs(SceneGetAgents('room')) do n[i] = AgentName(a) end "
         "return table.concat(n, ',')",
         {"\"room.scene,apple,Boat,Cam\""},
         {}},
        {"return #SceneGetAgents(nil), #SceneGetSelectableAgents(nil), "
         "#SceneGetSelectableAgentsInCamera('room')",
         {"0", "0", "0"},
         {Error("test:1: Parameter at index 2 is not a valid Z4 object! (no table)")}},
        {"return AgentName(SceneGetSceneAgent('room')), SceneGetSceneAgent(nil)", {"\"room.scene\"", "nil"}, {}},
    });
}

TEST_F(ScriptSceneFunctionsTest, ASceneWithoutItsOwnAgentSaysSo) {
    CacheScene("bare", {{"Rock", mPlainClass}}, false)->Open();
    ExpectCases({
        {"return SceneGetSceneAgent('bare')",
         {"nil"},
         {Error("Unable to get scene agent for scene named 'bare.scene'.")}},
    });
}

TEST_F(ScriptSceneFunctionsTest, RecordsAreAddedOnceAndTheirStartKeysWrittenAsGiven) {
    Scene* room = OpenScene("room", {{"apple", mPlainClass}});
    room->AddAgent("Bare", Handle<PropertySet>());
    room->FindAgentInfo(Symbol("apple"))->mAgentSceneProps.AddParent(mBoxClass, false);
    ExpectCases({
        {"SceneSetAgentStartPosition('room', 'apple', 1, 2, 3) SceneAddAgent('room', 'apple', 'camera.prop') "
         "local p = SceneGetAgentSceneProps('room', 'apple')['Scene: Start Position'] return p.x, p.y, p.z",
         {"1", "2", "3"},
         {}},
        {"return SceneGetAgentScenePropNames('room', 'apple')", {"\"box.prop\"", "\"plain.prop\""}, {}},
        {"SceneAddAgent('room', 'Newcomer', 'camera.prop') SceneAddAgent('room', 'Nobody', 'missing.prop') "
         "return SceneGetAgentScenePropNames('room', 'Newcomer'), SceneGetAgentSceneProps('room', 'Nobody')",
         {"\"camera.prop\"", "nil"},
         {{0, "", "MetaStream::Open: Unable to open \"missing.prop\"."}, {1, "Cache", "Failed to load: missing.prop"}}},
        {"local p = SceneGetAgentSceneProps('room', 'Newcomer') "
         "return p['Scene: Transient'], p['Scene: Start Quaterion'].w, AgentName('Newcomer')",
         {"false", "1", "nil"},
         {}},
        {"SceneSetAgentStartQuaternion('room', 'apple', 0, 0, 0, 2) SceneSetAgentStartPosition('room', "
         "'Nobody', 1) "
         "return SceneGetAgentSceneProps('room', 'apple')['Scene: Start Quaterion'].w",
         {"2"},
         {}},
        {"return SceneGetAgentScenePropNames('room', 'Bare')", {}, {}},
        {"return SceneGetAgentScenePropNames('room', SceneGetSceneAgent('room')), "
         "SceneGetAgentScenePropNames(nil, 'apple')",
         {"\"plain.prop\"", "nil"},
         {}},
        {"return SceneGetAgentSceneProps('room', {})",
         {"nil"},
         {Error("test:1: Parameter at index 2 is not a valid Z4 object! (no script object)")}},
    });
    EXPECT_EQ(room->FindAgentInfo(Symbol("Nobody")), nullptr);
}

TEST_F(ScriptSceneFunctionsTest, CaptureTakesThePartsItsModeNamesAndRestoreReattaches) {
    Scene* room = OpenScene("room", {{"apple", mPlainClass}, {"Boat", mPlainClass}, {"Dock", mPlainClass}});
    Ptr<Agent> apple = Find("apple");
    apple->GetNode()->mLocalPosition = Vector3(1.0f, 2.0f, 3.0f);
    apple->GetNode()->Invalidate();
    apple->Hide(true);
    ExpectCases({
        {"SceneCaptureAgentInfo('room', 'apple', 2) local p = SceneGetAgentSceneProps('room', 'apple') "
         "return p['Scene: Start Visibility'], p['Scene: Start Position'].x",
         {"false", "0"},
         {}},
        {"SceneCaptureAgentInfo('room', 'apple', 1.5) local p = SceneGetAgentSceneProps('room', 'apple') "
         "return p['Scene: Start Position'].z, p['Scene: Attached']",
         {"3", "false"},
         {}},
    });
    apple->Hide(false);
    EXPECT_EQ(Returns("SceneCaptureAgentInfo('room', 'apple', 3) "
                      "return SceneGetAgentSceneProps('room', 'apple')['Scene: Start Visibility']"),
              std::vector<std::string>{"true"});
    EXPECT_EQ(StartPosition(room, "apple"), Vector3(1.0f, 2.0f, 3.0f));

    // The boat hangs from the dock's node; captured, moved away and restored it hangs there again.
    Ptr<Agent> boat = Find("Boat");
    Ptr<Agent> dock = Find("Dock");
    boat->GetNode()->AttachTo(dock->GetNode(), false);
    boat->GetNode()->mLocalPosition = Vector3(0.0f, 1.0f, 0.0f);
    boat->GetNode()->Invalidate();
    EXPECT_EQ(Returns("SceneCaptureAgentInfo('room', 'Boat') SceneCaptureAgentInfo('room', 'Nobody') "
                      "SceneCaptureAgentInfo(nil, 'Boat') "
                      "return SceneGetAgentSceneProps('room', 'Boat')['Scene: Attach Agent']"),
              std::vector<std::string>{"\"Dock\""});
    boat->GetNode()->Detach(false);
    boat->GetNode()->mLocalPosition = Vector3(9.0f, 9.0f, 9.0f);
    boat->GetNode()->Invalidate();
    apple->Hide(true);
    EXPECT_EQ(Returns("SceneRestoreAllAgents('room') SceneRestoreAllAgents(nil)"), std::vector<std::string>{});
    EXPECT_EQ(boat->GetNode()->mpParent, dock->GetNode());
    EXPECT_EQ(boat->GetNode()->mLocalPosition, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(apple->IsHidden());
    EXPECT_EQ(apple->GetNode()->mLocalPosition, Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(ScriptSceneFunctionsTest, SelectableAgentsAreTheGameSelectableOnesOfTheSceneAndTheCameraView) {
    OpenScene("room", {{"Boat", mBoxClass}, {"Crate", mBoxClass}, {"Cam", mCameraClass}, {"Lamp", mPlainClass}});
    OpenScene("other", {{"Far", mBoxClass}});
    Find("Crate")->GetNode()->GetObjData<Selectable>(Symbol(), false)->mbGameSelectable = false;
    Find("Boat")->GetNode()->mLocalPosition = Vector3(0.0f, 0.0f, 5.0f);
    Find("Boat")->GetNode()->Invalidate();
    // The engine frame's step that gives the cameras their planes.
    Camera::UpdateAllProjections();
    const char* names = "local function Names(t) local n = {} for i, a in ipairs(t) do n[i] = AgentName(a) end "
                        "return table.concat(n, ',') end ";
    ExpectCases({
        {std::string(names) +
             "return Names(SceneGetSelectableAgents('room')), Names(SceneGetSelectableAgents('other'))",
         {"\"Boat\"", "\"Far\""},
         {}},
        {std::string(names) + "return Names(SceneGetSelectableAgentsInCamera('room', 'Cam')), "
                              "Names(SceneGetSelectableAgentsInCamera('room', 'Lamp'))",
         {"\"Boat\"", "\"\""},
         {}},
    });
    Find("Boat")->GetNode()->mLocalPosition = Vector3(0.0f, 0.0f, -5.0f);
    Find("Boat")->GetNode()->Invalidate();
    EXPECT_EQ(Returns("return #SceneGetSelectableAgentsInCamera('room', 'Cam')"), std::vector<std::string>{"0"});
    Find("Boat")->GetNode()->mLocalPosition = Vector3(0.0f, 0.0f, 5.0f);
    Find("Boat")->GetNode()->Invalidate();
    Find("Boat")->Hide(true);
    EXPECT_EQ(Returns("return #SceneGetSelectableAgentsInCamera('room', 'Cam'), #SceneGetSelectableAgents('room')"),
              (std::vector<std::string>{"0", "1"}));
}

} // namespace
