#include "platform/AudioSystem.h"
#include "platform/DebugOutput.h"
#include "platform/ManualClock.h"

#include "testsupport/AudioTestFiles.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using namespace Audio;

namespace {

struct AudioCallbackRecord {
    Channel channel;
    ChannelCallbackType type;
    intptr_t data1;
    void* userData;
    bool playingInside;
    Result isPlayingInside;
};

std::mutex gAudioCallbackMutex;
std::vector<AudioCallbackRecord> gAudioCallbacks;
std::vector<SystemCallbackType> gAudioSystemCallbacks;

Result RecordChannelCallback(Channel channel, ChannelCallbackType type, intptr_t data1, intptr_t /*data2*/) {
    AudioCallbackRecord record{channel, type, data1, nullptr, false, eOk};
    channel.getUserData(&record.userData);
    record.isPlayingInside = channel.isPlaying(&record.playingInside);
    std::lock_guard<std::mutex> lock(gAudioCallbackMutex);
    gAudioCallbacks.push_back(record);
    return eOk;
}

Result RecordSystemCallback(System* /*system*/, SystemCallbackType type, intptr_t /*data1*/, intptr_t /*data2*/) {
    gAudioSystemCallbacks.push_back(type);
    return eOk;
}

std::vector<AudioCallbackRecord> AudioCallbacksOf(ChannelCallbackType type) {
    std::lock_guard<std::mutex> lock(gAudioCallbackMutex);
    std::vector<AudioCallbackRecord> found;
    for (const AudioCallbackRecord& record : gAudioCallbacks) {
        if (record.type == type) {
            found.push_back(record);
        }
    }
    return found;
}

// A ramp that visits many values, positive and negative, so a wrong scale or offset shows.
std::vector<int16_t> AudioRamp(size_t frames, int channels) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            samples.push_back(static_cast<int16_t>(((static_cast<int>(i) * 37 + c * 1000) % 20000) - 10000));
        }
    }
    return samples;
}

class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioTestFiles::Clear();
        gAudioCallbacks.clear();
        gAudioSystemCallbacks.clear();
        DebugOutput::SetCapture(&mDebug);
        ASSERT_EQ(System::Create(&mpSystem), eOk);
        ASSERT_EQ(mpSystem->setOutput(eOutputNull), eOk);
        ASSERT_EQ(mpSystem->setClock(&mClock), eOk);
        ASSERT_EQ(mpSystem->setCallback(RecordSystemCallback), eOk);
        ASSERT_EQ(mpSystem->setFileSystem(AudioTestFiles::Open, AudioTestFiles::Close, AudioTestFiles::Read,
                                          AudioTestFiles::Seek, -1),
                  eOk);
        ASSERT_EQ(mpSystem->init(24, 0), eOk);
    }

    void TearDown() override {
        if (mpSystem) {
            mpSystem->release();
        }
        DebugOutput::SetCapture(nullptr);
        EXPECT_EQ(AudioTestFiles::OpenCount(), 0) << "a file was left open";
        EXPECT_EQ(Memory_Initialize(nullptr, nullptr, nullptr), eOk) << "sample memory was not given back";
    }

    // Raw 16-bit samples served under name, created through a create-info record.
    Result CreateRaw(const std::string& name, const std::vector<int16_t>& samples, int rate, int channels,
                     uint32_t mode, Sound** sound, AudioTestFiles::Faults faults = {}) {
        AudioTestFiles::Add(name, AudioTestFiles::RawPcm16(samples), faults);
        CreateSoundExInfo info;
        info.cbsize = 112;
        info.numChannels = channels;
        info.defaultFrequency = rate;
        info.format = eFormatPcm16;
        return mpSystem->createSound(name.c_str(), mode | eModeOpenRaw, &info, sound);
    }

    void Run(int updates, uint32_t millisecondsEach) {
        for (int i = 0; i < updates; ++i) {
            mClock.Advance(millisecondsEach);
            ASSERT_EQ(mpSystem->update(), eOk);
        }
    }

    std::vector<int16_t> LastMix() {
        std::vector<int16_t> mix;
        EXPECT_EQ(mpSystem->getLastMix(&mix), eOk);
        return mix;
    }

    std::string mDebug;
    ManualClock mClock;
    System* mpSystem = nullptr;
};

TEST_F(AudioSystemTest, OneSecondSoundUnpausedEndsOnceAndItsChannelIsGone) {
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("beep.raw", std::vector<int16_t>(8000, 1000), 8000, 1, 0, &sound), eOk);
    uint32_t length = 0;
    ASSERT_EQ(sound->getLength(&length, eTimeUnitMs), eOk);
    EXPECT_EQ(length, 1000u);

    Channel channel;
    ASSERT_EQ(mpSystem->playSound(-1, sound, true, &channel), eOk);
    ASSERT_EQ(channel.setCallback(RecordChannelCallback), eOk);
    int owner = 7;
    ASSERT_EQ(channel.setUserData(&owner), eOk);

    // Paused: time passes, the channel stays at its start.
    Run(5, 100);
    uint32_t position = 99;
    ASSERT_EQ(channel.getPosition(&position, eTimeUnitMs), eOk);
    EXPECT_EQ(position, 0u);

    ASSERT_EQ(channel.setPaused(false), eOk);
    Run(9, 100);
    bool playing = false;
    ASSERT_EQ(channel.isPlaying(&playing), eOk);
    EXPECT_TRUE(playing);
    ASSERT_EQ(channel.getPosition(&position, eTimeUnitMs), eOk);
    EXPECT_NEAR(static_cast<double>(position), 900.0, 1.0);
    EXPECT_TRUE(AudioCallbacksOf(eChannelCallbackEnd).empty());

    Run(2, 100);
    const auto ends = AudioCallbacksOf(eChannelCallbackEnd);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].channel, channel);
    // Inside the callback the channel still answers, no longer playing, with its user data.
    EXPECT_EQ(ends[0].userData, &owner);
    EXPECT_EQ(ends[0].isPlayingInside, eOk);
    EXPECT_FALSE(ends[0].playingInside);
    EXPECT_EQ(channel.isPlaying(&playing), eErrInvalidHandle);

    Run(5, 100);
    EXPECT_EQ(AudioCallbacksOf(eChannelCallbackEnd).size(), 1u);
    EXPECT_EQ(sound->release(), eOk);
}

TEST_F(AudioSystemTest, GroupAndChannelVolumesScaleTheMix) {
    struct Case {
        float groupVolume;
        float channelVolume;
        float parentVolume;
        bool groupMuted;
        float expectedScale;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 1.0f, false, 0.25f}, {1.0f, 1.0f, 1.0f, false, 1.0f}, {0.5f, 1.0f, 0.5f, false, 0.25f},
        {2.0f, 0.25f, 1.0f, false, 0.5f}, {1.0f, 1.0f, 1.0f, true, 0.0f},  {0.0f, 1.0f, 1.0f, false, 0.0f},
    };
    // At the output's own rate every output frame is one source frame, exactly.
    const std::vector<int16_t> source = AudioRamp(44100, 2);
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("ramp.raw", source, System::kOutputFrequency, 2, 0, &sound), eOk);
    ChannelGroup* parent = nullptr;
    ChannelGroup* group = nullptr;
    ASSERT_EQ(mpSystem->createChannelGroup("music", &parent), eOk);
    ASSERT_EQ(mpSystem->createChannelGroup("score", &group), eOk);
    ASSERT_EQ(parent->addGroup(group), eOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.groupVolume << " channel " << c.channelVolume << " parent "
                                        << c.parentVolume << " muted " << c.groupMuted);
        ASSERT_EQ(group->setVolume(c.groupVolume), eOk);
        ASSERT_EQ(group->setMute(c.groupMuted), eOk);
        ASSERT_EQ(parent->setVolume(c.parentVolume), eOk);
        Channel channel;
        ASSERT_EQ(mpSystem->playSound(-1, sound, true, &channel), eOk);
        ASSERT_EQ(channel.setChannelGroup(group), eOk);
        ASSERT_EQ(channel.setVolume(c.channelVolume), eOk);
        ASSERT_EQ(mpSystem->update(), eOk); // starts the null output's clock where it is
        ASSERT_EQ(channel.setPaused(false), eOk);
        Run(1, 100);
        const std::vector<int16_t> mix = LastMix();
        ASSERT_EQ(mix.size(), 2u * 4410u);
        for (size_t i = 0; i < mix.size(); ++i) {
            const float expected = static_cast<float>(source[i]) * c.expectedScale;
            ASSERT_NEAR(mix[i], expected, 1.0) << "sample " << i;
        }
        // A muted channel goes on playing silently: its position moved all the same.
        uint32_t position = 0;
        ASSERT_EQ(channel.getPosition(&position, eTimeUnitPcm), eOk);
        EXPECT_EQ(position, 4410u);
        ASSERT_EQ(channel.stop(), eOk);
    }
    EXPECT_EQ(group->release(), eOk);
    EXPECT_EQ(parent->release(), eOk);
    EXPECT_EQ(sound->release(), eOk);
}

TEST_F(AudioSystemTest, PausedGroupHoldsItsChannelsAndSilencesThem) {
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("hum.raw", std::vector<int16_t>(44100, 2000), 44100, 1, 0, &sound), eOk);
    ChannelGroup* master = nullptr;
    ASSERT_EQ(mpSystem->getMasterChannelGroup(&master), eOk);
    Channel channel;
    ASSERT_EQ(mpSystem->playSound(-1, sound, false, &channel), eOk);
    ASSERT_EQ(master->setPaused(true), eOk);
    Run(3, 100);
    uint32_t position = 1;
    ASSERT_EQ(channel.getPosition(&position, eTimeUnitPcm), eOk);
    EXPECT_EQ(position, 0u);
    for (int16_t sample : LastMix()) {
        ASSERT_EQ(sample, 0);
    }
    ASSERT_EQ(master->setPaused(false), eOk);
    Run(1, 100);
    ASSERT_EQ(channel.getPosition(&position, eTimeUnitPcm), eOk);
    EXPECT_EQ(position, 4410u);
    EXPECT_EQ(LastMix().at(0), 2000);
    EXPECT_EQ(sound->release(), eOk);
}

TEST_F(AudioSystemTest, ChannelBeyondTheInitialisedCountGoesVirtualAndIsTold) {
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("loop.raw", std::vector<int16_t>(4410, 100), 44100, 1, eModeLoopNormal, &sound), eOk);
    std::vector<Channel> channels(25);
    for (size_t i = 0; i < channels.size(); ++i) {
        ASSERT_EQ(mpSystem->playSound(-1, sound, false, &channels[i]), eOk);
        ASSERT_EQ(channels[i].setCallback(RecordChannelCallback), eOk);
    }
    for (size_t i = 0; i < channels.size(); ++i) {
        bool isVirtual = false;
        ASSERT_EQ(channels[i].isVirtual(&isVirtual), eOk);
        EXPECT_EQ(isVirtual, i == 24) << "channel " << i;
    }
    Run(3, 100);
    const auto virtuals = AudioCallbacksOf(eChannelCallbackVirtualVoice);
    ASSERT_EQ(virtuals.size(), 1u);
    EXPECT_EQ(virtuals[0].channel, channels[24]);
    EXPECT_EQ(virtuals[0].data1, kVirtualVoiceBecameVirtual);
    // 24 audible channels of 100 each, the virtual one silent; looping keeps them all going.
    EXPECT_EQ(LastMix().at(0), 2400);
    int playing = 0;
    ASSERT_EQ(mpSystem->getChannelsPlaying(&playing), eOk);
    EXPECT_EQ(playing, 25);
    EXPECT_TRUE(AudioCallbacksOf(eChannelCallbackEnd).empty());
    EXPECT_EQ(sound->release(), eOk);
    ASSERT_EQ(mpSystem->getChannelsPlaying(&playing), eOk);
    EXPECT_EQ(playing, 0);
}

TEST_F(AudioSystemTest, LoopCountDecidesHowOftenASoundPlays) {
    struct Case {
        uint32_t soundMode;
        int loopCount;
        int updatesUntilEnd; // of 100 ms, for a 0.25 s sound; 0: never ends in 2 s
        bool stream;
    };
    const Case cases[] = {
        {eModeLoopNormal, 0, 3, false},  {eModeLoopNormal, 1, 5, false}, {eModeLoopNormal, 3, 10, false},
        {eModeLoopNormal, -1, 0, false}, {eModeLoopOff, -1, 3, false},   {0, 5, 3, false},
        {eModeLoopNormal, 1, 5, true},   {eModeLoopNormal, -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.soundMode << " loops " << c.loopCount << " stream "
                                        << c.stream);
        gAudioCallbacks.clear();
        Sound* sound = nullptr;
        ASSERT_EQ(
            CreateRaw("tick.raw", AudioRamp(11025, 1), 44100, 1, c.stream ? uint32_t{eModeCreateStream} : 0u, &sound),
            eOk);
        ASSERT_EQ(sound->setMode(c.soundMode), eOk);
        Channel channel;
        ASSERT_EQ(mpSystem->playSound(-1, sound, true, &channel), eOk);
        ASSERT_EQ(channel.setLoopCount(c.loopCount), eOk);
        ASSERT_EQ(channel.setCallback(RecordChannelCallback), eOk);
        ASSERT_EQ(mpSystem->update(), eOk);
        ASSERT_EQ(channel.setPaused(false), eOk);
        int endedAfter = 0;
        const std::vector<int16_t> ramp = AudioRamp(11025, 1);
        for (int update = 1; update <= 20 && endedAfter == 0; ++update) {
            Run(1, 100);
            // Every pass plays the sound from its first frame: 4410 frames per update, 11025 per pass.
            const std::vector<int16_t> mix = LastMix();
            const size_t frame = (static_cast<size_t>(update) * 4410u) % 11025u;
            if (update * 4410 < 11025 || c.updatesUntilEnd == 0) {
                ASSERT_EQ(mix.at(0), ramp[(frame + 11025u - 4410u) % 11025u]) << "update " << update;
            }
            if (!AudioCallbacksOf(eChannelCallbackEnd).empty()) {
                endedAfter = update;
            }
        }
        EXPECT_EQ(endedAfter, c.updatesUntilEnd);
        EXPECT_LE(AudioCallbacksOf(eChannelCallbackEnd).size(), 1u);
        ASSERT_EQ(sound->release(), eOk);
    }
}

TEST_F(AudioSystemTest, FrequencyAndPositionFollowTheSoundsOwnRate) {
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("voice.raw", std::vector<int16_t>(22050 * 2, 0), 22050, 1, 0, &sound), eOk);
    float frequency = 0.0f;
    ASSERT_EQ(sound->getDefaults(&frequency), eOk);
    EXPECT_EQ(frequency, 22050.0f);
    Channel channel;
    ASSERT_EQ(mpSystem->playSound(-1, sound, true, &channel), eOk);
    ASSERT_EQ(channel.setPosition(500, eTimeUnitMs), eOk);
    ASSERT_EQ(channel.setFrequency(44100.0f), eOk); // twice as fast
    ASSERT_EQ(mpSystem->update(), eOk);
    ASSERT_EQ(channel.setPaused(false), eOk);
    Run(5, 100);
    uint32_t position = 0;
    ASSERT_EQ(channel.getPosition(&position, eTimeUnitMs), eOk);
    EXPECT_NEAR(static_cast<double>(position), 1500.0, 1.0);
    EXPECT_EQ(channel.setPosition(2000, eTimeUnitMs), eErrInvalidParam) << "the end is no position";
    EXPECT_EQ(channel.setPosition(1999, eTimeUnitMs), eOk);
    EXPECT_EQ(channel.setFrequency(-1.0f), eErrInvalidParam);
    EXPECT_EQ(channel.setVolume(std::nanf("")), eErrInvalidParam);
    EXPECT_EQ(sound->release(), eOk);
}

TEST_F(AudioSystemTest, StoppedOrReleasedChannelAnswersInvalidHandleEverywhere) {
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("a.raw", std::vector<int16_t>(4410, 1), 44100, 1, 0, &sound), eOk);
    Channel stopped;
    ASSERT_EQ(mpSystem->playSound(-1, sound, false, &stopped), eOk);
    ASSERT_EQ(stopped.setCallback(RecordChannelCallback), eOk);
    ASSERT_EQ(stopped.stop(), eOk);
    Channel reused;
    ASSERT_EQ(mpSystem->playSound(-1, sound, false, &reused), eOk);
    EXPECT_FALSE(reused == stopped) << "a new channel in the same slot is another channel";
    Channel never;

    for (Channel* channel : {&stopped, &never}) {
        bool flag = false;
        float value = 0.0f;
        int count = 0;
        uint32_t position = 0;
        void* data = nullptr;
        Sound* current = nullptr;
        ChannelGroup* group = nullptr;
        ChannelReverbProperties reverb;
        EXPECT_EQ(channel->isPlaying(&flag), eErrInvalidHandle);
        EXPECT_EQ(channel->stop(), eErrInvalidHandle);
        EXPECT_EQ(channel->setPaused(true), eErrInvalidHandle);
        EXPECT_EQ(channel->getVolume(&value), eErrInvalidHandle);
        EXPECT_EQ(channel->setFrequency(100.0f), eErrInvalidHandle);
        EXPECT_EQ(channel->getLoopCount(&count), eErrInvalidHandle);
        EXPECT_EQ(channel->getPosition(&position, eTimeUnitMs), eErrInvalidHandle);
        EXPECT_EQ(channel->getUserData(&data), eErrInvalidHandle);
        EXPECT_EQ(channel->getCurrentSound(&current), eErrInvalidHandle);
        EXPECT_EQ(channel->getChannelGroup(&group), eErrInvalidHandle);
        EXPECT_EQ(channel->setReverbProperties(&reverb), eErrInvalidHandle);
    }
    Run(2, 100);
    EXPECT_TRUE(AudioCallbacksOf(eChannelCallbackEnd).empty()) << "a stop asked for is no end";

    // Releasing the sound ends its channels too.
    ASSERT_EQ(sound->release(), eOk);
    bool playing = true;
    EXPECT_EQ(reused.isPlaying(&playing), eErrInvalidHandle);
}

TEST_F(AudioSystemTest, ChannelKeepsItsReverbSendAndTheSystemItsEnvironment) {
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("r.raw", std::vector<int16_t>(100, 1), 44100, 1, 0, &sound), eOk);
    Channel channel;
    ASSERT_EQ(mpSystem->playSound(-1, sound, true, &channel), eOk);
    ChannelReverbProperties send;
    send.room = -5000;
    send.flags = 0x17;
    ASSERT_EQ(channel.setReverbProperties(&send), eOk);
    ChannelReverbProperties read;
    ASSERT_EQ(channel.getReverbProperties(&read), eOk);
    EXPECT_EQ(read.room, -5000);
    EXPECT_EQ(read.flags, 0x17u);
    ReverbProperties environment;
    environment.room = -1000;
    environment.decayTime = 1.49f;
    ASSERT_EQ(mpSystem->setReverbProperties(&environment), eOk);
    ReverbProperties back;
    ASSERT_EQ(mpSystem->getReverbProperties(&back), eOk);
    EXPECT_EQ(back.room, -1000);
    EXPECT_EQ(back.decayTime, 1.49f);
    EXPECT_EQ(mpSystem->setReverbProperties(nullptr), eErrInvalidParam);
    EXPECT_EQ(sound->release(), eOk);
}

TEST_F(AudioSystemTest, ReleasedGroupHandsItsChannelsAndChildrenToItsParent) {
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("g.raw", std::vector<int16_t>(44100, 1000), 44100, 1, 0, &sound), eOk);
    ChannelGroup* master = nullptr;
    ChannelGroup* sfx = nullptr;
    ChannelGroup* steps = nullptr;
    ASSERT_EQ(mpSystem->getMasterChannelGroup(&master), eOk);
    ASSERT_EQ(mpSystem->createChannelGroup("sfx", &sfx), eOk);
    ASSERT_EQ(mpSystem->createChannelGroup("steps", &steps), eOk);
    ASSERT_EQ(sfx->addGroup(steps), eOk);
    EXPECT_EQ(steps->addGroup(sfx), eErrInvalidParam) << "a group cannot hold its own ancestor";
    EXPECT_EQ(steps->addGroup(steps), eErrInvalidParam);
    EXPECT_EQ(sfx->addGroup(master), eErrInvalidParam);
    EXPECT_EQ(master->release(), eErrInvalidParam);
    ASSERT_EQ(sfx->setVolume(0.5f), eOk);
    ASSERT_EQ(master->setVolume(0.5f), eOk);
    Channel channel;
    ASSERT_EQ(mpSystem->playSound(-1, sound, false, &channel), eOk);
    ASSERT_EQ(channel.setChannelGroup(steps), eOk);
    Run(1, 10);
    EXPECT_EQ(LastMix().at(0), 250);
    ASSERT_EQ(sfx->release(), eOk);
    Run(1, 10);
    EXPECT_EQ(LastMix().at(0), 500) << "steps now hangs from the master group";
    ASSERT_EQ(steps->release(), eOk);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(channel.getChannelGroup(&group), eOk);
    EXPECT_EQ(group, master);
    EXPECT_EQ(sound->release(), eOk);
}

TEST_F(AudioSystemTest, CreationFailuresAnswerNonZeroAndKeepNothingOpen) {
    AudioTestFiles::Add("missing-on-open.wav", {}, AudioTestFiles::Faults{eErrFileNotFound});
    AudioTestFiles::Add("broken-open.wav", {}, AudioTestFiles::Faults{eErrFileBad});
    std::vector<uint8_t> midi = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                 0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    AudioTestFiles::Add("theme.mid", midi);
    std::vector<uint8_t> module(1084, 0);
    module[1080] = 'M';
    module[1081] = '.';
    module[1082] = 'K';
    module[1083] = '.';
    AudioTestFiles::Add("tune.mod", module);
    AudioTestFiles::Add("empty.wav", {});
    std::vector<uint8_t> wav =
        AudioTestFiles::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, std::vector<int16_t>(800, 5));
    ASSERT_FALSE(wav.empty());
    AudioTestFiles::Add("cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 30));
    AudioTestFiles::Add("unreadable.wav", wav, AudioTestFiles::Faults{eOk, false, 0, eErrFileBad});

    struct Case {
        const char* name;
        uint32_t mode;
        Result expected;
        bool namedInDebugOutput;
    };
    const Case cases[] = {
        {"nowhere.wav", 0, eErrFileNotFound, false},
        {"missing-on-open.wav", eModeCreateStream, eErrFileNotFound, false},
        {"broken-open.wav", 0, eErrFileBad, false},
        {"theme.mid", 0, eErrUnsupported, true},
        {"tune.mod", eModeCreateStream, eErrUnsupported, true},
        {"empty.wav", 0, eErrUnsupported, true},
        {"cut.wav", 0, eErrBadData, true},
        {"unreadable.wav", 0, eErrFileBad, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mDebug.clear();
        Sound* sound = reinterpret_cast<Sound*>(0x1);
        EXPECT_EQ(mpSystem->createSound(c.name, c.mode, nullptr, &sound), c.expected);
        EXPECT_EQ(sound, nullptr);
        if (c.namedInDebugOutput) {
            EXPECT_NE(mDebug.find(std::string("\"") + c.name + "\""), std::string::npos) << mDebug;
            EXPECT_EQ(std::count(mDebug.begin(), mDebug.end(), '\n'), 1) << mDebug;
        }
        EXPECT_EQ(AudioTestFiles::OpenCount(), 0);
    }

    // Raw data needs its description.
    AudioTestFiles::Add("raw.vox", AudioTestFiles::RawPcm16({1, 2, 3}));
    CreateSoundExInfo info;
    info.numChannels = 1;
    info.defaultFrequency = 8000;
    Sound* sound = nullptr;
    EXPECT_EQ(mpSystem->createSound("raw.vox", eModeOpenRaw, &info, &sound), eErrInvalidParam) << "no format";
    EXPECT_EQ(mpSystem->createSound("raw.vox", eModeOpenRaw, nullptr, &sound), eErrInvalidParam);
    info.format = eFormatPcm16;
    info.fileOffset = 7;
    EXPECT_EQ(mpSystem->createSound("raw.vox", eModeOpenRaw, &info, &sound), eErrBadData) << "offset past the end";
    EXPECT_EQ(mpSystem->createSound(nullptr, 0, nullptr, &sound), eErrInvalidParam);
    EXPECT_EQ(AudioTestFiles::OpenCount(), 0);
}

TEST_F(AudioSystemTest, ShortReadEndsAStreamCleanlyWithOneEndCallback) {
    // The record promises 0.5 s; the read callback answers eErrFileEof after 0.2 s of it.
    AudioTestFiles::Faults faults;
    faults.shortReads = true;
    faults.readableBytes = 4410 * 2 * 2;
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("speech.raw", std::vector<int16_t>(22050, 300), 44100, 1, eModeCreateStream, &sound, faults),
              eOk);
    bool isStream = false;
    ASSERT_EQ(sound->getFormat(nullptr, &isStream), eOk);
    EXPECT_TRUE(isStream);
    Channel channel;
    ASSERT_EQ(mpSystem->playSound(-1, sound, false, &channel), eOk);
    ASSERT_EQ(channel.setCallback(RecordChannelCallback), eOk);
    Run(1, 100);
    EXPECT_EQ(LastMix().at(0), 300);
    Run(2, 100);
    EXPECT_EQ(AudioCallbacksOf(eChannelCallbackEnd).size(), 1u);
    // The mix after the data ended is silence.
    const std::vector<int16_t> mix = LastMix();
    EXPECT_EQ(mix.back(), 0);
    bool playing = true;
    EXPECT_EQ(channel.isPlaying(&playing), eErrInvalidHandle);
    Run(5, 100);
    EXPECT_EQ(AudioCallbacksOf(eChannelCallbackEnd).size(), 1u);
    EXPECT_EQ(mDebug, "") << "an end of file is no failure";
    EXPECT_EQ(sound->release(), eOk);
}

TEST_F(AudioSystemTest, DecodersReadEveryFormatThroughTheFileCallbacks) {
    struct Case {
        const char* name;
        int format;
        int channels;
        double tolerance; // lossy formats only come close
        bool stream;
    };
    const Case cases[] = {
        {"pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.0, false},
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0.0, true},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1.0, false},
        {"door.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 0.0, true},
        {"rain.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 0.0, false},
        {"wind.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 1200.0, true},
        {"bird.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 1200.0, false},
    };
    // A slow sine: smooth enough for the lossy coders to keep.
    std::vector<int16_t> mono;
    for (int i = 0; i < 44100; ++i) {
        mono.push_back(static_cast<int16_t>(8000.0 * std::sin(i * 2.0 * M_PI * 220.0 / 44100.0)));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> samples;
        for (int16_t sample : mono) {
            for (int ch = 0; ch < c.channels; ++ch) {
                samples.push_back(static_cast<int16_t>(ch == 0 ? sample : -sample));
            }
        }
        std::vector<uint8_t> bytes = AudioTestFiles::Encode(c.format, c.channels, 44100, samples);
        if (bytes.empty()) {
            ADD_FAILURE() << "this libsndfile cannot write " << c.name;
            continue;
        }
        AudioTestFiles::Add(c.name, bytes);
        Sound* sound = nullptr;
        ASSERT_EQ(mpSystem->createSound(c.name, c.stream ? uint32_t{eModeCreateStream} : 0u, nullptr, &sound), eOk)
            << mDebug;
        uint32_t length = 0;
        ASSERT_EQ(sound->getLength(&length, eTimeUnitMs), eOk);
        EXPECT_NEAR(static_cast<double>(length), 1000.0, 60.0);
        Channel channel;
        ASSERT_EQ(mpSystem->playSound(-1, sound, false, &channel), eOk);
        Run(1, 500);
        const std::vector<int16_t> mix = LastMix();
        ASSERT_EQ(mix.size(), 2u * 22050u);
        // Lossy coders delay their output: compare the energy, and the exact ones sample by sample.
        double sourceEnergy = 0.0;
        double mixEnergy = 0.0;
        for (size_t i = 10000; i < 20000; ++i) {
            sourceEnergy += double(mono[i]) * mono[i];
            mixEnergy += double(mix[2 * i]) * mix[2 * i];
            if (c.tolerance < 2.0) {
                ASSERT_NEAR(mix[2 * i], mono[i], c.tolerance) << "frame " << i;
                ASSERT_NEAR(mix[2 * i + 1], c.channels == 2 ? -mono[i] : mono[i], c.tolerance + 1) << "frame " << i;
            }
        }
        EXPECT_NEAR(mixEnergy / sourceEnergy, 1.0, 0.1);
        ASSERT_EQ(sound->release(), eOk);
    }
}

TEST_F(AudioSystemTest, OggPayloadAfterAHeaderPlaysFromItsFileOffset) {
    std::vector<int16_t> samples(22050, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(6000.0 * std::sin(double(i) * 0.05));
    }
    std::vector<uint8_t> ogg = AudioTestFiles::Encode(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, samples);
    ASSERT_FALSE(ogg.empty());
    std::vector<uint8_t> file(77, 0xAB); // the header object before the payload
    file.insert(file.end(), ogg.begin(), ogg.end());
    AudioTestFiles::Add("music.aud", file);
    CreateSoundExInfo info;
    info.cbsize = 112;
    info.fileOffset = 77;
    info.suggestedSoundType = eSoundTypeOggVorbis;
    Sound* sound = nullptr;
    ASSERT_EQ(mpSystem->createSound("music.aud", eModeCreateStream | eModeSoftware | eModeLowMem, &info, &sound), eOk);
    uint32_t length = 0;
    ASSERT_EQ(sound->getLength(&length, eTimeUnitMs), eOk);
    EXPECT_EQ(length, 1000u);
    info.fileOffset = 0;
    Sound* wrong = nullptr;
    EXPECT_NE(mpSystem->createSound("music.aud", eModeCreateStream, &info, &wrong), eOk) << "the header is no sound";
    EXPECT_EQ(sound->release(), eOk);
}

TEST_F(AudioSystemTest, MemoryBudgetRefusalFailsCreationAndIsReported) {
    mpSystem->release();
    mpSystem = nullptr;
    static size_t budget = 0;
    static size_t used = 0;
    struct Pool {
        static void* Alloc(uint32_t size) {
            if (used + size > budget) {
                return nullptr;
            }
            used += size;
            auto* block = static_cast<uint32_t*>(std::malloc(size + 16));
            block[0] = size;
            return reinterpret_cast<char*>(block) + 16;
        }
        static void* Realloc(void*, uint32_t) { return nullptr; }
        static void Free(void* block) {
            char* start = static_cast<char*>(block) - 16;
            used -= *reinterpret_cast<uint32_t*>(start);
            std::free(start);
        }
    };
    budget = 100000;
    used = 0;
    ASSERT_EQ(Memory_Initialize(Pool::Alloc, Pool::Realloc, Pool::Free), eOk);
    ASSERT_EQ(System::Create(&mpSystem), eOk);
    ASSERT_EQ(mpSystem->setOutput(eOutputNull), eOk);
    ASSERT_EQ(mpSystem->setClock(&mClock), eOk);
    ASSERT_EQ(mpSystem->setCallback(RecordSystemCallback), eOk);
    ASSERT_EQ(mpSystem->setFileSystem(AudioTestFiles::Open, AudioTestFiles::Close, AudioTestFiles::Read,
                                      AudioTestFiles::Seek, -1),
              eOk);
    ASSERT_EQ(mpSystem->init(24, 0), eOk);

    int before = 0;
    ASSERT_EQ(Memory_GetStats(&before, nullptr, false), eOk);
    Sound* small = nullptr;
    ASSERT_EQ(CreateRaw("small.raw", std::vector<int16_t>(20000, 1), 8000, 1, 0, &small), eOk);
    int current = 0;
    int maximum = 0;
    ASSERT_EQ(Memory_GetStats(&current, &maximum, true), eOk);
    EXPECT_EQ(current - before, 40000);
    EXPECT_GE(maximum, current);
    EXPECT_EQ(Memory_Initialize(nullptr, nullptr, nullptr), eErrUninitialized) << "blocks are still out";

    Sound* large = nullptr;
    EXPECT_EQ(CreateRaw("large.raw", std::vector<int16_t>(40000, 1), 8000, 1, 0, &large), eErrMemory);
    EXPECT_EQ(large, nullptr);
    ASSERT_EQ(gAudioSystemCallbacks.size(), 1u);
    EXPECT_EQ(gAudioSystemCallbacks[0], eSystemCallbackMemoryAllocationFailed);

    ASSERT_EQ(small->release(), eOk);
    ASSERT_EQ(Memory_GetStats(&current, nullptr, false), eOk);
    EXPECT_EQ(current, before);
    EXPECT_EQ(used, 0u);
    mpSystem->release();
    mpSystem = nullptr;
}

TEST_F(AudioSystemTest, NullOutputMixesEveryMillisecondOfItsClockOnce) {
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("long.raw", std::vector<int16_t>(44100 * 3, 1), 44100, 1, 0, &sound), eOk);
    Channel channel;
    ASSERT_EQ(mpSystem->playSound(-1, sound, false, &channel), eOk);
    size_t total = 0;
    for (uint32_t ms : {1u, 7u, 33u, 0u, 59u, 900u}) {
        mClock.Advance(ms);
        ASSERT_EQ(mpSystem->update(), eOk);
        total += LastMix().size() / 2;
    }
    // Uneven steps add up to the exact frame count of the time since init.
    EXPECT_EQ(total, 44100u);
    uint32_t position = 0;
    ASSERT_EQ(channel.getPosition(&position, eTimeUnitPcm), eOk);
    EXPECT_EQ(position, total);
    EXPECT_EQ(sound->release(), eOk);
}

TEST(AudioSystem, WithoutFileCallbacksSoundsAreReadFromDisk) {
    TestTempFolder folder;
    const std::vector<uint8_t> wav =
        AudioTestFiles::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, std::vector<int16_t>(4410, 1234));
    ASSERT_FALSE(wav.empty());
    folder.WriteFile("knock.wav", std::string(wav.begin(), wav.end()));
    ManualClock clock;
    System* system = nullptr;
    ASSERT_EQ(System::Create(&system), eOk);
    ASSERT_EQ(system->setOutput(eOutputNull), eOk);
    ASSERT_EQ(system->setClock(&clock), eOk);
    ASSERT_EQ(system->init(24, 0), eOk);
    for (uint32_t mode : {0u, uint32_t{eModeCreateStream}}) {
        SCOPED_TRACE(mode);
        Sound* sound = nullptr;
        ASSERT_EQ(system->createSound((folder / "knock.wav").c_str(), mode, nullptr, &sound), eOk);
        Channel channel;
        ASSERT_EQ(system->playSound(-1, sound, false, &channel), eOk);
        clock.Advance(50);
        ASSERT_EQ(system->update(), eOk);
        std::vector<int16_t> mix;
        ASSERT_EQ(system->getLastMix(&mix), eOk);
        ASSERT_EQ(mix.size(), 2u * 2205u);
        EXPECT_EQ(mix[0], 1234);
        EXPECT_EQ(mix.back(), 1234);
        EXPECT_EQ(sound->release(), eOk);
    }
    Sound* missing = nullptr;
    EXPECT_EQ(system->createSound((folder / "none.wav").c_str(), 0, nullptr, &missing), eErrFileNotFound);
    EXPECT_EQ(system->release(), eOk);
}

TEST(AudioSystem, CallsBeforeInitAnswerUninitialised) {
    System* system = nullptr;
    ASSERT_EQ(System::Create(&system), eOk);
    Sound* sound = nullptr;
    ChannelGroup* group = nullptr;
    EXPECT_EQ(system->update(), eErrUninitialized);
    EXPECT_EQ(system->createSound("x.wav", 0, nullptr, &sound), eErrUninitialized);
    EXPECT_EQ(system->createChannelGroup("sfx", &group), eErrUninitialized);
    EXPECT_EQ(system->getMasterChannelGroup(&group), eErrUninitialized);
    EXPECT_EQ(system->init(0, 0), eErrInvalidParam);
    EXPECT_EQ(system->setFileSystem(AudioTestFiles::Open, nullptr, nullptr, nullptr, -1), eErrInvalidParam);
    ASSERT_EQ(system->setOutput(eOutputNull), eOk);
    ASSERT_EQ(system->init(24, 0), eOk);
    EXPECT_EQ(system->init(24, 0), eErrUninitialized) << "initialised once";
    EXPECT_EQ(system->setOutput(eOutputSdl), eErrUninitialized);
    uint32_t caps = 99;
    EXPECT_EQ(system->getDriverCaps(0, &caps), eOk);
    EXPECT_EQ(caps & eCapsHardwareEmulated, 0u);
    EXPECT_EQ(system->release(), eOk);
}

} // namespace
