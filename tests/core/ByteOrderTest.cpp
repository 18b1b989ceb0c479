#include "core/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Compile-time use: the values are built from bytes, so the order is the same on any host.
constexpr std::uint8_t kBytes[8] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x81};
static_assert(LoadLE16(kBytes) == 0x0708);
static_assert(LoadLE32(kBytes) == 0x05060708u);
static_assert(LoadLE64(kBytes) == 0x8102030405060708ull);
static_assert(LoadLE<std::uint8_t>(kBytes + 7) == 0x81);
// Odd widths read only their own bytes: a 24-bit pixel does not take the next one's first byte.
static_assert(LoadLEBytes(kBytes, 3) == 0x060708u);
static_assert(LoadLEBytes(kBytes, 0) == 0);
static_assert(LoadLEBytes(kBytes, 8) == LoadLE64(kBytes));

constexpr std::uint64_t RoundTrip64(std::uint64_t value) {
    std::uint8_t bytes[8] = {};
    StoreLE64(bytes, value);
    return LoadLE64(bytes);
}
static_assert(RoundTrip64(0xFEDCBA9876543210ull) == 0xFEDCBA9876543210ull);

} // namespace

TEST(ByteOrder, StoresPutTheLowestByteFirstAndTouchOnlyTheValuesWidth) {
    std::uint8_t bytes[10];
    for (std::uint8_t& b : bytes)
        b = 0xEE;
    StoreLE16(bytes + 1, 0xA1B2);
    EXPECT_EQ(bytes[0], 0xEE);
    EXPECT_EQ(bytes[1], 0xB2);
    EXPECT_EQ(bytes[2], 0xA1);
    EXPECT_EQ(bytes[3], 0xEE);

    StoreLE32(bytes + 1, 0x80000001u);
    const std::uint8_t expected32[] = {0xEE, 0x01, 0x00, 0x00, 0x80, 0xEE};
    for (std::size_t i = 0; i < sizeof expected32; ++i)
        EXPECT_EQ(bytes[i], expected32[i]) << i;

    StoreLE64(bytes + 1, 0x1122334455667788ull);
    const std::uint8_t expected64[] = {0xEE, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0xEE};
    for (std::size_t i = 0; i < sizeof expected64; ++i)
        EXPECT_EQ(bytes[i], expected64[i]) << i;
}

TEST(ByteOrder, HighBitsSurviveEveryWidth) {
    std::uint8_t bytes[8];
    StoreLE<std::uint16_t>(bytes, 0xFFFF);
    EXPECT_EQ(LoadLE<std::uint16_t>(bytes), 0xFFFF);
    StoreLE<std::uint32_t>(bytes, 0xFFFFFFFFu);
    EXPECT_EQ(LoadLE<std::uint32_t>(bytes), 0xFFFFFFFFu);
    StoreLE<std::uint64_t>(bytes, 0x8000000000000000ull);
    EXPECT_EQ(LoadLE<std::uint64_t>(bytes), 0x8000000000000000ull);
    EXPECT_EQ(bytes[7], 0x80);
}
