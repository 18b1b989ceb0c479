#include "resources/ObjCacheMgr.h"

#include "CacheFixture.h"
#include "StringComparison.h"
#include "core/CycleTimer.h"
#include "core/GameEngineCore.h"
#include "platform/ManualClock.h"
#include "rendercounters/RenderCounters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The loading call on a clock that moves only when told, with the render device "up" (loading
// updates on) and a runner that records the commands it is given.
class ObjCacheMgrLoadingTest : public CacheTest {
protected:
    ObjCacheMgrLoadingTest() {
        Clock::Set(&mClock);
        mClock.Advance(1000);
        InitCycleTimer();
        mClock.Advance(1000); // the next cycle-rate query calibrates over this span
        CycleTimer::Global().GetSecondsPerCycle();
        ObjCacheMgr::ResetLoadingStamps();
        ObjCacheMgr::ClearLoadingCall();
        RenderCounters::SetRenderDelay(0);
        RenderCounters::SetLoadingUpdatesEnabled(true);
        spRuns = &mRuns;
        ResourcesHooks hooks = GetResourcesHooks();
        hooks.mpRunLoadingCall = &Record;
        SetResourcesHooks(hooks);
    }
    ~ObjCacheMgrLoadingTest() override {
        spRuns = nullptr;
        sbReenter = false;
        RenderCounters::SetLoadingUpdatesEnabled(false);
        RenderCounters::SetRenderDelay(0);
        ObjCacheMgr::ClearLoadingCall();
        Clock::Set(nullptr);
        InitCycleTimer();
    }

    static void Record(const String& command) {
        spRuns->push_back(std::string(command));
        sDelayDuringRun = RenderCounters::GetRenderDelay();
        RenderCounters::SetRenderDelay(sDelaySetByRun);
        if (sbReenter)
            ObjCacheMgr::UpdateLoading();
    }

    // Sets the call and lets it run once, so the next run waits for the 0.15 s.
    void SetCallAndRunIt(const char* command) {
        ObjCacheMgr::SetLoadingCall(command);
        mClock.Advance(200);
        ObjCacheMgr::UpdateLoading();
        mRuns.clear();
    }

    ManualClock mClock;
    std::vector<std::string> mRuns;
    static inline std::vector<std::string>* spRuns = nullptr;
    static inline int sDelayDuringRun = -1;
    static inline int sDelaySetByRun = 0;
    static inline bool sbReenter = false;
};

TEST_F(ObjCacheMgrLoadingTest, AClearKeepsTheCallForTwoMoreRenderFramesAndClearsItOnTheThird) {
    ObjCacheMgr::SetLoadingCall("ShowProgress()");
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "ShowProgress()");
    ObjCacheMgr::SetLoadingCall("");
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "ShowProgress()");
    RenderCounters::BeginRenderFrame();
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "ShowProgress()");
    RenderCounters::BeginRenderFrame();
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "ShowProgress()");
    RenderCounters::BeginRenderFrame();
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "");
    // The countdown starts afresh for the next clear.
    ObjCacheMgr::SetLoadingCall("Again()");
    ObjCacheMgr::SetLoadingCall("");
    RenderCounters::BeginRenderFrame();
    RenderCounters::BeginRenderFrame();
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "Again()");
    RenderCounters::BeginRenderFrame();
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "");
}

TEST_F(ObjCacheMgrLoadingTest, ANewCallWhileAClearIsPendingAppliesAtTheNextRenderFrame) {
    ObjCacheMgr::SetLoadingCall("Old()");
    ObjCacheMgr::SetLoadingCall("");
    RenderCounters::BeginRenderFrame();
    ObjCacheMgr::SetLoadingCall("New()");
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "Old()");
    RenderCounters::BeginRenderFrame();
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "New()");
    RenderCounters::BeginRenderFrame();
    RenderCounters::BeginRenderFrame();
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "New()");
}

TEST_F(ObjCacheMgrLoadingTest, SettingACallHoldsRenderingBackForAtLeastFourFrames) {
    ObjCacheMgr::SetLoadingCall("A()");
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 4);
    RenderCounters::SetRenderDelay(7);
    ObjCacheMgr::SetLoadingCall("B()");
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 7);
    // A clear does not hold rendering back.
    RenderCounters::SetRenderDelay(0);
    ObjCacheMgr::SetLoadingCall("");
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 0);
}

TEST_F(ObjCacheMgrLoadingTest, TheCallRunsAtMostOnceEveryFifteenHundredthsOfASecond) {
    ObjCacheMgr::SetLoadingCall("Progress()");
    ObjCacheMgr::UpdateLoading(); // setting counts as a run
    EXPECT_TRUE(mRuns.empty());
    mClock.Advance(151);
    ObjCacheMgr::UpdateLoading();
    EXPECT_EQ(mRuns, (std::vector<std::string>{"Progress()"}));
    ObjCacheMgr::UpdateLoading();
    mClock.Advance(149);
    ObjCacheMgr::UpdateLoading();
    EXPECT_EQ(mRuns.size(), 1u);
    mClock.Advance(2);
    ObjCacheMgr::UpdateLoading();
    EXPECT_EQ(mRuns.size(), 2u);
}

TEST_F(ObjCacheMgrLoadingTest, LoadsRunTheCall) {
    AddResourceFile("a.tres", 1);
    SetCallAndRunIt("Progress()");
    mClock.Advance(200);
    Handle<TestResource> handle("a.tres");
    ASSERT_NE(handle.GetObject(), nullptr);
    EXPECT_EQ(mRuns, (std::vector<std::string>{"Progress()"}));
}

TEST_F(ObjCacheMgrLoadingTest, LateInTheGameAFreshCallWaitsThreeSeconds) {
    // Early on, a call runs as soon as the interval allows.
    ObjCacheMgr::SetLoadingCall("Early()");
    mClock.Advance(200);
    ObjCacheMgr::UpdateLoading();
    EXPECT_EQ(mRuns.size(), 1u);

    mClock.Advance(10000);
    ObjCacheMgr::SetLoadingCall("Late()");
    mClock.Advance(2900);
    ObjCacheMgr::UpdateLoading();
    EXPECT_EQ(mRuns.size(), 1u);
    mClock.Advance(200);
    ObjCacheMgr::UpdateLoading();
    EXPECT_EQ(mRuns, (std::vector<std::string>{"Early()", "Late()"}));

    // A resume restarts the ten seconds.
    ObjCacheMgr::ResetLoadingStamps();
    mClock.Advance(200);
    ObjCacheMgr::SetLoadingCall("Resumed()");
    mClock.Advance(200);
    ObjCacheMgr::UpdateLoading();
    EXPECT_EQ(mRuns.back(), "Resumed()");
}

TEST_F(ObjCacheMgrLoadingTest, RunningTheCallLeavesRenderingHeldBackAtLeastAsLongAsBefore) {
    struct Case {
        int mBefore;
        int mSetByRun;
        int mAfter;
    };
    const Case cases[] = {{0, 0, 4}, {9, 2, 9}, {1, 12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mBefore);
        SetCallAndRunIt("Progress()");
        mClock.Advance(200);
        RenderCounters::SetRenderDelay(c.mBefore);
        sDelaySetByRun = c.mSetByRun;
        ObjCacheMgr::UpdateLoading();
        ASSERT_EQ(mRuns.size(), 1u);
        EXPECT_EQ(sDelayDuringRun, 0);
        EXPECT_EQ(RenderCounters::GetRenderDelay(), c.mAfter);
    }
    sDelaySetByRun = 0;
}

TEST_F(ObjCacheMgrLoadingTest, ALoadInsideTheCallDoesNotRunItAgain) {
    SetCallAndRunIt("Progress()");
    mClock.Advance(200);
    sbReenter = true;
    ObjCacheMgr::UpdateLoading();
    EXPECT_EQ(mRuns.size(), 1u);
}

TEST_F(ObjCacheMgrLoadingTest, NothingRunsWhileTheScratchBufferIsLentOutOrUpdatesAreOff) {
    SetCallAndRunIt("Progress()");
    mClock.Advance(200);
    GameEngineCore::LockTempBuffer();
    ObjCacheMgr::UpdateLoading();
    GameEngineCore::UnlockTempBuffer();
    EXPECT_TRUE(mRuns.empty());
    RenderCounters::SetLoadingUpdatesEnabled(false);
    ObjCacheMgr::UpdateLoading();
    EXPECT_TRUE(mRuns.empty());
    RenderCounters::SetLoadingUpdatesEnabled(true);
    ObjCacheMgr::UpdateLoading();
    EXPECT_EQ(mRuns.size(), 1u);
}

TEST_F(ObjCacheMgrLoadingTest, ClearingTheCallStopsItAtOnce) {
    SetCallAndRunIt("Progress()");
    ObjCacheMgr::SetLoadingCall("");
    ObjCacheMgr::ClearLoadingCall();
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "");
    mClock.Advance(200);
    ObjCacheMgr::UpdateLoading();
    RenderCounters::BeginRenderFrame();
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "");
    EXPECT_TRUE(mRuns.empty());
}

} // namespace
