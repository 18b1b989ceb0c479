#include "playback/PlaybackController.h"

#include "PlaybackTestSupport.h"
#include "meta/Method1.h"
#include "resources/HandleBase.h"
#include "resources/HandleObjectInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace PlaybackFlags;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

TEST_F(PlaybackTest, NewControllerHasTheConstructorsValuesAndIsTheTailOfTheList) {
    Ptr<PlaybackController> older = Make();
    Ptr<PlaybackController> c(new PlaybackController());

    EXPECT_EQ(c->GetLength(), 0.0f);
    EXPECT_EQ(c->GetTime(), 0.0f);
    EXPECT_EQ(c->GetCurrentTime(), 0.0f);
    EXPECT_EQ(c->GetTimeScale(), 1.0f);
    EXPECT_EQ(c->GetContribution(), 1.0f);
    EXPECT_EQ(c->GetEffectiveContribution(), 1.0f);
    EXPECT_EQ(c->mAdditiveMix, 1.0f);
    EXPECT_EQ(c->GetActiveWeight(), 0.0f);
    EXPECT_EQ(c->GetPriority(), 0);
    EXPECT_EQ(c->GetFlags(), 0u);
    EXPECT_EQ(c->GetName(), Symbol());
    EXPECT_EQ(c->GetLoops(), 0);
    EXPECT_EQ(c->GetRefCount(), 1); // this test's Ptr
    EXPECT_EQ(c->GetParent(), nullptr);

    PlaybackController* tail = nullptr;
    for (PlaybackController* p = PlaybackController::GetFirstController(); p != nullptr;
         p = PlaybackController::GetNextController(p))
        tail = p;
    EXPECT_EQ(tail, c.Get());
    EXPECT_EQ(PlaybackController::GetNextController(older.Get()), c.Get());
}

TEST_F(PlaybackTest, UnreferencedControllerIsDeletedByTheNextPassAfterItsScriptObjectIsUnbound) {
    PlaybackController* c = new PlaybackController();
    c->SetLength(4.0f);
    c->SetFlags(kLooping);
    c->Play();
    EXPECT_EQ(ScriptOperation(c, eMetaOpScriptLock), eMetaOp_Succeed);
    const int count = PlaybackController::GetControllerCount();

    PlaybackController::UpdateAll(0.1f, 0.1f);

    EXPECT_EQ(PlaybackController::GetControllerCount(), count - 1);
    ASSERT_EQ(mUnbound.size(), 1u);
    EXPECT_EQ(mUnbound[0].first, c);
    EXPECT_TRUE(mUnbound[0].second) << "unbound before it left the list";
    // The unbinding on the way out is no leak, though the controller was playing and looping.
    EXPECT_THAT(mConsole.Lines(), IsEmpty());
}

TEST_F(PlaybackTest, ControllerWithoutScriptObjectIsNotUnbound) {
    new PlaybackController();
    PlaybackController::DeleteUnreferenced();
    EXPECT_THAT(mUnbound, IsEmpty());
}

TEST_F(PlaybackTest, CompletionCallbackMethodIsCalledWithTheController) {
    struct Waiter {
        void OnDone(PlaybackController* controller) { mpDone = controller; }
        PlaybackController* mpDone = nullptr;
    };
    Waiter waiter;
    Ptr<PlaybackController> c = Make();
    auto* method = new Method1<Waiter, PlaybackController>(&waiter, &Waiter::OnDone);
    EXPECT_EQ(method->GetArgumentDescription(), GetMetaClassDescription<PlaybackController>());
    c->mCompletionCallbacks.Add(method);

    c->CallCompletionCallbacks();

    EXPECT_EQ(waiter.mpDone, c.Get());
    // The script runtime finds its wait again by equality.
    EXPECT_TRUE(c->mCompletionCallbacks.Remove(Method1<Waiter, PlaybackController>(&waiter, &Waiter::OnDone)));
}

struct SetTimeCase {
    const char* name;
    bool looping;
    float time;
    float expected;
};

class PlaybackSetTimeTest : public PlaybackTest, public testing::WithParamInterface<SetTimeCase> {};

TEST_P(PlaybackSetTimeTest, ClampsOrWrapsByTheLength) {
    const SetTimeCase& tc = GetParam();
    Ptr<PlaybackController> c = Make(4.0f);
    if (tc.looping)
        c->SetFlags(kLooping);

    c->SetTime(tc.time);

    EXPECT_FLOAT_EQ(c->GetTime(), tc.expected);
    EXPECT_FLOAT_EQ(c->GetCurrentTime(), tc.expected);
    EXPECT_THAT(mConsole.Lines(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Length4, PlaybackSetTimeTest,
                         testing::Values(SetTimeCase{"Within", false, 2.5f, 2.5f},
                                         SetTimeCase{"PastTheEndClamps", false, 5.0f, 4.0f},
                                         SetTimeCase{"AtTheEndStays", false, 4.0f, 4.0f},
                                         SetTimeCase{"PastTheEndLoopingWraps", true, 5.0f, 1.0f},
                                         SetTimeCase{"AtTheEndLoopingWrapsToZero", true, 8.0f, 0.0f},
                                         SetTimeCase{"NegativeWraps", false, -1.0f, 3.0f},
                                         SetTimeCase{"NegativeLoopingWraps", true, -5.0f, 3.0f}),
                         [](const testing::TestParamInfo<SetTimeCase>& param) { return param.param.name; });

TEST_F(PlaybackTest, NonFiniteTimeGivesZeroWithAConsoleLine) {
    Ptr<PlaybackController> c = Make(4.0f);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        mConsole.Clear();
        c->SetTime(2.0f);
        c->SetTime(bad);
        EXPECT_EQ(c->GetTime(), 0.0f);
        EXPECT_THAT(mConsole.Lines(), ElementsAre(ConsoleLine{1, "", "Bad time in PlaybackController"}));
    }
}

TEST_F(PlaybackTest, TimeOnAControllerWithoutLengthIsZero) {
    Ptr<PlaybackController> c = Make(0.0f);
    c->SetFlags(kLooping);
    c->SetTime(1.0f);
    EXPECT_EQ(c->GetTime(), 0.0f);
    c->SetTime(-1.0f);
    EXPECT_EQ(c->GetTime(), 0.0f);
    EXPECT_THAT(mConsole.Lines(), IsEmpty());
}

TEST_F(PlaybackTest, SetTimePercentScalesByTheLength) {
    Ptr<PlaybackController> c = Make(4.0f);
    c->SetTimePercent(0.5f);
    EXPECT_FLOAT_EQ(c->GetTime(), 2.0f);
    c->SetTimePercent(50.0f); // asks for 200
    EXPECT_FLOAT_EQ(c->GetTime(), 4.0f);
    c->SetFlags(kLooping);
    c->SetTimePercent(0.625f);
    EXPECT_FLOAT_EQ(c->GetTime(), 2.5f);
}

TEST_F(PlaybackTest, TimeSyncedChildFollowsItsParentsCurrentTime) {
    Ptr<PlaybackController> parent = Make(4.0f);
    Ptr<PlaybackController> synced = Make(4.0f);
    Ptr<PlaybackController> free = Make(4.0f);
    synced->SetFlags(kTimeSynced);
    parent->SetTime(1.0f);
    synced->SetParent(parent.Get());
    free->SetParent(parent.Get());
    EXPECT_EQ(synced->GetCurrentTime(), 1.0f);

    parent->SetTime(3.0f);
    synced->SetTime(0.5f);

    EXPECT_EQ(synced->GetCurrentTime(), 3.0f);
    EXPECT_EQ(synced->GetTime(), 0.5f);
    EXPECT_EQ(free->GetCurrentTime(), 0.0f);
    parent->Kill();
}

TEST_F(PlaybackTest, ChildUnderAPausedRootIsPaused) {
    Ptr<PlaybackController> root = Make();
    Ptr<PlaybackController> middle = Make();
    Ptr<PlaybackController> child = Make();
    middle->SetParent(root.Get());
    child->SetParent(middle.Get());
    child->Play();
    root->Pause();
    PlaybackController::UpdateAll(0.0f, 0.0f); // clears the marks of Play and Pause

    PlaybackController::UpdateAll(0.5f, 0.5f);

    EXPECT_TRUE(child->IsPaused());
    EXPECT_FALSE(child->TestFlags(kPaused));
    EXPECT_EQ(child->GetTime(), 0.0f);
    EXPECT_EQ(child->GetRootController(), root);
    EXPECT_EQ(child->GetParentController(), middle);
    // A kill lets go of one level: the middle becomes a root that still holds its child.
    root->Kill();
    middle->Kill();
}

TEST_F(PlaybackTest, PlayActivatesTheRootWithItsChildrenAndStopDeactivatesThem) {
    Ptr<PlaybackController> root = Make();
    Ptr<PlaybackController> child = Make();
    child->SetParent(root.Get());
    Watch(*root, "root");
    Watch(*child, "child");

    child->Play(); // under an inactive root: playing, not active
    EXPECT_TRUE(child->TestFlags(kPlaying));
    EXPECT_FALSE(child->IsActive());
    root->Play();
    EXPECT_TRUE(root->IsActive());
    EXPECT_TRUE(child->IsActive());
    EXPECT_EQ(root->GetFlags() & (kPlaying | kJustStarted | kPaused), kPlaying | kJustStarted);
    root->Stop();

    EXPECT_FALSE(root->IsActive());
    EXPECT_FALSE(child->IsActive());
    EXPECT_FALSE(root->TestFlags(kPlaying | kJustStarted | kPaused));
    EXPECT_THAT(mCalls, ElementsAre("root state", "child state", "root state", "child state"));
    root->Kill();
}

TEST_F(PlaybackTest, PlayingAChildUnderAnActiveRootPlaysAndActivatesIt) {
    Ptr<PlaybackController> root = Make();
    Ptr<PlaybackController> child = Make();
    child->SetParent(root.Get());
    root->Play();
    // Active through its root, not yet playing: Play still starts it.
    child->Play();
    EXPECT_TRUE(child->TestFlags(kPlaying));
    child->Stop();
    EXPECT_FALSE(child->IsActive());

    child->Play();

    EXPECT_TRUE(child->IsActive());
    EXPECT_TRUE(child->TestFlags(kPlaying));
    root->Kill();
}

TEST_F(PlaybackTest, KillDeactivatesCallsStateThenKillCallbacksAndDetachesTheTree) {
    Ptr<PlaybackController> parent = Make();
    Ptr<PlaybackController> c = Make();
    Ptr<PlaybackController> child = Make();
    c->SetParent(parent.Get());
    child->SetParent(c.Get());
    parent->Play();
    Watch(*c, "c");

    c->Kill();

    EXPECT_THAT(mCalls, ElementsAre("c state", "c killed"));
    EXPECT_TRUE(c->TestFlags(kKilled));
    EXPECT_FALSE(c->TestFlags(kPlaying | kActive));
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(c->GetFirstChild(), nullptr);
    // Without the links each is held by this test alone.
    EXPECT_EQ(c->GetRefCount(), 1);
    EXPECT_EQ(parent->GetRefCount(), 1);
    EXPECT_EQ(child->GetRefCount(), 1);
    parent->Kill();
}

// Stopping users (a dialog node and the run's clean-up) may both kill one controller: the kill
// callbacks run once; a killed controller played again (a reused line controller) is killed anew.
TEST_F(PlaybackTest, KillRunsTheKillCallbacksOncePerLife) {
    Ptr<PlaybackController> c = Make();
    c->Play();
    Watch(*c, "c");
    c->Kill();
    c->Kill();
    EXPECT_THAT(mCalls, ElementsAre("c state", "c killed"));
    mCalls.clear();
    c->Play();
    EXPECT_TRUE(c->IsActive());
    c->Kill();
    c->Kill();
    EXPECT_FALSE(c->TestFlags(kPlaying | kActive));
    EXPECT_THAT(mCalls, ElementsAre("c state", "c state", "c killed"));
}

// A kill callback that takes itself off the list (a subtitle ending its display) runs to its end
// and is deleted once the kill's walk is over; the callback after it still runs.
TEST_F(PlaybackTest, KillCallbackRemovingItselfIsDeletedOnlyAfterTheKillsWalk) {
    Ptr<PlaybackController> c = Make();
    FunctionBase* self = nullptr;
    self = Log("self", [&] {
        c->mKillCallbacks.RemoveEntry(self);
        mCalls.push_back(mDeletions.empty() ? "self alive" : "self deleted");
    });
    c->mKillCallbacks.Add(self);
    c->mKillCallbacks.Add(Log("after"));

    c->Kill();

    EXPECT_THAT(mCalls, ElementsAre("self", "self alive", "after"));
    EXPECT_THAT(mDeletions, ElementsAre("self"));
    EXPECT_EQ(c->mKillCallbacks.GetCount(), 1);
}

TEST_F(PlaybackTest, ObjectDataMayReachItsControllerWhenDeleted) {
    LoggingCallback pattern(&mCalls, nullptr, "watcher");
    PlaybackController* c = new PlaybackController();
    c->mKillCallbacks.Add(Log("watcher"));
    KillWatcher* watcher = c->GetObjData<KillWatcher>(Symbol(), true);
    ASSERT_NE(watcher, nullptr);
    watcher->mpController = c;
    watcher->mpPattern = &pattern;
    bool removed = false;
    watcher->mpRemoved = &removed;

    PlaybackController::DeleteUnreferenced();

    // It found its callback: the lists were still there when the object data went.
    EXPECT_TRUE(removed);
    EXPECT_THAT(mDeletions, ElementsAre("watcher"));
}

TEST_F(PlaybackTest, ParentCannotBeTheControllerOrItsDescendant) {
    Ptr<PlaybackController> root = Make();
    Ptr<PlaybackController> child = Make();
    ASSERT_TRUE(child->SetParent(root.Get()));

    EXPECT_FALSE(root->SetParent(child.Get()));
    EXPECT_FALSE(root->SetParent(root.Get()));
    EXPECT_EQ(root->GetParent(), nullptr);
    root->Kill();
}

TEST_F(PlaybackTest, ParentsContributionReachesItsChildrensEffectiveContributionUnlessItsOwnerDecidesIt) {
    Ptr<PlaybackController> root = Make();
    Ptr<PlaybackController> child = Make();
    Ptr<PlaybackController> grandchild = Make();
    child->SetParent(root.Get());
    grandchild->SetParent(child.Get());
    child->SetContribution(0.5f);
    root->Play();

    root->SetContribution(0.5f);

    EXPECT_FLOAT_EQ(child->GetEffectiveContribution(), 0.25f);
    EXPECT_FLOAT_EQ(grandchild->GetEffectiveContribution(), 0.25f);
    EXPECT_FLOAT_EQ(grandchild->GetActiveWeight(), 0.25f);
    // A disabled contribution keeps its effective value.
    grandchild->SetFlags(kContributionDisabled);
    root->SetContribution(1.0f);
    EXPECT_FLOAT_EQ(child->GetEffectiveContribution(), 0.5f);
    EXPECT_FLOAT_EQ(grandchild->GetEffectiveContribution(), 0.25f);
    // Its owner sets it instead, and an active controller weighs that much; the owner's setter
    // leaves a controller whose contribution follows its parent alone.
    grandchild->SetOwnedContribution(0.0f);
    EXPECT_EQ(grandchild->GetEffectiveContribution(), 0.0f);
    EXPECT_EQ(grandchild->GetActiveWeight(), 0.0f);
    grandchild->SetOwnedContribution(1.0f);
    EXPECT_EQ(grandchild->GetActiveWeight(), 1.0f);
    root->SetContribution(0.5f);
    EXPECT_EQ(grandchild->GetEffectiveContribution(), 1.0f);
    child->SetOwnedContribution(0.0f);
    EXPECT_FLOAT_EQ(child->GetEffectiveContribution(), 0.25f);
    root->SetContribution(1.0f);
    // Detached, a controller's effective contribution is its own.
    child->SetParent(nullptr);
    EXPECT_FLOAT_EQ(child->GetEffectiveContribution(), 0.5f);
    root->Kill();
    child->Kill();
}

TEST_F(PlaybackTest, MixerEntriesHearOfChangesOnlyWhenTheValueChangesInListOrder) {
    std::vector<MixerNotice> notices;
    RecordingMixerEntry first(&notices, "first");
    RecordingMixerEntry second(&notices, "second");
    Ptr<PlaybackController> c = Make();
    c->AddMixerEntry(&first);
    c->AddMixerEntry(&second);

    c->Play();
    c->Play(); // already active: its weight does not change
    c->SetContribution(0.5f);
    c->SetContribution(0.5f);
    c->SetPriority(3);
    c->SetPriority(3);
    c->Stop();
    c->SetContribution(0.25f); // inactive: the weight stays 0

    EXPECT_THAT(notices,
                ElementsAre(MixerNotice{"first", "weight", 0.0f, 1.0f}, MixerNotice{"second", "weight", 0.0f, 1.0f},
                            MixerNotice{"first", "weight", 1.0f, 0.5f}, MixerNotice{"second", "weight", 1.0f, 0.5f},
                            MixerNotice{"first", "priority", 0.0f, 3.0f}, MixerNotice{"second", "priority", 0.0f, 3.0f},
                            MixerNotice{"first", "weight", 0.5f, 0.0f}, MixerNotice{"second", "weight", 0.5f, 0.0f}));
    EXPECT_EQ(c->GetActiveWeight(), 0.0f);
    c->RemoveMixerEntry(&first);
    c->RemoveMixerEntry(&second);
}

TEST_F(PlaybackTest, MixerEntryRemovedWhileNotifiedStopsTheOthersFromHearingIt) {
    std::vector<MixerNotice> notices;
    Ptr<PlaybackController> c = Make();
    struct RemovingEntry : RecordingMixerEntry {
        using RecordingMixerEntry::RecordingMixerEntry;
        void ActiveWeightChanged(float oldWeight, float newWeight) override {
            RecordingMixerEntry::ActiveWeightChanged(oldWeight, newWeight);
            mpController->RemoveMixerEntry(mpVictim);
        }
        PlaybackController* mpController = nullptr;
        PlaybackMixerEntry* mpVictim = nullptr;
    };
    RemovingEntry remover(&notices, "remover");
    RecordingMixerEntry victim(&notices, "victim");
    remover.mpController = c.Get();
    remover.mpVictim = &victim;
    c->AddMixerEntry(&remover);
    c->AddMixerEntry(&victim);

    c->SetActiveWeight(0.5f);

    EXPECT_THAT(notices, ElementsAre(MixerNotice{"remover", "weight", 0.0f, 0.5f}));
    EXPECT_EQ(c->GetMixerEntryCount(), 1);
    c->RemoveMixerEntry(&remover);
}

struct LeakCase {
    const char* name;
    std::uint32_t flags;
    bool leaks;
};

class PlaybackLeakTest : public PlaybackTest, public testing::WithParamInterface<LeakCase> {};

TEST_P(PlaybackLeakTest, LastScriptObjectLettingGoChecksForALeak) {
    const LeakCase& tc = GetParam();
    Ptr<PlaybackController> c = Make();
    c->SetFlags(tc.flags);
    if ((tc.flags & kPlaying) != 0)
        c->SetActive(true);
    ScriptOperation(c.Get(), eMetaOpScriptLock);
    ScriptOperation(c.Get(), eMetaOpScriptLock);
    ScriptOperation(c.Get(), eMetaOpScriptUnlock);
    EXPECT_THAT(mConsole.Lines(), IsEmpty()) << "one script object still holds it";

    ScriptOperation(c.Get(), eMetaOpScriptUnlock);

    if (tc.leaks) {
        EXPECT_THAT(mConsole.Lines(), ElementsAre(ConsoleLine{2, "", "Possibly leaked playback controller"}));
        EXPECT_TRUE(c->TestFlags(kKilled));
        EXPECT_FALSE(c->TestFlags(kPlaying | kPaused | kActive));
    } else {
        EXPECT_THAT(mConsole.Lines(), IsEmpty());
        EXPECT_EQ(c->GetFlags() & ~kActive, tc.flags);
    }
    EXPECT_EQ(c->GetScriptObjectCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, PlaybackLeakTest,
                         testing::Values(LeakCase{"Playing", kPlaying, true}, LeakCase{"Paused", kPaused, true},
                                         LeakCase{"Looping", kLooping, true}, LeakCase{"Stopped", 0, false},
                                         LeakCase{"Exempt", kLooping | kNoLeakCheck, false},
                                         LeakCase{"Killed", kLooping | kKilled, false},
                                         LeakCase{"FadingOut", kPlaying | kFadingOut, false}),
                         [](const testing::TestParamInfo<LeakCase>& param) { return param.param.name; });

TEST_F(PlaybackTest, ResumeMarksTheRootOfEveryController) {
    Ptr<PlaybackController> root = Make();
    Ptr<PlaybackController> child = Make();
    Ptr<PlaybackController> single = Make();
    child->SetParent(root.Get());

    PlaybackController::MarkAllRootsResumed();

    EXPECT_TRUE(root->TestFlags(kResynchronise));
    EXPECT_TRUE(single->TestFlags(kResynchronise));
    EXPECT_FALSE(child->TestFlags(kResynchronise));
    root->Kill();
}

TEST_F(PlaybackTest, SceneIsKeptOnTheRootAndReadWeakly) {
    Ptr<PlaybackController> root = Make();
    Ptr<PlaybackController> child = Make();
    child->SetParent(root.Get());
    {
        TestScene scene;
        scene.mTimeScale = 0.5f;
        child->SetScene(&scene);
        EXPECT_EQ(root->GetScene(), &scene);
        EXPECT_EQ(child->GetSceneTimeScale(), 0.5f);
    }
    EXPECT_EQ(child->GetScene(), nullptr);
    EXPECT_EQ(child->GetSceneTimeScale(), 1.0f);
    root->Kill();
}

TEST_F(PlaybackTest, LockedResourceStaysLockedWhileTheControllerLives) {
    const HandleBase handle(HandleObjectInfo::Create("locked.anm", nullptr, nullptr));
    HandleObjectInfo* record = handle.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    const int handles = record->GetHandleCount();
    {
        Ptr<PlaybackController> c = Make();
        c->AddLockedResource(record);
        c->AddLockedResource(nullptr);
        EXPECT_EQ(record->GetLockCount(), 1);
    }
    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(record->GetLockCount(), 0);
    EXPECT_EQ(record->GetHandleCount(), handles);
}

} // namespace
