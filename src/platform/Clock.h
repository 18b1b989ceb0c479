#pragma once

#include <cstdint>

// The engine's time sources. The system clock is monotonic; tests and the headless backend
// install a clock of their own so that time moves only when they say so.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds of a monotonic clock as a wrapping 32-bit count (it wraps after about 49.7
    // days): only differences taken in unsigned arithmetic mean anything.
    virtual uint32_t GetMilliseconds() = 0;
    // A fast counter that never goes backwards; its rate is learned by calibrating it against
    // the performance counter.
    virtual uint64_t GetCycleCount() = 0;
    // A high-resolution counter and its ticks per second (never 0).
    virtual uint64_t GetPerformanceCounter() = 0;
    virtual uint64_t GetPerformanceFrequency() = 0;
    // Wall-clock seconds since 1970-01-01 00:00 UTC; unlike the counters it may jump.
    virtual int64_t GetCalendarTime() = 0;

    // Nanoseconds of processor time the calling thread has used: what a busy loop costs, however
    // loaded the machine is. Not replaceable: no installed clock can run a thread.
    static uint64_t GetThreadCpuNanoseconds();

    // The installed clock, or the system clock when none is installed.
    static Clock& Get();
    // Installs a clock; null restores the system clock. The caller keeps ownership and keeps
    // the clock alive while it is installed. Install it before other threads read the time.
    static void Set(Clock* clock);
};
