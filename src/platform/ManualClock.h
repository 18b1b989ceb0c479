#pragma once

#include "platform/Clock.h"

#include <cstdint>

// A clock that stands still until told to move: the deterministic time of tests and of the
// headless backend. Each counter can also be set on its own, to test calibration and
// wrapping. Not thread-safe: drive it from one thread.
class ManualClock final : public Clock {
public:
    // Cycles that pass per millisecond of Advance.
    static constexpr uint64_t kCyclesPerMillisecond = 1000000;

    explicit ManualClock(uint64_t performanceFrequency = 1000000);

    uint32_t GetMilliseconds() override { return mMilliseconds; }
    uint64_t GetCycleCount() override { return mCycles; }
    uint64_t GetPerformanceCounter() override { return mCounter; }
    uint64_t GetPerformanceFrequency() override { return mFrequency; }
    int64_t GetCalendarTime() override { return mCalendarTime; }

    // Moves every counter forward by the same span; the millisecond count wraps at 2^32.
    // The calendar time moves by whole seconds only once enough milliseconds have gathered.
    void Advance(uint32_t milliseconds);

    void SetMilliseconds(uint32_t milliseconds) { mMilliseconds = milliseconds; }
    void SetCycleCount(uint64_t cycles) { mCycles = cycles; }
    void SetPerformanceCounter(uint64_t counter) { mCounter = counter; }
    void SetCalendarTime(int64_t seconds) { mCalendarTime = seconds; }

private:
    uint32_t mMilliseconds = 0;
    uint64_t mCycles = 0;
    uint64_t mCounter = 0;
    uint64_t mFrequency;
    int64_t mCalendarTime = 0;
    uint32_t mCalendarRemainder = 0;
};
