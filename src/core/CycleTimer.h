#pragma once

#include <cstdint>

// Measures elapsed time with the cheap cycle counter, whose rate is learned by calibrating it
// against the performance counter over the span since Start. Main thread only.
class CycleTimer {
public:
    CycleTimer() = default;

    // Takes the starting stamps of both counters and restarts the call count, so the next
    // GetSecondsPerCycle recalibrates.
    void Start();
    // Seconds per cycle over the span since Start. A span without cycles keeps the previous
    // value rather than dividing by zero.
    void Calibrate();
    // Recalibrates on the first call after Start and on every 64th call after it.
    double GetSecondsPerCycle();

    // The process's timer, started when the process starts.
    static CycleTimer& Global();
    // Seconds from a cycle stamp to now, by the process's timer.
    static double SecondsSince(uint64_t cycleStamp);

private:
    uint64_t mStartCycles = 0;
    double mStartSeconds = 0.0;
    double mSecondsPerCycle = 0.0;
    uint32_t mCallCount = 0;
};

// Restarts and calibrates the process's cycle timer; run at start-up and whenever the engine
// resumes after a pause.
void InitCycleTimer();
