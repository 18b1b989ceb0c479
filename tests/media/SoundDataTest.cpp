#include "SoundFixture.h"

#include "meta/Meta.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "testsupport/MusicTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class SoundDataTest : public SoundFixture {
protected:
    SoundData* Load(const std::string& name) {
        mHandles.emplace_back(String(name.c_str()));
        return static_cast<SoundData*>(mHandles.back().GetObject());
    }
    int Count(const ConsoleLine& wanted) const {
        int count = 0;
        for (const ConsoleLine& line : mConsole.Lines())
            count += line == wanted ? 1 : 0;
        return count;
    }
    std::vector<Handle<SoundData>> mHandles;
};

// 26 s of 44.1 kHz stereo: 4.37 MiB of samples when loaded whole.
constexpr float kBigSeconds = 26.0f;

} // namespace

// The requested name first, then its base with "vox", "aud", "wav" and "mid".
TEST_F(SoundDataTest, ARequestIsServedByTheFirstExistingNameAndItsEndingChoosesTheBackEnd) {
    struct Case {
        std::vector<std::string> files;
        std::string request;
        std::string served; // empty: no resource
        SoundDataImpl::Kind kind;
    };
    const Case cases[] = {
        {{"door.vox"}, "door.wav", "door.vox", SoundDataImpl::eKindVoice},
        {{"bell.wav", "bell.vox"}, "bell.wav", "bell.wav", SoundDataImpl::eKindLibrary},
        {{"wind.aud", "wind.vox"}, "wind.ogg", "wind.vox", SoundDataImpl::eKindVoice},
        {{"rain.aud", "rain.wav"}, "rain.mp3", "rain.aud", SoundDataImpl::eKindAudioData},
        {{"theme.mid"}, "theme.ogg", "theme.mid", SoundDataImpl::eKindLibrary},
        {{"LINE01.VOX"}, "line01.wav", "line01.vox", SoundDataImpl::eKindVoice},
        {{}, "gone.wav", "", SoundDataImpl::eKindLibrary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        for (const std::string& file : c.files)
            mData.AddFile(file, Tone(0.25f));
        EXPECT_EQ(std::string(SoundData::ResolveName(String(c.request.c_str()))).size() != 0, !c.served.empty());
        SoundData* data = Load(c.request);
        HandleObjectInfo* record = mHandles.back().GetObjectInfo();
        EXPECT_EQ(record->Locate(), !c.served.empty());
        if (c.served.empty()) {
            EXPECT_EQ(data, nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr);
        // Names match ignoring case: the resolved name is the request's spelling.
        EXPECT_TRUE(PlatformPath::SamePath(data->GetName(), String(c.served.c_str()))) << data->GetName().c_str();
        data->OpenImpl();
        ASSERT_NE(data->GetImpl(), nullptr);
        EXPECT_EQ(data->GetImpl()->GetKind(), c.kind);
        EXPECT_EQ(data->GetCacheRecord(), record);
    }
}

TEST_F(SoundDataTest, TheBackEndIsChosenByTheEndingInAnyCase) {
    struct Case {
        const char* name;
        SoundDataImpl::Kind kind;
    };
    const Case cases[] = {
        {"LINE01.VOX", SoundDataImpl::eKindVoice},    {"line01.vox", SoundDataImpl::eKindVoice},
        {"Intro.Aud", SoundDataImpl::eKindAudioData}, {"music.ogg", SoundDataImpl::eKindLibrary},
        {"box.voxel", SoundDataImpl::eKindLibrary},   {"", SoundDataImpl::eKindLibrary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundData::ChooseKind(String(c.name)), c.kind) << c.name;
}

TEST_F(SoundDataTest, VoiceAndAudioDataThatCannotBeReadOpenWithoutASound) {
    for (const std::string name : {"hello.vox", "hello.aud"}) {
        SCOPED_TRACE(name);
        mData.AddFile(name, "not a stream at all");
        SoundData* data = Load(name);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetLength(), 0.0f);
        EXPECT_EQ(data->GetLibrarySound(), nullptr);
        // Playing it does nothing and keeps trying.
        Sound* sound = Sound::Attach(Controller(2.0f), mHandles.back());
        SoundSystem::Update();
        EXPECT_FALSE(sound->IsPlaying());
    }
    EXPECT_EQ(Count({0, "", "SoundDataAudImpl::Open: Failed to create hello.aud"}), 1)
        << testing::PrintToString(mConsole.Lines());
}

TEST_F(SoundDataTest, StatisticsAddTheCountAndTheLengthsToThePropertySet) {
    AddTone("short.wav", 1.5f);
    AddTone("long.wav", 2.0f);
    PropertySet figures;
    for (const char* name : {"short.wav", "long.wav"}) {
        SoundData* data = Load(name);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(Meta::PerformOperation(data, GetMetaClassDescription<SoundData>(), nullptr, eMetaOpCollectStatistics,
                                         &figures),
                  eMetaOp_Succeed);
    }
    int count = 0;
    float length = 0.0f;
    ASSERT_TRUE(figures.GetKeyValue<int>(Symbol("Number of Sounds"), count, false));
    ASSERT_TRUE(figures.GetKeyValue<float>(Symbol("Sound Length"), length, false));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(length, 3.5f);

    float single = 0.0f;
    EXPECT_EQ(Meta::PerformOperation(Load("long.wav"), GetMetaClassDescription<SoundData>(), nullptr, eMetaOpGetLength,
                                     &single),
              eMetaOp_Succeed);
    EXPECT_EQ(single, 2.0f);
}

// A stream may be played twice at once; the third start is refused, still plays, and its stop
// does not count down what it never counted.
TEST_F(SoundDataTest, TheThirdStreamLogsOnceAndRefusedStreamsNeverDriveTheCountBelowZero) {
    AddTone("x.wav", 4.0f);
    std::vector<Sound*> sounds;
    for (int i = 0; i < 3; ++i)
        sounds.push_back(SoundOn("x.wav", 4.0f));
    SoundSystem::Update();
    SoundData* data = static_cast<SoundData*>(sounds[0]->GetSoundDataHandle().GetObject());
    for (Sound* sound : sounds)
        EXPECT_TRUE(sound->IsPlaying());
    const ConsoleLine warning{0, "", "Sound \"x.wav\" is streamed multiple times!"};
    EXPECT_EQ(Count(warning), 1);
    EXPECT_EQ(data->mStreamCount, 2);
    EXPECT_FALSE(sounds[2]->mbStreamCounted);

    for (Sound* sound : sounds)
        sound->Stop();
    EXPECT_EQ(data->mStreamCount, 0);
    // Idle again: a forced trim may close it.
    SoundData::TrimMemory(true);
    EXPECT_EQ(data->GetImpl(), nullptr);
}

// Three idle resources hold 13.1 MiB; opening a fourth first closes the least recently used
// ones until the library holds less than 12 MiB. A resource that plays is never closed.
TEST_F(SoundDataTest, OpeningOverTheThresholdClosesIdleBackEndsLeastRecentlyUsedFirst) {
    std::vector<SoundData*> data;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
        // The fourth is smaller: it fits the hole the closed one leaves in the pool.
        mData.AddFile(name, Tone(name[0] == 'd' ? kBigSeconds / 2.0f : kBigSeconds, 2, 44100));
        data.push_back(Load(name));
        ASSERT_NE(data.back(), nullptr);
        data.back()->mFlags = SoundData::kFlagLoadWhole;
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(data[i]->GetLibrarySound(), nullptr) << i;
    int current = 0;
    int peak = 0;
    Audio::Memory_GetStats(&current, &peak, false);
    ASSERT_GT(current, 13 * 1024 * 1024);

    // a is played (becoming the most recently used) and stops; b is now the oldest.
    data[0]->AddStream(nullptr);
    data[0]->ReleaseStream(nullptr);
    ASSERT_NE(data[3]->GetLibrarySound(), nullptr);
    EXPECT_NE(data[0]->GetImpl(), nullptr);
    EXPECT_EQ(data[1]->GetImpl(), nullptr);
    EXPECT_NE(data[2]->GetImpl(), nullptr);
    Audio::Memory_GetStats(&current, &peak, false);
    EXPECT_LT(current, 12 * 1024 * 1024);

    // Forced: every idle one goes, the played one stays.
    data[2]->AddStream(nullptr);
    EXPECT_GT(SoundData::TrimMemory(true), 0);
    EXPECT_EQ(data[0]->GetImpl(), nullptr);
    EXPECT_NE(data[2]->GetImpl(), nullptr);
    EXPECT_EQ(data[3]->GetImpl(), nullptr);
    data[2]->ReleaseStream(nullptr);
}

TEST_F(SoundDataTest, ACopyTakesTheBookkeepingButStartsClosed) {
    AddTone("copy.wav", 0.5f);
    SoundData* original = Load("copy.wav");
    original->OpenImpl();
    original->mFlags = SoundData::kFlagLoadWhole;
    original->mLatestStartIndex = 3;
    SoundData copy(*original);
    EXPECT_EQ(copy.GetName(), original->GetName());
    EXPECT_EQ(copy.mFlags, SoundData::kFlagLoadWhole);
    EXPECT_EQ(copy.mLatestStartIndex, 3);
    EXPECT_EQ(copy.GetCacheRecord(), original->GetCacheRecord());
    EXPECT_EQ(copy.GetImpl(), nullptr);
    EXPECT_EQ(SoundData::GetOpenCount(), 1);
}

// MIDI files and tracker modules are sound resources like the others: the library's back end
// renders them for as long as they last, and they sound through the music group.
TEST_F(SoundDataTest, MidiAndModuleResourcesPlayForTheirLength) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        float seconds;
    };
    const Case cases[] = {
        {"theme.mid", MusicTestFiles::MidiNote(96, 96, 192), 1.0f},
        {"tune.mod", MusicTestFiles::TrackerModule(16), 1.92f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mData.AddFile(c.name, std::string(c.bytes.begin(), c.bytes.end()));
        SoundData* data = Load(c.name);
        ASSERT_NE(data, nullptr);
        EXPECT_FLOAT_EQ(data->GetLength(), c.seconds) << mDebug;
        EXPECT_EQ(data->GetImpl()->GetKind(), SoundDataImpl::eKindLibrary);
        Sound* sound = Sound::Attach(Controller(c.seconds, PlaybackFlags::kMusic), mHandles.back());
        SoundSystem::Update();
        ASSERT_TRUE(sound->IsPlaying());
        mClock.Advance(300);
        SoundSystem::Update();
        std::vector<int16_t> mix;
        ASSERT_EQ(SoundSystem::GetSystem()->getLastMix(&mix), Audio::eOk);
        ASSERT_EQ(mix.size(), 2u * 13230u);
        int peak = 0;
        for (int16_t sample : mix)
            peak = std::max(peak, std::abs(int{sample}));
        EXPECT_GT(peak, 500);
        sound->GetController()->Kill();
    }
}
