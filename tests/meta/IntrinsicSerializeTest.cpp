#include "meta/IntrinsicSerialize.h"

#include "core/Symbol.h"
#include "meta/DebugString.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace {

class IntrinsicSerializeTest : public ::testing::Test {
protected:
    void TearDown() override { MetaClassDescription::FreeAll(); }

    // The body (and class table) that writing value through T's description gives.
    template <class T> StreamContents Write(T value) {
        MetaStream stream;
        EXPECT_TRUE(stream.Open("mem/out.bin", MetaStream::eModeWrite));
        EXPECT_EQ(Meta::PerformOperation(&value, GetMetaClassDescription<T>(), nullptr, eMetaOpSerialize, &stream),
                  eMetaOp_Succeed);
        EXPECT_TRUE(stream.Close());
        return ReadStreamFile("out.bin");
    }

    // Reads a T from a body without classes, expecting the operation to answer answer; after
    // receives the open stream afterwards.
    template <class T>
    T Read(const std::string& body, T start = T(), const std::function<void(MetaStream&)>& after = nullptr,
           MetaOpResult answer = eMetaOp_Succeed) {
        mFileSystem.mFiles["in.bin"] = StreamFile({}, body);
        MetaStream stream;
        EXPECT_TRUE(stream.Open("in.bin", MetaStream::eModeRead));
        T value = start;
        EXPECT_EQ(Meta::PerformOperation(&value, GetMetaClassDescription<T>(), nullptr, eMetaOpSerialize, &stream),
                  answer);
        if (after)
            after(stream);
        return value;
    }

    template <class T> void ExpectRoundTrip(T value, const std::string& bytes) {
        const StreamContents written = Write(value);
        EXPECT_EQ(written.mBody, bytes);
        EXPECT_TRUE(written.mClasses.empty());
        const T read = Read<T>(bytes);
        if constexpr (std::is_same_v<T, String>)
            EXPECT_EQ(read, value);
        else
            EXPECT_EQ(std::memcmp(&read, &value, sizeof(T)), 0);
    }

    ConsoleRecorder mConsole;
    HintedMemoryFileSystem mFileSystem;
};

TEST_F(IntrinsicSerializeTest, NumbersAreTheirLittleEndianBytesAtTheirWidth) {
    {
        SCOPED_TRACE("char");
        ExpectRoundTrip<char>(-2, "\xFE");
    }
    {
        SCOPED_TRACE("unsigned char");
        ExpectRoundTrip<unsigned char>(0xAB, "\xAB");
    }
    {
        SCOPED_TRACE("short");
        ExpectRoundTrip<short>(-2, "\xFE\xFF");
    }
    {
        SCOPED_TRACE("unsigned short");
        ExpectRoundTrip<unsigned short>(0x1234, "\x34\x12");
    }
    {
        SCOPED_TRACE("int");
        ExpectRoundTrip<int>(-2, "\xFE\xFF\xFF\xFF");
    }
    {
        SCOPED_TRACE("unsigned int");
        ExpectRoundTrip<unsigned int>(0x89ABCDEF, "\xEF\xCD\xAB\x89");
    }
    {
        SCOPED_TRACE("long");
        ExpectRoundTrip<long32>(std::numeric_limits<std::int32_t>::min(), std::string("\x00\x00\x00\x80", 4));
    }
    {
        SCOPED_TRACE("unsigned long");
        ExpectRoundTrip<ulong32>(0x01020304u, "\x04\x03\x02\x01");
    }
    {
        SCOPED_TRACE("unsigned __int64: low word first");
        ExpectRoundTrip<std::uint64_t>(0x0102030405060708ull, "\x08\x07\x06\x05\x04\x03\x02\x01");
    }
    {
        SCOPED_TRACE("float");
        ExpectRoundTrip<float>(1.5f, std::string("\x00\x00\xC0\x3F", 4));
    }
    {
        SCOPED_TRACE("double");
        ExpectRoundTrip<double>(1.5, std::string("\x00\x00\x00\x00\x00\x00\xF8\x3F", 8));
    }
    {
        SCOPED_TRACE("String");
        ExpectRoundTrip<String>("hello", LE32(5) + "hello");
    }
}

TEST_F(IntrinsicSerializeTest, BoolIsTheCharacterOneOrZeroAndOnlyOneReadsTrue) {
    EXPECT_EQ(Write(true).mBody, "1");
    EXPECT_EQ(Write(false).mBody, "0");
    struct Case {
        std::string byte;
        bool expected;
    };
    const Case cases[] = {{"1", true}, {"0", false}, {"\x01", false}, {"t", false}, {"\xFF", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte[0])));
        EXPECT_EQ(Read<bool>(c.byte, !c.expected), c.expected);
    }
}

TEST_F(IntrinsicSerializeTest, TwentyCharacterStringTakesTwentyFourBytes) {
    const String text("abcdefghijklmnopqrst");
    ASSERT_EQ(text.size(), 20u);
    const StreamContents written = Write(text);
    EXPECT_EQ(written.mBody.size(), 24u);
    EXPECT_EQ(written.mBody, LE32(20) + "abcdefghijklmnopqrst");
}

TEST_F(IntrinsicSerializeTest, AValueCutShortIsZeroFailsTheStreamAndAnswersFailure) {
    bool failed = false;
    const auto checkFailed = [&](MetaStream& s) { failed = s.GetErrorFlags() == kMetaStreamErrorFailed; };
    EXPECT_EQ(Read<int>("\x07\x00", 99, checkFailed, eMetaOp_Fail), 0);
    EXPECT_TRUE(failed);
    failed = false;
    EXPECT_EQ(Read<std::uint64_t>("\x01\x02\x03\x04\x05", 9, checkFailed, eMetaOp_Fail), 0u);
    EXPECT_TRUE(failed);
    failed = false;
    EXPECT_FALSE(Read<bool>("", true, checkFailed, eMetaOp_Fail));
    EXPECT_TRUE(failed);
    failed = false;
    const Vector3 vector = Read<Vector3>(F32(1.0f) + F32(2.0f), Vector3(), checkFailed, eMetaOp_Fail);
    EXPECT_EQ(vector.x, 1.0f);
    EXPECT_EQ(vector.z, 0.0f);
    EXPECT_TRUE(failed);
    failed = false;
    // A text longer than the data is refused and leaves the String as it was.
    EXPECT_EQ(std::string(Read<String>(LE32(5) + "ab", String("kept"), checkFailed, eMetaOp_Fail)), "kept");
    EXPECT_TRUE(failed);
}

TEST_F(IntrinsicSerializeTest, DebugStringIsWrittenEmptyAndItsStoredTextIsDropped) {
    EXPECT_EQ(Write(DebugString("kept in memory only")).mBody, LE32(0));

    const std::string body = Text("stored") + LE32(0xC0FFEE);
    for (bool debugStrings : {true, false}) {
        SCOPED_TRACE(debugStrings);
        mFileSystem.mbDebugStrings = debugStrings;
        std::uint32_t after = 0;
        const DebugString value =
            Read<DebugString>(body, DebugString("before"), [&](MetaStream& s) { s.Serialize(after); });
        EXPECT_EQ(std::string(value), "before");
        // With debug strings the text is consumed; without, the reader is still in front of it.
        EXPECT_EQ(after, debugStrings ? 0xC0FFEEu : 6u);
    }
}

TEST_F(IntrinsicSerializeTest, SymbolIsItsEightBytesAndAnEmptyDebugStringAndListsItsLayout) {
    const Symbol symbol = Symbol::FromCRC(0x1122334455667788ull);
    const StreamContents written = Write(symbol);
    EXPECT_EQ(written.mBody, LE64(0x1122334455667788ull) + LE32(0));
    ASSERT_EQ(written.mClasses.size(), 1u);
    EXPECT_EQ(written.mClasses[0], CurrentClass(GetMetaClassDescription<Symbol>()));

    const std::string body = LE64(0xA1A2A3A4A5A6A7A8ull) + Text("name") + "Z";
    for (bool debugStrings : {true, false}) {
        SCOPED_TRACE(debugStrings);
        mFileSystem.mbDebugStrings = debugStrings;
        std::uint32_t position = 0;
        const Symbol read = Read<Symbol>(body, Symbol(), [&](MetaStream& s) { position = s.GetPos(); });
        EXPECT_EQ(read.mCrc64, 0xA1A2A3A4A5A6A7A8ull);
        EXPECT_EQ(position, 8u + 8u + (debugStrings ? 8u : 0u)); // header and empty table, then the value
    }
}

TEST_F(IntrinsicSerializeTest, Vector3RoundTripsBitIdentically) {
    const float nan = std::bit_cast<float>(0x7FC12345u);
    const float denormal = std::bit_cast<float>(0x00000001u);
    const Vector3 value(nan, -0.0f, denormal);
    const StreamContents written = Write(value);
    EXPECT_EQ(written.mBody, LE32(0x7FC12345u) + LE32(0x80000000u) + LE32(1));
    const Vector3 read = Read<Vector3>(written.mBody);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.x), 0x7FC12345u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.y), 0x80000000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.z), 1u);
}

TEST_F(IntrinsicSerializeTest, QuaternionIsSixteenBytesInXYZWOrder) {
    const StreamContents written = Write(Quaternion(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(written.mBody, F32(1.0f) + F32(2.0f) + F32(3.0f) + F32(4.0f));
    EXPECT_EQ(Read<Quaternion>(written.mBody), Quaternion(1.0f, 2.0f, 3.0f, 4.0f));
}

// Vector2, Polar and TRange<float> have no serialise of their own: the default walk writes their
// floats without size blocks and lists their layouts.
TEST_F(IntrinsicSerializeTest, SmallValuesWithoutTheirOwnSerialiseAreTheirFloatsInMemberOrder) {
    {
        SCOPED_TRACE("Vector2");
        const StreamContents written = Write(Vector2(1.0f, -2.0f));
        EXPECT_EQ(written.mBody, F32(1.0f) + F32(-2.0f));
        EXPECT_EQ(written.mClasses, std::vector<StreamClass>{CurrentClass(GetMetaClassDescription<Vector2>())});
        mFileSystem.mFiles["in.bin"] = StreamFile(written.mClasses, written.mBody);
        MetaStream stream;
        ASSERT_TRUE(stream.Open("in.bin", MetaStream::eModeRead));
        Vector2 read;
        EXPECT_EQ(Meta::PerformOperation(&read, GetMetaClassDescription<Vector2>(), nullptr, eMetaOpSerialize, &stream),
                  eMetaOp_Succeed);
        EXPECT_EQ(read, Vector2(1.0f, -2.0f));
    }
    {
        SCOPED_TRACE("Polar");
        Polar polar;
        polar.mR = 2.0f;
        polar.mTheta = 0.5f;
        polar.mPhi = -0.25f;
        EXPECT_EQ(Write(polar).mBody, F32(2.0f) + F32(0.5f) + F32(-0.25f));
    }
    {
        SCOPED_TRACE("TRange<float>");
        TRange<float> range;
        range.min = -1.0f;
        range.max = 3.0f;
        EXPECT_EQ(Write(range).mBody, F32(-1.0f) + F32(3.0f));
    }
}

} // namespace
