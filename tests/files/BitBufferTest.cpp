#include "files/BitBuffer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Word 0 = 0x812345EF, word 1 = 0x00000067, as stored (little-endian).
const uint8_t kTwoWords[8] = {0xEF, 0x45, 0x23, 0x81, 0x67, 0x00, 0x00, 0x00};

struct Peek {
    std::size_t bit;
    uint32_t count;
    uint32_t expected;
};

TEST(BitBuffer, PeekBitsReadsAcrossWordsFromTheLowBitUp) {
    BitBuffer bits;
    bits.SetBuffer(kTwoWords, sizeof kTwoWords);
    const Peek cases[] = {
        {0, 8, 0xEF},      {28, 8, 0x78}, // 0x8 from word 0 below 0x7 from word 1
        {32, 8, 0x67},     {0, 32, 0x812345EF}, {4, 4, 0xE},    {31, 1, 1}, {30, 2, 0x2},
        {8, 24, 0x812345}, {1, 32, 0xC091A2F7}, {32, 32, 0x67}, {0, 0, 0},
    };
    for (const Peek& c : cases) {
        SCOPED_TRACE("bit " + std::to_string(c.bit) + " count " + std::to_string(c.count));
        EXPECT_EQ(bits.PeekBits(c.bit, c.count), c.expected);
    }
    EXPECT_EQ(bits.GetPosition(), 0u);
    EXPECT_FALSE(bits.HasFailed());
}

TEST(BitBuffer, ReadBitFieldsReadsEachWidthInTurn) {
    BitBuffer bits;
    bits.SetBuffer(kTwoWords, sizeof kTwoWords);
    const uint8_t widths[] = {4, 28, 0, 8};
    uint32_t values[4] = {9, 9, 9, 9};

    EXPECT_EQ(bits.ReadBitFields(0, values, widths, 4), 40u);

    EXPECT_EQ(values[0], 0xFu);
    EXPECT_EQ(values[1], 0x812345Eu);
    EXPECT_EQ(values[2], 0u);
    EXPECT_EQ(values[3], 0x67u);
    EXPECT_EQ(bits.GetPosition(), 0u);
    EXPECT_EQ(bits.ReadBitFields(7, values, widths, 0), 7u);
    EXPECT_FALSE(bits.HasFailed());
}

TEST(BitBuffer, WritesPackFromTheLowBitOfEachByte) {
    BitBuffer bits;
    ASSERT_TRUE(bits.AllocateBytes(4));
    bits.WriteBits(0x5, 3);
    bits.WriteBits(0x1F, 5);

    EXPECT_EQ(bits.GetData()[0], 0xFD);
    EXPECT_EQ(bits.PeekBits(0, 8), 0xFDu);
    EXPECT_EQ(bits.GetPosition(), 8u);
    EXPECT_FALSE(bits.HasFailed());
}

TEST(BitBuffer, WriteBitsKeepsOnlyTheCountBitsOfTheValue) {
    BitBuffer bits;
    ASSERT_TRUE(bits.AllocateBytes(2));
    bits.WriteBits(0xFFFFFFFF, 3);
    bits.WriteBits(0, 2);
    EXPECT_EQ(bits.GetData()[0], 0x07);
    EXPECT_EQ(bits.GetData()[1], 0x00);
}

TEST(BitBuffer, RandomValuesReadBackAsWritten) {
    std::mt19937 random(21);
    std::vector<std::pair<uint32_t, uint32_t>> written; // value, width
    std::size_t total = 0;
    while (total < 4000) {
        const auto width = static_cast<uint32_t>(random() % 33);
        const uint32_t value = width == 0 ? 0 : uint32_t(random()) >> (32 - width);
        written.emplace_back(value, width);
        total += width;
    }
    BitBuffer bits;
    ASSERT_TRUE(bits.Allocate(total));
    for (auto [value, width] : written)
        bits.WriteBits(value, width);
    ASSERT_EQ(bits.GetPosition(), total);

    bits.SetPosition(0);
    std::vector<uint8_t> widths;
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE("value " + std::to_string(i));
        EXPECT_EQ(bits.ReadBits(written[i].second), written[i].first);
        widths.push_back(uint8_t(written[i].second));
    }
    std::vector<uint32_t> fields(written.size());
    EXPECT_EQ(bits.ReadBitFields(0, fields.data(), widths.data(), widths.size()), total);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(fields[i], written[i].first) << "field " << i;
    EXPECT_FALSE(bits.HasFailed());
}

TEST(BitBuffer, FloatsTravelAsTheirBitPatterns) {
    BitBuffer bits;
    ASSERT_TRUE(bits.Allocate(3 + 32 + 32));
    bits.WriteBits(0x3, 3);
    bits.WriteFloat(-1.5f);
    bits.WriteFloat(std::bit_cast<float>(0x7FC00001u));

    bits.SetPosition(3);
    EXPECT_EQ(bits.ReadFloat(), -1.5f);
    EXPECT_EQ(std::bit_cast<uint32_t>(bits.ReadFloat()), 0x7FC00001u);
    EXPECT_EQ(bits.GetPosition(), 67u);
    EXPECT_FALSE(bits.HasFailed());
}

TEST(BitBuffer, ReadsPastTheEndGiveZeroAndStayFailed) {
    BitBuffer bits;
    bits.SetBuffer(kTwoWords, sizeof kTwoWords);
    EXPECT_EQ(bits.PeekBits(32, 32), 0x67u); // the last whole value still fits
    EXPECT_FALSE(bits.HasFailed());

    EXPECT_EQ(bits.PeekBits(33, 32), 0u);
    EXPECT_TRUE(bits.HasFailed());
    EXPECT_EQ(bits.PeekBits(0, 8), 0xEFu); // later reads work, the failure stays
    EXPECT_TRUE(bits.HasFailed());

    bits.ClearFailure();
    EXPECT_EQ(bits.PeekBits(0, 33), 0u); // wider than a value
    EXPECT_TRUE(bits.HasFailed());

    bits.ClearFailure();
    bits.SetPosition(60);
    EXPECT_EQ(bits.ReadBits(8), 0u);
    EXPECT_EQ(bits.GetPosition(), 68u);
    EXPECT_EQ(bits.ReadFloat(), 0.0f);
    EXPECT_EQ(bits.GetPosition(), 100u);
    EXPECT_TRUE(bits.HasFailed());

    bits.SetBuffer(kTwoWords, sizeof kTwoWords);
    EXPECT_FALSE(bits.HasFailed());
    EXPECT_EQ(bits.PeekBits(std::size_t(-8), 16), 0u); // no wrap-around of the bit number
    EXPECT_TRUE(bits.HasFailed());
}

TEST(BitBuffer, ReadsNearTheEndOfOddSizedStorageStayInside) {
    // Five bytes exactly, so a whole-word fetch past byte 4 would be caught by the sanitizer.
    auto storage = std::make_unique<uint8_t[]>(5);
    const uint8_t bytes[5] = {0x01, 0x23, 0x45, 0x67, 0x89};
    std::copy(bytes, bytes + 5, storage.get());
    BitBuffer bits;
    bits.SetBuffer(static_cast<const void*>(storage.get()), 5);

    EXPECT_EQ(bits.PeekBits(8, 32), 0x89674523u);
    EXPECT_EQ(bits.PeekBits(36, 4), 0x8u);
    EXPECT_EQ(bits.PeekBits(39, 1), 1u);
    EXPECT_FALSE(bits.HasFailed());
    EXPECT_EQ(bits.PeekBits(39, 2), 0u);
    EXPECT_TRUE(bits.HasFailed());
}

TEST(BitBuffer, ReadBitFieldsPastTheEndGivesZeroFields) {
    BitBuffer bits;
    bits.SetBuffer(kTwoWords, sizeof kTwoWords);
    const uint8_t widths[] = {8, 31, 31, 3};
    uint32_t values[4] = {9, 9, 9, 9};

    EXPECT_EQ(bits.ReadBitFields(0, values, widths, 4), 73u);
    EXPECT_EQ(values[0], 0xEFu);
    EXPECT_EQ(values[1], 0x67812345u & 0x7FFFFFFFu);
    EXPECT_EQ(values[2], 0u);
    EXPECT_EQ(values[3], 0u);
    EXPECT_TRUE(bits.HasFailed());

    bits.ClearFailure();
    const uint8_t tooWide[] = {4, 40};
    EXPECT_EQ(bits.ReadBitFields(0, values, tooWide, 2), 44u);
    EXPECT_EQ(values[0], 0xFu);
    EXPECT_EQ(values[1], 0u);
    EXPECT_TRUE(bits.HasFailed());
}

TEST(BitBuffer, WritesPastTheEndWriteNothing) {
    // Two bytes of buffer between guard bytes.
    uint8_t storage[4] = {0xAA, 0x00, 0x00, 0xAA};
    BitBuffer bits;
    bits.SetBuffer(storage + 1, 2);
    bits.SetPosition(10);
    bits.WriteBits(0x3F, 6); // ends exactly at the end
    EXPECT_FALSE(bits.HasFailed());
    EXPECT_EQ(storage[2], 0xFC);

    bits.SetPosition(10);
    bits.WriteBits(0x7F, 7);
    EXPECT_TRUE(bits.HasFailed());
    EXPECT_EQ(bits.GetPosition(), 17u);
    EXPECT_EQ(storage[0], 0xAA);
    EXPECT_EQ(storage[1], 0x00);
    EXPECT_EQ(storage[2], 0xFC);
    EXPECT_EQ(storage[3], 0xAA);
}

TEST(BitBuffer, ReadOnlyStorageRefusesWrites) {
    const uint8_t storage[2] = {0x12, 0x34};
    BitBuffer bits;
    bits.SetBuffer(static_cast<const void*>(storage), 2);
    bits.WriteBits(0xF, 4);
    EXPECT_TRUE(bits.HasFailed());
    EXPECT_EQ(bits.PeekBits(0, 16), 0x3412u);
}

TEST(BitBuffer, SetBufferKeepsThePositionUnlessOwnedStorageWasReleased) {
    uint8_t storage[8] = {};
    BitBuffer bits;
    bits.SetBuffer(storage, sizeof storage);
    bits.SetPosition(17);
    bits.SetBuffer(storage, 4);
    EXPECT_EQ(bits.GetPosition(), 17u);
    EXPECT_EQ(bits.GetSize(), 32u);

    ASSERT_TRUE(bits.Allocate(40));
    EXPECT_EQ(bits.GetPosition(), 17u);
    EXPECT_TRUE(bits.OwnsData());

    bits.SetBuffer(storage, sizeof storage);
    EXPECT_EQ(bits.GetPosition(), 0u);
    EXPECT_FALSE(bits.OwnsData());
}

TEST(BitBuffer, AllocateGivesZeroedBitsOfTheAskedSize) {
    BitBuffer bits;
    ASSERT_TRUE(bits.Allocate(70));
    EXPECT_EQ(bits.GetSize(), 70u);
    for (std::size_t bit = 0; bit < 70; bit += 10)
        EXPECT_EQ(bits.PeekBits(bit, 10), 0u);
    EXPECT_EQ(bits.PeekBits(64, 7), 0u);
    EXPECT_TRUE(bits.HasFailed()); // bit 70 is past the size

    ASSERT_TRUE(bits.Allocate(0));
    EXPECT_EQ(bits.GetSize(), 0u);
    bits.WriteBits(1, 1);
    EXPECT_TRUE(bits.HasFailed());
}

TEST(BitBuffer, AppendCopiesEveryBitOfTheOtherBuffer) {
    BitBuffer other;
    ASSERT_TRUE(other.Allocate(70));
    std::mt19937 random(5);
    std::vector<uint32_t> pattern;
    for (int i = 0; i < 70; ++i) {
        pattern.push_back(random() & 1);
        other.WriteBits(pattern.back(), 1);
    }
    BitBuffer bits;
    ASSERT_TRUE(bits.Allocate(80));
    bits.WriteBits(0x15, 5);

    bits.Append(other);

    EXPECT_FALSE(bits.HasFailed());
    EXPECT_EQ(bits.GetPosition(), 75u);
    EXPECT_EQ(other.GetPosition(), 70u);
    EXPECT_EQ(bits.PeekBits(0, 5), 0x15u);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        EXPECT_EQ(bits.PeekBits(5 + i, 1), pattern[i]) << "bit " << i;
}

TEST(BitBuffer, AppendThatDoesNotFitWritesNothing) {
    BitBuffer other;
    ASSERT_TRUE(other.Allocate(40));
    other.WriteBits(0xFFFFFFFF, 32);
    other.WriteBits(0xFF, 8);
    BitBuffer bits;
    ASSERT_TRUE(bits.Allocate(44));
    bits.SetPosition(5);

    bits.Append(other);

    EXPECT_TRUE(bits.HasFailed());
    EXPECT_EQ(bits.GetPosition(), 5u);
    EXPECT_EQ(bits.PeekBits(0, 32), 0u);
    EXPECT_EQ(bits.PeekBits(32, 12), 0u);

    bits.ClearFailure();
    bits.SetPosition(0);
    bits.Append(bits);
    EXPECT_TRUE(bits.HasFailed());
}

TEST(BitBuffer, MovingHandsOverTheStorage) {
    BitBuffer bits;
    ASSERT_TRUE(bits.Allocate(16));
    bits.WriteBits(0xABCD, 16);
    BitBuffer moved(std::move(bits));
    EXPECT_EQ(moved.PeekBits(0, 16), 0xABCDu);
    EXPECT_EQ(bits.GetSize(), 0u);
    EXPECT_EQ(bits.GetData(), nullptr);

    BitBuffer assigned;
    ASSERT_TRUE(assigned.Allocate(8));
    assigned = std::move(moved);
    EXPECT_EQ(assigned.PeekBits(0, 16), 0xABCDu);
    EXPECT_TRUE(assigned.OwnsData());
}

TEST(WriteBitsToBytes, WritesLikeWriteBitsAndRefusesWhatDoesNotFit) {
    uint8_t bytes[3] = {0, 0, 0xEE};
    EXPECT_TRUE(WriteBitsToBytes(bytes, 2, 0x5, 0, 3));
    EXPECT_TRUE(WriteBitsToBytes(bytes, 2, 0x1F, 3, 5));
    EXPECT_TRUE(WriteBitsToBytes(bytes, 2, 0x1AB, 8, 8)); // high bits beyond the count dropped
    EXPECT_EQ(bytes[0], 0xFD);
    EXPECT_EQ(bytes[1], 0xAB);

    EXPECT_FALSE(WriteBitsToBytes(bytes, 2, 0x1, 16, 1));
    EXPECT_FALSE(WriteBitsToBytes(bytes, 2, 0x3, 15, 2));
    EXPECT_FALSE(WriteBitsToBytes(bytes, 2, 0x0, 0, 33));
    EXPECT_FALSE(WriteBitsToBytes(bytes, 2, 0x0, std::size_t(-4), 8));
    EXPECT_FALSE(WriteBitsToBytes(nullptr, 2, 0x1, 0, 1));
    EXPECT_TRUE(WriteBitsToBytes(bytes, 2, 0x0, 16, 0));
    EXPECT_EQ(bytes[0], 0xFD);
    EXPECT_EQ(bytes[1], 0xAB);
    EXPECT_EQ(bytes[2], 0xEE);
}

} // namespace
