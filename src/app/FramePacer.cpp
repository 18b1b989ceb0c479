#include "app/FramePacer.h"

#include "platform/Clock.h"
#include "platform/Sleep.h"

#include <cmath>

namespace {

// No pass waits longer than this, whatever it is asked: a bad minimum must not hang the loop.
constexpr float kLongestWaitSeconds = 1.0f;

uint64_t Now() {
    return Clock::Get().GetPerformanceCounter();
}

} // namespace

FramePacer::FramePacer(SleepFunction sleep) : mpSleep(sleep != nullptr ? sleep : &SleepMilliseconds) {
    Restart();
}

void FramePacer::Restart() {
    mSpanStart = Now();
}

uint32_t FramePacer::EndPass(float minimumSeconds) {
    uint32_t wait = 0;
    // Written so that a NaN asks for no wait.
    if (minimumSeconds > 0.0f) {
        const float minimum = minimumSeconds < kLongestWaitSeconds ? minimumSeconds : kLongestWaitSeconds;
        const uint64_t frequency = Clock::Get().GetPerformanceFrequency();
        // In counter ticks, rounded to the nearest: 0.02f is a hair under 20 ms.
        const auto span =
            static_cast<uint64_t>(std::llround(static_cast<double>(minimum) * static_cast<double>(frequency)));
        const uint64_t now = Now();
        // A counter that went back counts as no time passed.
        const uint64_t elapsed = now > mSpanStart ? now - mSpanStart : 0;
        // Whole milliseconds, rounded down: a pass never ends later than its span asks.
        if (elapsed < span)
            wait = static_cast<uint32_t>((span - elapsed) * 1000 / frequency);
    }
    mpSleep(wait);
    Restart();
    return wait;
}
