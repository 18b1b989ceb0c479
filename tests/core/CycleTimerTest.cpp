#include "core/CycleTimer.h"

#include "platform/ManualClock.h"

#include <gtest/gtest.h>

namespace {

// Performance counter at 1000 ticks per second; cycles set by hand.
class CycleTimerTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::Set(&mClock); }
    void TearDown() override { Clock::Set(nullptr); }
    // Moves the performance counter to the given seconds, leaving the cycles where they are.
    void SetSeconds(uint64_t seconds) { mClock.SetPerformanceCounter(seconds * 1000); }

    ManualClock mClock{1000};
};

TEST_F(CycleTimerTest, CalibratesSecondsPerCycleOverTheSpanSinceStart) {
    CycleTimer timer;
    timer.Start();
    mClock.SetCycleCount(4000);
    SetSeconds(2);
    timer.Calibrate();
    EXPECT_DOUBLE_EQ(timer.GetSecondsPerCycle(), 0.0005);
}

TEST_F(CycleTimerTest, RecalibratesOnThe1st65thAnd129thCallAfterStart) {
    CycleTimer timer;
    timer.Start();
    mClock.SetCycleCount(1000);
    SetSeconds(1);
    for (int call = 1; call <= 130; ++call) {
        SCOPED_TRACE(call);
        // Each call sees a new ratio, but only a recalibrating call takes it.
        SetSeconds(static_cast<uint64_t>(call));
        double expected = call < 65 ? 0.001 : call < 129 ? 0.065 : 0.129;
        EXPECT_DOUBLE_EQ(timer.GetSecondsPerCycle(), expected);
    }
}

TEST_F(CycleTimerTest, StartMakesTheNextCallRecalibrateWhateverTheCount) {
    CycleTimer timer;
    timer.Start();
    mClock.SetCycleCount(1000);
    SetSeconds(1);
    for (int call = 0; call < 10; ++call)
        timer.GetSecondsPerCycle();
    timer.Start(); // from 1000 cycles and 1 s
    mClock.SetCycleCount(2000);
    SetSeconds(3);
    EXPECT_DOUBLE_EQ(timer.GetSecondsPerCycle(), 0.002);
}

TEST_F(CycleTimerTest, ASpanWithoutCyclesKeepsThePreviousValue) {
    CycleTimer timer;
    timer.Start();
    mClock.SetCycleCount(500);
    SetSeconds(1);
    timer.Calibrate();
    timer.Start();
    SetSeconds(2);
    timer.Calibrate(); // no cycle has passed: no division by zero
    EXPECT_DOUBLE_EQ(timer.GetSecondsPerCycle(), 0.002);
}

TEST_F(CycleTimerTest, InitCycleTimerRestartsTheProcessTimer) {
    CycleTimer& global = CycleTimer::Global();
    for (int call = 0; call < 5; ++call)
        global.GetSecondsPerCycle();
    mClock.SetCycleCount(100);
    SetSeconds(10);
    InitCycleTimer();
    mClock.SetCycleCount(300);
    SetSeconds(11);
    EXPECT_DOUBLE_EQ(global.GetSecondsPerCycle(), 0.005);
    mClock.SetCycleCount(500);
    EXPECT_DOUBLE_EQ(CycleTimer::SecondsSince(300), 1.0);
}

} // namespace
