#pragma once

#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "media/Sound.h"
#include "media/SoundData.h"
#include "media/SoundSystem.h"
#include "platform/DebugOutput.h"
#include "platform/ManualClock.h"
#include "playback/PlaybackController.h"
#include "scene/Scene.h"
#include "testsupport/AudioTestFiles.h"
#include "testsupport/ObjectCacheTest.h"

#include <cmath>
#include <string>
#include <vector>

// The sound system on the null output with a clock that moves only when told, over an object
// cache whose "/data/" directory holds the test's sound files; controllers made here are killed
// and deleted after each test, then the sound system shuts down.
class SoundFixture : public ObjectCacheTest {
protected:
    static constexpr int kRate = 8000;

    SoundFixture() {
        mSavedAudio = Scene::GetAudioSettings();
        DebugOutput::SetCapture(&mDebug);
        SoundSystem::SetOutput(Audio::eOutputNull);
        SoundSystem::SetClock(&mClock);
        SoundSystem::Initialize();
        SetFrameStep(1.0f / 30.0f);
    }
    ~SoundFixture() override {
        for (Ptr<PlaybackController>& controller : mControllers) {
            if (!controller->TestFlags(PlaybackFlags::kKilled))
                controller->Kill();
        }
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
        SoundSystem::Shutdown();
        SoundSystem::SetClock(nullptr);
        DebugOutput::SetCapture(nullptr);
        FrameTimer& timer = GameEngineCore::GetFrameTimer();
        timer.SetFixedStep(0.0f);
        timer.SetTimeScale(1.0f);
        Scene::GetAudioSettings() = mSavedAudio;
    }

    // A sine tone of the given length, mono 16-bit WAV unless channels and rate say otherwise.
    static std::string Tone(float seconds, int channels = 1, int rate = kRate) {
        const auto frames = static_cast<size_t>(std::lround(seconds * static_cast<float>(rate)));
        std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
        const std::vector<uint8_t> bytes =
            AudioTestFiles::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, samples);
        return std::string(bytes.begin(), bytes.end());
    }
    void AddTone(const std::string& name, float seconds) { mData.AddFile(name, Tone(seconds)); }

    // The frame's scaled step as the sound update reads it.
    static void SetFrameStep(float seconds) {
        FrameTimer& timer = GameEngineCore::GetFrameTimer();
        timer.SetFixedStep(seconds);
        timer.SetTimeScale(1.0f);
        timer.Update(0.0f);
    }

    // A playing controller of that length and flags, kept by the fixture.
    PlaybackController* Controller(float length, std::uint32_t flags = 0) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetLength(length);
        controller->SetFlags(flags);
        controller->Play();
        mControllers.push_back(controller);
        return controller.Get();
    }

    // A sound of the file on a new controller.
    Sound* SoundOn(const std::string& file, float length, std::uint32_t flags = 0) {
        return Sound::Attach(Controller(length, flags), Handle<SoundData>(String(file.c_str())));
    }

    static bool Paused(const Sound* sound) {
        bool paused = false;
        sound->GetChannel().getPaused(&paused);
        return paused;
    }

    ManualClock mClock;
    std::string mDebug;
    std::vector<Ptr<PlaybackController>> mControllers;
    Scene::AudioSettings mSavedAudio;
};
