#include "SoundFixture.h"

#include "media/SoundSystem.h"
#include "platform/AudioMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class SoundSystemTest : public SoundFixture {};

std::string GroupName(Audio::ChannelGroup* group) {
    std::string name;
    if (group != nullptr)
        group->getName(&name);
    return name;
}

float VolumeOf(Audio::ChannelGroup* group) {
    float volume = -1.0f;
    group->getVolume(&volume);
    return volume;
}

} // namespace

TEST_F(SoundSystemTest, InitializeMakesTheFourGroupsInOrderUnderTheMasterAndAnswersTrueAgain) {
    ASSERT_TRUE(SoundSystem::IsInitialized());
    const std::vector<std::string> names = {
        GroupName(SoundSystem::GetGroup(SoundSystem::eGroupVoice)),
        GroupName(SoundSystem::GetGroup(SoundSystem::eGroupMusic)),
        GroupName(SoundSystem::GetGroup(SoundSystem::eGroupAmbient)),
        GroupName(SoundSystem::GetGroup(SoundSystem::eGroupSfx)),
    };
    EXPECT_EQ(names, (std::vector<std::string>{"voice", "music", "ambient", "sfx"}));
    EXPECT_TRUE(SoundSystem::Initialize());
    EXPECT_EQ(SoundSystem::GetGroup(SoundSystem::eGroupCount), nullptr);
}

TEST_F(SoundSystemTest, GroupVolumesAreTheProductOfPlayerMixingAndSceneLevels) {
    // The preferences' layers are 1.0 without an engine; the scene layer is what the open
    // scenes' keys stored.
    Scene::AudioSettings& scene = Scene::GetAudioSettings();
    scene.mLevels[Scene::eSoundMaster] = 0.5f;
    scene.mLevels[Scene::eSoundVoice] = 0.25f;
    scene.mLevels[Scene::eSoundSFX] = 0.75f;
    scene.mLevels[Scene::eSoundMusic] = 0.0f;
    scene.mLevels[Scene::eSoundAmbient] = 1.0f;
    SoundSystem::Update();
    EXPECT_EQ(SoundSystem::GetMasterVolume(), 0.5f);
    EXPECT_EQ(VolumeOf(SoundSystem::GetGroup(SoundSystem::eGroupVoice)), 0.25f);
    EXPECT_EQ(VolumeOf(SoundSystem::GetGroup(SoundSystem::eGroupSfx)), 0.75f);
    EXPECT_EQ(VolumeOf(SoundSystem::GetGroup(SoundSystem::eGroupMusic)), 0.0f) << "a level of 0 silences its group";
    EXPECT_EQ(VolumeOf(SoundSystem::GetGroup(SoundSystem::eGroupAmbient)), 1.0f);
}

// Each case: the master mute before, the calls between updates (frame -> MuteForFrames count),
// and the mute seen after each update.
TEST_F(SoundSystemTest, MuteForFramesMutesThroughTheFramesThenRestoresTheStateFromBefore) {
    struct Case {
        const char* what;
        bool mutedBefore;
        std::vector<std::pair<int, int>> calls; // before update number -> frames
        std::vector<bool> mutedAfter;
    };
    const Case cases[] = {
        {"three frames", false, {{0, 3}}, {true, true, true, false, false}},
        {"a shorter second call changes nothing", false, {{0, 3}, {1, 2}}, {true, true, true, false, false}},
        {"a longer second call extends it", false, {{0, 3}, {1, 5}}, {true, true, true, true, true, true, false}},
        {"muted before stays muted", true, {{0, 2}}, {true, true, true, true}},
        {"zero frames ends at the next update", false, {{0, 0}}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundSystem::SetMasterMute(c.mutedBefore);
        std::vector<bool> seen;
        for (size_t update = 0; update < c.mutedAfter.size(); ++update) {
            for (const auto& [before, frames] : c.calls) {
                if (before == static_cast<int>(update))
                    SoundSystem::MuteForFrames(frames);
            }
            SoundSystem::Update();
            seen.push_back(SoundSystem::IsMasterMuted());
        }
        EXPECT_EQ(seen, c.mutedAfter);
    }
    SoundSystem::SetMasterMute(false);
}

TEST_F(SoundSystemTest, SetMasterMuteEndsATemporaryMute) {
    SoundSystem::MuteForFrames(5);
    SoundSystem::SetMasterMute(false);
    EXPECT_FALSE(SoundSystem::IsMasterMuted());
    SoundSystem::Update();
    EXPECT_FALSE(SoundSystem::IsMasterMuted());
    // A new temporary mute starts from the state now, not from a stale saved one.
    SoundSystem::SetMasterMute(true);
    SoundSystem::MuteForFrames(1);
    SoundSystem::Update();
    SoundSystem::Update();
    EXPECT_TRUE(SoundSystem::IsMasterMuted());
    SoundSystem::SetMasterMute(false);
}

TEST_F(SoundSystemTest, TheReverbTableHoldsTheTwentySevenPresetsAndTheSceneChoosesTheRow) {
    const std::vector<std::string> expected = {"Off",
                                               "Generic",
                                               "Padded Cell",
                                               "Room",
                                               "Bathroom",
                                               "Living Room",
                                               "Stone Room",
                                               "Auditorium",
                                               "Concert Hall",
                                               "Cave",
                                               "Arena",
                                               "Hangar",
                                               "Carpeted Hallway",
                                               "Hallway",
                                               "Stone Corridor",
                                               "Alley",
                                               "Forest",
                                               "City",
                                               "Mountains",
                                               "Quarry",
                                               "Plain",
                                               "Parking Lot",
                                               "Sewer Pipe",
                                               "Underwater",
                                               "Drugged",
                                               "Dizzy",
                                               "Psychotic"};
    std::vector<std::string> names;
    for (int i = 0; i < SoundSystem::kReverbPresetCount; ++i)
        names.push_back(SoundSystem::GetReverbPresetName(i));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(SoundSystem::GetReverbPresetName(-1), nullptr);
    EXPECT_EQ(SoundSystem::GetReverbPresetName(27), nullptr);

    for (int preset : {9, 0, 26}) {
        Scene::GetAudioSettings().mReverbPreset = preset;
        SoundSystem::Update();
        Audio::ReverbProperties applied;
        SoundSystem::GetSystem()->getReverbProperties(&applied);
        EXPECT_EQ(applied.environment, SoundSystem::GetReverbPreset(preset)->environment) << preset;
        EXPECT_EQ(applied.room, SoundSystem::GetReverbPreset(preset)->room) << preset;
    }
    // A row beyond the table (a hostile scene value) leaves the last one applied.
    Scene::GetAudioSettings().mReverbPreset = 400;
    SoundSystem::Update();
    Audio::ReverbProperties applied;
    SoundSystem::GetSystem()->getReverbProperties(&applied);
    EXPECT_EQ(applied.environment, SoundSystem::GetReverbPreset(26)->environment);
}

TEST_F(SoundSystemTest, ErrorStringFormatsTheResultIntoItsOwnText) {
    const std::string first = SoundSystem::ErrorString(36);
    const std::string second = SoundSystem::ErrorString(-1);
    EXPECT_EQ(first, "FMOD_ERR(0x00000024)");
    EXPECT_EQ(second, "FMOD_ERR(0xFFFFFFFF)");
}

TEST_F(SoundSystemTest, WithoutASystemTheGettersAnswerTheirDefaultsAndNothingFails) {
    SoundSystem::Shutdown();
    SoundSystem::Shutdown();
    EXPECT_FALSE(SoundSystem::IsInitialized());
    EXPECT_EQ(SoundSystem::GetMasterVolume(), 1.0f);
    EXPECT_FALSE(SoundSystem::IsMasterMuted());
    EXPECT_FALSE(SoundSystem::IsMasterPaused());
    SoundSystem::SetMasterVolume(0.5f);
    SoundSystem::SetMasterPaused(true);
    SoundSystem::MuteForFrames(2);
    SoundSystem::PauseAllSounds(true);
    SoundSystem::Update();
    EXPECT_EQ(SoundSystem::GetGroup(SoundSystem::eGroupVoice), nullptr);
    // A restart sets it up again.
    EXPECT_TRUE(SoundSystem::Initialize());
    EXPECT_TRUE(SoundSystem::IsInitialized());
    EXPECT_FALSE(SoundSystem::IsMasterMuted());
}

TEST_F(SoundSystemTest, MasterVolumeAndPauseAreWrittenAndReadBack) {
    SoundSystem::SetMasterVolume(0.25f);
    EXPECT_EQ(SoundSystem::GetMasterVolume(), 0.25f);
    SoundSystem::SetMasterPaused(true);
    EXPECT_TRUE(SoundSystem::IsMasterPaused());
    SoundSystem::SetMasterPaused(false);
    EXPECT_FALSE(SoundSystem::IsMasterPaused());
}

// The library's memory comes from the 15 MiB pool: a sound that does not fit fails to load,
// says so on the debug output, and the next update closes every idle sound.
TEST_F(SoundSystemTest, AFailedLibraryAllocationReportsAndMakesTheNextUpdateCloseIdleSounds) {
    AddTone("small.wav", 0.5f);
    mData.AddFile("huge.wav", Tone(100.0f, 2, 44100)); // 17.6 MB of samples
    Handle<SoundData> small(String("small.wav"));
    small.GetObject()->mFlags = SoundData::kFlagLoadWhole;
    ASSERT_GT(small.GetObject()->GetLength(), 0.0f);
    EXPECT_EQ(SoundData::GetOpenCount(), 1);

    Handle<SoundData> huge(String("huge.wav"));
    huge.GetObject()->mFlags = SoundData::kFlagLoadWhole;
    EXPECT_EQ(huge.GetObject()->GetLength(), 0.0f);
    EXPECT_NE(mDebug.find("FMOD has run out of memory!\n"), std::string::npos) << mDebug;
    EXPECT_EQ(SoundData::GetOpenCount(), 1);

    SoundSystem::Update();
    EXPECT_EQ(SoundData::GetOpenCount(), 0);
    EXPECT_EQ(small.GetObject()->GetImpl(), nullptr);
    // The flag was consumed: reopened, the next update leaves it open (under the threshold).
    ASSERT_GT(small.GetObject()->GetLength(), 0.0f);
    SoundSystem::Update();
    EXPECT_EQ(SoundData::GetOpenCount(), 1);
}

// The scene's reverb preset is heard: a spoken click in a "Cave" rings on after the click's
// 0.2 s, for more than a second; with "Off" nothing follows the click. The voice's send is on
// without a scene, so only the preset decides.
TEST_F(SoundSystemTest, TheScenesReverbPresetRingsOnAfterASoundAndOffLeavesSilence) {
    std::vector<int16_t> click(8820, 0);
    click[0] = 30000;
    const std::vector<uint8_t> bytes = AudioTestFiles::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, click);
    mData.AddFile("click.wav", std::string(bytes.begin(), bytes.end()));
    for (int preset : {9, 0}) {
        SCOPED_TRACE(SoundSystem::GetReverbPresetName(preset));
        Scene::GetAudioSettings().mReverbPreset = preset;
        Sound* sound = SoundOn("click.wav", 0.2f, PlaybackFlags::kVoice);
        SoundSystem::Update();
        ASSERT_TRUE(sound->IsPlaying());
        std::vector<int16_t> left;
        for (int frame = 0; frame < 45; ++frame) {
            mClock.Advance(33);
            SoundSystem::Update();
            std::vector<int16_t> mix;
            ASSERT_EQ(SoundSystem::GetSystem()->getLastMix(&mix), Audio::eOk);
            for (size_t i = 0; i < mix.size(); i += 2)
                left.push_back(mix[i]);
        }
        ASSERT_GT(left.size(), 44100u);
        EXPECT_EQ(left[0], 30000) << "the click itself is as it was";
        // The tail's loudest sample in each 0.1 s after the click.
        std::vector<int> peaks;
        for (size_t start = 8820; start + 4410 <= 44100; start += 4410) {
            int peak = 0;
            for (size_t i = start; i < start + 4410; ++i)
                peak = std::max(peak, std::abs(int{left[i]}));
            peaks.push_back(peak);
        }
        if (preset == 0) {
            EXPECT_EQ(*std::max_element(peaks.begin(), peaks.end()), 0);
        } else {
            for (size_t i = 0; i < peaks.size(); ++i)
                EXPECT_GT(peaks[i], 20) << "silent from " << 0.2 + 0.1 * double(i) << " s";
            EXPECT_LT(peaks.back(), peaks.front()) << "a tail fades";
        }
        sound->GetController()->Kill();
        SoundSystem::Update();
    }
}
