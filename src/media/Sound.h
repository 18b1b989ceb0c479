#pragma once

#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "platform/AudioSystem.h"
#include "playback/PlaybackController.h"
#include "resources/Handle.h"

#include <cstddef>
#include <cstdint>

class AnimationValueInterfaceBase;
class SoundData;

// One use of a sound resource on a playback controller: the controller is its timeline. The
// sound starts when the controller plays, follows its time, takes its volume from the
// controller's contribution, its channel group, looping and reverb send from the controller's
// flags and scene, pauses with it, and lets go when the controller is killed. It owns at most
// one library channel; Update (from SoundSystem::Update) starts, stops, re-seeks and adjusts it.
//
// Kept as object data on its controller (type "Sound"), which deletes it with its other object
// data. Every sound is on one global list until destroyed. Main thread, except Play, Stop and
// the channel callback, which take the sound lock.
//
// To play a sound on a controller (a script, a voice line, a chore lane):
//     Sound* sound = Sound::Attach(controller, handle);  // then controller->Play()
// and the next sound update starts it.
class Sound : public ListNode<Sound, 0> {
public:
    // Seconds: the end of a voice line that plays out when its controller fades.
    static constexpr float kVoicePlayOutTime = 0.65f;
    // Seconds: a voice line stopped this close to its end plays out.
    static constexpr float kVoiceStopPlayOutTime = 0.05f;
    // Seconds a channel may drift from its controller's time before it is moved.
    static constexpr float kResyncTolerance = 0.65f;
    static constexpr float kAudibleVolume = 0.0000001f;
    // A root with this bit keeps its voice lines from playing out (besides kResynchronise).
    static constexpr std::uint32_t kNoVoicePlayOut = PlaybackFlags::kSubtitleAdvanced;

    Sound();
    // Joins the global list like a new sound and takes every field but the channel; the
    // controller reference and the resource lock are taken again.
    Sound(const Sound& other);
    Sound& operator=(const Sound&) = delete;
    ~Sound();

    static void RegisterMetaClass(MetaClassDescription* description);
    // Engine-heap blocks, as the type description's New and Delete take them; null when the
    // heap gives none (nothing is constructed).
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // A new sound of the resource bound to the controller and attached to it as object data
    // under "anon%08X"; null (nothing attached) without controller or when no record could be
    // had. The controller then owns the sound.
    static Sound* Attach(PlaybackController* controller, const Handle<SoundData>& data);
    // Attach as the lines' voices ask for it (language's LanguageHooks::mpPlayVoice): whether a
    // sound was made.
    static bool PlayVoice(const Handle<SoundData>& voice, PlaybackController* controller);

    void SetSoundData(const Handle<SoundData>& data);
    void SetController(PlaybackController* controller);
    void ApplyChannelSettings();
    void Play();
    void Stop();
    void Release();
    void Update();
    // Seconds; 0 without a channel.
    float GetPosition() const;

    PlaybackController* GetController() const { return mpController.Get(); }
    const Handle<SoundData>& GetSoundDataHandle() const { return mhSoundData; }
    Audio::Channel GetChannel() const { return mChannel; }
    bool IsPlaying() const { return !mChannel.IsNull(); }
    bool IsVoice() const;
    float mPitch = 1.0f;
    int mIndex = -1;
    int mStartCount = 0;
    bool mbEmulated = false;
    bool mbEnded = false;
    // Whether this sound's running stream is counted on its sound data: only counted streams
    // are released, so a refused stream cannot drive the count below zero.
    bool mbStreamCounted = false;
    AnimationValueInterfaceBase* mpPanValue = nullptr;
    AnimationValueInterfaceBase* mpPitchValue = nullptr;

    // The global list, oldest first.
    static Sound* GetFirst();
    static Sound* GetNext(const Sound* sound);
    static int GetCount();

private:
    void OnControllerKilled(PlaybackController* controller);
    static Audio::Result ChannelCallback(Audio::Channel channel, Audio::ChannelCallbackType type, intptr_t data1,
                                         intptr_t data2);
    SoundData* GetSoundData() const;

    Ptr<PlaybackController> mpController;
    Handle<SoundData> mhSoundData;
    Audio::Channel mChannel;
    // The scene the channel's settings were taken from: only compared, never followed, so that a
    // scene given to the controller later (ControllerSetScene) reaches a channel already playing.
    const void* mpSettingsScene = nullptr;
};
META_TYPE_NAME(Sound, "class Sound");

// The resource a sound plays: its channel group's index by the controller's flags.
int SoundGroupOf(const PlaybackController* controller);
