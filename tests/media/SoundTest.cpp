#include "SoundFixture.h"

#include "media/SoundReverbPreset.h"
#include "meta/MetaClassDescription_Typed.h"
#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PlaybackFlags;

namespace {

class SoundTest : public SoundFixture {
protected:
    SoundTest() {
        AddTone("half.wav", 0.5f);
        AddTone("two.wav", 2.0f);
        AddTone("four.wav", 4.0f);
    }
    static Audio::ChannelReverbProperties ReverbOf(const Sound* sound) {
        Audio::ChannelReverbProperties reverb;
        sound->GetChannel().getReverbProperties(&reverb);
        return reverb;
    }
    static std::string GroupOf(const Sound* sound) {
        Audio::ChannelGroup* group = nullptr;
        std::string name;
        sound->GetChannel().getChannelGroup(&group);
        if (group != nullptr)
            group->getName(&name);
        return name;
    }
    static bool ChannelRuns(Audio::Channel channel) {
        bool playing = false;
        return channel.isPlaying(&playing) == Audio::eOk && playing;
    }
};

} // namespace

// A one-shot sound of 0.5 s leads by 0.5 x 0.25 x 0.95 of its length: it starts only while its
// controller's time is below max(0.059375, twice the frame's scaled step).
TEST_F(SoundTest, AOneShotSoundStartsOnlyBeforeItsLeadPoint) {
    struct Case {
        const char* file;
        float length;
        float time;
        float step;
        bool starts;
    };
    const Case cases[] = {
        {"half.wav", 0.5f, 0.059f, 0.02f, true},       {"half.wav", 0.5f, 0.06f, 0.02f, false},
        {"half.wav", 0.5f, 0.06f, 1.0f / 30.0f, true}, {"half.wav", 0.5f, 0.07f, 1.0f / 30.0f, false},
        {"two.wav", 2.0f, 1.89f, 0.02f, true},         {"two.wav", 2.0f, 1.91f, 0.02f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.time) + " step " + std::to_string(c.step));
        SetFrameStep(c.step);
        Sound* sound = SoundOn(c.file, c.length);
        sound->GetController()->SetTime(c.time);
        SoundSystem::Update();
        EXPECT_EQ(sound->IsPlaying(), c.starts);
        sound->GetController()->Kill();
    }
}

// Looping and voice sounds start wherever their controller is.
TEST_F(SoundTest, LoopingAndVoiceSoundsStartAtAnyTime) {
    for (std::uint32_t flags : {kLooping, kVoice}) {
        Sound* sound = SoundOn("half.wav", 0.5f, flags);
        sound->GetController()->SetTime(0.45f);
        SoundSystem::Update();
        EXPECT_TRUE(sound->IsPlaying()) << flags;
    }
}

TEST_F(SoundTest, TheControllersFlagsChooseGroupLoopingAndReverbSendWithoutAScene) {
    struct Case {
        std::uint32_t flags;
        const char* group;
        int loopCount;
        int room;
    };
    const Case cases[] = {
        {0, "sfx", 0, -10000},
        {kLooping, "sfx", -1, -10000},
        {kVoice, "voice", 0, 0},
        {kMusic | kLooping, "music", -1, -10000},
        {kAmbient, "ambient", 0, -10000},
        {kVoice | kMusic, "voice", 0, -10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Sound* sound = SoundOn("four.wav", 4.0f, c.flags);
        SoundSystem::Update();
        ASSERT_TRUE(sound->IsPlaying());
        EXPECT_EQ(GroupOf(sound), c.group);
        int loops = 99;
        sound->GetChannel().getLoopCount(&loops);
        EXPECT_EQ(loops, c.loopCount);
        EXPECT_EQ(ReverbOf(sound).room, c.room);
        EXPECT_EQ(ReverbOf(sound).flags, 0x17u);
        sound->GetController()->Kill();
    }
}

// In a scene, the scene agent's "Scene Audio Reverb Scale" sets the send (Room = (1 - scale) x
// -10000 millibels) and a "Scene Audio Reverb" preset of -1 turns it off.
TEST_F(SoundTest, InASceneTheReverbSendFollowsTheSceneAgentsScaleAndPreset) {
    struct Case {
        const char* scene;
        float scale; // negative: no key
        int preset;  // -2: no key
        std::uint32_t flags;
        int room;
    };
    const Case cases[] = {
        {"half", 0.5f, -2, 0, -5000}, {"quarter", 0.25f, 3, kVoice, -7500}, {"keyless", -1.0f, -2, 0, 0},
        {"off", 0.5f, -1, 0, -10000}, {"music", 0.5f, -2, kMusic, -10000},
    };
    std::vector<Handle<Scene>> scenes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Handle<PropertySet> props =
            mCache.AddCachedObject<PropertySet>(String(c.scene) + "_class.prop", new PropertySet());
        if (c.scale >= 0.0f)
            props.GetObject()->SetKeyValue<float>(Symbol("Scene Audio Reverb Scale"), c.scale, true);
        if (c.preset != -2) {
            SoundReverbPreset preset;
            preset.mPreset = c.preset;
            props.GetObject()->SetKeyValue<SoundReverbPreset>(Symbol("Scene Audio Reverb"), preset, true);
        }
        scenes.push_back(mCache.AddCachedObject<Scene>(String(c.scene) + ".scene", new Scene()));
        Scene* scene = scenes.back().GetObject();
        scene->mName = c.scene;
        scene->AddAgent(c.scene, props);
        scene->Open();
        ASSERT_TRUE(scene->GetSceneAgent());

        Sound* sound = SoundOn("four.wav", 4.0f, c.flags);
        sound->GetController()->SetScene(scene);
        SoundSystem::Update();
        ASSERT_TRUE(sound->IsPlaying());
        EXPECT_EQ(ReverbOf(sound).room, c.room);
        EXPECT_EQ(ReverbOf(sound).flags, 0x17u);
        sound->GetController()->Kill();
    }
    Scene::RemoveAll();
    scenes.clear();
}

// A scene given to the controller of a sound already playing (a script's ControllerSetScene
// after SoundPlay) reaches its channel on the next update.
TEST_F(SoundTest, ASceneGivenAfterTheChannelStartedSetsItsReverbSend) {
    Handle<PropertySet> props = mCache.AddCachedObject<PropertySet>(String("late_class.prop"), new PropertySet());
    props.GetObject()->SetKeyValue<float>(Symbol("Scene Audio Reverb Scale"), 0.5f, true);
    Handle<Scene> handle = mCache.AddCachedObject<Scene>(String("late.scene"), new Scene());
    Scene* scene = handle.GetObject();
    scene->mName = "late";
    scene->AddAgent("late", props);
    scene->Open();
    ASSERT_TRUE(scene->GetSceneAgent());

    Sound* sound = SoundOn("four.wav", 4.0f, 0);
    SoundSystem::Update();
    ASSERT_TRUE(sound->IsPlaying());
    EXPECT_EQ(ReverbOf(sound).room, -10000); // no scene: dry
    sound->GetController()->SetScene(scene);
    SoundSystem::Update();
    ASSERT_TRUE(sound->IsPlaying());
    EXPECT_EQ(ReverbOf(sound).room, -5000);
    sound->GetController()->Kill();
    Scene::RemoveAll();
}

// A game slower than 0.9 silences every sound whose controller does not run on unscaled time.
TEST_F(SoundTest, ATimeScaleOfOneHalfStopsEverySoundWithoutUnscaledTime) {
    Sound* scaled = SoundOn("four.wav", 4.0f, kLooping);
    Sound* music = SoundOn("four.wav", 4.0f, kMusic | kLooping);
    Sound* unscaled = SoundOn("four.wav", 4.0f, kLooping | kUnscaledTime);
    SoundSystem::Update();
    ASSERT_TRUE(scaled->IsPlaying() && music->IsPlaying() && unscaled->IsPlaying());
    GameEngineCore::SetTimeScale(0.5f);
    SoundSystem::Update();
    EXPECT_FALSE(scaled->IsPlaying());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(unscaled->IsPlaying());
}

TEST_F(SoundTest, VolumeFollowsTheContributionAndAVoiceIsFullWhileAudible) {
    struct Case {
        std::uint32_t flags;
        float contribution;
        float volume;
    };
    const Case cases[] = {{kLooping, 0.5f, 0.5f}, {kLooping | kVoice, 0.5f, 1.0f}, {kLooping, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        Sound* sound = SoundOn("four.wav", 4.0f, c.flags);
        sound->GetController()->SetContribution(c.contribution);
        SoundSystem::Update();
        float volume = -1.0f;
        sound->GetChannel().getVolume(&volume);
        EXPECT_EQ(volume, c.volume) << c.flags;
        sound->GetController()->Kill();
    }
}

// The latest started sound of a resource is the only one that may start again.
TEST_F(SoundTest, AfterASecondSoundStartedTheFirstWaitsUntilTheSecondStops) {
    Sound* first = SoundOn("four.wav", 4.0f, kLooping);
    SoundSystem::Update();
    ASSERT_TRUE(first->IsPlaying());
    Sound* second = SoundOn("four.wav", 4.0f, kLooping);
    SoundSystem::Update();
    ASSERT_TRUE(second->IsPlaying());
    first->Stop();
    SoundSystem::Update();
    EXPECT_FALSE(first->IsPlaying());
    // The second's stop frees the resource's latest start for the first.
    second->GetController()->Kill();
    SoundSystem::Update();
    EXPECT_TRUE(first->IsPlaying());
}

// Faded out near its end a voice line plays to its end; earlier it stops at once.
TEST_F(SoundTest, AVoiceLineFadedInItsLastMomentsPlaysOut) {
    struct Case {
        float time;
        std::uint32_t rootFlags;
        bool keepsPlaying;
    };
    const Case cases[] = {
        {1.5f, 0, true},
        {1.0f, 0, false},
        {1.5f, kResynchronise, false},
        {1.5f, Sound::kNoVoicePlayOut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Sound* sound = SoundOn("two.wav", 2.0f, kVoice);
        PlaybackController* controller = sound->GetController();
        SoundSystem::Update();
        ASSERT_TRUE(sound->IsPlaying());
        controller->SetTime(c.time);
        controller->SetFlags(c.rootFlags);
        controller->SetContribution(0.0f);
        SoundSystem::Update();
        EXPECT_EQ(sound->IsPlaying(), c.keepsPlaying);
        controller->Kill();
    }
}

// Stopped within its last 0.05 s, a voice line's channel runs on and its resource stays open
// under it; stopped earlier, the channel stops and the resource closes at once.
TEST_F(SoundTest, StoppingAVoiceLineInItsLast50MillisecondsLeavesItRunning) {
    struct Case {
        float time;
        bool channelRuns;
        bool resourceOpen;
    };
    const Case cases[] = {{1.97f, true, true}, {1.0f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Sound* sound = SoundOn("two.wav", 2.0f, kVoice);
        SoundSystem::Update();
        ASSERT_TRUE(sound->IsPlaying());
        Audio::Channel channel = sound->GetChannel();
        auto* data = static_cast<SoundData*>(sound->GetSoundDataHandle().GetObject());
        sound->GetController()->SetTime(c.time);
        sound->Stop();
        EXPECT_FALSE(sound->IsPlaying());
        EXPECT_EQ(ChannelRuns(channel), c.channelRuns);
        EXPECT_EQ(data->GetImpl() != nullptr, c.resourceOpen);
        EXPECT_EQ(data->mStreamCount, 0);
        EXPECT_EQ(data->mLatestStartIndex, -1);
        channel.stop();
        sound->GetController()->Kill();
    }
}

TEST_F(SoundTest, AVoiceLinePlaysOnceAndDoesNotRestartAfterItEnded) {
    Sound* sound = SoundOn("half.wav", 0.5f, kVoice);
    SoundSystem::Update();
    ASSERT_TRUE(sound->IsPlaying());
    // The end of the channel, as the library reports it.
    sound->mbEnded = true;
    sound->Stop();
    SoundSystem::Update();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->mStartCount, 1);
}

TEST_F(SoundTest, AChannelFarFromItsControllersTimeIsMovedUnlessExempt) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        float pitch;
        float startTime; // where the channel is
        float time;      // where the controller goes
        float position;  // where the channel is after the update
    };
    const Case cases[] = {
        {"music is moved", kMusic, 1.0f, 0.0f, 3.0f, 3.0f},
        {"within 0.65 s it stays", kMusic, 1.0f, 0.0f, 0.6f, 0.0f},
        {"unscaled time is not moved", kMusic | kUnscaledTime, 1.0f, 0.0f, 3.0f, 0.0f},
        {"a voice is not moved", kVoice, 1.0f, 0.0f, 3.0f, 0.0f},
        {"a voice asked to resynchronise is", kVoice | kResynchronise, 1.0f, 0.0f, 3.0f, 3.0f},
        {"a pitched sound is not moved", kMusic, 1.5f, 0.0f, 3.0f, 0.0f},
        {"looping in the last 5 % stays", kMusic | kLooping, 1.0f, 3.9f, 0.5f, 3.9f},
        {"looping elsewhere is moved", kMusic | kLooping, 1.0f, 1.0f, 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sound* sound = SoundOn("four.wav", 4.0f, c.flags & ~kResynchronise);
        PlaybackController* controller = sound->GetController();
        SoundSystem::Update();
        ASSERT_TRUE(sound->IsPlaying());
        sound->GetChannel().setPosition(static_cast<uint32_t>(c.startTime * 1000.0f), Audio::eTimeUnitMs);
        sound->mPitch = c.pitch;
        controller->SetFlags(c.flags & kResynchronise);
        controller->SetTime(c.time);
        SoundSystem::Update();
        EXPECT_NEAR(sound->GetPosition(), c.position, 0.001f);
        EXPECT_FALSE(controller->TestFlags(kResynchronise)) << "the update clears the request";
        float frequency = 0.0f;
        sound->GetChannel().getFrequency(&frequency);
        EXPECT_EQ(frequency, c.pitch * static_cast<float>(kRate));
        controller->Kill();
    }
}

TEST_F(SoundTest, TheChannelRunsOnlyWhileTheControllerIsActiveAndNotPaused) {
    Sound* sound = SoundOn("four.wav", 4.0f, kLooping);
    PlaybackController* controller = sound->GetController();
    SoundSystem::Update();
    EXPECT_FALSE(Paused(sound));
    controller->Pause();
    SoundSystem::Update();
    EXPECT_TRUE(Paused(sound));
    controller->Play();
    SoundSystem::Update();
    EXPECT_FALSE(Paused(sound));
    // A child follows its root's pause.
    Sound* child = SoundOn("four.wav", 4.0f, kLooping);
    child->GetController()->SetParent(controller);
    controller->Pause();
    SoundSystem::Update();
    EXPECT_TRUE(Paused(child));
    // Pausing every sound (the window lost activation) reaches the channels at once.
    controller->Play();
    SoundSystem::Update();
    SoundSystem::PauseAllSounds(true);
    EXPECT_TRUE(Paused(sound));
    SoundSystem::PauseAllSounds(false);
    EXPECT_FALSE(Paused(sound));
}

TEST_F(SoundTest, KillingTheControllerReleasesTheSoundAndTheControllerThenDeletesIt) {
    const int before = Sound::GetCount();
    Sound* sound = SoundOn("four.wav", 4.0f, kLooping);
    EXPECT_EQ(Sound::GetCount(), before + 1);
    PlaybackController* controller = sound->GetController();
    HandleObjectInfo* record = sound->GetSoundDataHandle().GetObjectInfo();
    const int locks = record->GetLockCount();
    SoundSystem::Update();
    ASSERT_TRUE(sound->IsPlaying());
    const Audio::Channel channel = sound->GetChannel();

    controller->Kill();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(ChannelRuns(channel));
    EXPECT_TRUE(sound->GetSoundDataHandle().IsEmpty());
    EXPECT_EQ(sound->GetController(), nullptr);
    EXPECT_EQ(record->GetLockCount(), locks - 1);
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 0);

    mControllers.clear();
    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(Sound::GetCount(), before);
}

// A sound removed from its controller by hand goes without leaving its kill callback behind.
TEST_F(SoundTest, ASoundDeletedBeforeItsControllerLeavesNoCallbackOnIt) {
    PlaybackController* controller = Controller(4.0f, kLooping);
    Sound* sound = new Sound();
    sound->SetController(controller);
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 1);
    delete sound;
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 0);
    controller->Kill(); // nothing to call
}

TEST_F(SoundTest, ACopyJoinsTheListWithoutTheChannelAndTakesItsOwnLock) {
    Sound* sound = SoundOn("four.wav", 4.0f, kLooping);
    SoundSystem::Update();
    HandleObjectInfo* record = sound->GetSoundDataHandle().GetObjectInfo();
    const int locks = record->GetLockCount();
    const int count = Sound::GetCount();
    {
        Sound copy(*sound);
        EXPECT_EQ(Sound::GetCount(), count + 1);
        EXPECT_FALSE(copy.IsPlaying());
        EXPECT_EQ(copy.GetController(), sound->GetController());
        EXPECT_EQ(record->GetLockCount(), locks + 1);
        EXPECT_EQ(copy.mIndex, sound->mIndex);
    }
    EXPECT_EQ(Sound::GetCount(), count);
    EXPECT_EQ(record->GetLockCount(), locks);
    EXPECT_TRUE(sound->IsPlaying());
}

// Beyond the library's 24 channels a channel goes virtual: the sound says so and the next
// update stops it.
TEST_F(SoundTest, ASoundWhoseChannelBecameVirtualIsStoppedByTheUpdate) {
    std::vector<Sound*> sounds;
    for (int i = 0; i < SoundSystem::kChannelCount + 1; ++i)
        sounds.push_back(SoundOn("four.wav", 4.0f, kLooping));
    SoundSystem::Update();
    for (Sound* sound : sounds)
        ASSERT_TRUE(sound->IsPlaying());
    SoundSystem::Update();
    EXPECT_NE(mDebug.find("A sound has become emulated!\n"), std::string::npos) << mDebug;
    int playing = 0;
    for (Sound* sound : sounds)
        playing += sound->IsPlaying() ? 1 : 0;
    EXPECT_EQ(playing, SoundSystem::kChannelCount);
}

TEST_F(SoundTest, AMissingResourceLeavesTheSoundIdleAndTheUpdateDoesNothing) {
    Sound* sound = SoundOn("nowhere.wav", 4.0f, kLooping);
    SoundSystem::Update();
    SoundSystem::Update();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->GetPosition(), 0.0f);
}

TEST_F(SoundTest, TheTypeDescriptionMakesAndCopiesSoundsOnTheList) {
    MetaClassDescription* description = GetMetaClassDescription<Sound>();
    EXPECT_STREQ(description->mpTypeInfoName, "class Sound");
    const int count = Sound::GetCount();
    void* made = description->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Sound::GetCount(), count + 1);
    description->Delete(made);
    EXPECT_EQ(Sound::GetCount(), count);
}
