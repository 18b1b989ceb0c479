// Idle nodes in a run: the run's idle group and slot instances, the idle each node sets, the
// idles' end with the run, and the group's removal once nothing of it plays.
#include "DlgGraphSupport.h"
#include "animation/IdleGroup.h"
#include "animation/IdleManager.h"
#include "chore/Chore.h"
#include "chore/IdleInstance.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeIdle.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeWait.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstanceIdle.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

const IdleSlotDefaults* NoSlotDefaults(int /*slot*/) {
    return nullptr;
}

class DlgIdleNodeTest : public DlgGraphTest {
public:
    void SetUp() override {
        DlgGraphTest::SetUp();
        RegisterPlaybackTypes();
        // Without slot defaults every slot fades over 0.25 s (kind 4).
        IdleInstance::SetSlotDefaultsSource(&NoSlotDefaults);
        mIdles = IdleManager::CreateInstance();
        mSway = CacheChore("sway.chore");
        mFidget = CacheChore("fidget.chore");
    }
    void TearDown() override {
        mManager.RemoveAll();
        IdleManager::DestroyInstance();
        IdleInstance::SetSlotDefaultsSource(nullptr);
        PlaybackController::KillAll();
        DlgGraphTest::TearDown();
    }

    Handle<Chore> CacheChore(const char* name) {
        auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
        chore->mName = name;
        chore->mLength = 2.0f;
        return mCache.AddCachedObject<Chore>(String(name), chore);
    }

    DlgNodeIdle* AddIdle(char letter, std::uint64_t id, std::uint64_t next, const Handle<Chore>& idle, int slot) {
        auto* node = Add<DlgNodeIdle>(letter, id, next);
        node->mhIdle = idle;
        node->mIdleSlot = slot;
        return node;
    }

    IdleGroup* GroupOf(const Ptr<DlgContext>& run) const { return mIdles->FindIdleGroup(run->GetName()); }
    static IdleInstance* SlotOf(IdleGroup* group, int slot) {
        return group != nullptr ? IdleInstance::FindInGroup(*group, slot) : nullptr;
    }
    DlgNodeWait* AddWait(char letter, std::uint64_t id, std::uint64_t next, float seconds) {
        auto* node = Add<DlgNodeWait>(letter, id, next);
        auto* time = new DlgConditionTime();
        time->mSeconds = seconds;
        node->AddCondition(time);
        return node;
    }

    // One engine frame: the game clock and the controllers advance, then the dialog manager's
    // pass and the idle manager's.
    void Frame() {
        mClock.Frames(1);
        PlaybackController::UpdateAll(kStep, kStep);
        mManager.PeriodicCall();
        mIdles->PeriodicCall();
    }

    static constexpr float kStep = 0.125f;
    InjectedGameClock mClock{kStep};

    DlgManager mManager;
    IdleManager* mIdles = nullptr;
    Handle<Chore> mSway;
    Handle<Chore> mFidget;
};

} // namespace

TEST_F(DlgIdleNodeTest, IdleNodesOfARunShareTheSlotsInstanceAndEndWithTheRun) {
    // Start, idle on slot 2, wait, idle on slot 2 again and one on slot 5, wait, exit.
    Add<DlgNodeStart>('S', 1, 2);
    AddIdle('A', 2, 3, mSway, 2);
    AddWait('W', 3, 4, 0.5f);
    AddIdle('B', 4, 5, mFidget, 2);
    AddIdle('C', 5, 6, mSway, 5);
    AddWait('V', 6, 7, 0.5f);
    Add<DlgNodeExit>('X', 7);
    Ptr<DlgContext> run = Root();
    mManager.RunDlg(run, Id(1), false);

    Frame();
    IdleGroup* group = GroupOf(run);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(mIdles->FindIdleGroup(Symbol(("DlgContext" + std::to_string(run->GetID())).c_str())), group);
    IdleInstance* shared = SlotOf(group, 2);
    ASSERT_NE(shared, nullptr);
    Ptr<PlaybackController> sway(shared->GetCurrentController());
    ASSERT_TRUE(sway);
    EXPECT_EQ(sway->GetName(), Symbol("sway.chore"));

    // Past the wait the second idle of slot 2 replaces the first on the same instance, which
    // fades the first out; slot 5 gets an instance of its own.
    while (SlotOf(group, 5) == nullptr && mManager.GetInstanceCount() > 0)
        Frame();
    EXPECT_EQ(group->GetIdleInstanceCount(), 2);
    EXPECT_EQ(SlotOf(group, 2), shared);
    ASSERT_NE(shared->GetCurrentController(), nullptr);
    EXPECT_EQ(shared->GetCurrentController()->GetName(), Symbol("fidget.chore"));
    EXPECT_EQ(shared->GetTransitioningOutCount(), 1);
    IdleInstance* other = SlotOf(group, 5);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, shared);
    Ptr<PlaybackController> fidget(shared->GetCurrentController());
    Ptr<PlaybackController> sway5(other->GetCurrentController());

    // The run ends: each idle of the group fades out (the slots' default, 0.25 s) and the
    // instances stay in the group while they fade.
    while (mManager.GetInstanceCount() > 0)
        Frame();
    ASSERT_EQ(GroupOf(run), group);
    EXPECT_EQ(shared->GetCurrentController(), nullptr);
    EXPECT_EQ(other->GetCurrentController(), nullptr);
    EXPECT_GT(group->GetActiveCount(), 0);
    EXPECT_FALSE(fidget->TestFlags(PlaybackFlags::kKilled));

    // The group stays while anything fades and goes in the pass of the frame the fades end.
    float faded = 0.0f;
    while (!(fidget->TestFlags(PlaybackFlags::kKilled) && sway5->TestFlags(PlaybackFlags::kKilled))) {
        ASSERT_EQ(GroupOf(run), group) << "still fading after " << faded << " s";
        ASSERT_LT(faded, 1.0f);
        Frame();
        faded += kStep;
    }
    EXPECT_GE(faded, 0.25f);
    EXPECT_EQ(GroupOf(run), nullptr);
}

TEST_F(DlgIdleNodeTest, TheNodesOverridesChooseHowItsIdleReplacesTheSlotsIdle) {
    struct Case {
        const char* mName;
        int mStyleOption;
        int mStyle;
        int mTimeOption;
        float mTime;
        int mFading; // idles of the slot still fading after the second node
    };
    const int use = DlgNodeIdle::eUseDefaults;
    const int own = DlgNodeIdle::eOverride;
    const Case cases[] = {
        {"the slot's fade", use, IdleInstance::kTransitionImmediate, use, 0.0f, 1},
        {"its own immediate style", own, IdleInstance::kTransitionImmediate, use, 0.0f, 0},
        {"its own time of 0", use, IdleInstance::kTransitionEase, own, 0.0f, 0},
        {"its own linear fade", own, IdleInstance::kTransitionLinear, own, 1.0f, 1},
    };
    AddIdle('A', 1, 2, mSway, 1);
    DlgNodeIdle* second = AddIdle('B', 2, 0, mFidget, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        second->mOverrideOptionStyle = c.mStyleOption;
        second->mTransitionStyleOverride = c.mStyle;
        second->mOverrideOptionTime = c.mTimeOption;
        second->mTransitionTimeOverride = c.mTime;
        Ptr<DlgContext> run = Root();
        EXPECT_EQ(mpDlg->FindNode(Id(1))->CreateInstance(run, mhDlg)->Update(), DlgNodeInstance::eDone);
        // The first idle fades in fully before the second replaces it.
        PlaybackController::UpdateAll(0.0f, 0.0f);
        PlaybackController::UpdateAll(0.5f, 0.5f);
        EXPECT_EQ(second->CreateInstance(run, mhDlg)->Update(), DlgNodeInstance::eDone);
        IdleInstance* idle = SlotOf(GroupOf(run), 1);
        ASSERT_NE(idle, nullptr);
        ASSERT_NE(idle->GetCurrentController(), nullptr);
        EXPECT_EQ(idle->GetCurrentController()->GetName(), Symbol("fidget.chore"));
        EXPECT_EQ(idle->GetTransitioningOutCount(), c.mFading);
    }
}

TEST_F(DlgIdleNodeTest, OnlyAFirstUpdateInARunStartsAnIdleAndOnlyRunsAndCountingRunsCount) {
    DlgNodeIdle* node = AddIdle('A', 1, 0, mSway, 3);
    struct Case {
        int mMode;
        bool mbStopRequested;
        int mFirst;
        bool mbStarts;
        int mCount;
    };
    const int done = DlgNodeInstance::eDone;
    const Case cases[] = {
        {DlgContext::eModeRun, false, done, true, 1},
        {DlgContext::eModeEvaluate, false, done, false, 0},
        {DlgContext::eModeEvaluateCounting, false, done, false, 1},
        // A stop asked before its first update: stopped, nothing started.
        {DlgContext::eModeRun, true, DlgNodeInstance::eStopped, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mMode) + (c.mbStopRequested ? " stopped" : ""));
        mpProps->ClearKeys(false);
        Ptr<DlgContext> run = Root(c.mMode);
        Ptr<DlgNodeInstance> instance = node->CreateInstance(run, mhDlg);
        instance->mbStopRequested = c.mbStopRequested;
        EXPECT_EQ(instance->Update(), c.mFirst);
        EXPECT_EQ(SlotOf(GroupOf(run), 3) != nullptr, c.mbStarts);
        EXPECT_EQ(run->GetExecutionCount(node->GetID()), c.mCount);
        if (!c.mbStarts)
            continue;
        // A second update sets nothing again: the slot's idle stays the one it started.
        PlaybackController* current = SlotOf(GroupOf(run), 3)->GetCurrentController();
        EXPECT_EQ(instance->Update(), done);
        EXPECT_EQ(SlotOf(GroupOf(run), 3)->GetCurrentController(), current);
        EXPECT_EQ(SlotOf(GroupOf(run), 3)->GetTransitioningOutCount(), 0);
        EXPECT_EQ(run->GetExecutionCount(node->GetID()), 1);
    }
}

TEST_F(DlgIdleNodeTest, RunsAtTheSameTimeKeepGroupsOfTheirOwn) {
    AddIdle('A', 1, 0, mSway, 1);
    Ptr<DlgContext> first = Root();
    Ptr<DlgContext> second = Root();
    ASSERT_NE(first->GetID(), second->GetID());
    for (const Ptr<DlgContext>& run : {first, second})
        mpDlg->FindNode(Id(1))->CreateInstance(run, mhDlg)->Update();
    EXPECT_EQ(mIdles->GetGroupCount(), 2);
    ASSERT_NE(GroupOf(first), nullptr);
    EXPECT_NE(GroupOf(first), GroupOf(second));
    EXPECT_NE(SlotOf(GroupOf(first), 1), SlotOf(GroupOf(second), 1));
}

TEST_F(DlgIdleNodeTest, AnIdleNodeWithoutAnIdleLeavesAGroupTheNextPassRemoves) {
    Add<DlgNodeStart>('S', 1, 2);
    AddIdle('A', 2, 0, Handle<Chore>(), 1);
    Ptr<DlgContext> run = Root();
    mManager.RunDlg(run, Id(1), false);
    mManager.PeriodicCall();
    IdleGroup* group = GroupOf(run);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetIdleInstanceCount(), 1);
    EXPECT_EQ(group->GetActiveCount(), 0);
    mIdles->PeriodicCall();
    EXPECT_EQ(GroupOf(run), nullptr);
    // The run goes on without a group: a later end finds none and does nothing.
    EXPECT_EQ(mManager.GetInstanceCount(), 0);
}

TEST_F(DlgIdleNodeTest, WithoutAnIdleManagerTheNodeWarnsAndTheRunGoesOn) {
    IdleManager::DestroyInstance();
    Add<DlgNodeStart>('S', 1, 2);
    AddIdle('A', 2, 3, mSway, 1);
    Add<DlgNodeStart>('T', 3);
    mManager.RunDlg(Root(), Id(1), false);
    TakeLog();
    mManager.PeriodicCall();
    EXPECT_EQ(TakeLog(), (Events{"S+", "S-", "A+", "A-", "T+", "T-", "end 1"}));
    EXPECT_EQ(Warnings(), std::vector<std::string>{
                              "Warning, Idle Node Instance unable to find idle group.  Not initiating idle..."});
    mIdles = IdleManager::CreateInstance();
}
