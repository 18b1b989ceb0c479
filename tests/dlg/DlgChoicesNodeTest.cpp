// Choices in a run: which choices are offered and where they are kept, the choices-available and
// choices-changed callbacks, cancelling, taking a choice (the jump with pre- and post-choices), the
// query of a run's offers and the first line a choice leads to.
#include "DlgContainerSupport.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgNodeCancelChoices.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/runtime/DlgConditionInstance.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstanceChoices.h"
#include "dlg/runtime/DlgVisitors.h"
#include "language/LanguageDB.h"
#include "meta/Function1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An exchange that is done at once: what a run needs of one to look ahead and find lines.
using QuickExchange = TickingNode<DlgNodeExchange>;

using Events = std::vector<std::string>;

// Text S(1) -> choices C(5) -> a node K(3) that holds the run for 50 frames. Choice n (letter
// 'a' + n, id 980 + n) leads to a logic node of its letter (id 60 + n) unless told otherwise; it
// is hidden while "<letter> ok" is in mHidden, and waits on player input when asked.
class DlgChoicesTest : public DlgContainerTest {
public:
    void SetUp() override {
        DlgContainerTest::SetUp();
        SetDlg20SystemEnabled(true);
        DlgManager::Create();
        mpManager = GetDlgManager();
        ASSERT_NE(mpManager, nullptr);
        DlgScriptCallbacks& callbacks = DlgScriptCallbacks::Get();
        callbacks.mChoicesAvailable.Add(new Function1<int>(+[](int id) { Log("available " + std::to_string(id)); }));
        callbacks.mChoicesChanged.Add(new Function1<int>(+[](int id) { Log("changed " + std::to_string(id)); }));
        Add<DlgNodeText>('S', 1, 5);
        mpChoices = Add<DlgNodeChoices>('C', 5, 3);
        Add<TickNode>('K', 3)->mFrames = 50;
    }
    void TearDown() override {
        mRoot = nullptr;
        DlgManager::Destroy();
        ResetDialogSystemVersion();
        DlgContainerTest::TearDown();
    }

    DlgChoice* AddChoice(char letter, bool input = true, DlgNodeChoices* node = nullptr) {
        const int n = letter - 'a';
        Add<DlgNodeLogic>(letter, 60 + n);
        return AddChoiceTo(node != nullptr ? node : mpChoices, letter, 60 + n, input);
    }
    DlgChoice* AddChoiceTo(DlgNodeChoices* node, char letter, std::uint64_t chain, bool input) {
        auto* choice = NewChild<DlgChoice>(980 + (letter - 'a'), chain);
        ShowUnless(choice, std::string(1, letter) + " ok");
        if (input)
            choice->AddCondition(new DlgConditionInput());
        node->mChoices.AddChild(choice);
        return choice;
    }

    // Starts the run in the manager and passes frames.
    int Start(int frames = 1) {
        mpDlg->RebuildTables();
        // Run ids from the manager, as scripts' runs get them.
        mRoot = Ptr<DlgContext>(new DlgContext(mhDlg, DlgContext::eModeRun, mpManager, mpProps.get()));
        const int id = mpManager->RunDlg(mRoot, Id(1), false);
        Frames(frames);
        return id;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            mpManager->PeriodicCall();
    }
    // The nodes begun since the last call ("<letter>+") and the choices callbacks.
    Events Happened() {
        Events out;
        for (const std::string& entry : TakeLog()) {
            if ((entry.size() == 2 && entry[1] == '+') || entry.rfind("available ", 0) == 0 ||
                entry.rfind("changed ", 0) == 0)
                out.push_back(entry);
        }
        return out;
    }

    // The run's offers in GetActiveChoices order, as the letters of their choices.
    std::string Offered(DlgContext* context = nullptr) {
        DlgChoiceArray offers;
        DlgNodeInstanceChoices::GetActiveChoices(context != nullptr ? context : mRoot.Get(), offers);
        std::string letters;
        for (int i = 0; i < offers.GetSize(); ++i)
            letters += offers[i] ? static_cast<char>('a' + offers[i]->mChoiceID.mID.GetCRC() - 980) : '?';
        return letters;
    }
    void Select(char letter) {
        DlgChoiceArray offers;
        DlgNodeInstanceChoices::GetActiveChoices(mRoot.Get(), offers);
        for (int i = 0; i < offers.GetSize(); ++i) {
            int input = -1;
            if (offers[i]->mChoiceID == Id(980 + (letter - 'a')) && offers[i]->FindInputID(&input))
                DlgConditionInstanceInput::SetInputState(input, true);
        }
    }
    PropertySet* ActiveSet() {
        return DlgNodeInstanceChoices::GetChoiceSet(mRoot.Get(), Symbol(DlgNodeInstanceChoices::kActiveChoicesKey));
    }
    bool HasLiveKey(PropertySet* set, const char* key) {
        Set<Symbol> keys;
        DlgNodeInstanceChoices::GetLiveKeys(*set, keys);
        return keys.count(Symbol(key)) != 0;
    }
    // One visit of a choices node, outside the manager's run.
    int Visit(DlgNodeChoices* node, const Ptr<DlgContext>& parent) {
        mpDlg->RebuildTables();
        Ptr<DlgNodeInstance> instance = node->CreateInstance(parent, mhDlg);
        return instance->Update();
    }
    static std::string ChainOf(const DlgObjID& id) { return std::to_string(id.mID.GetCRC()); }

    DlgManager* mpManager = nullptr;
    DlgNodeChoices* mpChoices = nullptr;
    Ptr<DlgContext> mRoot;
};

} // namespace

TEST_F(DlgChoicesTest, VisibleChoicesAreOfferedUnderTheNodeInSetOrderAndScriptsToldOnce) {
    AddChoice('a');
    AddChoice('b');
    AddChoice('c');
    mHidden = {"b ok"};
    const int id = Start();
    EXPECT_EQ(Happened(), (Events{"S+", "C+", "available " + std::to_string(id), "K+"}));
    const DlgChoiceArray* stored = ActiveSet()->GetKeyValuePtr<DlgChoiceArray>(Id(5).mID, false);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->GetSize(), 2);
    EXPECT_EQ((*stored)[0]->mChoiceID, Id(980));
    EXPECT_EQ((*stored)[1]->mChoiceID, Id(982));
    EXPECT_EQ((*stored)[0]->mChoicesNodeID, Id(5));
    EXPECT_EQ((*stored)[0]->GetChoice(), mpChoices->mChoices.FindChild(Id(980)).Get());
    // The offers outlive the node: the run went on, they stay until one is taken.
    Frames(3);
    EXPECT_EQ(Offered(), "ac");
}

TEST_F(DlgChoicesTest, OnlyChoicesWhoseChainReachesAnActionNodeAreOffered) {
    Add<DlgNodeNotes>('n', 70, 0);
    Add<DlgNodeNotes>('m', 71, 72);
    Add<QuickExchange>('x', 72);
    AddChoice('a');                        // a logic node
    AddChoiceTo(mpChoices, 'b', 0, true);  // an empty chain
    AddChoiceTo(mpChoices, 'c', 70, true); // only a notes node
    AddChoiceTo(mpChoices, 'd', 71, true); // notes, then an exchange
    Start();
    EXPECT_EQ(Offered(), "ad");
}

TEST_F(DlgChoicesTest, OffersWithoutAnInputConditionAreStoredButTellNoScript) {
    struct Case {
        const char* name;
        bool firstWaits;
        bool secondWaits;
        int told;
    } cases[] = {{"none waits on input", false, false, 0}, {"one waits", false, true, 1}, {"both wait", true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpChoices->mChoices.ClearChildren();
        AddChoice('a', c.firstWaits);
        AddChoice('b', c.secondWaits);
        Start();
        int told = 0;
        for (const std::string& entry : Happened())
            told += entry.rfind("available ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(Offered(), "ab");
        mpManager->RemoveAll();
    }
}

TEST_F(DlgChoicesTest, AVisitReplacesItsNodesOffersAndLeavesOtherNodesOffers) {
    AddChoice('a');
    AddChoice('b');
    auto* other = Add<DlgNodeChoices>('D', 6);
    AddChoice('c', true, other);
    mpDlg->RebuildTables();
    mRoot = Root();
    EXPECT_EQ(Visit(mpChoices, mRoot), DlgNodeInstance::eDone);
    EXPECT_EQ(Visit(other, mRoot), DlgNodeInstance::eDone);
    mHidden = {"a ok"};
    EXPECT_EQ(Visit(mpChoices, mRoot), DlgNodeInstance::eDone);
    EXPECT_EQ(Offered(), "bc");
    DlgNodeInstanceChoices::RemoveAllChoices(mRoot.Get());
    EXPECT_EQ(Offered(), "");
}

TEST_F(DlgChoicesTest, EvaluationRunsOfferNothingAndOnlyTheCountingOneCounts) {
    AddChoice('a');
    for (const int mode : {DlgContext::eModeEvaluate, DlgContext::eModeEvaluateCounting}) {
        SCOPED_TRACE(mode);
        mpProps.reset(NewRuntimeProps());
        Ptr<DlgContext> root = Root(mode);
        EXPECT_EQ(Visit(mpChoices, root), DlgNodeInstance::eDone);
        EXPECT_EQ(Offered(root.Get()), "");
        EXPECT_EQ(root->GetExecutionCount(Id(5)), mode == DlgContext::eModeEvaluateCounting ? 1 : 0);
        EXPECT_EQ(Happened(), Events{});
    }
}

TEST_F(DlgChoicesTest, TakingAChoiceJumpsToItsChainInTheNextFrameAndWithdrawsTheNodesOffers) {
    AddChoice('a');
    AddChoice('b');
    AddChoice('c');
    Start();
    Happened();
    Frames(2);
    EXPECT_EQ(Offered(), "abc");
    EXPECT_EQ(Happened(), Events{}); // nothing taken while no input came
    Select('b');
    Frames(1);
    EXPECT_EQ(Happened(), (Events{"b+"}));
    EXPECT_EQ(Offered(), "");
    EXPECT_FALSE(HasLiveKey(ActiveSet(), "dlg_id: 5"));
}

TEST_F(DlgChoicesTest, TheJumpRunsAVisiblePreChoiceChainThenTheChoiceThenAVisiblePostChoice) {
    Add<DlgNodeLogic>('p', 90);
    Add<DlgNodeLogic>('q', 91);
    AddChoice('a');
    AddChoice('b');
    struct Case {
        const char* name;
        std::uint64_t preChain, postChain; // 0: no such child
        std::set<std::string> hidden;
        std::uint64_t target;
        std::vector<std::uint64_t> pending;
        Events run;
    } cases[] = {
        {"both visible", 90, 91, {}, 90, {61, 91}, {"p+", "b+", "q+"}},
        {"neither", 0, 0, {}, 61, {}, {"b+"}},
        {"pre hidden", 90, 91, {"pre ok"}, 61, {91}, {"b+", "q+"}},
        {"post chain empty", 90, 1000, {}, 90, {61}, {"p+", "b+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpChoices->mPreChoice.ClearChildren();
        mpChoices->mPostChoice.ClearChildren();
        if (c.preChain != 0) {
            auto* pre = NewChild<DlgChoicesChildPre>(950, c.preChain);
            ShowUnless(pre, "pre ok");
            mpChoices->mPreChoice.AddChild(pre);
        }
        if (c.postChain != 0) {
            auto* post = NewChild<DlgChoicesChildPost>(951, c.postChain == 1000 ? 0 : c.postChain);
            mpChoices->mPostChoice.AddChild(post);
        }
        mHidden = c.hidden;
        const int id = Start();
        Select('b');
        Ptr<DlgInstance> instance = mpManager->FindDlgInstance(id);
        ASSERT_TRUE(instance);
        DlgNodeInstanceChoices::ProcessSelectedChoices(Ptr<DlgContext>(instance));
        PrioritizedPropsList* requests = instance->GetRequests(false);
        ASSERT_NE(requests, nullptr);
        ASSERT_NE(requests->Front(), nullptr);
        PropertySet& payload = requests->Front()->mProps;
        EXPECT_EQ(requests->Front()->mID, DlgContext::eRequestJump);
        EXPECT_EQ(requests->Front()->mPriority, DlgContext::kJumpPriority);
        DlgObjID target;
        Handle<Dlg> dlg;
        EXPECT_TRUE(payload.GetKeyValue(Symbol(DlgInstance::kJumpToNodeIdKey), target, false));
        EXPECT_TRUE(payload.GetKeyValue(Symbol(DlgInstance::kJumpToNodeDlgKey), dlg, false));
        EXPECT_EQ(ChainOf(target), std::to_string(c.target));
        EXPECT_EQ(dlg.GetObject(), mpDlg);
        DCArray<DlgObjIDAndDlg> pending;
        EXPECT_EQ(payload.GetKeyValue(Symbol(DlgInstance::kPendingNodesPostJumpKey), pending, false),
                  !c.pending.empty());
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < pending.GetSize(); ++i) {
            ids.push_back(pending[i].mID.mID.GetCRC());
            EXPECT_EQ(pending[i].mDlg.GetObject(), mpDlg);
        }
        EXPECT_EQ(ids, c.pending);
        Happened();
        Frames(1);
        EXPECT_EQ(Happened(), c.run);
        mpManager->RemoveAll();
    }
}

TEST_F(DlgChoicesTest, TwoChoicesPassingInOneFrameQueueTwoJumpsAndTheFirstOfferedIsTaken) {
    // Without conditions a choice passes at the first look after its offer.
    AddChoice('a', false);
    AddChoice('b', false);
    const int id = Start();
    EXPECT_EQ(Offered(), "ab");
    Ptr<DlgInstance> instance = mpManager->FindDlgInstance(id);
    DlgNodeInstanceChoices::ProcessSelectedChoices(Ptr<DlgContext>(instance));
    PrioritizedPropsList* requests = instance->GetRequests(false);
    ASSERT_NE(requests, nullptr);
    ASSERT_NE(requests->Front(), nullptr);
    ASSERT_NE(requests->Front()->mpNext, nullptr);
    DlgObjID first, second;
    requests->Front()->mProps.GetKeyValue(Symbol(DlgInstance::kJumpToNodeIdKey), first, false);
    requests->Front()->mpNext->mProps.GetKeyValue(Symbol(DlgInstance::kJumpToNodeIdKey), second, false);
    EXPECT_EQ(first, Id(60));
    EXPECT_EQ(second, Id(61));
    EXPECT_EQ(Offered(), "");
    Happened();
    Frames(1);
    EXPECT_EQ(Happened(), (Events{"a+"}));
}

TEST_F(DlgChoicesTest, AChoiceWhoseDataIsGoneOnlyWithdrawsItsNodesOffers) {
    AddChoice('a', false);
    AddChoice('b', false);
    const int id = Start();
    EXPECT_EQ(Offered(), "ab");
    DlgChild* gone = mpChoices->mChoices.GetChild(0);
    mpChoices->mChoices.mChildren.RemoveElement(0);
    delete gone;
    Ptr<DlgInstance> instance = mpManager->FindDlgInstance(id);
    DlgNodeInstanceChoices::ProcessSelectedChoices(Ptr<DlgContext>(instance));
    // The second choice still exists and passes: its jump is the only one.
    PrioritizedPropsList* requests = instance->GetRequests(false);
    ASSERT_NE(requests->Front(), nullptr);
    EXPECT_EQ(requests->Front()->mpNext, nullptr);
    EXPECT_EQ(Offered(), "");
}

TEST_F(DlgChoicesTest, CancellingEmptiesTheSetKeepsItsKeyAndTellsScriptsOnceEvenWithNothingOffered) {
    Add<DlgNodeCancelChoices>('X', 7, 3);
    mpChoices->mNext.mDlgObjID = Id(7);
    for (const bool offers : {true, false}) {
        SCOPED_TRACE(offers);
        mpChoices->mChoices.ClearChildren();
        if (offers)
            AddChoice('a');
        const int id = Start();
        Events expected{"S+", "C+"};
        if (offers)
            expected.push_back("available " + std::to_string(id));
        expected.insert(expected.end(), {"X+", "changed " + std::to_string(id), "K+"});
        EXPECT_EQ(Happened(), expected);
        EXPECT_EQ(Offered(), "");
        PropertySet* transient = mRoot->GetTransientProperties();
        EXPECT_TRUE(HasLiveKey(transient, DlgNodeInstanceChoices::kActiveChoicesKey));
        Set<Symbol> keys;
        DlgNodeInstanceChoices::GetLiveKeys(*ActiveSet(), keys);
        EXPECT_TRUE(keys.empty());
        mpManager->RemoveAll();
    }
}

TEST_F(DlgChoicesTest, TheEndOfARunWithdrawsItsOffers) {
    AddChoice('a');
    const int id = Start();
    EXPECT_EQ(Offered(), "a");
    DlgChoiceArray held;
    DlgNodeInstanceChoices::GetActiveChoices(mRoot.Get(), held);
    mpManager->StopDlg(id, true, true);
    EXPECT_FALSE(HasLiveKey(mRoot->GetTransientProperties(), DlgNodeInstanceChoices::kActiveChoicesKey));
    // A copy taken before keeps its choice alive with its data.
    ASSERT_EQ(held.GetSize(), 1);
    EXPECT_EQ(held[0]->GetChoice(), mpChoices->mChoices.FindChild(Id(980)).Get());
}

TEST_F(DlgChoicesTest, ActiveChoicesComeGroupedByAscendingNodeId) {
    // The node with the higher id offers first.
    auto* low = Add<DlgNodeChoices>('D', 4);
    AddChoice('a');
    AddChoice('b');
    AddChoice('c', true, low);
    AddChoice('d', true, low);
    mpDlg->RebuildTables();
    mRoot = Root();
    Visit(mpChoices, mRoot);
    Visit(low, mRoot);
    EXPECT_EQ(Offered(), "cdab");
    DlgNodeInstanceChoices::RemoveAllChoices(mRoot.Get());
}

TEST_F(DlgChoicesTest, TheFirstLineTextIsThatOfTheFirstLineOfTheFirstExchangeReached) {
    LanguageDB::SetCurrentProjectID(1);
    mpDlg->mLangDB.miUniqueID = 1;
    LanguageRes* record = mpDlg->mLangDB.AddRes();
    ASSERT_NE(record, nullptr);
    record->mLocalData.AddNewElement()->mText = "Where is the key?";
    // Chain of a: notes, then an exchange whose first entry is a note, then its line.
    Add<DlgNodeNotes>('n', 70, 72);
    auto* exchange = Add<QuickExchange>('x', 72);
    exchange->GetLineCollection().AddLine()->mLangResProxy.mID = static_cast<std::int32_t>(record->mID);
    Note* note = nullptr;
    exchange->GetNoteCollection().AddNote(&note);
    for (const int type : {DlgNodeExchange::Entry::eNote, DlgNodeExchange::Entry::eLine}) {
        DlgNodeExchange::Entry* entry = exchange->mEntries.AddNewElement();
        entry->mID = 1;
        entry->mType = type;
    }
    AddChoiceTo(mpChoices, 'a', 70, true);
    AddChoice('b'); // a logic node only
    Start();
    DlgChoiceArray offers;
    DlgNodeInstanceChoices::GetActiveChoices(mRoot.Get(), offers);
    ASSERT_EQ(offers.GetSize(), 2);
    // Evaluations run beside the run under ids of their own.
    Ptr<DlgContext> probe(new DlgContext(mhDlg, DlgContext::eModeRun, mpManager, mpProps.get()));
    const DlgNodeAndDlg found = mpManager->FindNextExchangeNode(probe, Handle<Dlg>(), Id(5), Id(980), false);
    EXPECT_EQ(found.mpNode, exchange);
    String direct;
    exchange->GetFirstLineText(direct);
    EXPECT_EQ(direct, String("Where is the key?"));
    EXPECT_EQ(offers[0]->GetFirstLineText(), String("Where is the key?"));
    EXPECT_EQ(offers[1]->GetFirstLineText(), String());
    // The look-ahead leaves no trace in the run.
    EXPECT_EQ(mRoot->GetExecutionCount(Id(72)), 0);
}

TEST_F(DlgChoicesTest, PresentationValuesAreTheModuleKeysSetAlongTheChainUpToTheFirstJump) {
    // The module file names the keys; the chain's objects set them, a later object winning.
    auto* module = static_cast<PropertySet*>(GetMetaClassDescription<PropertySet>()->New());
    module->SetKeyValue<int>(Symbol("Tint"), 0, true);
    module->SetKeyValue<int>(Symbol("Order"), 0, true);
    module->SetKeyValue<int>(Symbol("Icon"), 7, true);
    Handle<PropertySet> held =
        mCache.AddCachedObject<PropertySet>(String(DlgNodeInstanceChoices::kPresentationPropsName), module);
    // The preferences' defaults add their keys through the module's parent.
    auto* defaults = static_cast<PropertySet*>(GetMetaClassDescription<PropertySet>()->New());
    defaults->SetKeyValue<int>(Symbol("Glow"), 0, true);
    Handle<PropertySet> defaultsHandle = mCache.AddCachedObject<PropertySet>(String("choice_defaults.prop"), defaults);
    SetChoicePresentationParent(defaultsHandle);
    EXPECT_TRUE(module->IsParent(defaultsHandle, false));
    auto userProps = [](DlgObjectPropsOwner& owner, std::vector<std::pair<const char*, int>> keys) {
        PropertySet* props = owner.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps);
        for (const auto& [key, value] : keys)
            props->SetKeyValue<int>(Symbol(key), value, true);
    };
    userProps(*Add<DlgNodeText>('t', 70, 71), {{"Tint", 5}, {"Junk", 9}, {"Glow", 4}});
    userProps(*Add<DlgNodeLogic>('l', 71, 72), {{"Order", 2}});
    auto* jump = Add<DlgNodeJump>('j', 72);
    jump->mJumpToName = Symbol("beyond");
    userProps(*Add<DlgNodeText>('z', 73), {{"Tint", 99}});
    mpDlg->FindNode(Id(73))->mName = Symbol("beyond");
    userProps(*AddChoiceTo(mpChoices, 'a', 70, true), {{"Order", 1}});
    Start();
    DlgChoiceArray offers;
    DlgNodeInstanceChoices::GetActiveChoices(mRoot.Get(), offers);
    ASSERT_EQ(offers.GetSize(), 1);
    PropertySet& shown = offers[0]->mPresentationProps;
    struct Case {
        const char* key;
        bool present;
        int value;
    } cases[] = {{"Tint", true, 5}, {"Order", true, 2}, {"Glow", true, 4}, {"Icon", false, 0}, {"Junk", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int value = -1;
        EXPECT_EQ(shown.GetKeyValue<int>(Symbol(c.key), value, false), c.present);
        if (c.present) {
            EXPECT_EQ(value, c.value);
        }
    }
    DlgNodeInstanceChoices::RemoveAllChoices(mRoot.Get());
}
