#include "playback/PlaybackController.h"

#include "PlaybackTestSupport.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "testsupport/FreshPoolSlots.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace PlaybackFlags;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A controller of length 4 that was played and had its start mark cleared by one pass.
class PlaybackUpdateTest : public PlaybackTest {
protected:
    Ptr<PlaybackController> Playing(float length = 4.0f) {
        Ptr<PlaybackController> c = Make(length);
        c->Play();
        PlaybackController::UpdateAll(0.0f, 0.0f);
        return c;
    }
    static void Pass(float step) { PlaybackController::UpdateAll(step, step); }
    static bool IsListed(const PlaybackController* controller) {
        for (PlaybackController* c = PlaybackController::GetFirstController(); c != nullptr;
             c = PlaybackController::GetNextController(c)) {
            if (c == controller)
                return true;
        }
        return false;
    }
};

TEST_F(PlaybackUpdateTest, PlaySetsTheStartMarkWhichTheNextPassClearsWithoutAdvancing) {
    Ptr<PlaybackController> c = Make();
    c->Play();
    EXPECT_TRUE(c->TestFlags(kJustStarted));

    Pass(0.5f);
    EXPECT_FALSE(c->TestFlags(kJustStarted));
    EXPECT_EQ(c->GetTime(), 0.0f);

    Pass(0.5f);
    EXPECT_EQ(c->GetTime(), 0.5f);
}

TEST_F(PlaybackUpdateTest, StepIsScaledByTheControllersAndTheScenesTimeScale) {
    TestScene scene;
    scene.mTimeScale = 0.5f;
    Ptr<PlaybackController> c = Playing();
    c->SetScene(&scene);
    c->SetTimeScale(2.0f);

    PlaybackController::UpdateAll(0.1f, 0.7f);

    EXPECT_FLOAT_EQ(c->GetTime(), 0.1f);
}

TEST_F(PlaybackUpdateTest, UnscaledFlagAdvancesByTheUnscaledStep) {
    Ptr<PlaybackController> c = Playing();
    c->SetFlags(kUnscaledTime);

    PlaybackController::UpdateAll(0.0f, 0.25f);

    EXPECT_EQ(c->GetTime(), 0.25f);
}

TEST_F(PlaybackUpdateTest, NonFiniteStepDoesNotAdvance) {
    Ptr<PlaybackController> c = Playing();
    c->SetTime(1.0f);

    PlaybackController::UpdateAll(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());

    EXPECT_EQ(c->GetTime(), 1.0f);
    EXPECT_THAT(mConsole.Lines(), IsEmpty());
}

TEST_F(PlaybackUpdateTest, StoppedOrPausedControllerDoesNotAdvance) {
    Ptr<PlaybackController> stopped = Playing();
    Ptr<PlaybackController> paused = Playing();
    stopped->Stop();
    paused->Pause();
    Pass(0.0f);

    Pass(0.5f);

    EXPECT_EQ(stopped->GetTime(), 0.0f);
    EXPECT_EQ(paused->GetTime(), 0.0f);
}

TEST_F(PlaybackUpdateTest, StoppedChildUnderAnInactiveRootDoesNotAdvance) {
    Ptr<PlaybackController> root = Make();
    Ptr<PlaybackController> child = Make();
    child->SetParent(root.Get());
    child->Play(); // playing, but inactive with its root
    Pass(0.0f);
    child->Stop();

    Pass(0.5f);

    EXPECT_FALSE(child->TestFlags(kPlaying));
    EXPECT_EQ(child->GetTime(), 0.0f);
    root->Kill();
}

TEST_F(PlaybackUpdateTest, EndReachedCompletesThenKillsAtTheNextPass) {
    Ptr<PlaybackController> c = Playing(1.0f);
    Watch(*c, "c");
    c->SetTime(0.875f);

    Pass(0.25f);
    EXPECT_EQ(c->GetTime(), 1.0f);
    EXPECT_TRUE(c->TestFlags(kEndReached));
    EXPECT_THAT(mCalls, IsEmpty());

    Pass(0.25f);
    EXPECT_THAT(mCalls, ElementsAre("c completed", "c state", "c killed"));
    EXPECT_TRUE(c->TestFlags(kKilled));
    EXPECT_FALSE(c->TestFlags(kEndReached | kPlaying | kActive));

    Pass(0.25f);
    EXPECT_EQ(mCalls.size(), 3u);
}

TEST_F(PlaybackUpdateTest, PauseAtEndCompletesAndStaysPausedAtItsEnd) {
    Ptr<PlaybackController> c = Playing(1.0f);
    c->SetFlags(kPauseAtEnd);
    Watch(*c, "c");
    c->SetTime(0.875f);

    Pass(0.25f);
    Pass(0.25f);
    Pass(0.25f);

    EXPECT_THAT(mCalls, ElementsAre("c completed"));
    EXPECT_TRUE(c->TestFlags(kPaused));
    EXPECT_TRUE(c->IsActive());
    EXPECT_FALSE(c->TestFlags(kKilled));
    EXPECT_EQ(c->GetTime(), 1.0f);
    c->Kill();
}

TEST_F(PlaybackUpdateTest, LoopingControllerWrapsAndCountsItsLoops) {
    Ptr<PlaybackController> c = Playing(1.0f);
    c->SetFlags(kLooping);
    Watch(*c, "c");

    Pass(0.75f);
    Pass(0.75f);
    Pass(0.75f);
    EXPECT_FLOAT_EQ(c->GetTime(), 0.25f);
    EXPECT_EQ(c->GetLoops(), 2);

    Pass(2.0f);
    EXPECT_FLOAT_EQ(c->GetTime(), 0.25f);
    EXPECT_EQ(c->GetLoops(), 4);
    EXPECT_THAT(mCalls, IsEmpty());
    c->Kill();
}

TEST_F(PlaybackUpdateTest, BackwardsControllerEndsAtZero) {
    Ptr<PlaybackController> c = Playing(1.0f);
    c->SetTime(0.25f);
    c->SetTimeScale(-1.0f);

    Pass(0.5f);

    EXPECT_EQ(c->GetTime(), 0.0f);
    EXPECT_TRUE(c->TestFlags(kEndReached));
}

TEST_F(PlaybackUpdateTest, ZeroLengthControllerLogsCompletesAndIsKilled) {
    Ptr<PlaybackController> c = Playing(0.0f);
    Watch(*c, "c");

    Pass(0.1f);

    EXPECT_THAT(mConsole.Lines(), ElementsAre(ConsoleLine{1, "", "Playback Controller has zero length!"}));
    EXPECT_THAT(mCalls, ElementsAre("c completed", "c state", "c killed"));
    EXPECT_TRUE(c->TestFlags(kKilled));
}

TEST_F(PlaybackUpdateTest, ControllerIsNotDeletedDuringItsOwnPass) {
    Ptr<PlaybackController> c = Playing(1.0f);
    PlaybackController* raw = c.Get();
    Ptr<PlaybackController> other = Make();
    PlaybackController* otherRaw = other.Get();
    // The completion callback drops the last count of the controller and of the next one.
    c->mCompletionCallbacks.Add(Log("release", [&] {
        c.Reset();
        other.Reset();
    }));
    raw->SetTime(1.0f);
    Pass(0.25f);

    Pass(0.25f);
    EXPECT_THAT(mCalls, ElementsAre("release"));
    // The pass went on to kill the controller whose count it held; the next one, reached with
    // no count left, went in the same pass.
    EXPECT_TRUE(IsListed(raw));
    EXPECT_TRUE(raw->TestFlags(kKilled));
    EXPECT_FALSE(IsListed(otherRaw));

    Pass(0.25f);
    EXPECT_FALSE(IsListed(raw));
}

// The pass works on controllers in the order they were made while they come and go: one
// released before it is deleted at its turn, one made by a callback is reached in the same pass,
// the one after the current whose count goes meanwhile is deleted when reached, and one deleted
// by a pass run from a callback leaves no gap. Made together, they lie side by side in their
// pool, and each goes back there when deleted.
TEST_F(PlaybackUpdateTest, PassWorksInCreationOrderAsControllersComeAndGo) {
    MemoryPool& pool = GetClassPool<PlaybackController, kPlaybackControllerPool>();
    const std::int64_t before = pool.GetUsedBytes();
    {
        const FreshPoolSlots fresh(pool);
        const std::int64_t held = pool.GetUsedBytes();
        std::map<std::string, Ptr<PlaybackController>> live;
        std::vector<const void*> made;
        // Each logs its name when the pass finds it at its end.
        auto make = [&](const std::string& name, std::function<void()> action = {}) {
            Ptr<PlaybackController> c = Make();
            c->mCompletionCallbacks.Add(Log(name, std::move(action)));
            c->SetFlags(kEndReached);
            live[name] = c;
            made.push_back(c.Get());
        };
        auto pass = [&] {
            mCalls.clear();
            for (auto& [name, c] : live)
                c->SetFlags(kEndReached);
            Pass(0.0f);
            std::string order;
            for (const std::string& call : mCalls)
                order += call;
            return order;
        };
        auto listed = [] {
            std::vector<PlaybackController*> controllers;
            for (PlaybackController* c = PlaybackController::GetFirstController(); c != nullptr;
                 c = PlaybackController::GetNextController(c))
                controllers.push_back(c);
            return controllers;
        };

        make("a", [&] {
            if (live.count("e") == 0)
                make("e");
        });
        make("b");
        make("c", [&] {
            live.erase("d");
            live.erase("x");
            PlaybackController::DeleteUnreferenced();
        });
        make("d");
        make("x");
        live.erase("b");
        EXPECT_EQ(pass(), "ace");
        EXPECT_TRUE(fresh.AreSideBySide(made));
        EXPECT_EQ(pool.GetUsedBytes(), held + 3 * pool.GetElementSize());

        make("g");
        EXPECT_EQ(pass(), "aceg");
        const std::vector<PlaybackController*> order = {live["a"].Get(), live["c"].Get(), live["e"].Get(),
                                                        live["g"].Get()};
        // The list the other walks follow holds them in the same order.
        const std::vector<PlaybackController*> all = listed();
        ASSERT_GE(all.size(), order.size());
        EXPECT_EQ(std::vector<PlaybackController*>(all.end() - 4, all.end()), order);

        live.clear();
        PlaybackController::DeleteUnreferenced();
        EXPECT_EQ(pool.GetUsedBytes(), held);
    }
    EXPECT_EQ(pool.GetUsedBytes(), before);
}

TEST_F(PlaybackUpdateTest, FadeOutWithoutContributionOrDurationStopsAndKillsAtOnce) {
    struct Case {
        const char* name;
        float contribution;
        float duration;
    };
    for (const Case& tc : {Case{"no duration", 1.0f, 0.0f}, Case{"negative duration", 1.0f, -1.0f},
                           Case{"duration not a number", 1.0f, std::numeric_limits<float>::quiet_NaN()},
                           Case{"no contribution", 0.0f, 2.0f}}) {
        SCOPED_TRACE(tc.name);
        mCalls.clear();
        Ptr<PlaybackController> c = Playing();
        c->SetContribution(tc.contribution);
        Watch(*c, "c");

        c->FadeOut(tc.duration);

        EXPECT_THAT(mCalls, ElementsAre("c state", "c killed"));
        EXPECT_TRUE(c->TestFlags(kKilled));
        EXPECT_FALSE(c->TestFlags(kPlaying | kActive | kFadeRunning));
    }
}

TEST_F(PlaybackUpdateTest, FadeOutReachesZeroAfterItsDurationThenCompletesAndKills) {
    Ptr<PlaybackController> c = Playing();
    Watch(*c, "c");

    c->FadeOut(1.0f);
    EXPECT_TRUE(c->TestFlags(kFadingOut | kFadeRunning));
    Pass(0.5f);
    EXPECT_FLOAT_EQ(c->GetContribution(), 0.5f);
    EXPECT_FLOAT_EQ(c->GetActiveWeight(), 0.5f);
    Pass(0.5f);
    EXPECT_EQ(c->GetContribution(), 0.0f);
    EXPECT_TRUE(c->TestFlags(kEndReached));
    EXPECT_FALSE(c->TestFlags(kFadeBits));
    EXPECT_THAT(mCalls, ElementsAre("c fade end"));

    Pass(0.5f);
    EXPECT_THAT(mCalls, ElementsAre("c fade end", "c completed", "c state", "c killed"));
}

TEST_F(PlaybackUpdateTest, FadeEndsDespiteRoundingOfManySmallSteps) {
    Ptr<PlaybackController> c = Playing();
    c->FadeOut(1.0f);
    // Sixty frames of 1/60 s add up to 0.9999997 in single precision.
    for (int i = 0; i < 60; ++i)
        Pass(1.0f / 60.0f);
    EXPECT_EQ(c->GetContribution(), 0.0f);
    EXPECT_TRUE(c->TestFlags(kEndReached));
}

TEST_F(PlaybackUpdateTest, EasedFadeIsSlowAtItsEnds) {
    Ptr<PlaybackController> linear = Playing();
    Ptr<PlaybackController> eased = Playing();
    linear->FadeOut(1.0f, ePlaybackFadeLinear);
    eased->FadeOut(1.0f, ePlaybackFadeEased);

    Pass(0.25f);
    EXPECT_FLOAT_EQ(linear->GetContribution(), 0.75f);
    EXPECT_FLOAT_EQ(eased->GetContribution(), 0.84375f); // 1 - smoothstep(0.25)
    Pass(0.25f);
    EXPECT_FLOAT_EQ(eased->GetContribution(), 0.5f);
    linear->Kill();
    eased->Kill();
}

TEST_F(PlaybackUpdateTest, FadeToWithPausePausesWhenItReachesItsTarget) {
    Ptr<PlaybackController> c = Playing();
    Watch(*c, "c");

    c->FadeTo(1.0f, c->GetEffectiveContribution(), 0.5f, true, ePlaybackFadeLinear);
    Pass(0.5f);
    EXPECT_FLOAT_EQ(c->GetContribution(), 0.75f);
    EXPECT_FALSE(c->IsPaused());
    Pass(0.5f);

    EXPECT_FLOAT_EQ(c->GetContribution(), 0.5f);
    EXPECT_TRUE(c->IsPaused());
    EXPECT_FALSE(c->TestFlags(kFadeBits | kEndReached));
    EXPECT_THAT(mCalls, ElementsAre("c fade end"));
    const float time = c->GetTime();
    Pass(0.5f);
    Pass(0.5f);
    EXPECT_EQ(c->GetTime(), time);
    c->Kill();
}

TEST_F(PlaybackUpdateTest, FadeToReplacesARunningFadeOut) {
    Ptr<PlaybackController> c = Playing();
    c->FadeOut(1.0f);
    Pass(0.5f);

    c->FadeTo(0.5f, c->GetContribution(), 1.0f, false, ePlaybackFadeLinear);
    Pass(0.5f);

    EXPECT_EQ(c->GetContribution(), 1.0f);
    EXPECT_FALSE(c->TestFlags(kEndReached | kFadeBits));
    c->Kill();
}

TEST_F(PlaybackUpdateTest, FadeToANonFiniteValueChangesNothing) {
    Ptr<PlaybackController> c = Playing();
    c->SetContribution(0.5f);

    c->FadeTo(1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), true, ePlaybackFadeLinear);
    c->FadeTo(1.0f, std::numeric_limits<float>::infinity(), 1.0f, true, ePlaybackFadeLinear);

    EXPECT_EQ(c->GetContribution(), 0.5f);
    EXPECT_FALSE(c->TestFlags(kFadeBits | kPaused));
    c->Kill();
}

TEST_F(PlaybackUpdateTest, FadeToItsOwnValueSetsItAtOnce) {
    Ptr<PlaybackController> paused = Playing();
    Ptr<PlaybackController> running = Playing();

    paused->FadeTo(1.0f, 1.0f, 1.0f, true, ePlaybackFadeLinear);
    running->FadeTo(0.0f, 1.0f, 0.25f, false, ePlaybackFadeLinear);

    EXPECT_TRUE(paused->IsPaused());
    EXPECT_FALSE(running->IsPaused());
    EXPECT_EQ(running->GetContribution(), 0.25f);
    EXPECT_FALSE(running->TestFlags(kFadeBits));
    paused->Kill();
    running->Kill();
}

TEST_F(PlaybackUpdateTest, FadeInRisesFromZeroToTheContributionAndPlays) {
    Ptr<PlaybackController> c = Make();
    c->SetContribution(0.5f);

    c->FadeIn(1.0f);
    EXPECT_TRUE(c->TestFlags(kPlaying | kJustStarted));
    EXPECT_TRUE(c->TestFlags(kFadingIn));
    EXPECT_EQ(c->GetContribution(), 0.0f);
    Pass(0.5f); // the start mark
    Pass(0.5f);
    EXPECT_FLOAT_EQ(c->GetContribution(), 0.25f);
    Pass(0.5f);

    EXPECT_FLOAT_EQ(c->GetContribution(), 0.5f);
    EXPECT_FALSE(c->TestFlags(kFadeBits | kEndReached));
    c->Kill();
}

TEST_F(PlaybackUpdateTest, CrossFadeFadesTheOldOutAndTheNewToTheOldsContribution) {
    Ptr<PlaybackController> oldController = Playing();
    Ptr<PlaybackController> newController = Make();
    oldController->SetContribution(0.5f);
    newController->SetContribution(0.0f);

    PlaybackController::CrossFade(oldController.Get(), newController.Get(), 1.0f, -1.0f, ePlaybackFadeLinear);
    Pass(0.0f); // the new controller's start mark
    Pass(1.0f);

    EXPECT_TRUE(oldController->TestFlags(kEndReached));
    EXPECT_EQ(oldController->GetContribution(), 0.0f);
    EXPECT_FLOAT_EQ(newController->GetContribution(), 0.5f);
    EXPECT_TRUE(newController->TestFlags(kPlaying));
    newController->Kill();
}

TEST_F(PlaybackUpdateTest, DeleteUnreferencedRemovesAChainHeldThroughObjectData) {
    // Made last to first, so each deletion frees one the pass has already gone by.
    PlaybackController* third = new PlaybackController();
    PlaybackController* second = new PlaybackController();
    PlaybackController* first = new PlaybackController();
    first->GetObjData<ControllerHolder>(Symbol(), true)->mpController = second;
    second->GetObjData<ControllerHolder>(Symbol(), true)->mpController = third;
    const int count = PlaybackController::GetControllerCount();

    PlaybackController::DeleteUnreferenced();

    EXPECT_EQ(PlaybackController::GetControllerCount(), count - 3);
}

TEST_F(PlaybackUpdateTest, KillAllCompletesAndKillsEveryControllerThenDeletesTheUnreferenced) {
    Ptr<PlaybackController> held = Playing();
    PlaybackController* loose = new PlaybackController();
    loose->SetLength(1.0f);
    loose->Play();
    Watch(*held, "held");
    Watch(*loose, "loose");
    const int count = PlaybackController::GetControllerCount();

    PlaybackController::KillAll();

    EXPECT_THAT(mCalls, ElementsAre("held completed", "held state", "held killed", "loose completed", "loose state",
                                    "loose killed"));
    EXPECT_TRUE(held->TestFlags(kKilled));
    EXPECT_EQ(PlaybackController::GetControllerCount(), count - 1);
}

TEST_F(PlaybackUpdateTest, ParentAndChildHoldEachOtherUntilOneIsKilled) {
    PlaybackController* parent = new PlaybackController();
    PlaybackController* child = new PlaybackController();
    child->SetParent(parent);
    const int count = PlaybackController::GetControllerCount();

    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(PlaybackController::GetControllerCount(), count);

    parent->Kill();
    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(PlaybackController::GetControllerCount(), count - 2);
}

} // namespace
