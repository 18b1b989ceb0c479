// What the application shell installs below it: message boxes into the console, assertion
// reports to the platform.
#include "app/AppHooks.h"

#include "app/Platform.h"
#include "core/Console.h"
#include "core/CoreHooks.h"
#include "core/Diagnostics.h"
#include "core/GameEngineCore.h"
#include "platform/MessageBox.h"
#include "platform/WindowsConstants.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class AppHooksTest : public testing::Test {
protected:
    void SetUp() override {
        GameEngineCore::InitMainThread();
        InstallAppHooks();
    }
    void TearDown() override {
        MessageBox::SetSink(nullptr);
        SetCoreHooks(mPreviousCoreHooks);
    }
    const CoreHooks mPreviousCoreHooks = GetCoreHooks();
};

TEST_F(AppHooksTest, MessageBoxesReachTheConsoleAtLevelZeroOnALineOfTheirOwn) {
    ConsoleRecorder console;
    ConsoleLog(2, "Chatter", "a line not yet ended");
    EXPECT_EQ(MessageBox::Show("Could not initialize Audio Hardware.\nMake sure...\n", "Error",
                               Win32::kMbTaskModal | Win32::kMbOkCancel),
              Win32::kIdOk);
    EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{2, "Chatter", "a line not yet ended"},
                                                         {0, "", "Error: Could not initialize Audio Hardware."},
                                                         {0, "", "Make sure..."}}));
}

TEST_F(AppHooksTest, OffTheMainThreadABoxStaysOnStandardError) {
    ConsoleRecorder console;
    testing::internal::CaptureStderr();
    std::thread worker([] { MessageBox::Show("from a worker", "Note", Win32::kMbOk); });
    worker.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Note: from a worker\n");
    EXPECT_TRUE(console.Lines().empty());
}

TEST_F(AppHooksTest, AssertionReportsGoToThePlatformsAssertionBox) {
    // Without a platform the report has the plain platform's answer.
    EXPECT_EQ(ReportAssert(1, 2, "no platform: %d", 3), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Platform::Create();
            ReportAssert(1, 2, "reported: %d", 3);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "^Quillfen Games: A fatal error has occurred\\.\n$");
}

TEST_F(AppHooksTest, TheFrameTimerAsksThePlatformWhetherTheSystemPausesTheGame) {
    bool (*paused)() = GetCoreHooks().mpIsSystemPaused;
    ASSERT_NE(paused, nullptr);
    // Neither without a platform nor on this system's.
    EXPECT_FALSE(paused());
    Platform::Create();
    EXPECT_FALSE(paused());
    Platform::Destroy();
}

} // namespace
