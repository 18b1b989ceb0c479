// The thread family called from scripts: threads started, suspended for a time or until woken,
// killed and asked about, with the frames that resume them.
#include "ScriptFunctionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptThreadFunctionsTest : public ScriptFunctionFixture {
protected:
    // One advancing frame of the script runtime.
    static void Frame(float step) { ScriptManager::Update(step); }
    using Values = std::vector<std::string>;
};

TEST_F(ScriptThreadFunctionsTest, ThreadStartOfANonFunctionWritesAPlainErrorAndReturnsNothing) {
    ExpectCases({
        {"return ThreadStart(5)", {}, {Error("Parameter is not a function!")}},
        {"return ThreadStart()", {}, {Error("Parameter is not a function!")}},
        {"return GetNumExecutingThreads()", {"0"}, {}},
    });
}

TEST_F(ScriptThreadFunctionsTest, ASleepingThreadResumesInTheFrameItsStepsReachTheTime) {
    EXPECT_EQ(Returns("t = ThreadStart(function(a, b) got = a .. b Sleep(0.5) woke = true end, 'x', 'y') "
                      "return TypeName(t), ThreadIsSleeping(t), ThreadIsRunning(t), got, woke"),
              (Values{"\"SleepingThread\"", "true", "true", "\"xy\"", "nil"}));
    Frame(0.25f);
    Frame(0.0f);
    EXPECT_EQ(Returns("return woke, TypeName(t)"), (Values{"nil", "\"SleepingThread\""}));
    Frame(0.25f);
    EXPECT_EQ(Returns("return woke, GetNumExecutingThreads()"), (Values{"true", "0"}));
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{});
}

TEST_F(ScriptThreadFunctionsTest, TwoSleepsNeedTwoWakesAndAnExpiredTimerCountsAsOne) {
    EXPECT_EQ(Returns("t = ThreadStart(function() Yield() ran = true end) "
                      "ThreadSleep(t) ThreadSleep(t) ThreadWake(t) return ran, ThreadIsSleeping(t)"),
              (Values{"nil", "true"}));
    Frame(0.1f);
    EXPECT_EQ(Returns("ThreadWake(t) return ran, ThreadIsSleeping(t), TypeName(t)"),
              (Values{"true", "false", "\"DeadThread\""}));

    EXPECT_EQ(Returns("u = ThreadStart(function() Sleep(0.25) timed = true end) ThreadSleep(u)"), Values{});
    Frame(0.25f);
    EXPECT_EQ(Returns("return timed, ThreadIsSleeping(u)"), (Values{"nil", "true"}));
    EXPECT_EQ(Returns("ThreadWake(u) return timed"), (Values{"true"}));
    // Waking a thread that does not wait changes nothing.
    EXPECT_EQ(Returns("ThreadWake(u) ThreadWake(nil) return timed"), (Values{"true"}));
}

TEST_F(ScriptThreadFunctionsTest, AThreadPutToSleepByItselfGoesOnToItsNextSuspension) {
    EXPECT_EQ(Returns("t = ThreadStart(function() ThreadSleep(GetCurrentThread()) before = true Yield() after = true "
                      "end) return before, after, ThreadIsSleeping(t)"),
              (Values{"true", "nil", "true"}));
    Frame(0.1f);
    EXPECT_EQ(Returns("return after"), (Values{"nil"}));
    EXPECT_EQ(Returns("ThreadWake(t) return after"), (Values{"true"}));
}

TEST_F(ScriptThreadFunctionsTest, YieldResumesInTheNextFrameAndOutsideAThreadEchoesItsArguments) {
    EXPECT_EQ(Returns("n = 0 t = ThreadStart(function() while true do n = n + 1 Yield() end end) "
                      "return n, TypeName(t)"),
              (Values{"1", "\"ExecutingThread\""}));
    Frame(0.1f);
    Frame(0.1f);
    ExpectCases({
        {"return n, rawequal(GetCurrentThread(), nil)", {"3", "true"}, {}},
        {"return Yield(1, 'a')", {"1", "\"a\""}, {}},
        {"Sleep(1) return 'after'", {"\"after\""}, {}},
    });
}

TEST_F(ScriptThreadFunctionsTest, AThreadNotAllowedToSleepIsReportedAndSleepsAllTheSame) {
    ExpectCases({
        {"t = ThreadStart(function()\n ThreadAllowSleep(GetCurrentThread(), false)\n Yield()\n after = true end) "
         "return after",
         {"nil"},
         {Error("test:3This thread is not allowed to sleep!")}},
        {"ThreadSleep(t) ThreadAllowSleep(t, true) ThreadSleep(t) return ThreadIsSleeping(t)",
         {"true"},
         {Error("test:1This thread is not allowed to sleep!")}},
    });
}

TEST_F(ScriptThreadFunctionsTest, AThreadCannotBeSuspendedAcrossACall) {
    // Lua cannot yield across pcall: the thread goes on instead of failing.
    EXPECT_EQ(Returns("t = ThreadStart(function() ok, message = pcall(Sleep, 1) Yield() after = true end) "
                      "return ok, message, ThreadIsSleeping(t)"),
              (Values{"true", "nil", "false"}));
    Frame(0.1f);
    EXPECT_EQ(Returns("return after"), (Values{"true"}));
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{});
}

TEST_F(ScriptThreadFunctionsTest, ThreadKillMakesThreadsDeadAndSweepsWhenAsked) {
    ExpectCases({
        {"a = ThreadStart(function() Sleep(10) end) ThreadKill(a) return TypeName(a), GetNumExecutingThreads()",
         {"\"DeadThread\"", "1"},
         {}},
        // The sweep flag is read only with exactly two arguments.
        {"ThreadKill(a, true, 1) return GetNumExecutingThreads()", {"1"}, {}},
        // Swept: its table leads nowhere.
        {"ThreadKill(a, true) return GetNumExecutingThreads(), ThreadIsRunning(a)",
         {"0", "false"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no script object)")}},
        {"ThreadKill(nil) ThreadKill(nil, true) return GetNumExecutingThreads()", {"0"}, {}},
        {"ThreadKill(GetPreferences())", {}, {Error("Parameter is not a thread!")}},
        {"t = ThreadStart(function() ThreadKill(GetCurrentThread(), true) goesOn = true Yield() never = true end) "
         "return goesOn, TypeName(t)",
         {"true", "\"DeadThread\""},
         {{0, "", "Dead thread still referenced! Refs: 1 id: "}}},
    });
    Frame(0.1f);
    EXPECT_EQ(Returns("return never, GetNumExecutingThreads()"), (Values{"nil", "0"}));
}

TEST_F(ScriptThreadFunctionsTest, ThreadIsRunningAsksEveryArgumentFromTheFirst) {
    ExpectCases({
        {"dead = ThreadStart(function() end) alive = ThreadStart(function() Yield() end) "
         "return ThreadIsRunning(dead), ThreadIsRunning(dead, alive), ThreadIsRunning(alive, dead)",
         {"false", "true", "true"},
         {}},
        {"return ThreadIsRunning(nil, alive), ThreadIsSleeping(alive), ThreadIsSleeping(nil)",
         {"false", "false", "false"},
         {}},
        {"return GetNumExecutingThreads(7)", {"7", "2"}, {}},
    });
}

TEST_F(ScriptThreadFunctionsTest, SleepAllAndWakeAllReachEveryThreadAndEchoTheirArguments) {
    EXPECT_EQ(Returns("a = ThreadStart(function() Yield() aRan = true end) "
                      "b = ThreadStart(function() Yield() bRan = true end) return ThreadSleepAll(1)"),
              (Values{"1"}));
    Frame(0.1f);
    EXPECT_EQ(Returns("return aRan, bRan, ThreadIsSleeping(a), ThreadIsSleeping(b)"),
              (Values{"nil", "nil", "true", "true"}));
    EXPECT_EQ(Returns("return ThreadWakeAll('x'), aRan, bRan"), (Values{"\"x\"", "true", "true"}));
}

TEST_F(ScriptThreadFunctionsTest, GetCurrentThreadIsTheRunningThreadsTable) {
    EXPECT_EQ(Returns("t = ThreadStart(function() Yield() same = rawequal(GetCurrentThread(), t) end) "
                      "return GetCurrentThread('x')"),
              (Values{"\"x\"", "nil"}));
    Frame(0.1f);
    EXPECT_EQ(Returns("return same"), (Values{"true"}));
}

} // namespace
