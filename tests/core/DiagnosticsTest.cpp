#include "core/Diagnostics.h"

#include "core/CoreHooks.h"
#include "core/CycleTimer.h"
#include "platform/ManualClock.h"

#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScriptGCStats, ReportsTheCollectionAndTheRunningAverages) {
    ManualClock clock(1000);
    Clock::Set(&clock);
    InitCycleTimer();
    clock.SetCycleCount(1000);
    clock.SetPerformanceCounter(1000); // 1 ms per cycle
    CycleTimer::Global().GetSecondsPerCycle();

    ConsoleRecorder console;
    LogScriptGCStats(7); // stamps the time of this report
    ResetScriptGCStats();
    console.Clear();

    clock.SetCycleCount(1500);
    LogScriptGCStats(20);
    clock.SetCycleCount(1750);
    LogScriptGCStats(10);
    EXPECT_EQ(console.Echo(), "Script GC: num objs freed: 20 (avg: 20), time since last: 0.5 (avg: 0.5)\n"
                              "Script GC: num objs freed: 10 (avg: 15), time since last: 0.25 (avg: 0.375)\n");
    Clock::Set(nullptr);
}

std::string gReportedTitle;
std::string gReportedMessage;

TEST(ReportAssert, PassesTheFormattedMessageToTheInstalledReporter) {
    const CoreHooks previous = GetCoreHooks();
    CoreHooks hooks = previous;
    hooks.mpReportAssert = [](const char* title, int value1, int value2, const char* message) {
        gReportedTitle = title;
        gReportedMessage = message + std::string(" ") + std::to_string(value1) + "," + std::to_string(value2);
        return 4;
    };
    SetCoreHooks(hooks);
    EXPECT_EQ(ReportAssert(3, 9, "bad %s %d", "index", 12), 4);
    EXPECT_EQ(gReportedTitle, "Enountered Assert");
    EXPECT_EQ(gReportedMessage, "bad index 12 3,9");

    // A percent sign in the formatted text is not formatted a second time.
    EXPECT_EQ(ReportAssert(0, 0, "%s", "100%d"), 4);
    EXPECT_EQ(gReportedMessage, "100%d 0,0");
    SetCoreHooks(previous);
}

TEST(ReportAssert, WithoutAReporterWritesToTheDebugOutput) {
    std::string captured;
    DebugOutput::SetCapture(&captured);
    EXPECT_EQ(ReportAssert(1, 2, "lost %d", 5), 0);
    DebugOutput::SetCapture(nullptr);
    EXPECT_EQ(captured, "Enountered Assert: lost 5\n");
}

} // namespace
