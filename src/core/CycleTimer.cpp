#include "core/CycleTimer.h"

#include "platform/Clock.h"

namespace {

double PerformanceSeconds(Clock& clock) {
    uint64_t frequency = clock.GetPerformanceFrequency();
    if (frequency == 0)
        return 0.0;
    return static_cast<double>(clock.GetPerformanceCounter()) * (1.0 / static_cast<double>(frequency));
}

CycleTimer& StartedGlobal() {
    static CycleTimer timer;
    return timer;
}

// Starts the process's timer during static initialisation, as near to process start as we get.
const bool gbGlobalStarted = [] {
    StartedGlobal().Start();
    return true;
}();

} // namespace

void CycleTimer::Start() {
    Clock& clock = Clock::Get();
    mStartCycles = clock.GetCycleCount();
    mStartSeconds = PerformanceSeconds(clock);
    mCallCount = 0;
}

void CycleTimer::Calibrate() {
    Clock& clock = Clock::Get();
    double seconds = PerformanceSeconds(clock) - mStartSeconds;
    uint64_t cycles = clock.GetCycleCount() - mStartCycles;
    if (cycles != 0)
        mSecondsPerCycle = seconds / static_cast<double>(cycles);
}

double CycleTimer::GetSecondsPerCycle() {
    if (mCallCount % 64 == 0)
        Calibrate();
    ++mCallCount;
    return mSecondsPerCycle;
}

CycleTimer& CycleTimer::Global() {
    (void)gbGlobalStarted;
    return StartedGlobal();
}

double CycleTimer::SecondsSince(uint64_t cycleStamp) {
    uint64_t cycles = Clock::Get().GetCycleCount() - cycleStamp;
    return static_cast<double>(cycles) * Global().GetSecondsPerCycle();
}

void InitCycleTimer() {
    CycleTimer& timer = CycleTimer::Global();
    timer.Start();
    timer.Calibrate();
}
