#include "media/Sound.h"

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/ComputedValue.h"
#include "core/GameEngineCore.h"
#include "core/memory/EngineHeap.h"
#include "media/SoundData.h"
#include "media/SoundReverbPreset.h"
#include "media/SoundSystem.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "platform/DebugOutput.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>

namespace {

LinkedList<Sound, 0>& SoundList() {
    static LinkedList<Sound, 0> sList;
    return sList;
}

// The reverb send's flags as the channel takes them.
constexpr uint32_t kSoundReverbSendFlags = 0x17;
// The send's room level without reverb, in millibels.
constexpr float kSoundReverbOff = -10000.0f;

using SoundKillCallback = Method1<Sound, PlaybackController>;

void ChangeLock(const Handle<SoundData>& handle, int delta) {
    if (HandleObjectInfo* record = handle.GetObjectInfo())
        record->ModifyLockCount(delta);
}

} // namespace

int SoundGroupOf(const PlaybackController* controller) {
    using namespace PlaybackFlags;
    if (controller->TestFlags(kVoice))
        return SoundSystem::eGroupVoice;
    if (controller->TestFlags(kMusic))
        return SoundSystem::eGroupMusic;
    if (controller->TestFlags(kAmbient))
        return SoundSystem::eGroupAmbient;
    return SoundSystem::eGroupSfx;
}

Sound::Sound() {
    std::lock_guard<std::recursive_mutex> lock(SoundSystem::GetSoundLock());
    SoundList().AddTail(this);
}

Sound::Sound(const Sound& other)
    : ListNode<Sound, 0>(), mPitch(other.mPitch), mIndex(other.mIndex), mStartCount(other.mStartCount),
      mbEmulated(other.mbEmulated), mbEnded(other.mbEnded), mpPanValue(other.mpPanValue),
      mpPitchValue(other.mpPitchValue), mpController(other.mpController), mhSoundData(other.mhSoundData) {
    ChangeLock(mhSoundData, 1);
    std::lock_guard<std::recursive_mutex> lock(SoundSystem::GetSoundLock());
    SoundList().AddTail(this);
}

Sound::~Sound() {
    Release();
    {
        std::lock_guard<std::recursive_mutex> lock(SoundSystem::GetSoundLock());
        SoundList().Remove(this);
    }
    mpPanValue = nullptr;
    mpPitchValue = nullptr;
    ChangeLock(mhSoundData, -1);
    mhSoundData.Clear();
    // A sound deleted while its controller lives must not be called back by the controller's kill.
    if (PlaybackController* controller = mpController.Get())
        controller->mKillCallbacks.Remove(SoundKillCallback(this, &Sound::OnControllerKilled));
    mpController = nullptr;
}

void* Sound::operator new(std::size_t bytes) noexcept {
    return EngineHeap::Alloc(bytes);
}

void Sound::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void Sound::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Sound> b(description);
}

bool Sound::PlayVoice(const Handle<SoundData>& voice, PlaybackController* controller) {
    return Attach(controller, voice) != nullptr;
}

Sound* Sound::Attach(PlaybackController* controller, const Handle<SoundData>& data) {
    if (controller == nullptr)
        return nullptr;
    auto* sound = new Sound();
    if (sound == nullptr)
        return nullptr;
    sound->SetSoundData(data);
    sound->SetController(controller);
    char key[16];
    std::snprintf(key, sizeof(key), "anon%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(sound)));
    if (controller->AddObjData(sound, Symbol(key)) == nullptr) {
        delete sound;
        return nullptr;
    }
    return sound;
}

Sound* Sound::GetFirst() {
    return SoundList().GetHead();
}

Sound* Sound::GetNext(const Sound* sound) {
    return LinkedList<Sound, 0>::Next(sound);
}

int Sound::GetCount() {
    return SoundList().GetCount();
}

bool Sound::IsVoice() const {
    return mpController && mpController->TestFlags(PlaybackFlags::kVoice);
}

SoundData* Sound::GetSoundData() const {
    return static_cast<SoundData*>(mhSoundData.GetObject());
}

void Sound::SetSoundData(const Handle<SoundData>& data) {
    ChangeLock(mhSoundData, -1);
    mhSoundData = data;
    ChangeLock(mhSoundData, 1);
}

void Sound::SetController(PlaybackController* controller) {
    if (PlaybackController* old = mpController.Get())
        old->mKillCallbacks.Remove(SoundKillCallback(this, &Sound::OnControllerKilled));
    mpController = controller;
    if (controller != nullptr)
        controller->mKillCallbacks.Add(new SoundKillCallback(this, &Sound::OnControllerKilled));
    ApplyChannelSettings();
}

void Sound::ApplyChannelSettings() {
    PlaybackController* controller = mpController.Get();
    if (controller == nullptr || mChannel.IsNull())
        return;
    mpSettingsScene = controller->GetScene();
    using namespace PlaybackFlags;
    mChannel.setLoopCount(controller->TestFlags(kLooping) ? -1 : 0);
    mChannel.setChannelGroup(SoundSystem::GetGroup(static_cast<SoundSystem::GroupId>(SoundGroupOf(controller))));

    bool send = !controller->TestFlags(kMusic | kAmbient);
    float scale = 1.0f;
    if (send) {
        auto* scene = static_cast<Scene*>(controller->GetScene());
        if (scene == nullptr) {
            send = controller->TestFlags(kVoice);
        } else {
            Ptr<Agent> agent = scene->GetSceneAgent();
            PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
            if (props != nullptr) {
                SoundReverbPreset preset;
                props->GetKeyValue<SoundReverbPreset>(Symbol("Scene Audio Reverb"), preset, true);
                props->GetKeyValue<float>(Symbol("Scene Audio Reverb Scale"), scale, true);
                send = preset.mPreset != -1;
            }
        }
    }
    Audio::ChannelReverbProperties reverb;
    reverb.room = static_cast<int>((1.0f - (send ? scale : 0.0f)) * kSoundReverbOff);
    reverb.flags = kSoundReverbSendFlags;
    mChannel.setReverbProperties(&reverb);
}

void Sound::Play() {
    std::lock_guard<std::recursive_mutex> lock(SoundSystem::GetSoundLock());
    Audio::System* system = SoundSystem::GetSystem();
    SoundData* data = GetSoundData();
    if (!mChannel.IsNull() || data == nullptr || system == nullptr)
        return;
    data->OpenImpl();
    if (mIndex != -1 && data->mLatestStartIndex >= mIndex)
        return;
    if (IsVoice() && mStartCount == 1 && mbEnded)
        return;
    SoundDataImpl* impl = data->GetImpl();
    if (impl == nullptr || impl->mpSound == nullptr)
        return;
    if (mIndex == -1)
        mIndex = data->mLatestStartIndex + 1;
    data->mFlags |= SoundData::kFlagDoNotClose;
    Audio::Channel channel;
    const Audio::Result result = system->playSound(-1, impl->mpSound, true, &channel);
    data->mFlags &= ~SoundData::kFlagDoNotClose;
    if (result != Audio::eOk || channel.IsNull())
        return;
    mChannel = channel;
    ++mStartCount;
    mbStreamCounted = data->AddStream(this);
    data->mLatestStartIndex = mIndex;
    mChannel.setUserData(this);
    mChannel.setCallback(&Sound::ChannelCallback);
    ApplyChannelSettings();
}

void Sound::Stop() {
    std::lock_guard<std::recursive_mutex> lock(SoundSystem::GetSoundLock());
    mbEmulated = false;
    if (mChannel.IsNull())
        return;
    bool playing = false;
    bool finished = false;
    if (mChannel.isPlaying(&playing) == Audio::eErrInvalidHandle) {
        finished = true;
    } else {
        mChannel.setCallback(nullptr);
        SoundData* data = GetSoundData();
        PlaybackController* controller = mpController.Get();
        const bool playOut = IsVoice() && data != nullptr &&
                             !controller->GetRoot()->TestFlags(PlaybackFlags::kResynchronise | kNoVoicePlayOut) &&
                             controller->GetTime() > data->GetLength() - kVoiceStopPlayOutTime;
        if (playOut || !playing)
            finished = true;
        else
            mChannel.stop();
    }
    if (SoundData* data = GetSoundData()) {
        if (data->mLatestStartIndex == mIndex)
            data->mLatestStartIndex = -1;
        const std::uint32_t held = data->mFlags & SoundData::kFlagDoNotClose;
        if (finished)
            data->mFlags |= SoundData::kFlagDoNotClose;
        if (mbStreamCounted)
            data->ReleaseStream(this);
        data->mFlags = (data->mFlags & ~SoundData::kFlagDoNotClose) | held;
    }
    mbStreamCounted = false;
    mChannel = Audio::Channel();
}

void Sound::Release() {
    Stop();
    if (mhSoundData.IsLoaded() || mhSoundData.ObjectExists()) {
        ChangeLock(mhSoundData, -1);
        mhSoundData.Clear();
    }
}

float Sound::GetPosition() const {
    uint32_t position = 0;
    if (mChannel.IsNull() || mChannel.getPosition(&position, Audio::eTimeUnitMs) != Audio::eOk)
        return 0.0f;
    return static_cast<float>(position) / 1000.0f;
}

void Sound::Update() {
    using namespace PlaybackFlags;
    PlaybackController* controller = mpController.Get();
    if (controller == nullptr || mhSoundData.IsEmpty())
        return;
    if (!mhSoundData.IsLoaded() && !mhSoundData.ObjectExists())
        return;
    SoundData* data = GetSoundData();
    if (data == nullptr)
        return;
    const float t = controller->GetCurrentTime();
    const bool voice = IsVoice();
    const bool looping = controller->TestFlags(kLooping);
    if (!mChannel.IsNull() && controller->GetScene() != mpSettingsScene)
        ApplyChannelSettings();
    const PlaybackController* root = controller->GetRoot();
    float volume = controller->GetEffectiveContribution();

    if (voice) {
        if (volume > kAudibleVolume) {
            volume = 1.0f;
        } else if (!mChannel.IsNull() && !root->TestFlags(kResynchronise | kNoVoicePlayOut) &&
                   t > data->GetLength() - kVoicePlayOutTime) {
            return; // the line plays out untouched
        }
    }
    float scale = GameEngineCore::GetTimeScale();
    if (controller->GetScene() != nullptr)
        scale *= controller->GetSceneTimeScale();
    if (!controller->TestFlags(kUnscaledTime) && scale < 0.9f)
        volume = 0.0f;
    if (scale < 0.01f || volume < 0.01f || !std::isfinite(volume))
        volume = 0.0f;

    float groupVolume = 1.0f;
    if (Audio::ChannelGroup* group = SoundSystem::GetGroup(static_cast<SoundSystem::GroupId>(SoundGroupOf(controller))))
        group->getVolume(&groupVolume);
    if (volume == 0.0f || groupVolume == 0.0f) {
        Stop();
        return;
    }

    const float length = data->GetLength();
    const float lead = length < 1.0f ? std::max(0.02f, length * 0.25f * 0.95f) : 0.95f;
    if (looping || voice || std::max(length * lead, 2.0f * GameEngineCore::GetFrameTime()) > t)
        Play();
    if (mChannel.IsNull())
        return;

    float previous = 0.0f;
    mChannel.getVolume(&previous);
    mChannel.setVolume(volume);

    if (volume > kAudibleVolume && mPitch == 1.0f &&
        (controller->TestFlags(kResynchronise) || (!voice && !controller->TestFlags(kUnscaledTime)))) {
        const float p = GetPosition();
        const bool inLoopSeam = looping && p >= 0.95f * length && p <= 1.05f * length;
        if (previous >= kAudibleVolume && std::fabs(t - p) > kResyncTolerance && !inLoopSeam) {
            uint32_t target = static_cast<uint32_t>(std::clamp(t * 1000.0f, 0.0f, 4.0e9f));
            Audio::Sound* current = nullptr;
            uint32_t currentLength = 0;
            if (mChannel.getCurrentSound(&current) == Audio::eOk && current != nullptr &&
                current->getLength(&currentLength, Audio::eTimeUnitMs) == Audio::eOk && currentLength > 0 &&
                target >= currentLength)
                target = currentLength - 1;
            mChannel.setPosition(target, Audio::eTimeUnitMs);
        }
    }
    controller->ClearFlags(kResynchronise);

    float frequency = 0.0f;
    Audio::Sound* current = nullptr;
    if (mChannel.getCurrentSound(&current) == Audio::eOk && current != nullptr)
        current->getDefaults(&frequency);
    if (mpPitchValue != nullptr && mpPitchValue->GetValueType() == ::GetMetaClassDescription<float>()) {
        ComputedValue<float> record;
        mpPitchValue->ComputeValue(&record, t, 1.0f);
        const float next = mPitch + (record.mValue - mPitch) * record.mContribution + record.mAdditiveValue;
        if (std::isfinite(next))
            mPitch = next;
    }
    mChannel.setFrequency(mPitch * frequency);

    const bool run = controller->IsActive() && !controller->IsPaused() && volume >= kAudibleVolume;
    mChannel.setPaused(!run);
}

void Sound::OnControllerKilled(PlaybackController* controller) {
    Release();
    mpController = nullptr;
    if (controller != nullptr)
        controller->mKillCallbacks.Remove(SoundKillCallback(this, &Sound::OnControllerKilled));
}

Audio::Result Sound::ChannelCallback(Audio::Channel channel, Audio::ChannelCallbackType type, intptr_t data1,
                                     intptr_t) {
    std::lock_guard<std::recursive_mutex> lock(SoundSystem::GetSoundLock());
    void* user = nullptr;
    channel.getUserData(&user);
    auto* sound = static_cast<Sound*>(user);
    if (sound == nullptr || !(sound->mChannel == channel))
        return Audio::eOk;
    if (type == Audio::eChannelCallbackEnd) {
        sound->mbEnded = true;
        sound->Stop();
    } else if (type == Audio::eChannelCallbackVirtualVoice && data1 == Audio::kVirtualVoiceBecameVirtual) {
        DebugOutput::Write("A sound has become emulated!\n");
        sound->mbEmulated = true;
    }
    return Audio::eOk;
}
