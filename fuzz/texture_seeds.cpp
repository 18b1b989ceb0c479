// Writes the seed corpus of the texture fuzz target: stored textures (members, then the image)
// with an image of each kind the reader knows (32-, 24-, 16- and 8-bit, padded rows, mip levels,
// DXT1 and DXT5 blocks, a cube map and one of DXT1 faces, an unknown code), a texture without
// image, and refused ones (a cut header, hostile sizes, levels past the data).
// Usage: texture_seeds <folder>   (fuzz/corpus/texture/)
#include "record_stream_support.h"
#include "render/Z4Texture.h"
#include "seed_files.h"
#include "testsupport/DdsBuilder.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The stored body of a texture holding the image.
std::string Body(const std::string& image, bool hasData = true) {
    Z4Texture texture;
    texture.mName = "seed.d3dtx";
    texture.mbHasTextureData = hasData;
    texture.mTextureData.SetData(static_cast<std::int32_t>(image.size()), image.data());
    return RecordStream::Write(texture).mBody;
}

DdsBuilder Masked(DdsBuilder dds, std::uint32_t flags, std::vector<std::uint32_t> masks) {
    dds.mPixelFlags = flags;
    for (std::size_t i = 0; i < 4; ++i)
        dds.mMasks[i] = masks[i];
    return dds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    std::vector<std::pair<std::string, std::string>> seeds;

    seeds.emplace_back("argb", Body(DdsBuilder::Uncompressed(2, 2, 32, {1, 0x80FFFFFFu, 0xFF00FF00u, 0}).Bytes()));
    DdsBuilder mips = DdsBuilder::Uncompressed(4, 2, 32, std::vector<std::uint32_t>(8 + 2 + 1, 0xFF123456u));
    mips.mMipCount = 3;
    seeds.emplace_back("mips", Body(mips.Bytes()));
    seeds.emplace_back(
        "rgb24",
        Body(Masked(DdsBuilder::Uncompressed(3, 1, 24, {0xABCDEFu, 1, 2}), 0x40, {0xFF0000, 0xFF00, 0xFF, 0}).Bytes()));
    seeds.emplace_back(
        "r5g6b5",
        Body(
            Masked(DdsBuilder::Uncompressed(2, 1, 16, {0xF800u, 0x0410u}), 0x40, {0xF800, 0x07E0, 0x001F, 0}).Bytes()));
    seeds.emplace_back("a4r4g4b4", Body(Masked(DdsBuilder::Uncompressed(1, 2, 16, {0x8F00u, 0x1234u}), 0x41,
                                               {0x0F00, 0x00F0, 0x000F, 0xF000})
                                            .Bytes()));
    seeds.emplace_back(
        "l8", Body(Masked(DdsBuilder::Uncompressed(4, 1, 8, {0, 64, 128, 255}), 0x20000, {0xFF, 0, 0, 0}).Bytes()));
    seeds.emplace_back(
        "a8l8",
        Body(Masked(DdsBuilder::Uncompressed(2, 1, 16, {0x80C0u, 0xFF00u}), 0x20001, {0xFF, 0, 0, 0xFF00}).Bytes()));
    DdsBuilder padded = Masked(DdsBuilder::Uncompressed(3, 2, 24, {}), 0x40, {0xFF0000, 0xFF00, 0xFF, 0});
    padded.mFlags |= 0x8;
    padded.mPitch = 12;
    padded.mData = std::string(21, '\x7F');
    seeds.emplace_back("padded", Body(padded.Bytes()));
    seeds.emplace_back("dxt1", Body(DdsBuilder::Compressed("DXT1", 4, 4, std::string(8, 'd')).Bytes()));
    DdsBuilder dxt5 = DdsBuilder::Compressed("DXT5", 8, 8, std::string(80, 'e'));
    dxt5.mMipCount = 2;
    seeds.emplace_back("dxt5_mips", Body(dxt5.Bytes()));
    DdsBuilder cube = DdsBuilder::Uncompressed(2, 2, 32, {});
    cube.mCaps2 = 0xFE00;
    cube.mData = std::string(96, 'c');
    seeds.emplace_back("cube", Body(cube.Bytes()));
    // Six DXT1 faces of 8 x 8 with their 4 x 4 levels.
    DdsBuilder dxtCube = DdsBuilder::Compressed("DXT1", 8, 8, std::string(6 * (32 + 8), 'x'));
    dxtCube.mMipCount = 2;
    dxtCube.mCaps2 = 0xFE00;
    seeds.emplace_back("dxt1_cube", Body(dxtCube.Bytes()));
    seeds.emplace_back("other_code", Body(DdsBuilder::Compressed("ATI2", 4, 4, std::string(16, 'a')).Bytes()));
    seeds.emplace_back("no_image", Body("", false));
    const std::string whole = DdsBuilder::Uncompressed(2, 2, 32, {1, 2, 3, 4}).Bytes();
    seeds.emplace_back("cut_header", Body(whole.substr(0, 100)));
    DdsBuilder huge = DdsBuilder::Uncompressed(2, 2, 32, {1, 2, 3, 4});
    huge.mWidth = 16384;
    huge.mHeight = 16384;
    seeds.emplace_back("huge", Body(huge.Bytes()));
    DdsBuilder missing = DdsBuilder::Uncompressed(2, 2, 32, {1, 2, 3, 4});
    missing.mMipCount = 2;
    seeds.emplace_back("missing_level", Body(missing.Bytes()));

    bool written = true;
    for (const auto& [name, bytes] : seeds)
        written &= WriteSeed(folder, name, bytes);
    if (!written) {
        std::fprintf(stderr, "texture_seeds: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
