// The jump node in a run: jumps by name (in its own dialog or another) and to the node owning
// its chain, execute-and-return chains run in the node's own executor, returns, and targets that
// do not resolve.
#include "DlgGraphSupport.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgFolder.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgNodeWait.h"
#include "dlg/runtime/DlgExecutor.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgNodeInstanceJump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

class DlgJumpNodeTest : public DlgGraphTest {
public:
    void SetUp() override {
        DlgGraphTest::SetUp();
        mpOther = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
        mhOther = mCache.AddCachedObject<Dlg>("other.dlog", mpOther);
    }

    DlgNodeJump* Jump(char letter, std::uint64_t id, int behavior, std::uint64_t next = 0) {
        auto* jump = Add<DlgNodeJump>(letter, id, next);
        jump->mJumpBehavior = behavior;
        return jump;
    }
    // Sequence node 2 whose one element (910) leads to node 20.
    void AddSequence() {
        auto* sequence = Add<DlgNodeSequence>('Q', 2);
        auto* element = new DlgNodeSequence::Element();
        element->mDlgObjID = Id(910);
        element->mLink.mDlgObjID = Id(20);
        sequence->mElements.AddChild(element);
    }
    // A node of the other document, named.
    void AddOther(std::uint64_t id, const char* name) {
        auto* node = new DlgNodeText();
        node->mDlgObjID = Id(id);
        node->mName = Symbol(name);
        EXPECT_TRUE(mpOther->AddNode(node));
    }
    // The jump's instance in a fresh run root; its update's answer in state.
    Ptr<DlgNodeInstance> Update(DlgNodeJump* jump, int& state) {
        mpProps->ClearKeys(false);
        mRoot = Root();
        Ptr<DlgNodeInstance> instance = jump->CreateInstance(mRoot, mhDlg);
        state = instance->Update();
        return instance;
    }
    PrioritizedPropsList* Requests() const { return mRoot->GetRequests(false); }
    int RequestCount() const { return Requests() != nullptr ? Requests()->GetCount() : 0; }

    Dlg* mpOther = nullptr;
    Handle<Dlg> mhOther;
    Ptr<DlgContext> mRoot;
};

TEST_F(DlgJumpNodeTest, AJumpByNamePostsOneJumpRequestToTheNodeInTheDialogThatHasIt) {
    Add<DlgNodeText>('N', 5)->mName = Symbol("here");
    AddOther(70, "there");
    mpDlg->RebuildTables();
    struct Case {
        const char* name;
        bool otherSet;
        const char* otherName;
        std::uint64_t target;
        bool inOther;
    } cases[] = {
        {"there", true, "other.dlog", 70, true},  // the named dialog has it
        {"here", false, "", 5, false},            // no other dialog: its own
        {"here", true, "missing.dlog", 5, false}, // the other cannot be found: its own
    };
    DlgNodeJump* jump = Jump('J', 1, DlgNodeJump::eJumpAndExecute);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jump->mJumpToName = Symbol(c.name);
        jump->mhJumpToDlg = c.otherSet ? Handle<Dlg>(String(c.otherName)) : Handle<Dlg>();
        int state = 0;
        Ptr<DlgNodeInstance> instance = Update(jump, state);
        EXPECT_EQ(state, DlgNodeInstance::eRunning);
        ASSERT_EQ(RequestCount(), 1);
        PrioritizedPropsList::Node* request = Requests()->Front();
        EXPECT_EQ(request->mID, DlgContext::eRequestJump);
        EXPECT_EQ(request->mPriority, 500);
        DlgObjID target;
        Handle<Dlg> dlg;
        EXPECT_TRUE(request->mProps.GetKeyValue<DlgObjID>(Symbol(DlgInstance::kJumpToNodeIdKey), target, true));
        EXPECT_TRUE(request->mProps.GetKeyValue<Handle<Dlg>>(Symbol(DlgInstance::kJumpToNodeDlgKey), dlg, true));
        EXPECT_EQ(target, Id(c.target));
        EXPECT_TRUE(dlg.EqualTo(c.inOther ? mhOther : mhDlg));
        EXPECT_FALSE(request->mProps.ExistKey(Symbol(DlgInstance::kPendingNodesPostJumpKey), true));
        EXPECT_EQ(mRoot->GetExecutionCount(Id(1)), 1);
        // Waiting posts nothing more.
        EXPECT_EQ(instance->Update(), DlgNodeInstance::eRunning);
        EXPECT_EQ(RequestCount(), 1);
    }
}

TEST_F(DlgJumpNodeTest, ARunCarriesOutTheJumpIntoTheOtherDialog) {
    Add<DlgNodeStart>('S', 1, 2);
    DlgNodeJump* jump = Jump('J', 2, DlgNodeJump::eJumpAndExecute, 3);
    jump->mJumpToName = Symbol("there");
    jump->mhJumpToDlg = mhOther;
    Add<DlgNodeText>('T', 3);
    AddOther(70, "there");
    DlgExecutor executor;
    executor.mFlags = DlgExecutor::eFlagJumpsAndStops;
    Ptr<DlgContext> root = Root();
    executor.RunDlg(root, Id(1), false);
    executor.Update();
    executor.Update();
    const Events log = TakeLog();
    // The other document's node has no letter here; the jump's own successor never runs.
    EXPECT_EQ(std::count(log.begin(), log.end(), "T+"), 0);
    EXPECT_EQ(log.front(), "S+");
    EXPECT_EQ(executor.GetInstanceCount(), 0);
}

TEST_F(DlgJumpNodeTest, ATargetTheTargetDialogDoesNotHoldIsSkippedAndTheDialogGoesOn) {
    // Its parent resolves in its own dialog, but it names another one to jump in.
    AddSequence();
    DlgNodeJump* jump = Jump('J', 20, DlgNodeJump::eJumpAndExecute, 21);
    jump->mPrev.mDlgObjID = Id(910);
    jump->mJumpTargetClass = DlgNodeJump::eToParent;
    jump->mhJumpToDlg = mhOther;
    Add<DlgNodeText>('T', 21)->mPrev.mDlgObjID = Id(20);
    mpDlg->RebuildTables();

    int state = 0;
    Update(jump, state);
    EXPECT_EQ(state, DlgNodeInstance::eDone);
    EXPECT_EQ(RequestCount(), 0);

    DlgExecutor executor;
    executor.mFlags = DlgExecutor::eFlagJumpsAndStops;
    executor.RunDlg(Root(), Id(20), false);
    executor.Update();
    EXPECT_EQ(TakeLog(), (Events{"J+", "J-", "T+", "T-"}));
}

TEST_F(DlgJumpNodeTest, AJumpToItsParentFindsTheNodeOwningItsChainOrLogsThatThereIsNone) {
    auto* folder = new DlgFolder();
    folder->mDlgObjID = Id(900);
    auto* head = new DlgFolderChild();
    head->mDlgObjID = Id(901);
    head->mLink.mDlgObjID = Id(1);
    folder->AddChild(head);
    mpDlg->AddFolder(folder);
    DlgNodeJump* inFolder = Jump('F', 1, DlgNodeJump::eJumpAndExecute);
    inFolder->mPrev.mDlgObjID = Id(901);
    AddSequence();
    Add<DlgNodeText>('T', 20, 21)->mPrev.mDlgObjID = Id(910);
    DlgNodeJump* inElement = Jump('J', 21, DlgNodeJump::eJumpAndExecute);
    inElement->mPrev.mDlgObjID = Id(20);
    mpDlg->RebuildTables();
    for (DlgNodeJump* jump : {inFolder, inElement})
        jump->mJumpTargetClass = DlgNodeJump::eToParent;

    Ptr<DlgContext> root = Root();
    Ptr<DlgNodeInstance> element21 = inElement->CreateInstance(root, mhDlg);
    EXPECT_EQ(static_cast<DlgNodeInstanceJump*>(element21.Get())->ResolveTargetID(), Id(2));
    EXPECT_TRUE(Warnings().empty());

    Ptr<DlgNodeInstance> folder1 = inFolder->CreateInstance(root, mhDlg);
    EXPECT_TRUE(static_cast<DlgNodeInstanceJump*>(folder1.Get())->ResolveTargetID().IsNull());
    const std::string expected =
        "Error attempting to jump to parent of node with id \"dlg_id: " + std::to_string(Id(1).mID.GetCRC()) +
        "\" - parent not found";
    EXPECT_EQ(Warnings(), (std::vector<std::string>{expected}));
}

TEST_F(DlgJumpNodeTest, AJumpWhoseTargetDoesNotResolveEndsItsDialogWithAWarning) {
    Add<DlgNodeText>('N', 5)->mName = Symbol("here");
    struct Case {
        const char* name;
        const char* line;
    } cases[] = {
        {"", "Warning, jumping did not specify target name, terminating..."},
        {"nowhere", "Warning, jumping found no node of the target name, terminating..."},
    };
    DlgNodeJump* jump = Jump('J', 1, DlgNodeJump::eJumpAndExecute, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mConsole.Clear();
        jump->mJumpToName = c.name[0] != '\0' ? Symbol(c.name) : Symbol();
        int state = 0;
        Update(jump, state);
        EXPECT_EQ(state, DlgNodeInstance::eStopped);
        EXPECT_EQ(RequestCount(), 0);
        EXPECT_EQ(Warnings(), (std::vector<std::string>{c.line}));

        // In a run the dialog ends there rather than waiting on the jump for ever.
        DlgExecutor executor;
        executor.mFlags = DlgExecutor::eFlagJumpsAndStops;
        TakeLog();
        executor.RunDlg(Root(), Id(1), false);
        executor.Update();
        EXPECT_EQ(executor.GetInstanceCount(), 0);
        const Events log = TakeLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "N+"), 0);
    }
}

TEST_F(DlgJumpNodeTest, AReturnNoExecutorCarriesOutIsTakenBackOnTheNextUpdate) {
    DlgNodeJump* jump = Jump('R', 1, DlgNodeJump::eReturn, 2);
    Add<DlgNodeText>('T', 2);
    int state = 0;
    Ptr<DlgNodeInstance> instance = Update(jump, state);
    EXPECT_EQ(state, DlgNodeInstance::eRunning);
    ASSERT_EQ(RequestCount(), 1);
    EXPECT_EQ(Requests()->Front()->mID, DlgContext::eRequestEnd);
    EXPECT_EQ(Requests()->Front()->mPriority, 500);
    EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
    EXPECT_EQ(RequestCount(), 0);

    // Under executor flags that carry out jumps and stops only (as the dialog manager's), the
    // dialog goes on after the return in the next pass.
    DlgExecutor executor;
    executor.mFlags = DlgExecutor::eFlagJumpsAndStops;
    Ptr<DlgContext> root = Root();
    executor.RunDlg(root, Id(1), false);
    executor.Update();
    EXPECT_EQ(TakeLog(), (Events{"R+"}));
    executor.Update();
    EXPECT_EQ(TakeLog(), (Events{"R-", "T+", "T-"}));
    EXPECT_EQ(executor.GetInstanceCount(), 0);
}

TEST_F(DlgJumpNodeTest, AnExecuteAndReturnJumpRunsTheTargetChainThenTheOuterDialogGoesOn) {
    // Outer: S -> X (execute and return to "sub") -> T. Target chain: A -> W (waits a frame)
    // -> R (return) -> n, which the return skips.
    InjectedGameClock clock(1.0f);
    Add<DlgNodeStart>('S', 1, 2);
    Jump('X', 2, DlgNodeJump::eJumpExecuteAndReturn, 3)->mJumpToName = Symbol("sub");
    Add<DlgNodeText>('T', 3);
    Add<DlgNodeText>('A', 10, 11)->mName = Symbol("sub");
    auto* wait = Add<DlgNodeWait>('W', 11, 12);
    auto* time = new DlgConditionTime();
    time->mSeconds = 0.5f;
    wait->AddCondition(time);
    Jump('R', 12, DlgNodeJump::eReturn, 13);
    Add<DlgNodeNotes>('n', 13);
    mpDlg->RebuildTables();
    DlgExecutor executor;
    executor.mFlags = DlgExecutor::eFlagJumpsAndStops;
    Ptr<DlgContext> root = Root();
    executor.RunDlg(root, Id(1), false);
    executor.Update();
    Events first = TakeLog();
    EXPECT_EQ(std::count(first.begin(), first.end(), "A+"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "T+"), 0);
    for (int frame = 0; frame < 4 && executor.GetInstanceCount() > 0; ++frame) {
        clock.Frames(1);
        executor.Update();
    }
    const Events rest = TakeLog();
    EXPECT_EQ(std::count(rest.begin(), rest.end(), "R+"), 1);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), "n+"), 0);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), "T+"), 1);
    EXPECT_EQ(executor.GetInstanceCount(), 0);
}

TEST_F(DlgJumpNodeTest, AnOrganizedChainThatEndsAtOnceOrCannotStartEndsTheNodeInOneUpdate) {
    // X1 returns to "quick", a chain that needs no time; X2 names a parent its other dialog lacks.
    Add<DlgNodeText>('A', 10, 11)->mName = Symbol("quick");
    Add<DlgNodeNotes>('a', 11);
    DlgNodeJump* quick = Jump('X', 1, DlgNodeJump::eJumpExecuteAndReturn);
    quick->mJumpToName = Symbol("quick");
    AddSequence();
    DlgNodeJump* missing = Jump('Y', 20, DlgNodeJump::eJumpExecuteAndReturn);
    missing->mPrev.mDlgObjID = Id(910);
    missing->mJumpTargetClass = DlgNodeJump::eToParent;
    missing->mhJumpToDlg = mhOther;
    mpDlg->RebuildTables();
    struct Case {
        const char* name;
        DlgNodeJump* jump;
        int chains;
    } cases[] = {{"chain ends in its first step", quick, 1}, {"chain cannot start", missing, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakeLog();
        int state = 0;
        Ptr<DlgNodeInstance> instance = Update(c.jump, state);
        EXPECT_EQ(state, DlgNodeInstance::eDone);
        auto* jump = static_cast<DlgNodeInstanceJump*>(instance.Get());
        // A finished chain stays in the node's executor; nothing starts it again.
        EXPECT_EQ(jump->mExecutor.GetInstanceCount(), c.chains);
        EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
        EXPECT_EQ(jump->mExecutor.GetInstanceCount(), c.chains);
        EXPECT_EQ(mRoot->GetExecutionCount(c.jump->GetID()), 1);
        const Events log = TakeLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "A+"), c.chains);
    }
}

} // namespace
