// The sound library's mix: one second of 44.1 kHz stereo output from 24 and 64 playing
// channels of 44.1 kHz stereo sounds, at the output's own rate (one source frame per output
// frame) and pitched by 1 % (every frame interpolated), and with every channel sending into the
// reverb of a room 1.49 s long. "core_share" is the mix's thread time as a share of the second
// it produces: the aim is well under 5 % at 24 channels.
#include "platform/AudioSystem.h"
#include "platform/Clock.h"

#include "testsupport/AudioTestFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

void MixOneSecond(benchmark::State& state, float pitch, bool reverb) {
    const int channels = static_cast<int>(state.range(0));
    Audio::System* system = nullptr;
    Audio::System::Create(&system);
    system->setOutput(Audio::eOutputNull);
    system->setFileSystem(AudioTestFiles::Open, AudioTestFiles::Close, AudioTestFiles::Read, AudioTestFiles::Seek, -1);
    system->init(channels, 0);
    if (reverb) {
        Audio::ReverbProperties room;
        room.room = -1000;
        room.roomHF = -100;
        room.decayTime = 1.49f;
        room.decayHFRatio = 0.83f;
        room.reflections = -2602;
        room.reflectionsDelay = 0.007f;
        room.reverb = 200;
        room.reverbDelay = 0.011f;
        room.diffusion = 100.0f;
        room.density = 100.0f;
        system->setReverbProperties(&room);
    }
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i) {
        const auto value = static_cast<int16_t>(3000.0 * std::sin(i * 0.03));
        samples.push_back(value);
        samples.push_back(static_cast<int16_t>(-value));
    }
    AudioTestFiles::Add("bench.raw", AudioTestFiles::RawPcm16(samples));
    Audio::CreateSoundExInfo info;
    info.numChannels = 2;
    info.defaultFrequency = 44100;
    info.format = Audio::eFormatPcm16;
    Audio::Sound* sound = nullptr;
    if (system->createSound("bench.raw", Audio::eModeOpenRaw | Audio::eModeLoopNormal, &info, &sound) != Audio::eOk) {
        state.SkipWithError("the sound was not created");
        system->release();
        return;
    }
    Audio::ChannelGroup* group = nullptr;
    system->createChannelGroup("sfx", &group);
    for (int i = 0; i < channels; ++i) {
        Audio::Channel channel;
        system->playSound(-1, sound, false, &channel);
        channel.setChannelGroup(group);
        channel.setVolume(0.1f);
        channel.setFrequency(44100.0f * pitch);
        channel.setPosition(static_cast<uint32_t>(i * 37), Audio::eTimeUnitMs);
    }
    std::vector<int16_t> output(2 * Audio::System::kOutputFrequency);
    uint64_t cpu = 0;
    for (auto _ : state) {
        const uint64_t start = Clock::GetThreadCpuNanoseconds();
        system->mix(output.data(), Audio::System::kOutputFrequency);
        cpu += Clock::GetThreadCpuNanoseconds() - start;
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["core_share"] = static_cast<double>(cpu) / 1e9 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * Audio::System::kOutputFrequency);
    sound->release();
    system->release();
}

void BM_AudioMixSecond(benchmark::State& state) {
    MixOneSecond(state, 1.0f, false);
}
void BM_AudioMixSecondPitched(benchmark::State& state) {
    MixOneSecond(state, 1.01f, false);
}
void BM_AudioMixSecondWithReverb(benchmark::State& state) {
    MixOneSecond(state, 1.0f, true);
}

} // namespace

BENCHMARK(BM_AudioMixSecond)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioMixSecondPitched)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioMixSecondWithReverb)->Arg(24)->Unit(benchmark::kMillisecond);
