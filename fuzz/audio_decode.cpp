// Any bytes as a sound file, loaded whole and streamed through the sound library's file
// callbacks, then played and mixed: creation either fails with a non-zero result or gives a
// sound whose length and mix stay within bounds; every file opened is closed again.
#include "platform/AudioSystem.h"
#include "platform/DebugOutput.h"
#include "platform/ManualClock.h"

#include "testsupport/AudioTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

Audio::System* MakeSystem() {
    static std::string quiet;
    DebugOutput::SetCapture(&quiet);
    Audio::System* system = nullptr;
    Check(Audio::System::Create(&system) == Audio::eOk);
    Check(system->setOutput(Audio::eOutputNull) == Audio::eOk);
    Check(system->setFileSystem(AudioTestFiles::Open, AudioTestFiles::Close, AudioTestFiles::Read, AudioTestFiles::Seek,
                                -1) == Audio::eOk);
    Check(system->init(24, 0) == Audio::eOk);
    return system;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Audio::System* system = MakeSystem();
    AudioTestFiles::Add("fuzz.snd", std::vector<uint8_t>(data, data + size));
    for (uint32_t mode : {0u, uint32_t{Audio::eModeCreateStream | Audio::eModeLoopNormal}}) {
        Audio::Sound* sound = nullptr;
        const Audio::Result created = system->createSound("fuzz.snd", mode, nullptr, &sound);
        Check((created == Audio::eOk) == (sound != nullptr));
        if (!sound)
            continue;
        uint32_t length = 0;
        Check(sound->getLength(&length, Audio::eTimeUnitMs) == Audio::eOk);
        Audio::Channel channel;
        Check(system->playSound(-1, sound, false, &channel) == Audio::eOk);
        channel.setFrequency(96000.0f);
        std::vector<int16_t> mix(2 * 2048);
        Check(system->mix(mix.data(), 2048) == Audio::eOk);
        Check(system->update() == Audio::eOk);
        Check(sound->release() == Audio::eOk);
    }
    Check(AudioTestFiles::OpenCount() == 0);
    return 0;
}
