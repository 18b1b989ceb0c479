// Classic dialogs at run time through the manager's queue: runs queued by name and started at the
// next update, the branch stack of a dialog, the items a branch plays and offers, fallbacks,
// jumps, exit codes, continuing and stopping runs, solo items and the id counter.
#include "dialog/DialogManager.h"
#include "app/AppHooks.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "chore/ChoreHooks.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManagerState.h"
#include "dialog/DialogResource.h"
#include "language/DialogUI.h"
#include "language/LanguageHooks.h"
#include "meta/Function1.h"
#include "playback/PlaybackHooks.h"
#include "services/Rule.h"
#include "testsupport/ScriptFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> gPlayed;
int gEndCalls = 0;

// Every exchange is shown and over at once; the item finishes at the next update.
void PlayAndEnd(int id, DialogExchange& exchange) {
    gPlayed.push_back(exchange.mUID);
    if (DialogInstance* instance = DialogManager::GetDialogInstance(id))
        instance->StopCurrentExchange();
}

void CountEnd(int) {
    ++gEndCalls;
}

// "town.dlg" in the object cache with the dialog "intro": branch START (enter item "hello"
// 10, items "ask" 20 and "leave" 30, exit item "bye" 40) and branch "side" (enter item "aside"
// 50), and the solo item "shout" 60; the numbers are the mUID of each item and of its one
// exchange. The dialog UI's begin, end and new-choice callbacks write to the Lua table "log".
class DialogManagerTest : public ScriptFixture {
protected:
    DialogManagerTest() : mSavedLanguageHooks(GetLanguageHooks()), mSavedAppHooks(GetAppHooks()) {
        RegisterPlaybackTypes();
        RegisterChoreTypes();
        RegisterDialogTypes();
        Init();
        CreateDialogDefaultProps();
        DialogManagerState::Get().Initialize();
        InstallDialogHooks();
        DialogItemInstance::SetExchangeTextPlayer(&PlayAndEnd);
        gPlayed.clear();
        gEndCalls = 0;
        DialogManager::SetNextInstanceID(1);

        mpResource = static_cast<DialogResource*>(GetMetaClassDescription<DialogResource>()->New());
        mpResource->mName = "town.dlg";
        mhResource = mpApplication->mpObjCache->AddCachedObject<DialogResource>(String("town.dlg"), mpResource);
        mpResource->NewDialog(String("intro"), &mpDialog);
        mpStart = mpDialog->GetStartBranch().Get();
        mpHello = AddItem(*mpStart, mpStart->mEnterItems, "hello", 10);
        mpAsk = AddItem(*mpStart, mpStart->mItems, "ask", 20);
        mpLeave = AddItem(*mpStart, mpStart->mItems, "leave", 30);
        mpBye = AddItem(*mpStart, mpStart->mExitItems, "bye", 40);
        mpSide = mpDialog->AddBranch().Get();
        mpSide->mName = "side";
        mpAside = AddItem(*mpSide, mpSide->mEnterItems, "aside", 50);
        DialogItem* shout = nullptr;
        mpResource->NewSoloItem(String("shout"), &shout);
        SetUpItem(*shout, 60);

        EXPECT_EQ(Run("log = {}\n"
                      "function Note(what, id) log[#log + 1] = what .. ' ' .. tostring(id) end\n"
                      "function OnBegin(id) Note('begin', id) end\n"
                      "function OnEnd(id) Note('end', id) end\n"
                      "function OnChoice(id) Note('choices', id) end\n"
                      "function OnBranch(id) Note('branch', id) end\n"),
                  "");
        DialogUI::Get().SetCallback(DialogUI::eDlgBegin, String("OnBegin"));
        DialogUI::Get().SetCallback(DialogUI::eDlgEnd, String("OnEnd"));
        DialogUI::Get().SetCallback(DialogUI::eNewChoice, String("OnChoice"));
        DialogUI::Get().SetCallback(DialogUI::eBranchBegin, String("OnBranch"));
        mpConsole->Clear();
    }
    ~DialogManagerTest() override {
        DialogManager::Reset();
        DialogManagerState& state = DialogManagerState::Get();
        state.ClearRuntimeState();
        state.ResetBehaviorFlags();
        DialogItemInstance::SetExchangeTextPlayer(nullptr);
        DialogItem::SetPlayableTest(nullptr);
        for (int list = 0; list < DialogUI::eCallbackListCount; ++list)
            DialogUI::Get().SetCallback(static_cast<DialogUI::CallbackList>(list), String());
        SetLanguageHooks(mSavedLanguageHooks);
        SetAppHooks(mSavedAppHooks);
        GameEngine::SetGameName("");
        PlaybackController::KillAll();
    }

    void SetUpItem(DialogItem& item, std::uint32_t uid) {
        item.mUID = uid;
        item.mPlaybackMode.mVal = DialogItem::eSequentialLooping;
        DialogExchange* exchange = nullptr;
        item.mExchanges.Add(mpResource->NewExchange(&exchange));
        exchange->mUID = uid;
    }
    DialogItem* AddItem(DialogBranch& branch, DArray<int>& list, const char* name, std::uint32_t uid) {
        Ptr<DialogItem> item = branch.AddNewItem(list, String(name));
        item->mName = name;
        SetUpItem(*item, uid);
        return item.Get();
    }
    // A rule that never holds.
    void MakeUnplayable(DialogBase& element) {
        element.mFlags.mFlags |= DialogBase::kFlagHasRule;
        Rule* rule = element.GetOrCreateRule();
        rule->mhRuntimeProps = FindOrCreatePropertySet(String(("off " + std::to_string(++mRules)).c_str()));
        rule->mhRuntimeProps.GetObject()->SetKeyValue<bool>(Symbol(Rule::GetInactiveKeyName()), true, true);
    }

    int Queue(const char* name, const char* branch = "") {
        return DialogManager::RunDialog(mhResource, String(name), String(branch));
    }
    std::string Log() { return Eval("table.concat(log, ',')"); }
    void ClearLog() { Run("log = {}"); }
    std::vector<std::string> DialogLines() {
        std::vector<std::string> lines;
        for (const ConsoleLine& line : mpConsole->LinesOn("Dialog System"))
            lines.push_back(line.text);
        return lines;
    }
    DialogBranchInstance* Branch(int id) {
        DialogInstance* instance = DialogManager::GetDialogInstance(id);
        return instance != nullptr ? instance->GetCurrentBranchInstance() : nullptr;
    }
    std::string BranchName(int id) {
        DialogBranchInstance* branch = Branch(id);
        return branch != nullptr ? branch->GetElement()->mName.c_str() : "";
    }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i)
            DialogManager::Update();
    }

    LanguageHooks mSavedLanguageHooks;
    AppHooks mSavedAppHooks;
    DialogResource* mpResource = nullptr;
    Handle<DialogResource> mhResource;
    DialogDialog* mpDialog = nullptr;
    DialogBranch* mpStart = nullptr;
    DialogBranch* mpSide = nullptr;
    DialogItem* mpHello = nullptr;
    DialogItem* mpAsk = nullptr;
    DialogItem* mpLeave = nullptr;
    DialogItem* mpBye = nullptr;
    DialogItem* mpAside = nullptr;
    int mRules = 0;
};

TEST_F(DialogManagerTest, ADialogPlaysItsEnterItemOffersChoicesPlaysTheChoiceThenItsExitItemAndEnds) {
    mpStart->mEnterScript = "Note('enter script', 0)";
    mpStart->mExitScript = "Note('exit script', 0)";
    mpLeave->mExitTrigger = 1;
    const int id = Queue("intro");
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(DialogManager::IsAnyDialogRunning());
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), -1); // nothing runs before the update
    EXPECT_TRUE(gPlayed.empty());

    Frames(1);
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), id);
    EXPECT_EQ(gPlayed, (std::vector<std::uint32_t>{10}));
    Frames(1); // the enter item finishes: choices
    DialogInstance* instance = DialogManager::GetDialogInstance(id);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->GetNumChoices(), 2);
    EXPECT_EQ(instance->GetChoiceName(0), "ask");
    EXPECT_EQ(instance->GetChoiceName(1), "leave");
    EXPECT_EQ(instance->GetChoiceName(2), "");
    EXPECT_FALSE(instance->SelectChoice(2));

    ASSERT_TRUE(instance->SelectChoice(0));
    Frames(1); // "ask" finishes: the same choices again
    EXPECT_EQ(instance->GetNumChoices(), 2);
    ASSERT_TRUE(instance->SelectChoice(1));
    Frames(1); // "leave" exits: the exit item plays
    EXPECT_EQ(gPlayed, (std::vector<std::uint32_t>{10, 20, 30, 40}));
    EXPECT_TRUE(DialogManager::GetDialogInstance(id) != nullptr);
    Frames(1); // the exit item ends the branch and so the dialog
    EXPECT_EQ(DialogManager::GetDialogInstance(id), nullptr);
    EXPECT_FALSE(DialogManager::IsAnyDialogRunning());
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), -1);
    EXPECT_EQ(Log(), "begin 1,branch 1,enter script 0,choices 1,choices 1,exit script 0,end 1");
}

TEST_F(DialogManagerTest, ARunWhileAnotherIsCurrentEndsTheOldOneBeforeTheNewOneBeginsInOneUpdate) {
    const int first = Queue("intro");
    Frames(2);
    ASSERT_TRUE(DialogManager::AddEndCallback(first, new Function1<int>(&CountEnd)));
    ClearLog();
    const int second = Queue("intro");
    EXPECT_EQ(gEndCalls, 1); // stopped at once, waiters wake
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), first);
    Frames(1);
    EXPECT_EQ(Log(), "end 1,begin 2,branch 2");
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), second);
    EXPECT_EQ(DialogManager::GetDialogInstance(first), nullptr);
}

TEST_F(DialogManagerTest, OfTwoRunsQueuedInOneFrameOnlyTheSecondStartsAndTheFirstWakesItsWaiters) {
    const int first = Queue("intro");
    ASSERT_TRUE(DialogManager::AddEndCallback(first, new Function1<int>(&CountEnd)));
    const int second = Queue("intro");
    EXPECT_NE(first, second);
    // The replaced run is stopped and deleted, not left queued for ever.
    EXPECT_EQ(gEndCalls, 1);
    EXPECT_EQ(DialogManager::GetDialogInstance(first), nullptr);
    EXPECT_FALSE(DialogManager::StopDialog(first));
    Frames(1);
    EXPECT_EQ(Log(), "begin 2,branch 2");
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), second);
}

TEST_F(DialogManagerTest, RunsOfUnknownNamesOrWithoutAResourceAreRefusedWithALine) {
    DialogItem* both = nullptr;
    mpResource->NewSoloItem(String("intro"), &both);
    const struct {
        Handle<DialogResource> resource;
        const char* name;
        std::string line;
    } cases[] = {
        {mhResource, "nobody",
         "Error: Dialog resource \"town.dlg\" has neither a dialog nor solo item with name \"nobody\""},
        {mhResource, "INTRO",
         "Error: Dialog resource \"town.dlg\" has both a dialog and solo item with name \"INTRO\""},
        {Handle<DialogResource>(), "intro", "Invalid handle to DialogResource"},
        {Handle<DialogResource>(String("gone.dlg")), "intro", "Invalid handle to DialogResource"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        mpConsole->Clear();
        EXPECT_EQ(DialogManager::RunDialog(c.resource, String(c.name), String()), -1);
        EXPECT_EQ(DialogLines(), std::vector<std::string>{c.line});
    }
    EXPECT_FALSE(DialogManager::IsAnyDialogRunning());
}

TEST_F(DialogManagerTest, AJumpPushesTheBranchAndItsEndOffersTheChoicesAgainWithoutTheEnterScript) {
    mpStart->mEnterScript = "Note('enter script', 0)";
    mpAsk->mBranchLink = "side";
    const int id = Queue("intro");
    Frames(2);
    DialogInstance* instance = DialogManager::GetDialogInstance(id);
    ASSERT_TRUE(instance->SelectChoice(0));
    Frames(1); // "ask" jumps: "side" is pushed and plays its enter item
    EXPECT_EQ(BranchName(id), "side");
    EXPECT_EQ(instance->GetActiveDialogInstance()->GetBranchDepth(), 2);
    EXPECT_EQ(Branch(id)->GetPriority(), DialogBranchPriority(2, kDialogBasePriority));
    Frames(1); // "aside" finishes; "side" has nothing to offer and ends
    Frames(1); // popped: START executes again in its choice phase
    EXPECT_EQ(BranchName(id), "START");
    EXPECT_EQ(instance->GetNumChoices(), 2);
    EXPECT_EQ(gPlayed, (std::vector<std::uint32_t>{10, 20, 50}));
    EXPECT_EQ(Log(), "begin 1,branch 1,enter script 0,choices 1,branch 1,choices 1");
}

TEST_F(DialogManagerTest, ABranchLeftByAJumpKeepsItsBackgroundChoreOnlyWhenItPersistsAcrossJumps) {
    auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
    mpStart->mhBackgroundChore = mpApplication->mpObjCache->AddCachedObject<Chore>(String("hum.chore"), chore);
    mpAsk->mBranchLink = "side";
    for (bool persist : {false, true}) {
        SCOPED_TRACE(persist);
        mpStart->mPersistBGChore = persist;
        const int id = Queue("intro");
        Frames(2);
        DialogInstance* instance = DialogManager::GetDialogInstance(id);
        const DialogInstance::BGChoreState* hum = instance->FindBGChore(String("hum.chore"));
        ASSERT_NE(hum, nullptr);
        EXPECT_EQ(hum->mPriorities[0], DialogBranchPriority(1, kDialogBasePriority));
        instance->SelectChoice(0);
        Frames(1);
        ASSERT_EQ(BranchName(id), "side");
        EXPECT_EQ(instance->HasBGChore(String("hum.chore")), persist);
        Frames(2); // back in START, which plays its chore again
        ASSERT_EQ(BranchName(id), "START");
        EXPECT_TRUE(instance->HasBGChore(String("hum.chore")));
        DialogManager::StopAll();
        Frames(1);
    }
}

TEST_F(DialogManagerTest, AJumpToAMissingBranchIsReportedAndPopsTheJumpingBranch) {
    mpAsk->mBranchLink = "nowhere";
    const int id = Queue("intro");
    Frames(2);
    DialogManager::GetDialogInstance(id)->SelectChoice(0);
    mpConsole->Clear();
    Frames(1);
    EXPECT_EQ(DialogLines(),
              std::vector<std::string>{"Error, attempt to jump to branch nowhere failed, unable to find branch"});
    // START was the only branch: the dialog is over and goes at the next update.
    Frames(1);
    EXPECT_EQ(DialogManager::GetDialogInstance(id), nullptr);
    EXPECT_EQ(Log(), "begin 1,branch 1,choices 1,end 1");
}

TEST_F(DialogManagerTest, APendingJumpIsTakenAtTheNextUpdateAndOverridesTheItemsOwnJump) {
    mpAsk->mBranchLink = "nowhere";
    const int id = Queue("intro");
    Frames(2);
    // While choices are offered.
    Branch(id)->SetPendingJump(String("side"));
    Frames(1);
    EXPECT_EQ(BranchName(id), "side");
    Frames(2);
    ASSERT_EQ(BranchName(id), "START");
    // While an item plays: its own jump is replaced.
    DialogManager::GetDialogInstance(id)->SelectChoice(0);
    Branch(id)->SetPendingJump(String("side"));
    mpConsole->Clear();
    Frames(1);
    EXPECT_EQ(BranchName(id), "side");
    EXPECT_TRUE(DialogLines().empty());
}

TEST_F(DialogManagerTest, FallbackItemsServeOnlyWhenTheirConditionHolds) {
    DialogItem* fallbackEnter = AddItem(*mpStart, mpStart->mEnterItems, "fallback enter", 11);
    DialogItem* fallbackChoice = AddItem(*mpStart, mpStart->mItems, "fallback choice", 21);
    DialogItem* fallbackExit = AddItem(*mpStart, mpStart->mExitItems, "fallback exit", 41);
    for (DialogItem* item : {fallbackEnter, fallbackChoice, fallbackExit})
        item->mbFallbackModeOn = true;
    DialogBranchInstance branch(Ptr<DialogBranch>(mpStart), String(), -1, DialogBranchPriority(1, kDialogBasePriority));
    // Everything normal is playable: no fallback condition holds.
    EXPECT_EQ(branch.GetEnterItem().Get(), mpHello);
    EXPECT_EQ(branch.GetExitItem().Get(), mpBye);
    for (int condition : {1, 2, 3, 0, 4})
        EXPECT_FALSE(branch.TestFallback(condition)) << condition;

    const struct {
        DialogItem* unplayable[2];
        std::vector<std::uint32_t> played;
        std::vector<std::string> choices;
    } cases[] = {
        {{nullptr, nullptr}, {10}, {"ask", "leave"}},
        {{mpHello, nullptr}, {11}, {"ask", "leave"}},
        {{mpAsk, mpLeave}, {10}, {"fallback choice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.played.front());
        for (DialogItem* item : {mpHello, mpAsk, mpLeave})
            item->mFlags.mFlags &= ~DialogBase::kFlagHasRule;
        for (DialogItem* item : c.unplayable) {
            if (item != nullptr)
                MakeUnplayable(*item);
        }
        gPlayed.clear();
        const int id = Queue("intro");
        Frames(2);
        EXPECT_EQ(gPlayed, c.played);
        std::vector<std::string> offered;
        DialogInstance* instance = DialogManager::GetDialogInstance(id);
        for (int i = 0; i < instance->GetNumChoices(); ++i)
            offered.emplace_back(instance->GetChoiceName(i).c_str());
        EXPECT_EQ(offered, c.choices);
        DialogManager::StopDialog(id);
        Frames(1);
    }
    // A fallback exit item plays only without a playable exit item (condition 3 by default).
    MakeUnplayable(*mpBye);
    EXPECT_EQ(branch.GetExitItem().Get(), nullptr);
    EXPECT_TRUE(branch.TestFallback(DialogBranchInstance::kFallbackNoExitItem));
    mpLeave->mExitTrigger = 1;
    for (DialogItem* item : {mpHello, mpAsk, mpLeave})
        item->mFlags.mFlags &= ~DialogBase::kFlagHasRule;
    gPlayed.clear();
    const int id = Queue("intro");
    Frames(2);
    DialogManager::GetDialogInstance(id)->SelectChoice(1);
    Frames(1);
    EXPECT_EQ(gPlayed, (std::vector<std::uint32_t>{10, 30, 41}));
}

TEST_F(DialogManagerTest, TheFirstItemRulesTakeUnplayableEnterAndExitItems) {
    MakeUnplayable(*mpHello);
    MakeUnplayable(*mpBye);
    DialogBranchInstance branch(Ptr<DialogBranch>(mpStart), String(), -1, DialogBranchPriority(1, kDialogBasePriority));
    EXPECT_EQ(branch.GetEnterItem().Get(), nullptr);
    EXPECT_EQ(branch.GetExitItem().Get(), nullptr);
    DialogManagerState::Get().SetBehaviorFlags(DialogManagerState::kBCEnterItemBehavior);
    EXPECT_EQ(branch.GetEnterItem().Get(), mpHello);
    EXPECT_EQ(branch.GetExitItem().Get(), nullptr);
    GameEngine::SetGameName("VILT1");
    EXPECT_EQ(branch.GetExitItem().Get(), mpBye);
    GameEngine::SetGameName("Vilt2");
    EXPECT_EQ(branch.GetExitItem().Get(), nullptr);
}

TEST_F(DialogManagerTest, ExitCodesPopTheBranchEndTheDialogOrEndItWithAWarningForOtherValues) {
    // "aside" of the jumped-to branch carries the exit trigger; "side" has no exit item.
    mpAsk->mBranchLink = "side";
    const struct {
        int trigger;
        bool dialogEnds;
        std::vector<std::string> lines;
    } cases[] = {
        {1, false, {}},
        {2, true, {}},
        {7, true, {"Warning, branch side ended with exit code 7, ending the dialog"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        mpAside->mExitTrigger = c.trigger;
        const int id = Queue("intro");
        Frames(2);
        DialogManager::GetDialogInstance(id)->SelectChoice(0);
        Frames(1);
        ASSERT_EQ(BranchName(id), "side");
        mpConsole->Clear();
        Frames(2);
        EXPECT_EQ(DialogLines(), c.lines);
        EXPECT_EQ(DialogManager::GetDialogInstance(id) == nullptr, c.dialogEnds);
        if (!c.dialogEnds) {
            EXPECT_EQ(BranchName(id), "START");
            EXPECT_EQ(DialogManager::GetDialogInstance(id)->GetNumChoices(), 2);
        }
        DialogManager::StopAll();
        Frames(1);
        EXPECT_FALSE(DialogManager::IsAnyDialogRunning());
    }
}

TEST_F(DialogManagerTest, AnItemExitingTheDialogEndsItAfterTheExitItemUnlessThatReportsAnother) {
    for (int exitItemTrigger : {0, 2}) {
        SCOPED_TRACE(exitItemTrigger);
        mpAsk->mExitTrigger = 2;
        mpBye->mExitTrigger = exitItemTrigger;
        // Seen from a jumped-to copy of START, so that a pop leaves the dialog running.
        mpLeave->mBranchLink = "START";
        const int id = Queue("intro");
        Frames(2);
        DialogManager::GetDialogInstance(id)->SelectChoice(1);
        Frames(3); // the copy's enter item, then its choices
        ASSERT_EQ(DialogManager::GetDialogInstance(id)->GetActiveDialogInstance()->GetBranchDepth(), 2);
        DialogManager::GetDialogInstance(id)->SelectChoice(0);
        Frames(1); // "ask" exits: "bye" plays
        Frames(1); // "bye" ends the branch with its own trigger
        EXPECT_EQ(DialogManager::GetDialogInstance(id) == nullptr, exitItemTrigger == 2);
        DialogManager::StopAll();
        Frames(1);
    }
}

TEST_F(DialogManagerTest, ContinueQueuesTheNamedDialogOnTheRunningInstanceAndRefusesUnknownDialogs) {
    EXPECT_FALSE(DialogManager::ContinueDialog(1, String("intro"), String()));
    const int id = Queue("intro");
    Frames(2);
    mpConsole->Clear();
    EXPECT_TRUE(DialogManager::ContinueDialog(id, String("INTRO"), String()));
    EXPECT_EQ(DialogLines(), std::vector<std::string>{"trying to run dialog twice"});

    // A dialog the resource lacks stops the run instead of reaching a missing element.
    ASSERT_TRUE(DialogManager::AddEndCallback(id, new Function1<int>(&CountEnd)));
    mpConsole->Clear();
    EXPECT_TRUE(DialogManager::ContinueDialog(id, String("ghost"), String()));
    Frames(1);
    EXPECT_EQ(DialogLines(), std::vector<std::string>{"Error, unable to find dialog \"ghost\""});
    EXPECT_EQ(gEndCalls, 1);
    Frames(1);
    EXPECT_EQ(DialogManager::GetDialogInstance(id), nullptr);
}

TEST_F(DialogManagerTest, SetBranchReplacesTheStackWithoutRunningAndMissingNamesChangeNothing) {
    const int id = Queue("intro");
    Frames(2);
    DialogInstance* instance = DialogManager::GetDialogInstance(id);
    mpConsole->Clear();
    EXPECT_FALSE(instance->SetActiveBranch(String("ghost"), String("side")));
    EXPECT_FALSE(instance->SetActiveBranch(String("intro"), String("attic")));
    EXPECT_EQ(DialogLines(), (std::vector<std::string>{"SetActiveBranch could not find dialog \"ghost\"",
                                                       "SetActiveBranch could not find branch \"attic\" in dialog "
                                                       "\"intro\""}));
    EXPECT_EQ(BranchName(id), "START");
    EXPECT_EQ(instance->GetNumChoices(), 2);

    EXPECT_TRUE(instance->SetActiveBranch(String("INTRO"), String("SIDE")));
    EXPECT_EQ(BranchName(id), "side");
    EXPECT_EQ(instance->GetActiveDialogInstance()->GetBranchDepth(), 1);
    gPlayed.clear();
    Frames(2);
    EXPECT_TRUE(gPlayed.empty()); // set, not run
}

TEST_F(DialogManagerTest, ContinuingADialogAfterSetBranchRunsItInTheSetBranch) {
    DialogDialog* later = nullptr;
    mpResource->NewDialog(String("later"), &later);
    DialogBranch* laterStart = later->GetStartBranch().Get();
    AddItem(*laterStart, laterStart->mItems, "wait", 70);
    const int id = Queue("intro");
    Frames(2);
    ASSERT_TRUE(DialogManager::ContinueDialog(id, String("later"), String()));
    Frames(1);
    DialogInstance* instance = DialogManager::GetDialogInstance(id);
    ASSERT_EQ(instance->GetActiveDialogName(), "later");
    EXPECT_EQ(instance->GetChoiceName(0), "wait");

    ASSERT_TRUE(instance->SetActiveBranch(String("intro"), String("side")));
    gPlayed.clear();
    ASSERT_TRUE(DialogManager::ContinueDialog(id, String("intro"), String()));
    Frames(1);
    EXPECT_EQ(instance->GetActiveDialogName(), "intro");
    EXPECT_EQ(BranchName(id), "side");
    EXPECT_EQ(gPlayed, (std::vector<std::uint32_t>{50}));
    EXPECT_EQ(Log(), "begin 1,branch 1,choices 1,begin 1,branch 1,choices 1,begin 1,branch 1");
}

TEST_F(DialogManagerTest, StoppingAContinuedRunOnlyEmptiesTheSlotAndResetDeletesTheInstanceOnce) {
    const int id = Queue("intro");
    Frames(2);
    const int other = Queue("intro");
    Frames(1);
    ASSERT_EQ(DialogManager::GetCurrentDialogID(), other);
    // id was stopped and removed with the switch; continue the current one under a new name.
    DialogDialog* second = nullptr;
    mpResource->NewDialog(String("later"), &second);
    ASSERT_TRUE(DialogManager::ContinueDialog(other, String("later"), String()));
    EXPECT_TRUE(DialogManager::StopDialog(other));
    EXPECT_NE(DialogManager::GetDialogInstance(other), nullptr); // still running until the update
    ASSERT_TRUE(DialogManager::ContinueDialog(other, String("later"), String()));
    DialogManager::Reset(); // the running instance goes once; the slot only forgets it
    EXPECT_EQ(DialogManager::GetDialogInstance(other), nullptr);
    EXPECT_FALSE(DialogManager::IsAnyDialogRunning());
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), -1);
    Frames(1);
    EXPECT_EQ(DialogManager::GetDialogInstance(id), nullptr);

    // A continued run queued on an instance that ends in the same update goes with it.
    const int last = Queue("intro");
    Frames(2);
    ASSERT_TRUE(DialogManager::StopDialog(last));
    ASSERT_TRUE(DialogManager::ContinueDialog(last, String("later"), String()));
    Frames(1);
    EXPECT_FALSE(DialogManager::IsAnyDialogRunning());
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), -1);
}

TEST_F(DialogManagerTest, StoppingAQueuedRunDeletesItWithoutAnnouncementsAndWakesItsWaiters) {
    const int id = Queue("intro");
    ASSERT_TRUE(DialogManager::AddEndCallback(id, new Function1<int>(&CountEnd)));
    const int solo = Queue("shout");
    EXPECT_TRUE(DialogManager::IsSoloItemPending(solo));
    EXPECT_EQ(DialogManager::GetPendingSoloItem(solo)->mName, "shout");
    EXPECT_TRUE(DialogManager::StopDialog(id));
    EXPECT_TRUE(DialogManager::StopDialog(solo));
    EXPECT_FALSE(DialogManager::StopDialog(id));
    EXPECT_EQ(gEndCalls, 1);
    EXPECT_FALSE(DialogManager::IsAnyDialogRunning());
    Frames(2);
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(gPlayed.empty());
}

TEST_F(DialogManagerTest, ResetWakesTheWaitersOfRunningInstances) {
    const int id = Queue("intro");
    Frames(2);
    ASSERT_TRUE(DialogManager::AddEndCallback(id, new Function1<int>(&CountEnd)));
    DialogManager::Reset();
    EXPECT_EQ(gEndCalls, 1);
    EXPECT_EQ(DialogManager::GetDialogInstance(id), nullptr);
}

TEST_F(DialogManagerTest, ASoloItemRunsBesideTheDialogNeverBecomesCurrentAndAnnouncesOnlyWhenSpoken) {
    const int dialog = Queue("intro");
    const int solo = Queue("shout");
    Frames(1);
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), dialog);
    EXPECT_EQ(DialogManager::CountSoloItemInstances(), 1);
    EXPECT_EQ(gPlayed, (std::vector<std::uint32_t>{10, 60}));
    EXPECT_EQ(DialogManager::GetActiveDialogID(), dialog);
    DialogManager::StopDialog(dialog);
    Frames(1); // the dialog is removed; the solo item finishes and stops
    EXPECT_EQ(DialogManager::GetActiveDialogID(), -1);
    Frames(1);
    EXPECT_EQ(DialogManager::GetDialogInstance(solo), nullptr);
    EXPECT_EQ(Log(), "begin 1,branch 1,begin 2,end 1,end 2");

    // An unspoken solo item announces neither begin nor end.
    ClearLog();
    mpResource->FindSoloItemByName(String("shout"), false)->mbSpoken = false;
    const int quiet = Queue("shout");
    Frames(1);
    EXPECT_EQ(DialogManager::GetActiveDialogID(), quiet);
    Frames(2);
    EXPECT_EQ(DialogManager::GetDialogInstance(quiet), nullptr);
    EXPECT_EQ(Log(), "");
}

TEST_F(DialogManagerTest, InstanceIdsSkipRunningOnesAndWrapToOneAfterTheLargestInt) {
    const int one = Queue("shout");
    EXPECT_EQ(one, 1);
    Frames(1);
    DialogManager::SetNextInstanceID(INT_MAX);
    EXPECT_EQ(Queue("shout"), INT_MAX);
    EXPECT_EQ(Queue("shout"), 2); // 1 still runs
    EXPECT_EQ(DialogManager::NewInstanceID(), 3);
}

TEST_F(DialogManagerTest, WhileDialog2IsOnQueuedRunsStayQueuedAndNothingUpdates) {
    AppHooks app = GetAppHooks();
    app.mpIsDlg20SystemEnabled = [] { return true; };
    SetAppHooks(app);
    const int id = Queue("intro");
    Frames(3);
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), -1);
    EXPECT_TRUE(gPlayed.empty());
    EXPECT_TRUE(DialogManager::IsAnyDialogRunning());
    app.mpIsDlg20SystemEnabled = [] { return false; };
    SetAppHooks(app);
    Frames(1);
    EXPECT_EQ(DialogManager::GetCurrentDialogID(), id);
}

TEST_F(DialogManagerTest, AStartBranchTheDialogLacksEndsTheRunAtTheNextUpdate) {
    const int id = Queue("intro", "attic");
    Frames(1);
    EXPECT_NE(DialogManager::GetDialogInstance(id), nullptr);
    Frames(1);
    EXPECT_EQ(DialogManager::GetDialogInstance(id), nullptr);
    EXPECT_EQ(Log(), "begin 1,end 1");
    EXPECT_TRUE(gPlayed.empty());
    EXPECT_TRUE(DialogLines().empty());
}

} // namespace
