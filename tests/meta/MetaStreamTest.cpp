#include "meta/MetaStream.h"

#include "TestFileSystem.h"
#include "core/JobManager_Async.h"
#include "core/Symbol.h"
#include "files/Blowfish.h"
#include "files/FileMemory.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "platform/PlatformFile.h"
#include "platform/WindowsError.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/StreamTestFiles.h"
#include "testsupport/StringFile.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A type found under the name old class tables give it before the upgrade.
struct TestTexture {
    static void RegisterMetaClass(MetaClassDescription*) {}
    int mWidth = 0;
};

} // namespace

META_TYPE_NAME(TestTexture, "class Z4Texture");

namespace {

std::string Inverted(std::string bytes) {
    for (char& c : bytes)
        c = static_cast<char>(~c);
    return bytes;
}

std::string Enciphered(std::string bytes) {
    Blowfish cipher;
    cipher.InitDefaultKey();
    cipher.Encrypt(bytes.data(), bytes.size());
    return bytes;
}

// One accepted header form: its version and block parameters (block size 0: plain).
struct Form {
    std::uint32_t magic;
    int version;
    std::size_t blockSize;
    std::size_t cipherPeriod;
    std::size_t inversionPeriod;
};

constexpr Form kForms[] = {
    {0x4D42494E, 1, 0, 0, 0},     {0x4D424553, 1, 64, 64, 100}, {0xFB4A1764, 2, 128, 32, 80},
    {0xEB794091, 2, 128, 32, 80}, {0x64AFDEFB, 2, 128, 32, 80}, {0x4D545245, 3, 0, 0, 0},
    {0x64AFDEAA, 3, 256, 8, 24},
};
const Form& FormOf(std::uint32_t magic) {
    for (const Form& form : kForms) {
        if (form.magic == magic)
            return form;
    }
    return kForms[0];
}

// A stream file as a writer of the form would store the region after the magic: each full
// block enciphered, inverted or left by its number; a short final block as it is.
std::string Encode(const Form& form, std::string region) {
    if (form.blockSize != 0) {
        for (std::size_t i = 0; (i + 1) * form.blockSize <= region.size(); ++i) {
            std::string block = region.substr(i * form.blockSize, form.blockSize);
            if (i % form.cipherPeriod == 0)
                block = Enciphered(block);
            else if (i % form.inversionPeriod != 0)
                block = Inverted(block);
            region.replace(i * form.blockSize, form.blockSize, block);
        }
    }
    return LE32(form.magic) + region;
}

struct StoredClass {
    std::string name;
    std::uint32_t crc;
};

// The class count and records in the form's version.
std::string ClassTable(const Form& form, const std::vector<StoredClass>& classes) {
    std::string bytes = LE32(static_cast<std::uint32_t>(classes.size()));
    for (const StoredClass& c : classes) {
        if (form.version >= 3)
            bytes += LE64(Symbol(c.name.c_str()).mCrc64);
        else
            bytes += LE32(static_cast<std::uint32_t>(c.name.size())) + c.name;
        bytes += LE32(c.crc);
    }
    return bytes;
}

SerializedVersionInfo LayoutOf(const char* typeName, std::uint32_t crc) {
    SerializedVersionInfo info;
    info.mTypeSymbolCrc = Symbol(typeName).mCrc64;
    info.mVersionCrc = crc;
    return info;
}

class MetaStreamTest : public ::testing::Test {
protected:
    MetaStreamTest() : mpRoot(mFileSystem.Mount(mFolder.Path())) {}
    void TearDown() override {
        MetaClassDescription::FreeAll();
        PlatformFile::ClearInjectedFailures();
        EXPECT_FALSE(MetaStream::IsBlockWriteOn());
    }

    String PathOf(const std::string& name) const { return String(mFolder / name); }

    // Opens name for writing in the temporary folder, lets body fill the stream, closes it.
    bool Write(const std::string& name, const std::function<void(MetaStream&)>& body) {
        MetaStream stream;
        EXPECT_TRUE(stream.Open(PathOf(name), MetaStream::eModeWrite));
        body(stream);
        return stream.Close();
    }

    std::vector<ConsoleLine> Lines() const { return mConsole.Lines(); }

    // A read of body from file cut to kept bytes: what the file holds, the cut final block as
    // it is stored, then zeros; the stream failed with one line.
    void ExpectCutFinalBlockRead(const std::string& read, const std::string& body, const std::string& file,
                                 std::size_t kept, std::uint32_t delivered, const MetaStream& stream) const {
        const std::size_t held = kept - 8;
        EXPECT_EQ(delivered, held);
        EXPECT_TRUE(read.substr(0, held - 5) == body.substr(0, held - 5));
        EXPECT_EQ(read.substr(held - 5, 5), file.substr(kept - 5));
        EXPECT_EQ(read.substr(held), std::string(body.size() - held, '\0'));
        EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_NE(Lines()[0].text.find("read past the end of the data"), std::string::npos) << Lines()[0];
    }

    ConsoleRecorder mConsole;
    TestTempFolder mFolder;
    TestFileSystem mFileSystem;
    TestFileSystem::Folder* mpRoot;
};

// Reading: header, class table, transforms.

TEST_F(MetaStreamTest, PlainVersion3StreamWithOneClassAndAU32BodyIsTwentyFourBytes) {
    const std::uint64_t hash = 0x0123456789ABCDEFull;
    const std::uint32_t crc = 0xCAFEF00D;
    const std::uint32_t value = 0x11223344;
    const std::string file = std::string("\x45\x52\x54\x4D", 4) + // magic MTRE
                             std::string("\x01\x00\x00\x00", 4) + // one class
                             LE64(hash) + LE32(crc) + LE32(value);
    ASSERT_EQ(file.size(), 24u);
    mFolder.WriteFile("one.bin", file);

    MetaStream stream;
    ASSERT_TRUE(stream.Open("one.bin", MetaStream::eModeRead));
    EXPECT_EQ(stream.GetVersion(), 3);
    EXPECT_FALSE(stream.IsBlockMode());
    ASSERT_EQ(stream.GetClassCount(), 1);
    EXPECT_EQ(stream.GetClassEntry(0).mTypeSymbolCrc, hash);
    EXPECT_EQ(stream.GetClassEntry(0).mVersionCrc, crc);
    std::uint32_t read = 0;
    EXPECT_EQ(stream.ReadData(&read, 4), 4u);
    EXPECT_EQ(read, value);
    EXPECT_EQ(stream.GetPos(), 24u);
    EXPECT_EQ(stream.GetErrorFlags(), 0u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MetaStreamTest, EveryAcceptedMagicReadsBack) {
    // Long enough for several blocks of every form, with values across block boundaries.
    const std::string padding = Pattern(1000, 7);
    for (const Form& form : kForms) {
        SCOPED_TRACE(::testing::Message() << std::hex << form.magic);
        const std::string region = ClassTable(form, {{"int", 0x2144DF1C}, {"String", 0xFFFFFFFF}}) + LE32(0xA1B2C3D4) +
                                   LE32(5) + "hello" + LE32(4 + 1000) + padding + LE32(77);
        mFolder.WriteFile("form.bin", Encode(form, region));

        MetaStream stream;
        ASSERT_TRUE(stream.Open(PathOf("form.bin"), MetaStream::eModeRead));
        EXPECT_EQ(stream.GetVersion(), form.version);
        EXPECT_EQ(stream.IsBlockMode(), form.blockSize != 0);
        ASSERT_EQ(stream.GetClassCount(), 2);
        EXPECT_EQ(stream.GetClassEntry(0).mTypeSymbolCrc, Symbol("int").mCrc64);
        EXPECT_EQ(stream.GetClassEntry(1).mTypeSymbolCrc, Symbol("String").mCrc64);
        EXPECT_EQ(stream.GetClassEntry(1).mVersionCrc, 0xFFFFFFFFu);
        std::uint32_t word = 0;
        stream.ReadData(&word, 4);
        EXPECT_EQ(word, 0xA1B2C3D4u);
        String text;
        EXPECT_TRUE(stream.SerializeString(text));
        EXPECT_EQ(std::string(text), "hello");
        stream.BeginBlock();
        std::string inside(1000, '\0');
        EXPECT_EQ(stream.ReadData(inside.data(), 1000), 1000u);
        EXPECT_EQ(inside, padding);
        stream.EndBlock();
        stream.ReadData(&word, 4);
        EXPECT_EQ(word, 77u);
        EXPECT_EQ(stream.GetErrorFlags(), 0u);
        EXPECT_TRUE(stream.Close());
    }
    EXPECT_EQ(mFileSystem.mCloseCalls, static_cast<int>(std::size(kForms)));
}

TEST_F(MetaStreamTest, InvertingFormOfOneHundredAndOneBlocksStoresEachBlockAsItsNumberSays) {
    const Form& form = FormOf(0x4D424553); // 64 / 64 / 100
    const std::string region = LE32(0) + Pattern(101 * 64 - 4, 3);
    const std::string file = Encode(form, region);
    ASSERT_EQ(file.size(), 4 + 101 * 64u);
    auto stored = [&](std::size_t i) { return file.substr(4 + i * 64, 64); };
    auto plain = [&](std::size_t i) { return region.substr(i * 64, 64); };
    EXPECT_EQ(stored(0), Enciphered(plain(0)));
    EXPECT_EQ(stored(64), Enciphered(plain(64)));
    EXPECT_EQ(stored(100), plain(100));
    for (std::size_t i = 1; i < 100; ++i) {
        if (i != 64) {
            EXPECT_EQ(stored(i), Inverted(plain(i))) << "block " << i;
        }
    }

    mFolder.WriteFile("mbes.bin", file);
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("mbes.bin"), MetaStream::eModeRead));
    EXPECT_EQ(stream.GetClassCount(), 0);
    std::string body(region.size() - 4, '\0');
    EXPECT_EQ(stream.ReadData(body.data(), static_cast<std::uint32_t>(body.size())), body.size());
    EXPECT_EQ(body, region.substr(4));
    EXPECT_EQ(stream.GetErrorFlags(), 0u);
}

TEST_F(MetaStreamTest, VersionTwoFormLeavesBlockEightyPlainAndEnciphersBlockOneHundredSixty) {
    const Form& form = FormOf(0xFB4A1764); // 128 / 32 / 80
    const std::string region = LE32(0) + Pattern(161 * 128 - 4, 5);
    const std::string file = Encode(form, region);
    EXPECT_EQ(file.substr(4 + 80 * 128, 128), region.substr(80 * 128, 128));
    EXPECT_EQ(file.substr(4 + 160 * 128, 128), Enciphered(region.substr(160 * 128, 128)));

    mFolder.WriteFile("v2.bin", file);
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("v2.bin"), MetaStream::eModeRead));
    std::string body(region.size() - 4, '\0');
    stream.ReadData(body.data(), static_cast<std::uint32_t>(body.size()));
    EXPECT_EQ(body, region.substr(4));
    EXPECT_EQ(stream.GetErrorFlags(), 0u);
}

TEST_F(MetaStreamTest, EmptyFileOpensAsPlainVersionOneWithoutClasses) {
    mFolder.WriteFile("empty.bin", "");
    MetaStream stream;
    EXPECT_TRUE(stream.Open(PathOf("empty.bin"), MetaStream::eModeRead));
    EXPECT_EQ(stream.GetVersion(), 1);
    EXPECT_FALSE(stream.IsBlockMode());
    EXPECT_EQ(stream.GetClassCount(), 0);
    EXPECT_EQ(stream.GetErrorFlags(), 0u);

    mFolder.WriteFile("magic-only.bin", LE32(0x64AFDEAA));
    EXPECT_TRUE(stream.Open(PathOf("magic-only.bin"), MetaStream::eModeRead));
    EXPECT_EQ(stream.GetVersion(), 3);
    EXPECT_TRUE(stream.IsBlockMode());
    EXPECT_EQ(stream.GetClassCount(), 0);
    EXPECT_EQ(stream.GetErrorFlags(), 0u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MetaStreamTest, UnknownOrCutMagicIsRefusedAndTheFileClosed) {
    const std::string files[] = {LE32(0x12345678) + LE32(0), std::string("\x4E\x49", 2)};
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes.size());
        mConsole.Clear();
        mFolder.WriteFile("other.bin", bytes);
        const int closesBefore = mFileSystem.mCloseCalls;
        MetaStream stream;
        EXPECT_FALSE(stream.Open(PathOf("other.bin"), MetaStream::eModeRead));
        EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
        EXPECT_EQ(stream.GetFile(), nullptr);
        EXPECT_EQ(mFileSystem.mCloseCalls, closesBefore + 1);
        const std::string full = mFolder.Path() + "/other.bin";
        EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{
                               {0, "FileSystem", "MetaStream::Open: \"" + full + "\" is not a meta stream file."}}));
    }
}

TEST_F(MetaStreamTest, MissingFileIsReportedByItsBareNameAndLeavesTheErrorFlags) {
    MetaStream stream;
    EXPECT_FALSE(stream.Open("C:\\game/data\\missing.prop", MetaStream::eModeRead));
    EXPECT_EQ(mFileSystem.mLastOpenName, "missing.prop");
    EXPECT_EQ(stream.GetErrorFlags(), 0u);
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{{0, "", "MetaStream::Open: Unable to open \"missing.prop\"."}}));
}

TEST_F(MetaStreamTest, AThousandClassesAreReadAndOneMoreIsRefused) {
    const Form& form = FormOf(0x4D545245);
    std::vector<StoredClass> classes;
    for (int i = 0; i < 1000; ++i)
        classes.push_back({"Type" + std::to_string(i), static_cast<std::uint32_t>(i)});
    mFolder.WriteFile("thousand.bin", Encode(form, ClassTable(form, classes)));
    {
        MetaStream stream;
        ASSERT_TRUE(stream.Open(PathOf("thousand.bin"), MetaStream::eModeRead));
        EXPECT_EQ(stream.GetClassCount(), 1000);
        EXPECT_EQ(stream.GetClassEntry(999).mTypeSymbolCrc, Symbol("Type999").mCrc64);
        EXPECT_EQ(stream.GetErrorFlags(), 0u);
    }
    classes.push_back({"Type1000", 1000});
    mFolder.WriteFile("too-many.bin", Encode(form, ClassTable(form, classes)));
    MetaStream stream;
    EXPECT_FALSE(stream.Open(PathOf("too-many.bin"), MetaStream::eModeRead));
    EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
    EXPECT_EQ(stream.GetClassCount(), 0);
    const std::string full = mFolder.Path() + "/too-many.bin";
    EXPECT_EQ(Lines(),
              (std::vector<ConsoleLine>{
                  {0, "FileSystem", "MetaStream::Open: \"" + full + "\" lists 1001 classes; at most 1000 are read."}}));
    EXPECT_TRUE(stream.Close());
}

TEST_F(MetaStreamTest, ClassCountBeyondTheDataIsRefusedBeforeReadingTheTable) {
    const Form& form = FormOf(0x4D545245);
    // 900 records announced, two present.
    mFolder.WriteFile("short.bin", Encode(form, LE32(900) + ClassTable(form, {{"int", 1}, {"float", 2}}).substr(4)));
    MetaStream stream;
    EXPECT_FALSE(stream.Open(PathOf("short.bin"), MetaStream::eModeRead));
    EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
    EXPECT_EQ(stream.GetClassCount(), 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].text.find("900 classes do not fit the 24 bytes left"), std::string::npos);
}

TEST_F(MetaStreamTest, ClassTableWithANameBeyondTheDataIsRefused) {
    GetMetaClassDescription<int>();
    mFolder.WriteFile("cut-table.bin", LE32(0x4D42494E) + LE32(2) +    // two classes
                                           LE32(3) + "int" + LE32(1) + // the first
                                           LE32(500) + "Vec");         // a name cut short
    MetaStream stream;
    EXPECT_FALSE(stream.Open(PathOf("cut-table.bin"), MetaStream::eModeRead));
    EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
    EXPECT_EQ(stream.GetClassCount(), 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].text.find("a string of 500 bytes does not fit the 3 bytes left"), std::string::npos);
}

TEST_F(MetaStreamTest, OldClassNamesResolveThroughNormalisationAndTheUpgradeTable) {
    GetMetaClassDescription<TestTexture>();
    for (std::uint32_t magic : {0x4D42494Eu, 0xEB794091u}) {
        SCOPED_TRACE(::testing::Message() << std::hex << magic);
        mConsole.Clear();
        const Form& form = FormOf(magic);
        mFolder.WriteFile(
            "old.bin",
            Encode(form,
                   ClassTable(form, {{"class D3DTexture", 7}, {"class Z4Texture", 8}, {"struct Not A Type", 9}})));
        MetaStream stream;
        ASSERT_TRUE(stream.Open(PathOf("old.bin"), MetaStream::eModeRead));
        ASSERT_EQ(stream.GetClassCount(), 3);
        const std::uint64_t texture = GetMetaClassDescription<TestTexture>()->mHash;
        EXPECT_EQ(stream.GetClassEntry(0).mTypeSymbolCrc, texture);
        EXPECT_EQ(stream.GetClassEntry(0).mVersionCrc, 7u);
        EXPECT_EQ(stream.GetClassEntry(1).mTypeSymbolCrc, texture);
        EXPECT_EQ(stream.GetClassEntry(2).mTypeSymbolCrc, Symbol("NotAType").mCrc64);
        EXPECT_EQ(stream.FindClassEntry(GetMetaClassDescription<TestTexture>()), &stream.GetClassEntry(0));
        EXPECT_EQ(Lines(),
                  (std::vector<ConsoleLine>{{2, "", "Warning! Didn't find meta class desription for \"NotAType\""}}));
        EXPECT_EQ(stream.GetErrorFlags(), 0u);
    }
}

TEST_F(MetaStreamTest, StreamAtAStartOffsetIsTransformedFromAfterItsMagic) {
    for (std::uint32_t magic : {0x4D545245u, 0x64AFDEAAu}) {
        SCOPED_TRACE(::testing::Message() << std::hex << magic);
        const Form& form = FormOf(magic);
        const std::string body = Pattern(700, 9);
        mFolder.WriteFile("packed.bin", "0123456789" + Encode(form, ClassTable(form, {{"int", 3}}) + body));
        MetaStream stream;
        ASSERT_TRUE(stream.Open(PathOf("packed.bin"), MetaStream::eModeRead, 10));
        ASSERT_EQ(stream.GetClassCount(), 1);
        EXPECT_EQ(stream.GetClassEntry(0).mVersionCrc, 3u);
        std::string read(700, '\0');
        stream.ReadData(read.data(), 700);
        EXPECT_EQ(read, body);
        EXPECT_EQ(stream.GetPos(), 10u + 4 + 16 + 700);
        EXPECT_EQ(stream.GetErrorFlags(), 0u);
    }
}

// Reading: damaged and short data.

TEST_F(MetaStreamTest, ReadingPastTheEndDeliversWhatIsThereZeroFillsAndFails) {
    for (std::uint32_t magic : {0x4D545245u, 0x4D424553u, 0x64AFDEAAu}) {
        SCOPED_TRACE(::testing::Message() << std::hex << magic);
        mConsole.Clear();
        const Form& form = FormOf(magic);
        // 64 + 10 bytes of body: one full block of the 64-byte form, then a short one.
        const std::string body = Pattern(74, 2);
        mFolder.WriteFile("cut.bin", Encode(form, LE32(0) + body.substr(0, 60)) + body.substr(60));
        MetaStream stream;
        ASSERT_TRUE(stream.Open(PathOf("cut.bin"), MetaStream::eModeRead));
        std::string first(70, '\0');
        EXPECT_EQ(stream.ReadData(first.data(), 70), 70u);
        EXPECT_EQ(first, body.substr(0, 70));
        std::string rest(16, '\x55');
        EXPECT_EQ(stream.ReadData(rest.data(), 16), 4u);
        EXPECT_EQ(rest, body.substr(70) + std::string(12, '\0'));
        EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
        std::uint32_t more = 9;
        EXPECT_EQ(stream.ReadData(&more, 4), 0u);
        EXPECT_EQ(more, 0u);
        // One line for the stream, however many reads fail.
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_EQ(Lines()[0].channel, "FileSystem");
        EXPECT_NE(Lines()[0].text.find("read past the end of the data (4 of 16 bytes)"), std::string::npos);
    }
}

TEST_F(MetaStreamTest, StringsAreCutAtAZeroByteAndAnEmptyLengthKeepsTheText) {
    const Form& form = FormOf(0x4D545245);
    mFolder.WriteFile("strings.bin",
                      Encode(form, LE32(0) + LE32(5) + std::string("ab\0cd", 5) + LE32(0) + LE32(3) + "xyz"));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("strings.bin"), MetaStream::eModeRead));
    String text("before");
    EXPECT_TRUE(stream.SerializeString(text));
    EXPECT_EQ(std::string(text), "ab");
    // A default held before an empty stored text survives it.
    text = "default";
    EXPECT_TRUE(stream.SerializeString(text));
    EXPECT_EQ(std::string(text), "default");
    std::string standard("before");
    EXPECT_TRUE(stream.SerializeStdString(standard));
    EXPECT_EQ(standard, "xyz");
    EXPECT_EQ(stream.GetErrorFlags(), 0u);
}

TEST_F(MetaStreamTest, StringLongerThanTheDataLeftIsRefusedWithoutTouchingTheText) {
    for (std::uint32_t magic : {0x4D545245u, 0x64AFDEAAu}) {
        SCOPED_TRACE(::testing::Message() << std::hex << magic);
        mConsole.Clear();
        const Form& form = FormOf(magic);
        mFolder.WriteFile("long.bin", Encode(form, LE32(0) + LE32(0xFFFFFFF0) + "abc"));
        MetaStream stream;
        ASSERT_TRUE(stream.Open(PathOf("long.bin"), MetaStream::eModeRead));
        String text("unchanged");
        EXPECT_FALSE(stream.SerializeString(text));
        EXPECT_EQ(std::string(text), "unchanged");
        EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_NE(Lines()[0].text.find("a string of 4294967280 bytes does not fit the 3 bytes left"),
                  std::string::npos);
    }
}

TEST_F(MetaStreamTest, StringWhoseLengthIsCutShortLeavesTheText) {
    const Form& form = FormOf(0x4D545245);
    mFolder.WriteFile("short.bin", Encode(form, LE32(0) + "ab"));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("short.bin"), MetaStream::eModeRead));
    String text("unchanged");
    EXPECT_FALSE(stream.SerializeString(text));
    EXPECT_EQ(std::string(text), "unchanged");
    EXPECT_NE(stream.GetErrorFlags(), 0u);
}

TEST_F(MetaStreamTest, NumbersAreStoredLittleEndianAtTheirWidthAndReadBack) {
    ASSERT_TRUE(Write("numbers.bin", [](MetaStream& stream) {
        std::uint8_t u8 = 0xA5;
        std::uint16_t u16 = 0xBEEF;
        std::uint32_t u32 = 0x11223344;
        std::int32_t i32 = -2;
        std::uint64_t u64 = 0x0102030405060708ull;
        float f = 1.5f;
        EXPECT_TRUE(stream.Serialize(u8));
        EXPECT_TRUE(stream.Serialize(u16));
        EXPECT_TRUE(stream.Serialize(u32));
        EXPECT_TRUE(stream.Serialize(i32));
        EXPECT_TRUE(stream.Serialize(u64));
        EXPECT_TRUE(stream.Serialize(f));
    }));
    const std::string body = std::string("\xA5\xEF\xBE", 3) + LE32(0x11223344) + LE32(0xFFFFFFFE) +
                             std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) + LE32(0x3FC00000);
    EXPECT_EQ(mFolder.ReadFile("numbers.bin"), LE32(0x64AFDEAA) + LE32(0) + body);

    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("numbers.bin"), MetaStream::eModeRead));
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::int32_t i32 = 0;
    std::uint64_t u64 = 0;
    float f = 0.0f;
    EXPECT_TRUE(stream.Serialize(u8) && stream.Serialize(u16) && stream.Serialize(u32) && stream.Serialize(i32) &&
                stream.Serialize(u64) && stream.Serialize(f));
    EXPECT_EQ(u8, 0xA5);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(u32, 0x11223344u);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(f, 1.5f);
    EXPECT_FALSE(stream.HasFailed());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MetaStreamTest, ANumberCutShortIsZeroNotPartlyReadAndFailsTheStreamWithOneLine) {
    const Form& form = FormOf(0x4D545245);
    mFolder.WriteFile("short.bin", Encode(form, LE32(0) + "\x11\x22\x33\x44\x55\x66"));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("short.bin"), MetaStream::eModeRead));
    std::uint64_t wide = 7;
    EXPECT_FALSE(stream.Serialize(wide));
    EXPECT_EQ(wide, 0u);
    EXPECT_TRUE(stream.HasFailed());
    float after = 2.0f;
    EXPECT_FALSE(stream.Serialize(after));
    EXPECT_EQ(after, 0.0f);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].channel, "FileSystem");
    EXPECT_NE(Lines()[0].text.find("read past the end of the data (6 of 8 bytes)"), std::string::npos);
}

TEST_F(MetaStreamTest, OnlyTheFirstFailureOfAStreamWritesALine) {
    const Form& form = FormOf(0x4D545245);
    mFolder.WriteFile("fail.bin", Encode(form, LE32(0) + LE32(1) + LE32(2)));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("fail.bin"), MetaStream::eModeRead));
    std::uint32_t value = 0;
    stream.Serialize(value);
    EXPECT_FALSE(stream.HasFailed());
    stream.Fail("a record of %d parts is damaged", 3);
    EXPECT_TRUE(stream.HasFailed());
    EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
    stream.Fail("a second fault");
    stream.FailWithLine("Dlg System", "a line of its own\n");
    EXPECT_TRUE(stream.Serialize(value)); // a failed stream still delivers the bytes it has
    EXPECT_EQ(value, 2u);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].channel, "FileSystem");
    EXPECT_EQ(Lines()[0].text, "MetaStream: \"" + std::string(stream.GetFullName()) +
                                   "\": a record of 3 parts is damaged at offset 0xC.");

    MetaStream other;
    ASSERT_TRUE(other.Open(PathOf("fail.bin"), MetaStream::eModeRead));
    other.FailWithLine("Dlg System", "%s: a line of its own\n", "fail.bin");
    other.Fail("not written");
    EXPECT_TRUE(other.HasFailed());
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[1], (ConsoleLine{0, "Dlg System", "fail.bin: a line of its own"}));
}

TEST_F(MetaStreamTest, SectionSizesOutsideTheDataFailTheStream) {
    struct Case {
        const char* what;
        std::uint32_t size;
        const char* message;
    };
    const Case cases[] = {
        {"below its own field", 3, "a section size of 3 is below 4"},
        {"past the end", 4 + 9, "a section of 13 bytes does not fit the 8 bytes left"},
    };
    for (std::uint32_t magic : {0x4D545245u, 0x4D424553u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << std::hex << magic << " " << c.what);
            mConsole.Clear();
            const Form& form = FormOf(magic);
            mFolder.WriteFile("section.bin", Encode(form, LE32(0) + LE32(c.size) + LE32(1) + LE32(2)));
            MetaStream stream;
            ASSERT_TRUE(stream.Open(PathOf("section.bin"), MetaStream::eModeRead));
            stream.BeginBlock();
            EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
            ASSERT_EQ(Lines().size(), 1u);
            EXPECT_NE(Lines()[0].text.find(c.message), std::string::npos) << Lines()[0].text;
            // The section's end is kept inside the data, so closing it reads nothing outside.
            stream.EndBlock();
            EXPECT_LE(stream.GetPos(), 4u + 16u);
        }
    }
}

// Reading: sections and skipping, in plain and in block-transformed streams.

class MetaStreamSkipTest : public MetaStreamTest, public ::testing::WithParamInterface<std::uint32_t> {};

// Body: a section of 300 bytes, a u32 marker, then a section of 6 bytes and 8 more bytes.
std::string SkipBody() {
    return LE32(4 + 300) + Pattern(300, 4) + LE32(0xFEEDBEEF) + LE32(4 + 2) + "xy" + LE32(0x01020304) + LE32(99);
}

TEST_P(MetaStreamSkipTest, EndBlockMovesToTheEndOfASectionReadShort) {
    mFolder.WriteFile("skip.bin", Encode(FormOf(GetParam()), LE32(0) + SkipBody()));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("skip.bin"), MetaStream::eModeRead));
    stream.BeginBlock();
    std::uint8_t head[10];
    stream.ReadData(head, 10);
    stream.EndBlock();
    std::uint32_t marker = 0;
    stream.ReadData(&marker, 4);
    EXPECT_EQ(marker, 0xFEEDBEEFu);
    EXPECT_EQ(stream.GetErrorFlags(), 0u);
}

TEST_P(MetaStreamSkipTest, SkipToBlockEndAndAdvanceMoveForward) {
    mFolder.WriteFile("skip.bin", Encode(FormOf(GetParam()), LE32(0) + SkipBody()));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("skip.bin"), MetaStream::eModeRead));
    stream.BeginBlock();
    stream.SkipToBlockEnd();
    EXPECT_EQ(stream.GetPos(), 4u + 4 + 4 + 300);
    stream.EndBlock();
    stream.Advance(4 + 4 + 2); // the marker and the second section
    std::uint32_t value = 0;
    stream.ReadData(&value, 4);
    EXPECT_EQ(value, 0x01020304u);
    const std::uint32_t end = stream.Seek(4, FileInterface::kSeekCurrent);
    EXPECT_EQ(end, 4u + 4 + 4 + 300 + 4 + 4 + 2 + 4 + 4);
    EXPECT_EQ(stream.GetPos(), end);
    EXPECT_EQ(stream.GetErrorFlags(), 0u);
}

TEST_P(MetaStreamSkipTest, ContentsRunningPastTheirSectionFailTheStream) {
    mFolder.WriteFile("skip.bin", Encode(FormOf(GetParam()), LE32(0) + SkipBody()));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("skip.bin"), MetaStream::eModeRead));
    stream.BeginBlock();
    stream.SkipToBlockEnd();
    stream.EndBlock();
    stream.Advance(4);
    stream.BeginBlock(); // 2 bytes of contents, read as 4
    std::uint32_t value = 0;
    stream.ReadData(&value, 4);
    stream.EndBlock();
    EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].text.find("a section's contents ran 2 bytes past its end"), std::string::npos);
}

TEST_P(MetaStreamSkipTest, AdvancingPastTheEndStopsThereAndFailsTheStream) {
    mFolder.WriteFile("skip.bin", Encode(FormOf(GetParam()), LE32(0) + SkipBody()));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("skip.bin"), MetaStream::eModeRead));
    stream.Advance(10000);
    EXPECT_EQ(stream.GetPos(), 4u + 4 + SkipBody().size());
    EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].text.find("skipped past the end of the data (322 of 10000 bytes)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(PlainAndBlockForms, MetaStreamSkipTest,
                         ::testing::Values(0x4D545245u, 0x4D424553u, 0xFB4A1764u, 0x64AFDEAAu),
                         [](const ::testing::TestParamInfo<std::uint32_t>& paramInfo) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Magic%08X", paramInfo.param);
                             return std::string(name);
                         });

TEST_F(MetaStreamTest, BlockModeReaderCannotSeekBack) {
    mFolder.WriteFile("seek.bin", Encode(FormOf(0x64AFDEAA), LE32(0) + Pattern(600, 6)));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("seek.bin"), MetaStream::eModeRead));
    std::uint8_t bytes[20];
    stream.ReadData(bytes, 20);
    EXPECT_EQ(stream.GetPos(), 28u);
    EXPECT_EQ(stream.Seek(0, FileInterface::kSeekBegin), FileInterface::kInvalidPosition);
    EXPECT_EQ(stream.GetPos(), 28u);
    EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
    // Forward still works: from the start of the file, into the third block.
    EXPECT_EQ(stream.Seek(4 + 4 + 520, FileInterface::kSeekBegin), 528u);
    std::uint8_t byte = 0;
    stream.ReadData(&byte, 1);
    EXPECT_EQ(byte, static_cast<std::uint8_t>(Pattern(600, 6)[520]));
}

// Writing.

TEST_F(MetaStreamTest, CloseWritesTheBlockMagicAndLeavesAShortRegionUnchanged) {
    ASSERT_TRUE(Write("one.bin", [](MetaStream& stream) {
        stream.AddClassEntry(LayoutOf("Sample", 0xCAFEF00D));
        const std::uint32_t value = 0x11223344;
        stream.WriteData(&value, 4);
    }));
    const std::string file = mFolder.ReadFile("one.bin");
    EXPECT_EQ(file, std::string("\xAA\xDE\xAF\x64", 4) + LE32(1) + LE64(Symbol("Sample").mCrc64) + LE32(0xCAFEF00D) +
                        LE32(0x11223344));
    EXPECT_FALSE(mFolder.Exists("one.bin.tmp"));
}

TEST_F(MetaStreamTest, ThreeHundredByteRegionIsOneEncipheredBlockAndFortyFourPlainBytes) {
    const std::string body = Pattern(296, 8);
    ASSERT_TRUE(Write("block.bin", [&](MetaStream& stream) { stream.WriteData(body.data(), 296); }));
    const std::string region = LE32(0) + body;
    const std::string file = mFolder.ReadFile("block.bin");
    ASSERT_EQ(file.size(), 304u);
    EXPECT_EQ(file.substr(0, 4), std::string("\xAA\xDE\xAF\x64", 4));
    EXPECT_EQ(file.substr(4, 256), Enciphered(region.substr(0, 256)));
    EXPECT_EQ(file.substr(260), region.substr(256));
}

TEST_F(MetaStreamTest, WrittenBlocksAreEncipheredEveryEighthAndInvertedOtherwise) {
    const std::string body = Pattern(26 * 256, 10);
    ASSERT_TRUE(Write("many.bin", [&](MetaStream& stream) { stream.WriteData(body.data(), 26 * 256); }));
    const std::string region = LE32(0) + body;
    const std::string file = mFolder.ReadFile("many.bin");
    ASSERT_EQ(file.size(), 4 + region.size());
    for (std::size_t i = 0; i < 26; ++i) {
        const std::string plain = region.substr(i * 256, 256);
        const std::string expected = i % 8 == 0 ? Enciphered(plain) : Inverted(plain);
        EXPECT_EQ(file.substr(4 + i * 256, 256), expected) << "block " << i;
    }
    EXPECT_EQ(file.substr(4 + 26 * 256), region.substr(26 * 256)); // the short final block
}

TEST_F(MetaStreamTest, ALargeBodyIsStoredBlockByBlockWhateverThePiecesItWasWrittenIn) {
    // Three class records put the body 40 bytes into the first block, so its blocks straddle
    // the writer's internal pages; writes of one byte up to several blocks at a time.
    const Form& form = FormOf(0x64AFDEAA);
    const std::string body = Pattern(300000 + 37, 11);
    const std::vector<StoredClass> classes = {{"A", 1}, {"B", 2}, {"C", 3}};
    ASSERT_TRUE(Write("large.bin", [&](MetaStream& stream) {
        for (const StoredClass& c : classes)
            stream.AddClassEntry(LayoutOf(c.name.c_str(), c.crc));
        const std::uint32_t pieces[] = {1, 4, 255, 256, 257, 1000, 70000, 100000};
        std::size_t at = 0;
        for (std::size_t i = 0; at < body.size(); ++i) {
            const std::size_t n = std::min<std::size_t>(pieces[i % std::size(pieces)], body.size() - at);
            EXPECT_EQ(stream.WriteData(body.data() + at, static_cast<std::uint32_t>(n)), n);
            at += n;
        }
    }));
    const std::string expected = Encode(form, ClassTable(form, classes) + body);
    const std::string file = mFolder.ReadFile("large.bin");
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected) << "the stored bytes differ from the block-by-block form";
}

TEST_F(MetaStreamTest, LargeReadsOfEveryBlockFormDeliverTheBodyAndStopAtACutFinalBlock) {
    for (std::uint32_t magic : {0x4D424553u, 0xFB4A1764u, 0x64AFDEAAu}) {
        const Form& form = FormOf(magic);
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(::testing::Message() << std::hex << magic << (cut ? " cut" : " whole"));
            mConsole.Clear();
            const std::string body = Pattern(100000 + 21, 12);
            std::string file = Encode(form, LE32(0) + body);
            // Cut: the file ends 5 bytes into a block the region had whole.
            const std::size_t kept = cut ? 4 + (50000 / form.blockSize) * form.blockSize + 5 : file.size();
            file.resize(kept);
            mFolder.WriteFile("large.bin", file);
            MetaStream stream;
            ASSERT_TRUE(stream.Open(PathOf("large.bin"), MetaStream::eModeRead));
            std::string read(body.size(), '\x55');
            const std::uint32_t pieces[] = {3, 70000, 512, 40000};
            std::size_t at = 0;
            std::uint32_t delivered = 0;
            for (std::size_t i = 0; at < read.size(); ++i) {
                const std::size_t n = std::min<std::size_t>(pieces[i % std::size(pieces)], read.size() - at);
                delivered += stream.ReadData(read.data() + at, static_cast<std::uint32_t>(n));
                at += n;
            }
            if (!cut) {
                EXPECT_EQ(delivered, body.size());
                EXPECT_TRUE(read == body) << "the body read back differs";
                EXPECT_EQ(stream.GetErrorFlags(), 0u);
                EXPECT_TRUE(Lines().empty());
                continue;
            }
            ExpectCutFinalBlockRead(read, body, file, kept, delivered, stream);
        }
    }
}

// Large bodies and reads hand their blocks to a job manager. This one runs the calls of each
// SubmitCalls on a thread of its own, so whatever it counts ran off the stream's thread.
class ThreadJobManager final : public JobManager {
public:
    std::unique_ptr<JobSet> CreateJobSet() override { return std::make_unique<Set>(mCalls, mSawBlockWriteOn); }
    std::atomic<int> mCalls{0};
    // Whether a call's thread saw the block-write switch on (the closing thread holds it on).
    std::atomic<bool> mSawBlockWriteOn{false};

private:
    class Set final : public JobSet {
    public:
        Set(std::atomic<int>& calls, std::atomic<bool>& sawBlockWriteOn)
            : mCalls(calls), mSawBlockWriteOn(sawBlockWriteOn) {}
        ~Set() override { Wait(); }
        void Begin(int) override {}
        bool Wait() override {
            for (std::thread& thread : mThreads)
                thread.join();
            mThreads.clear();
            return true;
        }
        void CompleteOne() override {}
        void Submit(const void*, std::uint32_t, void*, std::uint32_t) override { ADD_FAILURE() << "an inflation job"; }
        void SubmitCalls(CallFunction call, const void* context, int count) override {
            mThreads.emplace_back([this, call, context, count] {
                if (MetaStream::IsBlockWriteOn())
                    mSawBlockWriteOn.store(true);
                for (int i = 0; i < count; ++i) {
                    call(context, i);
                    mCalls.fetch_add(1);
                }
            });
        }
        int FirstFailedJob() const override { return -1; }

    private:
        std::atomic<int>& mCalls;
        std::atomic<bool>& mSawBlockWriteOn;
        std::vector<std::thread> mThreads;
    };
};

// The stream's job manager for a scope; the test owns the manager, which outlives the scope.
class StreamJobManager {
public:
    explicit StreamJobManager(JobManager* manager) {
        MetaStream::SetJobManager(manager != nullptr ? std::shared_ptr<JobManager>(manager, [](JobManager*) {})
                                                     : nullptr);
    }
    ~StreamJobManager() { MetaStream::SetJobManager(nullptr); }
    StreamJobManager(const StreamJobManager&) = delete;
    StreamJobManager& operator=(const StreamJobManager&) = delete;
};

enum class Jobs { eNone, eOwnThreads, eWorkers };

const char* NameOf(Jobs jobs) {
    return jobs == Jobs::eNone ? "no job manager" : jobs == Jobs::eOwnThreads ? "calls on threads" : "job workers";
}

// The manager of a run of the table, and what it proves ran.
struct JobsUnderTest {
    explicit JobsUnderTest(Jobs kind) : jobs(kind) {
        if (kind == Jobs::eWorkers)
            workers = std::make_unique<JobManager_Async>(3);
    }
    JobManager* Manager() {
        return jobs == Jobs::eWorkers      ? static_cast<JobManager*>(workers.get())
               : jobs == Jobs::eOwnThreads ? &threads
                                           : nullptr;
    }
    // The stream's blocks went to the jobs: to other threads, or to the started workers.
    void ExpectJobsRan() const {
        if (jobs == Jobs::eOwnThreads) {
            EXPECT_GT(threads.mCalls.load(), 0);
        }
        if (jobs == Jobs::eWorkers) {
            EXPECT_EQ(workers->GetStartedWorkerCount(), 3);
            EXPECT_GT(workers->GetJobsRun(), 0);
        }
    }
    Jobs jobs;
    ThreadJobManager threads;
    std::unique_ptr<JobManager_Async> workers;
};

TEST_F(MetaStreamTest, ALargeBodyTransformedAsJobsIsStoredBlockByBlock) {
    // Four pages of body after a 4-byte table (blocks straddle the writer's pages), an odd
    // length after three records, and 21 records, whose table fills exactly one block.
    const Form& form = FormOf(0x64AFDEAA);
    struct Case {
        std::size_t bodyLength;
        int classCount;
    };
    for (const Case& c : {Case{0x40000, 0}, Case{1300037, 3}, Case{700001, 21}}) {
        for (const Jobs kind : {Jobs::eNone, Jobs::eOwnThreads, Jobs::eWorkers}) {
            SCOPED_TRACE(::testing::Message()
                         << c.bodyLength << " bytes, " << c.classCount << " classes, " << NameOf(kind));
            JobsUnderTest jobs(kind);
            StreamJobManager manager(jobs.Manager());
            const std::string body = Pattern(c.bodyLength, 13);
            std::vector<StoredClass> classes;
            for (int i = 0; i < c.classCount; ++i)
                classes.push_back({"Class" + std::to_string(i), static_cast<std::uint32_t>(i + 1)});
            ASSERT_TRUE(Write("jobs.bin", [&](MetaStream& stream) {
                for (const StoredClass& stored : classes)
                    stream.AddClassEntry(LayoutOf(stored.name.c_str(), stored.crc));
                const std::uint32_t pieces[] = {7, 300000, 256, 65536};
                std::size_t at = 0;
                for (std::size_t i = 0; at < body.size(); ++i) {
                    const std::size_t n = std::min<std::size_t>(pieces[i % std::size(pieces)], body.size() - at);
                    stream.WriteData(body.data() + at, static_cast<std::uint32_t>(n));
                    at += n;
                }
            }));
            const std::string expected = Encode(form, ClassTable(form, classes) + body);
            const std::string file = mFolder.ReadFile("jobs.bin");
            ASSERT_EQ(file.size(), expected.size());
            EXPECT_TRUE(file == expected) << "the stored bytes differ from the block-by-block form";
            jobs.ExpectJobsRan();
        }
    }
}

// Closed into a file in memory, the body's blocks go straight into the file's pages, wherever
// the stream starts in it; a stream closed inside the file's bytes takes the usual path. Either
// way the file holds exactly the block-by-block form after what was there.
TEST_F(MetaStreamTest, ALargeBodyClosedIntoAFileInMemoryIsStoredBlockByBlockAfterItsBytes) {
    const Form& form = FormOf(0x64AFDEAA);
    struct Case {
        std::size_t before;   // bytes in the file before the stream
        std::size_t position; // where the stream starts
        std::size_t bodyLength;
        int classCount;
    };
    const Case cases[] = {
        {0, 0, 0x40000, 0},         // pages of body and file lie alike, off by the header
        {5, 5, 1300037, 3},         // blocks straddle the file's pages and the body's
        {65533, 65533, 700001, 21}, // the table's block ends just past the file's first page
        {100000, 40, 300000, 1},    // inside the file's bytes: overwritten, then extended
        {3, 3, 1000, 2},            // a body of less than a page
    };
    for (const Case& c : cases) {
        for (const Jobs kind : {Jobs::eNone, Jobs::eOwnThreads, Jobs::eWorkers}) {
            SCOPED_TRACE(::testing::Message() << c.before << " bytes before, at " << c.position << ", " << c.bodyLength
                                              << " bytes of body, " << NameOf(kind));
            JobsUnderTest jobs(kind);
            StreamJobManager manager(jobs.Manager());
            const std::string before = Pattern(c.before, 16);
            const std::string body = Pattern(c.bodyLength, 17);
            std::vector<StoredClass> classes;
            for (int i = 0; i < c.classCount; ++i)
                classes.push_back({"Class" + std::to_string(i), static_cast<std::uint32_t>(i + 7)});
            FileMemory out;
            out.Write(before.data(), static_cast<std::uint32_t>(before.size()));
            out.Seek(static_cast<std::int32_t>(c.position), FileInterface::kSeekBegin);
            MetaStream stream;
            ASSERT_TRUE(stream.Open(PathOf("into.bin"), MetaStream::eModeWrite));
            for (const StoredClass& stored : classes)
                stream.AddClassEntry(LayoutOf(stored.name.c_str(), stored.crc));
            stream.WriteData(body.data(), static_cast<std::uint32_t>(body.size()));
            ASSERT_TRUE(stream.CloseInto(out));

            const std::string expected = before.substr(0, c.position) + Encode(form, ClassTable(form, classes) + body);
            std::string file(out.GetSize(), '\0');
            out.CopyToBuffer(file.data(), static_cast<std::uint32_t>(file.size()));
            ASSERT_EQ(file.size(), std::max(expected.size(), before.size()));
            EXPECT_TRUE(file.substr(0, expected.size()) == expected) << "the stored bytes differ";
            EXPECT_EQ(out.Tell(), expected.size());
            if (c.bodyLength >= 0x40000)
                jobs.ExpectJobsRan();
        }
    }
}

// While one thread closes a stream, streams written on other threads keep writing plainly.
TEST_F(MetaStreamTest, TheBlockWriteSwitchIsOnOnlyForTheClosingThread) {
    ThreadJobManager threads;
    StreamJobManager manager(&threads);
    const std::string body = Pattern(0x40000, 15);
    ASSERT_TRUE(Write("switch.bin", [&](MetaStream& stream) {
        stream.WriteData(body.data(), static_cast<std::uint32_t>(body.size()));
    }));
    EXPECT_GT(threads.mCalls.load(), 0);
    EXPECT_FALSE(threads.mSawBlockWriteOn.load());
    EXPECT_FALSE(MetaStream::IsBlockWriteOn());
}

// A large write goes to the jobs as it is made, not only at Close: its pages are filled by them
// wherever it starts in the body, over bytes written before it or past the body's end, and the
// stream then stores exactly what a plain copy would have held.
TEST_F(MetaStreamTest, ALargeWriteIsCopiedIntoTheBodyByTheJobsWhereverItStarts) {
    const Form& form = FormOf(0x64AFDEAA);
    struct Case {
        std::size_t before;  // bytes written first
        std::size_t restart; // where the large write starts (a seek back when below before)
        std::size_t length;
    };
    const Case cases[] = {
        {0, 0, 0x40000},          // page-aligned, exactly the smallest large write
        {65535, 65535, 300001},   // one byte short of a page: straddles five pages
        {400000, 70000, 300000},  // inside the bytes before it, ending inside them too
        {200000, 131072, 500000}, // from a page boundary inside them, then past their end
    };
    for (const Case& c : cases) {
        for (const Jobs kind : {Jobs::eOwnThreads, Jobs::eWorkers}) {
            SCOPED_TRACE(::testing::Message()
                         << c.before << " bytes, then " << c.length << " at " << c.restart << ", " << NameOf(kind));
            JobsUnderTest jobs(kind);
            StreamJobManager manager(jobs.Manager());
            const std::string first = Pattern(c.before, 18);
            const std::string large = Pattern(c.length, 19);
            std::string body = first;
            body.resize(std::max(c.before, c.restart + c.length));
            body.replace(c.restart, c.length, large);
            ASSERT_TRUE(Write("copy.bin", [&](MetaStream& stream) {
                stream.WriteData(first.data(), static_cast<std::uint32_t>(first.size()));
                stream.Seek(static_cast<std::int32_t>(c.restart), FileInterface::kSeekBegin);
                EXPECT_EQ(stream.WriteData(large.data(), static_cast<std::uint32_t>(large.size())), large.size());
                stream.Seek(0, FileInterface::kSeekEnd);
                // Nothing has been closed yet: whatever ran, ran for the write.
                jobs.ExpectJobsRan();
                EXPECT_EQ(stream.GetPos(), body.size());
            }));
            const std::string expected = Encode(form, LE32(0) + body);
            const std::string file = mFolder.ReadFile("copy.bin");
            ASSERT_EQ(file.size(), expected.size());
            EXPECT_TRUE(file == expected) << "the stored bytes differ from the block-by-block form";
        }
    }
}

TEST_F(MetaStreamTest, LargeReadsAsJobsDeliverTheBodyAndStopAtACutFinalBlock) {
    for (std::uint32_t magic : {0x4D424553u, 0xFB4A1764u, 0x64AFDEAAu}) {
        const Form& form = FormOf(magic);
        const std::string body = Pattern(1500000 + 21, 14);
        const std::string whole = Encode(form, LE32(0) + body);
        for (const Jobs kind : {Jobs::eOwnThreads, Jobs::eWorkers}) {
            for (const bool cut : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << std::hex << magic << std::dec << ", " << NameOf(kind) << (cut ? ", cut" : ", whole"));
                mConsole.Clear();
                JobsUnderTest jobs(kind);
                StreamJobManager manager(jobs.Manager());
                // Cut: the file ends 5 bytes into a block inside the second large read.
                const std::size_t kept = cut ? 4 + (1300000 / form.blockSize) * form.blockSize + 5 : whole.size();
                const std::string file = whole.substr(0, kept);
                mFolder.WriteFile("large.bin", file);
                MetaStream stream;
                ASSERT_TRUE(stream.Open(PathOf("large.bin"), MetaStream::eModeRead));
                std::string read(body.size(), '\x55');
                const std::uint32_t pieces[] = {3, 1200000, 512, 400000};
                std::size_t at = 0;
                std::uint32_t delivered = 0;
                for (std::size_t i = 0; at < read.size(); ++i) {
                    const std::size_t n = std::min<std::size_t>(pieces[i % std::size(pieces)], read.size() - at);
                    delivered += stream.ReadData(read.data() + at, static_cast<std::uint32_t>(n));
                    at += n;
                }
                jobs.ExpectJobsRan();
                if (!cut) {
                    EXPECT_EQ(delivered, body.size());
                    EXPECT_TRUE(read == body) << "the body read back differs";
                    EXPECT_EQ(stream.GetErrorFlags(), 0u);
                    EXPECT_TRUE(Lines().empty());
                    continue;
                }
                ExpectCutFinalBlockRead(read, body, file, kept, delivered, stream);
            }
        }
    }
}

// A manager whose job sets say when they are made and hold their calls until the gate opens,
// and count on the manager when they are gone.
class GatedJobManager final : public JobManager {
public:
    std::unique_ptr<JobSet> CreateJobSet() override {
        mSetsMade.fetch_add(1);
        return std::make_unique<Set>(*this);
    }
    std::atomic<int> mSetsMade{0};
    std::atomic<int> mSetsGone{0};
    std::atomic<bool> mbOpen{false};

private:
    class Set final : public JobSet {
    public:
        explicit Set(GatedJobManager& manager) : mManager(manager) {}
        ~Set() override { mManager.mSetsGone.fetch_add(1); }
        void Begin(int) override {}
        bool Wait() override { return true; }
        void CompleteOne() override {}
        void Submit(const void*, std::uint32_t, void*, std::uint32_t) override { ADD_FAILURE() << "an inflation job"; }
        void SubmitCalls(CallFunction call, const void* context, int count) override {
            while (!mManager.mbOpen.load())
                std::this_thread::yield();
            for (int i = 0; i < count; ++i)
                call(context, i);
        }
        int FirstFailedJob() const override { return -1; }

    private:
        GatedJobManager& mManager;
    };
};

// An engine restart takes the job manager away and lets go of it while a stream may be read on
// another thread: the stream holds the manager, which lives until the stream is done with it,
// and the stream delivers its bytes. Run under ThreadSanitizer too.
TEST_F(MetaStreamTest, AJobManagerTakenAwayLivesUntilTheStreamOnAnotherThreadLetsItGo) {
    const Form& form = FormOf(0x64AFDEAA);
    const std::string body = Pattern(0x80000 + 77, 16);
    mFolder.WriteFile("shared.bin", Encode(form, LE32(0) + body));
    auto manager = std::make_shared<GatedJobManager>();
    const std::weak_ptr<GatedJobManager> watched = manager;
    MetaStream::SetJobManager(manager);
    std::string read(body.size(), '\0');
    std::uint32_t delivered = 0;
    std::thread reader([&] {
        MetaStream stream;
        if (stream.Open(PathOf("shared.bin"), MetaStream::eModeRead))
            delivered = stream.ReadData(read.data(), static_cast<std::uint32_t>(read.size()));
    });
    while (manager->mSetsMade.load() == 0)
        std::this_thread::yield();
    GatedJobManager& jobs = *manager;
    MetaStream::SetJobManager(nullptr);
    manager.reset();
    // The reading stream holds the manager: neither the slot nor this test does any more.
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(MetaStream::GetJobManager(), nullptr);
    jobs.mbOpen.store(true);
    reader.join();
    EXPECT_TRUE(watched.expired()) << "the stream kept the manager after it was done";
    EXPECT_EQ(delivered, body.size());
    EXPECT_TRUE(read == body) << "the body read back differs";
}

// Below the size where handing blocks out pays, the stream keeps them on its own thread.
TEST_F(MetaStreamTest, ASmallBodyWrittenAndReadWithAJobManagerStartsNoWorker) {
    JobManager_Async workers(2);
    StreamJobManager manager(&workers);
    const Form& form = FormOf(0x64AFDEAA);
    const std::string body = Pattern(0x40000 - 100, 15);
    ASSERT_TRUE(Write("small.bin", [&](MetaStream& stream) {
        EXPECT_EQ(stream.WriteData(body.data(), static_cast<std::uint32_t>(body.size())), body.size());
    }));
    EXPECT_TRUE(mFolder.ReadFile("small.bin") == Encode(form, LE32(0) + body));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("small.bin"), MetaStream::eModeRead));
    std::string read(body.size(), '\0');
    EXPECT_EQ(stream.ReadData(read.data(), static_cast<std::uint32_t>(read.size())), body.size());
    EXPECT_TRUE(read == body);
    EXPECT_EQ(workers.GetStartedWorkerCount(), 0);
    EXPECT_EQ(workers.GetJobsRun(), 0);
}

TEST_F(MetaStreamTest, SectionAroundTenBytesStoresTheSizeFourteen) {
    ASSERT_TRUE(Write("section.bin", [](MetaStream& stream) {
        stream.BeginBlock();
        stream.WriteData("0123456789", 10);
        stream.EndBlock();
        stream.WriteData("!", 1);
    }));
    EXPECT_EQ(mFolder.ReadFile("section.bin"), LE32(0x64AFDEAA) + LE32(0) + LE32(14) + "0123456789!");
}

TEST_F(MetaStreamTest, EmptyStringStoresOnlyItsLength) {
    ASSERT_TRUE(Write("strings.bin", [](MetaStream& stream) {
        String empty;
        String text("abc");
        stream.SerializeString(empty);
        stream.SerializeString(text);
    }));
    EXPECT_EQ(mFolder.ReadFile("strings.bin"), LE32(0x64AFDEAA) + LE32(0) + LE32(0) + LE32(3) + "abc");
}

TEST_F(MetaStreamTest, WrittenStreamReadsBackWithItsClassTableSectionsAndStrings) {
    const std::string big = Pattern(5000, 12);
    ASSERT_TRUE(Write("round.bin", [&](MetaStream& stream) {
        EXPECT_EQ(stream.GetVersion(), 3);
        stream.AddClassEntry(LayoutOf("int", 0x2144DF1C));
        stream.AddClassEntry(LayoutOf("String", 0xFFFFFFFF));
        stream.AddClassEntry(LayoutOf("int", 0x99999999)); // listed once
        String name("a name");
        stream.SerializeString(name);
        stream.BeginBlock();
        stream.WriteData(big.data(), 5000);
        stream.BeginBlock();
        stream.WriteData("in", 2);
        stream.EndBlock();
        stream.EndBlock();
        const std::uint32_t last = 0xABCDEF01;
        stream.WriteData(&last, 4);
        EXPECT_FALSE(MetaStream::IsBlockWriteOn());
    }));

    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("round.bin"), MetaStream::eModeRead));
    ASSERT_EQ(stream.GetClassCount(), 2);
    EXPECT_EQ(stream.GetClassEntry(0).mVersionCrc, 0x2144DF1Cu);
    EXPECT_EQ(stream.GetClassEntry(1).mTypeSymbolCrc, Symbol("String").mCrc64);
    String name;
    stream.SerializeString(name);
    EXPECT_EQ(std::string(name), "a name");
    stream.BeginBlock();
    std::string read(5000, '\0');
    stream.ReadData(read.data(), 5000);
    EXPECT_EQ(read, big);
    stream.BeginBlock();
    char in[2] = {};
    stream.ReadData(in, 2);
    EXPECT_EQ(std::string(in, 2), "in");
    stream.EndBlock();
    stream.EndBlock();
    std::uint32_t last = 0;
    stream.ReadData(&last, 4);
    EXPECT_EQ(last, 0xABCDEF01u);
    EXPECT_EQ(stream.GetErrorFlags(), 0u);
    EXPECT_EQ(stream.GetPos(), mFolder.ReadFile("round.bin").size());
}

TEST_F(MetaStreamTest, AFailedWriteLeavesTheExistingFileAndNoTemporary) {
    mFolder.WriteFile("save.bin", "old contents");
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("save.bin"), MetaStream::eModeWrite));
    const std::string body = Pattern(1000, 1);
    stream.WriteData(body.data(), 1000);
    PlatformFile::InjectFailures(PlatformFile::eOperationWrite, 1, WindowsError::kErrorDiskFull);
    EXPECT_FALSE(stream.Close());
    EXPECT_FALSE(MetaStream::IsBlockWriteOn());
    EXPECT_EQ(mFolder.ReadFile("save.bin"), "old contents");
    EXPECT_FALSE(mFolder.Exists("save.bin.tmp"));
    EXPECT_EQ(Lines().back(), (ConsoleLine{0, "FileSystem", "MetaStream::Close: Unable to write \"save.bin\"."}));
}

TEST_F(MetaStreamTest, AReplaceThatFailsLeavesTheExistingFileAndNoTemporary) {
    mFolder.WriteFile("save.bin", "old contents");
    mpRoot->mbRefuseReplace = true;
    EXPECT_FALSE(Write("save.bin", [](MetaStream& stream) { stream.WriteData("new", 3); }));
    EXPECT_EQ(mFolder.ReadFile("save.bin"), "old contents");
    EXPECT_FALSE(mFolder.Exists("save.bin.tmp"));
    EXPECT_EQ(Lines(),
              (std::vector<ConsoleLine>{{0, "FileSystem", "MetaStream::Close: Unable to replace \"save.bin\"."}}));
}

TEST_F(MetaStreamTest, ASuccessfulWriteReplacesTheExistingFile) {
    mFolder.WriteFile("save.bin", "old contents");
    ASSERT_TRUE(Write("save.bin", [](MetaStream& stream) { stream.WriteData("new", 3); }));
    EXPECT_EQ(mFolder.ReadFile("save.bin"), LE32(0x64AFDEAA) + LE32(0) + "new");
    EXPECT_EQ(mpRoot->mReplaces, 1);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MetaStreamTest, ABodyThatCouldNotBeWrittenWholeIsNotSaved) {
    mFolder.WriteFile("save.bin", "old contents");
    EXPECT_FALSE(Write("save.bin", [](MetaStream& stream) {
        stream.WriteData("new", 3);
        EXPECT_EQ(stream.WriteData(nullptr, 4), 0u);
        EXPECT_EQ(stream.GetErrorFlags(), kMetaStreamErrorFailed);
    }));
    EXPECT_EQ(mFolder.ReadFile("save.bin"), "old contents");
    EXPECT_EQ(mpRoot->mOpens, 0);
    EXPECT_EQ(Lines(),
              (std::vector<ConsoleLine>{
                  {0, "FileSystem", "MetaStream::Close: \"save.bin\" was not written: its contents are incomplete."}}));
}

TEST_F(MetaStreamTest, DisabledDirectoryGetsNothingAndNoMessage) {
    mpRoot->mbDisabled = true;
    EXPECT_FALSE(Write("save.bin", [](MetaStream& stream) { stream.WriteData("new", 3); }));
    EXPECT_FALSE(mFolder.Exists("save.bin"));
    EXPECT_EQ(mpRoot->mOpens, 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MetaStreamTest, DirectoryThatCannotOpenTheFileIsReported) {
    mpRoot->mbRefuseOpen = true;
    EXPECT_FALSE(Write("save.bin", [](MetaStream& stream) { stream.WriteData("new", 3); }));
    EXPECT_FALSE(mFolder.Exists("save.bin"));
    EXPECT_EQ(Lines(), (std::vector<ConsoleLine>{
                           {0, "FileSystem", "MetaStream::Close: Unable to open for writing \"save.bin\"."}}));
}

TEST_F(MetaStreamTest, WriteDirectoryNoLongerMountedWritesNothing) {
    TestTempFolder other;
    TestFileSystem::Folder* folder = mFileSystem.Mount(other.Path());
    MetaStream stream;
    ASSERT_TRUE(stream.Open(String(other / "save.bin"), MetaStream::eModeWrite));
    EXPECT_EQ(TestFileSystem::Key(std::string(stream.GetWriteDirectory())), TestFileSystem::Key(other.Path()));
    mFileSystem.Unmount(folder);
    EXPECT_FALSE(stream.Close());
    EXPECT_FALSE(other.Exists("save.bin"));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].text.find("Unable to find directory"), std::string::npos);
}

TEST_F(MetaStreamTest, WriteToAnUnmountedFolderGoesToTheGameDataRoot) {
    TestTempFolder data;
    TestFileSystem::Folder* dataFolder = mFileSystem.Mount(data.Path());
    mFileSystem.SetRoot(FileSystemAccess::kRootGameData, dataFolder);
    const std::string elsewhere = mFolder.Path() + "/not-mounted/";
    ASSERT_TRUE(Write("not-mounted/save.bin", [](MetaStream& stream) { stream.WriteData("x", 1); }));
    EXPECT_TRUE(data.Exists("save.bin"));
    EXPECT_EQ(Lines(),
              (std::vector<ConsoleLine>{
                  {0, "", "Won't write to \"" + elsewhere + "\", writing to \"" + data.Path() + "/\" instead."}}));
}

TEST_F(MetaStreamTest, UnqualifiedNameIsSavedToTheGameDataRoot) {
    TestTempFolder data;
    TestFileSystem::Folder* dataFolder = mFileSystem.Mount(data.Path());
    mFileSystem.SetRoot(FileSystemAccess::kRootGameData, dataFolder);
    MetaStream stream;
    ASSERT_TRUE(stream.Open("save.bin", MetaStream::eModeWrite));
    stream.WriteData("x", 1);
    EXPECT_TRUE(stream.Close());
    EXPECT_TRUE(data.Exists("save.bin"));
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(),
              (ConsoleLine{0, "",
                           "MetaStreams open for write should have a qualified path name! Saving to home directory."}));
}

// Class table and handlers.

TEST_F(MetaStreamTest, FindClassEntryMatchesTheDescriptionsHash) {
    MetaStream stream;
    ASSERT_TRUE(stream.Open(PathOf("x.bin"), MetaStream::eModeWrite));
    EXPECT_EQ(stream.FindClassEntry(GetMetaClassDescription<int>()), nullptr);
    stream.AddClassEntry(*GetMetaClassDescription<float>()->GetVersionInfo());
    stream.AddClassEntry(*GetMetaClassDescription<int>()->GetVersionInfo());
    MetaStream::ClassEntry* entry = stream.FindClassEntry(GetMetaClassDescription<int>());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, &stream.GetClassEntry(1));
    EXPECT_EQ(entry->mVersionCrc, 0x2144DF1Cu);
}

struct HandlerLog {
    std::vector<std::string> calls;
};
bool FirstHandler(MetaStream*, const SerializedVersionInfo::MemberDesc* member, void* userData) {
    static_cast<HandlerLog*>(userData)->calls.push_back("first:" + std::string(member->mName));
    return true;
}
bool SecondHandler(MetaStream*, const SerializedVersionInfo::MemberDesc* member, void* userData) {
    static_cast<HandlerLog*>(userData)->calls.push_back("second:" + std::string(member->mName));
    return false;
}

TEST_F(MetaStreamTest, OnlyTheMostRecentMissingMemberHandlerIsCalled) {
    MetaStream stream;
    HandlerLog log;
    SerializedVersionInfo::MemberDesc member;
    member.mName = "mGone";
    EXPECT_FALSE(stream.CallMissingMemberHandler(member));
    stream.AddMissingMemberHandler(&FirstHandler, &log);
    stream.AddMissingMemberHandler(&SecondHandler, &log);
    EXPECT_FALSE(stream.CallMissingMemberHandler(member));
    stream.RemoveMissingMemberHandler(&SecondHandler, &log);
    EXPECT_TRUE(stream.CallMissingMemberHandler(member));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"second:mGone", "first:mGone"}));
}

} // namespace
