#include "core/Symbol.h"

#include "core/Crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Bit-at-a-time CRC-64/ECMA-182, most significant bit first: the definition the fast forms
// must agree with.
uint64_t ReferenceCrc64(uint64_t crc, const unsigned char* data, std::size_t length, bool fold) {
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char b = data[i];
        if (fold && b >= 'A' && b <= 'Z')
            b = static_cast<unsigned char>(b + 32);
        crc ^= static_cast<uint64_t>(b) << 56;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 63) != 0 ? (crc << 1) ^ 0x42F0E1EBA9EA3693ull : crc << 1;
    }
    return crc;
}

} // namespace

void PrintTo(const Symbol& symbol, std::ostream* out) {
    *out << "Symbol(0x" << std::hex << symbol.mCrc64 << ")";
}

TEST(Symbol, HashIgnoresTheCaseOfAsciiLetters) {
    const Symbol expected = Symbol::FromCRC(0x66501A349A0E0855ull);
    EXPECT_EQ(Symbol("abc"), expected);
    EXPECT_EQ(Symbol("ABC"), expected);
    EXPECT_EQ(Symbol("aBc"), expected);
    EXPECT_EQ(Symbol(String("AbC")), expected);
    Symbol assigned;
    assigned = String("ABC");
    EXPECT_EQ(assigned, expected);
    // Bytes above 127 are hashed as they are.
    EXPECT_NE(Symbol("\xC4"), Symbol("\xE4"));
}

TEST(Symbol, EmptyTextAndNullGiveTheEmptySymbol) {
    EXPECT_EQ(Symbol("").GetCRC(), 0u);
    EXPECT_EQ(Symbol(static_cast<const char*>(nullptr)).GetCRC(), 0u);
    EXPECT_EQ(Symbol(String()), Symbol());
    EXPECT_TRUE(Symbol().IsEmpty());
}

TEST(Symbol, ConcatContinuesTheHashOfTheJoinedText) {
    Symbol symbol("abc");
    symbol.Concat("dE");
    EXPECT_EQ(symbol, Symbol("abcde"));
    EXPECT_EQ(symbol.GetCRC(), 0xA74A219D1028DCFCull);
}

TEST(Symbol, StringWithAnEmbeddedNulHashesUpToIt) {
    String text("ab", 2);
    text.push_back('\0');
    text.append("cd");
    EXPECT_EQ(Symbol(text), Symbol("ab"));
}

TEST(Symbol, OrdersAsUnsigned64BitValuesHighHalfFirst) {
    const Symbol low = Symbol::FromCRC(0x00000000FFFFFFFFull);
    const Symbol high = Symbol::FromCRC(0x0000000100000000ull);
    const Symbol top = Symbol::FromCRC(0x8000000000000000ull);
    EXPECT_LT(low, high);
    EXPECT_LT(high, top); // unsigned: the top bit does not make it negative
    std::set<Symbol> ordered = {top, high, low};
    EXPECT_EQ(std::vector<Symbol>(ordered.begin(), ordered.end()), (std::vector<Symbol>{low, high, top}));
}

TEST(Symbol, WritesNoTextToAStream) {
    std::ostringstream out;
    out << '<' << Symbol("name") << '>';
    EXPECT_EQ(out.str(), "<>");
}

TEST(Crc64, MatchesThePublishedCheckValue) {
    EXPECT_EQ(CRC64(0, "123456789"), 0x6C40DF5F0B497347ull);
    EXPECT_EQ(CRC64(0, "123456789", 9), 0x6C40DF5F0B497347ull);
    EXPECT_EQ(CRC64(CRC64(0, "1234"), "56789"), 0x6C40DF5F0B497347ull);
    EXPECT_EQ(CRC64(7, static_cast<const char*>(nullptr)), 7u);
}

TEST(Crc64, HighBytesIndexTheTableUnsigned) {
    const unsigned char byte = 0x80;
    const uint64_t expected = ReferenceCrc64(0, &byte, 1, false);
    EXPECT_EQ(CRC64(0, &byte, 1), expected);
    EXPECT_EQ(CRC64(0, "\x80"), expected);
    EXPECT_EQ(CRC64Lowercase(0, "\x80"), expected);
}

TEST(Crc64, FastFormsAgreeWithTheBitwiseDefinitionAtEveryLengthAndAlignment) {
    std::mt19937 random(12345);
    std::vector<unsigned char> data(300);
    for (unsigned char& b : data)
        b = static_cast<unsigned char>(random());
    // The letters' neighbours, and bytes whose low seven bits are letters, must not fold.
    const unsigned char edges[] = {'@', 'A', 'Z', '[', '`', 'a', 'z', '{', 0xC1, 0xDA, 0xE1, 0xFA, 0x00, 0xFF};
    std::memcpy(data.data() + 100, edges, sizeof edges);
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t length = 0; length + offset <= data.size(); length += (length < 40 ? 1 : 37)) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
            const unsigned char* p = data.data() + offset;
            EXPECT_EQ(CRC64(0x1234, p, length), ReferenceCrc64(0x1234, p, length, false));
            EXPECT_EQ(CRC64Lowercase(0x1234, p, length), ReferenceCrc64(0x1234, p, length, true));
        }
    }
}

TEST(Crc32, IsTheZlibChecksum) {
    EXPECT_EQ(CRC32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(CRC32(CRC32(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(CRC32(0x12345678u, nullptr, 10), 0u);
    EXPECT_EQ(CRC32Lowercase(0, "ABC", 3), CRC32(0, "abc", 3));
}

TEST(Crc32Words, HashesWordsWithTheCrc32Table) {
    // table[1] of the reflected CRC-32 is 0x77073096.
    const uint32_t one[] = {0x01000000u};
    EXPECT_EQ(CRC32Words(0, one, 1), 0x77073096u ^ 0x01000000u);
    // hash + word wraps at 32 bits before the shift: 0x80000000 + 0x81000000 selects entry 1.
    const uint32_t wrap[] = {0x81000000u};
    EXPECT_EQ(CRC32Words(0x80000000u, wrap, 1), 0x77073096u ^ 0x81000000u);
    // Two steps chain through the shift: after {0x01000000} the hash is 0x76073096, so a
    // second word 0 selects entry 0x76.
    const uint32_t probe[] = {0x76000000u};
    const uint32_t entry76 = CRC32Words(0, probe, 1) ^ 0x76000000u;
    const uint32_t two[] = {0x01000000u, 0u};
    EXPECT_EQ(CRC32Words(0, two, 2), (0x76073096u << 8) ^ entry76);
    EXPECT_EQ(CRC32Words(99, nullptr, 3), 99u);
}
