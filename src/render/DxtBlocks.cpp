#include "render/DxtBlocks.h"

#include "core/ByteOrder.h"
#include "platform/RenderBackend.h"
#include "render/DdsImage.h"

namespace {

// A 5:6:5 colour widened to 8 bits a channel, as ARGB with alpha 255.
std::uint32_t Widen565(std::uint32_t c) {
    const std::uint32_t r = (c >> 11) & 31;
    const std::uint32_t g = (c >> 5) & 63;
    const std::uint32_t b = c & 31;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// (a * wa + b * wb) / (wa + wb), each colour channel.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t wa, std::uint32_t wb) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t mixed = (((a >> shift) & 0xFF) * wa + ((b >> shift) & 0xFF) * wb) / (wa + wb);
        out |= mixed << shift;
    }
    return out;
}

// The colour block (8 bytes) into 16 ARGB texels. DXT1's own blocks have a three-colour mode
// with transparent black when the first colour is not above the second; DXT3's and DXT5's
// always have four colours.
void DecodeColours(const std::uint8_t* block, bool threeColourMode, std::uint32_t texels[16]) {
    const std::uint32_t c0 = LoadLE16(block);
    const std::uint32_t c1 = LoadLE16(block + 2);
    std::uint32_t palette[4] = {Widen565(c0), Widen565(c1), 0, 0};
    if (!threeColourMode || c0 > c1) {
        palette[2] = Blend(palette[0], palette[1], 2, 1);
        palette[3] = Blend(palette[0], palette[1], 1, 2);
    } else {
        palette[2] = Blend(palette[0], palette[1], 1, 1);
        palette[3] = 0;
    }
    const std::uint32_t indices = LoadLE32(block + 4);
    for (int i = 0; i < 16; ++i)
        texels[i] = palette[(indices >> (2 * i)) & 3];
}

// DXT3: sixteen 4-bit alphas, lowest bits first.
void DecodeExplicitAlpha(const std::uint8_t* block, std::uint32_t texels[16]) {
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t a = (block[i / 2] >> (4 * (i % 2))) & 15;
        texels[i] = (texels[i] & 0x00FFFFFFu) | (a * 17) << 24;
    }
}

// DXT5: two alphas and sixteen 3-bit indices into eight alphas (six between them when the first
// is above the second, else four between them, 0 and 255).
void DecodeInterpolatedAlpha(const std::uint8_t* block, std::uint32_t texels[16]) {
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::uint32_t alphas[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    if (a0 > a1) {
        for (std::uint32_t i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (std::uint32_t i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= std::uint64_t{block[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i)
        texels[i] = (texels[i] & 0x00FFFFFFu) | alphas[(bits >> (3 * i)) & 7] << 24;
}

} // namespace

namespace DxtBlocks {

bool Decode(std::int32_t format, const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t height,
            std::uint32_t* out) {
    if (width <= 0 || height <= 0 || width > DdsImage::kMaxSide || height > DdsImage::kMaxSide || out == nullptr)
        return false;
    const std::uint64_t need = DdsImage::GetCompressedLevelBytes(format, width, height);
    if (need == 0 || data == nullptr || size < need)
        return false;
    const std::size_t blockBytes = format == eRenderFormatDXT1 ? 8 : 16;
    const std::int32_t blocksWide = (width + 3) / 4;
    const std::int32_t blocksHigh = (height + 3) / 4;
    for (std::int32_t by = 0; by < blocksHigh; ++by) {
        for (std::int32_t bx = 0; bx < blocksWide; ++bx) {
            const std::uint8_t* block =
                data + (static_cast<std::size_t>(by) * static_cast<std::size_t>(blocksWide) + bx) * blockBytes;
            std::uint32_t texels[16];
            if (format == eRenderFormatDXT1) {
                DecodeColours(block, true, texels);
            } else {
                DecodeColours(block + 8, false, texels);
                if (format == eRenderFormatDXT3)
                    DecodeExplicitAlpha(block, texels);
                else
                    DecodeInterpolatedAlpha(block, texels);
            }
            for (int i = 0; i < 16; ++i) {
                const std::int32_t x = bx * 4 + i % 4;
                const std::int32_t y = by * 4 + i / 4;
                if (x < width && y < height)
                    out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] = texels[i];
            }
        }
    }
    return true;
}

} // namespace DxtBlocks
