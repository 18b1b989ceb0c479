#include "platform/AudioCapture.h"
#include "platform/AudioSystem.h"
#include "platform/DebugOutput.h"
#include "platform/ManualClock.h"

#include "CapturedAudioSystem.h"
#include "testsupport/AudioTestFiles.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Audio;

namespace {

std::atomic<int> gSdlOutputEnds{0};

Result CountSdlOutputEnd(Channel /*channel*/, ChannelCallbackType type, intptr_t /*data1*/, intptr_t /*data2*/) {
    if (type == eChannelCallbackEnd) {
        ++gSdlOutputEnds;
    }
    return eOk;
}

System* MakeSdlOutputSystem(OutputType output, Result* initResult) {
    System* system = nullptr;
    EXPECT_EQ(System::Create(&system), eOk);
    EXPECT_EQ(system->setOutput(output), eOk);
    EXPECT_EQ(system->setFileSystem(AudioTestFiles::Open, AudioTestFiles::Close, AudioTestFiles::Read,
                                    AudioTestFiles::Seek, -1),
              eOk);
    *initResult = system->init(24, 0);
    return system;
}

// SDL's dummy driver consumes the mix on its own thread in real time, like a device.
TEST(AudioSdlOutputTest, DummyDeviceMixesOnItsThreadAndUpdateDeliversTheEnd) {
    ScopedEnvironment environment;
    environment.Set("SDL_AUDIODRIVER", "dummy");
    AudioTestFiles::Add("sdl-beep.raw", AudioTestFiles::RawPcm16(std::vector<int16_t>(2205, 500)));
    gSdlOutputEnds = 0;
    Result init = eOk;
    System* system = MakeSdlOutputSystem(eOutputSdl, &init);
    ASSERT_EQ(init, eOk);
    OutputType output = eOutputAuto;
    ASSERT_EQ(system->getOutput(&output), eOk);
    EXPECT_EQ(output, eOutputSdl);

    CreateSoundExInfo info;
    info.numChannels = 1;
    info.defaultFrequency = 44100;
    info.format = eFormatPcm16;
    Sound* sound = nullptr;
    ASSERT_EQ(system->createStream("sdl-beep.raw", eModeOpenRaw, &info, &sound), eOk);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), eOk);
    ASSERT_EQ(channel.setCallback(CountSdlOutputEnd), eOk);
    // Main-thread calls race the device's mix: they must not disturb it.
    for (int i = 0; i < 2000 && gSdlOutputEnds == 0; ++i) {
        ASSERT_EQ(system->update(), eOk);
        float volume = 0.0f;
        channel.getVolume(&volume);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(gSdlOutputEnds.load(), 1);
    bool playing = true;
    EXPECT_EQ(channel.isPlaying(&playing), eErrInvalidHandle);
    EXPECT_EQ(sound->release(), eOk);
    EXPECT_EQ(system->release(), eOk);
    EXPECT_EQ(AudioTestFiles::OpenCount(), 0);
}

// SDL's disk driver writes what the device plays to a file, at the device's own pace.
TEST(AudioSdlOutputTest, WithACaptureTheDevicePlaysWhatTheClockMixed) {
    TestTempFolder folder;
    ScopedEnvironment environment;
    environment.Set("SDL_AUDIODRIVER", "disk");
    environment.Set("SDL_DISKAUDIOFILE", folder / "device.raw");
    AudioCapture capture;
    std::string error;
    ASSERT_TRUE(capture.Open(folder / "mix.wav", System::kOutputFrequency, &error)) << error;
    ManualClock clock;
    System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreateCapturedSystem(eOutputSdl, &clock, &capture, &system));
    AudioTestFiles::Add("tone.raw", AudioTestFiles::RawPcm16(std::vector<int16_t>(22050, 800)));
    CreateSoundExInfo info;
    info.numChannels = 1;
    info.defaultFrequency = 44100;
    info.format = eFormatPcm16;
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("tone.raw", eModeOpenRaw, &info, &sound), eOk);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), eOk);
    // The clock, not the device, decides what is mixed: half a second, whenever it is played.
    for (int i = 0; i < 10; ++i) {
        clock.Advance(50);
        ASSERT_EQ(system->update(), eOk);
    }
    EXPECT_EQ(capture.GetFrames(), 22050u);
    // The device plays it out in its own time (a loaded machine may take a while).
    size_t heard = 0;
    for (int wait = 0; wait < 600 && heard < 20000; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string played = folder.ReadFile("device.raw");
        heard = 0;
        for (size_t at = 0; at + 4 <= played.size(); at += 4) {
            const int left = static_cast<int16_t>(static_cast<unsigned char>(played[at]) |
                                                  static_cast<unsigned char>(played[at + 1]) << 8);
            heard += left > 400 ? 1 : 0;
        }
    }
    EXPECT_EQ(sound->release(), eOk);
    EXPECT_EQ(system->release(), eOk);
    EXPECT_GE(heard, 20000u) << "the device played what the clock mixed";
    EXPECT_LE(heard, 22050u) << "and nothing twice";
}

TEST(AudioSdlOutputTest, WithoutADeviceAutoFallsBackToTheNullOutputAndSaysSoOnce) {
    ScopedEnvironment environment;
    environment.Set("SDL_AUDIODRIVER", "no-such-driver");
    std::string debug;
    DebugOutput::SetCapture(&debug);
    Result init = eOk;
    System* automatic = MakeSdlOutputSystem(eOutputAuto, &init);
    EXPECT_EQ(init, eOk);
    OutputType output = eOutputSdl;
    EXPECT_EQ(automatic->getOutput(&output), eOk);
    EXPECT_EQ(output, eOutputNull);
    EXPECT_EQ(automatic->update(), eOk);
    EXPECT_EQ(automatic->release(), eOk);
    const std::string autoDebug = debug;

    System* required = MakeSdlOutputSystem(eOutputSdl, &init);
    EXPECT_NE(init, eOk) << "a device asked for and missing is a failure";
    EXPECT_EQ(required->update(), eErrUninitialized);
    EXPECT_EQ(required->release(), eOk);
    DebugOutput::SetCapture(nullptr);
    EXPECT_NE(autoDebug.find("no sound device: the game plays without sound"), std::string::npos) << autoDebug;
    EXPECT_EQ(std::count(autoDebug.begin(), autoDebug.end(), '\n'), 1) << autoDebug;
}

} // namespace
