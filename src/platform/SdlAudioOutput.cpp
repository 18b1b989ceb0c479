#include "platform/SdlAudioOutput.h"

#include "platform/SdlLibrary.h"

#include <cstdio>

bool SdlAudioOutput::Open(int frequency, uint32_t bufferFrames, MixFunction mix, void* user) {
    Close();
    mError[0] = '\0';
    std::string loadError;
    if (SdlLibrary::Load(&loadError) == nullptr) {
        std::snprintf(mError, sizeof(mError), "%s", loadError.c_str());
        return false;
    }
    if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::snprintf(mError, sizeof(mError), "%s", Sdl().GetError());
        return false;
    }
    mbSubsystem = true;
    mMix = mix;
    mpUser = user;
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames > 0 && bufferFrames <= 8192 ? bufferFrames : 1024);
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    const SDL_AudioDeviceID device = Sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::snprintf(mError, sizeof(mError), "%s", Sdl().GetError());
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
        mbSubsystem = false;
        return false;
    }
    mDevice = device;
    Sdl().PauseAudioDevice(device, 0);
    return true;
}

void SdlAudioOutput::Close() {
    if (mDevice != 0) {
        // Waits for a running callback to return.
        Sdl().CloseAudioDevice(mDevice);
        mDevice = 0;
    }
    if (mbSubsystem) {
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
        mbSubsystem = false;
    }
}

const char* SdlAudioOutput::GetDriverName() const {
    if (mDevice == 0) {
        return "";
    }
    const char* name = Sdl().GetCurrentAudioDriver();
    return name ? name : "";
}

void SdlAudioOutput::Callback(void* user, uint8_t* stream, int length) {
    auto* output = static_cast<SdlAudioOutput*>(user);
    const uint32_t frames = static_cast<uint32_t>(length) / uint32_t{2 * sizeof(int16_t)};
    output->mMix(output->mpUser, reinterpret_cast<int16_t*>(stream), frames);
}
