#pragma once

#include <cstdint>

// The sound library's real output: an SDL2 audio device playing 16-bit stereo. SDL calls the
// mix function on its own audio thread; Open and Close run on the owner's thread, and Close
// returns only once no mix call is running.
class SdlAudioOutput {
public:
    using MixFunction = void (*)(void* user, int16_t* stereo, uint32_t frames);

    SdlAudioOutput() = default;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;
    ~SdlAudioOutput() { Close(); }

    // Opens the default device at frequency with a buffer of bufferFrames frames and starts it.
    // False when there is no device (the reason is in GetError).
    bool Open(int frequency, uint32_t bufferFrames, MixFunction mix, void* user);
    void Close();
    bool IsOpen() const { return mDevice != 0; }
    // The driver SDL chose ("pulseaudio", "dummy", ...) while open.
    const char* GetDriverName() const;
    const char* GetError() const { return mError; }

private:
    static void Callback(void* user, uint8_t* stream, int length);

    uint32_t mDevice = 0;
    bool mbSubsystem = false;
    MixFunction mMix = nullptr;
    void* mpUser = nullptr;
    char mError[256] = {};
};
