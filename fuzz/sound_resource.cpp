// Any bytes as a sound resource of the game data, played on a playback controller through a few
// sound updates: the first byte picks the file's ending and how it plays, the rest is the file.
// The resource loads (its name resolves), its length is a finite number of seconds or 0, the
// stream count never goes below zero, and killing the controller lets go of everything.
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "media/Sound.h"
#include "media/SoundData.h"
#include "media/SoundSystem.h"
#include "mounted_memory_folder.h"
#include "platform/DebugOutput.h"
#include "platform/ManualClock.h"
#include "playback/PlaybackController.h"
#include "resources/HandleObjectInfo.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

struct SoundFuzzWorld {
    MountedMemoryFolder mFolder;
    ManualClock mClock;
};

SoundFuzzWorld& World() {
    static SoundFuzzWorld* sWorld = [] {
        static std::string quiet;
        DebugOutput::SetCapture(&quiet);
        auto* world = new SoundFuzzWorld{MountMemoryFolder({}), ManualClock()};
        SoundSystem::SetOutput(Audio::eOutputNull);
        SoundSystem::SetClock(&world->mClock);
        SoundSystem::Initialize();
        GameEngineCore::GetFrameTimer().SetFixedStep(1.0f / 30.0f);
        GameEngineCore::GetFrameTimer().Update(0.0f);
        return world;
    }();
    return *sWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    SoundFuzzWorld& world = World();
    static const char* const kEndings[] = {"wav", "ogg", "vox", "AUD"};
    const uint8_t choice = data[0];
    const std::string name = std::string("fuzz.") + kEndings[choice & 3];
    world.mFolder.mpDirectory->AddFile(name, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    {
        Handle<SoundData> handle{String(name.c_str())};
        auto* sound = static_cast<SoundData*>(handle.GetObject());
        Check(sound != nullptr);
        sound->mFlags = (choice & 4) != 0 ? SoundData::kFlagLoadWhole : 0;
        const float length = sound->GetLength();
        Check(std::isfinite(length) && length >= 0.0f);

        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetLength(length > 0.1f ? length : 0.1f);
        controller->SetFlags(((choice & 8) != 0 ? PlaybackFlags::kLooping : 0u) |
                             ((choice & 16) != 0 ? PlaybackFlags::kVoice : 0u));
        Check(Sound::Attach(controller.Get(), handle) != nullptr);
        controller->Play();
        for (int frame = 0; frame < 3; ++frame) {
            world.mClock.Advance(33);
            controller->SetTime(static_cast<float>(frame) * ((choice & 32) != 0 ? 1.0f : 0.03f));
            SoundSystem::Update();
            Check(sound->mStreamCount >= 0);
        }
        controller->Kill();
        controller = nullptr;
        PlaybackController::DeleteUnreferenced();
        Check(sound->mStreamCount == 0);
        SoundData::CloseAll();
        handle.GetObjectInfo()->Unload();
    }
    return 0;
}
