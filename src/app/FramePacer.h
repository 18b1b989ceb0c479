#pragma once

#include <cstdint>

// Keeps the passes of a paced message loop at least a minimum span apart by sleeping the rest
// of the span, so an engine with little to do leaves the processor alone instead of spinning.
// The span runs from where the previous pass's wait ended (or Restart) to the end of this
// pass; a pass already that long only yields its time slice. Reads Clock::Get() (a test
// installs a ManualClock) and sleeps through a replaceable function. Main thread only.
class FramePacer {
public:
    using SleepFunction = void (*)(uint32_t milliseconds);

    explicit FramePacer(SleepFunction sleep = nullptr);

    // The span starts now.
    void Restart();
    // Ends a pass: sleeps until minimumSeconds have passed since the span started (a minimum
    // that is not above 0, or not a number, asks for none), then starts the next span. Answers
    // the milliseconds asked of the sleep function (0 for a bare yield).
    uint32_t EndPass(float minimumSeconds);

private:
    SleepFunction mpSleep;
    uint64_t mSpanStart = 0;
};
