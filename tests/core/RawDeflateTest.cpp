#include "core/RawDeflate.h"

#include "DeflateSamples.h"
#include "core/RawInflate.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(RawDeflate, RoundTripsThroughRawInflateAtEveryLevel) {
    const std::vector<uint8_t> samples[] = {MakeSampleBytes(70000, 3), RandomBytes(5000, 4), {}};
    for (const std::vector<uint8_t>& original : samples) {
        for (int level : {0, 1, 6, 9}) {
            SCOPED_TRACE(testing::Message() << original.size() << " bytes, level " << level);
            const uint32_t size = static_cast<uint32_t>(original.size());
            std::vector<uint8_t> packed(RawDeflateBound(size));
            uint32_t packedLength = static_cast<uint32_t>(packed.size());
            ASSERT_EQ(RawDeflate(packed.data(), &packedLength, original.data(), size, level), Z_OK);
            EXPECT_LE(packedLength, RawDeflateBound(size));
            std::vector<uint8_t> out(original.size() + 1);
            uint32_t length = static_cast<uint32_t>(out.size());
            ASSERT_EQ(RawInflate(out.data(), &length, packed.data(), packedLength), Z_OK);
            out.resize(length);
            EXPECT_EQ(out, original);
        }
    }
}

TEST(RawDeflate, MatchesZlibsRawStreamAtLevelNine) {
    const std::vector<uint8_t> original = MakeSampleBytes(20000, 5);
    std::vector<uint8_t> packed(RawDeflateBound(20000));
    uint32_t length = static_cast<uint32_t>(packed.size());
    ASSERT_EQ(RawDeflate(packed.data(), &length, original.data(), 20000, 9), Z_OK);
    packed.resize(length);
    EXPECT_EQ(packed, MakeRawDeflate(original));
}

TEST(RawDeflate, ADestinationTooSmallGivesBufErrorAndKeepsTheLength) {
    const std::vector<uint8_t> original = RandomBytes(4096, 6); // does not compress
    std::vector<uint8_t> packed(4096);
    uint32_t length = 4096;
    EXPECT_EQ(RawDeflate(packed.data(), &length, original.data(), 4096, 9), Z_BUF_ERROR);
    EXPECT_EQ(length, 4096u);
}

TEST(RawDeflate, ALevelOutsideZlibsRangeIsZlibsStreamError) {
    const std::vector<uint8_t> original = MakeSampleBytes(100, 7);
    std::vector<uint8_t> packed(RawDeflateBound(100));
    uint32_t length = static_cast<uint32_t>(packed.size());
    EXPECT_EQ(RawDeflate(packed.data(), &length, original.data(), 100, 10), Z_STREAM_ERROR);
    EXPECT_EQ(length, packed.size());
}

} // namespace
