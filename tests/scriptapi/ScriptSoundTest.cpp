// The sound family and the audio and voice family called from scripts: sounds played by name on
// controllers of their own (found under the name as asked for, the file under another ending),
// volumes and fade-ins, the voice group, pitch, waiting, and voice lengths.
#include "ControllerTestCalls.h"
#include "ScriptFunctionFixture.h"

#include "media/MediaHooks.h"
#include "media/Sound.h"
#include "media/SoundSystem.h"
#include "media/VoiceData.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "scene/SceneHooks.h"
#include "scriptapi/ScriptApiHooks.h"
#include "testsupport/AudioTestFiles.h"
#include "testsupport/VoiceTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A tone of the given length as a mono 16-bit WAV file.
std::string Tone(float seconds) {
    constexpr int kRate = 8000;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::lround(seconds * kRate)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
    const std::vector<std::uint8_t> bytes = AudioTestFiles::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, samples);
    return std::string(bytes.begin(), bytes.end());
}

// The sound system on its null output; the files "step.wav" (2 s), "music/theme.wav" (1 s) and
// the voice "line.vox" (1.5 s).
class ScriptSoundTest : public ScriptFunctionFixture {
protected:
    using Values = std::vector<std::string>;

    ScriptSoundTest() {
        RegisterPlaybackTypes();
        RegisterSceneTypes();
        RegisterMediaTypes();
        InstallScriptApiHooks();
        SoundSystem::SetOutput(Audio::eOutputNull);
        SoundSystem::Initialize();
        AddFile("step.wav", Tone(2.0f));
        AddFile("music/theme.wav", Tone(1.0f));
        VoiceTestFiles::Voice voice;
        voice.mLength = 1.5f;
        AddFile("line.vox", VoiceTestFiles::VoxFile(voice));
        ScriptManager::Shutdown();
        Init();
        ControllerTestCalls::Install(ScriptManager::GetState());
        mpConsole->Clear();
    }
    ~ScriptSoundTest() override {
        ScriptManager::Shutdown();
        ControllerTestCalls::ReleaseAll();
        SoundSystem::Shutdown();
        mpApplication->mpObjCache->FlushCache();
    }

    static void Frame(float step) {
        PlaybackController::UpdateAll(step, step);
        ScriptManager::Update(step);
    }

    // The sound the global of that name's controller holds; null when none.
    static Sound* SoundOf(const char* global) {
        lua_State* L = ScriptManager::GetState();
        lua_getglobal(L, global);
        Ptr<PlaybackController> controller = ScriptApi::ToController(L, -1);
        lua_pop(L, 1);
        for (Sound* sound = Sound::GetFirst(); sound != nullptr; sound = Sound::GetNext(sound))
            if (controller != nullptr && sound->GetController() == controller.Get())
                return sound;
        return nullptr;
    }
};

TEST_F(ScriptSoundTest, EveryFunctionOfTheTwoFamiliesIsAGlobalOfANewState) {
    static const char* const kNames[] = {
        "SoundPlay",        "SoundPlayNoReturn", "SoundPlayAndWait", "SoundSetPitch",  "AudioPlay",
        "AudioPlayAndWait", "VoicePlay",         "VoicePlayAndWait", "GetVoiceLength",
    };
    ScriptManager::Shutdown();
    Init();
    for (const char* name : kNames)
        EXPECT_EQ(Returns(std::string("return type(") + name + ")"), (Values{"\"function\""})) << name;
}

TEST_F(ScriptSoundTest, ANameIsAskedForWithTheFormsEndingAndFoundUnderAnother) {
    ExpectCasesUpToLevel(
        {
            {"c = SoundPlay('step.wav') return ControllerIsPlaying(c), ControllerGetLength(c), "
             "rawequal(ControllerFind('step.dsp'), nil), rawequal(ControllerFind('step.wav'), nil)",
             {"true", "2", "false", "true"},
             {}},
            {"c = AudioPlay('music/theme') return ControllerIsPlaying(c), ControllerGetLength(c), "
             "rawequal(ControllerFind('music/theme.aud'), nil)",
             {"true", "1", "false"},
             {}},
            {"c = VoicePlay('step') return ControllerIsPlaying(c), rawequal(ControllerFind('step.vox'), nil)",
             {"true", "false"},
             {}},
        },
        1);
    // The sound is the controller's and starts with the next sound update.
    Returns("s = SoundPlay('step.wav')");
    ASSERT_NE(SoundOf("s"), nullptr);
    EXPECT_EQ(SoundOf("s")->GetSoundDataHandle().GetObjectName(), "step.dsp");
    SoundSystem::Update();
    EXPECT_TRUE(SoundOf("s")->IsPlaying());
}

TEST_F(ScriptSoundTest, VolumeFadeInAndTheVoiceSwitchAreReadByPosition) {
    ExpectCasesUpToLevel(
        {
            {"c = SoundPlay('step', 0.5) return ControllerGetContribution(c)", {"0.5"}, {}},
            {"c = SoundPlay('step', 0.5, 2) local at0 = ControllerGetContribution(c) return at0", {"0"}, {}},
            // A negative fade-in plays at the volume at once.
            {"c = AudioPlay('step', 0.5, -1) return ControllerIsPlaying(c), ControllerGetContribution(c)",
             {"true", "0.5"},
             {}},
            {"c = VoicePlay('step', 1, true) return HasFlag(c, 0x2000)", {"true"}, {}},
            {"c = VoicePlay('step', 1, false) return HasFlag(c, 0x2000)", {"false"}, {}},
            {"c = VoicePlay('step') return HasFlag(c, 0x2000), ControllerGetContribution(c)", {"false", "1"}, {}},
            // Argument 3 of the voice forms is the switch, never a fade-in.
            {"c = VoicePlay('step', 0.25, 2) return HasFlag(c, 0x2000), ControllerGetContribution(c)",
             {"true", "0.25"},
             {}},
        },
        1);
    Returns("f = SoundPlay('step', 0.5, 2)");
    Frame(0.0f);
    Frame(1.0f);
    EXPECT_EQ(Returns("return ControllerGetContribution(f)"), (Values{"0.25"}));

    Returns("v = VoicePlay('step', 1, true) n = VoicePlay('step')");
    EXPECT_EQ(SoundGroupOf(SoundOf("v")->GetController()), SoundSystem::eGroupVoice);
    EXPECT_NE(SoundGroupOf(SoundOf("n")->GetController()), SoundSystem::eGroupVoice);
}

TEST_F(ScriptSoundTest, PitchReachesOnlyTheSoundsOfTheSoundForms) {
    Returns("s = SoundPlay('step') a = AudioPlay('step') v = VoicePlay('step') "
            "SoundSetPitch(s, 2) SoundSetPitch(a, 2) SoundSetPitch(v, 2) SoundSetPitch(nil, 3)");
    EXPECT_EQ(SoundOf("s")->mPitch, 2.0f);
    EXPECT_EQ(SoundOf("a")->mPitch, 1.0f);
    EXPECT_EQ(SoundOf("v")->mPitch, 1.0f);
    EXPECT_EQ(LinesUpToLevel(1), std::vector<ConsoleLine>{});
}

TEST_F(ScriptSoundTest, ASoundThatCannotBeHadGivesNilOrNothingAndNoLine) {
    ExpectCasesUpToLevel(
        {
            {"return SoundPlay('missing'), AudioPlay('missing'), VoicePlay('missing'), SoundPlay(), VoicePlay(nil)",
             {"nil", "nil", "nil", "nil", "nil"},
             {}},
            {"return select('#', SoundPlayNoReturn('missing')), select('#', SoundPlayNoReturn('step'))",
             {"0", "0"},
             {}},
            {"return select('#', SoundPlayAndWait('missing')), select('#', AudioPlayAndWait('missing')), "
             "select('#', VoicePlayAndWait('missing'))",
             {"0", "0", "0"},
             {}},
            {"return GetVoiceLength('missing'), GetVoiceLength(), GetVoiceLength('line.vox')", {"0", "0", "1.5"}, {}},
        },
        1);
    EXPECT_EQ(Returns("return ControllerIsPlaying(ControllerFind('step.dsp'))"), (Values{"true"}));
}

TEST_F(ScriptSoundTest, TheWaitingFormsWaitForTheControllerAndAMissingSoundNot) {
    EXPECT_EQ(Returns("ThreadStart(function() SoundPlayAndWait('missing') missing = true end) "
                      "ThreadStart(function() SoundPlayAndWait('step') sound = true end) "
                      "ThreadStart(function() AudioPlayAndWait('music/theme') audio = true end) "
                      "ThreadStart(function() VoicePlayAndWait('step', 1, true) voice = true end) "
                      "return missing, sound, audio, voice, HasFlag(ControllerFind('step.vox'), 0x2000)"),
              (Values{"true", "nil", "nil", "nil", "true"}));
    Frame(0.0f);
    Frame(1.5f);
    Frame(0.0f);
    EXPECT_EQ(Returns("return sound, audio, voice"), (Values{"nil", "true", "nil"}));
    Frame(1.5f);
    Frame(0.0f);
    EXPECT_EQ(Returns("return sound, audio, voice"), (Values{"true", "true", "true"}));
    // Outside a thread nothing waits.
    EXPECT_EQ(Returns("SoundPlayAndWait('step') return 'on'"), (Values{"\"on\""}));
}

} // namespace
