#include "media/SoundSystem.h"

#include "app/GameEngine.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/Tlsf.h"
#include "files/FileInterface.h"
#include "media/Sound.h"
#include "media/SoundData.h"
#include "platform/AudioMemory.h"
#include "platform/DebugOutput.h"
#include "playback/PlaybackController.h"
#include "resources/FileSysBase.h"
#include "scene/Scene.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

struct ReverbPresetRow {
    const char* mpName;
    Audio::ReverbProperties mProperties;
};

// The standard reverb environments, from off to psychotic: environment number; room, room HF,
// room LF (millibels); decay time (seconds) and its HF ratio; reflections (millibels) and their
// delay (seconds); reverb (millibels) and its delay (seconds); diffusion and density (percent);
// flags.
const ReverbPresetRow kReverbPresets[SoundSystem::kReverbPresetCount] = {
    {"Off", {-1, -10000, -10000, 0, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.0f, 0.0f, 0x33f}},
    {"Generic", {0, -1000, -100, 0, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 0x3f}},
    {"Padded Cell", {1, -1000, -6000, 0, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 100.0f, 100.0f, 0x3f}},
    {"Room", {2, -1000, -454, 0, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 100.0f, 100.0f, 0x3f}},
    {"Bathroom", {3, -1000, -1200, 0, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100.0f, 60.0f, 0x3f}},
    {"Living Room", {4, -1000, -6000, 0, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 100.0f, 100.0f, 0x3f}},
    {"Stone Room", {5, -1000, -300, 0, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100.0f, 100.0f, 0x3f}},
    {"Auditorium", {6, -1000, -476, 0, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 100.0f, 100.0f, 0x3f}},
    {"Concert Hall", {7, -1000, -500, 0, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 100.0f, 100.0f, 0x3f}},
    {"Cave", {8, -1000, 0, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 100.0f, 100.0f, 0x1f}},
    {"Arena", {9, -1000, -698, 0, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 100.0f, 100.0f, 0x3f}},
    {"Hangar", {10, -1000, -1000, 0, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 100.0f, 100.0f, 0x3f}},
    {"Carpeted Hallway", {11, -1000, -4000, 0, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 100.0f, 100.0f, 0x3f}},
    {"Hallway", {12, -1000, -300, 0, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100.0f, 100.0f, 0x3f}},
    {"Stone Corridor", {13, -1000, -237, 0, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 100.0f, 100.0f, 0x3f}},
    {"Alley", {14, -1000, -270, 0, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100.0f, 100.0f, 0x3f}},
    {"Forest", {15, -1000, -3300, 0, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 79.0f, 100.0f, 0x3f}},
    {"City", {16, -1000, -800, 0, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 50.0f, 100.0f, 0x3f}},
    {"Mountains", {17, -1000, -2500, 0, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 27.0f, 100.0f, 0x1f}},
    {"Quarry", {18, -1000, -1000, 0, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100.0f, 100.0f, 0x3f}},
    {"Plain", {19, -1000, -2000, 0, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 21.0f, 100.0f, 0x3f}},
    {"Parking Lot", {20, -1000, 0, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 100.0f, 100.0f, 0x1f}},
    {"Sewer Pipe", {21, -1000, -1000, 0, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 80.0f, 60.0f, 0x3f}},
    {"Underwater", {22, -1000, -4000, 0, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 100.0f, 100.0f, 0x3f}},
    {"Drugged", {23, -1000, 0, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 100.0f, 100.0f, 0x1f}},
    {"Dizzy", {24, -1000, -400, 0, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 100.0f, 100.0f, 0x1f}},
    {"Psychotic", {25, -1000, -151, 0, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 100.0f, 100.0f, 0x1f}},
};

constexpr const char* kGroupNames[SoundSystem::eGroupCount] = {"voice", "music", "ambient", "sfx"};
// The factor index each group's volume comes from.
constexpr SoundSystem::FactorIndex kGroupFactors[SoundSystem::eGroupCount] = {
    SoundSystem::eFactorVoice, SoundSystem::eFactorMusic, SoundSystem::eFactorAmbient, SoundSystem::eFactorSfx};

struct SoundSystemState {
    Audio::System* mpSystem = nullptr;
    Audio::ChannelGroup* mpGroups[SoundSystem::eGroupCount] = {};
    void* mpPoolBlock = nullptr;
    tlsf_t mPool = nullptr;
    std::atomic<bool> mbOutOfMemory{false};
    bool mbSavedMute = false;
    int mMuteCountdown = -1;
    Audio::OutputType mOutput = Audio::eOutputNull;
    Clock* mpClock = nullptr;
    AudioCapture* mpCapture = nullptr;
};

SoundSystemState& State() {
    static SoundSystemState sState;
    return sState;
}

// The library's memory and file callbacks come from its own threads too.
std::mutex& MemoryLock() {
    static std::mutex sLock;
    return sLock;
}
std::mutex& FileLock() {
    static std::mutex sLock;
    return sLock;
}

void ReportLibraryOutOfMemory() {
    DebugOutput::Write("FMOD has run out of memory!\n");
    SoundSystem::ReportOutOfMemory();
}

void* PoolAlloc(uint32_t size) {
    std::lock_guard<std::mutex> lock(MemoryLock());
    void* block = State().mPool != nullptr ? tlsf_malloc(State().mPool, size) : nullptr;
    if (block == nullptr && size != 0)
        ReportLibraryOutOfMemory();
    return block;
}

void* PoolRealloc(void* block, uint32_t size) {
    std::lock_guard<std::mutex> lock(MemoryLock());
    void* moved = State().mPool != nullptr ? tlsf_realloc(State().mPool, block, size) : nullptr;
    if (moved == nullptr && size != 0)
        ReportLibraryOutOfMemory();
    return moved;
}

void PoolFree(void* block) {
    std::lock_guard<std::mutex> lock(MemoryLock());
    if (State().mPool != nullptr)
        tlsf_free(State().mPool, block);
}

Audio::Result OnSystemEvent(Audio::System*, Audio::SystemCallbackType type, intptr_t, intptr_t) {
    if (type == Audio::eSystemCallbackMemoryAllocationFailed) {
        DebugOutput::Write("FMOD has run out of memory!\n");
        SoundSystem::ReportOutOfMemory();
    }
    return Audio::eOk;
}

Audio::Result FileOpen(const char* name, uint32_t* fileSize, void** handle) {
    std::lock_guard<std::mutex> lock(FileLock());
    *handle = nullptr;
    FileSysBase* fileSystem = FileSysBase::Get();
    FileInterface* file = fileSystem != nullptr
                              ? fileSystem->OpenFile(String(name), FileInterface::kModeRead, FileSysBase::kOpenAnywhere)
                              : nullptr;
    if (file == nullptr)
        return Audio::eErrFileNotFound;
    *fileSize = file->GetSize();
    *handle = file;
    return Audio::eOk;
}

Audio::Result FileClose(void* handle) {
    std::lock_guard<std::mutex> lock(FileLock());
    if (handle != nullptr)
        FileSysBase::CloseFileGlobal(static_cast<FileInterface*>(handle));
    return Audio::eOk;
}

Audio::Result FileRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
    std::lock_guard<std::mutex> lock(FileLock());
    *bytesRead = handle != nullptr ? static_cast<FileInterface*>(handle)->Read(buffer, size) : 0;
    return *bytesRead < size ? Audio::eErrFileEof : Audio::eOk;
}

Audio::Result FileSeek(void* handle, uint32_t position) {
    std::lock_guard<std::mutex> lock(FileLock());
    if (handle != nullptr)
        static_cast<FileInterface*>(handle)->Seek(static_cast<int32_t>(position), FileInterface::kSeekBegin);
    return Audio::eOk;
}

void FreePool() {
    SoundSystemState& state = State();
    Audio::Memory_Initialize(nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(MemoryLock());
    if (state.mPool != nullptr)
        tlsf_destroy(state.mPool);
    state.mPool = nullptr;
    EngineHeap::Free(state.mpPoolBlock);
    state.mpPoolBlock = nullptr;
}

} // namespace

namespace SoundSystem {

void SetOutput(Audio::OutputType output) {
    State().mOutput = output;
}

void SetClock(Clock* clock) {
    State().mpClock = clock;
}

void SetCapture(AudioCapture* capture) {
    State().mpCapture = capture;
}

bool Initialize() {
    SoundSystemState& state = State();
    if (state.mpPoolBlock != nullptr)
        return true;
    Audio::Debug_SetLevel(0);
    state.mpPoolBlock = EngineHeap::Alloc(kPoolBytes + tlsf_overhead());
    if (state.mpPoolBlock == nullptr)
        return true;
    {
        std::lock_guard<std::mutex> lock(MemoryLock());
        state.mPool = tlsf_create(state.mpPoolBlock, kPoolBytes + tlsf_overhead());
    }
    if (Audio::Memory_Initialize(&PoolAlloc, &PoolRealloc, &PoolFree) != Audio::eOk) {
        DebugOutput::Write("The sound library still holds memory of an earlier set-up: no sound\n");
        FreePool();
        return true;
    }

    Audio::System* system = nullptr;
    if (Audio::System::Create(&system) != Audio::eOk || system == nullptr) {
        FreePool();
        return true;
    }
    system->setCallback(&OnSystemEvent);
    system->setFileSystem(&FileOpen, &FileClose, &FileRead, &FileSeek, -1);
    uint32_t version = 0;
    system->getVersion(&version);
    uint32_t caps = 0;
    system->getDriverCaps(0, &caps);
    if ((caps & Audio::eCapsHardwareEmulated) != 0)
        system->setDSPBufferSize(1024, 10);
    system->setOutput(state.mOutput);
    system->setClock(state.mpClock);
    system->setCapture(state.mpCapture);
    if (system->init(kChannelCount, 0) != Audio::eOk) {
        DebugOutput::Write("The sound library did not start: no sound\n");
        system->release();
        FreePool();
        return true;
    }
    Audio::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    for (int i = 0; i < eGroupCount; ++i)
        system->createChannelGroup(kGroupNames[i], &state.mpGroups[i]);
    for (int i = 0; i < eGroupCount; ++i) {
        if (master != nullptr && state.mpGroups[i] != nullptr)
            master->addGroup(state.mpGroups[i]);
    }
    state.mpSystem = system;
    return true;
}

void Shutdown() {
    SoundSystemState& state = State();
    Audio::Debug_SetLevel(1);
    if (state.mpSystem != nullptr) {
        // Channels and library sounds die with the system: nothing may keep them.
        for (Sound* sound = Sound::GetFirst(); sound != nullptr; sound = Sound::GetNext(sound))
            sound->Stop();
        SoundData::CloseAll();
        for (Audio::ChannelGroup*& group : state.mpGroups) {
            if (group != nullptr)
                group->release();
            group = nullptr;
        }
        state.mpSystem->release();
        state.mpSystem = nullptr;
    }
    if (state.mpPoolBlock != nullptr)
        FreePool();
    state.mMuteCountdown = -1;
    state.mbSavedMute = false;
    state.mbOutOfMemory = false;
}

bool IsInitialized() {
    return State().mpSystem != nullptr;
}

float GetVolumeFactor(FactorIndex index) {
    if (index < 0 || index >= eFactorCount)
        return 0.0f;
    const Scene::AudioSettings& scene = Scene::GetAudioSettings();
    const GameEngine::PrefMirrors& prefs = GameEngine::GetPrefMirrors();
    const float players[eFactorCount] = {prefs.mVolumeMaster, prefs.mVolumeVoice, prefs.mVolumeSound,
                                         prefs.mVolumeMusic, prefs.mVolumeAmbient};
    const float mixing[eFactorCount] = {prefs.mAudioMixMaster, prefs.mAudioMixVoice, prefs.mAudioMixSound,
                                        prefs.mAudioMixMusic, prefs.mAudioMixAmbient};
    static_assert(static_cast<int>(Scene::eSoundMaster) == eFactorMaster &&
                  static_cast<int>(Scene::eSoundVoice) == eFactorVoice &&
                  static_cast<int>(Scene::eSoundSFX) == eFactorSfx &&
                  static_cast<int>(Scene::eSoundMusic) == eFactorMusic &&
                  static_cast<int>(Scene::eSoundAmbient) == eFactorAmbient);
    return players[index] * mixing[index] * scene.mLevels[index];
}

void Update() {
    SoundSystemState& state = State();
    if (state.mMuteCountdown > 0) {
        --state.mMuteCountdown;
    } else if (state.mMuteCountdown == 0) {
        SetMasterMute(state.mbSavedMute);
    }
    if (state.mpSystem == nullptr)
        return;
    Audio::Debug_SetLevel(2);

    const Scene::AudioSettings& scene = Scene::GetAudioSettings();
    const int preset = scene.mReverbPreset;
    if (preset >= 0 && preset < kReverbPresetCount)
        state.mpSystem->setReverbProperties(&kReverbPresets[preset].mProperties);

    auto factor = [](int index) { return GetVolumeFactor(static_cast<FactorIndex>(index)); };
    if (Audio::ChannelGroup* master = GetMasterGroup())
        master->setVolume(factor(eFactorMaster));
    for (int i = 0; i < eGroupCount; ++i) {
        if (state.mpGroups[i] != nullptr)
            state.mpGroups[i]->setVolume(factor(kGroupFactors[i]));
    }

    state.mpSystem->update();

    // A sound may be destroyed by what its update calls (a controller's kill): step first.
    for (Sound* sound = Sound::GetFirst(); sound != nullptr;) {
        Sound* next = Sound::GetNext(sound);
        if (sound->mbEmulated)
            sound->Stop();
        else
            sound->Update();
        sound = next;
    }

    SoundData::TrimMemory(state.mbOutOfMemory.load());
    state.mbOutOfMemory = false;
}

void SetMasterMute(bool mute) {
    SoundSystemState& state = State();
    state.mbSavedMute = false;
    state.mMuteCountdown = -1;
    if (Audio::ChannelGroup* master = GetMasterGroup())
        master->setMute(mute);
}

void MuteForFrames(int frames) {
    SoundSystemState& state = State();
    if (state.mMuteCountdown >= 0) {
        if (frames >= state.mMuteCountdown)
            state.mMuteCountdown = frames;
        return;
    }
    state.mbSavedMute = IsMasterMuted();
    if (Audio::ChannelGroup* master = GetMasterGroup())
        master->setMute(true);
    state.mMuteCountdown = frames;
}

void PauseAllSounds(bool pause) {
    std::lock_guard<std::recursive_mutex> lock(GetSoundLock());
    for (Sound* sound = Sound::GetFirst(); sound != nullptr; sound = Sound::GetNext(sound)) {
        Audio::Channel channel = sound->GetChannel();
        if (!channel.IsNull())
            channel.setPaused(pause);
    }
}

void SetMasterVolume(float volume) {
    if (Audio::ChannelGroup* master = GetMasterGroup())
        master->setVolume(volume);
}

float GetMasterVolume() {
    float volume = 1.0f;
    if (Audio::ChannelGroup* master = GetMasterGroup())
        master->getVolume(&volume);
    return volume;
}

void SetMasterPaused(bool paused) {
    if (Audio::ChannelGroup* master = GetMasterGroup())
        master->setPaused(paused);
}

bool IsMasterPaused() {
    bool paused = false;
    if (Audio::ChannelGroup* master = GetMasterGroup())
        master->getPaused(&paused);
    return paused;
}

bool IsMasterMuted() {
    bool muted = false;
    if (Audio::ChannelGroup* master = GetMasterGroup())
        master->getMute(&muted);
    return muted;
}

std::string ErrorString(int result) {
    char text[32];
    std::snprintf(text, sizeof(text), "FMOD_ERR(0x%08X)", static_cast<unsigned>(result));
    return text;
}

Audio::System* GetSystem() {
    return State().mpSystem;
}

Audio::ChannelGroup* GetGroup(GroupId group) {
    if (group < 0 || group >= eGroupCount || State().mpSystem == nullptr)
        return nullptr;
    return State().mpGroups[group];
}

Audio::ChannelGroup* GetMasterGroup() {
    Audio::ChannelGroup* master = nullptr;
    if (State().mpSystem != nullptr)
        State().mpSystem->getMasterChannelGroup(&master);
    return master;
}

const char* GetReverbPresetName(int index) {
    return index >= 0 && index < kReverbPresetCount ? kReverbPresets[index].mpName : nullptr;
}

const Audio::ReverbProperties* GetReverbPreset(int index) {
    return index >= 0 && index < kReverbPresetCount ? &kReverbPresets[index].mProperties : nullptr;
}

int GetReverbPresetIndex() {
    return Scene::GetAudioSettings().mReverbPreset;
}

void ReportOutOfMemory() {
    State().mbOutOfMemory = true;
}

std::recursive_mutex& GetSoundLock() {
    static std::recursive_mutex sLock;
    return sLock;
}

} // namespace SoundSystem
