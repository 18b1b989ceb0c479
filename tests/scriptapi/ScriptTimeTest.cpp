// The system family's clock, stopwatch, random numbers, display space, window mode and the
// walk and look-at queries, called from scripts.
#include "ScriptDisplayFixture.h"
#include "core/CycleTimer.h"
#include "platform/Clock.h"
#include "platform/ManualClock.h"
#include "platform/WindowsConstants.h"
#include "scene/Agent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class ScriptTimeTest : public ScriptDisplayFixture {
protected:
    ~ScriptTimeTest() override {
        if (mbClockInstalled) {
            Clock::Set(nullptr);
            InitCycleTimer();
        }
    }

    // A clock that moves only when the test says; the cycle timer calibrated on it (1 ms is
    // ManualClock::kCyclesPerMillisecond cycles).
    void InstallClock() {
        Clock::Set(&mClock);
        mbClockInstalled = true;
        InitCycleTimer();
        mClock.Advance(1000);
        CycleTimer::Global().Calibrate();
    }

    ManualClock mClock;
    bool mbClockInstalled = false;
};

TEST_F(ScriptTimeTest, RandomNumbersFollowTheEngineGeneratorFromTheSeed) {
    ExpectCases({
        {"RandomSeed(1) local r = {} for i = 1, 6 do r[i] = RandomInt(1, 6) end return table.concat(r, ',')",
         {"\"1,4,2,5,4,3\""},
         {}},
        // The first draws after seed 1 are 41 and 18467 of 32767.
        {"RandomSeed(1) return RandomFloat(0, 32767), RandomFloat(0, 32767)", {"41", "18467"}, {}},
        // The seed is truncated: 2.9 replays 2.
        {"RandomSeed(2.9) local a = RandomInt(0, 1000) RandomSeed(2) return a == RandomInt(0, 1000)", {"true"}, {}},
        {"local low for i = 1, 200 do local v = RandomInt(1, 1) if v ~= 1 then low = v end end return low",
         {"nil"},
         {}},
        // A reversed range never gives more than its high end.
        {"local most = -1 for i = 1, 300 do most = math.max(most, RandomInt(3, 1)) end return most", {"1"}, {}},
        {"local ok = true for i = 1, 300 do local v = RandomFloat(2, 1) ok = ok and v >= 1 and v <= 2 end return ok",
         {"true"},
         {}},
        // Every integer of the range comes out, the high end too, and nothing above it.
        {"local seen = {} for i = 1, 400 do seen[RandomInt(1, 4)] = true end "
         "return seen[0], seen[1], seen[2], seen[3], seen[4], seen[5]",
         {"nil", "true", "true", "true", "true", "nil"},
         {}},
        // Truncation is toward zero: a negative low end comes out only for the lowest draw.
        {"RandomSeed(1) local low = 0 for i = 1, 400 do if RandomInt(-2, 2) == -2 then low = low + 1 end end "
         "return low",
         {"0"},
         {}},
        // Bounds beyond the int range saturate instead of overflowing.
        {"local v = RandomInt(0, 1e20) return v >= 0 and v <= 2147483648", {"true"}, {}},
        {"return GetHeapSizeMB()", {"4096"}, {}},
    });
}

TEST_F(ScriptTimeTest, LuaMathRandomSharesTheGeneratorAndItsSeed) {
    ExpectCases({
        // One sequence: math.random takes draw 41, RandomInt the next (18467).
        {"RandomSeed(1) return math.random(1, 6), RandomInt(1, 6)", {"1", "4"}, {}},
        {"math.randomseed(1) return RandomInt(1, 6), math.random(1, 6)", {"1", "4"}, {}},
        {"RandomSeed(5) local a = {math.random(100), RandomInt(0, 99), math.random()} "
         "math.randomseed(5) local b = {math.random(100), RandomInt(0, 99), math.random()} "
         "return a[1] == b[1] and a[2] == b[2] and a[3] == b[3]",
         {"true"},
         {}},
    });
}

TEST_F(ScriptTimeTest, RandomSeedZeroSeedsFromTheCalendarTime) {
    InstallClock();
    mClock.SetCalendarTime(5);
    ExpectCases({
        {"RandomSeed(0) local a = RandomInt(0, 30000) RandomSeed(5) return a == RandomInt(0, 30000)", {"true"}, {}},
        {"RandomSeed() local a = RandomInt(0, 30000) RandomSeed(5) return a == RandomInt(0, 30000)", {"true"}, {}},
    });
    mClock.SetCalendarTime(6);
    EXPECT_EQ(Returns("RandomSeed(0) local a = RandomInt(0, 30000) RandomSeed(5) return a == RandomInt(0, 30000)"),
              std::vector<std::string>{"false"});
}

TEST_F(ScriptTimeTest, TheFrameClockReadsTheEngineFrameTimer) {
    FrameTimer& timer = GameEngineCore::GetFrameTimer();
    timer.SetFixedStep(0.125f);
    // A changed scale clears the average's history at the next advancing frame.
    timer.SetTimeScale(1.0f);
    const int32_t frame = timer.GetFrameNumber();
    const float total = timer.GetTotalTime();
    for (int i = 0; i < 3; ++i)
        GameEngineCore::UpdateFrameTimer(0.0f);
    EXPECT_EQ(timer.GetTotalTime() - total, 0.375f);
    char totalText[32];
    std::snprintf(totalText, sizeof totalText, "%.14g", static_cast<double>(timer.GetTotalTime()));
    const std::string frames = std::to_string(frame + 3);
    ExpectCases({
        {"return GetFrameNumber(), GetFrameTime(), GetAverageFrameTime()", {frames, "0.125", "0.125"}, {}},
        // The queries clear the stack: arguments do not come back.
        {"return GetFrameNumber(1, 2)", {frames}, {}},
        {"return GetTotalTime()", {totalText}, {}},
    });
    // A scaled step is what sleeping threads count down.
    timer.SetTimeScale(2.0f);
    GameEngineCore::UpdateFrameTimer(0.0f);
    EXPECT_EQ(Returns("return GetFrameTime()"), std::vector<std::string>{"0.25"});
}

TEST_F(ScriptTimeTest, SetTimeScaleClampsToZeroToTenAndMarksItSet) {
    struct ScaleCase {
        std::string mCall;
        float mScale;
    };
    const std::vector<ScaleCase> cases = {
        {"SetTimeScale(2.5)", 2.5f}, {"SetTimeScale(-1)", 0.0f},  {"SetTimeScale(25)", 10.0f},
        {"SetTimeScale()", 0.0f},    {"SetTimeScale(0/0)", 0.0f}, {"SetTimeScale('4')", 4.0f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.mCall);
        GameEngineCore::SetTimeScale(1.0f);
        EXPECT_EQ(Returns("return " + c.mCall), std::vector<std::string>{});
        EXPECT_EQ(GameEngineCore::GetTimeScale(), c.mScale);
        EXPECT_TRUE(GameEngineCore::GetFrameTimer().IsTimeScaleSet());
    }
}

TEST_F(ScriptTimeTest, AtTimeScaleZeroNoThreadResumesOrCountsDown) {
    EXPECT_EQ(Returns("ThreadStart(function() Sleep(1) slept = true end) "
                      "ThreadStart(function() Yield() yielded = true end) SetTimeScale(-1)"),
              std::vector<std::string>{});
    for (int i = 0; i < 3; ++i)
        ScriptManager::Update(5.0f);
    ScriptManager::Update(0.0f);
    EXPECT_EQ(Returns("return slept, yielded"), (std::vector<std::string>{"nil", "nil"}));
    // Back at a positive scale the sleep still has its whole second left.
    EXPECT_EQ(Returns("SetTimeScale(1)"), std::vector<std::string>{});
    ScriptManager::Update(0.5f);
    EXPECT_EQ(Returns("return slept, yielded"), (std::vector<std::string>{"nil", "true"}));
    ScriptManager::Update(0.5f);
    EXPECT_EQ(Returns("return slept"), std::vector<std::string>{"true"});
}

TEST_F(ScriptTimeTest, TheStopwatchMeasuresCyclesSinceItsStampAndEchoesArguments) {
    InstallClock();
    EXPECT_EQ(Returns("return PerfReset(7)"), std::vector<std::string>{"7"});
    mClock.Advance(500);
    ExpectCases({
        {"return PerfElapsed('a')", {"\"a\"", "0.5"}, {}},
        // The stamp stays: still half a second.
        {"return PerfElapsed()", {"0.5"}, {}},
        {"return PerfElapsedAndReset(), PerfElapsedAndReset()", {"0.5", "0"}, {}},
    });
    mClock.Advance(250);
    EXPECT_EQ(Returns("return PerfElapsed()"), std::vector<std::string>{"0.25"});
}

TEST_F(ScriptTimeTest, DeviceAndViewportConversionsNeedAWindow) {
    const std::string notTable = "test:1 Vector2 parameter is not a lua table!";
    ExpectCases({
        {"return DeviceToViewport({x = 0.5, y = 0.5}), ViewportToDevice({x = 0.5, y = 0.5})", {"nil", "nil"}, {}},
        {"local d = GetDeviceDimensions() return d.x, d.y, d.z", {"0", "0", "0"}, {}},
    });
    OpenWindow(800, 600);
    ExpectCases({
        // Not letterboxed: the drawing area is the client area.
        {"local v = DeviceToViewport({x = 0.5, y = 0.25}) return v.x, v.y, v.z", {"0.5", "0.25", "0"}, {}},
        {"local v = ViewportToDevice({x = 0.25, y = 1}) return v.x, v.y", {"0.25", "1"}, {}},
        // Pixels are whole: 0.3333 of 800 is pixel 266.
        {"local v = DeviceToViewport({x = 0.3333, y = 0}) return v.x", {"0.33250001072884"}, {}},
        {"local d = GetDeviceDimensions() local w = GetViewportDimensions() return d.x, d.y, w.x, w.y",
         {"800", "600", "800", "600"},
         {}},
        {"local v = DeviceToViewport(3) return v.x, v.y", {"0", "0"}, {Error(notTable)}},
    });
}

TEST_F(ScriptTimeTest, ConversionsGoThroughTheLetterboxedDrawingArea) {
    OpenWindow(800, 600);
    CreateDevice(800, 600);
    GetDisplaySettings().mbForcedAspect = true;
    // 16:9 inside 800 x 600: bars of 75 rows above and below.
    RenderDevice::SetDeviceViewport(RenderViewport(800, 450, 0, 75, 0.0f, 1.0f));
    ExpectCases({
        {"local v = DeviceToViewport({x = 0.5, y = 0.5}) return v.x, v.y", {"0.5", "0.5"}, {}},
        {"local v = DeviceToViewport({x = 0, y = 0.1}) return v.y", {"-0.033333335071802"}, {}},
        {"local v = ViewportToDevice({x = 0.5, y = 0}) return v.x, v.y", {"0.5", "0.125"}, {}},
        {"local w = GetViewportDimensions() return w.x, w.y", {"800", "450"}, {}},
    });
}

TEST_F(ScriptTimeTest, AnEmptyClientAreaGivesNilInsteadOfDividingByZero) {
    OpenWindow(0, 0);
    ExpectCases({
        {"return DeviceToViewport({x = 0.5, y = 0.5}), ViewportToDevice({x = 0.5, y = 0.5})", {"nil", "nil"}, {}},
    });
}

TEST_F(ScriptTimeTest, FullScreenSwitchesTheWindowModeAndStoresIt) {
    GetDisplaySettings().mbWindowed = true;
    ExpectCases({
        {"return IsFullScreen()", {"false"}, {}},
        // On the windowed game, off changes nothing.
        {"FullScreen(false) return IsFullScreen()", {"false"}, {}},
        {"FullScreen() return IsFullScreen()",
         {"true"},
         {{2, "", "\"prefs.prop\" has been modified, marking it a non-purgable."}}},
        {"FullScreen(true) return IsFullScreen()", {"true"}, {}},
        {"FullScreen(nil) return IsFullScreen()", {"false"}, {}},
    });
    bool windowed = false;
    EXPECT_TRUE(Prefs().GetKeyValue<bool>(Symbol("Windowed"), windowed, false));
    EXPECT_TRUE(windowed);
    EXPECT_TRUE(GetDisplaySettings().mbDisplayChanged);
}

TEST_F(ScriptTimeTest, MouseClickAndTheDeveloperKeysUseTheEngineInputQueue) {
    WindowSystem& windows = WindowSystem::Get();
    // Clears what earlier input left in the button's pressed bit.
    windows.GetAsyncKeyState(Win32::kVkLButton);
    EXPECT_EQ(Returns("return MouseClick(1)"), std::vector<std::string>{"1"});
    // The press was seen since the last query, and the button is up again.
    EXPECT_EQ(windows.GetAsyncKeyState(Win32::kVkLButton) & 0x8001, 0x0001);
    EXPECT_EQ(Returns("return DeveloperKeyPressed()"), std::vector<std::string>{"false"});
    windows.InjectKey(Win32::kVkShift, true);
    windows.InjectKey(Win32::kVkControl, true);
    EXPECT_EQ(Returns("return DeveloperKeyPressed()"), std::vector<std::string>{"false"});
    windows.InjectKey('D', true);
    EXPECT_EQ(Returns("return DeveloperKeyPressed('x')"), std::vector<std::string>{"true"});
    for (int key : {static_cast<int>('D'), Win32::kVkControl, Win32::kVkShift})
        windows.InjectKey(key, false);
    EXPECT_EQ(Returns("return DeveloperKeyPressed()"), std::vector<std::string>{"false"});
}

TEST_F(ScriptTimeTest, WalkAnimatorSwitchesSetTheSharedModeAndPriorities) {
    EXPECT_EQ(Returns("return WalkAnimatorUseCurrentPriorities(1)"), std::vector<std::string>{"1"});
    EXPECT_EQ(WalkAnimator::GetMode(),
              WalkAnimator::eModeUseCurrentPriorities | WalkAnimator::eModeUseScriptPriorities);
    EXPECT_EQ(WalkAnimator::GetPriority(0), -599);
    EXPECT_EQ(Returns("return WalkAnimatorUsePrioritiesVer2()"), std::vector<std::string>{});
    EXPECT_EQ(WalkAnimator::GetPriority(0), -549);
    EXPECT_EQ(WalkAnimator::GetPriority(1), -548);
}

TEST_F(ScriptTimeTest, AgentQueriesWithoutAnAgentGiveTheirDefaults) {
    ExpectCases({
        {"return AgentGetForwardAnimVelocity('nobody'), AgentGetWalkAnimatorIdleController('nobody'), "
         "AgentGetLookAtPosition('nobody')",
         {"0", "nil", "nil"},
         {}},
        {"return AgentSetWalkAnimatorPrevPos('nobody', {x = 1, y = 2, z = 3})", {}, {}},
    });
}

} // namespace
