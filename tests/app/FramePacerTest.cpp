// The pacing of the run loop's passes, on a clock that moves only when told: a sleep that the
// test records instead of taking, and which moves the clock by what it was asked.
#include "app/FramePacer.h"
#include "app/GameEngine.h"
#include "platform/ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

ManualClock* gPacerClock = nullptr;
std::vector<uint32_t> gPacerSleeps;
// Milliseconds the recorded sleep lasts beyond what it was asked (a late wake-up).
uint32_t gPacerOversleep = 0;

void RecordSleep(uint32_t milliseconds) {
    gPacerSleeps.push_back(milliseconds);
    gPacerClock->Advance(milliseconds + gPacerOversleep);
}

class FramePacerTest : public testing::Test {
protected:
    FramePacerTest() {
        Clock::Set(&mClock);
        gPacerClock = &mClock;
        gPacerSleeps.clear();
        gPacerOversleep = 0;
    }
    ~FramePacerTest() override {
        Clock::Set(nullptr);
        gPacerClock = nullptr;
    }

    // Moves the clock by a span in microseconds (the counter runs at one tick a microsecond).
    void Pass(uint64_t microseconds) { mClock.SetPerformanceCounter(mClock.GetPerformanceCounter() + microseconds); }

    ManualClock mClock{1000000};
};

TEST_F(FramePacerTest, APassSleepsTheRestOfItsMinimumInWholeMillisecondsRoundedDown) {
    struct Case {
        uint64_t passMicroseconds;
        float minimum;
        uint32_t sleep;
    };
    const Case cases[] = {
        {5000, 0.02f, 15},   // the rest of the span
        {0, 0.02f, 20},      // a pass that took no time waits the whole span
        {19500, 0.02f, 0},   // under a millisecond left: only the time slice
        {18200, 0.02f, 1},   // 1.8 ms left: 1, never past the span
        {20000, 0.02f, 0},   // a pass as long as the span
        {35000, 0.02f, 0},   // a slow pass does not wait at all
        {5000, 0.0f, 0},     // no minimum: flat out
        {5000, -1.0f, 0},    // a negative minimum asks for nothing
        {5000, NAN, 0},      // nor does one that is not a number
        {0, INFINITY, 1000}, // no pass waits longer than a second
        {0, 1.0e9f, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.passMicroseconds << " us, minimum " << c.minimum);
        FramePacer pacer(&RecordSleep);
        gPacerSleeps.clear();
        Pass(c.passMicroseconds);
        EXPECT_EQ(pacer.EndPass(c.minimum), c.sleep);
        EXPECT_EQ(gPacerSleeps, std::vector<uint32_t>{c.sleep});
    }
}

TEST_F(FramePacerTest, PassesKeepTheirCadenceWhateverTheSleepAndTheirLengthDo) {
    FramePacer pacer(&RecordSleep);
    // Each span starts where the previous pass's wait ended: a steady 20 ms per pass.
    for (uint64_t pass : {5000u, 12000u, 1000u}) {
        Pass(pass);
        pacer.EndPass(0.02f);
    }
    EXPECT_EQ(gPacerSleeps, (std::vector<uint32_t>{15, 8, 19}));

    // A late wake-up is not paid back by a shorter next span, nor counted twice.
    gPacerSleeps.clear();
    gPacerOversleep = 7;
    Pass(5000);
    pacer.EndPass(0.02f);
    gPacerOversleep = 0;
    Pass(5000);
    pacer.EndPass(0.02f);
    EXPECT_EQ(gPacerSleeps, (std::vector<uint32_t>{15, 15}));

    // A span restarted after a long wait elsewhere (a window waiting for messages) counts from
    // the restart.
    gPacerSleeps.clear();
    Pass(500000);
    pacer.Restart();
    Pass(2000);
    pacer.EndPass(0.02f);
    EXPECT_EQ(gPacerSleeps, std::vector<uint32_t>{18});
}

TEST_F(FramePacerTest, ACounterThatWentBackCountsAsNoTimePassed) {
    mClock.SetPerformanceCounter(1000000);
    FramePacer pacer(&RecordSleep);
    mClock.SetPerformanceCounter(400000);
    EXPECT_EQ(pacer.EndPass(0.02f), 20u);
}

TEST(FramePacedRunTest, WindowedRunsArePacedAndHeadlessOnesOnlyWithoutAFrameLimitOrFixedStep) {
    struct Case {
        bool headless;
        int32_t frameLimit;
        float fixedStep;
        bool paced;
    };
    const Case cases[] = {
        {false, 0, 0.0f, true},  {false, 10, 0.0f, true}, {false, 0, 0.02f, true},  {true, 0, 0.0f, true},
        {true, 10, 0.0f, false}, {true, 0, 0.02f, false}, {true, 10, 0.02f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "headless " << c.headless << ", frames " << c.frameLimit << ", step "
                                        << c.fixedStep);
        StartupOptions options;
        options.mbHeadless = c.headless;
        options.mFrameLimit = c.frameLimit;
        options.mFixedStep = c.fixedStep;
        EXPECT_EQ(GameEngine::IsFramePacedRun(options), c.paced);
    }
}

} // namespace
