#include "platform/ManualClock.h"

ManualClock::ManualClock(uint64_t performanceFrequency)
    : mFrequency(performanceFrequency == 0 ? 1 : performanceFrequency) {}

void ManualClock::Advance(uint32_t milliseconds) {
    mMilliseconds += milliseconds;
    mCycles += milliseconds * kCyclesPerMillisecond;
    mCounter += milliseconds * mFrequency / 1000;
    uint64_t total = uint64_t{mCalendarRemainder} + milliseconds;
    mCalendarTime += static_cast<int64_t>(total / 1000);
    mCalendarRemainder = static_cast<uint32_t>(total % 1000);
}
