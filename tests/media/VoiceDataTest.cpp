#include "SoundFixture.h"

#include "media/VoiceData.h"
#include "meta/Meta.h"
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "resources/DirectoryWin32.h"
#include "resources/KRArchive.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/TestTempFolder.h"
#include "testsupport/VoiceTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DeleteVoiceThroughType {
    void operator()(VoiceData* data) const { GetMetaClassDescription<VoiceData>()->Delete(data); }
};
using LoadedVoice = std::unique_ptr<VoiceData, DeleteVoiceThroughType>;

// A voice's header loaded from a file through the type's load operation, as the back end does.
LoadedVoice LoadVoice(const std::string& name) {
    Meta::LoadRequest request;
    request.mFileName = String(name.c_str());
    if (Meta::PerformOperation(nullptr, GetMetaClassDescription<VoiceData>(), nullptr, eMetaOpLoad, &request) !=
        eMetaOp_Succeed)
        return nullptr;
    return LoadedVoice(static_cast<VoiceData*>(request.mpObject));
}

// The first samples of a 16-bit buffer.
std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::vector<std::int16_t> Slice(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    return std::vector<std::int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(from),
                                     samples.begin() + static_cast<std::ptrdiff_t>(to));
}

// The lines at the message level (the cache's notes are below it).
std::vector<ConsoleLine> Messages(const std::vector<ConsoleLine>& lines) {
    std::vector<ConsoleLine> messages;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(messages),
                 [](const ConsoleLine& line) { return line.level == 0; });
    return messages;
}

bool HasLineStarting(const std::vector<ConsoleLine>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const ConsoleLine& line) { return line.text.rfind(start, 0) == 0; });
}

// The checkout's root, found from this program's own place (the build names it relative to the
// program's folder, so the compiled test is the same in every checkout).
std::filesystem::path SourceDir() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / QF_SOURCE_FROM_TESTS).lexically_normal();
}

std::string ReadDiskFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The packets of a plain voice file, as its header places them.
std::vector<std::string> StoredPackets(const VoiceData& data, const std::string& file) {
    std::vector<std::string> packets;
    for (int i = 0; i < data.GetPacketCount(); ++i) {
        const std::int32_t end = i + 1 < data.GetPacketCount() ? data.mPacketPositions[i + 1] : data.mAllPacketsSize;
        packets.push_back(file.substr(static_cast<std::size_t>(data.mPacketDataOffset + data.mPacketPositions[i]),
                                      static_cast<std::size_t>(end - data.mPacketPositions[i])));
    }
    return packets;
}

// Twenty narrowband packets of speech at 8 kHz (0.4 s).
VoiceTestFiles::Voice NarrowbandVoice(int packets = 20) {
    VoiceTestFiles::Voice voice;
    voice.mPackets = VoiceTestFiles::EncodePackets(0, VoiceTestFiles::Speech(packets * 160, 8000));
    return voice;
}

class VoiceDataTest : public SoundFixture {
protected:
    // Loads a voice stored as name and sets up its decoder.
    LoadedVoice Ready(const std::string& name, const VoiceTestFiles::Voice& voice) {
        AddVoiceFile(name, VoiceTestFiles::VoxFile(voice));
        LoadedVoice data = LoadVoice(name);
        if (data == nullptr || !data->InitDecoder(mDecoder))
            return nullptr;
        return data;
    }
    // The header writer notes that its memory folder is no mounted one: not this test's concern.
    void AddVoiceFile(const std::string& name, const std::string& bytes) {
        mData.AddFile(name, bytes);
        mConsole.Clear();
    }
    std::vector<std::uint8_t> Read(VoiceData& data, std::uint32_t position, std::uint32_t bytes) {
        std::vector<std::uint8_t> out(bytes, 0xCD);
        data.DecodeBytes(mDecoder, position, out.data(), bytes);
        return out;
    }
    VoiceDecoder mDecoder;
};

} // namespace

TEST_F(VoiceDataTest, TheHeaderReadsBackWithThePacketsFoundRightAfterIt) {
    EXPECT_STREQ(GetMetaClassDescription<VoiceData>()->mpTypeInfoName, "class VoiceData");
    std::vector<int> operations = OperationsOf(GetMetaClassDescription<VoiceData>());
    std::sort(operations.begin(), operations.end());
    EXPECT_EQ(operations, (std::vector<int>{0, 11, 17, 20, 29}));

    VoiceTestFiles::Voice voice = NarrowbandVoice(3);
    voice.mbEncrypted = true;
    voice.mStoredPacketSamples = 77;
    const std::string file = VoiceTestFiles::VoxFile(voice);
    AddVoiceFile("line.vox", file);
    LoadedVoice data = LoadVoice("line.vox");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->mbEncrypted);
    EXPECT_FLOAT_EQ(data->mLength, 0.06f);
    EXPECT_EQ(data->mPacketSamples, 77);
    EXPECT_EQ(data->mSampleRate, 8000);
    EXPECT_EQ(data->mMode, 0);
    ASSERT_EQ(data->GetPacketCount(), 3);
    const auto packetBytes = static_cast<std::int32_t>(voice.mPackets[0].size());
    EXPECT_EQ(data->mPacketPositions[1], packetBytes);
    EXPECT_EQ(data->mAllPacketsSize, 3 * packetBytes);
    EXPECT_EQ(data->mPacketDataOffset, static_cast<std::int32_t>(file.size()) - 3 * packetBytes);
    EXPECT_EQ(data->mFileName, "/data/line.vox");

    float length = 0.0f;
    EXPECT_EQ(
        Meta::PerformOperation(data.get(), GetMetaClassDescription<VoiceData>(), nullptr, eMetaOpGetLength, &length),
        eMetaOp_Succeed);
    EXPECT_FLOAT_EQ(length, 0.06f);
}

TEST_F(VoiceDataTest, TheDecoderSetsThePacketSamplesOfItsModeWhateverTheFileSays) {
    struct Case {
        int mode;
        int rate;
        int stored;
        bool ready;
        int samples; // after set-up
    };
    const Case cases[] = {
        {0, 8000, 999, true, 160}, {1, 16000, 0, true, 320}, {2, 32000, 160, true, 640}, {3, 8000, 160, false, 0},
        {-1, 8000, 160, false, 0}, {0, 0, 160, false, 0},    {0, 400000, 160, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.rate);
        mConsole.Clear();
        VoiceTestFiles::Voice voice;
        voice.mPackets = VoiceTestFiles::EncodePackets(std::clamp(c.mode, 0, 2), VoiceTestFiles::Speech(1280, 8000));
        voice.mMode = c.mode;
        voice.mRate = c.rate;
        voice.mLength = 0.2f;
        voice.mStoredPacketSamples = c.stored;
        AddVoiceFile("modes.vox", VoiceTestFiles::VoxFile(voice));
        LoadedVoice data = LoadVoice("modes.vox");
        ASSERT_NE(data, nullptr);
        VoiceDecoder decoder;
        EXPECT_EQ(data->InitDecoder(decoder), c.ready);
        EXPECT_EQ(decoder.IsReady(), c.ready);
        if (c.ready) {
            EXPECT_EQ(data->mPacketSamples, c.samples);
        } else {
            EXPECT_TRUE(HasLineStarting(mConsole.Lines(), "VoiceData: \"/data/modes.vox\" has mode "))
                << testing::PrintToString(mConsole.Lines());
            // Reads without a decoder give silence.
            std::vector<std::uint8_t> out(64, 0xCD);
            data->DecodeBytes(decoder, 0, out.data(), 64);
            EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0));
        }
    }
}

TEST_F(VoiceDataTest, AReadInsideThePacketDecodedLastDecodesNothingAndReadsPastTheEndAreSilence) {
    const VoiceTestFiles::Voice voice = NarrowbandVoice();
    const std::vector<std::int16_t> expected = VoiceTestFiles::DecodeAll(0, voice.mPackets);
    LoadedVoice data = Ready("speech.vox", voice);
    ASSERT_NE(data, nullptr);

    const std::uint64_t before = VoiceData::GetDecodeCount();
    EXPECT_EQ(Samples(Read(*data, 0, 100)), Slice(expected, 0, 50));
    EXPECT_EQ(VoiceData::GetDecodeCount(), before + 1);
    // The next 100 bytes lie in packet 0 too: copied from the reader's last packet.
    EXPECT_EQ(Samples(Read(*data, 100, 100)), Slice(expected, 50, 100));
    EXPECT_EQ(VoiceData::GetDecodeCount(), before + 1);

    // On through whole packets, as one decoder would.
    EXPECT_EQ(Samples(Read(*data, 200, 1080)), Slice(expected, 100, 640));
    EXPECT_EQ(VoiceData::GetDecodeCount(), before + 4);

    // The last 40 bytes of the data (the packets between decoded on the way), then silence; the
    // whole size is always delivered.
    const std::uint32_t end = 20 * 320;
    std::vector<std::int16_t> tail = Slice(expected, end / 2 - 20, end / 2);
    tail.resize(70, 0);
    EXPECT_EQ(Samples(Read(*data, end - 40, 140)), tail);
    EXPECT_EQ(VoiceData::GetDecodeCount(), before + 20);
    EXPECT_EQ(Read(*data, end + 1000, 300), std::vector<std::uint8_t>(300, 0));
}

TEST_F(VoiceDataTest, ARangeInsideOnePacketCopiesOnlyItsSamplesAndSilenceAfterThem) {
    const VoiceTestFiles::Voice voice = NarrowbandVoice();
    LoadedVoice data = Ready("speech.vox", voice);
    ASSERT_NE(data, nullptr);
    const std::vector<std::int16_t> expected = VoiceTestFiles::DecodeAll(0, voice.mPackets);

    std::vector<std::uint8_t> out(100, 0xCD);
    const double start = (7 * 160 + 10) / 8000.0;
    EXPECT_EQ(data->DecodeRange(mDecoder, start, 20 / 8000.0, out.data(), 100), 0);
    std::vector<std::int16_t> wanted = Slice(expected, 7 * 160 + 10, 7 * 160 + 30);
    wanted.resize(50, 0);
    EXPECT_EQ(Samples(out), wanted);

    // A buffer smaller than the range is filled and never overrun.
    std::vector<std::uint8_t> small(13, 0xCD);
    small.resize(16, 0xEE);
    data->DecodeRange(mDecoder, start, 1.0, small.data(), 13);
    EXPECT_EQ(std::vector<std::uint8_t>(small.begin() + 13, small.end()), std::vector<std::uint8_t>(3, 0xEE));
}

// The codec's state carries each packet into the next for seconds (a held tone longest), so a
// packet decoded after anything but the packets before it sounds wrong: the sample's line 4 had
// a syllable five times too loud where the mixer stepped back a sample between its reads.
TEST_F(VoiceDataTest, EveryReadGivesThePacketsDecodedInOrderHoweverTheReadsJump) {
    struct Case {
        const char* what;
        int mode;
        std::string file; // empty: a held tone of 200 packets made here
    };
    const Case cases[] = {
        {"the sample's line 4 (wideband)", 1, ReadDiskFile(SourceDir() / "samples/demo/Voices/demo_line_4.vox")},
        {"a narrowband held tone", 0, ""},
        {"a wideband held tone", 1, ""},
        {"an ultra-wideband held tone", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = c.file;
        if (file.empty()) {
            VoiceTestFiles::Voice voice;
            voice.mMode = c.mode;
            voice.mRate = 8000 << c.mode;
            const int frame = VoiceTestFiles::FrameSamples(c.mode);
            voice.mPackets = VoiceTestFiles::EncodePackets(c.mode, VoiceTestFiles::Speech(200 * frame, voice.mRate));
            file = VoiceTestFiles::VoxFile(voice);
        }
        ASSERT_FALSE(file.empty());
        AddVoiceFile("held.vox", file);
        LoadedVoice data = LoadVoice("held.vox");
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->mMode, c.mode);
        ASSERT_FALSE(data->mbEncrypted);
        ASSERT_TRUE(data->InitDecoder(mDecoder));
        const std::vector<std::int16_t> recorded = VoiceTestFiles::DecodeAll(c.mode, StoredPackets(*data, file));
        const auto size = static_cast<std::uint32_t>(recorded.size() * 2);
        const auto expect = [&](std::uint32_t position, std::uint32_t bytes) {
            std::vector<std::int16_t> wanted =
                Slice(recorded, std::min(position, size) / 2, std::min<std::uint32_t>(position + bytes, size) / 2);
            wanted.resize(bytes / 2, 0);
            EXPECT_EQ(Samples(Read(*data, position, bytes)), wanted) << "the read of " << bytes << " from " << position;
        };
        // Windows of 4096 samples, each read again from one sample before its end.
        expect(0, 8192);
        for (std::uint32_t at = 8192; at < size; at += 8190) {
            expect(at, 8192);
            expect(at - 2, 8192);
        }
        // Seeks: a key frame in the middle, back to a quarter, on past three quarters, the start.
        for (std::uint32_t at : {size / 4 * 2 + 6, size / 8 * 2, size / 8 * 6 + 2, 0u})
            expect(at, 3000);
        mDecoder.Free();
    }
    EXPECT_EQ(Messages(mConsole.Lines()), std::vector<ConsoleLine>{});
}

TEST_F(VoiceDataTest, EveryPacketAtAMultipleOf64LongerThanOneBlockIsDecipheredOverItsWholeBlocks) {
    // 130 packets; packet 64 is padded to 40 bytes (deciphered over all 40), packet 128 is a
    // low-rate frame padded to 8 bytes (left plain), packet 65 is never touched.
    const std::vector<std::int16_t> speech = VoiceTestFiles::Speech(130 * 160, 8000);
    VoiceTestFiles::Voice plain;
    plain.mPackets = VoiceTestFiles::EncodePackets(0, speech);
    const std::vector<std::string> low = VoiceTestFiles::EncodePackets(0, speech, 0);
    ASSERT_EQ(plain.mPackets.size(), 130u);
    ASSERT_LE(plain.mPackets[64].size(), 40u);
    ASSERT_LE(low[128].size(), 8u);
    plain.mPackets[64].resize(40, '\0');
    plain.mPackets[128] = low[128];
    plain.mPackets[128].resize(8, '\0');
    VoiceTestFiles::Voice enciphered = plain;
    enciphered.mbEncrypted = true;

    std::vector<std::string> stored = plain.mPackets;
    VoiceTestFiles::EncipherPackets(stored);
    EXPECT_NE(stored[64], plain.mPackets[64]);
    EXPECT_EQ(stored[128], plain.mPackets[128]);
    EXPECT_EQ(stored[65], plain.mPackets[65]);

    LoadedVoice plainData = Ready("plain.vox", plain);
    ASSERT_NE(plainData, nullptr);
    const std::vector<std::uint8_t> want = Read(*plainData, 0, 130 * 320);
    LoadedVoice cipherData = Ready("cipher.vox", enciphered);
    ASSERT_NE(cipherData, nullptr);
    EXPECT_EQ(Read(*cipherData, 0, 130 * 320), want);
    EXPECT_EQ(Messages(mConsole.Lines()), std::vector<ConsoleLine>{});
}

TEST_F(VoiceDataTest, AVoiceInsideAnArchiveReadsItsPacketsThroughTheArchive) {
    const VoiceTestFiles::Voice voice = NarrowbandVoice(70);
    KRArchiveWriter writer;
    writer.mbChunked = true;
    writer.mbEnciphered = true;
    writer.AddFile("filler.bin", std::string(5000, 'x'));
    writer.AddFile("packed.vox", VoiceTestFiles::VoxFile(voice));
    AddVoiceFile("voices.krarch", writer.Build());
    KRArchive archive;
    ASSERT_TRUE(archive.OpenArchive("/data/voices.krarch"));
    mFileSystem.AddDirectory(&archive, true);

    LoadedVoice data = LoadVoice("packed.vox");
    ASSERT_NE(data, nullptr);
    VoiceDecoder decoder;
    ASSERT_TRUE(data->InitDecoder(decoder));
    std::vector<std::uint8_t> out(70 * 320);
    data->DecodeBytes(decoder, 0, out.data(), static_cast<std::uint32_t>(out.size()));
    EXPECT_EQ(Samples(out), VoiceTestFiles::DecodeAll(0, voice.mPackets));
    EXPECT_EQ(Messages(mConsole.Lines()), std::vector<ConsoleLine>{});
    decoder.Free();
    data.reset();
    mFileSystem.RemoveDirectoryA(&archive);
}

TEST_F(VoiceDataTest, APacketTableTheFileCannotHoldFailsTheLoad) {
    struct Case {
        const char* what;
        void (*tamper)(VoiceData&);
    };
    const Case cases[] = {
        {"positions that go backwards", [](VoiceData& d) { std::swap(d.mPacketPositions[2], d.mPacketPositions[3]); }},
        {"a negative position", [](VoiceData& d) { d.mPacketPositions[0] = -4; }},
        {"a position past the packet bytes", [](VoiceData& d) { d.mPacketPositions[1] = d.mAllPacketsSize + 1; }},
        {"a last packet starting at the end",
         [](VoiceData& d) { d.mPacketPositions[d.mPacketPositions.GetSize() - 1] = d.mAllPacketsSize; }},
        {"more packet bytes than the file holds", [](VoiceData& d) { d.mAllPacketsSize += 1; }},
        {"a negative packet size", [](VoiceData& d) { d.mAllPacketsSize = -1; }},
        {"a huge packet size", [](VoiceData& d) { d.mAllPacketsSize = 0x7FFFFFFF; }},
    };
    const VoiceTestFiles::Voice voice = NarrowbandVoice(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mConsole.Clear();
        AddVoiceFile("damaged.vox", VoiceTestFiles::VoxFile(voice, c.tamper));
        EXPECT_EQ(LoadVoice("damaged.vox"), nullptr);
        EXPECT_TRUE(std::any_of(mConsole.Lines().begin(), mConsole.Lines().end(), [](const ConsoleLine& line) {
            return line.text.find("VoiceData: \"/data/damaged.vox\" is damaged: ") != std::string::npos;
        })) << testing::PrintToString(mConsole.Lines());
    }
}

TEST_F(VoiceDataTest, APacketTooLongOrCutShortDecodesToSilenceWithAConsoleLine) {
    struct Case {
        const char* what;
        int cut; // bytes cut from the end of the file
        std::size_t padding;
    };
    const Case cases[] = {
        {"a packet over the size limit", 0, VoiceData::kMaxPacketBytes + 1},
        {"a file cut inside its last packet", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mConsole.Clear();
        VoiceTestFiles::Voice voice = NarrowbandVoice(2);
        voice.mPackets[1].resize(voice.mPackets[1].size() + c.padding, '\0');
        std::string file = VoiceTestFiles::VoxFile(voice);
        AddVoiceFile("odd.vox", file);
        LoadedVoice data = LoadVoice("odd.vox");
        ASSERT_NE(data, nullptr);
        // Cut after loading: the header's checks saw a whole file.
        AddVoiceFile("odd.vox", file.substr(0, file.size() - static_cast<std::size_t>(c.cut)));
        VoiceDecoder decoder;
        ASSERT_TRUE(data->InitDecoder(decoder));
        std::vector<std::uint8_t> out(640, 0xCD);
        data->DecodeBytes(decoder, 320, out.data(), 320);
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 320), std::vector<std::uint8_t>(320, 0));
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 320, out.end()), std::vector<std::uint8_t>(320, 0xCD));
        EXPECT_EQ(Messages(mConsole.Lines()), (std::vector<ConsoleLine>{{0, "", "Failed to decode /data/odd.vox"}}));
    }
}

TEST_F(VoiceDataTest, ShortVoicesLoadWholeAndPlayOnceLongerOnesStreamAndTakeTheChannelsLoopCount) {
    struct Case {
        float seconds;
        std::uint32_t flags;
        bool streamed;
        int loopCount;
    };
    const Case cases[] = {
        {0.4f, 0, false, 0},
        {3.0f, 0, true, -1},
        {3.0f, SoundData::kFlagLoadWhole, false, -1},
        {0.4f, SoundData::kFlagAlwaysStream, true, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, flags " << c.flags);
        const std::string name = "voice" + std::to_string(index++) + ".vox";
        AddVoiceFile(name, VoiceTestFiles::VoxFile(NarrowbandVoice(static_cast<int>(c.seconds * 50.0f + 0.5f))));
        Handle<SoundData> handle{String(name.c_str())};
        auto* data = static_cast<SoundData*>(handle.GetObject());
        ASSERT_NE(data, nullptr);
        data->mFlags = c.flags;
        EXPECT_FLOAT_EQ(data->GetLength(), c.seconds);
        Audio::Sound* sound = data->GetLibrarySound();
        ASSERT_NE(sound, nullptr) << mDebug;
        EXPECT_EQ(data->GetImpl()->GetKind(), SoundDataImpl::eKindVoice);
        EXPECT_EQ(data->GetImpl()->mbStreamed, c.streamed);
        int loopCount = 7;
        sound->getLoopCount(&loopCount);
        EXPECT_EQ(loopCount, c.loopCount);
        uint32_t frames = 0;
        sound->getLength(&frames, Audio::eTimeUnitPcm);
        EXPECT_EQ(frames, static_cast<uint32_t>(8000.0f * c.seconds * 2.0f) / 2);
        float frequency = 0.0f;
        sound->getDefaults(&frequency);
        EXPECT_EQ(frequency, 8000.0f);
    }
    EXPECT_EQ(Messages(mConsole.Lines()), std::vector<ConsoleLine>{});
}

TEST_F(VoiceDataTest, AVoiceSoundPlaysItsDecodedSpeech) {
    const VoiceTestFiles::Voice voice = NarrowbandVoice(50);
    AddVoiceFile("hello.vox", VoiceTestFiles::VoxFile(voice));
    Sound* sound = SoundOn("hello.vox", 1.0f, PlaybackFlags::kVoice);
    ASSERT_NE(sound, nullptr);
    bool heard = false;
    for (int frame = 0; frame < 10 && !heard; ++frame) {
        mClock.Advance(33);
        SoundSystem::Update();
        std::vector<int16_t> mix;
        SoundSystem::GetSystem()->getLastMix(&mix);
        heard = std::any_of(mix.begin(), mix.end(), [](int16_t s) { return s > 500 || s < -500; });
    }
    EXPECT_TRUE(heard);
}

namespace {

// A game data folder on disk, for the tool steps that write files.
class VoiceDataRewriteTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterMetaTypes();
        std::filesystem::create_directory(mFolder / "data");
        mDirectory = std::make_unique<DirectoryWin32>(String(mFolder / "data/"), true);
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, mDirectory.get());
        mFileSystem.AddDirectory(mDirectory.get(), true);
        mConsole.Clear();
    }
    std::vector<std::uint8_t> ReadAll(VoiceData& data) {
        VoiceDecoder decoder;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(data.GetPacketCount()) * 320);
        if (data.InitDecoder(decoder))
            data.DecodeBytes(decoder, 0, out.data(), static_cast<std::uint32_t>(out.size()));
        return out;
    }
    MetaOpResult Rewrite(VoiceData& data) {
        return Meta::PerformOperation(&data, GetMetaClassDescription<VoiceData>(), nullptr, eMetaOpReserved29, nullptr);
    }

    TestTempFolder mFolder;
    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    std::unique_ptr<DirectoryWin32> mDirectory;
};

} // namespace

TEST_F(VoiceDataRewriteTest, AnEncryptedVoiceIsRewrittenEncipheredAndStillSoundsTheSame) {
    const VoiceTestFiles::Voice voice = NarrowbandVoice(130);
    const std::string plainFile = VoiceTestFiles::VoxFile(voice);
    mFolder.WriteFile("data/line.vox", plainFile);
    mConsole.Clear();
    LoadedVoice data = LoadVoice("line.vox");
    ASSERT_NE(data, nullptr);
    const std::vector<std::uint8_t> heard = ReadAll(*data);

    ASSERT_TRUE(data->Encrypt());
    EXPECT_TRUE(data->mbEncrypted);
    ASSERT_EQ(Rewrite(*data), eMetaOp_Succeed);
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{{0, "", "Encrypting \"" + std::string(data->mFileName.c_str()) + "\""}}));
    EXPECT_FALSE(mFolder.Exists("data/line.vox.rewrite"));

    // The file holds the packets enciphered, right where its header says they begin.
    const std::string file = mFolder.ReadFile("data/line.vox");
    std::vector<std::string> enciphered = voice.mPackets;
    VoiceTestFiles::EncipherPackets(enciphered);
    std::string packets;
    for (const std::string& packet : enciphered)
        packets += packet;
    EXPECT_EQ(file.substr(static_cast<std::size_t>(data->mPacketDataOffset)), packets);

    // The object rewritten and the file read anew both decode to what the plain file gave.
    EXPECT_EQ(ReadAll(*data), heard);
    LoadedVoice again = LoadVoice("line.vox");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->mbEncrypted);
    EXPECT_EQ(again->mPacketDataOffset, data->mPacketDataOffset);
    EXPECT_EQ(ReadAll(*again), heard);

    // Encrypting again changes nothing.
    mConsole.Clear();
    EXPECT_TRUE(again->Encrypt());
    EXPECT_EQ(mConsole.Lines(), std::vector<ConsoleLine>{});
}

TEST_F(VoiceDataRewriteTest, ARewriteWithNoFileBehindItFailsAndWritesNothing) {
    VoiceData data;
    VoiceTestFiles::FillHeader(data, NarrowbandVoice(2));
    EXPECT_EQ(Rewrite(data), eMetaOp_Fail);
    data.mFileName = String(mFolder / "data/") + "missing.vox";
    EXPECT_EQ(Rewrite(data), eMetaOp_Fail);
    EXPECT_TRUE(HasLineStarting(mConsole.Lines(), "VoiceData::MetaOperation_RewriteFile: Unable to "))
        << testing::PrintToString(mConsole.Lines());
    EXPECT_TRUE(std::filesystem::is_empty(mFolder / "data"));
    // Without its packets there is nothing to encipher.
    EXPECT_FALSE(data.Encrypt());
    EXPECT_FALSE(data.mbEncrypted);
}
