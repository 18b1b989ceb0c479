#include "render/DxtBlocks.h"
#include "platform/RenderBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One block's bytes: two 5:6:5 colours and sixteen 2-bit indices, texel 0 lowest.
std::vector<std::uint8_t> ColourBlock(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    return {static_cast<std::uint8_t>(c0),
            static_cast<std::uint8_t>(c0 >> 8),
            static_cast<std::uint8_t>(c1),
            static_cast<std::uint8_t>(c1 >> 8),
            static_cast<std::uint8_t>(indices),
            static_cast<std::uint8_t>(indices >> 8),
            static_cast<std::uint8_t>(indices >> 16),
            static_cast<std::uint8_t>(indices >> 24)};
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Texels 0 to 3 (the block's first row) take indices 0, 1, 2, 3; the rest index 0.
constexpr std::uint32_t kRowOfAll = 0b11100100;
constexpr std::uint16_t kRed = 0xF800;  // 5:6:5 (31, 0, 0)
constexpr std::uint16_t kBlue = 0x001F; // (0, 0, 31)

// Each format's first row against the palette its block gives: DXT1 with the first colour
// above the second has two colours between them (2:1 and 1:2), else one (1:1) and transparent
// black; DXT3's and DXT5's colours always have four; DXT3 gives 4-bit alphas (x 17), DXT5 eight
// alphas between its two (six between, or four with 0 and 255).
TEST(DxtBlocks, EachFormatsBlockDecodesToItsPalette) {
    struct Case {
        const char* mName;
        std::int32_t mFormat;
        std::vector<std::uint8_t> mBlock;
        std::uint32_t mRow[4];
    };
    const std::vector<std::uint8_t> redToBlue = ColourBlock(kRed, kBlue, kRowOfAll);
    const Case cases[] = {
        {"DXT1, four colours", eRenderFormatDXT1, redToBlue, {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu}},
        {"DXT1, three and transparent",
         eRenderFormatDXT1,
         ColourBlock(kBlue, kRed, kRowOfAll),
         {0xFF0000FFu, 0xFFFF0000u, 0xFF7F007Fu, 0x00000000u}},
        // Alphas 0, 5, 10, 15 for the first row.
        {"DXT3",
         eRenderFormatDXT3,
         Join({0x50, 0xFA, 0, 0, 0, 0, 0, 0}, ColourBlock(kBlue, kRed, kRowOfAll)),
         {0x000000FFu, 0x55FF0000u, 0xAA5500AAu, 0xFFAA0055u}},
        // 210 above 70: indices 0, 1, 2, 7 give 210, 70, (6 x 210 + 70) / 7 = 190, (210 + 6 x 70) / 7 = 90.
        {"DXT5, eight alphas",
         eRenderFormatDXT5,
         Join({210, 70, 0x88, 0x0E, 0, 0, 0, 0}, redToBlue),
         {0xD2FF0000u, 0x460000FFu, 0xBEAA0055u, 0x5A5500AAu}},
        // 70 below 210: indices 2, 5, 6, 7 give (4 x 70 + 210) / 5 = 98, (70 + 4 x 210) / 5 = 182, 0, 255.
        {"DXT5, six alphas and the ends",
         eRenderFormatDXT5,
         Join({70, 210, 0xAA, 0x0F, 0, 0, 0, 0}, redToBlue),
         {0x62FF0000u, 0xB60000FFu, 0x00AA0055u, 0xFF5500AAu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<std::uint32_t> texels(16, 0x12345678u);
        ASSERT_TRUE(DxtBlocks::Decode(c.mFormat, c.mBlock.data(), c.mBlock.size(), 4, 4, texels.data()));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(texels[static_cast<std::size_t>(i)], c.mRow[i]) << std::hex << i;
    }
}

// A 6 x 5 level takes two by two blocks, rows top first; texels past its edge are cut.
TEST(DxtBlocks, BlocksFillTheLevelRowByRowAndAreCutAtItsEdge) {
    std::vector<std::uint8_t> blocks;
    for (std::uint16_t colour : {kRed, kBlue, std::uint16_t{0x07E0}, std::uint16_t{0xFFFF}})
        blocks = Join(blocks, ColourBlock(colour, colour, 0));
    std::vector<std::uint32_t> texels(6 * 5, 0);
    ASSERT_TRUE(DxtBlocks::Decode(eRenderFormatDXT1, blocks.data(), blocks.size(), 6, 5, texels.data()));
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[5], 0xFF0000FFu);
    EXPECT_EQ(texels[4 * 6 + 0], 0xFF00FF00u);
    EXPECT_EQ(texels[4 * 6 + 5], 0xFFFFFFFFu);

    // Fewer bytes than the blocks, another format or no size: refused, nothing written.
    std::vector<std::uint32_t> untouched(6 * 5, 7);
    EXPECT_FALSE(DxtBlocks::Decode(eRenderFormatDXT1, blocks.data(), blocks.size() - 1, 6, 5, untouched.data()));
    EXPECT_FALSE(DxtBlocks::Decode(eRenderFormatA8R8G8B8, blocks.data(), blocks.size(), 6, 5, untouched.data()));
    EXPECT_FALSE(DxtBlocks::Decode(eRenderFormatDXT1, blocks.data(), blocks.size(), 0, 5, untouched.data()));
    EXPECT_EQ(untouched, std::vector<std::uint32_t>(6 * 5, 7));
}

} // namespace
