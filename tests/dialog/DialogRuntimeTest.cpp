// The classic dialog run time below the manager's queue: the manager's run-time state, the
// background-chore stack of a dialog instance, element instances' run-time state and the item
// instance's playback through its exchanges.
#include "chore/Chore.h"
#include "chore/ChoreHooks.h"
#include "core/EngineRandom.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManagerState.h"
#include "dialog/DialogResource.h"
#include "language/DialogUI.h"
#include "language/LanguageHooks.h"
#include "language/TimedText.h"
#include "meta/Function1.h"
#include "meta/Long32.h"
#include "meta/Method1.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackHooks.h"
#include "services/Rule.h"
#include "testsupport/ScriptFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> gPlayedTexts;
std::vector<int> gEnded;

void RecordText(int, DialogExchange& exchange) {
    gPlayedTexts.push_back(exchange.mUID);
}
void RecordEnd(int id) {
    gEnded.push_back(id);
}

struct CompletionCounter {
    void Hit(PlaybackController&) { ++mCount; }
    int mCount = 0;
};

// A solo item "talk" of the resource "town.dlg" with a Lua state, the dialog defaults and the
// run-time set; exchanges without chores play through a recording text player.
class DialogRuntimeTest : public ScriptFixture {
protected:
    DialogRuntimeTest() : mSavedLanguageHooks(GetLanguageHooks()) {
        RegisterPlaybackTypes();
        RegisterChoreTypes();
        RegisterDialogTypes();
        Init();
        CreateDialogDefaultProps();
        DialogManagerState::Get().Initialize();
        DialogManagerState::Get().ProcessStateKeyChecks();
        InstallDialogHooks();
        DialogItemInstance::SetExchangeTextPlayer(&RecordText);
        gPlayedTexts.clear();
        gEnded.clear();
        EngineSrand(7);
        mResource.mName = "town.dlg";
        mResource.NewSoloItem(String("talk"), &mpItem);
        mpItem->mUID = 100;
        mpItem->mName = "talk";
    }
    ~DialogRuntimeTest() override {
        mpInstance.reset();
        DialogManagerState& state = DialogManagerState::Get();
        state.Reset();
        state.ClearRuntimeState();
        state.ResetBehaviorFlags();
        state.SetExchangeRepeatedCallback(String());
        DialogItemInstance::SetExchangeTextPlayer(nullptr);
        DialogItem::SetPlayableTest(nullptr);
        TimedText::ResetMode();
        for (int list = 0; list < DialogUI::eCallbackListCount; ++list)
            DialogUI::Get().SetCallback(static_cast<DialogUI::CallbackList>(list), String());
        SetLanguageHooks(mSavedLanguageHooks);
        PlaybackController::KillAll();
        EngineSrand(1);
    }

    // Appends count exchanges with mUID 1, 2, 3...
    void AddExchanges(DialogItem& item, int count) {
        for (int i = 0; i < count; ++i) {
            DialogExchange* exchange = nullptr;
            item.mExchanges.Add(mResource.NewExchange(&exchange));
            exchange->mUID = static_cast<std::uint32_t>(item.mExchanges.GetSize());
        }
    }
    DialogExchange* Exchange(int index) { return mpItem->GetExchangeAt(index).Get(); }

    // A rule that is switched off: its conditions never hold.
    void MakeUnplayable(DialogBase& element) {
        element.mFlags.mFlags |= DialogBase::kFlagHasRule;
        Rule* rule = element.GetOrCreateRule();
        rule->mhRuntimeProps = FindOrCreatePropertySet(String(("off " + std::to_string(++mRules)).c_str()));
        rule->mhRuntimeProps.GetObject()->SetKeyValue<bool>(Symbol(Rule::GetInactiveKeyName()), true, true);
    }

    // A DialogInstance filed under id 5.
    DialogInstance& Instance() {
        if (mpInstance == nullptr) {
            mpInstance = std::make_unique<DialogInstance>(Handle<DialogResource>());
            mpInstance->SetID(5);
            DialogManagerState::Get().FileInstance(5, mpInstance.get());
        }
        return *mpInstance;
    }

    // One visit of the item as a run plays it: execute, the text ends, the next update finishes.
    // The mUID played, 0 when nothing played.
    std::uint32_t Visit(DialogItem& item) {
        const std::size_t before = gPlayedTexts.size();
        DialogItemInstance instance(Ptr<DialogItem>(&item), String(), 5, kDialogBasePriority);
        instance.Execute();
        instance.OnChoreEnd(true);
        instance.Update();
        EXPECT_TRUE(instance.IsFinished());
        return gPlayedTexts.size() > before ? gPlayedTexts.back() : 0;
    }
    std::vector<std::uint32_t> Visits(int count) {
        std::vector<std::uint32_t> played;
        for (int i = 0; i < count; ++i)
            played.push_back(Visit(*mpItem));
        return played;
    }

    PropertySet* ItemState() {
        return DialogManagerState::Get().GetRuntimeProps().GetObject()->GetKeyValuePtr<PropertySet>(Symbol("100"),
                                                                                                    false);
    }

    Handle<Chore> AddChore(const char* name, std::uint32_t flags) {
        auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
        chore->mFlags.mFlags = flags;
        return mpApplication->mpObjCache->AddCachedObject<Chore>(String(name), chore);
    }

    LanguageHooks mSavedLanguageHooks;
    DialogResource mResource;
    DialogItem* mpItem = nullptr;
    std::unique_ptr<DialogInstance> mpInstance;
    int mRules = 0;
};

} // namespace

TEST_F(DialogRuntimeTest, SequentialModesPlayInOrderSkipUnplayableExchangesAndEndByMode) {
    const struct {
        int mode;
        int unplayable; // -1: all playable
        std::vector<std::uint32_t> played;
        bool visibleAfter;
    } cases[] = {
        {DialogItem::eSequentialLooping, 1, {1, 3, 1, 3, 1}, true},
        {DialogItem::eSequentialRepeatFinal, -1, {1, 2, 3, 3, 3}, true},
        {DialogItem::eSequentialDieOff, -1, {1, 2, 3, 0, 0}, false},
        {DialogItem::eSequentialDieOff, 2, {1, 2, 0, 0, 0}, false},
        // No advance at all: the current exchange plays for ever.
        {DialogItem::eFirstThenShuffleRepeatRemaining, -1, {1, 1, 1, 1, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        DialogManagerState::Get().ClearRuntimeState();
        mpItem->RemoveAllChildren();
        AddExchanges(*mpItem, 3);
        mpItem->mPlaybackMode.mVal = c.mode;
        if (c.unplayable >= 0)
            MakeUnplayable(*Exchange(c.unplayable));
        EXPECT_EQ(Visits(5), c.played);
        EXPECT_EQ(DialogItemInstance::IsItemPlayable(*mpItem), c.visibleAfter);
    }
}

TEST_F(DialogRuntimeTest, DieOffWritesVisibleFalseAndTheItemIsNoLongerPlayable) {
    AddExchanges(*mpItem, 2);
    mpItem->mPlaybackMode.mVal = DialogItem::eSequentialDieOff;
    EXPECT_TRUE(mpItem->IsPlayable());
    Visits(2);
    bool visible = true;
    ASSERT_NE(ItemState(), nullptr);
    EXPECT_TRUE(ItemState()->GetKeyValue<bool>(Symbol("dlg visible"), visible, false));
    EXPECT_FALSE(visible);
    // The installed playable test answers through a temporary instance.
    EXPECT_FALSE(mpItem->IsPlayable());
}

TEST_F(DialogRuntimeTest, ShuffleRepeatAllPlaysEachOncePerCycleAndNeverRepeatsAcrossCycles) {
    AddExchanges(*mpItem, 4);
    mpItem->mPlaybackMode.mVal = DialogItem::eShuffleRepeatAll;
    for (unsigned seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        DialogManagerState::Get().ClearRuntimeState();
        EngineSrand(seed);
        const std::vector<std::uint32_t> played = Visits(40);
        for (std::size_t cycle = 0; cycle < played.size(); cycle += 4) {
            const std::set<std::uint32_t> once(played.begin() + cycle, played.begin() + cycle + 4);
            EXPECT_EQ(once, (std::set<std::uint32_t>{1, 2, 3, 4})) << "cycle at " << cycle;
            if (cycle > 0) {
                EXPECT_NE(played[cycle], played[cycle - 1]) << "cycle at " << cycle;
            }
        }
    }
}

TEST_F(DialogRuntimeTest, ShufflePicksFollowTheEngineGeneratorsDrawScaledToTheCandidates) {
    AddExchanges(*mpItem, 3);
    mpItem->mPlaybackMode.mVal = DialogItem::eShuffleRepeatAll;
    for (unsigned seed : {1u, 2u, 99u}) {
        SCOPED_TRACE(seed);
        DialogManagerState::Get().ClearRuntimeState();
        EngineSrand(seed);
        const int draw = EngineRand();
        const int expected = std::min(2, static_cast<int>(static_cast<float>(draw) / 32767.0f * 3.0f));
        EngineSrand(seed);
        DialogItemInstance instance(Ptr<DialogItem>(mpItem), String(), -1, kDialogBasePriority);
        EXPECT_EQ(instance.GetCurrentExchangeIndex(), expected);
        EXPECT_TRUE(instance.IsExchangeUsed(expected));
    }
}

TEST_F(DialogRuntimeTest, ShuffleRepeatFinalAndDieOffPlayTheOthersOnceThenTheLastOrNothing) {
    const struct {
        int mode;
        std::uint32_t after; // what plays once the others are used
        bool visibleAfter;
    } cases[] = {
        {DialogItem::eShuffleRepeatFinal, 4, true},
        {DialogItem::eShuffleDieOff, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        DialogManagerState::Get().ClearRuntimeState();
        mpItem->RemoveAllChildren();
        AddExchanges(*mpItem, 4);
        mpItem->mPlaybackMode.mVal = c.mode;
        const std::vector<std::uint32_t> played = Visits(7);
        const std::size_t firstPart = c.mode == DialogItem::eShuffleRepeatFinal ? 3 : 4;
        const std::set<std::uint32_t> once(played.begin(), played.begin() + static_cast<long>(firstPart));
        EXPECT_EQ(once.size(), firstPart);
        if (c.mode == DialogItem::eShuffleRepeatFinal) {
            EXPECT_EQ(once.count(4), 0u);
        }
        for (std::size_t i = firstPart; i < played.size(); ++i)
            EXPECT_EQ(played[i], c.after) << i;
        EXPECT_EQ(DialogItemInstance::IsItemPlayable(*mpItem), c.visibleAfter);
    }
}

TEST_F(DialogRuntimeTest, AMissingExchangeIsSkippedInEveryShuffleModeWithTheWarning) {
    for (int mode : {DialogItem::eShuffleRepeatAll, DialogItem::eShuffleRepeatFinal, DialogItem::eShuffleDieOff}) {
        SCOPED_TRACE(mode);
        DialogManagerState::Get().ClearRuntimeState();
        mpItem->RemoveAllChildren();
        AddExchanges(*mpItem, 2);
        mpItem->mExchanges.Add(9999); // an id the resource lacks, listed first
        std::swap(mpItem->mExchanges[0], mpItem->mExchanges[2]);
        mpItem->mPlaybackMode.mVal = mode;
        mpConsole->Clear();
        const std::vector<std::uint32_t> played = Visits(6);
        EXPECT_EQ(std::count(played.begin(), played.end(), 0u) == 0, mode != DialogItem::eShuffleDieOff);
        for (std::uint32_t uid : played)
            EXPECT_TRUE(uid == 0 || uid == 1 || uid == 2) << uid;
        const std::vector<std::string> warnings = LinesOn("Dialog System");
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings[0], "Warning, error retrieving exchange ptr in DialogItemInstance::AdvanceToNextExchange");
    }
}

TEST_F(DialogRuntimeTest, ARepeatedExchangeCallsTheScriptCallbackAndIsRecordedOnce) {
    AddExchanges(*mpItem, 1);
    Exchange(0)->mUID = 4242;
    ASSERT_EQ(Run("repeats = '' function OnRepeat(id) repeats = repeats .. id .. ';' end"), "");
    DialogManagerState::Get().SetExchangeRepeatedCallback(String("OnRepeat"));
    Visits(3);
    EXPECT_EQ(Eval("repeats"), "4242;4242;");
    DCArray<ulong32> used;
    ASSERT_NE(ItemState(), nullptr);
    ASSERT_TRUE(ItemState()->GetKeyValue<DCArray<ulong32>>(Symbol("dlg used exchange IDs"), used, false));
    ASSERT_EQ(used.GetSize(), 1);
    EXPECT_EQ(used[0].mValue, 4242u);
}

TEST_F(DialogRuntimeTest, TheExchangesBranchLinkWinsOverTheItemsWithAWarning) {
    const struct {
        const char* item;
        const char* exchange;
        const char* jump;
        bool warned;
    } cases[] = {
        {"a", "b", "b", true},
        {"a", "", "a", false},
        {"", "b", "b", false},
        {"", "", "", false},
    };
    AddExchanges(*mpItem, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + "/" + c.exchange);
        mpItem->mBranchLink = c.item;
        Exchange(0)->mBranchLink = c.exchange;
        mpConsole->Clear();
        DialogItemInstance instance(Ptr<DialogItem>(mpItem), String(), 5, kDialogBasePriority);
        instance.Execute();
        instance.OnChoreEnd(true);
        instance.Update();
        String jump("unset");
        ASSERT_TRUE(instance.IsFinished(&jump));
        EXPECT_EQ(jump, c.jump);
        const std::vector<std::string> lines = LinesOn("Dialog System");
        if (c.warned) {
            EXPECT_EQ(lines,
                      std::vector<std::string>{
                          "Warning, item talk has branch jump for both item (a) and exchange (b), using exchange"});
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(DialogRuntimeTest, AnExchangeWithoutChoreGoesToTheTextPlayerAndWarnsInCreateChoresMode) {
    AddExchanges(*mpItem, 1);
    EXPECT_EQ(Visit(*mpItem), 1u);
    EXPECT_TRUE(mpConsole->Lines().empty());

    TimedText::UseCreateChores();
    EXPECT_EQ(Visit(*mpItem), 1u);
    const std::vector<ConsoleLine> lines = mpConsole->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 0);
    EXPECT_EQ(lines[0].channel, "");
    EXPECT_EQ(lines[0].text, "Dialog Exchange \"town.dlg:talk has no chore!");
    EXPECT_EQ(lines[1].text, "This will cause odd side effects outside of the Tool!");

    // Without a text player the exchange ends at once instead of never.
    DialogItemInstance::SetExchangeTextPlayer(nullptr);
    DialogItemInstance instance(Ptr<DialogItem>(mpItem), String(), 5, kDialogBasePriority);
    instance.Execute();
    instance.Update();
    EXPECT_TRUE(instance.IsFinished());
}

TEST_F(DialogRuntimeTest, TheDialogUIPlaysAnExchangeWithoutChoreAsATimedTextOfItsLines) {
    AddExchanges(*mpItem, 1);
    ASSERT_NE(Exchange(0)->AddLine(), nullptr);
    ASSERT_NE(Exchange(0)->AddLine(), nullptr);
    InstallDialogHooks();
    ASSERT_EQ(DialogItemInstance::GetExchangeTextPlayer(), &DialogItemInstance::PlayExchangeAsTimedText);
    DialogItemInstance instance(Ptr<DialogItem>(mpItem), String(), 5, kDialogBasePriority);
    instance.Execute();
    DialogUI& ui = DialogUI::Get();
    const TimedText* text = ui.FindTimedText(5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLineCount(), 2);
    EXPECT_FALSE(text->IsDone());
    instance.Update();
    EXPECT_FALSE(instance.IsFinished());
    ui.Reset();
}

TEST_F(DialogRuntimeTest, UICallbacksAnnounceItemAndExchangeInOrder) {
    AddExchanges(*mpItem, 1);
    ASSERT_EQ(Run("log = '' function Mark(tag) return function(id) log = log .. tag .. id .. ' ' end end "
                  "ib = Mark('ib') ie = Mark('ie') eb = Mark('eb') ee = Mark('ee')"),
              "");
    DialogUI& ui = DialogUI::Get();
    ui.SetCallback(DialogUI::eItemBegin, String("ib"));
    ui.SetCallback(DialogUI::eItemEnd, String("ie"));
    ui.SetCallback(DialogUI::eExchangeBegin, String("eb"));
    ui.SetCallback(DialogUI::eExchangeEnd, String("ee"));
    Visit(*mpItem);
    EXPECT_EQ(Eval("log"), "ib5 eb5 ee5 ie5 ");

    // An invisible item announces nothing, even with the started-before-test switch.
    ASSERT_EQ(Run("log = ''"), "");
    MakeUnplayable(*mpItem);
    DialogManagerState::Get().SetBehaviorFlags(DialogManagerState::kBCItemExecuteBehavior);
    EXPECT_EQ(Visit(*mpItem), 0u);
    EXPECT_EQ(Eval("log"), "ie5 ");
}

TEST_F(DialogRuntimeTest, AnExchangeChorePlaysAtItsPriorityAndItsEndFinishesTheItem) {
    AddExchanges(*mpItem, 1);
    Exchange(0)->mhChore = AddChore("line.chore", Chore::kLooping);
    mpItem->mbSpoken = false;
    Instance();
    DialogItemInstance instance(Ptr<DialogItem>(mpItem), String(), 5, kDialogBasePriority);
    instance.Execute();
    EXPECT_FALSE(Instance().IsSpoken());
    Ptr<PlaybackController> controller(instance.GetController());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetPriority(), kExchangeChorePriority);
    EXPECT_FALSE(controller->TestFlags(PlaybackFlags::kLooping));
    EXPECT_TRUE(controller->IsActive());
    EXPECT_EQ(DialogManagerState::Get().GetPublishingInstanceID(), -1);
    EXPECT_TRUE(gPlayedTexts.empty());

    instance.Update();
    EXPECT_FALSE(instance.IsFinished());
    const int callbacks = controller->mCompletionCallbacks.GetCount();
    controller->CallCompletionCallbacks();
    EXPECT_EQ(instance.GetController(), nullptr);
    EXPECT_EQ(controller->mCompletionCallbacks.GetCount(), callbacks - 1);
    instance.Update();
    EXPECT_TRUE(instance.IsFinished());
}

TEST_F(DialogRuntimeTest, DeletingAPlayingItemStopsItsExchangeChore) {
    AddExchanges(*mpItem, 1);
    Exchange(0)->mhChore = AddChore("line.chore", 0);
    Ptr<PlaybackController> controller;
    {
        DialogItemInstance instance(Ptr<DialogItem>(mpItem), String(), 5, kDialogBasePriority);
        instance.Execute();
        controller = instance.GetController();
        ASSERT_NE(controller, nullptr);
    }
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kKilled));
    EXPECT_FALSE(controller->IsActive());
}

TEST_F(DialogRuntimeTest, BackgroundChoresStackPrioritiesAndEndByTheirFadeFlag) {
    const struct {
        const char* name;
        std::uint32_t flags;
        bool fades;
        bool loops;
    } cases[] = {
        {"fade.chore", Chore::kFadeInAndOut | Chore::kLooping, true, true},
        {"cut.chore", 0, false, false},
    };
    DialogInstance& instance = Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const String name(c.name);
        AddChore(c.name, c.flags);
        instance.AddBGChore(name, -978);
        const DialogInstance::BGChoreState* state = instance.FindBGChore(name);
        ASSERT_NE(state, nullptr);
        Ptr<PlaybackController> controller = state->mpController;
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->IsActive());
        EXPECT_EQ(controller->TestFlags(PlaybackFlags::kLooping), c.loops);
        EXPECT_EQ(controller->TestFlags(PlaybackFlags::kFadingIn), c.fades);
        // The fade-in is over.
        controller->FadeTo(0.0f, 1.0f, 1.0f, false, ePlaybackFadeLinear);
        CompletionCounter completions;
        controller->mCompletionCallbacks.Add(
            new Method1<CompletionCounter, PlaybackController>(&completions, &CompletionCounter::Hit));

        instance.AddBGChore(name, -958);
        EXPECT_EQ(controller->GetPriority(), -958);
        instance.RemoveBGChore(name);
        EXPECT_EQ(controller->GetPriority(), -978);
        EXPECT_TRUE(instance.HasBGChore(name));

        instance.RemoveBGChore(name);
        EXPECT_FALSE(instance.HasBGChore(name));
        EXPECT_EQ(controller->TestFlags(PlaybackFlags::kFadingOut), c.fades);
        EXPECT_EQ(controller->TestFlags(PlaybackFlags::kKilled), !c.fades);
        EXPECT_EQ(completions.mCount, c.fades ? 0 : 1);
        controller->mCompletionCallbacks.Clear();
    }
}

TEST_F(DialogRuntimeTest, DeletingAnInstanceEndsEveryBackgroundChoreWhateverItsStackHolds) {
    AddChore("room.chore", Chore::kLooping);
    AddChore("hum.chore", 0);
    auto instance = std::make_unique<DialogInstance>(Handle<DialogResource>());
    instance->SetID(8);
    instance->AddBGChore(String("room.chore"), -978);
    instance->AddBGChore(String("room.chore"), -958);
    instance->AddBGChore(String("hum.chore"), -998);
    Ptr<PlaybackController> room = instance->FindBGChore(String("room.chore"))->mpController;
    Ptr<PlaybackController> hum = instance->FindBGChore(String("hum.chore"))->mpController;
    mpConsole->Clear();
    instance.reset();
    EXPECT_TRUE(room->TestFlags(PlaybackFlags::kKilled));
    EXPECT_TRUE(hum->TestFlags(PlaybackFlags::kKilled));
    std::vector<std::string> texts;
    for (const ConsoleLine& line : mpConsole->Lines())
        texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Removing BG Chore: hum.chore", "Removing BG Chore: room.chore"}));

    // RemoveAllBGChores itself pops one level of each.
    DialogInstance& kept = Instance();
    kept.AddBGChore(String("room.chore"), -978);
    kept.AddBGChore(String("room.chore"), -958);
    kept.RemoveAllBGChores();
    ASSERT_TRUE(kept.HasBGChore(String("room.chore")));
    EXPECT_EQ(kept.FindBGChore(String("room.chore"))->mpController->GetPriority(), -978);
}

TEST_F(DialogRuntimeTest, InnerElementsPushASharedBackgroundChoreOnlyWithVersion2) {
    AddChore("room.chore", Chore::kLooping);
    mpItem->mhBackgroundChore = Handle<Chore>(String("room.chore"));
    for (bool version2 : {false, true}) {
        SCOPED_TRACE(version2);
        if (version2)
            DialogManagerState::Get().SetBehaviorFlags(DialogManagerState::kBGChoreBehaviorVersion2);
        DialogInstance& instance = Instance();
        DialogItemInstance outer(Ptr<DialogItem>(mpItem), String("outer"), 5, -978);
        DialogItemInstance inner(Ptr<DialogItem>(mpItem), String("inner"), 5, -958);
        EXPECT_TRUE(outer.StartBGChore());
        EXPECT_FALSE(outer.StartBGChore());
        EXPECT_TRUE(inner.StartBGChore());
        EXPECT_EQ(inner.IsBGChoreOwned(), version2);
        const DialogInstance::BGChoreState* state = instance.FindBGChore(String("room.chore"));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->mPriorities.GetSize(), version2 ? 2 : 1);
        EXPECT_EQ(state->mpController->GetPriority(), version2 ? -958 : -978);
        inner.StopBGChore();
        EXPECT_EQ(state->mpController->GetPriority(), -978);
        outer.StopBGChore();
        EXPECT_FALSE(instance.HasBGChore(String("room.chore")));
    }
}

TEST_F(DialogRuntimeTest, ItemStateIsPrunedToChangesAndDroppedWhenNothingDiffers) {
    AddExchanges(*mpItem, 2);
    PropertySet* runtime = DialogManagerState::Get().GetRuntimeProps().GetObject();
    {
        DialogItemInstance instance(Ptr<DialogItem>(mpItem), String(), 5, kDialogBasePriority);
        EXPECT_EQ(instance.GetStateKey(), "100");
        EXPECT_TRUE(instance.HasRuntimeState());
    }
    // Only defaults were written: the check drops the key.
    EXPECT_EQ(DialogManagerState::Get().GetQueuedStateKeyCount(), 1);
    PropertySet::UpdateModifiedSets();
    DialogManagerState::Get().ProcessStateKeyChecks();
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(runtime->ExistKey(Symbol("100"), false));

    // A changed index stays.
    {
        DialogItemInstance instance(Ptr<DialogItem>(mpItem), String(), 5, kDialogBasePriority);
        instance.SetCurrentExchangeIndex(1);
    }
    PropertySet::UpdateModifiedSets();
    DialogManagerState::Get().ProcessStateKeyChecks();
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(DialogManagerState::Get().GetQueuedStateKeyCount(), 0);
    ASSERT_NE(ItemState(), nullptr);
    int index = -1;
    EXPECT_TRUE(ItemState()->GetKeyValue<int>(Symbol("dlg current exchange index"), index, false));
    EXPECT_EQ(index, 1);
}

TEST_F(DialogRuntimeTest, AnElementRunAgainInTheFrameItsStateWasDroppedKeepsIt) {
    AddExchanges(*mpItem, 2);
    PropertySet* runtime = DialogManagerState::Get().GetRuntimeProps().GetObject();
    {
        DialogItemInstance instance(Ptr<DialogItem>(mpItem), String("k"), 5, kDialogBasePriority);
        instance.SetCurrentExchangeIndex(1);
    }
    runtime->RemoveKey(Symbol("k"));
    DialogItemInstance again(Ptr<DialogItem>(mpItem), String("k"), 5, kDialogBasePriority);
    PropertySet::UpdateModifiedSets();
    EXPECT_TRUE(runtime->ExistKey(Symbol("k"), false));
    EXPECT_EQ(again.GetCurrentExchangeIndex(), 1);
}

TEST_F(DialogRuntimeTest, StopCallsEveryEndCallbackEachTimeAndTimedTextEndsTheSoloExchange) {
    DialogInstance& instance = Instance();
    instance.GetEndCallbacks().Add(new Function1<int>(&RecordEnd));
    instance.GetEndCallbacks().Add(new Function1<int>(&RecordEnd));
    instance.Stop();
    EXPECT_TRUE(instance.IsFinished());
    instance.Stop();
    EXPECT_EQ(gEnded, (std::vector<int>{5, 5, 5, 5}));

    AddExchanges(*mpItem, 1);
    auto* solo = new DialogItemInstance(Ptr<DialogItem>(mpItem), String(), 5, kDialogBasePriority);
    instance.SetSoloItemInstance(solo);
    solo->Execute();
    EXPECT_EQ(gPlayedTexts, std::vector<std::uint32_t>{1});
    // The dialog UI tells the instance its text is done.
    GetLanguageHooks().mpExchangeFinished(5);
    gEnded.clear();
    instance.Update();
    EXPECT_EQ(instance.GetSoloItemInstance(), nullptr);
    EXPECT_EQ(gEnded, (std::vector<int>{5, 5}));
}

TEST_F(DialogRuntimeTest, LanguageHooksReadThePublishingIdAndTheSpokenFlag) {
    const LanguageHooks& hooks = GetLanguageHooks();
    EXPECT_EQ(hooks.mpGetDialogInstanceID(), -1);
    {
        DialogPublishingScope publishing(5);
        EXPECT_EQ(hooks.mpGetDialogInstanceID(), 5);
    }
    EXPECT_EQ(hooks.mpGetDialogInstanceID(), -1);
    Instance().SetSpoken(false);
    EXPECT_TRUE(hooks.mpIsUnspokenDialogInstance(5));
    EXPECT_FALSE(hooks.mpIsUnspokenDialogInstance(6));
    Instance().SetSpoken(true);
    EXPECT_FALSE(hooks.mpIsUnspokenDialogInstance(5));
}

TEST_F(DialogRuntimeTest, ChoreAgentRemapIsACopyAndNullEmptiesIt) {
    DialogManagerState& state = DialogManagerState::Get();
    Map<String, String> remap;
    remap[String("Boy")] = String("Hero");
    state.SetChoreAgentRemap(&remap);
    remap.clear();
    ASSERT_EQ(state.GetChoreAgentRemap().size(), 1u);
    state.SetChoreAgentRemap(&state.GetChoreAgentRemap());
    EXPECT_EQ(state.GetChoreAgentRemap().size(), 1u);
    state.SetChoreAgentRemap(nullptr);
    EXPECT_TRUE(state.GetChoreAgentRemap().empty());
}
