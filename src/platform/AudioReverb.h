#pragma once

#include "platform/AudioTypes.h"

#include <cstdint>
#include <vector>

// The mixer's global room reverb: a Freeverb-style network (damped feedback combs into
// allpasses, one bank per side) behind a pre-delay and four early reflections, driven by a
// ReverbProperties record:
// - room (millibels) scales the whole effect; -10000 or below turns it off;
// - roomHF (millibels at 5 kHz) low-passes what goes in;
// - decayTime sets each comb's feedback so that the late tail falls 60 dB in that time, and
//   decayHFRatio sets the 5 kHz decay time (a one-pole filter in every comb's loop);
// - reflections and reflectionsDelay give the level and time of the early reflections, reverb
//   and reverbDelay (after the reflections) those of the late tail, whose energy is normalised
//   so that at 0 millibels it carries what went in;
// - diffusion (0 to 100) sets the allpasses' feedback and density (0 to 100) the combs' lengths.
// The other members are not used. One owner thread at a time (the mixer's lock).
namespace Audio {

class AudioReverb {
public:
    explicit AudioReverb(int sampleRate);

    // Takes the new environment; the delay lines keep their contents unless the effect was off,
    // when they start empty.
    void SetProperties(const ReverbProperties& properties);
    bool IsActive() const { return mbActive; }
    // Adds the wet signal for frames of send (interleaved stereo, what the channels sent) to out
    // (interleaved stereo). Nothing while inactive.
    void Process(const float* send, float* out, uint32_t frames);
    // Empties every delay line.
    void Clear();

    // Millibels as a linear factor; -10000 and below is silence.
    static float MillibelsToGain(float millibels);

private:
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;
    static constexpr int kEarlyTaps = 4;

    struct Comb {
        std::vector<float> mBuffer;
        uint32_t mLength = 1;
        uint32_t mIndex = 0;
        float mFeedback = 0.0f;
        float mDamp = 0.0f; // one-pole coefficient in the loop: 0 keeps every frequency
        float mFilter = 0.0f;
    };
    struct Allpass {
        std::vector<float> mBuffer;
        uint32_t mLength = 1;
        uint32_t mIndex = 0;
    };

    int mSampleRate;
    bool mbActive = false;
    float mRoomGain = 0.0f;
    float mInputDamp = 0.0f;
    float mInputFilter = 0.0f;
    float mEarlyGain = 0.0f;
    float mLateGain = 0.0f;
    float mAllpassFeedback = 0.5f;
    uint32_t mEarlyDelay[kEarlyTaps] = {};
    uint32_t mLateDelay = 0;
    std::vector<float> mPreDelay;
    uint32_t mPreDelayIndex = 0;
    Comb mCombs[2][kCombs];
    Allpass mAllpasses[2][kAllpasses];
};

} // namespace Audio
