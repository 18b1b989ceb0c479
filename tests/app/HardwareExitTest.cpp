// Hardware exits: requests, nested suspensions, polls, and the reset exit's restart.
#include "app/HardwareExit.h"

#include "app/GameEngine.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The process's exits and restart flag as a test found them, put back afterwards.
class HardwareExitTest : public testing::Test {
protected:
    void TearDown() override {
        GameEngine::ClearRestartRequest();
        for (GameEngine::HardwareExit* exit : {GameEngine::GetHardwareExit(), GameEngine::GetPowerExit()}) {
            while (exit->GetEnableCount() < 1)
                exit->Enable(true);
            while (exit->GetEnableCount() > 1)
                exit->Enable(false);
            exit->Poll(true);
        }
        GameEngine::ClearRestartRequest();
    }
};

// An exit that counts what it performs.
class CountingExit final : public GameEngine::HardwareExit {
public:
    void PerformExit() override {
        mbRequested = false;
        ++mPerformed;
    }
    int mPerformed = 0;
};

TEST_F(HardwareExitTest, ARequestWaitsWhileSuspendedAndIsPerformedAtTheFirstPollAfterResuming) {
    CountingExit exit;
    EXPECT_TRUE(exit.IsEnabled());
    EXPECT_FALSE(exit.Poll(false)) << "nothing requested";

    EXPECT_EQ(exit.Enable(false), -1);
    EXPECT_EQ(exit.Enable(false), -1);
    exit.RequestExit();
    EXPECT_FALSE(exit.IsExitPending());
    EXPECT_FALSE(exit.Poll(false));
    EXPECT_EQ(exit.Enable(true), 1);
    // Two suspensions need two resumptions.
    EXPECT_FALSE(exit.IsEnabled());
    EXPECT_FALSE(exit.Poll(false));
    EXPECT_EQ(exit.mPerformed, 0);
    EXPECT_TRUE(exit.IsExitRequested());

    exit.Enable(true);
    EXPECT_TRUE(exit.IsExitPending());
    EXPECT_TRUE(exit.Poll(false));
    EXPECT_EQ(exit.mPerformed, 1);
    EXPECT_TRUE(exit.IsPrepared());
    EXPECT_FALSE(exit.Poll(false)) << "performed once";
}

TEST_F(HardwareExitTest, AForcedPollPerformsARequestedExitEvenWhileSuspended) {
    CountingExit exit;
    exit.Enable(false);
    exit.RequestExit();
    EXPECT_TRUE(exit.Poll(true));
    EXPECT_EQ(exit.mPerformed, 1);
}

TEST_F(HardwareExitTest, ThePowerExitAndTheOthersPerformNothing) {
    GameEngine::HardwareExitPower power;
    power.RequestExit();
    // The poll answers true although nothing was done; the request stays.
    EXPECT_TRUE(power.Poll(false));
    EXPECT_TRUE(power.IsExitRequested());
    EXPECT_FALSE(GameEngine::IsRestartRequested());
}

TEST_F(HardwareExitTest, TheResetExitRestartsTheEngineAndThenThePowerExitIsNotPolledInThatPass) {
    GameEngine::HardwareExit* reset = GameEngine::GetHardwareExit();
    GameEngine::HardwareExit* power = GameEngine::GetPowerExit();
    // Preparing is never undone: only the first poll of the process shows.
    if (power->IsPrepared())
        GTEST_SKIP() << "the power exit was polled before in this process";
    reset->RequestExit();
    power->RequestExit();
    power->Enable(false);
    power->Enable(true);
    GameEngine::PollHardwareExits(false);
    EXPECT_TRUE(GameEngine::IsRestartRequested());
    EXPECT_FALSE(reset->IsExitRequested());
    // The power exit would have been prepared by a poll.
    EXPECT_FALSE(power->IsPrepared());
    GameEngine::PollHardwareExits(false);
    EXPECT_TRUE(power->IsPrepared());
}

TEST_F(HardwareExitTest, TheEnginePollsTheResetAndThePowerExit) {
    std::set<GameEngine::HardwareExit*> exits{GameEngine::GetManualExit()};
    GameEngine::CollectPolledExits(exits);
    EXPECT_EQ(exits, (std::set<GameEngine::HardwareExit*>{GameEngine::GetHardwareExit(), GameEngine::GetPowerExit()}));
}

} // namespace
