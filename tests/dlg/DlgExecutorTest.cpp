// Running dialogs: the executor's pass, dialog instances (walk, return queue, requests, stop
// after a node, pause), the dialog manager's callbacks, queued stops and end-of-run steps, and
// the bounds that end runs which never yield.
#include "dlg/runtime/DlgExecutor.h"
#include "DlgGraphSupport.h"
#include "animation/IdleGroup.h"
#include "animation/IdleManager.h"
#include "app/EngineSteps.h"
#include "core/Periodic.h"
#include "dlg/data/DlgClassRegistry.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeScript.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgNodeWait.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstanceLeaf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Events = std::vector<std::string>;

std::string Looping(int id) {
    return "Warning, dialog instance " + std::to_string(id) +
           " appears to be in an infinite loop w/o a node that relinquishes control.  Terminating.";
}

// Stands in for a jump node: every update posts a jump to its link's target and waits for it.
class JumpPoster : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override {
        RunPrologue(true);
        auto* jump = static_cast<DlgNodeJump*>(GetNode());
        PrioritizedPropsList::Node* request = GetRequests(true)->Insert(eRequestJump, kJumpPriority);
        request->mProps.SetKeyValue<DlgObjID>(Symbol(DlgInstance::kJumpToNodeIdKey), jump->mJumpToLink.mDlgObjID, true);
        request->mProps.SetKeyValue<Handle<Dlg>>(Symbol(DlgInstance::kJumpToNodeDlgKey), GetDlg(), true);
        mRunState = eRunning;
        return mRunState;
    }
};

class PostingJumpNode : public DlgNodeJump {
public:
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override {
        return MakeDlgNodeInstance<JumpPoster>(parent, dlg, this);
    }
};

// A node kind that never settles: it asks to be run again for ever.
class Restless : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override { return 7; }
};

class RestlessNode : public DlgNodeNotes {
public:
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override {
        return MakeDlgNodeInstance<Restless>(parent, dlg, this);
    }
};

// An idle of a group: notes how it was ended.
class RecordingIdle : public IdleGroupMember {
public:
    RecordingIdle(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mpLog(log) {}
    bool IsActive() const override { return true; }
    void TransitionOut(int kind, float time) override {
        mpLog->push_back(mName + " out " + std::to_string(kind) + " " + std::to_string(static_cast<int>(time)));
    }
    std::string mName;
    std::vector<std::string>* mpLog;
};

class DlgExecutorTest : public DlgGraphTest {
public:
    // Start(S) -> Text(T) -> Wait(W, 1 s) -> Exit(X).
    void BuildTimedChain() {
        Add<DlgNodeStart>('S', 1, 2);
        Add<DlgNodeText>('T', 2, 3);
        auto* wait = Add<DlgNodeWait>('W', 3, 4);
        auto* time = new DlgConditionTime();
        time->mSeconds = 1.0f;
        wait->AddCondition(time);
        Add<DlgNodeExit>('X', 4);
    }

    // Steps of 1/8 s: exact in binary, below the frame clock's clamp.
    InjectedGameClock mClock{0.125f};
    DlgManager mManager;

    // The console lines of runs ended as looping (a logic node's rule may add its own lines).
    Events LoopWarnings() const {
        Events lines;
        for (const std::string& line : Warnings()) {
            if (line.find("infinite loop") != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

    void TearDown() override {
        mManager.RemoveAll();
        DlgGraphTest::TearDown();
    }
};

} // namespace

TEST_F(DlgExecutorTest, AChainRunsItsNodesPassByPassAndEndsThroughTheExitsStop) {
    BuildTimedChain();
    const int id = mManager.RunDlg(Root(), Id(1), false);
    ASSERT_EQ(id, 1);
    // Started: only the dialog-begin callback, nothing of the chain yet.
    EXPECT_EQ(TakeLog(), (Events{"begin 1"}));

    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), (Events{"S+", "S-", "T+", "T-", "W+"}));
    EXPECT_EQ(mManager.FindDlgInstance(id)->GetState(), DlgInstance::eWaiting);

    // 0.875 s: still waiting, nothing runs.
    for (int frame = 0; frame < 7; ++frame) {
        mClock.Frames(1);
        mManager.PeriodicCall();
    }
    EXPECT_EQ(TakeLog(), Events{});

    // 1 s: the wait ends, the exit asks for a stop, which the same pass carries out.
    mClock.Frames(1);
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), (Events{"W-", "X+", "end 1"}));
    EXPECT_EQ(mManager.GetInstanceCount(), 0);
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), Events{});
    EXPECT_EQ(Warnings(), Events{});
}

TEST_F(DlgExecutorTest, RunsThatNeverYieldAreTerminatedInTheirFirstFrameWithAWarning) {
    struct Case {
        const char* mName;
        std::function<void(DlgExecutorTest&)> mBuild;
    };
    const Case cases[] = {
        // A jump back to its own chain: each jump is a handled request.
        {"jump to own chain",
         [](DlgExecutorTest& t) {
             t.Add<DlgNodeStart>('S', 1, 2);
             t.Add<PostingJumpNode>('J', 2)->mJumpToLink.mDlgObjID = Id(1);
         }},
        // Nodes that complete at once and lead back to the start: no request at all.
        {"start, logic, start",
         [](DlgExecutorTest& t) {
             t.Add<DlgNodeStart>('S', 1, 2);
             t.Add<DlgNodeLogic>('L', 2, 1);
         }},
        {"a node that asks to run again",
         [](DlgExecutorTest& t) {
             t.Add<DlgNodeStart>('S', 1, 2);
             t.Add<RestlessNode>('R', 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mpDlg->Clear(false);
        mConsole.Clear();
        c.mBuild(*this);
        DlgExecutor executor;
        executor.mFlags = DlgExecutor::eFlagJumpsAndStops;
        const int id = executor.RunDlg(Root(), Id(1), false);
        ASSERT_NE(id, -1);
        executor.FindDlgInstance(id)->mEndCallbacks.Add(
            new Function1<int>(+[](int) { sCurrent->mLog.push_back("wait woken"); }));
        executor.Update();
        EXPECT_EQ(LoopWarnings(), Events{Looping(id)});
        EXPECT_EQ(executor.GetInstanceCount(), 0);
        // Scripts waiting for the run wake once.
        const Events log = TakeLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "wait woken"), 1);
    }
}

TEST_F(DlgExecutorTest, TheTwentyFifthHandledJumpEndsTheRunWhileTwentyFourDoNot) {
    // A chain of 25 posting jumps, each to the next, then a wait: 24 jumps and the wait yields.
    auto build = [this](int jumps) {
        mpDlg->Clear(false);
        for (int i = 0; i < jumps; ++i)
            Add<PostingJumpNode>('J', 10 + i)->mJumpToLink.mDlgObjID = Id(11 + i);
        auto* wait = Add<DlgNodeWait>('W', 10 + jumps);
        wait->AddCondition(new DlgConditionTime());
    };
    for (const int jumps : {24, 25}) {
        SCOPED_TRACE(jumps);
        mConsole.Clear();
        build(jumps);
        DlgExecutor executor;
        executor.mFlags = DlgExecutor::eFlagJumpsAndStops;
        const int id = executor.RunDlg(Root(), Id(10), false);
        executor.Update();
        EXPECT_EQ(executor.GetInstanceCount(), jumps < 25 ? 1 : 0);
        EXPECT_EQ(Warnings(), jumps < 25 ? Events{} : Events{Looping(id)});
    }
}

TEST_F(DlgExecutorTest, StopsAskedForDuringThePassWaitForItsEndAndRunInRequestOrder) {
    // Two dialogs; the first one's script node stops the second, then itself, with end callbacks.
    Add<DlgNodeScript>('A', 1, 2)->mScriptText = "stop both";
    Add<DlgNodeText>('T', 2);
    Add<DlgNodeStart>('S', 5, 6);
    Add<DlgNodeWait>('W', 6)->AddCondition(new DlgConditionTime());
    static_cast<DlgNodeScript*>(mpDlg->FindNode(Id(1)))->mbBlocking = false;
    const int first = mManager.RunDlg(Root(), Id(1), false);
    const int second = mManager.RunDlg(Root(), Id(5), false);
    mManager.FindDlgInstance(second)->mEndCallbacks.Add(
        new Function1<int>(+[](int id) { Log("woken " + std::to_string(id)); }));
    mActions["stop both"] = [&] {
        mManager.StopDlg(second, false, true);
        mManager.StopDlg(first, true, true);
        Log("queued " + std::to_string(mManager.GetQueuedStopCount()));
    };
    TakeLog();
    mManager.PeriodicCall();
    // The rest of the pass ran on (T of the first run, the second run's start and wait); the
    // stops came after it: the second run's end callbacks, then the first's removal.
    // The second run's stop fires its end callbacks; its removal waits for the next pass.
    EXPECT_EQ(TakeLog(), (Events{"A+", "queued 2", "A-", "T+", "T-", "S+", "S-", "W+", "end 1", "woken 2"}));
    EXPECT_EQ(mManager.GetInstanceCount(), 1);
    EXPECT_EQ(mManager.GetQueuedStopCount(), 0);
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), (Events{"end 2"}));
    EXPECT_EQ(mManager.GetInstanceCount(), 0);
}

TEST_F(DlgExecutorTest, EndCallbacksFireOnceHoweverTheRunEnds) {
    Add<DlgNodeStart>('S', 1, 2);
    Add<DlgNodeWait>('W', 2)->AddCondition(new DlgConditionTime());
    struct Case {
        const char* mName;
        std::function<void(DlgExecutorTest&, int)> mEnd;
    };
    const Case cases[] = {
        {"stopped with end callbacks during the pass, then the pass",
         [](DlgExecutorTest& t, int id) {
             t.mManager.DlgExecutor::StopDlg(id, false, true);
             t.mManager.PeriodicCall();
         }},
        {"stopped twice with end callbacks",
         [](DlgExecutorTest& t, int id) {
             t.mManager.DlgExecutor::StopDlg(id, false, true);
             t.mManager.StopDlg(id, true, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const int id = mManager.RunDlg(Root(), Id(1), false);
        mManager.PeriodicCall();
        mManager.FindDlgInstance(id)->mEndCallbacks.Add(
            new Function1<int>(+[](int) { sCurrent->mLog.push_back("wait woken"); }));
        TakeLog();
        c.mEnd(*this, id);
        const Events log = TakeLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "wait woken"), 1);
        EXPECT_EQ(mManager.GetInstanceCount(), 0);
    }
    // A run that finished inside RunDlg's own step, updated again by the next pass.
    mpDlg->Clear(false);
    Add<DlgNodeStart>('S', 1);
    const int id = mManager.RunDlg(Root(), Id(1), true);
    mManager.FindDlgInstance(id)->mEndCallbacks.Add(
        new Function1<int>(+[](int) { sCurrent->mLog.push_back("wait woken"); }));
    EXPECT_EQ(mManager.FindDlgInstance(id)->GetState(), DlgInstance::eFinished);
    EXPECT_TRUE(mManager.FindDlgInstance(id)->HaveEndCallbacksFired());
    TakeLog();
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), (Events{"end " + std::to_string(id)}));
}

TEST_F(DlgExecutorTest, PostExitCallsRunInNodeOrderWhenTheRunEndsAndEmptyOnesAreSkipped) {
    auto* first = Add<DlgNodeScript>('A', 1, 2);
    first->mScriptText = "first()";
    first->mbExecuteOnInstanceRetire = true;
    first->mbBlocking = true;
    auto* second = Add<DlgNodeScript>('B', 2, 3);
    second->mScriptText = "second()";
    second->mbExecuteOnInstanceRetire = true;
    Add<DlgNodeText>('T', 3);
    Ptr<DlgContext> root = Root();
    root->AddPostExitScriptCall(String());
    mManager.RunDlg(root, Id(1), false);
    TakeLog();
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), (Events{"A+", "A-", "B+", "B-", "T+", "T-", "end 1", "first()", "second()"}));
}

TEST_F(DlgExecutorTest, EvaluationRunsFireNoDialogCallbacksAndRunNoPostExitCalls) {
    auto* script = Add<DlgNodeScript>('A', 1, 2);
    script->mScriptText = "later()";
    script->mbExecuteOnInstanceRetire = true;
    Add<DlgNodeText>('T', 2);
    for (const int mode : {DlgContext::eModeEvaluate, DlgContext::eModeEvaluateCounting}) {
        SCOPED_TRACE(mode);
        Ptr<DlgContext> root = Root(mode);
        root->AddPostExitScriptCall(String("queued()"));
        const int id = mManager.RunDlg(root, Id(1), false);
        ASSERT_NE(id, -1);
        mManager.PeriodicCall();
        EXPECT_EQ(mManager.GetInstanceCount(), 0);
        EXPECT_EQ(TakeLog(), Events{});
    }
}

TEST_F(DlgExecutorTest, StopAfterNodeLetsTheNodeFinishThenEndsTheRunInTheSameFrame) {
    BuildTimedChain();
    const int id = mManager.RunDlg(Root(), Id(1), false);
    mManager.PeriodicCall();
    TakeLog();
    mManager.StopDlgAfterNodeCompletes(id);
    mManager.PeriodicCall();
    EXPECT_EQ(mManager.GetInstanceCount(), 1);
    mClock.Frames(8);
    mManager.PeriodicCall();
    // The wait ends normally; the exit never begins.
    EXPECT_EQ(TakeLog(), (Events{"W-", "end 1"}));
    EXPECT_EQ(mManager.GetInstanceCount(), 0);
}

TEST_F(DlgExecutorTest, APausedRunIsSkippedAndItsWaitDoesNotCountThePausedTime) {
    BuildTimedChain();
    const int id = mManager.RunDlg(Root(), Id(1), false);
    mManager.PeriodicCall();
    TakeLog();
    mClock.Frames(4); // 0.5 s
    mManager.PauseDlg(id);
    mClock.Frames(16);
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), Events{});
    mManager.ResumeDlg(id);
    mClock.Frames(3); // 0.875 s counted
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), Events{});
    mClock.Frames(1);
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), (Events{"W-", "X+", "end 1"}));
}

TEST_F(DlgExecutorTest, AJumpWithContinuationPointsRunsEachPointsChainInOrder) {
    // Chains: S; targets A; points P, Q, R (each two nodes long).
    Add<DlgNodeStart>('S', 1);
    Add<DlgNodeText>('A', 10);
    Add<DlgNodeText>('P', 20, 21);
    Add<DlgNodeNotes>('p', 21);
    Add<DlgNodeText>('Q', 30);
    Add<DlgNodeText>('R', 40, 41);
    Add<DlgNodeNotes>('r', 41);
    auto* wait = Add<DlgNodeWait>('W', 50);
    wait->AddCondition(new DlgConditionTime());
    Ptr<DlgContext> root = Root();
    DlgExecutor executor;
    executor.mFlags = DlgExecutor::eFlagJumpsAndStops;
    const int id = executor.RunDlg(root, Id(50), false);
    executor.Update();
    TakeLog();
    PrioritizedPropsList::Node* jump = root->GetRequests(true)->Insert(DlgContext::eRequestJump, 500);
    jump->mProps.SetKeyValue<DlgObjID>(Symbol(DlgInstance::kJumpToNodeIdKey), Id(10), true);
    jump->mProps.SetKeyValue<Handle<Dlg>>(Symbol(DlgInstance::kJumpToNodeDlgKey), mhDlg, true);
    DCArray<DlgObjIDAndDlg> points;
    for (const int point : {20, 30, 40})
        points.AppendElement(DlgObjIDAndDlg(Id(point), mhDlg));
    jump->mProps.SetKeyValue<DCArray<DlgObjIDAndDlg>>(Symbol(DlgInstance::kPendingNodesPostJumpKey), points, true);
    executor.Update();
    EXPECT_EQ(TakeLog(), (Events{"A+", "A-", "P+", "P-", "p+", "p-", "Q+", "Q-", "R+", "R-", "r+", "r-"}));
    EXPECT_EQ(executor.GetInstanceCount(), 0);
    EXPECT_TRUE(root->GetRequests(false)->IsEmpty());
    (void)id;
}

TEST_F(DlgExecutorTest, EachExecutorCarriesOutOnlyTheRequestKindsItsFlagsAllow) {
    struct Case {
        std::uint32_t mFlags;
        int mMask;
        bool mJump;
        bool mStop;
        bool mEnd;
    };
    const Case cases[] = {
        {0, 0, false, false, false},
        {DlgExecutor::eFlagJumpsAndStops | DlgExecutor::eFlagJumpsAndEnds, 3, true, true, false},
        {DlgExecutor::eFlagJumpsAndEnds, 5, true, false, true},
        {DlgExecutor::eFlagStops, 2, false, true, false},
    };
    Add<DlgNodeWait>('W', 1)->AddCondition(new DlgConditionTime());
    Add<DlgNodeText>('T', 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFlags);
        DlgExecutor executor;
        executor.mFlags = c.mFlags;
        EXPECT_EQ(executor.GetStepMask(), c.mMask);
        for (const int kind :
             {DlgContext::eRequestJump, DlgContext::eRequestStop, DlgContext::eRequestEnd, DlgContext::eRequestHalt}) {
            SCOPED_TRACE(kind);
            Ptr<DlgContext> root = Root();
            const int id = executor.RunDlg(root, Id(1), false);
            executor.Update();
            PrioritizedPropsList::Node* request = root->GetRequests(true)->Insert(kind, 500);
            request->mProps.SetKeyValue<DlgObjID>(Symbol(DlgInstance::kJumpToNodeIdKey), Id(2), true);
            request->mProps.SetKeyValue<Handle<Dlg>>(Symbol(DlgInstance::kJumpToNodeDlgKey), mhDlg, true);
            const bool handled = kind == DlgContext::eRequestJump   ? c.mJump
                                 : kind == DlgContext::eRequestStop ? c.mStop
                                 : kind == DlgContext::eRequestEnd  ? c.mEnd
                                                                    : false;
            executor.Update();
            // Handled: the list is cleared and the run ended (a jump through T).
            EXPECT_EQ(root->GetRequests(false)->IsEmpty(), handled);
            EXPECT_EQ(executor.FindDlgInstance(id) == nullptr, handled);
            executor.RemoveAll();
        }
    }
}

TEST_F(DlgExecutorTest, RunsStartedDuringAPassWaitForTheNextAndRunsWalkInStartOrder) {
    Add<DlgNodeScript>('A', 1, 2)->mScriptText = "start another";
    static_cast<DlgNodeScript*>(mpDlg->FindNode(Id(1)))->mbBlocking = false;
    Add<DlgNodeText>('T', 2);
    Add<DlgNodeNotes>('N', 5);
    mActions["start another"] = [&] { Log("started " + std::to_string(mManager.RunDlg(Root(), Id(5), false))); };
    mManager.RunDlg(Root(), Id(5), false);
    mManager.RunDlg(Root(), Id(1), false);
    TakeLog();
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), (Events{"N+", "N-", "A+", "begin 3", "started 3", "A-", "T+", "T-", "end 1", "end 2"}));
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), (Events{"N+", "N-", "end 3"}));
}

TEST_F(DlgExecutorTest, FailedStartsLeaveNothingRunning) {
    Add<DlgNodeStart>('S', 1);
    EXPECT_EQ(mManager.RunDlg(Root(), Id(99), false), -1);
    EXPECT_EQ(mManager.RunDlgFromChild(Root(), Id(1), Id(2), false), -1);
    EXPECT_EQ(
        mManager.RunDlg(Ptr<DlgContext>(new DlgContext(Handle<Dlg>(), 1, &mGenerator, mpProps.get())), Id(1), false),
        -1);
    EXPECT_EQ(mManager.GetInstanceCount(), 0);
    EXPECT_EQ(TakeLog(), Events{});
    // Unknown ids: nothing happens, the stop is only queued for the pass.
    mManager.PauseDlg(42);
    mManager.ResumeDlg(42);
    mManager.StopDlgAfterNodeCompletes(42);
    mManager.StopDlg(42, false, true);
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), Events{});
}

TEST_F(DlgExecutorTest, AnEndingRunEndsTheIdlesOfItsOwnGroupInSlotOrder) {
    const bool madeManager = IdleManager::Get() == nullptr;
    IdleManager* idles = IdleManager::CreateInstance();
    Add<DlgNodeStart>('S', 1);
    Ptr<DlgContext> ending = Root();
    Ptr<DlgContext> other = Root();
    for (const Ptr<DlgContext>& root : {ending, other}) {
        IdleGroup* group = idles->AddGroup(root->GetName());
        ASSERT_NE(group, nullptr);
        for (const int slot : {3, 1}) {
            group->AddIdleInstance(
                slot, new RecordingIdle(std::to_string(root->GetID()) + "/" + std::to_string(slot), &mLog));
        }
    }
    mManager.RunDlg(ending, Id(1), false);
    TakeLog();
    mManager.PeriodicCall();
    // Each idle of the run's group goes with the slot's default transition and time.
    EXPECT_EQ(TakeLog(), (Events{"S+", "S-", "1/1 out 1 -1", "1/3 out 1 -1", "end 1"}));
    idles->RemoveGroup(ending->GetName());
    idles->RemoveGroup(other->GetName());
    if (madeManager)
        IdleManager::DestroyInstance();
}

TEST_F(DlgExecutorTest, RunDlgNowLeavesTheRequestListAsItWasAndNoInstanceBehind) {
    Add<DlgNodeStart>('S', 1, 2);
    Add<DlgNodeExit>('X', 2);
    Ptr<DlgContext> root = Root(DlgContext::eModeEvaluate);
    root->RequestStop(123);
    DlgExecutor executor;
    executor.RunDlgNow(root, Id(1), DlgObjID());
    EXPECT_EQ(executor.GetInstanceCount(), 0);
    ASSERT_EQ(root->GetRequests(false)->GetCount(), 1);
    EXPECT_EQ(root->GetRequests(false)->Front()->mPriority, 123);
    EXPECT_EQ(executor.mFlags, 0u);
}

// A script waiting on a run that a scene change or a save load ends wakes, before the run's
// end-of-run steps.
TEST_F(DlgExecutorTest, ResetOutsideThePassWakesWaitersAndRemovesEveryRunWithItsEndOfRunSteps) {
    auto* script = Add<DlgNodeScript>('A', 1, 2);
    script->mScriptText = "bye()";
    script->mbExecuteOnInstanceRetire = true;
    Add<DlgNodeWait>('W', 2)->AddCondition(new DlgConditionTime());
    const int id = mManager.RunDlg(Root(), Id(1), false);
    mManager.PeriodicCall();
    mManager.FindDlgInstance(id)->mEndCallbacks.Add(
        new Function1<int>(+[](int) { sCurrent->mLog.push_back("wait woken"); }));
    TakeLog();
    mManager.Reset();
    EXPECT_EQ(mManager.GetInstanceCount(), 0);
    EXPECT_EQ(TakeLog(), (Events{"wait woken", "end 1", "bye()"}));
}

TEST_F(DlgExecutorTest, TheManagerExistsOnlyWithDialogTwoOnAndTheFramesPeriodicPassUpdatesIt) {
    ResetDialogSystemVersion();
    DlgManager::Create();
    // No version file: the classic system, no manager; what the language library asks of it
    // reads as without one.
    EXPECT_EQ(GetDlgManager(), nullptr);
    EXPECT_EQ(GetDlgPlayingInstanceID(), -1);
    EXPECT_FALSE(IsEndlessLangAliasChainAllowed());
    auto* orphan = new Function1<int>(+[](int) {});
    EXPECT_FALSE(AddDlgInstanceEndCallback(1, orphan));
    delete orphan;
    RemoveDlgInstanceEndCallback(1, Function1<int>(+[](int) {}));
    DlgManager::Destroy();

    SetDlg20SystemEnabled(true);
    DlgManager::Create();
    DlgManager* manager = GetDlgManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->mbInitialized);
    EXPECT_EQ(GetDlgNodeClassInfos().GetSize(), 16);
    DlgManager::Create();
    EXPECT_EQ(GetDlgManager(), manager);
    // Root contexts take their ids from it, from 1.
    Add<DlgNodeStart>('S', 1, 2);
    Add<DlgNodeText>('T', 2);
    Ptr<DlgContext> root(new DlgContext(mhDlg, DlgContext::eModeRun, nullptr, mpProps.get()));
    EXPECT_EQ(root->GetID(), 1);
    EXPECT_EQ(manager->RunDlg(root, Id(1), false), 1);
    // A script's wait joins the run's end callbacks; an unknown run takes none.
    EXPECT_TRUE(AddDlgInstanceEndCallback(1, new Function1<int>(+[](int id) { Log("woken " + std::to_string(id)); })));
    auto* unknown = new Function1<int>(+[](int) {});
    EXPECT_FALSE(AddDlgInstanceEndCallback(2, unknown));
    delete unknown;
    TakeLog();
    Periodic::UpdateAll();
    EXPECT_EQ(TakeLog(), (Events{"S+", "S-", "T+", "T-", "woken 1", "end 1"}));
    EXPECT_EQ(manager->GetInstanceCount(), 0);
    DlgManager::Destroy();
    EXPECT_EQ(GetDlgManager(), nullptr);
    EXPECT_EQ(GetDlgNodeClassInfos().GetSize(), 0);
    ResetDialogSystemVersion();
}
