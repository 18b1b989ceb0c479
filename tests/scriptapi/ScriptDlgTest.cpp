// The Dialog 2.0 family: runs started by name or id and their callbacks, waits, stops and
// pauses, the choices a run offers, the node queries, and what every function does without a
// dialog manager.
#include "ScriptFunctionFixture.h"
#include "chore/Chore.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgFolder.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgLine.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgNodeWait.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstanceChoices.h"
#include "dlg/runtime/DlgNodeInstanceExchange.h"
#include "dlg/runtime/DlgRunServices.h"
#include "dlg/runtime/DlgScriptCallbacks.h"
#include "language/LanguageRes.h"
#include "script/ScriptHooks.h"

#include <string>
#include <vector>

namespace {

DlgObjID Id(std::uint64_t value) {
    return DlgObjID(Symbol::FromCRC(value));
}

// "t.dlog" in the object cache, with a dialog manager:
//   start(1) -> greeting(2, text) -> choices(5) -> hold(8, waits on input that never comes)
//   choice "a" (980, player input) -> answer(60, exchange) -> exit(9)
//   choice "b" (981, a long timer: offered, but no input) -> other(61, text, hidden) -> exit(9)
//   choice "twin" (982, player input) -> twin(62, text) -> exit(9): a node and a child of one name
//   talk(70) and quiet(71): exchanges off the chains, for the speaker queries
//   folders "main" (head 900 -> 1) and "side" twice (901 -> 70, 902 -> 71)
class ScriptDlgTest : public ScriptFunctionFixture {
protected:
    ScriptDlgTest() : mSavedHooks(GetScriptHooks()) {
        RegisterDlgDataTypes();
        SetDlg20SystemEnabled(true);
        DlgManager::Create();
        ScriptHooks hooks = GetScriptHooks();
        hooks.mpAddDlgInstanceCallback = &AddDlgInstanceEndCallback;
        hooks.mpRemoveDlgInstanceCallback = &RemoveDlgInstanceEndCallback;
        SetScriptHooks(hooks);
        GetDlgRunServices().mpExecuteScript = &RecordAndExecute;
        sExecuted.clear();
        BuildDialog();
        mpConsole->Clear();
    }
    ~ScriptDlgTest() override {
        DlgManager::Destroy();
        ResetDialogSystemVersion();
        ResetDlgRunServices();
        SetScriptHooks(mSavedHooks);
    }

    static DCArray<String> RecordAndExecute(const String& text) {
        sExecuted.emplace_back(text.c_str(), text.size());
        return ScriptManager::Execute(text);
    }

    template <class N> N* Add(Dlg& dlg, std::uint64_t id, const char* name, std::uint64_t next = 0) {
        auto* node = new N();
        node->mDlgObjID = Id(id);
        node->mName = Symbol(name);
        if (next != 0)
            node->mNext.mDlgObjID = Id(next);
        EXPECT_TRUE(dlg.AddNode(node));
        return node;
    }
    static void AddLine(Dlg& dlg, std::uint32_t id, const char* prefix, const char* text, std::uint32_t flags = 0) {
        LanguageRes& res = dlg.mLangDB.mLanguageResources[id];
        res.mID = id;
        LanguageResLocal* local = res.GetOrAddLocal(LocalizeInfo(), true);
        local->mPrefix = prefix;
        local->mText = text;
        res.mFlags.Set(flags);
    }
    static void AddExchangeLine(Dlg& dlg, DlgNodeExchange* exchange, std::uint32_t id, const char* prefix,
                                std::uint32_t flags) {
        AddLine(dlg, id, prefix, "line", flags);
        DlgLine* line = exchange->GetLineCollection().AddLine();
        line->mLangResProxy.mID = id;
        DlgNodeExchange::Entry entry;
        entry.mID = line->miUniqueID;
        entry.mType = DlgNodeExchange::Entry::eLine;
        exchange->mEntries.AppendElement(entry);
    }
    static DlgChoice* AddChoice(DlgNodeChoices* node, std::uint64_t id, const char* name, std::uint64_t chain) {
        auto* choice = new DlgChoice();
        choice->mDlgObjID = Id(id);
        choice->mName = Symbol(name);
        choice->mLink.mDlgObjID = Id(chain);
        node->mChoices.AddChild(choice);
        return choice;
    }
    static void AddFolder(Dlg& dlg, const char* name, std::uint64_t headID, const char* headName, std::uint64_t first) {
        auto* folder = new DlgFolder();
        folder->mDlgObjID = Id(headID + 1000);
        folder->mName = Symbol(name);
        auto* head = new DlgFolderChild();
        head->mDlgObjID = Id(headID);
        head->mName = Symbol(headName);
        head->mLink.mDlgObjID = Id(first);
        folder->AddChild(head);
        dlg.AddFolder(folder);
    }

    void BuildDialog() {
        auto* dlg = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
        dlg->mName = "t.dlog";
        Add<DlgNodeStart>(*dlg, 1, "start", 2);
        auto* greeting = Add<DlgNodeText>(*dlg, 2, "greeting", 5);
        AddLine(*dlg, 7001, "", "Hello [laughs] there");
        greeting->mLangResProxy.mID = 7001;
        greeting->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->SetKeyValue<int>(Symbol("mood"), 3, true);
        auto* choices = Add<DlgNodeChoices>(*dlg, 5, "choices", 8);
        AddChoice(choices, 980, "a", 60)->AddCondition(new DlgConditionInput());
        auto* timer = new DlgConditionTime();
        timer->mSeconds = 100000.0f;
        DlgChoice* b = AddChoice(choices, 981, "b", 61);
        b->AddCondition(timer);
        b->mVisCond.mScriptVisCond = "true";
        AddChoice(choices, 982, "twin", 62)->AddCondition(new DlgConditionInput());
        Add<DlgNodeWait>(*dlg, 8, "hold")->AddCondition(new DlgConditionInput());
        auto* answer = Add<DlgNodeExchange>(*dlg, 60, "answer", 9);
        auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
        chore->mLength = 10.0f;
        answer->mhChore = mpApplication->mpObjCache->AddCachedObject<Chore>(String("answer.chore"), chore);
        AddExchangeLine(*dlg, answer, 7002, "Bob", LanguageRes::eIsVoiced);
        dlg->mLangDB.mLanguageResources[7002].GetOrAddLocal(LocalizeInfo(), true)->mText = "{smiles} Fine. [beat]";
        Add<DlgNodeText>(*dlg, 61, "other", 9)->mVisCond.mScriptVisCond = "false";
        Add<DlgNodeText>(*dlg, 62, "twin", 9);
        Add<DlgNodeExit>(*dlg, 9, "exit");
        auto* talk = Add<DlgNodeExchange>(*dlg, 70, "talk");
        AddExchangeLine(*dlg, talk, 7010, "alice", LanguageRes::eIsVoiced);
        AddExchangeLine(*dlg, talk, 7011, "Bob", LanguageRes::eIsVoiced);
        AddExchangeLine(*dlg, talk, 7012, "Carl", LanguageRes::eIsVoiced | LanguageRes::eIsSilent);
        AddExchangeLine(*dlg, talk, 7013, "Dana", 0);
        AddExchangeLine(*dlg, talk, 7014, "Bob", LanguageRes::eIsVoiced);
        auto* quiet = Add<DlgNodeExchange>(*dlg, 71, "quiet");
        AddExchangeLine(*dlg, quiet, 7020, "Eve", LanguageRes::eIsSilent | LanguageRes::eIsVoiced);
        AddExchangeLine(*dlg, quiet, 7021, "Eve", 0);
        AddFolder(*dlg, "main", 900, "main head", 1);
        AddFolder(*dlg, "side", 901, "side head", 70);
        AddFolder(*dlg, "side", 902, "side head 2", 71);
        dlg->RebuildTables();
        mhDlg = mpApplication->mpObjCache->AddCachedObject<Dlg>(String("t.dlog"), dlg);
    }

    // The dialog manager's pass, then the script threads' step.
    static void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            GetDlgManager()->PeriodicCall();
            ScriptManager::Update(0.0f);
        }
    }

    static ConsoleLine Plain(const std::string& text) { return {0, "", text}; }

    ScriptHooks mSavedHooks;
    Handle<Dlg> mhDlg;
    static inline std::vector<std::string> sExecuted;
};

TEST_F(ScriptDlgTest, RunFindsNodesBeforeChildrenByNameOrIdAndNothingElse) {
    // A node and a child share "twin": the run starts at the node, a text whose chain has no choices.
    ExpectCases({
        {"function OnNode(d, n) begun = n end DlgSetCallbackNodeBegin('OnNode', 'text') return DlgRun('t', 'twin')",
         {"1"},
         {}},
    });
    Frame();
    ExpectCases({
        {"return begun", {"\"dlg_id: 62\""}, {}},
        {"return DlgRun('t', 'dlg_id: 2') ~= -1, DlgRun('t', 'dlg_id: dlg_id: 1') ~= -1", {"true", "true"}, {}},
        // A child starts the run at its chain's first node.
        {"return DlgRun('t', 'dlg_id: 980') ~= -1, DlgRun('t', 'a') ~= -1", {"true", "true"}, {}},
        {"return DlgRun('t', 'dlg_id: '), DlgRun('t', 'dlg_id: 0'), DlgRun('t', 'dlg_id: 12345')",
         {"-1", "-1", "-1"},
         {}},
        {"return DlgRun('t', 'nobody'), DlgRun('t', {}), DlgRun('t'), DlgRun('missing', 'start')",
         {"-1", "-1", "-1", "-1"},
         {}},
    });
}

TEST_F(ScriptDlgTest, RunAnswersTheIdTheBeginCallbackReceivedDuringTheCall) {
    ExpectCases({
        {"function OnBegin(id) began = id end DlgAddCallbackDialogBegin('OnBegin') "
         "local id = DlgRun('t', 'start') return id, began, DlgIsRunning(id)",
         {"1", "1", "true"},
         {}},
        {"return DlgRun('t', 'start') == began, began", {"true", "2"}, {}},
    });
}

TEST_F(ScriptDlgTest, NodeCallbacksRunAsCommandsWithTheDlgNameQuoted) {
    // The acceptance example: a one-node dialog "x.dlog" whose start node has id 123.
    auto* x = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
    Add<DlgNodeStart>(*x, 123, "only");
    x->RebuildTables();
    mpApplication->mpObjCache->AddCachedObject<Dlg>(String("x.dlog"), x);
    // A name read from data that would end the string were it not quoted.
    auto* odd = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
    Add<DlgNodeStart>(*odd, 124, "only");
    odd->RebuildTables();
    mpApplication->mpObjCache->AddCachedObject<Dlg>(String("q\"); boom() --\n.dlog"), odd);

    Returns("function f(d, n, i, c) got = {d, n, i, c} end function boom() boomed = true end "
            "DlgSetCallbackNodeBegin('f', 'start')");
    EXPECT_EQ(Returns("return DlgRun('x', 'only')"), std::vector<std::string>{"1"});
    Frame();
    EXPECT_EQ(sExecuted, std::vector<std::string>{"f(\"x.dlog\", \"dlg_id: 123\", 1, 0);"});
    EXPECT_EQ(Returns("return got[1], got[2], got[3], got[4]"),
              (std::vector<std::string>{"\"x.dlog\"", "\"dlg_id: 123\"", "1", "0"}));

    sExecuted.clear();
    Returns("DlgRun('q\"); boom() --\\n.dlog', 'only')");
    Frame();
    ASSERT_EQ(sExecuted.size(), 1u);
    EXPECT_EQ(Returns("return got[1], boomed"), (std::vector<std::string>{"\"q\"); boom() --\n.dlog\"", "nil"}));
    EXPECT_EQ(mpConsole->LinesOn("ScriptError"), std::vector<ConsoleLine>{});
}

TEST_F(ScriptDlgTest, NodeCallbackTypesAreReadWithoutCaseAndAllStandsForEveryType) {
    const DlgScriptCallbacks& callbacks = DlgScriptCallbacks::Get();
    ExpectCases({
        {"DlgSetCallbackNodeBegin('OnExchange', 'EXCHANGE') DlgSetCallbackNodeEnd('OnAny', 'All') "
         "DlgSetCallbackNodeBegin('OnNotes', 'notes') DlgSetCallbackNodeBegin('OnWho', 'nothing')",
         {},
         {}},
    });
    EXPECT_EQ(callbacks.mNodeBegin.size(), 1u);
    EXPECT_EQ(callbacks.mNodeBegin.count(4), 1u);
    EXPECT_EQ(callbacks.mNodeBegin.at(4), String("OnExchange"));
    EXPECT_EQ(callbacks.mNodeEnd.size(), 1u);
    EXPECT_EQ(callbacks.mNodeEnd.at(DlgScriptCallbacks::kAllNodeTypes), String("OnAny"));
    Returns("DlgSetCallbackNodeBegin('Later', 'exchange')");
    EXPECT_EQ(callbacks.mNodeBegin.at(4), String("Later"));
}

TEST_F(ScriptDlgTest, WaitsEndWithTheRunAndStopWakesWaitersUnlessExactlyTwoArgumentsSayNot) {
    ExpectCases({
        {"ThreadStart(function() DlgRunAndWait('t', 'nobody') none = true end) return none", {"true"}, {}},
        {"ThreadStart(function() DlgWait(77) quick = true end) return quick", {"true"}, {}},
        {"r1 = DlgRun('t', 'start') ThreadStart(function() DlgWait(r1) w1 = true end) "
         "DlgStop(r1, false) return DlgIsRunning(r1), w1",
         {"false", "nil"},
         {}},
        {"r2 = DlgRun('t', 'start') ThreadStart(function() DlgWait(r2) w2 = true end) "
         "DlgStop(r2) return DlgIsRunning(r2), w2",
         {"false", "true"},
         {}},
        {"r3 = DlgRun('t', 'start') ThreadStart(function() DlgWait(r3) w3 = true end) "
         "DlgStop(r3, false, 1) return w3",
         {"true"},
         {}},
        // The wait ends when the run finishes on its own: it takes "twin" to its exit.
        {"ThreadStart(function() ran = {DlgRunAndWait('t', 'twin')} woke = true end) return woke", {"nil"}, {}},
    });
    Frame(3);
    ExpectCases({{"return woke, #ran", {"true", "0"}, {}}});
}

TEST_F(ScriptDlgTest, PausedRunsStandStillUntilResumed) {
    const int id = std::stoi(Returns("return DlgRun('t', 'start')").at(0));
    Returns("DlgPause(" + std::to_string(id) + ")");
    const Ptr<DlgInstance> instance = GetDlgManager()->FindDlgInstance(id);
    ASSERT_TRUE(instance);
    bool paused = false;
    instance->GetTransientProperties()->GetKeyValue<bool>(Symbol("is_paused"), paused, true);
    EXPECT_TRUE(paused);
    Frame(2);
    ExpectCases({{"return #DlgGetChoices(1)", {"0"}, {}}});
    Returns("DlgResume(1)");
    Frame();
    Returns("DlgResume(1)");
    Frame();
    ExpectCases({{"return #DlgGetChoices(1)", {"2"}, {}}});
}

TEST_F(ScriptDlgTest, ChoicesAreNumberedWithoutGapsAndCarryTheirIdsCleanLineAndDlg) {
    ExpectCases({
        {"function OnChoices(id) offered = id end DlgAddCallbackChoicesAvailable('OnChoices') "
         "DlgAddCallbackChoicesChanged('OnChoices') return DlgRun('t', 'start'), #DlgGetChoices(1)",
         {"1", "0"},
         {}},
    });
    EXPECT_EQ(DlgScriptCallbacks::Get().mChoicesChanged.GetCount(), 1);
    Frame();
    lua_register(ScriptManager::GetState(), "SetPresentation", [](lua_State*) {
        DlgChoiceArray offers;
        DlgNodeInstanceChoices::GetActiveChoices(GetDlgManager()->FindDlgInstance(1).Get(), offers);
        for (int i = 0; i < offers.GetSize(); ++i) {
            if (offers[i]->mChoiceID != Id(982))
                continue;
            PropertySet& props = offers[i]->mPresentationProps;
            props.SetKeyValue<String>(Symbol("Choice Display Text"), String("Light it"), true);
            props.SetKeyValue<int>(Symbol("Choice Icon"), 7, true);
            props.SetKeyValue<int>(Symbol("Other"), 1, true);
        }
        return 0;
    });
    ExpectCases({
        // "b" waits on a timer, not on input: it is offered but not listed.
        {"c = DlgGetChoices(1) return offered, #c, c[1]['Choice Object ID'], c[2]['Choice Object ID'], "
         "type(c[1]['Choice ID']), c[1]['Choice ID'] ~= c[2]['Choice ID'], type(c[1].Dlog)",
         {"1", "2", "\"dlg_id: 980\"", "\"dlg_id: 982\"", "\"number\"", "true", "\"table\""},
         {}},
        {"return c[1]['First Line'], c[1]['Choice Display Text'], c[1]['Choice Icon']",
         {"\"Fine.\"", "nil", "nil"},
         {}},
        // Presentation values the choice holds itself come along; other keys do not.
        {"SetPresentation() c = DlgGetChoices(1) return c[2]['Choice Display Text'], c[2]['Choice Icon'], "
         "c[2]['Other'], c[1]['Choice Display Text']",
         {"\"Light it\"", "7", "nil", "nil"},
         {}},
        // The entry's Dlg is the dialog's own engine object: it runs like its name.
        {"return DlgRun(c[1].Dlog, 'start') ~= -1", {"true"}, {}},
        {"return #DlgGetChoices(99), #DlgGetChoices()", {"0", "0"}, {}},
    });
}

TEST_F(ScriptDlgTest, SelectingAChoiceTakesItAndAnUnknownOneWritesTheWarning) {
    Returns("DlgRun('t', 'start')");
    Frame();
    ExpectCases({
        {"DlgSelectChoice(7, 3)",
         {},
         {Plain("Warning, DlgSelectChoice( instance id: 7, choice id: 3 ) called, and instance and/or choice not "
                "found")}},
        {"DlgSelectChoice(1, -5)",
         {},
         {Plain("Warning, DlgSelectChoice( instance id: 1, choice id: -5 ) called, and instance and/or choice not "
                "found")}},
        // Waiting at the hold node: no controller.
        {"return DlgIsRunning(1), #DlgGetChoices(1), DlgGetCurPlaybackController(1)", {"true", "2", "nil"}, {}},
        {"DlgSelectChoice(1, DlgGetChoices(1)[1]['Choice ID'])", {}, {}},
    });
    Frame();
    // The choice's exchange plays its chore; the run ends with it.
    ExpectCases({
        {"local c = DlgGetCurPlaybackController(1) return type(c), ControllerGetLength(c), #DlgGetChoices(1)",
         {"\"table\"", "10", "0"},
         {}},
        {"ControllerKill(DlgGetCurPlaybackController(1))", {}, {}},
    });
    Frame(3);
    ExpectCases({{"return DlgIsRunning(1), DlgGetCurPlaybackController(1)", {"false", "nil"}, {}}});
}

TEST_F(ScriptDlgTest, TheExchangeRemapIsReplacedByPairsAndEmptiedByAnOddCount) {
    const auto remap = [] {
        std::string text;
        for (const auto& [from, to] : GetExchangeChoreAgentRemap())
            text += std::string(from.c_str()) + ">" + to.c_str() + ";";
        return text;
    };
    Returns("DlgSetExchangeChoreAgentRemap('Bob', 'Tom', 'Ann', 'Sue', 'Bob', 'Max')");
    EXPECT_EQ(remap(), "Ann>Sue;Bob>Max;");
    Returns("DlgSetExchangeChoreAgentRemap('Eve', 'Kim')");
    EXPECT_EQ(remap(), "Eve>Kim;");
    Returns("DlgSetExchangeChoreAgentRemap('Eve', 'Kim', 'Zed')");
    EXPECT_EQ(remap(), "");
    Returns("DlgSetExchangeChoreAgentRemap('Eve', 'Kim')");
    EXPECT_EQ(Returns("return DlgClearExchangeChoreAgentRemap(1)"), std::vector<std::string>{"1"});
    EXPECT_EQ(remap(), "");
}

TEST_F(ScriptDlgTest, ChoiceLeadsToUnplayedNodeSearchesBehindTheOfferedChoice) {
    Returns("DlgRun('t', 'start')");
    Frame();
    Returns("c = DlgGetChoices(1)");
    ExpectCases({
        {"return DlgChoiceLeadsToUnplayedNode('exit', 1, c[2]['Choice ID'], 0)", {"true"}, {}},
        {"return DlgChoiceLeadsToUnplayedNode('jump', 1, c[2]['Choice ID'], 0)", {"false"}, {}},
        {"return DlgChoiceLeadsToUnplayedNode('bogus', 1, c[2]['Choice ID'], 0), "
         "DlgChoiceLeadsToUnplayedNode('exit', 1, c[2]['Choice ID'], -0.6)",
         {"false", "false"},
         {}},
        // -0.4 rounds to 0: the search runs.
        {"return DlgChoiceLeadsToUnplayedNode('exit', 1, c[2]['Choice ID'], -0.4)", {"true"}, {}},
        {"return DlgChoiceLeadsToUnplayedNode('exit', 1, 424242, 0)",
         {"false"},
         {Plain("Warning, DlgChoiceLeadsToNewNode called, and instance and/or choice not found")}},
    });
}

TEST_F(ScriptDlgTest, TheEndCallbackAndRemovalFollowAStop) {
    ExpectCases({
        {"function OnEnd(id) ended = id end DlgAddCallbackDialogEnd('OnEnd') local id = DlgRun('t', 'start') "
         "DlgStop(id) return ended, DlgIsRunning(id)",
         {"1", "false"},
         {}},
        // Stopping after the current node: the run ends at its next pass.
        {"local id = DlgRun('t', 'start') DlgStopAfterNodeCompletes(id) return DlgIsRunning(id)", {"true"}, {}},
    });
    Frame(2);
    ExpectCases({{"return ended, DlgIsRunning(2)", {"2", "false"}, {}}});
}

TEST_F(ScriptDlgTest, SwitchesAndSettingsReachTheDialogSystem) {
    ExpectCases({
        {"return DlgIs20SystemEnabled()", {"true"}, {}},
        {"DlgEnable20System()", {}, {}},
        // Functions that read no argument hand their caller's arguments back.
        {"return DlgSetBehaviorAllowEndlessLangAliasChain('x', 2)", {"\"x\"", "2"}, {}},
        {"return DlgSetTrace(5)", {"5"}, {}},
        {"DlgSetScriptNodeBlockingDefault(true)", {}, {}},
    });
    EXPECT_TRUE(GetDlgManager()->mBehaviorFlags.Test(DlgManager::eAllowEndlessLangAliasChain));
    EXPECT_TRUE(GetScriptNodeBlockingDefault());
    Returns("DlgSetScriptNodeBlockingDefault()");
    EXPECT_FALSE(GetScriptNodeBlockingDefault());
}

TEST_F(ScriptDlgTest, QueriesOfVisibilityPropertiesTextsAndNextNodes) {
    ExpectCases({
        {"return DlgIsObjVisible('t', 'greeting'), DlgIsObjVisible('t', 'other'), DlgIsObjVisible('t', 'b')",
         {"true", "false", "true"},
         {}},
        // A folder's child has no node to belong to.
        {"return DlgIsObjVisible('t', 'main head'), DlgIsObjVisible('t', 'nobody')", {"false", "false"}, {}},
        {"return DlgGetObjUserPropsValue('t', 'greeting', 'mood'), DlgGetObjUserPropsValue('t', 'greeting', 'x'), "
         "DlgGetObjUserPropsValue('t', 'start', 'mood')",
         {"3", "nil", "nil"},
         {}},
        {"return DlgGetTextNodeText('t', 'greeting'), DlgGetTextNodeText('t', 'talk'), DlgGetTextNodeText('t', 'a')",
         {"\"Hello [laughs] there\"", "\"\"", "\"\""},
         {}},
        {"local n = DlgNodeGetNextNode('t', 'greeting') return n['Node ID'], type(n.Dlog)",
         {"\"dlg_id: 5\"", "\"table\""},
         {}},
        {"return DlgNodeGetNextNode('t', 'exit'), DlgNodeGetNextNode('t', 'a'), DlgNodeGetNextNode('gone', 'start')",
         {"nil", "nil", "nil"},
         {}},
        {"return DlgAddNode('t', 'a', 'b', 'c'), DlgTextNodeSetText('t', 'greeting', 'changed'), "
         "DlgGetTextNodeText('t', 'greeting')",
         {"nil", "nil", "\"Hello [laughs] there\""},
         {}},
    });
}

TEST_F(ScriptDlgTest, SpeakersAreVoicedLinesInOrderAndNamesAreEveryPrefixSortedByByte) {
    ExpectCases({
        {"return table.concat(DlgGetExchangeNodeSpeakers('t', 'talk'), ',')", {"\"alice,Bob,Bob\""}, {}},
        {"return table.concat(DlgGetExchangeNodeSpeakerNames('t', 'talk'), ',')", {"\"Bob,Carl,Dana,alice\""}, {}},
        {"return DlgGetExchangeNodeSpeakers('t', 'quiet'), table.concat(DlgGetExchangeNodeSpeakerNames('t', "
         "'quiet'), ',')",
         {"nil", "\"Eve\""},
         {}},
        // Not an exchange: no value at all, and an empty list of names.
        {"return select('#', DlgGetExchangeNodeSpeakers('t', 'greeting')), #DlgGetExchangeNodeSpeakerNames('t', "
         "'greeting')",
         {"0", "0"},
         {}},
    });
}

TEST_F(ScriptDlgTest, ChainHeadsComeFromEveryFolderOrTheNamedOnes) {
    ExpectCases({
        {"return table.concat(DlgGetChainHeadNodes('t'), ','), table.concat(DlgGetChainHeadNodes('t', ''), ',')",
         {"\"dlg_id: 1,dlg_id: 70,dlg_id: 71\"", "\"dlg_id: 1,dlg_id: 70,dlg_id: 71\""},
         {}},
        {"return table.concat(DlgGetChainHeadNodes('t', 'SIDE'), ','), #DlgGetChainHeadNodes('t', 'none')",
         {"\"dlg_id: 70,dlg_id: 71\"", "0"},
         {}},
        {"return select('#', DlgGetChainHeadNodes('missing'))", {"0"}, {}},
    });
}

TEST_F(ScriptDlgTest, EvaluationsFindCollectAndCountOnlyWhenAsked) {
    ExpectCases({
        {"local n = DlgEvaluateToNode('t', 'start', 'choices', false) return n['Node ID'], type(n.Dlog)",
         {"\"dlg_id: 5\"", "\"table\""},
         {}},
        {"return DlgEvaluateToNode('t', 'start', 'exit', false), DlgEvaluateToNode('t', 'start', 'nothing', false)",
         {"nil", "nil"},
         {}},
        // From a choice: into its chain.
        {"return DlgEvaluateToNode('t', 'twin', 'text', false)['Node ID'], "
         "DlgEvaluateToNode('t', 'dlg_id: 982', 'exit', false)['Node ID']",
         {"\"dlg_id: 62\"", "\"dlg_id: 9\""},
         {}},
        {"local all = DlgCollectNodesOfType('t', 'start', 'TEXT', false) return #all, all[1]['Node ID']",
         {"1", "\"dlg_id: 2\""},
         {}},
        {"return DlgCollectNodesOfType('t', 'start', 'jump', false), DlgCollectNodesOfType('t', 'start', 'x', false)",
         {"nil", "nil"},
         {}},
        // Nothing played yet: the greeting is unplayed; an evaluation that does not count leaves it so.
        {"return DlgObjectLeadsToUnplayedNode('text', 't', 'start', 0)", {"true"}, {}},
        {"DlgEvaluateToNode('t', 'start', 'wait', false) return DlgObjectLeadsToUnplayedNode('text', 't', 'start', 0)",
         {"true"},
         {}},
        {"DlgEvaluateToNode('t', 'start', 'wait', true) return DlgObjectLeadsToUnplayedNode('text', 't', 'start', 0)",
         {"false"},
         {}},
        // One level of choices further on, the texts behind them have not been played.
        {"return DlgObjectLeadsToUnplayedNode('text', 't', 'start', 1), "
         "DlgObjectLeadsToUnplayedNode('text', 't', 'start', -1), "
         "DlgObjectLeadsToUnplayedNode('bogus', 't', 'start', 1)",
         {"true", "false", "false"},
         {}},
    });
}

TEST_F(ScriptDlgTest, WithoutADialogManagerEveryFunctionDoesNothingAndAnswersItsDefault) {
    DlgManager::Destroy();
    ExpectCases({
        {"return DlgRun('t', 'start'), DlgIsRunning(1), #DlgGetChoices(1), DlgGetCurPlaybackController(1)",
         {"-1", "false", "0", "nil"},
         {}},
        {"DlgSelectChoice(7, 3) DlgStop(1) DlgStopAfterNodeCompletes(1) DlgPause(1) DlgResume(1) "
         "DlgAddCallbackDialogBegin('x') DlgSetCallbackNodeBegin('x', 'all') DlgSetExchangeChoreAgentRemap('a', 'b') "
         "DlgClearExchangeChoreAgentRemap() return DlgChoiceLeadsToUnplayedNode('text', 1, 1, 0)",
         {"false"},
         {}},
        {"return select('#', DlgRunAndWait('t', 'start')), select('#', DlgWait(1))", {"0", "0"}, {}},
        {"return DlgIsObjVisible('t', 'greeting'), DlgGetObjUserPropsValue('t', 'greeting', 'mood'), "
         "DlgObjectLeadsToUnplayedNode('text', 't', 'start', 0), DlgEvaluateToNode('t', 'start', 'text', false), "
         "DlgCollectNodesOfType('t', 'start', 'text', false), DlgGetTextNodeText('t', 'greeting'), "
         "DlgNodeGetNextNode('t', 'greeting'), #DlgGetExchangeNodeSpeakerNames('t', 'talk')",
         {"false", "nil", "false", "nil", "nil", "\"\"", "nil", "0"},
         {}},
        {"return select('#', DlgGetExchangeNodeSpeakers('t', 'talk')), select('#', DlgGetChainHeadNodes('t'))",
         {"0", "0"},
         {}},
    });
    EXPECT_EQ(DlgScriptCallbacks::Get().mDialogBegin.GetCount(), 0);
    EXPECT_TRUE(DlgScriptCallbacks::Get().mNodeBegin.empty());
}

TEST_F(ScriptDlgTest, EveryFunctionOfTheFamilyIsAGlobalOfEveryNewState) {
    const char* const kNames[] = {"DlgSetTrace",
                                  "DlgEnable20System",
                                  "DlgIs20SystemEnabled",
                                  "DlgSetScriptNodeBlockingDefault",
                                  "DlgSetBehaviorAllowEndlessLangAliasChain",
                                  "DlgRun",
                                  "DlgRunAndWait",
                                  "DlgWait",
                                  "DlgIsRunning",
                                  "DlgStop",
                                  "DlgStopAfterNodeCompletes",
                                  "DlgPause",
                                  "DlgResume",
                                  "DlgGetCurPlaybackController",
                                  "DlgGetChoices",
                                  "DlgSelectChoice",
                                  "DlgChoiceLeadsToUnplayedNode",
                                  "DlgAddCallbackChoicesAvailable",
                                  "DlgAddCallbackChoicesChanged",
                                  "DlgAddCallbackDialogBegin",
                                  "DlgAddCallbackDialogEnd",
                                  "DlgSetCallbackNodeBegin",
                                  "DlgSetCallbackNodeEnd",
                                  "DlgSetExchangeChoreAgentRemap",
                                  "DlgClearExchangeChoreAgentRemap",
                                  "DlgIsObjVisible",
                                  "DlgGetObjUserPropsValue",
                                  "DlgObjectLeadsToUnplayedNode",
                                  "DlgEvaluateToNode",
                                  "DlgCollectNodesOfType",
                                  "DlgGetTextNodeText",
                                  "DlgGetExchangeNodeSpeakers",
                                  "DlgGetExchangeNodeSpeakerNames",
                                  "DlgNodeGetNextNode",
                                  "DlgGetChainHeadNodes",
                                  "DlgAddNode",
                                  "DlgTextNodeSetText"};
    EXPECT_EQ(std::size(kNames), 37u);
    for (int state = 0; state < 2; ++state) {
        for (const char* name : kNames)
            EXPECT_EQ(Returns(std::string("return type(") + name + ")"), std::vector<std::string>{"\"function\""})
                << name;
        Returns("DlgRun = nil");
        ScriptManager::Shutdown();
        Init();
    }
}

} // namespace
