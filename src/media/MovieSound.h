#pragma once

#include "platform/AudioSystem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFormatContext;

// A movie's sound: decoded whole when the movie opens (16-bit, one or two channels; more are
// reduced to the first two) and played as a raw stream under the sound system's master group
// at the movie's volume, which already holds the sfx factors. Without a sound system it stays
// silent. Main thread only; the stream reads the samples from the
// mixer's thread, so they never change while the stream lives.
class MovieSound {
public:
    MovieSound() = default;
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    // Reads every packet of the stream from the demuxer's position to its end. Samples beyond
    // maxSamples are dropped; a packet the codec refuses is skipped.
    void DecodeAll(AVFormatContext* format, int streamIndex, std::int64_t maxSamples);

    // The first unpause starts the sound; later ones resume it.
    void Pause(bool pause);
    // Back to the start (a looping movie wraps), paused or playing.
    void Restart(bool paused);
    // 0 to 65536.
    void SetVolume(std::int32_t volume);

    int GetChannels() const { return mChannels; }
    int GetRate() const { return mRate; }
    const std::vector<std::int16_t>& GetSamples() const { return mSamples; }
    bool IsPlaying() const;

private:
    void Start();
    void Stop();

    std::vector<std::int16_t> mSamples;
    int mChannels = 0;
    int mRate = 0;
    float mVolume = 0.0f;
    Audio::Sound* mpSound = nullptr;
    Audio::Channel mChannel;
};
