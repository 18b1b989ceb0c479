#include "core/FrameTimer.h"

#include "core/CoreHooks.h"
#include "core/CycleTimer.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"

namespace {

constexpr float kStallSeconds = 5.0f;
constexpr float kMaximumFrameSeconds = 0.2f;

} // namespace

FrameTimer::FrameTimer() {
    Clock& clock = Clock::Get();
    mLastTime = clock.GetMilliseconds();
    mLastCycleCount = clock.GetCycleCount();
}

void FrameTimer::Init() {
    mLastTime = Clock::Get().GetMilliseconds();
}

void FrameTimer::SetTimeScale(float scale) {
    mTimeScale = scale;
    mbResetHistory = true;
}

void FrameTimer::Update(float /*minimumFrameTime*/) {
    // Unsigned arithmetic: the frame number wraps instead of overflowing.
    mFrameNumber = static_cast<int32_t>(static_cast<uint32_t>(mFrameNumber) + 1u);

    if (mSleepPerFrame > 0.0f)
        SleepMilliseconds(static_cast<uint32_t>(mSleepPerFrame * 1000.0f));

    Clock& clock = Clock::Get();
    uint32_t now = clock.GetMilliseconds();
    uint64_t cycles = clock.GetCycleCount();
    float delta;
    if (mFixedStep > 0.0f) {
        delta = mFixedStep;
    } else if (mTimeSource == eTimeSourceMilliseconds) {
        // Unsigned difference: right across the 32-bit wrap of the millisecond clock.
        delta = static_cast<float>(now - mLastTime) / 1000.0f;
    } else {
        delta = static_cast<float>(static_cast<double>(cycles - mLastCycleCount) *
                                   CycleTimer::Global().GetSecondsPerCycle());
    }
    mFrameTime = delta;
    mLastTime = now;
    mLastCycleCount = cycles;

    delta -= mSleepPerFrame;
    mRawFrameTime = delta;

    if (delta > kStallSeconds)
        delta = 0.0f;
    else if (delta > kMaximumFrameSeconds)
        delta = kMaximumFrameSeconds;

    if (mFrameTimeOverride >= -0.000001f)
        delta = mFrameTimeOverride;
    mFrameTimeOverride = -1.0f;

    delta *= mTimeScale;

    // Asked once per step (CoreHooks::mpIsSystemPaused).
    bool (*paused)() = GetCoreHooks().mpIsSystemPaused;
    if (paused != nullptr && paused())
        delta = 0.0f;

    if (mFixedFrameTime > 0.0f)
        delta = mFixedFrameTime;
    mFrameTime = delta;

    if (delta > 0.0f) {
        if (mbResetHistory) {
            for (float& entry : mHistory)
                entry = 0.0f;
            mbResetHistory = false;
        } else {
            mHistory[static_cast<uint32_t>(mFrameNumber) % kHistorySize] = delta;
            float sum = 0.0f;
            int count = 0;
            for (float entry : mHistory) {
                if (entry > 0.0f) {
                    sum += entry;
                    ++count;
                }
            }
            mAverageFrameTime = sum / static_cast<float>(count);
        }
        mTotalTime += delta;
        mbNotYetAdvanced = false;
    }
}

float FrameTimer::GetTimeSinceFrameStart() const {
    Clock& clock = Clock::Get();
    float seconds;
    if (mTimeSource == eTimeSourceMilliseconds) {
        seconds = static_cast<float>(clock.GetMilliseconds() - mLastTime) / 1000.0f;
    } else {
        seconds = static_cast<float>(static_cast<double>(clock.GetCycleCount() - mLastCycleCount) *
                                     CycleTimer::Global().GetSecondsPerCycle());
    }
    return seconds > 0.0f ? seconds : 0.0f;
}
