#include "StartupTestPaths.h"
#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "media/Sound.h"
#include "media/SoundData.h"
#include "media/SoundSystem.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "scene/Scene.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

class SoundFrameTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }
    void TearDown() override {
        Scene::GetAudioSettings() = mSavedAudio;
        EngineCycleFixture::TearDown();
    }
    static float GroupVolume(SoundSystem::GroupId id) {
        float volume = -1.0f;
        if (Audio::ChannelGroup* group = SoundSystem::GetGroup(id))
            group->getVolume(&volume);
        return volume;
    }
    Scene::AudioSettings mSavedAudio = Scene::GetAudioSettings();
};

} // namespace

// 0.5 x 0.8 x 0.5: the player's volume, the mixing level and the scene's level.
TEST_F(SoundFrameTest, TheEngineFrameSetsTheMusicGroupFromPreferencesAndScene) {
    Start();
    ASSERT_TRUE(SoundSystem::IsInitialized());
    PropertySet* prefs = GameEngine::GetPrefs()->GetObject();
    ASSERT_NE(prefs, nullptr);
    prefs->SetKeyValue<float>(Symbol("Volume Music"), 0.5f, true);
    prefs->SetKeyValue<float>(Symbol("Audio Mix Music"), 0.8f, true);
    Scene::GetAudioSettings().mLevels[Scene::eSoundMusic] = 0.5f;
    GameEngine::Loop();
    GameEngine::Loop();
    EXPECT_FLOAT_EQ(GroupVolume(SoundSystem::eGroupMusic), 0.2f);
    EXPECT_FLOAT_EQ(GroupVolume(SoundSystem::eGroupVoice), 1.0f);

    // The player turns the music down: the frame's set pass hands the key over after the sound
    // update, so the frame after follows.
    prefs->SetKeyValue<float>(Symbol("Volume Music"), 0.25f, true);
    GameEngine::Loop();
    GameEngine::Loop();
    EXPECT_FLOAT_EQ(GroupVolume(SoundSystem::eGroupMusic), 0.1f);

    GameEngine::Shutdown();
    EXPECT_FALSE(SoundSystem::IsInitialized());
}

// Pausing the engine (the window lost activation) mutes the master group; resuming unmutes it.
TEST_F(SoundFrameTest, PausingTheEngineMutesTheMasterAndResumingUnmutesIt) {
    Start();
    GameEngine::SetPaused(true);
    EXPECT_TRUE(SoundSystem::IsMasterMuted());
    GameEngine::SetPaused(false);
    EXPECT_FALSE(SoundSystem::IsMasterMuted());
}

// The sample game's chime, found through the mounted game data, plays on a controller from the
// engine frame and lets go when the controller ends.
TEST_F(SoundFrameTest, TheSampleChimePlaysOnAControllerThroughTheEngineFrame) {
    std::ifstream in(StartupSourceDir() + "/samples/demo/demo_chime.wav", std::ios::binary);
    Write("demo_chime.wav", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    Start();
    Handle<SoundData> chime(String("demo_chime.wav"));
    ASSERT_NE(chime.GetObject(), nullptr) << mLog;
    EXPECT_FLOAT_EQ(static_cast<SoundData*>(chime.GetObject())->GetLength(), 0.3f);

    Ptr<PlaybackController> controller(new PlaybackController());
    controller->SetLength(0.3f);
    Sound* sound = Sound::Attach(controller.Get(), chime);
    ASSERT_NE(sound, nullptr);
    controller->Play();
    GameEngine::Loop();
    GameEngine::Loop();
    EXPECT_TRUE(sound->IsPlaying());

    const int sounds = Sound::GetCount();
    controller->Kill();
    controller = nullptr;
    GameEngine::Loop();
    EXPECT_EQ(Sound::GetCount(), sounds - 1) << "deleted with its controller";
}
