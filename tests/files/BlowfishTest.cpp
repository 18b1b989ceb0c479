#include "files/Blowfish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Published vectors write each block as two big-endian words; this cipher keeps its words
// little-endian, so a vector block enters and leaves with each word's bytes reversed.
Bytes SwapWords(Bytes bytes) {
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
    return bytes;
}

Bytes RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

Bytes Encrypted(const Blowfish& cipher, Bytes bytes) {
    cipher.Encrypt(bytes.data(), bytes.size());
    return bytes;
}

Bytes Decrypted(const Blowfish& cipher, Bytes bytes) {
    cipher.Decrypt(bytes.data(), bytes.size());
    return bytes;
}

Blowfish DefaultKeyed() {
    Blowfish cipher;
    cipher.InitDefaultKey();
    return cipher;
}

// Restores the shared cipher settings whatever a test did to them.
class BlowfishSettings : public ::testing::Test {
protected:
    void TearDown() override {
        Blowfish::ResetDefaultKey();
        Blowfish::ResetSubkeyOrder();
    }
};

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published Blowfish vectors (eight-byte keys, and the variable-length keys over one plain block).
const Vector kPublishedVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
    {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

TEST(Blowfish, StandardOrderReproducesPublishedVectors) {
    for (std::size_t i = 0; i < std::size(kPublishedVectors); ++i) {
        SCOPED_TRACE("vector " + std::to_string(i));
        const Vector& v = kPublishedVectors[i];
        const Bytes key = FromHex(v.key);
        Blowfish cipher;
        cipher.InitKey(key.data(), key.size(), Blowfish::kStandardSubkeyOrder);

        EXPECT_EQ(Encrypted(cipher, SwapWords(FromHex(v.plain))), SwapWords(FromHex(v.cipher)));
        EXPECT_EQ(Decrypted(cipher, SwapWords(FromHex(v.cipher))), SwapWords(FromHex(v.plain)));
    }
}

TEST(Blowfish, DefaultKeyAndOrderGiveTheEngineCiphertext) {
    // Enciphered data written by the engine is only readable with this same key and order.
    Bytes plain(16);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i);
    const Bytes expected = {0x36, 0x48, 0x5F, 0xDF, 0x6A, 0xDC, 0x82, 0x2E,
                            0x8B, 0xEB, 0xC4, 0x09, 0xEC, 0x1B, 0xEC, 0x17};

    EXPECT_EQ(Encrypted(DefaultKeyed(), plain), expected);
    EXPECT_EQ(Decrypted(DefaultKeyed(), expected), plain);
}

TEST(Blowfish, DecryptUndoesEncryptForEveryWholeBlockLength) {
    const Blowfish cipher = DefaultKeyed();
    for (std::size_t length : {8u, 16u, 64u, 4096u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const Bytes plain = RandomBytes(length, unsigned(length));
        const Bytes enciphered = Encrypted(cipher, plain);
        EXPECT_NE(enciphered, plain);
        EXPECT_EQ(Decrypted(cipher, enciphered), plain);
    }
}

TEST(Blowfish, EngineOrderDiffersFromTheStandardOrder) {
    const Blowfish::Key key = Blowfish::GetDefaultKey();
    Blowfish standard;
    standard.InitKey(key.mBytes.data(), key.mLength, Blowfish::kStandardSubkeyOrder);
    const Blowfish engine = DefaultKeyed();
    const Bytes plain = RandomBytes(64, 3);

    const Bytes enciphered = Encrypted(engine, plain);
    EXPECT_NE(enciphered, Encrypted(standard, plain));
    EXPECT_NE(Decrypted(standard, enciphered), plain);
}

TEST(Blowfish, EveryOrderRoundTripsAndEachGivesItsOwnCiphertext) {
    const Bytes key = FromHex("0123456789ABCDEF");
    const Bytes plain = RandomBytes(32, 5);
    Blowfish::SubkeyOrder order = Blowfish::kStandardSubkeyOrder;
    std::vector<Bytes> seen;
    do {
        Blowfish cipher;
        cipher.InitKey(key.data(), key.size(), order);
        const Bytes enciphered = Encrypted(cipher, plain);
        EXPECT_EQ(Decrypted(cipher, enciphered), plain);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), enciphered), 0);
        seen.push_back(enciphered);
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(seen.size(), 24u);
}

TEST(Blowfish, LengthNotAMultipleOfEightLeavesTheBufferUntouched) {
    const Blowfish cipher = DefaultKeyed();
    const Bytes plain = RandomBytes(16, 9);
    for (std::size_t length : {1u, 4u, 7u, 9u, 12u, 15u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        Bytes buffer = plain;
        cipher.Encrypt(buffer.data(), length);
        EXPECT_EQ(buffer, plain);
        cipher.Decrypt(buffer.data(), length);
        EXPECT_EQ(buffer, plain);
    }
}

TEST(Blowfish, LengthRoundedDownLeavesTheTailPlain) {
    const Blowfish cipher = DefaultKeyed();
    const Bytes plain = RandomBytes(12, 10);
    Bytes buffer = plain;

    cipher.Encrypt(buffer.data(), buffer.size() / 8 * 8);

    EXPECT_FALSE(std::equal(buffer.begin(), buffer.begin() + 8, plain.begin()));
    EXPECT_TRUE(std::equal(buffer.begin() + 8, buffer.end(), plain.begin() + 8));
    cipher.Decrypt(buffer.data(), 8);
    EXPECT_EQ(buffer, plain);
}

TEST(Blowfish, LengthZeroChangesNothing) {
    const Blowfish cipher = DefaultKeyed();
    Bytes buffer = RandomBytes(8, 11);
    const Bytes plain = buffer;
    cipher.Encrypt(buffer.data(), 0);
    cipher.Decrypt(buffer.data(), 0);
    cipher.Encrypt(nullptr, 0);
    EXPECT_EQ(buffer, plain);
}

TEST(Blowfish, ALongBufferIsEncipheredAsItsBlocksOneByOne) {
    // Long buffers take the routines that run many blocks at once; each block must come out as
    // the one-block routine makes it, in both directions and at every length around their steps.
    const Blowfish cipher = DefaultKeyed();
    for (std::size_t blocks : {1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 200u}) {
        SCOPED_TRACE("blocks " + std::to_string(blocks));
        const Bytes plain = RandomBytes(blocks * 8, unsigned(blocks) + 40);
        Bytes oneByOne = plain;
        for (std::size_t i = 0; i < blocks; ++i)
            cipher.Encrypt(oneByOne.data() + 8 * i, 8);
        EXPECT_EQ(Encrypted(cipher, plain), oneByOne);
        Bytes back = oneByOne;
        for (std::size_t i = 0; i < blocks; ++i)
            cipher.Decrypt(back.data() + 8 * i, 8);
        EXPECT_EQ(back, plain);
        EXPECT_EQ(Decrypted(cipher, oneByOne), plain);
    }
}

TEST(Blowfish, InterleavedBlocksMatchTheOneBlockRoutineUnderRandomKeys) {
    // Random keys of random lengths and orders, every block count up to a few interleave steps
    // (each remainder of the four-block groups), and buffers at odd addresses: every block the
    // bulk routine makes must equal the one-block routine's, both ways.
    std::mt19937 random(145);
    const Blowfish::SubkeyOrder orders[] = {Blowfish::kStandardSubkeyOrder, Blowfish::kEngineSubkeyOrder, {2, 4, 1, 3}};
    for (int trial = 0; trial < 24; ++trial) {
        const Bytes key = RandomBytes(1 + random() % Blowfish::kMaxKeyBytes, unsigned(random()));
        Blowfish cipher;
        cipher.InitKey(key.data(), key.size(), orders[trial % 3]);
        ASSERT_TRUE(cipher.IsKeyed());
        for (std::size_t blocks = 1; blocks <= 19; ++blocks) {
            SCOPED_TRACE("trial " + std::to_string(trial) + ", blocks " + std::to_string(blocks));
            const std::size_t offset = 1 + random() % 7;
            const Bytes plain = RandomBytes(blocks * 8, unsigned(random()));
            Bytes buffer(offset + plain.size());
            std::copy(plain.begin(), plain.end(), buffer.begin() + offset);
            cipher.Encrypt(buffer.data() + offset, plain.size());
            Bytes oneByOne = plain;
            for (std::size_t i = 0; i < blocks; ++i)
                cipher.Encrypt(oneByOne.data() + 8 * i, 8);
            ASSERT_TRUE(std::equal(oneByOne.begin(), oneByOne.end(), buffer.begin() + offset));
            cipher.Decrypt(buffer.data() + offset, plain.size());
            ASSERT_TRUE(std::equal(plain.begin(), plain.end(), buffer.begin() + offset));
            for (std::size_t i = 0; i < blocks; ++i)
                cipher.Decrypt(oneByOne.data() + 8 * i, 8);
            ASSERT_EQ(oneByOne, plain);
        }
    }
}

TEST(Blowfish, EqualPlainBlocksGiveEqualCipherBlocks) {
    Bytes buffer = RandomBytes(8, 12);
    buffer.insert(buffer.end(), buffer.begin(), buffer.end());
    DefaultKeyed().Encrypt(buffer.data(), buffer.size());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 8, buffer.begin() + 8));
}

TEST(Blowfish, ContextWithoutAKeyLeavesBuffersUntouched) {
    const Bytes plain = RandomBytes(16, 13);
    Blowfish fresh;
    EXPECT_FALSE(fresh.IsKeyed());
    EXPECT_EQ(Encrypted(fresh, plain), plain);

    Blowfish badOrder;
    const Bytes key = FromHex("0123456789ABCDEF");
    badOrder.InitKey(key.data(), key.size(), {1, 1, 3, 4});
    EXPECT_FALSE(badOrder.IsKeyed());
    EXPECT_EQ(Encrypted(badOrder, plain), plain);
}

TEST(Blowfish, EmptyKeyKeepsTheInitialTables) {
    Blowfish cipher;
    cipher.InitKey(nullptr, 0, Blowfish::kStandardSubkeyOrder);
    ASSERT_TRUE(cipher.IsKeyed());
    EXPECT_EQ(Encrypted(cipher, Bytes(8)), (Bytes{0xCC, 0x9F, 0x6D, 0x70, 0x3A, 0xD2, 0x92, 0x17}));
}

TEST(Blowfish, PrintingAKeyShowsOnlyItsLength) {
    const Bytes bytes = {0x41, 0x42, 0x43};
    Blowfish::Key key;
    std::copy(bytes.begin(), bytes.end(), key.mBytes.begin());
    key.mLength = bytes.size();
    std::ostringstream out;
    out << key;
    EXPECT_EQ(out.str(), "<cipher key of 3 bytes>");
}

TEST_F(BlowfishSettings, ChangingTheDefaultKeyRekeysLaterContexts) {
    const Bytes plain = RandomBytes(16, 14);
    const Blowfish before = DefaultKeyed();
    const std::string text = "quillfen test key";
    ASSERT_TRUE(Blowfish::SetDefaultKey(reinterpret_cast<const uint8_t*>(text.data()), text.size()));

    const Bytes expected = {0x3E, 0xF8, 0xE9, 0x6D, 0x96, 0x1A, 0xE9, 0x73,
                            0xA8, 0x94, 0x03, 0x54, 0xA1, 0x83, 0x94, 0x52};
    Bytes counting(16);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = uint8_t(i);
    EXPECT_EQ(Encrypted(DefaultKeyed(), counting), expected);
    // A context keyed earlier keeps its tables.
    EXPECT_EQ(Decrypted(before, Encrypted(before, plain)), plain);
    EXPECT_NE(Encrypted(before, counting), expected);

    Blowfish::ResetDefaultKey();
    EXPECT_EQ(Encrypted(DefaultKeyed(), plain), Encrypted(before, plain));
}

TEST_F(BlowfishSettings, DefaultKeyRefusesEmptyOverlongAndZeroBytes) {
    const Blowfish::Key original = Blowfish::GetDefaultKey();
    const Bytes tooLong(Blowfish::kMaxKeyBytes + 1, 0x5A);
    const Bytes longest(Blowfish::kMaxKeyBytes, 0x5A);
    const Bytes withZero = {0x11, 0x00, 0x22};

    EXPECT_FALSE(Blowfish::SetDefaultKey(longest.data(), 0));
    EXPECT_FALSE(Blowfish::SetDefaultKey(nullptr, 4));
    EXPECT_FALSE(Blowfish::SetDefaultKey(tooLong.data(), tooLong.size()));
    EXPECT_FALSE(Blowfish::SetDefaultKey(withZero.data(), withZero.size()));
    EXPECT_EQ(Blowfish::GetDefaultKey(), original);

    ASSERT_TRUE(Blowfish::SetDefaultKey(longest.data(), longest.size()));
    Blowfish direct;
    direct.InitKey(longest.data(), longest.size());
    const Bytes plain = RandomBytes(8, 15);
    EXPECT_EQ(Encrypted(DefaultKeyed(), plain), Encrypted(direct, plain));
}

TEST_F(BlowfishSettings, SubkeyOrderSettingReachesNewContextsOnly) {
    const Blowfish engine = DefaultKeyed();
    ASSERT_TRUE(Blowfish::SetSubkeyOrder(Blowfish::kStandardSubkeyOrder));

    const Blowfish::Key key = Blowfish::GetDefaultKey();
    Blowfish standard;
    standard.InitKey(key.mBytes.data(), key.mLength, Blowfish::kStandardSubkeyOrder);
    const Bytes plain = RandomBytes(24, 16);
    EXPECT_EQ(Encrypted(DefaultKeyed(), plain), Encrypted(standard, plain));
    EXPECT_EQ(engine.GetOrder(), Blowfish::kEngineSubkeyOrder);
    EXPECT_NE(Encrypted(engine, plain), Encrypted(standard, plain));
}

TEST_F(BlowfishSettings, SubkeyOrderRefusesWhatIsNotAPermutation) {
    for (const Blowfish::SubkeyOrder& order :
         {Blowfish::SubkeyOrder{1, 2, 3, 3}, Blowfish::SubkeyOrder{0, 1, 2, 3}, Blowfish::SubkeyOrder{2, 3, 4, 5}}) {
        EXPECT_FALSE(Blowfish::SetSubkeyOrder(order));
        EXPECT_EQ(Blowfish::GetSubkeyOrder(), Blowfish::kEngineSubkeyOrder);
    }
}

} // namespace
