#pragma once

#include <cstddef>
#include <cstdint>

// Our own decoder of the block-compressed formats (DXT1, DXT3, DXT5): 4 x 4 texels a block, rows
// of blocks top first. Used where a texture cannot travel compressed (a cube's faces), so it
// draws the same whether or not the driver takes compressed textures.
namespace DxtBlocks {

// Decodes one level of width x height texels of the format (eRenderFormatDXT1, DXT3, DXT5) from
// the blocks in data[0, size) into out (width x height ARGB words, rows top first); blocks past
// the level's edge are cut. False, with out untouched, for another format, a size outside 1 ..
// DdsImage::kMaxSide, or fewer bytes than the level's blocks.
bool Decode(std::int32_t format, const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t height,
            std::uint32_t* out);

} // namespace DxtBlocks
