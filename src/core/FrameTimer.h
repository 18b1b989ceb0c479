#pragma once

#include <cstdint>

// The engine's frame clock. Once per frame, before anything else advances, Update measures the
// real time since the previous frame, clamps it (a stall over 5 s counts as no time, anything
// over 0.2 s as 0.2 s), scales it and publishes it as the frame delta; it also keeps the frame
// number, the total game time and the average delta of recent frames. A step whose
// CoreHooks::mpIsSystemPaused answers true has a delta of 0. Main thread only.
class FrameTimer {
public:
    enum TimeSource {
        eTimeSourceCycleCounter = 0,
        eTimeSourceMilliseconds = 1,
    };
    static constexpr int kHistorySize = 64;

    // Reads both time sources as the starting point.
    FrameTimer();

    // Takes the millisecond clock as the previous frame's time (start-up).
    void Init();
    // One frame step. The minimum frame time is accepted for the engine loop's sake and not
    // used: no frame is stretched.
    void Update(float minimumFrameTime);
    // Seconds since the last step from the chosen source; 0 when not positive.
    float GetTimeSinceFrameStart() const;

    // Also asks the next advancing frame to clear the history instead of recording.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return mTimeScale; }
    // Whether a script has set the time scale (it stays set).
    void MarkTimeScaleSet() { mbTimeScaleSet = true; }
    bool IsTimeScaleSet() const { return mbTimeScaleSet; }
    void SetTimeSource(TimeSource source) { mTimeSource = source; }

    int32_t GetFrameNumber() const { return mFrameNumber; }
    // Seconds of game time for this frame.
    float GetFrameTime() const { return mFrameTime; }
    // Seconds measured this frame, before clamping and scaling.
    float GetRawFrameTime() const { return mRawFrameTime; }
    // Mean of the positive entries of the history.
    float GetAverageFrameTime() const { return mAverageFrameTime; }
    // Sum of every positive frame delta.
    float GetTotalTime() const { return mTotalTime; }
    // True until the first frame whose delta is positive.
    bool IsNotYetAdvanced() const { return mbNotYetAdvanced; }

    // Debug settings, off by default: seconds to sleep at the start of each step; a delta that
    // replaces every measured one when positive; a one-shot replacement of the next delta
    // (taken when at least -0.000001).
    void SetSleepPerFrame(float seconds) { mSleepPerFrame = seconds; }
    void SetFixedFrameTime(float seconds) { mFixedFrameTime = seconds; }
    void SetFrameTimeOverride(float seconds) { mFrameTimeOverride = seconds; }

    // A clock that moves by exactly this many seconds per step instead of reading a time
    // source, so that a run replays exactly; 0 (the default) reads the chosen source. The clamp
    // rules, the time scale and a paused system apply to the step as to a measured delta.
    void SetFixedStep(float seconds) { mFixedStep = seconds > 0.0f ? seconds : 0.0f; }
    float GetFixedStep() const { return mFixedStep; }

private:
    int32_t mFrameNumber = 0;
    TimeSource mTimeSource = eTimeSourceMilliseconds;
    uint32_t mLastTime = 0;
    uint64_t mLastCycleCount = 0;
    float mFrameTime = 0.0f;
    float mRawFrameTime = 0.0f;
    float mAverageFrameTime = 0.0f;
    float mTotalTime = 0.0f;
    float mTimeScale = 1.0f;
    bool mbTimeScaleSet = false;
    bool mbResetHistory = true;
    float mHistory[kHistorySize] = {};
    bool mbNotYetAdvanced = true;
    float mSleepPerFrame = 0.0f;
    float mFixedFrameTime = 0.0f;
    float mFrameTimeOverride = -1.0f;
    float mFixedStep = 0.0f;
};
