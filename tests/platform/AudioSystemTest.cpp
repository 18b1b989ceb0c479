#include "platform/AudioSystem.h"
#include "platform/AudioCapture.h"
#include "platform/DebugOutput.h"
#include "platform/ManualClock.h"

#include "CapturedAudioSystem.h"
#include "testsupport/AudioTestFiles.h"
#include "testsupport/MusicTestFiles.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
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

    // A system of its own with channels real channels in place of the fixture's.
    void Reinit(int channels) {
        mpSystem->release();
        mpSystem = nullptr;
        ASSERT_EQ(System::Create(&mpSystem), eOk);
        ASSERT_EQ(mpSystem->setOutput(eOutputNull), eOk);
        ASSERT_EQ(mpSystem->setClock(&mClock), eOk);
        ASSERT_EQ(mpSystem->setFileSystem(AudioTestFiles::Open, AudioTestFiles::Close, AudioTestFiles::Read,
                                          AudioTestFiles::Seek, -1),
                  eOk);
        ASSERT_EQ(mpSystem->init(channels, 0), eOk);
    }

    // The left side of every frame mixed by updates of millisecondsEach.
    std::vector<int16_t> RunLeft(int updates, uint32_t millisecondsEach) {
        std::vector<int16_t> left;
        for (int i = 0; i < updates; ++i) {
            mClock.Advance(millisecondsEach);
            EXPECT_EQ(mpSystem->update(), eOk);
            const std::vector<int16_t> mix = LastMix();
            for (size_t f = 0; f < mix.size() / 2; ++f) {
                left.push_back(mix[2 * f]);
            }
        }
        return left;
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

// Channels that end by themselves, are stopped, or are replaced on their slot leave the system
// silent; what plays after that is weighed again: one beyond the real count goes virtual, takes
// the place a real channel leaves, and its owner hears of both.
TEST_F(AudioSystemTest, AfterASilentStretchChannelsAreWeighedAgain) {
    Reinit(2);
    Sound* shot = nullptr;
    ASSERT_EQ(CreateRaw("shot.raw", std::vector<int16_t>(441, 100), 44100, 1, 0, &shot), eOk);
    Sound* loop = nullptr;
    ASSERT_EQ(CreateRaw("loop.raw", std::vector<int16_t>(4410, 10), 44100, 1, eModeLoopNormal, &loop), eOk);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Channel ends;
        Channel stopped;
        Channel replaced;
        ASSERT_EQ(mpSystem->playSound(-1, shot, false, &ends), eOk);
        ASSERT_EQ(mpSystem->playSound(-1, loop, false, &stopped), eOk);
        ASSERT_EQ(mpSystem->playSound(2, loop, false, &replaced), eOk);
        ASSERT_EQ(mpSystem->playSound(2, shot, false, &replaced), eOk);
        Run(1, 100);
        ASSERT_EQ(stopped.stop(), eOk);
        Run(2, 100);
        int playing = -1;
        ASSERT_EQ(mpSystem->getChannelsPlaying(&playing), eOk);
        ASSERT_EQ(playing, 0);
        for (int16_t sample : LastMix())
            ASSERT_EQ(sample, 0);
    }

    gAudioCallbacks.clear();
    std::vector<Channel> channels(3);
    for (Channel& channel : channels) {
        ASSERT_EQ(mpSystem->playSound(-1, loop, false, &channel), eOk);
        ASSERT_EQ(channel.setCallback(RecordChannelCallback), eOk);
    }
    Run(1, 100);
    bool isVirtual = false;
    ASSERT_EQ(channels[2].isVirtual(&isVirtual), eOk);
    EXPECT_TRUE(isVirtual);
    EXPECT_EQ(LastMix().at(0), 20);
    ASSERT_EQ(channels[0].stop(), eOk);
    Run(1, 100);
    ASSERT_EQ(channels[2].isVirtual(&isVirtual), eOk);
    EXPECT_FALSE(isVirtual);
    EXPECT_EQ(LastMix().at(0), 20);
    const auto changes = AudioCallbacksOf(eChannelCallbackVirtualVoice);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].data1, kVirtualVoiceBecameVirtual);
    EXPECT_EQ(changes[1].data1, kVirtualVoiceBecameReal);
    EXPECT_EQ(changes[1].channel, channels[2]);
    EXPECT_EQ(shot->release(), eOk);
    EXPECT_EQ(loop->release(), eOk);
}

// The 25th channel moves on silently while 24 others play; when one of them stops it is heard
// from where it has got to, and its owner hears of both changes.
TEST_F(AudioSystemTest, VirtualChannelIsHeardFromWhereItGotWhenARealOneStops) {
    Sound* hum = nullptr;
    ASSERT_EQ(CreateRaw("hum.raw", std::vector<int16_t>(4410, 100), 44100, 1, eModeLoopNormal, &hum), eOk);
    const std::vector<int16_t> ramp = AudioRamp(44100, 1);
    Sound* speech = nullptr;
    ASSERT_EQ(CreateRaw("speech.raw", ramp, 44100, 1, 0, &speech), eOk);
    std::vector<Channel> hums(24);
    for (Channel& channel : hums) {
        ASSERT_EQ(mpSystem->playSound(-1, hum, false, &channel), eOk);
    }
    Channel late;
    ASSERT_EQ(mpSystem->playSound(-1, speech, false, &late), eOk);
    ASSERT_EQ(late.setCallback(RecordChannelCallback), eOk);
    Run(3, 100);
    bool isVirtual = false;
    ASSERT_EQ(late.isVirtual(&isVirtual), eOk);
    EXPECT_TRUE(isVirtual);
    EXPECT_EQ(LastMix().at(0), 2400);
    uint32_t position = 0;
    ASSERT_EQ(late.getPosition(&position, eTimeUnitPcm), eOk);
    EXPECT_EQ(position, 13230u) << "a virtual channel's time goes on";

    ASSERT_EQ(hums[0].stop(), eOk);
    Run(1, 100);
    ASSERT_EQ(late.isVirtual(&isVirtual), eOk);
    EXPECT_FALSE(isVirtual);
    const std::vector<int16_t> mix = LastMix();
    ASSERT_EQ(mix.size(), 2u * 4410u);
    for (size_t frame = 0; frame < 4410; ++frame) {
        ASSERT_EQ(mix[2 * frame], 2300 + ramp[13230 + frame]) << "frame " << frame;
    }
    const auto changes = AudioCallbacksOf(eChannelCallbackVirtualVoice);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].data1, kVirtualVoiceBecameVirtual);
    EXPECT_EQ(changes[1].data1, kVirtualVoiceBecameReal);
    EXPECT_EQ(changes[1].channel, late);
    EXPECT_EQ(hum->release(), eOk);
    EXPECT_EQ(speech->release(), eOk);
}

// With two real channels, which of four stay real: priority first, then loudness (channel
// volume x group volume); equals keep their places. Whatever a channel's owner was told last
// matches what it is.
TEST_F(AudioSystemTest, TheMostImportantChannelsAreTheRealOnes) {
    Reinit(2);
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("loop.raw", std::vector<int16_t>(4410, 10), 44100, 1, eModeLoopNormal, &sound), eOk);
    ChannelGroup* quiet = nullptr;
    ASSERT_EQ(mpSystem->createChannelGroup("quiet", &quiet), eOk);
    ASSERT_EQ(quiet->setVolume(0.1f), eOk);
    struct Case {
        const char* what;
        float volumes[4];
        int priorities[4];
        bool inQuietGroup[4];
        int stopped;          // stopped after the first update; -1: none
        const char* expected; // per channel: 'R' real, 'V' virtual, '-' stopped
    };
    const Case cases[] = {
        {"equals keep their places", {1, 1, 1, 1}, {128, 128, 128, 128}, {}, -1, "RRVV"},
        {"louder ones displace quieter ones", {0.2f, 1, 0.5f, 0.1f}, {128, 128, 128, 128}, {}, -1, "VRRV"},
        {"priority comes before loudness", {1, 1, 0.1f, 1}, {128, 128, 5, 128}, {}, -1, "VRRV"},
        {"the group's volume counts",
         {1, 1, 0.5f, 0.5f},
         {128, 128, 128, 128},
         {true, false, false, false},
         -1,
         "VRRV"},
        {"a stopped channel's place goes to the loudest waiting",
         {1, 1, 0.3f, 0.6f},
         {128, 128, 128, 128},
         {},
         0,
         "-RVR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gAudioCallbacks.clear();
        Channel channels[4];
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(mpSystem->playSound(-1, sound, false, &channels[i]), eOk);
            ASSERT_EQ(channels[i].setCallback(RecordChannelCallback), eOk);
            ASSERT_EQ(channels[i].setVolume(c.volumes[i]), eOk);
            ASSERT_EQ(channels[i].setPriority(c.priorities[i]), eOk);
            if (c.inQuietGroup[i]) {
                ASSERT_EQ(channels[i].setChannelGroup(quiet), eOk);
            }
        }
        Run(1, 10);
        if (c.stopped >= 0) {
            ASSERT_EQ(channels[c.stopped].stop(), eOk);
        }
        Run(1, 10);
        std::map<uint32_t, intptr_t> told;
        for (const AudioCallbackRecord& record : AudioCallbacksOf(eChannelCallbackVirtualVoice)) {
            for (int i = 0; i < 4; ++i) {
                if (record.channel == channels[i]) {
                    told[i] = record.data1;
                }
            }
        }
        std::string states;
        for (int i = 0; i < 4; ++i) {
            bool isVirtual = false;
            if (channels[i].isVirtual(&isVirtual) != eOk) {
                states += '-';
                continue;
            }
            states += isVirtual ? 'V' : 'R';
            const bool toldVirtual = told.count(i) != 0 && told[i] == kVirtualVoiceBecameVirtual;
            EXPECT_EQ(toldVirtual, isVirtual) << "channel " << i;
        }
        EXPECT_EQ(states, c.expected);
        for (Channel& channel : channels) {
            channel.stop();
        }
    }
    EXPECT_EQ(Channel().setPriority(1), eErrInvalidHandle);
    EXPECT_EQ(quiet->release(), eOk);
    EXPECT_EQ(sound->release(), eOk);
}

// A click of 30000 in an environment with a reverb: the dry click is untouched, and the tail
// that follows it falls 60 dB in the decay time. Off (room -10000) or with the channel's send
// off (-10000), nothing follows the click.
TEST_F(AudioSystemTest, ReverbGivesAClickATailThatFallsSixtyDecibelsInTheDecayTime) {
    std::vector<int16_t> click(4410, 0);
    click[0] = 30000;
    struct Case {
        const char* what;
        int room;
        int send;
        float decayTime;
        bool tail;
    };
    const Case cases[] = {
        {"environment off", -10000, 0, 1.0f, false},
        {"send off", 0, -10000, 1.0f, false},
        {"small room", 0, 0, 0.5f, true},
        {"hall", 0, 0, 2.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReverbProperties environment;
        environment.room = c.room;
        environment.decayTime = c.decayTime;
        environment.decayHFRatio = 1.0f;
        environment.reflections = -10000;
        environment.reflectionsDelay = 0.01f;
        environment.reverb = 0;
        environment.reverbDelay = 0.02f;
        environment.diffusion = 100.0f;
        environment.density = 100.0f;
        ASSERT_EQ(mpSystem->setReverbProperties(&environment), eOk);
        Sound* sound = nullptr;
        ASSERT_EQ(CreateRaw("click.raw", click, 44100, 1, 0, &sound), eOk);
        Channel channel;
        ASSERT_EQ(mpSystem->playSound(-1, sound, true, &channel), eOk);
        ChannelReverbProperties send;
        send.room = c.send;
        ASSERT_EQ(channel.setReverbProperties(&send), eOk);
        ASSERT_EQ(mpSystem->update(), eOk);
        ASSERT_EQ(channel.setPaused(false), eOk);
        const std::vector<int16_t> left = RunLeft(static_cast<int>(c.decayTime * 10) + 4, 100);
        ASSERT_EQ(left.at(0), 30000);
        // Nothing before the late reverb's delay.
        for (size_t frame = 1; frame < 1300; ++frame) {
            ASSERT_EQ(left[frame], 0) << "frame " << frame;
        }
        double tailEnergy = 0.0;
        for (size_t frame = 1300; frame < left.size(); ++frame) {
            tailEnergy += double(left[frame]) * left[frame];
        }
        if (!c.tail) {
            EXPECT_EQ(tailEnergy, 0.0);
        } else {
            // The level of 20 ms windows, fitted by a line from 0.1 s over the first 30 dB.
            constexpr size_t kWindow = 882;
            std::vector<double> times;
            std::vector<double> levels;
            for (size_t start = 4410; start + kWindow <= left.size(); start += kWindow) {
                double energy = 0.0;
                for (size_t frame = start; frame < start + kWindow; ++frame) {
                    energy += double(left[frame]) * left[frame];
                }
                const double level = 10.0 * std::log10(energy / kWindow + 1e-9);
                if (!levels.empty() && level < levels.front() - 30.0) {
                    break;
                }
                times.push_back(double(start) / 44100.0);
                levels.push_back(level);
            }
            ASSERT_GE(times.size(), 10u);
            double meanT = 0.0;
            double meanL = 0.0;
            for (size_t i = 0; i < times.size(); ++i) {
                meanT += times[i] / double(times.size());
                meanL += levels[i] / double(times.size());
            }
            double covariance = 0.0;
            double variance = 0.0;
            for (size_t i = 0; i < times.size(); ++i) {
                covariance += (times[i] - meanT) * (levels[i] - meanL);
                variance += (times[i] - meanT) * (times[i] - meanT);
            }
            const double slope = covariance / variance; // dB a second
            EXPECT_NEAR(-60.0 / slope, c.decayTime, c.decayTime * 0.15) << "slope " << slope;
        }
        EXPECT_EQ(sound->release(), eOk);
    }
}

// The channel's direct level scales what it adds itself, not what reaches the reverb.
TEST_F(AudioSystemTest, DirectLevelScalesOnlyTheDrySignal) {
    Sound* sound = nullptr;
    ASSERT_EQ(CreateRaw("d.raw", std::vector<int16_t>(44100, 10000), 44100, 1, 0, &sound), eOk);
    Channel channel;
    ASSERT_EQ(mpSystem->playSound(-1, sound, false, &channel), eOk);
    ChannelReverbProperties levels;
    levels.direct = -2000; // a tenth
    ASSERT_EQ(channel.setReverbProperties(&levels), eOk);
    Run(1, 10);
    EXPECT_EQ(LastMix().at(0), 1000);
    EXPECT_EQ(sound->release(), eOk);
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

// The mix blends each frame into the next, so at a rate other than the output's it looks one
// frame ahead: past a stream's window that must not send the decoder back to read the window
// again (a voice's codec can only go forward), nor at the loop's seam.
TEST_F(AudioSystemTest, AStreamAtAnotherRateIsReadOnceInOrderAndMixesAsTheWholeSound) {
    const std::vector<int16_t> ramp = AudioRamp(20000, 1);
    std::vector<std::vector<int16_t>> heard;
    for (uint32_t mode : {0u, uint32_t{eModeCreateStream}}) {
        Sound* sound = nullptr;
        ASSERT_EQ(CreateRaw("ramp.raw", ramp, 16000, 1, mode, &sound), eOk);
        ASSERT_EQ(sound->setMode(eModeLoopNormal), eOk);
        const uint64_t readBefore = AudioTestFiles::BytesRead();
        const int seeksBefore = AudioTestFiles::Seeks();
        Channel channel;
        ASSERT_EQ(mpSystem->playSound(-1, sound, true, &channel), eOk);
        ASSERT_EQ(channel.setLoopCount(1), eOk);
        ASSERT_EQ(mpSystem->update(), eOk);
        ASSERT_EQ(channel.setPaused(false), eOk);
        // Two passes of 1.25 s, then silence.
        heard.push_back(RunLeft(28, 100));
        if (mode == eModeCreateStream) {
            // Each pass once, and no seek but the opening's and the return to the start.
            EXPECT_EQ(AudioTestFiles::BytesRead() - readBefore, 2u * ramp.size() * sizeof(int16_t));
            EXPECT_LE(AudioTestFiles::Seeks() - seeksBefore, 2);
        }
        ASSERT_EQ(sound->release(), eOk);
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], heard[0]);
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
    const std::vector<uint8_t> note = MusicTestFiles::MidiNote(96, 96, 192);
    AudioTestFiles::Add("cut.mid", std::vector<uint8_t>(note.begin(), note.end() - 4));
    const std::string text = "Neither samples, nor notes, nor patterns: a letter about the weather.";
    AudioTestFiles::Add("tune.mod", std::vector<uint8_t>(text.begin(), text.end()));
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
        {"theme.mid", 0, eErrBadData, true}, // no events: no samples
        {"cut.mid", eModeCreateStream, eErrBadData, true},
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

// MIDI files (bare or in a RIFF wrapper) and tracker modules play whole or streamed, as
// 44100 Hz stereo, for as long as their events last: a note of 0.5 s in a file whose track
// ends at 1 s; 16 rows of a module at the default speed, 1.92 s.
TEST_F(AudioSystemTest, MidiFilesAndModulesPlayForTheirLength) {
    const std::vector<uint8_t> note = MusicTestFiles::MidiNote(96, 96, 192);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t mode;
        uint32_t milliseconds;
        uint32_t soundingMilliseconds; // from the start, the part that must not be silent
    };
    const Case cases[] = {
        {"note.mid", note, 0, 1000, 500},
        {"note-streamed.mid", note, eModeCreateStream, 1000, 500},
        {"note.rmi", MusicTestFiles::RiffMidi(note), 0, 1000, 500},
        {"tune.mod", MusicTestFiles::TrackerModule(16), 0, 1920, 1800},
        {"tune-streamed.mod", MusicTestFiles::TrackerModule(16), eModeCreateStream, 1920, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAudioCallbacks.clear();
        AudioTestFiles::Add(c.name, c.bytes);
        Sound* sound = nullptr;
        ASSERT_EQ(mpSystem->createSound(c.name, c.mode, nullptr, &sound), eOk) << mDebug;
        uint32_t length = 0;
        ASSERT_EQ(sound->getLength(&length, eTimeUnitMs), eOk);
        EXPECT_EQ(length, c.milliseconds);
        ASSERT_EQ(sound->getLength(&length, eTimeUnitPcm), eOk);
        EXPECT_EQ(length, c.milliseconds * 441u / 10u);
        int channels = 0;
        ASSERT_EQ(sound->getFormat(&channels, nullptr), eOk);
        EXPECT_EQ(channels, 2);
        float frequency = 0.0f;
        ASSERT_EQ(sound->getDefaults(&frequency), eOk);
        EXPECT_EQ(frequency, 44100.0f);

        Channel channel;
        ASSERT_EQ(mpSystem->playSound(-1, sound, false, &channel), eOk);
        ASSERT_EQ(channel.setCallback(RecordChannelCallback), eOk);
        // Up to the last 0.1 s (or less) of it.
        const int updates = static_cast<int>((c.milliseconds - 1) / 100);
        const std::vector<int16_t> left = RunLeft(updates, 100);
        EXPECT_TRUE(AudioCallbacksOf(eChannelCallbackEnd).empty()) << "ended early";
        // Every 0.1 s while it sounds carries sound.
        for (uint32_t start = 0; start + 100 <= c.soundingMilliseconds; start += 100) {
            int peak = 0;
            for (size_t frame = start * 441u / 10u; frame < (start + 100) * 441u / 10u; ++frame) {
                peak = std::max(peak, std::abs(int{left[frame]}));
            }
            EXPECT_GT(peak, 500) << "silent from " << start << " ms";
        }
        Run(2, 100);
        EXPECT_EQ(AudioCallbacksOf(eChannelCallbackEnd).size(), 1u) << "not ended at its length";
        ASSERT_EQ(sound->release(), eOk);
    }
}

// A streamed MIDI file moved back to 0.25 s after half a second sounds as the whole file does
// there: the synthesiser starts the file again and renders up to it. Its voices come out in
// step; their envelopes may differ by a few percent.
TEST_F(AudioSystemTest, StreamedMidiMovedBackSoundsAsTheWholeFileThere) {
    const std::vector<uint8_t> note = MusicTestFiles::MidiNote(96, 96, 192);
    AudioTestFiles::Add("whole.mid", note);
    AudioTestFiles::Add("streamed.mid", note);
    Sound* whole = nullptr;
    ASSERT_EQ(mpSystem->createSound("whole.mid", 0, nullptr, &whole), eOk) << mDebug;
    Sound* streamed = nullptr;
    ASSERT_EQ(mpSystem->createSound("streamed.mid", eModeCreateStream, nullptr, &streamed), eOk) << mDebug;
    Channel channel;
    ASSERT_EQ(mpSystem->playSound(-1, streamed, false, &channel), eOk);
    Run(5, 100);
    ASSERT_EQ(channel.setPosition(250, eTimeUnitMs), eOk);
    const std::vector<int16_t> moved = RunLeft(1, 100);
    ASSERT_EQ(channel.stop(), eOk);

    ASSERT_EQ(mpSystem->playSound(-1, whole, false, &channel), eOk);
    const std::vector<int16_t> reference = RunLeft(4, 100);
    ASSERT_EQ(moved.size(), 4410u);
    double difference = 0.0;
    double energy = 0.0;
    for (size_t frame = 0; frame < moved.size(); ++frame) {
        const double expected = reference[11025 + frame];
        difference += (moved[frame] - expected) * (moved[frame] - expected);
        energy += expected * expected;
    }
    ASSERT_GT(energy / 4410.0, 100.0 * 100.0) << "the note sounds there";
    EXPECT_LT(std::sqrt(difference / energy), 0.05);
    EXPECT_EQ(whole->release(), eOk);
    EXPECT_EQ(streamed->release(), eOk);
}

// Without a General MIDI sound font a MIDI file fails to open with one line that says so.
TEST_F(AudioSystemTest, WithoutASoundFontAMidiFileFailsWithOneLineSayingSo) {
    struct SearchPaths {
        SearchPaths() { AudioDecoder::SetSoundFontSearchPaths({"/nonexistent/quillfen/gm.sf2"}); }
        ~SearchPaths() { AudioDecoder::SetSoundFontSearchPaths({}); }
    } paths;
    AudioTestFiles::Add("theme.mid", MusicTestFiles::MidiNote(96, 96, 192));
    Sound* sound = nullptr;
    EXPECT_EQ(mpSystem->createSound("theme.mid", 0, nullptr, &sound), eErrUnsupported);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(mDebug, "Audio: cannot play the MIDI sound \"theme.mid\": no General MIDI sound font is installed "
                      "(looked for /nonexistent/quillfen/gm.sf2; Debian's fluid-soundfont-gm has one)\n");
    EXPECT_EQ(AudioTestFiles::OpenCount(), 0);
}

// A MIDI file whose one event lies 2^28 slow ticks in: its length is the longest a sound may
// have (2^31 frames, 13.5 hours), it streams, and loaded whole it is refused with a line.
TEST_F(AudioSystemTest, MidiFileOfDaysIsCutToTheLongestSound) {
    std::vector<uint8_t> file = MusicTestFiles::MidiHeader(0, 1, 1);
    const std::vector<uint8_t> track =
        MusicTestFiles::MidiTrack({MusicTestFiles::Tempo(0, 0xFFFFFF), {0, {0x90, 60, 100}}}, 0x0FFFFFFF);
    file.insert(file.end(), track.begin(), track.end());
    AudioTestFiles::Add("days.mid", file);
    Sound* sound = nullptr;
    ASSERT_EQ(mpSystem->createSound("days.mid", eModeCreateStream, nullptr, &sound), eOk) << mDebug;
    uint32_t frames = 0;
    ASSERT_EQ(sound->getLength(&frames, eTimeUnitPcm), eOk);
    EXPECT_EQ(frames, 0x80000000u);
    EXPECT_EQ(sound->release(), eOk);
    mDebug.clear();
    Sound* whole = nullptr;
    EXPECT_EQ(mpSystem->createSound("days.mid", 0, nullptr, &whole), eErrMemory);
    EXPECT_NE(mDebug.find("\"days.mid\" is too long to load whole"), std::string::npos) << mDebug;
    EXPECT_EQ(AudioTestFiles::OpenCount(), 0);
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

// The little-endian 16-bit value at a byte offset.
int32_t ReadLittle(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return size == 2 ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
}

TEST(AudioCaptureTest, TheCaptureHoldsWhatTheClockMixedAsAWholeWaveFileWithItsLinesBeside) {
    TestTempFolder folder;
    AudioCapture capture;
    std::string error;
    ASSERT_TRUE(capture.Open(folder / "mix.wav", System::kOutputFrequency, &error)) << error;
    ManualClock clock;
    System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreateCapturedSystem(eOutputNull, &clock, &capture, &system));
    EXPECT_EQ(system->setCapture(nullptr), eErrUninitialized) << "only before init";
    // A quarter second of 1000, then silence.
    AudioTestFiles::Add("step.raw", AudioTestFiles::RawPcm16(std::vector<int16_t>(11025, 1000)));
    CreateSoundExInfo info;
    info.numChannels = 1;
    info.defaultFrequency = 44100;
    info.format = eFormatPcm16;
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("step.raw", eModeOpenRaw, &info, &sound), eOk);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), eOk);
    capture.Mark("[ScriptOutput] the step starts\n");
    std::vector<int16_t> mixed;
    for (int frame = 0; frame < 10; ++frame) {
        clock.Advance(50);
        ASSERT_EQ(system->update(), eOk);
        std::vector<int16_t> last;
        ASSERT_EQ(system->getLastMix(&last), eOk);
        mixed.insert(mixed.end(), last.begin(), last.end());
        if (frame == 4)
            capture.Mark("[ScriptOutput] a quarter second in");
    }
    EXPECT_EQ(sound->release(), eOk);
    EXPECT_EQ(system->release(), eOk);
    EXPECT_EQ(capture.GetFrames(), 22050u);
    capture.Close();

    const std::string wav = folder.ReadFile("mix.wav");
    ASSERT_EQ(wav.size(), 44u + 22050u * 4u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(ReadLittle(wav, 4, 4), static_cast<int32_t>(wav.size() - 8));
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(ReadLittle(wav, 22, 2), 2);
    EXPECT_EQ(ReadLittle(wav, 24, 4), 44100);
    EXPECT_EQ(ReadLittle(wav, 34, 2), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(ReadLittle(wav, 40, 4), 22050 * 4);
    ASSERT_EQ(mixed.size(), 2u * 22050u);
    for (size_t i = 0; i < mixed.size(); i += 997)
        ASSERT_EQ(ReadLittle(wav, 44 + 2 * i, 2), mixed[i]) << "sample " << i;
    EXPECT_GT(ReadLittle(wav, 44 + 4 * 11000, 2), 500) << "the step is heard in its first quarter second";
    EXPECT_EQ(ReadLittle(wav, 44 + 4 * 11100, 2), 0) << "and silence after it";
    EXPECT_EQ(folder.ReadFile("mix.wav.lines"),
              "0.0000\t[ScriptOutput] the step starts\n0.2500\t[ScriptOutput] a quarter second in\n");
}

TEST(AudioCaptureTest, ACaptureThatCannotBeWrittenSaysWhyAndTakesNothing) {
    AudioCapture capture;
    std::string error;
    EXPECT_FALSE(capture.Open("/nonexistent-folder/mix.wav", System::kOutputFrequency, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(capture.IsOpen());
    const int16_t frame[2] = {1, 2};
    EXPECT_FALSE(capture.Append(frame, 1));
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
