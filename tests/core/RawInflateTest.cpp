#include "core/RawInflate.h"

#include "DeflateSamples.h"

#include <gtest/gtest.h>

namespace {

TEST(RawInflate, InflatesAWholeStreamAndReportsItsLength) {
    std::vector<uint8_t> original = MakeSampleBytes(10000, 1);
    std::vector<uint8_t> packed = MakeRawDeflate(original);
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> out(12000, 0xEE);
    uint32_t length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(RawInflate(out.data(), &length, packed.data(), static_cast<uint32_t>(packed.size())), Z_OK);
    EXPECT_EQ(length, 10000u);
    out.resize(length);
    EXPECT_EQ(out, original);
}

TEST(RawInflate, RefusesStreamsThatDoNotFinish) {
    std::vector<uint8_t> original = MakeSampleBytes(5000, 2);
    std::vector<uint8_t> packed = MakeRawDeflate(original);
    std::vector<uint8_t> zlibWrapped(compressBound(5000));
    uLongf wrappedLength = static_cast<uLongf>(zlibWrapped.size());
    ASSERT_EQ(compress(zlibWrapped.data(), &wrappedLength, original.data(), 5000), Z_OK);

    struct Case {
        const char* name;
        std::vector<uint8_t> source;
        uint32_t capacity;
        int expected;
    };
    std::vector<uint8_t> truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    std::vector<uint8_t> invalidBlockType = {0x07, 0x00}; // final block of the reserved type 3
    const Case cases[] = {
        {"truncated input", truncated, 5000, Z_DATA_ERROR},
        {"empty input", {}, 5000, Z_DATA_ERROR},
        {"invalid block type", invalidBlockType, 5000, Z_DATA_ERROR},
        {"zlib header is not raw deflate",
         {zlibWrapped.begin(), zlibWrapped.begin() + wrappedLength},
         5000,
         Z_DATA_ERROR},
        {"destination too small", packed, 4999, Z_BUF_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(c.capacity);
        uint32_t length = c.capacity;
        EXPECT_EQ(RawInflate(out.data(), &length, c.source.data(), static_cast<uint32_t>(c.source.size())), c.expected);
        EXPECT_EQ(length, c.capacity); // left alone on failure
    }
}

} // namespace
