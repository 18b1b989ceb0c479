// The agent family's life cycle: creating, copying, finding, naming, restoring, destroying.
#include "ScriptAgentTestFixture.h"

#include <tuple>

namespace {

const std::string kCreateTom = R"(tom = AgentCreate("Tom", "a.prop", {x=1, y=2, z=3}) )";

TEST_F(ScriptAgentTest, AgentCreateReadsItsOptionalArgumentsOnlyFromThreeToSeven) {
    mpApplication->mpObjCache->AddCachedObject<Scene>("hall.scene", new Scene()).GetObject()->mName = "hall";
    ExpectCases({
        {kCreateTom + "return AgentGetName(tom), V(AgentGetPos(tom)), AgentIsValid(\"tom\")",
         {"\"Tom\"", "\"1.000,2.000,3.000\"", "true"},
         {}},
        // A string position or orientation is not taken.
        {"local a = AgentCreate('S', 'a.prop', '1,2,3', '0,90,0') return V(AgentGetPos(a)), "
         "V(AgentGetWorldRotQuat(a))",
         {"\"0.000,0.000,0.000\"", "\"0.000,0.000,0.000,1.000\""},
         {}},
        {"local a = AgentCreate('T', 'a.prop', nil, {x=0, y=90, z=0}) return V(AgentGetWorldRotQuat(a))",
         {"\"0.000,0.707,0.000,0.707\""},
         {}},
        // Eight arguments: none of the position, orientation, scene, hidden and transient.
        {"local a = AgentCreate('E', 'a.prop', {x=1, y=2, z=3}, {x=0, y=90, z=0}, 'nowhere', true, false, 8) "
         "return V(AgentGetPos(a)), V(AgentGetWorldRotQuat(a)), AgentGetName(a)",
         {"\"0.000,0.000,0.000\"", "\"0.000,0.000,0.000,1.000\"", "\"E\""},
         {}},
        // The scene argument as the scene's object.
        {"local a = AgentCreate('F', 'a.prop', {x=0, y=0, z=1}, nil, AgentGetScene(tom)) "
         "return AgentGetScene(a) == AgentGetScene(tom), V(AgentGetWorldPos(a))",
         {"true", "\"0.000,0.000,1.000\""},
         {}},
        // The name exists: that agent comes back, after the scene's line.
        {"return AgentCreate('Tom', 'a.prop') == tom", {"true"}, {Plain("An agent named \"Tom\" already exists!")}},
        {"return AgentGetScene(AgentCreate('Early', 'a.prop', nil, nil, 'hall')) ~= AgentGetScene(tom)",
         {"true"},
         {Plain("WARNING! Agent 'Early' was created in Scene 'hall', but the scene has not been initialized.  "
                "Please try not to create agents in uninitialized scenes")}},
        {"return AgentCreate('Nobody', 'b.prop', {x=0, y=0, z=0}, nil, 'room', true) ~= nil, "
         "AgentIsValid('Nobody')",
         {"true", "true"},
         {}},
    });
    EXPECT_TRUE(Agent::FindAgent(Symbol("Nobody"))->IsHidden());
    bool startVisible = true;
    ASSERT_NE(Room()->FindAgentInfo(Symbol("Nobody")), nullptr);
    EXPECT_TRUE(Room()
                    ->FindAgentInfo(Symbol("Nobody"))
                    ->mAgentSceneProps.GetKeyValue(Symbol(Agent::kStartVisibilityKey), startVisible, false));
    EXPECT_FALSE(startVisible);
    EXPECT_FALSE(Agent::FindAgent(Symbol("Tom"))->IsHidden());
}

TEST_F(ScriptAgentTest, AgentCreateFailsWithItsLineAndNil) {
    const ConsoleLine kNoTableAt2 = Error("test:1: Parameter at index 2 is not a valid Z4 object! (no table)");
    ExpectCases({
        {"return AgentCreate('Tom', 'missing.prop')",
         {"nil"},
         {Plain("MetaStream::Open: Unable to open \"missing.prop\"."), Error("Unable to create agent \"Tom\"")}},
        {"return AgentCreate('Tom')", {"nil"}, {kNoTableAt2, Error("Unable to create agent \"Tom\"")}},
        {"return AgentCreate()", {"nil"}, {kNoTableAt2, Error("Unable to create agent \"\"")}},
    });
    Scene::RemoveAll();
    // No active scene and none given.
    ExpectCases({{"return AgentCreate('Tom', 'a.prop')", {"nil"}, {Error("Unable to create agent \"Tom\"")}}});
    EXPECT_EQ(Agent::GetAgentCount(), 0);
}

TEST_F(ScriptAgentTest, AgentDuplicateCopiesPlainlyWithTwoArgumentsAndDeeplyWithMore) {
    // The hat keeps its world place as it is attached.
    ASSERT_EQ(Run(kCreateTom + "hat = AgentCreate('Hat', 'b.prop', {x=0, y=1, z=0}) AgentAttach(hat, tom) "
                               "AgentSetSceneProperty(tom, 'Colour', 'blue')"),
              "");
    ExpectCases({
        // Deep without a name: the source's name and the first free number.
        {"local c1 = AgentDuplicate(nil, 'Tom', false) local c2 = AgentDuplicate(nil, tom, 0) "
         "return AgentGetName(c1), AgentGetName(c2), V(AgentGetWorldPos(c1))",
         {"\"Tom1\"", "\"Tom2\"", "\"1.000,2.000,3.000\""},
         {}},
        // The deep copy takes the scene keys; the attached hat is copied and hangs from Tom.
        {"local c = AgentDuplicate('Tim', tom, nil) "
         "return AgentGetProperty(c, 'Colour'), AgentGetName(AgentGetParent('Hat1')), V(AgentGetWorldPos('Hat1'))",
         {"\"blue\"", "\"Tom\"", "\"0.000,1.000,0.000\""},
         {}},
        // Plain: the first class set at the source's world place, no scene keys.
        {"local c = AgentDuplicate('Copy', hat) "
         "return AgentGetName(c), V(AgentGetWorldPos(c)), AgentGetProperty(c, 'Name'), AgentGetParent(c)",
         {"\"Copy\"", "\"0.000,1.000,0.000\"", "\"B\"", "nil"},
         {}},
        {"local c = AgentDuplicate('Plain', tom) return AgentGetProperty(c, 'Colour'), AgentGetChild(c)",
         {"\"red\"", "nil"},
         {}},
        {"return AgentDuplicate('X', 'Nobody')", {"nil"}, {Error("Unable to create agent \"X\"")}},
        {"return AgentDuplicate(nil, 'Nobody', true)", {"nil"}, {Error("Unable to create agent \"\"")}},
    });
    // Each deep copy of Tom copies what hangs from Tom then, earlier copies included, and hangs
    // the copies from Tom itself.
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"Tom", "Hat", "Tom1", "Hat1", "Tom2", "Hat11", "Hat2", "Tim",
                                                       "Hat21", "Hat111", "Hat12", "Hat3", "Copy", "Plain"}));
    // A deep copy's record takes the source's scene keys, "Scene: Transient" among them; a plain
    // copy's is transient.
    bool transient = false;
    Room()->FindAgentInfo(Symbol("Hat1"))->mAgentSceneProps.GetKeyValue(Symbol(Agent::kTransientKey), transient, true);
    EXPECT_TRUE(transient);
    transient = false;
    Room()->FindAgentInfo(Symbol("Copy"))->mAgentSceneProps.GetKeyValue(Symbol(Agent::kTransientKey), transient, true);
    EXPECT_TRUE(transient);
    // A copy named like an agent of the scene is that agent; what hangs from Tom is copied.
    ExpectCases({
        {"return AgentDuplicate('Tom', tom, true) == tom, AgentGetParent(tom), #AgentGetAttachments(tom)",
         {"true", "nil", "16"},
         {Plain("An agent named \"Tom\" already exists!")}},
    });
}

// A referenced agent's class sets may hold scene-level sets of other scenes: a copy is made
// from the first true class set instead.
TEST_F(ScriptAgentTest, ADeepCopyOfAReferencedAgentSkipsSceneLevelSets) {
    const Handle<PropertySet> sceneLevel =
        mpApplication->mpObjCache->AddCachedObject<PropertySet>("0other.prop", new PropertySet());
    sceneLevel.GetObject()->SetKeyValue<String>(Symbol("Name"), String("Other"), true);
    sceneLevel.GetObject()->mPropertyFlags.Set(Scene::kPropsAgentSceneSet);
    ASSERT_EQ(Run(kCreateTom + "jim = AgentCreate('Jim', 'a.prop')"), "");
    for (const char* name : {"Tom", "Jim"})
        Agent::FindAgent(Symbol(name))->GetSceneProperties().GetObject()->AddParent(sceneLevel, false);
    Agent::FindAgent(Symbol("Tom"))->mbReferenced = true;
    ExpectCases({
        {"return AgentGetProperty(AgentDuplicate(nil, tom, true), 'Name'), "
         "AgentGetProperty(AgentDuplicate(nil, jim, true), 'Name')",
         {"\"A\"", "\"Other\""},
         {}},
    });
}

TEST_F(ScriptAgentTest, AgentDestroyDeletesAtTheNextSceneStepAndCallsEachCallbackOnce) {
    ASSERT_EQ(Run(kCreateTom + R"(
        calls = {}
        local function OnDestroy(agent) calls[#calls + 1] = AgentGetName(agent) end
        AgentAddOnDestroyCallback(tom, OnDestroy)
        ThreadStart(function()
            AgentAddOnDestroyCallback("Tom", function(agent) calls[#calls + 1] = "second" end)
        end)
        AgentDestroy(tom)
        AgentDestroy("Tom"))"),
              "");
    ExpectCases({{"return AgentExists('Tom'), AgentIsValid(tom), #calls", {"true", "true", "0"}, {}}});
    Scene::UpdateAll();
    ExpectCases({
        {"return AgentExists('Tom'), AgentIsValid('Tom'), #calls, calls[1], calls[2]",
         {"false", "nil", "2", "\"Tom\"", "\"second\""},
         {}},
    });
    Scene::UpdateAll();
    ExpectCases({{"return #calls", {"2"}, {}}});
}

// Agents a script makes and destroys frame after frame leave nothing behind: no record of the
// script runtime, no table or reference in Lua, no cached runtime set, no handle record.
TEST_F(ScriptAgentTest, AgentsMadeAndDestroyedLeaveNoRecordsTablesOrSetsBehind) {
    ASSERT_EQ(Run(R"(
        made = 0
        function MakeAndDestroy(count)
            for i = 1, count do
                made = made + 1
                local agent = AgentCreate('Temp' .. made, 'a.prop')
                local props = agent.mProps
                AgentDestroy(agent)
            end
        end)"),
              "");
    struct Counts {
        int mLive;
        int mReleased;
        int mCached;
        int mRecords;
        bool operator==(const Counts&) const = default;
    };
    ObjCacheMgr* cache = mpApplication->mpObjCache.get();
    auto round = [&] {
        EXPECT_EQ(Run("MakeAndDestroy(200)"), "");
        Scene::UpdateAll();
        EXPECT_EQ(Run("collectgarbage() collectgarbage()"), "");
        cache->Purge();
        int records = 0;
        for (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord(); record != nullptr;
             record = HandleObjectInfo::GetNextRecord(record))
            ++records;
        return Counts{ScriptObject::GetLiveCount(), ScriptObject::GetReleasedCount(), cache->GetCachedObjectCount(),
                      records};
    };
    // The first round grows what is made once (the globals table, the string table).
    const Counts first = round();
    const std::size_t firstBytes = ScriptManager::GetLuaBytes();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(round(), first);
    }
    EXPECT_EQ(Eval("made"), "1000");
    // Each agent used to leave about 130 bytes in Lua: 100 KB over these rounds.
    EXPECT_LT(ScriptManager::GetLuaBytes(), firstBytes + 16 * 1024);
}

// An agent name up to 1024 bytes is taken; one byte more is refused with one line that gives its
// length, and nothing is made or renamed.
TEST_F(ScriptAgentTest, AgentNamesLongerThanTheLimitAreRefusedWithTheirLength) {
    ASSERT_EQ(Run(kCreateTom + "long = string.rep('n', 1024) longer = long .. 'n'"), "");
    auto refused = [](const char* function) {
        return Error(std::string("test:1: ") + function +
                     ": an agent name of 1025 bytes is longer than the 1024 allowed");
    };
    ExpectCases({
        {"return #AgentGetName(AgentCreate(long, 'a.prop'))", {"1024"}, {}},
        {"return AgentCreate(longer, 'a.prop'), AgentExists(longer)", {"nil", "false"}, {refused("AgentCreate")}},
        {"return AgentDuplicate(longer, tom), AgentExists(longer)", {"nil", "false"}, {refused("AgentDuplicate")}},
        {"AgentSetName(tom, longer) return AgentGetName(tom)", {"\"Tom\""}, {refused("AgentSetName")}},
        {"SceneAddAgent('room', longer, 'a.prop')", {}, {refused("SceneAddAgent")}},
    });
    EXPECT_EQ(Room()->FindAgentInfo(Symbol(std::string(1025, 'n').c_str())), nullptr);
}

TEST_F(ScriptAgentTest, AgentAddOnDestroyCallbackReportsANonFunctionAndKeepsIt) {
    ASSERT_EQ(Run(kCreateTom), "");
    ExpectCases({
        {"AgentAddOnDestroyCallback(tom, 'OnGone')", {}, {Error("Invalid Function")}},
        {"AgentAddOnDestroyCallback('Nobody', function() end)", {}, {}},
        {"AgentAddOnDestroyCallback(tom)", {}, {Error("Invalid Function")}},
    });
    EXPECT_EQ(Agent::FindAgent(Symbol("Tom"))->mOnDestroyCallbacks.GetCount(), 2);
}

TEST_F(ScriptAgentTest, LookupsAndNamesAnswerTheirDefaultsAndLines) {
    ASSERT_EQ(Run(kCreateTom), "");
    ExpectCases({
        {"return AgentExists('tom'), AgentExists('Nobody')", {"true", "false"}, {}},
        {"return AgentExists()", {"false"}, {Error("AgentExists: No agent name specified!")}},
        {"return AgentExists(nil)", {"false"}, {Error("AgentExists: No agent name specified!")}},
        {"return AgentFind('TOM') == tom", {"true"}, {}},
        {"return AgentFind()", {"nil"}, {Plain("Warning, AgentFind called with a null agent name")}},
        {"return AgentFind('Nobody')", {"nil"}, {Error("Unable to find an agent named \"Nobody\"")}},
        {"return AgentIsValid('Nobody'), AgentIsReferenced('Nobody'), AgentGetName('Nobody'), AgentGetScene()",
         {"nil", "nil", "\"\"", "nil"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)")}},
        {"return AgentIsReferenced(tom), type(AgentGetScene(tom))", {"false", "\"table\""}, {}},
        {"AgentSetName('Nobody', 'X')", {}, {Error("AgentSetName() -- agent is invalid or nil.")}},
        {"AgentSetName(tom, 'Jerry') return AgentExists('Tom'), AgentGetName(tom), AgentFind('Jerry') == tom",
         {"false", "\"Jerry\"", "true"},
         {}},
    });
}

TEST_F(ScriptAgentTest, AgentInsertMovesTheRecordBeforeTheOthers) {
    ASSERT_EQ(Run("AgentCreate('A1', 'a.prop') AgentCreate('A2', 'a.prop') AgentCreate('A3', 'a.prop')"), "");
    ExpectCases({
        {"AgentInsert('A3', 'A1')", {}, {}},
        {"AgentInsert('A2', 'Nobody') AgentInsert('Nobody', 'A2')", {}, {}},
    });
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"A3", "A1", "A2"}));
}

TEST_F(ScriptAgentTest, AgentRestorePicksPlacementOrVisibilityByMode) {
    ASSERT_EQ(Run(kCreateTom), "");
    const std::string move = "AgentSetPos(tom, {x=5, y=5, z=5}) ";
    Agent* tom = Agent::FindAgent(Symbol("Tom")).Get();
    for (const auto& [mode, placement, visibility] :
         std::vector<std::tuple<std::string, bool, bool>>{{"", true, true},
                                                          {", nil", true, true},
                                                          {", 0", true, false},
                                                          {", -3", true, false},
                                                          {", 1.9", true, false},
                                                          {", 2", false, true},
                                                          {", 3", false, true}}) {
        SCOPED_TRACE(mode);
        // No function of these hides an agent: the agent itself does.
        tom->Hide(true);
        ExpectCases({{move + "AgentRestore(tom" + mode + ") return V(AgentGetPos(tom))",
                      {placement ? "\"1.000,2.000,3.000\"" : "\"5.000,5.000,5.000\""},
                      {}}});
        EXPECT_EQ(tom->IsHidden(), !visibility);
    }
}

TEST_F(ScriptAgentTest, EveryStateHasTheAgentFunctions) {
    ASSERT_EQ(Run("AgentCreate = nil"), "");
    ScriptManager::Shutdown();
    Init();
    ASSERT_EQ(Run("function V(v) return v.x .. ',' .. v.y .. ',' .. v.z end"), "");
    ExpectCases({{kCreateTom + "return V(AgentGetWorldPos(tom))", {"\"1,2,3\""}, {}}});
}

} // namespace
