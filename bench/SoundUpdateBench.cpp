// The engine frame's sound step: SoundSystem::Update over 24 and 256 looping sounds on their own
// playback controllers, each following its controller's time, volume and pause, with a clock
// that does not move (so the figure is the engine's bookkeeping, not the mix, which
// bench_audio_mix measures). The aim: well under a tenth of a millisecond for 24 sounds.
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "media/Sound.h"
#include "media/SoundData.h"
#include "media/SoundSystem.h"
#include "platform/DebugOutput.h"
#include "platform/ManualClock.h"
#include "playback/PlaybackController.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/AudioTestFiles.h"
#include "testsupport/MemoryDirectory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

void SoundUpdate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::string quiet;
    DebugOutput::SetCapture(&quiet);
    std::vector<int16_t> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(3000.0 * std::sin(static_cast<double>(i) * 0.03));
    const std::vector<uint8_t> wav = AudioTestFiles::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, samples);
    MemoryDirectory directory("/data/");
    directory.AddFile("loop.wav", std::string(wav.begin(), wav.end()));
    auto fileSystem = std::make_unique<FileSysBase>();
    fileSystem->AddDirectory(&directory, true);
    auto cache = std::make_unique<ObjCacheMgr>();
    ManualClock clock;
    SoundSystem::SetOutput(Audio::eOutputNull);
    SoundSystem::SetClock(&clock);
    SoundSystem::Initialize();
    GameEngineCore::GetFrameTimer().SetFixedStep(1.0f / 60.0f);
    GameEngineCore::GetFrameTimer().Update(0.0f);

    Handle<SoundData> handle{String("loop.wav")};
    static_cast<SoundData*>(handle.GetObject())->mFlags = SoundData::kFlagLoadWhole;
    std::vector<Ptr<PlaybackController>> controllers;
    for (int i = 0; i < count; ++i) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetLength(1.0f);
        controller->SetFlags(PlaybackFlags::kLooping);
        Sound::Attach(controller.Get(), handle);
        controller->Play();
        controllers.push_back(controller);
    }
    float time = 0.0f;
    for (auto _ : state) {
        time = std::fmod(time + 1.0f / 60.0f, 1.0f);
        for (Ptr<PlaybackController>& controller : controllers)
            controller->SetTime(time);
        SoundSystem::Update();
    }
    state.counters["sounds"] = static_cast<double>(count);

    for (Ptr<PlaybackController>& controller : controllers)
        controller->Kill();
    controllers.clear();
    PlaybackController::DeleteUnreferenced();
    handle.Clear();
    SoundSystem::Shutdown();
    SoundSystem::SetClock(nullptr);
    cache.reset();
    fileSystem.reset();
    DebugOutput::SetCapture(nullptr);
}

} // namespace

BENCHMARK(SoundUpdate)->Arg(24)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
