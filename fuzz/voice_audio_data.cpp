// Any bytes as a voice file or an audio-data file of the game data: the first byte picks which,
// how the sound opens and where reads fall; the rest is the file. A voice header that loads sets
// up its decoder and serves reads anywhere in its raw sample file, through its own calls and as
// a played sound; an audio-data header loads and opens as a sound. No read writes past its
// buffer (a guard follows it), every length is finite, and everything is let go afterwards.
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "media/AudioData.h"
#include "media/Sound.h"
#include "media/SoundData.h"
#include "media/SoundSystem.h"
#include "media/VoiceData.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "mounted_memory_folder.h"
#include "platform/DebugOutput.h"
#include "platform/ManualClock.h"
#include "playback/PlaybackController.h"
#include "resources/HandleObjectInfo.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

struct VoiceFuzzWorld {
    MountedMemoryFolder mFolder;
    ManualClock mClock;
};

VoiceFuzzWorld& World() {
    static VoiceFuzzWorld* sWorld = [] {
        static std::string quiet;
        DebugOutput::SetCapture(&quiet);
        auto* world = new VoiceFuzzWorld{MountMemoryFolder({}), ManualClock()};
        SoundSystem::SetOutput(Audio::eOutputNull);
        SoundSystem::SetClock(&world->mClock);
        SoundSystem::Initialize();
        GameEngineCore::GetFrameTimer().SetFixedStep(1.0f / 30.0f);
        GameEngineCore::GetFrameTimer().Update(0.0f);
        return world;
    }();
    return *sWorld;
}

template <class T> T* LoadHeader(const char* name) {
    Meta::LoadRequest request;
    request.mFileName = name;
    if (Meta::PerformOperation(nullptr, GetMetaClassDescription<T>(), nullptr, eMetaOpLoad, &request) !=
        eMetaOp_Succeed)
        return nullptr;
    return static_cast<T*>(request.mpObject);
}

std::uint32_t Word(const uint8_t* data, size_t size, size_t at) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4 && at + i < size; ++i)
        value |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
    return value;
}

// Reads of the voice's raw file at positions the input picks, each into a guarded buffer.
void ReadVoice(VoiceData& voice, const uint8_t* data, size_t size) {
    VoiceDecoder decoder;
    if (!voice.InitDecoder(decoder))
        return;
    constexpr std::uint8_t kGuard = 0xA5;
    std::vector<std::uint8_t> buffer;
    const std::uint32_t rawSize = voice.GetRawFileSize();
    for (size_t read = 0; read < 4; ++read) {
        const std::uint32_t pick = Word(data, size, 1 + read * 4);
        const std::uint32_t bytes = 1 + pick % 3000;
        const std::uint32_t position = rawSize != 0 ? (pick >> 8) % (rawSize + 64) : pick;
        buffer.assign(bytes + 8, kGuard);
        voice.DecodeBytes(decoder, position, buffer.data(), bytes);
        for (size_t i = bytes; i < buffer.size(); ++i)
            Check(buffer[i] == kGuard);
    }
    buffer.assign(208, kGuard);
    voice.DecodeRange(decoder, static_cast<double>(Word(data, size, 17) % 100000) / 997.0, 0.02, buffer.data(), 200);
    for (size_t i = 200; i < buffer.size(); ++i)
        Check(buffer[i] == kGuard);
}

// The file as a sound resource, played through a few sound updates.
void PlayAsSound(VoiceFuzzWorld& world, const std::string& name, std::uint8_t choice) {
    Handle<SoundData> handle{String(name.c_str())};
    auto* sound = static_cast<SoundData*>(handle.GetObject());
    Check(sound != nullptr);
    sound->mFlags =
        ((choice & 2) != 0 ? SoundData::kFlagLoadWhole : 0) | ((choice & 4) != 0 ? SoundData::kFlagAlwaysStream : 0);
    const float length = sound->GetLength();
    Check(std::isfinite(length) && length >= 0.0f);
    Ptr<PlaybackController> controller(new PlaybackController());
    controller->SetLength(length > 0.1f && length < 60.0f ? length : 0.1f);
    controller->SetFlags((choice & 8) != 0 ? PlaybackFlags::kVoice : 0u);
    Check(Sound::Attach(controller.Get(), handle) != nullptr);
    controller->Play();
    for (int frame = 0; frame < 3; ++frame) {
        world.mClock.Advance(33);
        SoundSystem::Update();
    }
    controller->Kill();
    controller = nullptr;
    PlaybackController::DeleteUnreferenced();
    SoundData::CloseAll();
    handle.GetObjectInfo()->Unload();
}

} // namespace

// The system's libsndfile leaks its Vorbis state when it refuses a damaged Ogg stream behind an
// audio-data header (allocated in libvorbis): the dependency's fault, not the engine's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    VoiceFuzzWorld& world = World();
    const std::uint8_t choice = data[0];
    const bool voice = (choice & 1) == 0;
    const std::string name = voice ? "fuzz.vox" : "fuzz.aud";
    world.mFolder.mpDirectory->AddFile(name, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (voice) {
        if (VoiceData* header = LoadHeader<VoiceData>(name.c_str())) {
            Check(std::isfinite(header->mLength) || header->GetRawFileSize() == 0);
            ReadVoice(*header, data, size);
            GetMetaClassDescription<VoiceData>()->Delete(header);
        }
    } else if (AudioData* header = LoadHeader<AudioData>(name.c_str())) {
        Check(header->mPayloadOffset >= 0 && header->mPayloadSize >= 0);
        GetMetaClassDescription<AudioData>()->Delete(header);
    }
    if ((choice & 0x10) != 0)
        PlayAsSound(world, name, choice);
    return 0;
}
