#include "platform/AudioReverb.h"

#include <algorithm>
#include <cmath>

namespace Audio {

namespace {

// The classic tuning at 44.1 kHz: mutually prime lengths keep the combs' echoes from lining up,
// and the right side's offset decorrelates the two sides.
constexpr uint32_t kReverbCombLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr uint32_t kReverbAllpassLengths[4] = {556, 441, 341, 225};
constexpr uint32_t kReverbStereoSpread = 23;
constexpr double kReverbTuningRate = 44100.0;
// Where the early reflections fall after the reflections delay, alternately left and right.
constexpr double kReverbEarlyOffsets[4] = {0.0, 0.0037, 0.0079, 0.0113};
constexpr double kReverbMaxReflectionsDelay = 0.3;
constexpr double kReverbMaxLateDelay = 0.1;
constexpr double kReverbReferenceHz = 5000.0;
// Feedback paths decay into denormal numbers, which are very slow on most processors.
constexpr float kReverbFlushBelow = 1.0e-20f;

float ReverbFlush(float value) {
    return std::fabs(value) < kReverbFlushBelow ? 0.0f : value;
}

// The one-pole low-pass y = x + a (y' - x) whose power gain at the reference frequency is
// power (its gain at 0 Hz is 1): the root of (1-a)^2 = power (1 - 2 a cos w + a^2) below 1.
float ReverbOnePoleFor(double power, double cosine) {
    if (power >= 0.9999) {
        return 0.0f;
    }
    power = std::max(power, 1.0e-6);
    const double a =
        ((1.0 - power * cosine) - std::sqrt(power * (1.0 - cosine) * (2.0 - power * (1.0 + cosine)))) / (1.0 - power);
    return static_cast<float>(std::clamp(a, 0.0, 1.0));
}

uint32_t ReverbSamples(double seconds, int sampleRate) {
    return static_cast<uint32_t>(std::lround(std::max(0.0, seconds) * sampleRate));
}

} // namespace

AudioReverb::AudioReverb(int sampleRate) : mSampleRate(sampleRate > 0 ? sampleRate : 44100) {
    const double scale = mSampleRate / kReverbTuningRate;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kCombs; ++i) {
            const uint32_t length = kReverbCombLengths[i] + (side == 1 ? kReverbStereoSpread : 0u);
            mCombs[side][i].mBuffer.assign(std::max<uint32_t>(1u, ReverbSamples(length * scale, 1)), 0.0f);
            mCombs[side][i].mLength = static_cast<uint32_t>(mCombs[side][i].mBuffer.size());
        }
        for (int i = 0; i < kAllpasses; ++i) {
            const uint32_t length = kReverbAllpassLengths[i] + (side == 1 ? kReverbStereoSpread : 0u);
            mAllpasses[side][i].mBuffer.assign(std::max<uint32_t>(1u, ReverbSamples(length * scale, 1)), 0.0f);
            mAllpasses[side][i].mLength = static_cast<uint32_t>(mAllpasses[side][i].mBuffer.size());
        }
    }
    const double longest = kReverbMaxReflectionsDelay + kReverbMaxLateDelay + kReverbEarlyOffsets[kEarlyTaps - 1];
    mPreDelay.assign(ReverbSamples(longest, mSampleRate) + 2, 0.0f);
}

float AudioReverb::MillibelsToGain(float millibels) {
    if (!(millibels > -10000.0f)) {
        return 0.0f;
    }
    return static_cast<float>(std::pow(10.0, static_cast<double>(millibels) / 2000.0));
}

void AudioReverb::SetProperties(const ReverbProperties& p) {
    const bool wasActive = mbActive;
    mRoomGain = MillibelsToGain(static_cast<float>(p.room));
    mbActive = mRoomGain > 0.0f;
    if (!mbActive) {
        return;
    }
    if (!wasActive) {
        Clear();
    }
    const double rate = mSampleRate;
    const double cosine = std::cos(2.0 * M_PI * std::min(kReverbReferenceHz, rate * 0.45) / rate);

    const double roomHF = std::min(1.0, static_cast<double>(MillibelsToGain(static_cast<float>(p.roomHF))));
    mInputDamp = ReverbOnePoleFor(roomHF * roomHF, cosine);

    const double reflectionsDelay =
        std::clamp(static_cast<double>(p.reflectionsDelay), 0.0, kReverbMaxReflectionsDelay);
    for (int i = 0; i < kEarlyTaps; ++i) {
        mEarlyDelay[i] = ReverbSamples(reflectionsDelay + kReverbEarlyOffsets[i], mSampleRate);
    }
    mLateDelay = ReverbSamples(
        reflectionsDelay + std::clamp(static_cast<double>(p.reverbDelay), 0.0, kReverbMaxLateDelay), mSampleRate);
    // Two taps a side: each side carries the reflections' level.
    mEarlyGain = MillibelsToGain(static_cast<float>(p.reflections)) / std::sqrt(2.0f);

    const double density = std::clamp(static_cast<double>(p.density), 0.0, 100.0) / 100.0;
    const double decay = std::clamp(static_cast<double>(p.decayTime), 0.1, 20.0);
    const double decayHF = decay * std::clamp(static_cast<double>(p.decayHFRatio), 0.1, 2.0);
    double energy = 0.0;
    for (int side = 0; side < 2; ++side) {
        for (Comb& comb : mCombs[side]) {
            const uint32_t longest = static_cast<uint32_t>(comb.mBuffer.size());
            comb.mLength =
                std::clamp<uint32_t>(static_cast<uint32_t>(std::lround(longest * (0.5 + 0.5 * density))), 1u, longest);
            if (comb.mIndex >= comb.mLength) {
                comb.mIndex = 0;
            }
            // Feedback for a fall of 60 dB in the decay time at this loop length, at 0 Hz and at
            // the reference frequency; the loop's low-pass makes up the difference.
            const double g = std::pow(10.0, -3.0 * comb.mLength / (decay * rate));
            const double gHF = std::pow(10.0, -3.0 * comb.mLength / (decayHF * rate));
            comb.mFeedback = static_cast<float>(g);
            comb.mDamp = gHF < g ? ReverbOnePoleFor((gHF / g) * (gHF / g), cosine) : 0.0f;
            if (side == 0) {
                energy += 1.0 / (1.0 - g * g);
            }
        }
    }
    // The combs' impulse responses add up to this energy; the allpasses keep it.
    mLateGain = MillibelsToGain(static_cast<float>(p.reverb)) / static_cast<float>(std::sqrt(energy));
    mAllpassFeedback = static_cast<float>(0.5 * std::clamp(static_cast<double>(p.diffusion), 0.0, 100.0) / 100.0);
}

void AudioReverb::Clear() {
    std::fill(mPreDelay.begin(), mPreDelay.end(), 0.0f);
    mPreDelayIndex = 0;
    mInputFilter = 0.0f;
    for (int side = 0; side < 2; ++side) {
        for (Comb& comb : mCombs[side]) {
            std::fill(comb.mBuffer.begin(), comb.mBuffer.end(), 0.0f);
            comb.mIndex = 0;
            comb.mFilter = 0.0f;
        }
        for (Allpass& allpass : mAllpasses[side]) {
            std::fill(allpass.mBuffer.begin(), allpass.mBuffer.end(), 0.0f);
            allpass.mIndex = 0;
        }
    }
}

void AudioReverb::Process(const float* send, float* out, uint32_t frames) {
    if (!mbActive) {
        return;
    }
    const uint32_t size = static_cast<uint32_t>(mPreDelay.size());
    auto delayed = [&](uint32_t delay) { return mPreDelay[(mPreDelayIndex + size - delay) % size]; };
    for (uint32_t frame = 0; frame < frames; ++frame) {
        const float in = 0.5f * (send[2 * frame] + send[2 * frame + 1]);
        mInputFilter = ReverbFlush(in + mInputDamp * (mInputFilter - in));
        mPreDelay[mPreDelayIndex] = mInputFilter;

        const float early[2] = {(delayed(mEarlyDelay[0]) + delayed(mEarlyDelay[2])) * mEarlyGain,
                                (delayed(mEarlyDelay[1]) + delayed(mEarlyDelay[3])) * mEarlyGain};
        const float late = delayed(mLateDelay) * mLateGain;
        for (int side = 0; side < 2; ++side) {
            float sum = 0.0f;
            for (Comb& comb : mCombs[side]) {
                const float y = comb.mBuffer[comb.mIndex];
                comb.mFilter = ReverbFlush(y + comb.mDamp * (comb.mFilter - y));
                comb.mBuffer[comb.mIndex] = late + comb.mFeedback * comb.mFilter;
                if (++comb.mIndex >= comb.mLength) {
                    comb.mIndex = 0;
                }
                sum += y;
            }
            // Schroeder allpasses: w = x + f w(n-D), y = w(n-D) - f w.
            for (Allpass& allpass : mAllpasses[side]) {
                const float delayedW = allpass.mBuffer[allpass.mIndex];
                const float w = ReverbFlush(sum + mAllpassFeedback * delayedW);
                allpass.mBuffer[allpass.mIndex] = w;
                if (++allpass.mIndex >= allpass.mLength) {
                    allpass.mIndex = 0;
                }
                sum = delayedW - mAllpassFeedback * w;
            }
            out[2 * frame + side] += mRoomGain * (early[side] + sum);
        }
        if (++mPreDelayIndex >= size) {
            mPreDelayIndex = 0;
        }
    }
}

} // namespace Audio
