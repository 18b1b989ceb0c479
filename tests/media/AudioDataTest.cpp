#include "SoundFixture.h"

#include "media/AudioData.h"

#include "media/SoundData.h"
#include "meta/MetaHooks.h"
#include "platform/PlatformDisk.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/Handle.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/HandleArrayChecks.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/TestTempFolder.h"
#include "testsupport/VoiceTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string LE16(std::uint16_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8)};
}

// A header of a 2.5 s stereo 16-bit 44.1 kHz Ogg Vorbis stream.
AudioData MakeHeader() {
    AudioData data;
    data.mFilename = "line_042.wav";
    data.mLength = 2.5f;
    data.mFormat.mFormatTag = 0x6750;
    data.mFormat.mChannels = 2;
    data.mFormat.mSamplesPerSec = 44100;
    data.mFormat.mAvgBytesPerSec = 176400;
    data.mFormat.mBlockAlign = 4;
    data.mFormat.mBitsPerSample = 16;
    return data;
}

// Its stored form: the members, the format fields in their stored order, two zero words.
const std::string kHeaderBody = Block(Text("line_042.wav")) + F32(2.5f) + LE16(2) + LE16(16) + LE32(44100) +
                                LE32(176400) + LE16(4) + LE16(0x6750) + LE32(0) + LE32(0);

std::vector<StreamClass> HeaderClasses() {
    return {CurrentClass(GetMetaClassDescription<AudioData>())};
}

} // namespace

TEST(AudioData, DescriptionNameHashMembersAndOperations) {
    MetaClassDescription* d = GetMetaClassDescription<AudioData>();
    EXPECT_STREQ(d->mpTypeInfoName, "class AudioData");
    EXPECT_EQ(d->mHash, Symbol("AudioData").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
    EXPECT_EQ(d->mpExt, nullptr); // "aud" files are sounds
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mFilename", "String", 0}, {"mLength", "float", 0}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{20, 29}));
    EXPECT_EQ(d->mpTypedEntries->mpCastToConcreteObject, nullptr);
}

TEST(AudioData, TheTypesCopyCopiesEveryField) {
    AudioData source = MakeHeader();
    source.mFormat.mExtraSize = 18;
    source.mStreamFileName = "data/line_042.aud";
    source.mPayloadOffset = 77;
    source.mPayloadSize = 1000;
    MetaClassDescription* d = GetMetaClassDescription<AudioData>();
    alignas(AudioData) unsigned char memory[sizeof(AudioData)];
    d->CopyConstruct(memory, &source);
    auto* copy = reinterpret_cast<AudioData*>(memory);
    EXPECT_EQ(copy->mFilename, source.mFilename);
    EXPECT_EQ(copy->mLength, source.mLength);
    EXPECT_EQ(copy->mFormat, source.mFormat);
    EXPECT_EQ(copy->mStreamFileName, source.mStreamFileName);
    EXPECT_EQ(copy->mPayloadOffset, 77);
    EXPECT_EQ(copy->mPayloadSize, 1000);
    d->Destroy(copy);
}

TEST(AudioData, IsStoredAsItsMembersTheFormatAndTwoZeroWords) {
    ObjectStreams streams;
    AudioData data = MakeHeader();
    data.mFormat.mExtraSize = 18;
    const ObjectStreams::Written written = streams.Write(data);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, kHeaderBody);
}

TEST(AudioData, ReadingGivesExtraSizeEighteenDropsTheTrailingWordsAndFindsThePayload) {
    ObjectStreams streams;
    const std::string payload = "OggS-and-the-rest";
    // Trailing words that are not zero are read and dropped.
    std::string body = kHeaderBody;
    body.replace(body.size() - 8, 8, LE32(0xAAAAAAAA) + LE32(0x55555555));
    AudioData back;
    back.mFormat.mExtraSize = 3;
    const ObjectStreams::Read read = streams.ReadInto(back, body + payload, HeaderClasses(), "line_042.aud");
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, kHeaderBody.size());

    AudioData expected = MakeHeader();
    expected.mFormat.mExtraSize = AudioData::kExtraSizeOnRead;
    EXPECT_EQ(back.mFilename, expected.mFilename);
    EXPECT_EQ(back.mLength, 2.5f);
    EXPECT_EQ(back.mFormat, expected.mFormat);
    EXPECT_EQ(back.mStreamFileName, "mem/line_042.aud");
    const std::string& file = streams.mFiles.mFiles["line_042.aud"];
    EXPECT_EQ(back.mPayloadOffset, static_cast<std::int32_t>(file.size() - payload.size()));
    EXPECT_EQ(back.mPayloadSize, static_cast<std::int32_t>(payload.size()));
}

TEST(AudioData, AHeaderCutShortFailsTheRead) {
    ObjectStreams streams;
    AudioData back;
    const ObjectStreams::Read read =
        streams.ReadInto(back, kHeaderBody.substr(0, kHeaderBody.size() - 10), HeaderClasses());
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_NE(read.mErrorFlags & kMetaStreamErrorFailed, 0u);
    EXPECT_EQ(back.mPayloadSize, 0);
}

namespace {

// Objects the type's load operation made go back through the type.
struct DeleteThroughType {
    void operator()(AudioData* data) const { GetMetaClassDescription<AudioData>()->Delete(data); }
};
using LoadedAudioData = std::unique_ptr<AudioData, DeleteThroughType>;

// A game data folder on disk, mounted in a file system.
class AudioDataRewriteTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterMetaTypes();
        std::filesystem::create_directory(mFolder / "data");
        mData = std::make_unique<DirectoryWin32>(String(mFolder / "data/"), true);
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, mData.get());
        mFileSystem.AddDirectory(mData.get(), true);
        mConsole.Clear();
    }

    // Loads the header of a file in the folder through the type's load operation.
    LoadedAudioData Load(const char* name) {
        Meta::LoadRequest request;
        request.mFileName = name;
        MetaClassDescription* d = GetMetaClassDescription<AudioData>();
        if (Meta::PerformOperation(nullptr, d, nullptr, eMetaOpLoad, &request) != eMetaOp_Succeed)
            return nullptr;
        return LoadedAudioData(static_cast<AudioData*>(request.mpObject));
    }

    MetaOpResult Rewrite(AudioData& data) {
        return Meta::PerformOperation(&data, GetMetaClassDescription<AudioData>(), nullptr, eMetaOpReserved29, nullptr);
    }

    std::string Payload(const AudioData& data, const std::string& file) {
        return file.substr(static_cast<std::size_t>(data.mPayloadOffset));
    }

    TestTempFolder mFolder;
    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    std::unique_ptr<DirectoryWin32> mData;
};

} // namespace

TEST_F(AudioDataRewriteTest, TheRewrittenFileKeepsItsPayloadBehindAHeaderOfWholeBlocks) {
    std::string payload = "OggS";
    for (int i = 0; i < 600; ++i)
        payload += static_cast<char>(i * 7);
    mFolder.WriteFile("data/line.aud", StreamFile(HeaderClasses(), kHeaderBody) + payload);

    LoadedAudioData data = Load("line.aud");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mPayloadSize, static_cast<std::int32_t>(payload.size()));
    data->mFilename = "renamed_line.wav";
    data->mLength = 3.0f;

    ASSERT_EQ(Rewrite(*data), eMetaOp_Succeed);
    const std::string file = mFolder.ReadFile("data/line.aud");
    EXPECT_EQ(file.substr(0, 4), LE32(MetaStream::kMagicBlocked));
    EXPECT_EQ((data->mPayloadOffset - 4) % 256, 0);
    EXPECT_EQ(data->mPayloadSize, static_cast<std::int32_t>(payload.size()));
    EXPECT_EQ(Payload(*data, file), payload);
    EXPECT_FALSE(mFolder.Exists("data/line.aud.rewrite"));

    // The new header reads back whole, and finds the payload where the rewrite put it.
    LoadedAudioData again = Load("line.aud");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mFilename, "renamed_line.wav");
    EXPECT_EQ(again->mLength, 3.0f);
    EXPECT_EQ(again->mFormat, data->mFormat);
    EXPECT_EQ(again->mPayloadOffset, data->mPayloadOffset);
    EXPECT_EQ(again->mPayloadSize, data->mPayloadSize);

    // A second rewrite of a block-form file changes nothing that matters.
    ASSERT_EQ(Rewrite(*again), eMetaOp_Succeed);
    EXPECT_EQ(mFolder.ReadFile("data/line.aud"), file);
    EXPECT_EQ(mConsole.Lines(), std::vector<ConsoleLine>{});
}

TEST_F(AudioDataRewriteTest, AReadOnlyFileIsRewrittenAndStaysReadOnly) {
    mFolder.WriteFile("data/locked.aud", StreamFile(HeaderClasses(), kHeaderBody) + "payload");
    ASSERT_TRUE(mData->SetFileAccess(String("locked.aud"), FileSys_Directory::kAccessReadable));
    LoadedAudioData data = Load("locked.aud");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(Rewrite(*data), eMetaOp_Succeed);
    EXPECT_EQ(mData->GetFileAccess(String("locked.aud")), FileSys_Directory::kAccessReadable);
    EXPECT_EQ(Payload(*data, mFolder.ReadFile("data/locked.aud")), "payload");
    mData->SetFileAccess(String("locked.aud"), FileSys_Directory::kAccessReadable | FileSys_Directory::kAccessWritable);
}

TEST_F(AudioDataRewriteTest, AHeaderWithNoFileBehindItIsReportedAndWritesNothing) {
    AudioData data = MakeHeader();
    EXPECT_EQ(Rewrite(data), eMetaOp_Fail); // never read from a file
    data.mStreamFileName = String(mFolder / "data/") + "missing.aud";
    EXPECT_EQ(Rewrite(data), eMetaOp_Fail);
    data.mStreamFileName = String(mFolder / "elsewhere/") + "line.aud";
    EXPECT_EQ(Rewrite(data), eMetaOp_Fail);
    const auto reported = std::count_if(mConsole.Lines().begin(), mConsole.Lines().end(), [](const ConsoleLine& line) {
        return line.text.rfind("AudioData::MetaOperation_RewriteFile: Unable to ", 0) == 0;
    });
    EXPECT_EQ(reported, 3);
    EXPECT_TRUE(std::filesystem::is_empty(mFolder / "data"));
}

namespace {

using AudioHandleTest = ObjectCacheTest;

} // namespace

TEST_F(AudioHandleTest, ArraysOfSoundAndAudioHandlesStoreEachResourceName) {
    ExpectHandleArrayOf<SoundData>("SoundData", "door.wav", "step.ogg");
    ExpectHandleArrayOf<AudioData>("AudioData", "music.aud", "voice.aud");
}

TEST_F(AudioHandleTest, AnAudioHandleReadWithAnEmptyNameKeepsItsResource) {
    ObjectStreams streams;
    Handle<AudioData> handle(String("theme.aud"));
    HandleObjectInfo* record = handle.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(handle.GetTypeDescription(), GetMetaClassDescription<AudioData>());

    const auto name = [](const std::string& text) { return LE32(static_cast<std::uint32_t>(text.size())) + text; };
    EXPECT_EQ(streams.ReadInto(handle, name("")).mResult, eMetaOp_Succeed);
    EXPECT_EQ(handle.GetObjectInfo(), record);

    EXPECT_EQ(streams.ReadInto(handle, name("Other.AUD")).mResult, eMetaOp_Succeed);
    EXPECT_EQ(handle.GetObjectName(), "other.aud");
    EXPECT_EQ(handle.GetTypeDescription(), GetMetaClassDescription<AudioData>());
}

namespace {

class AudioDataSoundTest : public SoundFixture {
protected:
    // An Ogg Vorbis tone of that length behind a header recording fileName; empty when this
    // machine's libsndfile writes no Ogg Vorbis.
    static std::string AudFile(const std::string& fileName, float seconds) {
        std::vector<int16_t> samples(static_cast<std::size_t>(seconds * 22050.0f));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
        const std::vector<uint8_t> ogg = AudioTestFiles::Encode(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, samples);
        if (ogg.empty())
            return std::string();
        AudioData header = MakeHeader();
        header.mFilename = fileName.c_str();
        header.mLength = seconds;
        return VoiceTestFiles::PayloadFileBytes(header, &AudioData::MetaOperation_Serialize,
                                                std::string(ogg.begin(), ogg.end()));
    }
};

} // namespace

TEST_F(AudioDataSoundTest, EveryFileIsPlayedFromBehindItsOwnHeader) {
    // Headers of different lengths: a payload offset taken from the first would cut into the
    // second's payload (or read the tail of its header).
    const std::string shortFile = AudFile("a.wav", 0.3f);
    if (shortFile.empty())
        GTEST_SKIP() << "libsndfile writes no Ogg Vorbis here";
    mData.AddFile("a.aud", shortFile);
    mData.AddFile("b.aud", AudFile(std::string(300, 'b') + ".wav", 2.0f));
    mConsole.Clear(); // the header writer's note on its memory folder
    for (const auto& [name, seconds] : {std::pair{"a.aud", 0.3f}, std::pair{"b.aud", 2.0f}}) {
        SCOPED_TRACE(name);
        Handle<SoundData> handle{String(name)};
        auto* data = static_cast<SoundData*>(handle.GetObject());
        ASSERT_NE(data, nullptr);
        EXPECT_NEAR(data->GetLength(), seconds, 0.01f) << mDebug;
        ASSERT_NE(data->GetLibrarySound(), nullptr);
        auto* impl = static_cast<SoundDataAudImpl*>(data->GetImpl());
        ASSERT_EQ(impl->GetKind(), SoundDataImpl::eKindAudioData);
        ASSERT_NE(impl->GetAudioData(), nullptr);
        EXPECT_NEAR(impl->GetAudioData()->mLength, seconds, 1e-6f);
    }
    for (const ConsoleLine& line : mConsole.Lines())
        EXPECT_NE(line.level, 0) << line;
}

TEST_F(AudioDataSoundTest, ShortFilesLoadWholeOnlyWhenAskedAndPlayOnce) {
    struct Case {
        float seconds;
        std::uint32_t flags;
        bool streamed;
        int loopCount;
    };
    const Case cases[] = {
        {0.3f, SoundData::kFlagLoadWhole, false, 0},
        {0.3f, 0, true, 0},
        {0.3f, SoundData::kFlagLoadWhole | SoundData::kFlagAlwaysStream, true, 0},
        {2.0f, 0, true, -1},
        {2.0f, SoundData::kFlagLoadWhole, false, -1},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, flags " << c.flags);
        const std::string file = AudFile("line.wav", c.seconds);
        if (file.empty())
            GTEST_SKIP() << "libsndfile writes no Ogg Vorbis here";
        const std::string name = "line" + std::to_string(index++) + ".aud";
        mData.AddFile(name, file);
        Handle<SoundData> handle{String(name.c_str())};
        auto* data = static_cast<SoundData*>(handle.GetObject());
        ASSERT_NE(data, nullptr);
        data->mFlags = c.flags;
        Audio::Sound* sound = data->GetLibrarySound();
        ASSERT_NE(sound, nullptr) << mDebug;
        EXPECT_EQ(data->GetImpl()->mbStreamed, c.streamed);
        int loopCount = 7;
        sound->getLoopCount(&loopCount);
        EXPECT_EQ(loopCount, c.loopCount);
    }
}
