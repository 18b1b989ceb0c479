// The classic dialog family: runs queued by name and started by the dialog manager's next
// update, their choices, stopping and continuing them, and the manager's switches.
#include "ScriptFunctionFixture.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogManagerState.h"
#include "dialog/DialogResource.h"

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

} // namespace
