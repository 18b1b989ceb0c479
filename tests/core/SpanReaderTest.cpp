// The little-endian span reader every reader of outside data goes through: values from their
// bytes, a sticky failure with zeros on a short read, checks that cannot wrap, and sections
// that cannot read into their neighbours.
#include "core/SpanReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();

TEST(SpanReader, ValuesAreLittleEndianAndMoveThePosition) {
    const std::array<uint8_t, 16> bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xEF,
                                           0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0xFF};
    SpanReader reader(bytes.data(), bytes.size(), "values.bin", 1000);
    EXPECT_EQ(reader.ReadU8(), 0x01u);
    EXPECT_EQ(reader.ReadU16(), 0x1234u);
    EXPECT_EQ(reader.ReadU32(), 0x12345678u);
    EXPECT_EQ(reader.GetPosition(), 7u);
    EXPECT_EQ(reader.GetSourceOffset(), 1007u);
    EXPECT_EQ(reader.ReadU64(), 0x0123456789ABCDEFull);
    EXPECT_EQ(reader.GetRemaining(), 1u);
    EXPECT_EQ(reader.Read<uint8_t>(), 0xFFu);
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_EQ(reader.GetSourceName(), "values.bin");
}

// Signed and float values are the same four bytes taken as two's complement and as an IEEE
// single; a short one is zero like the others.
TEST(SpanReader, SignedAndFloatValuesComeFromTheirBits) {
    const std::array<uint8_t, 11> bytes = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0xBF, 0x00, 0x00, 0x80};
    SpanReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.ReadI32(), -2);
    EXPECT_EQ(reader.ReadF32(), -1.5f);
    EXPECT_EQ(reader.ReadF32(), 0.0f);
    EXPECT_TRUE(reader.IsFailed());
    EXPECT_EQ(reader.GetPosition(), 8u);
}

// Every kind of read with one byte too few: nothing is taken, the value is zero (a copy is
// zeros, a view empty), and every later read fails too, even one that would fit.
TEST(SpanReader, AShortReadYieldsZeroAndFailsForGood) {
    const std::array<uint8_t, 7> bytes = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x11, 0x22};
    struct Case {
        const char* name;
        std::size_t skipFirst;
        std::function<bool(SpanReader&)> readIsZero;
    };
    const std::vector<Case> cases = {
        {"u16", 6, [](SpanReader& r) { return r.ReadU16() == 0; }},
        {"u32", 4, [](SpanReader& r) { return r.ReadU32() == 0; }},
        {"u64", 0, [](SpanReader& r) { return r.ReadU64() == 0; }},
        {"bytes", 3,
         [](SpanReader& r) {
             std::array<uint8_t, 5> out;
             out.fill(0x5A);
             return !r.ReadBytes(out.data(), out.size()) && out == std::array<uint8_t, 5>{};
         }},
        {"span", 2, [](SpanReader& r) { return r.ReadSpan(6).empty(); }},
        {"text", 1, [](SpanReader& r) { return r.ReadText(7).empty(); }},
        {"skip", 5, [](SpanReader& r) { return !r.Skip(3); }},
        {"seek", 0, [](SpanReader& r) { return !r.Seek(8); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SpanReader reader(bytes.data(), bytes.size());
        ASSERT_TRUE(reader.Skip(test.skipFirst));
        EXPECT_TRUE(test.readIsZero(reader));
        EXPECT_TRUE(reader.IsFailed());
        EXPECT_EQ(reader.GetPosition(), test.skipFirst);
        // Sticky: a read that fits fails as well.
        if (reader.GetRemaining() > 0) {
            EXPECT_EQ(reader.ReadU8(), 0u);
        }
        EXPECT_FALSE(reader.CanRead(0));
        EXPECT_TRUE(reader.IsFailed());
    }
}

TEST(SpanReader, SizeChecksTakeCountsFromTheDataWithoutWrapping) {
    const std::vector<uint8_t> bytes(100, 0);
    SpanReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(reader.Skip(4));
    EXPECT_TRUE(reader.CanRead(96));
    EXPECT_FALSE(reader.CanRead(97));
    EXPECT_FALSE(reader.CanRead(kHuge));
    EXPECT_TRUE(reader.CanHold(24, 4));
    EXPECT_FALSE(reader.CanHold(25, 4));
    // A count whose product with the record size wraps to something small.
    EXPECT_FALSE(reader.CanHold(kHuge / 2 + 1, 2));
    EXPECT_FALSE(reader.CanHold(uint64_t{1} << 63, 4));
    EXPECT_TRUE(reader.CanHold(kHuge, 0));
    EXPECT_FALSE(reader.IsFailed());
    // Sizes that would wrap a position + size sum fail the read.
    EXPECT_TRUE(reader.ReadSpan(kHuge - 2).empty());
    EXPECT_TRUE(reader.IsFailed());
}

// A size-prefixed section: reading past its end fails the section only, and the reader goes on
// after the section whatever the section read.
TEST(SpanReader, ASectionReadsOnlyItsOwnBytes) {
    // u16 size 3, "abc", u32 0x04030201, then one byte.
    const std::array<uint8_t, 10> bytes = {3, 0, 'a', 'b', 'c', 1, 2, 3, 4, 9};
    SpanReader reader(bytes.data(), bytes.size(), "sections.bin", 500);
    SpanReader section = reader.ReadSection(reader.ReadU16());
    EXPECT_EQ(section.GetSize(), 3u);
    EXPECT_EQ(section.GetSourceName(), "sections.bin");
    EXPECT_EQ(section.GetSourceOffset(), 502u);
    EXPECT_EQ(section.ReadText(2), "ab");
    EXPECT_EQ(section.ReadU16(), 0u);
    EXPECT_TRUE(section.IsFailed());
    EXPECT_EQ(section.GetSourceOffset(), 504u);
    EXPECT_EQ(reader.ReadU32(), 0x04030201u);
    EXPECT_FALSE(reader.IsFailed());

    // A section longer than what is left: both fail, and the section reads nothing.
    SpanReader tooLong = reader.ReadSection(2);
    EXPECT_TRUE(tooLong.IsFailed());
    EXPECT_EQ(tooLong.GetSize(), 0u);
    EXPECT_EQ(tooLong.ReadU8(), 0u);
    EXPECT_TRUE(reader.IsFailed());
}

TEST(SpanReader, ASectionAtAPositionLeavesTheReaderWhereItIs) {
    const std::array<uint8_t, 8> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    SpanReader reader(bytes.data(), bytes.size(), "at.bin", 64);
    ASSERT_EQ(reader.ReadU8(), 1u);
    SpanReader tail = reader.SectionAt(6, 2);
    EXPECT_EQ(tail.ReadU16(), 0x0807u);
    EXPECT_EQ(tail.GetSourceOffset(), 72u);
    EXPECT_EQ(reader.GetPosition(), 1u);
    // Out of the span, or a size that would wrap: the section fails, the reader does not.
    for (const auto& [position, count] : {std::pair<std::size_t, std::size_t>{7, 2}, {9, 0}, {2, kHuge}}) {
        SCOPED_TRACE(position);
        SpanReader outside = reader.SectionAt(position, count);
        EXPECT_TRUE(outside.IsFailed());
        EXPECT_EQ(outside.GetSize(), 0u);
    }
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_TRUE(reader.Seek(8));
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(SpanReader, AnEmptySpanReadsNothingAndEmptyReadsSucceed) {
    SpanReader reader(nullptr, 25);
    EXPECT_EQ(reader.GetSize(), 0u);
    EXPECT_TRUE(reader.Skip(0));
    EXPECT_TRUE(reader.ReadSpan(0).empty());
    EXPECT_TRUE(reader.ReadSection(0).GetSize() == 0);
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_EQ(reader.ReadU8(), 0u);
    EXPECT_TRUE(reader.IsFailed());
}

} // namespace
