// The classic dialog family: runs queued by name and started by the dialog manager's next
// update, their choices, stopping and continuing them, and the manager's switches.
#include "ScriptFunctionFixture.h"
#include "chore/Chore.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogManagerState.h"
#include "dialog/DialogResource.h"
#include "dialog/DialogText.h"
#include "language/DialogUI.h"
#include "services/Note.h"

#include <string>
#include <vector>

namespace {

// "res.dlg" in the object cache: the dialog "d" whose start branch offers the items "i1" to
// "i3" and has a second branch "b2", the solo item "s", and "both", a dialog and a solo item.
class ScriptDialogTest : public ScriptFunctionFixture {
protected:
    ScriptDialogTest() {
        RegisterDialogTypes();
        CreateDialogDefaultProps();
        DialogManagerState::Get().Initialize();
        InstallDialogHooks();
        DialogManager::SetNextInstanceID(1);
        auto* resource = static_cast<DialogResource*>(GetMetaClassDescription<DialogResource>()->New());
        resource->mName = "res.dlg";
        mhResource = mpApplication->mpObjCache->AddCachedObject<DialogResource>(String("res.dlg"), resource);
        DialogDialog* dialog = nullptr;
        resource->NewDialog(String("d"), &dialog);
        DialogBranch* start = dialog->GetStartBranch().Get();
        std::uint32_t uid = 1;
        for (const char* name : {"i1", "i2", "i3"}) {
            Ptr<DialogItem> item = start->AddNewItem();
            item->mName = name;
            item->mUID = uid++;
        }
        dialog->AddBranch()->mName = "b2";
        DialogItem* solo = nullptr;
        resource->NewSoloItem(String("s"), &solo);
        solo->mUID = 10;
        resource->NewDialog(String("both"));
        resource->NewSoloItem(String("both"));
        mpConsole->Clear();
    }
    ~ScriptDialogTest() override {
        DialogManager::Reset();
        DialogManagerState& state = DialogManagerState::Get();
        state.ClearRuntimeState();
        state.ResetBehaviorFlags();
        state.SetExchangeRepeatedCallback(String());
        DialogItem::SetPlayableTest(nullptr);
    }

    static ConsoleLine DialogLine(const std::string& text) { return {0, "Dialog System", text}; }
    // What the cache writes the first time a missing resource is asked for.
    static std::vector<ConsoleLine> NotLoaded(const std::string& file) {
        return {{0, "", "MetaStream::Open: Unable to open \"" + file + "\"."}, {1, "Cache", "Failed to load: " + file}};
    }
    // The text records' database is not in the fixture; texts come from the records' own copies.
    static ConsoleLine NoLanguageDatabase() {
        return {0, "", "Error in LanguageResourceProxy::RefreshFromDB(), cannot open game language database"};
    }

    // The dialog manager's step, then the script threads' (woken waiters and callbacks run).
    static void Frame() {
        DialogManager::Update();
        ScriptManager::Update(0.0f);
    }

    DialogResource& Resource() { return *mhResource.GetObject(); }

    Handle<Chore> CacheChore(const char* name) {
        auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
        chore->mName = name;
        return mpApplication->mpObjCache->AddCachedObject<Chore>(String(name), chore);
    }

    Handle<DialogResource> mhResource;
};

TEST_F(ScriptDialogTest, RunsAreRefusedByNameAndAQueuedRunIsSeenAtOnceButStartsAtTheNextUpdate) {
    ExpectCases({
        {"return DialogGetCurrentID()", {"nil"}, {}},
        {"return DialogRun('res.dlg', 'both')",
         {"-1"},
         {DialogLine("Error: Dialog resource \"res.dlg\" has both a dialog and solo item with name \"both\"")}},
        {"return DialogRun('res', 'nobody')",
         {"-1"},
         {DialogLine("Error: Dialog resource \"res.dlg\" has neither a dialog nor solo item with name \"nobody\"")}},
        {"return DialogRun(nil, 'd')", {"-1"}, {DialogLine("Invalid handle to DialogResource")}},
        {"id = DialogRun('res.dlg', 'D') return id, DialogIsRunning(id), DialogIsRunning(), DialogGetCurrentID()",
         {"1", "true", "true", "nil"},
         {}},
    });
    DialogManager::Update();
    ExpectCases({
        {"return DialogGetCurrentID(), DialogGetInstanceActiveDlgName(1), DialogGetInstanceActiveDlgName(5)",
         {"1", "\"D\"", "\"\""},
         {}},
        // A second dialog stops the current one at once.
        {"return DialogRun('res.dlg', 'd'), DialogGetCurrentID()", {"2", "1"}, {}},
    });
    DialogManager::Update();
    ExpectCases({{"return DialogGetCurrentID(), DialogIsRunning(1)", {"2", "false"}, {}}});
}

TEST_F(ScriptDialogTest, ChoicesAreNumberedFromOneAndCheckedAgainstTheirCount) {
    Returns("id = DialogRun('res.dlg', 'd')");
    DialogManager::Update();
    ExpectCases({
        {"return DialogGetNumChoices(id), DialogGetNumChoices(99)", {"3", "-1"}, {}},
        {"return DialogGetChoiceName(id, 1), DialogGetChoiceName(id, 3), DialogGetChoiceName(id, 4)",
         {"\"i1\"", "\"i3\"", "\"\""},
         {}},
        {"return DialogGetChoiceUserdata(id, 0)", {"nil"}, {}},
        {"return DialogSelectChoice(id, 0), DialogSelectChoice(id, 4), DialogSelectChoice(99, 1)",
         {"false", "false", "false"},
         {}},
        {"return DialogSelectChoice(id, 3), DialogLineIsRunning(), DialogItemExitsDialog(id)",
         {"true", "true", "false"},
         {}},
        {"return DialogItemExitsDialog(99), DialogExchangeExitsDialog(id)", {"nil", "nil"}, {}},
    });
}

TEST_F(ScriptDialogTest, StopContinueAndJumpAnswerForTheRunsTheyFind) {
    Returns("id = DialogRun('res.dlg', 'd') solo = DialogRun('res.dlg', 's')");
    ExpectCases({
        {"return DialogIsSoloItemRunning(solo), DialogIsSoloItemRunning(id), DialogIsSoloItemCutscene(solo)",
         {"true", "false", "false"},
         {}},
        {"return DialogContinue(solo, 'd'), DialogStop(solo), DialogStop(solo), DialogStop(99)",
         {"false", "true", "false", "false"},
         {}},
    });
    DialogManager::Update();
    ExpectCases({
        {"return DialogIsRunning(solo), DialogJumpToBranch(nil, ''), DialogJumpToBranch(99, 'b2')",
         {"false", "false", "false"},
         {}},
        {"return DialogJumpToBranch(nil, 'b2')", {"true"}, {}},
        {"return DialogContinue(id, 'd')", {"true"}, {DialogLine("trying to run dialog twice")}},
    });
    DialogManager::Update();
    ExpectCases({
        {"DialogStopAll() return DialogIsRunning(id)", {"true"}, {}},
    });
    DialogManager::Update();
    ExpectCases({{"return DialogIsRunning()", {"false"}, {}}});
}

TEST_F(ScriptDialogTest, SwitchesRemapAndCallbackNameReachTheManager) {
    DialogManagerState& state = DialogManagerState::Get();
    ExpectCases({
        {"return DialogSetBCEnterItemBehavior(1, 'x')", {"1", "\"x\""}, {}},
        {"DialogSetBCItemExecuteBehavior() DialogSetBGChoreBehaviorVersion2() "
         "DialogSetAllowDispTextForEmptyExchangesBehavior()",
         {},
         {}},
        {"return DialogClearRuntimeState(4, 5)", {"4", "5"}, {}},
        {"return DialogSanityCheck(4)", {}, {}},
        {"DialogSetChoreAgentRemap('talker', 'Boy', 'listener', 'Girl')", {}, {}},
    });
    EXPECT_EQ(state.GetBehaviorFlags(), 0xFu);
    EXPECT_EQ(state.GetChoreAgentRemap().size(), 2u);
    Returns("DialogSetChoreAgentRemap('talker', 'Boy', 'odd')");
    EXPECT_TRUE(state.GetChoreAgentRemap().empty());
    Returns("DialogSetExchangeRepeatedCallback('Again')");
    EXPECT_EQ(state.GetExchangeRepeatedCallback(), "Again");
    Returns("DialogSetExchangeRepeatedCallback('')");
    EXPECT_TRUE(state.GetExchangeRepeatedCallback().empty());
}

TEST_F(ScriptDialogTest, ARunDisplacedBeforeTheUpdateIsStoppedItsWaiterWokenAndItNeverStarts) {
    Returns("t = ThreadStart(function() DialogRunAndWait('res.dlg', 'd') woke = true end)");
    ExpectCases({
        {"return DialogIsRunning(1), woke", {"true", "nil"}, {}},
        {"return DialogRun('res.dlg', 'd'), DialogIsRunning(1)", {"2", "false"}, {}},
    });
    Frame();
    ExpectCases({{"return woke, DialogGetCurrentID(), DialogIsRunning(1)", {"true", "2", "false"}, {}}});
}

TEST_F(ScriptDialogTest, WaitsReturnAtOnceForUnknownRunsAndOutsideThreads) {
    ExpectCases({
        {"ThreadStart(function() DialogWait(77) quick = true end) return quick", {"true"}, {}},
        {"ThreadStart(function() DialogContinueAndWait(77, 'd') cont = true end) return cont", {"true"}, {}},
        {"return DialogWait(77)", {}, {}},
        {"return DialogRunAndWait('res.dlg', 'nobody')",
         {},
         {DialogLine("Error: Dialog resource \"res.dlg\" has neither a dialog nor solo item with name \"nobody\"")}},
    });
    Returns("ThreadStart(function() DialogWait(DialogRun('res.dlg', 's')) solo = true end)");
    ExpectCases({{"return solo, DialogIsSoloItemRunning(1)", {"nil", "true"}, {}}});
    Returns("DialogStop(1)");
    Frame();
    ExpectCases({{"return solo", {"true"}, {}}});
}

TEST_F(ScriptDialogTest, OnlyTheLastItemBeginCallbackHearsARunsItems) {
    Returns("heard = '' function f(id) heard = heard .. 'f' .. id end function g(id) heard = heard .. 'g' .. id end "
            "DialogUISetItemBeginCallback('f') DialogUISetItemBeginCallback('g') id = DialogRun('res.dlg', 'd')");
    Frame();
    Returns("DialogSelectChoice(id, 2)");
    Frame();
    Frame();
    ExpectCases({{"return heard", {"\"g1\""}, {}}});
    DialogUI::Get().SetCallback(DialogUI::eItemBegin, String());
}

TEST_F(ScriptDialogTest, ResourceQueriesReadNamesItemsExchangesAndNotes) {
    DialogResource& resource = Resource();
    DialogItem* solo = resource.FindSoloItemByName(String("s"), false).Get();
    solo->mUserData = Symbol("tag");
    Ptr<DialogExchange> spoken = solo->AddNewExchange();
    Note* note = nullptr;
    spoken->mNotes.AddNote(&note);
    Note::Entry* entry = note->AddEntry();
    entry->mCategory = "Voice";
    entry->mText = "whisper";
    note->AddEntry()->mText = "second";
    DialogItem* hidden = nullptr;
    resource.NewSoloItem(String("hidden"), &hidden);
    DialogItem::SetPlayableTest([](DialogItem& item) { return item.mName != "hidden"; });
    DialogText* text = nullptr;
    resource.NewText(String("t"), &text);
    text->GetLangResProxy().SetText(String("[smiles] Hello there {aside}"));
    const std::string exchange = std::to_string(resource.GetExchangeID(spoken.Get()));
    ExpectCases({
        {"return DialogExists('res', 'd'), DialogExists('res', 'S'), DialogExists('res', 'nobody'), "
         "DialogExists('missing', 'd')",
         {"true", "true", "false", "false"},
         NotLoaded("missing.dlg")},
        {"return DialogExists('res', 'hidden'), DialogExists('res', 'hidden', true)", {"true", "false"}, {}},
        {"return DialogGetSoloItemUserdata('res', 's') ~= nil, DialogGetSoloItemUserdata('res', 'hidden'), "
         "DialogGetSoloItemUserdata('res', 'd')",
         {"true", "nil", "nil"},
         {}},
        {"return DialogGetSoloItemNumExchanges('res', 's'), DialogGetSoloItemNumExchanges('res', 'both'), "
         "DialogGetSoloItemNumExchanges('res', 'd')",
         {"1", "0", "nil"},
         {}},
        {"return DialogGetText('res', 't'), DialogGetText('res', 'none'), DialogGetText('missing', 't')",
         {"\"Hello there\"", "\"\"", "\"\""},
         {NoLanguageDatabase()}},
        {"return table.concat(DialogGetAllNames('res'), ',')", {"\"d,both,s,both,hidden,t\""}, {}},
        {"return table.concat(DialogGetAllNames('res', 'SOLO'), ',')", {"\"s,both,hidden\""}, {}},
        {"return table.concat(DialogGetAllNames('res', 'Interactive'), ','), #DialogGetAllNames('res', 'x'), "
         "#DialogGetAllNames('res', 'solo', 3), DialogGetAllNames('missing')",
         {"\"d,both\"", "0", "6", "nil"},
         {}},
        {"return DialogExchangeGetNumLines('res', " + exchange + "), DialogExchangeGetNumLines('res', 999), " +
             "DialogExchangeGetChore('res', " + exchange + ")",
         {"0", "nil", "nil"},
         {}},
        {"local n = DialogGetSoloItemNotes('res', 's') return #n, n[1].category, n[1].text, n[2].text",
         {"2", "\"Voice\"", "\"whisper\"", "\"second\""},
         {}},
        {"return DialogGetSoloItemNotes('res', 'nobody')", {}, {}},
    });
    Prefs().SetKeyValue<bool>(Symbol("Strip director's comments"), false, true);
    ExpectCases({{"return DialogGetText('res', 't')", {"\"[smiles] Hello there {aside}\""}, {NoLanguageDatabase()}}});
}

TEST_F(ScriptDialogTest, MissingChoresAreReportedPerExchangeInResourceOrder) {
    DialogResource& resource = Resource();
    const Handle<Chore> found = CacheChore("found.chore");
    ExpectCases({{"return #DialogGetMissingChores('res')", {"0"}, {}}});
    Ptr<DialogBranch> branch = resource.FindDialogByName(String("d"))->AddBranch();
    branch->mName = "b";
    Ptr<DialogItem> item = branch->AddNewItem();
    item->mName = "i";
    item->AddNewExchange()->mhChore = Handle<Chore>(String("gone.chore"));
    Ptr<DialogExchange> playable = item->AddNewExchange();
    playable->mhChore = found;
    Ptr<DialogItem> enter = branch->AddNewEnterItem();
    enter->mName = "e";
    enter->AddNewExchange()->mhChore = found;
    enter->AddNewExchange();
    DialogItem* solo = resource.FindSoloItemByName(String("s"), false).Get();
    solo->AddNewExchange()->mhChore = Handle<Chore>(String("gone.chore"));
    ExpectCases({
        {"local r = DialogGetMissingChores('res') return #r, r[1], r[2], r[3]",
         {"3", "\"FILE: res.dlg\t DIALOG: d\t BRANCH: b\t ENTER ITEM: e\t EXCHANGE NUMBER: 2\"",
          "\"FILE: res.dlg\t DIALOG: d\t BRANCH: b\t ITEM: i\t EXCHANGE NUMBER: 1\"",
          "\"FILE: res.dlg\t SOLO ITEM: s\t EXCHANGE NUMBER: 1\""},
         {}},
        {"return DialogGetMissingChores('missing')", {}, NotLoaded("missing.dlg")},
        {"return type(DialogExchangeGetChore('res', " + std::to_string(resource.GetExchangeID(playable.Get())) +
             ")), DialogExchangeGetChore('res', " +
             std::to_string(resource.GetExchangeID(item->GetExchangeAt(0).Get())) + ")",
         {"\"table\"", "nil"},
         {}},
    });
}

TEST_F(ScriptDialogTest, BackgroundChoresAreSetOnlyWhenChoreDialogAndBranchAllExist) {
    CacheChore("bg.chore");
    DialogDialog& dialog = *Resource().FindDialogByName(String("d"));
    DialogBranch& branch = *dialog.FindBranch(String("b2"));
    Returns("DialogSetDialogBackgroundChore('res', 'd', 'gone') DialogSetBranchBackgroundChore('res', 'd', 'b2', "
            "'gone') DialogSetBranchBackgroundChore('res', 'd', 'nobranch', 'bg')");
    EXPECT_TRUE(dialog.mhBackgroundChore.IsEmpty());
    EXPECT_TRUE(branch.mhBackgroundChore.IsEmpty());
    Returns("DialogSetDialogBackgroundChore('res', 'd', 'bg') DialogSetBranchBackgroundChore('res', 'd', 'b2', 'bg')");
    EXPECT_EQ(dialog.mhBackgroundChore.GetObjectName(), "bg.chore");
    EXPECT_EQ(branch.mhBackgroundChore.GetObjectName(), "bg.chore");
}

TEST_F(ScriptDialogTest, ChoiceTextsLoseRemarksUnlessThePreferencesKeepThemAndNamesAreNeverCleaned) {
    DialogBranch* start = Resource().FindDialogByName(String("d"))->GetStartBranch().Get();
    Ptr<DialogItem> first = start->GetItemAt(start->mItems, 0);
    first->mName = "[n] i1";
    first->mDispTextProxy.SetText(String("[grins] Hi {aside}"));
    Returns("id = DialogRun('res.dlg', 'd')");
    Frame();
    mpConsole->Clear();
    EXPECT_EQ(Returns("return DialogGetChoiceDispText(id, 1), DialogGetChoiceName(id, 1), DialogGetChoiceDispText(id, "
                      "4), DialogGetChoiceFirstLine(id, 1), DialogGetChoiceTexture(id, 1), DialogGetSoloItemChore(id)"),
              (std::vector<std::string>{"\"Hi\"", "\"[n] i1\"", "\"\"", "\"\"", "nil", "nil"}));
    Prefs().SetKeyValue<bool>(Symbol("Strip director's comments"), false, true);
    EXPECT_EQ(Returns("return DialogGetChoiceDispText(id, 1)"), (std::vector<std::string>{"\"[grins] Hi {aside}\""}));
}

} // namespace
