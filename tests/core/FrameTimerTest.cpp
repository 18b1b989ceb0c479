#include "core/FrameTimer.h"

#include "core/CoreHooks.h"
#include "core/CycleTimer.h"
#include "core/GameEngineCore.h"
#include "platform/ManualClock.h"

#include <gtest/gtest.h>

namespace {

class FrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::Set(&mClock);
        mTimer = std::make_unique<FrameTimer>();
        mTimer->Init();
    }
    void TearDown() override {
        SetCoreHooks(mPreviousHooks);
        mTimer.reset();
        Clock::Set(nullptr);
    }
    // One frame after the given real milliseconds.
    float Frame(uint32_t milliseconds) {
        mClock.Advance(milliseconds);
        mTimer->Update(0.0f);
        return mTimer->GetFrameTime();
    }
    // Advances once so that the pending history reset of a new timer is used up.
    void ClearHistory() { Frame(10); }

    ManualClock mClock;
    std::unique_ptr<FrameTimer> mTimer;
    const CoreHooks mPreviousHooks = GetCoreHooks();
};

TEST_F(FrameTimerTest, ClampsLongFramesAndScalesTheResult) {
    const struct {
        uint32_t milliseconds;
        float scale;
        float expected;
    } cases[] = {
        {16, 1.0f, 0.016f}, {16, 2.0f, 0.032f}, {20, 0.5f, 0.01f},  {200, 1.0f, 0.2f},
        {201, 1.0f, 0.2f},  {4000, 1.0f, 0.2f}, {5000, 1.0f, 0.2f}, {5001, 1.0f, 0.0f},
        {6000, 1.0f, 0.0f}, {4000, 0.5f, 0.1f}, {16, 0.0f, 0.0f},   {0, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.milliseconds << " ms at scale " << c.scale);
        mTimer->SetTimeScale(c.scale);
        EXPECT_FLOAT_EQ(Frame(c.milliseconds), c.expected);
        EXPECT_FLOAT_EQ(mTimer->GetRawFrameTime(), static_cast<float>(c.milliseconds) / 1000.0f);
    }
}

TEST_F(FrameTimerTest, MeasuresAcrossTheWrapOfTheMillisecondClock) {
    mClock.SetMilliseconds(0xFFFFFFF0u);
    mTimer->Init();
    EXPECT_FLOAT_EQ(Frame(32), 0.032f);
    EXPECT_EQ(mClock.GetMilliseconds(), 0x10u);
    EXPECT_FLOAT_EQ(Frame(16), 0.016f);
}

TEST_F(FrameTimerTest, AverageOfTheRecordedFramesAfterAClearedHistory) {
    ClearHistory();
    Frame(10);
    Frame(20);
    Frame(30);
    EXPECT_FLOAT_EQ(mTimer->GetAverageFrameTime(), 0.02f);
}

TEST_F(FrameTimerTest, StalledFramesLeaveHistoryAverageAndTotalAlone) {
    ClearHistory();
    Frame(10);
    Frame(30);
    float total = mTimer->GetTotalTime();
    Frame(6000);
    EXPECT_FLOAT_EQ(mTimer->GetFrameTime(), 0.0f);
    EXPECT_FLOAT_EQ(mTimer->GetAverageFrameTime(), 0.02f);
    EXPECT_FLOAT_EQ(mTimer->GetTotalTime(), total);
}

TEST_F(FrameTimerTest, SetTimeScaleClearsTheHistoryOnTheNextAdvancingFrame) {
    ClearHistory();
    Frame(10);
    Frame(30);
    ASSERT_FLOAT_EQ(mTimer->GetAverageFrameTime(), 0.02f);

    mTimer->SetTimeScale(1.0f);
    Frame(6000); // no time passes: the request waits for an advancing frame
    Frame(100);  // clears the history, keeps the old average
    EXPECT_FLOAT_EQ(mTimer->GetAverageFrameTime(), 0.02f);
    Frame(50); // records again, into an empty history
    EXPECT_FLOAT_EQ(mTimer->GetAverageFrameTime(), 0.05f);
}

TEST_F(FrameTimerTest, TheFirstAdvancingFrameOfANewTimerOnlyClearsTheHistory) {
    EXPECT_TRUE(mTimer->IsNotYetAdvanced());
    Frame(0);
    EXPECT_TRUE(mTimer->IsNotYetAdvanced());
    Frame(40);
    EXPECT_FALSE(mTimer->IsNotYetAdvanced());
    EXPECT_FLOAT_EQ(mTimer->GetAverageFrameTime(), 0.0f);
    EXPECT_FLOAT_EQ(mTimer->GetTotalTime(), 0.04f);
}

TEST_F(FrameTimerTest, TotalTimeSumsTheScaledDeltas) {
    Frame(100);
    mTimer->SetTimeScale(0.5f);
    Frame(100);
    Frame(300);
    EXPECT_FLOAT_EQ(mTimer->GetTotalTime(), 0.1f + 0.05f + 0.1f);
}

TEST_F(FrameTimerTest, FrameNumberAdvancesOnEveryStepWhetherOrNotTimeAdvances) {
    int32_t start = mTimer->GetFrameNumber();
    Frame(0);
    Frame(6000);
    mTimer->SetTimeScale(0.0f);
    Frame(16);
    Frame(16);
    EXPECT_EQ(mTimer->GetFrameNumber(), start + 4);
}

TEST_F(FrameTimerTest, PausedSystemGivesZeroDelta) {
    static bool sPaused;
    sPaused = true;
    CoreHooks hooks = GetCoreHooks();
    hooks.mpIsSystemPaused = [] { return sPaused; };
    SetCoreHooks(hooks);
    EXPECT_FLOAT_EQ(Frame(16), 0.0f);
    sPaused = false;
    EXPECT_FLOAT_EQ(Frame(16), 0.016f);
}

TEST_F(FrameTimerTest, DebugSettingsReplaceTheDelta) {
    mTimer->SetFrameTimeOverride(0.05f);
    EXPECT_FLOAT_EQ(Frame(16), 0.05f);
    EXPECT_FLOAT_EQ(Frame(16), 0.016f); // one shot
    mTimer->SetFrameTimeOverride(0.0f);
    EXPECT_FLOAT_EQ(Frame(16), 0.0f);
    mTimer->SetFixedFrameTime(0.1f);
    mTimer->SetTimeScale(0.0f);
    EXPECT_FLOAT_EQ(Frame(16), 0.1f);
    EXPECT_FLOAT_EQ(Frame(7000), 0.1f);
}

TEST_F(FrameTimerTest, TimeSinceFrameStartFollowsTheClockAndIsNeverNegative) {
    Frame(16);
    EXPECT_FLOAT_EQ(mTimer->GetTimeSinceFrameStart(), 0.0f);
    mClock.Advance(7);
    EXPECT_FLOAT_EQ(mTimer->GetTimeSinceFrameStart(), 0.007f);
}

TEST_F(FrameTimerTest, CycleCounterSourceUsesTheCalibratedCycleLength) {
    InitCycleTimer();
    mClock.Advance(1000); // a second of both counters for the calibration
    mTimer->SetTimeSource(FrameTimer::eTimeSourceCycleCounter);
    Frame(0);
    EXPECT_NEAR(Frame(40), 0.04f, 1e-6f);
    EXPECT_NEAR(Frame(6000), 0.0f, 1e-6f);
}

TEST_F(FrameTimerTest, AFixedStepReplacesTheClockAndTheClampScaleAndPauseStillApply) {
    ClearHistory();
    mTimer->SetFixedStep(0.05f);
    // Whatever the clock did, the step measures 0.05 s.
    EXPECT_FLOAT_EQ(Frame(0), 0.05f);
    EXPECT_FLOAT_EQ(Frame(3000), 0.05f);
    EXPECT_FLOAT_EQ(mTimer->GetRawFrameTime(), 0.05f);
    mTimer->SetTimeScale(2.0f);
    EXPECT_FLOAT_EQ(Frame(16), 0.1f);
    mTimer->SetTimeScale(1.0f);

    CoreHooks hooks = mPreviousHooks;
    hooks.mpIsSystemPaused = [] { return true; };
    SetCoreHooks(hooks);
    EXPECT_FLOAT_EQ(Frame(16), 0.0f);
    SetCoreHooks(mPreviousHooks);

    const struct {
        float step;
        float expected;
    } clamped[] = {{0.25f, 0.2f}, {5.5f, 0.0f}, {0.0f, 0.016f}, {-1.0f, 0.016f}};
    for (const auto& c : clamped) {
        SCOPED_TRACE(c.step);
        mTimer->SetFixedStep(c.step);
        EXPECT_FLOAT_EQ(Frame(16), c.expected);
    }
    // Two timers stepped alike agree to the bit, whatever their clocks said.
    FrameTimer a;
    FrameTimer b;
    a.SetFixedStep(1.0f / 60.0f);
    b.SetFixedStep(1.0f / 60.0f);
    for (int i = 0; i < 100; ++i) {
        mClock.Advance(static_cast<uint32_t>(i % 7));
        a.Update(0.0f);
        b.Update(0.02f);
    }
    EXPECT_EQ(a.GetTotalTime(), b.GetTotalTime());
    EXPECT_EQ(a.GetFrameNumber(), b.GetFrameNumber());
}

TEST(GameEngineCore, FrameTimerEntryPointsDriveTheProcessTimer) {
    ManualClock clock;
    Clock::Set(&clock);
    GameEngineCore::InitFrameTimer();
    int32_t start = GameEngineCore::GetFrameNumber();
    GameEngineCore::SetTimeScale(0.5f);
    clock.Advance(20);
    GameEngineCore::UpdateFrameTimer(0.02f);
    EXPECT_EQ(GameEngineCore::GetFrameNumber(), start + 1);
    EXPECT_FLOAT_EQ(GameEngineCore::GetFrameTime(), 0.01f);
    EXPECT_FLOAT_EQ(GameEngineCore::GetTimeScale(), 0.5f);
    GameEngineCore::SetTimeScale(1.0f);
    Clock::Set(nullptr);
}

} // namespace
