#include "RenderDeviceFixture.h"
#include "render/DdsImage.h"
#include "render/RenderDevice.h"
#include "render/Z4Texture.h"
#include "rendercounters/RenderCounters.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DdsBuilder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The stored texture (members and image) of an image's bytes, and the class table it needs.
struct StoredTexture {
    std::string mBody;
    std::vector<StreamClass> mClasses;
};

StoredTexture Stored(ObjectStreams& streams, const std::string& image) {
    Z4Texture texture;
    texture.mbHasTextureData = true;
    texture.mTextureData.SetData(static_cast<std::int32_t>(image.size()), image.data());
    const ObjectStreams::Written written = streams.Write(texture);
    return {written.mFile.mBody, written.mFile.mClasses};
}

// Reads the image through a texture's stored form.
ObjectStreams::Read ReadImage(ObjectStreams& streams, const std::string& image, Z4Texture& texture) {
    const StoredTexture stored = Stored(streams, image);
    return streams.ReadInto(texture, stored.mBody, stored.mClasses);
}

std::vector<std::uint32_t> Pixels(const Z4Texture& texture) {
    return texture.GetGridPixels();
}

TEST(Z4TextureImage, UncompressedImagesDecodeIntoArgbPixelsByTheirChannelMasks) {
    struct Case {
        const char* name;
        DdsBuilder dds;
        std::vector<std::uint32_t> expected;
    };
    const auto with = [](DdsBuilder dds, std::uint32_t pixelFlags, std::vector<std::uint32_t> masks) {
        dds.mPixelFlags = pixelFlags;
        for (std::size_t i = 0; i < 4; ++i)
            dds.mMasks[i] = masks[i];
        return dds;
    };
    std::vector<Case> cases = {
        {"A8R8G8B8", DdsBuilder::Uncompressed(2, 1, 32, {0x80112233u, 0x00FFFFFFu}), {0x80112233u, 0x00FFFFFFu}},
        {"X8R8G8B8",
         with(DdsBuilder::Uncompressed(1, 1, 32, {0x12345678u}), 0x40, {0xFF0000, 0xFF00, 0xFF, 0}),
         {0xFF345678u}},
        {"A8B8G8R8",
         with(DdsBuilder::Uncompressed(1, 1, 32, {0x40302010u}), 0x41, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}),
         {0x40102030u}},
        {"R8G8B8",
         with(DdsBuilder::Uncompressed(2, 1, 24, {0xABCDEFu, 0x010203u}), 0x40, {0xFF0000, 0xFF00, 0xFF, 0}),
         {0xFFABCDEFu, 0xFF010203u}},
        // 565: green 32 of 63 -> 130, blue 16 of 31 -> 132 (rounded).
        {"R5G6B5",
         with(DdsBuilder::Uncompressed(3, 1, 16, {0xF800u, 0x07E0u, 0x0410u}), 0x40, {0xF800, 0x07E0, 0x001F, 0}),
         {0xFFFF0000u, 0xFF00FF00u, 0xFF008284u}},
        {"A1R5G5B5",
         with(DdsBuilder::Uncompressed(2, 1, 16, {0x801Fu, 0x7C00u}), 0x41, {0x7C00, 0x03E0, 0x001F, 0x8000}),
         {0xFF0000FFu, 0x00FF0000u}},
        {"A4R4G4B4",
         with(DdsBuilder::Uncompressed(1, 1, 16, {0x8F00u}), 0x41, {0x0F00, 0x00F0, 0x000F, 0xF000}),
         {0x88FF0000u}},
        {"L8", with(DdsBuilder::Uncompressed(1, 1, 8, {0x40u}), 0x20000, {0xFF, 0, 0, 0}), {0xFF404040u}},
        {"A8", with(DdsBuilder::Uncompressed(1, 1, 8, {0x40u}), 0x2, {0, 0, 0, 0xFF}), {0x40000000u}},
        {"A8L8", with(DdsBuilder::Uncompressed(1, 1, 16, {0x80C0u}), 0x20001, {0xFF, 0, 0, 0xFF00}), {0x80C0C0C0u}},
    };
    // Rows padded to a pitch of 12 bytes: 3 pixels of 3 bytes and 3 bytes of padding.
    DdsBuilder padded = with(DdsBuilder::Uncompressed(3, 2, 24, {}), 0x40, {0xFF0000, 0xFF00, 0xFF, 0});
    padded.mFlags |= 0x8;
    padded.mPitch = 12;
    padded.mData = std::string("\x01\x00\x00\x02\x00\x00\x03\x00\x00PAD\x04\x00\x00\x05\x00\x00\x06\x00\x00", 21);
    cases.push_back(
        {"padded rows", padded, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u, 0xFF000006u}});
    // Smaller levels follow the first and are checked, not decoded.
    DdsBuilder levels = DdsBuilder::Uncompressed(2, 2, 32, {1, 2, 3, 4, 5});
    levels.mMipCount = 2;
    cases.push_back({"two levels", levels, {1, 2, 3, 4}});

    ObjectStreams streams;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z4Texture texture;
        const ObjectStreams::Read read = ReadImage(streams, c.dds.Bytes(), texture);
        EXPECT_EQ(read.mResult, eMetaOp_Succeed);
        EXPECT_EQ(read.mErrorFlags, 0u);
        EXPECT_EQ(texture.GetGridWidth() * texture.GetGridHeight(), static_cast<std::int32_t>(c.expected.size()));
        EXPECT_EQ(Pixels(texture), c.expected);
    }
}

TEST(Z4TextureImage, MalformedImagesLeaveAnEmptyTextureAndOneLine) {
    struct Case {
        const char* name;
        std::string image;
        const char* reason;
    };
    const auto build = [](auto change) {
        DdsBuilder dds = DdsBuilder::Uncompressed(4, 4, 32, std::vector<std::uint32_t>(16, 0xFFFFFFFFu));
        change(dds);
        return dds.Bytes();
    };
    const std::string whole = build([](DdsBuilder&) {});
    const std::vector<Case> cases = {
        {"empty", "", "shorter than an image header"},
        {"cut header", whole.substr(0, 127), "shorter than an image header"},
        {"signature", build([](DdsBuilder& d) { d.mMagic = 0x20534445; }), "no image signature"},
        {"header size", build([](DdsBuilder& d) { d.mHeaderSize = 120; }), "a header of the wrong size"},
        {"format size", build([](DdsBuilder& d) { d.mPixelFormatSize = 0; }), "a header of the wrong size"},
        {"no width", build([](DdsBuilder& d) { d.mWidth = 0; }), "a size outside 1 to 16384 pixels a side"},
        {"too high", build([](DdsBuilder& d) { d.mHeight = 16385; }), "a size outside 1 to 16384 pixels a side"},
        {"most", build([](DdsBuilder& d) { d.mWidth = d.mHeight = 0xFFFFFFFFu; }),
         "a size outside 1 to 16384 pixels a side"},
        // 16384 x 16384 x 4 bytes: refused before anything is allocated.
        {"too many pixels", build([](DdsBuilder& d) { d.mWidth = d.mHeight = 16384; }), "too many pixels"},
        {"levels", build([](DdsBuilder& d) { d.mMipCount = 4; }), "more mip levels than its size allows"},
        {"no format", build([](DdsBuilder& d) { d.mPixelFlags = 0x1; }), "no pixel format"},
        {"pixel size", build([](DdsBuilder& d) { d.mBitCount = 12; }), "a pixel size other than 8, 16, 24 or 32 bits"},
        {"split mask", build([](DdsBuilder& d) { d.mMasks[1] = 0xF0F0; }),
         "a channel mask that is not one run of bits inside the pixel"},
        {"mask outside", build([](DdsBuilder& d) { d.mBitCount = 16; }),
         "a channel mask that is not one run of bits inside the pixel"},
        {"short pixels", whole.substr(0, whole.size() - 1), "pixels that run past the data"},
        {"long pitch", build([](DdsBuilder& d) {
             d.mFlags |= 0x8;
             d.mPitch = 0x80000000u;
         }),
         "pixels that run past the data"},
        {"missing level", build([](DdsBuilder& d) { d.mMipCount = 2; }), "levels that run past the data"},
        {"short blocks", DdsBuilder::Compressed("DXT5", 8, 8, std::string(63, 'x')).Bytes(),
         "levels that run past the data"},
    };
    ObjectStreams streams;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredTexture stored = Stored(streams, c.image);
        ConsoleRecorder console;
        Z4Texture texture;
        texture.mWidth = 4;
        const ObjectStreams::Read read = streams.ReadInto(texture, stored.mBody, stored.mClasses);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        // The image's bytes were all there: what follows the texture can still be read.
        EXPECT_EQ(read.mErrorFlags, 0u);
        EXPECT_FALSE(texture.mbHasTextureData);
        EXPECT_EQ(texture.mTextureData.mpData, nullptr);
        EXPECT_EQ(texture.GetGridWidth(), 0);
        EXPECT_TRUE(texture.GetGridPixels().empty());
        EXPECT_EQ(texture.mWidth, 0u); // the members are what was read
        EXPECT_EQ(
            console.Lines(),
            (std::vector<ConsoleLine>{
                {0, "Render", std::string("Z4Texture: \"mem/in.bin\": the image is refused: ") + c.reason + "."}}));
    }
}

TEST(Z4TextureImage, OtherFormatsAreKeptAsTheirBytes) {
    DdsBuilder cube = DdsBuilder::Uncompressed(2, 2, 32, {});
    cube.mCaps2 = 0x200 | 0xFC00;
    cube.mData = std::string(6 * 16, 'c'); // six faces
    const std::string images[] = {cube.Bytes(), DdsBuilder::Compressed("ATI2", 4, 4, std::string(16, 'a')).Bytes(),
                                  DdsBuilder::Compressed("DXT1", 4, 4, std::string(8, 'd')).Bytes()};
    ObjectStreams streams;
    for (const std::string& image : images) {
        Z4Texture texture;
        EXPECT_EQ(ReadImage(streams, image, texture).mResult, eMetaOp_Succeed);
        EXPECT_TRUE(texture.mbHasTextureData);
        EXPECT_EQ(texture.GetGridWidth(), 0);
        EXPECT_EQ(texture.GetPixel(0.0f, 0.0f), 0u);
        // Written again byte for byte.
        const ObjectStreams::Written again = streams.Write(texture);
        EXPECT_EQ(again.mFile.mBody, Stored(streams, image).mBody);
    }
}

TEST(Z4TextureImage, PixelsSetOnATextureSurviveItsStoredForm) {
    const std::vector<std::uint32_t> pixels = {0x11223344u, 0x00000000u, 0xFFFFFFFFu,
                                               0x80808080u, 0x01020304u, 0xFEDCBA98u};
    for (bool alpha : {true, false}) {
        SCOPED_TRACE(alpha);
        Z4Texture texture;
        texture.mName = "banner.d3dtx";
        ASSERT_TRUE(texture.SetPixels(3, 2, pixels.data(), alpha));
        EXPECT_EQ(texture.mD3DFormat, alpha ? eRenderFormatA8R8G8B8 : eRenderFormatX8R8G8B8);
        EXPECT_EQ(texture.mWidth, 3u);
        EXPECT_EQ(texture.mNumMipLevels, 1u);

        ObjectStreams streams;
        const ObjectStreams::Written written = streams.Write(texture);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);
        Z4Texture back;
        const ObjectStreams::Read read = streams.ReadBack(back, written);
        EXPECT_EQ(read.mResult, eMetaOp_Succeed);
        EXPECT_EQ(back.mName, "banner.d3dtx");
        EXPECT_EQ(back.mD3DFormat, texture.mD3DFormat);
        EXPECT_EQ(back.GetGridWidth(), 3);
        EXPECT_EQ(back.GetGridHeight(), 2);
        EXPECT_EQ(Pixels(back), Pixels(texture));
        EXPECT_EQ(Pixels(back)[1], alpha ? 0u : 0xFF000000u);
    }

    // A texture's own grid given back to it.
    Z4Texture texture;
    ASSERT_TRUE(texture.SetPixels(3, 2, pixels.data(), true));
    ASSERT_TRUE(texture.SetPixels(2, 3, texture.GetGridPixels().data(), false));
    EXPECT_EQ(texture.GetPixel(0.0f, 0.0f), 0xFF223344u);
    EXPECT_EQ(texture.GetPixel(0.5f, 0.9f), 0xFFDCBA98u);
}

TEST(Z4TextureGrid, GetPixelReadsTheCellOfTheTruncatedProductAndZeroOutside) {
    Z4Texture texture;
    const std::vector<std::uint32_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8}; // 4 x 2
    ASSERT_TRUE(texture.SetPixels(4, 2, pixels.data(), true));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float u;
        float v;
        std::uint32_t expected;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 1}, Case{1.0f, 1.0f, 0}, Case{-0.001f, 0.0f, 1}, Case{0.5f, 0.5f, 7},
                          Case{0.99f, 0.99f, 8}, Case{0.25f, -0.4f, 2}, Case{-0.25f, 0.0f, 0}, Case{1.0f, 0.0f, 0},
                          Case{0.0f, 1.0f, 0}, Case{nan, 0.0f, 0}, Case{1e30f, 0.0f, 0}, Case{-1e30f, 0.0f, 0}}) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        EXPECT_EQ(texture.GetPixel(c.u, c.v), c.expected);
    }
    EXPECT_EQ(Z4Texture().GetPixel(0.0f, 0.0f), 0u);
}

// A width x height texture of one pixel value, with some pixels cleared.
std::unique_ptr<Z4Texture> Filled(std::int32_t width, std::int32_t height, std::vector<int> clear = {}) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0xFF336699u);
    for (int index : clear)
        pixels[static_cast<std::size_t>(index)] = 0x00336699u;
    auto texture = std::make_unique<Z4Texture>();
    texture->SetPixels(width, height, pixels.data(), true);
    return texture;
}

TEST(Z4TextureGrid, OverlappingOpaquePixelsAreCountedAtTheDenserTexturesSteps) {
    const auto a = Filled(4, 4);
    const auto holed = Filled(4, 4, {0, 5});
    const auto dense = Filled(8, 8);
    const auto speck = Filled(1, 1);
    Z4Texture empty;
    struct Case {
        const char* name;
        const Z4Texture* b;
        Vector2 posB;
        Vector2 sizeB;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"itself", a.get(), {10, 20}, {4, 4}, 16},
        {"touching", a.get(), {14, 20}, {4, 4}, 0},
        {"apart", a.get(), {30, 20}, {4, 4}, 0},
        {"half", a.get(), {12, 20}, {4, 4}, 8},
        {"two holes", holed.get(), {10, 20}, {4, 4}, 14},
        {"denser", dense.get(), {10, 20}, {4, 4}, 64},
        {"stretched", a.get(), {10, 20}, {8, 8}, 16},
        {"a speck over a huge area", speck.get(), {-1e6f, -1e6f}, {2e6f, 2e6f}, 16},
        {"no grid", &empty, {10, 20}, {4, 4}, 0},
        {"no size", a.get(), {10, 20}, {0, 4}, 0},
        {"not a number", a.get(), {std::numeric_limits<float>::quiet_NaN(), 20}, {4, 4}, 0},
        {"infinite", a.get(), {10, 20}, {std::numeric_limits<float>::infinity(), 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Z4Texture::CountOverlappingOpaquePixels(a.get(), {10, 20}, {4, 4}, c.b, c.posB, c.sizeB), c.expected);
    }
    EXPECT_EQ(Z4Texture::CountOverlappingOpaquePixels(nullptr, {0, 0}, {4, 4}, a.get(), {0, 0}, {4, 4}), 0);
}

// The ramp rule, worked out here: band k covers ceil(width / bands) columns and has the start
// colour plus k steps of (end - start) / (bands - 1), added one at a time in floats.
std::vector<std::uint32_t> RampRow(std::int32_t width, const Color& start, const Color& end, std::int32_t bands) {
    std::vector<std::uint32_t> colours;
    float r = start.r;
    float g = start.g;
    float b = start.b;
    for (std::int32_t k = 0; k < bands; ++k) {
        const auto byte = [](float value) { return static_cast<std::uint32_t>(std::trunc(value * 255.0f)); };
        colours.push_back(0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b));
        if (bands > 1) {
            r += (end.r - start.r) / static_cast<float>(bands - 1);
            g += (end.g - start.g) / static_cast<float>(bands - 1);
            b += (end.b - start.b) / static_cast<float>(bands - 1);
        }
    }
    const std::int32_t bandWidth = (width + bands - 1) / bands;
    std::vector<std::uint32_t> row;
    for (std::int32_t x = 0; x < width; ++x)
        row.push_back(colours[static_cast<std::size_t>(x / bandWidth)]);
    return row;
}

TEST(Z4TextureRamp, EveryRowHoldsTheBandsOfTheRule) {
    const Color start(0.7f, 0.7f, 0.7f, 1.0f);
    const Color end(1.0f, 1.0f, 1.0f, 1.0f);
    // The toon ramps' band widths, 64 columns wide.
    const int widths[] = {32, 22, 16, 13, 11, 10};
    for (std::int32_t bands = 2; bands <= 7; ++bands) {
        SCOPED_TRACE(bands);
        Z4Texture texture;
        ASSERT_TRUE(Z4Texture::CreateBandedRamp(&texture, 64, 64, start, end, bands));
        const std::vector<std::uint32_t> row = RampRow(64, start, end, bands);
        std::vector<std::uint32_t> expected;
        for (int y = 0; y < 64; ++y)
            expected.insert(expected.end(), row.begin(), row.end());
        EXPECT_EQ(Pixels(texture), expected);
        const int width = widths[bands - 2];
        EXPECT_EQ(texture.GetPixel(static_cast<float>(width - 1) / 64.0f, 0.0f), row[0]);
        EXPECT_NE(texture.GetPixel(static_cast<float>(width) / 64.0f, 0.0f), row[0]);
        EXPECT_EQ(row[0], 0xFFB2B2B2u);
    }
    // Channels outside 0..1 are held at the ends; alpha is always opaque.
    Z4Texture texture;
    ASSERT_TRUE(Z4Texture::CreateBandedRamp(&texture, 3, 1, Color(-1, 0.5f, 2, 0), Color(2, 0.5f, -1, 0), 3));
    EXPECT_EQ(Pixels(texture), (std::vector<std::uint32_t>{0xFF007FFFu, 0xFF7F7F7Fu, 0xFFFF7F00u}));
}

TEST(Z4TextureRamp, NoBandsOrMoreBandsThanColumnsGiveNoDataAndOneBandTheStartColour) {
    for (std::int32_t bands : {0, -2, 65}) {
        SCOPED_TRACE(bands);
        Z4Texture texture;
        const std::uint32_t pixel = 0xFF000000u;
        ASSERT_TRUE(texture.SetPixels(1, 1, &pixel, true));
        EXPECT_FALSE(Z4Texture::CreateBandedRamp(&texture, 64, 64, Color(0, 0, 0), Color(1, 1, 1), bands));
        EXPECT_FALSE(texture.mbHasTextureData);
        EXPECT_EQ(texture.GetGridWidth(), 0);
    }
    Z4Texture texture;
    ASSERT_TRUE(Z4Texture::CreateBandedRamp(&texture, 5, 2, Color(0.5f, 0.25f, 1.0f), Color(0, 0, 0), 1));
    EXPECT_EQ(Pixels(texture), std::vector<std::uint32_t>(10, 0xFF7F3FFFu));
}

using Z4TextureDevice = RenderDeviceTest;

TEST_F(Z4TextureDevice, ARampWhoseTextureCannotBeLockedHasNoDataAtAll) {
    Create();
    const std::int64_t before = RenderCounters::GetVideoMemoryInUse();
    mBackend.SetFailTextureLocks(true);
    Z4Texture texture;
    EXPECT_FALSE(Z4Texture::CreateBandedRamp(&texture, 8, 8, Color(0, 0, 0), Color(1, 1, 1), 2));
    EXPECT_EQ(texture.GetDeviceTexture(), 0u);
    EXPECT_EQ(texture.GetGridWidth(), 0);
    EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before);
    mBackend.SetFailTextureLocks(false);
}

TEST_F(Z4TextureDevice, TheDeviceTextureHoldsTheGridOrTheCompressedBlocks) {
    Create();
    Z4Texture grid;
    const std::vector<std::uint32_t> pixels = {0x11223344u, 0x55667788u};
    ASSERT_TRUE(grid.SetPixels(2, 1, pixels.data(), true));
    const HeadlessRenderBackend::Texture* made = mBackend.FindTexture(grid.GetDeviceTexture());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mFormat, eRenderFormatA8R8G8B8);
    EXPECT_EQ(made->mLevels[0], (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}));
    EXPECT_EQ(grid.GetSize(), 8);

    // 8 x 8 DXT5 with two levels: four blocks, then one.
    const std::string blocks = std::string(64, 'a') + std::string(16, 'b');
    DdsBuilder dds = DdsBuilder::Compressed("DXT5", 8, 8, blocks);
    dds.mMipCount = 2;
    ObjectStreams streams;
    Z4Texture compressed;
    ASSERT_EQ(ReadImage(streams, dds.Bytes(), compressed).mResult, eMetaOp_Succeed);
    made = mBackend.FindTexture(compressed.GetDeviceTexture());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mFormat, eRenderFormatDXT5);
    ASSERT_EQ(made->mLevels.size(), 2u);
    EXPECT_EQ(std::string(made->mLevels[0].begin(), made->mLevels[0].end()), std::string(64, 'a'));
    EXPECT_EQ(std::string(made->mLevels[1].begin(), made->mLevels[1].end()), std::string(16, 'b'));
    EXPECT_EQ(compressed.GetSize(), 80);
}

// A cube of six 2 x 2 faces, face f's pixels 0xFF0000f0 + f * 16 + texel (24-bit RGB), with a
// second level of one texel a face after each face's top.
DdsBuilder CubeImage(std::uint32_t caps2 = 0x200 | 0xFC00) {
    DdsBuilder cube = DdsBuilder::Uncompressed(2, 2, 24, {});
    cube.mMasks[3] = 0;
    cube.mPixelFlags = 0x40;
    cube.mMipCount = 2;
    cube.mCaps2 = caps2;
    for (std::uint32_t face = 0; face < 6; ++face) {
        for (std::uint32_t texel = 0; texel < 4; ++texel)
            cube.mData += DdsBuilder::U32(0xF0u + face * 16u + texel).substr(0, 3);
        cube.mData += DdsBuilder::U32(0xABCDEFu).substr(0, 3);
    }
    return cube;
}

TEST(DdsImageCube, AWholeCubeIsMarkedAndItsSixFacesDecodeInOrderSkippingEachFacesLevels) {
    const std::string bytes = CubeImage().Bytes();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    DdsImage image;
    ASSERT_TRUE(DdsImage::Read(data, bytes.size(), &image, nullptr));
    EXPECT_TRUE(image.mbCube);
    EXPECT_FALSE(image.HasGrid()); // kept as it is for every reader but the cube's own

    const char* reason = nullptr;
    ASSERT_TRUE(DdsImage::ReadCubeFaces(data, bytes.size(), &image, &reason)) << reason;
    EXPECT_EQ(image.mFaces, 6);
    EXPECT_EQ(image.mWidth, 2);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t face = 0; face < 6; ++face) {
        for (std::uint32_t texel = 0; texel < 4; ++texel)
            expected.push_back(0xFF0000F0u + face * 16u + texel);
    }
    EXPECT_EQ(image.mPixels, expected);
}

// A cube of six DXT1 faces of 4 x 4, face f one colour (5:6:5 0x0841 times f + 1), each with
// its 2 x 2 level behind it.
DdsBuilder CompressedCubeImage() {
    std::string faces;
    for (std::uint32_t face = 0; face < 6; ++face) {
        const auto colour = static_cast<std::uint16_t>(0x0841u * (face + 1));
        const std::string block = {static_cast<char>(colour),
                                   static_cast<char>(colour >> 8),
                                   static_cast<char>(colour),
                                   static_cast<char>(colour >> 8),
                                   0,
                                   0,
                                   0,
                                   0};
        faces += block + block;
    }
    DdsBuilder cube = DdsBuilder::Compressed("DXT1", 4, 4, faces);
    cube.mMipCount = 2;
    cube.mCaps2 = 0x200 | 0xFC00;
    return cube;
}

// Compressed faces are read like uncompressed ones: each face's top level decoded, its other
// levels passed over.
TEST(DdsImageCube, ACubeOfCompressedFacesDecodesItsSixFacesInOrder) {
    const std::string bytes = CompressedCubeImage().Bytes();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    DdsImage image;
    ASSERT_TRUE(DdsImage::Read(data, bytes.size(), &image, nullptr));
    EXPECT_TRUE(image.mbCube);
    const char* reason = nullptr;
    ASSERT_TRUE(DdsImage::ReadCubeFaces(data, bytes.size(), &image, &reason)) << reason;
    EXPECT_EQ(image.mFaces, 6);
    EXPECT_EQ(image.mWidth, 4);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t face = 0; face < 6; ++face) {
        // Red and blue f + 1, green 2 (f + 1), widened: 5 bits as x 8 + x / 4, 6 bits as
        // x 4 + x / 16.
        const std::uint32_t five = (face + 1) * 8 + (face + 1) / 4;
        const std::uint32_t six = 2 * (face + 1) * 4 + 2 * (face + 1) / 16;
        expected.insert(expected.end(), 16, 0xFF000000u | five << 16 | six << 8 | five);
    }
    EXPECT_EQ(image.mPixels, expected);
}

TEST(DdsImageCube, ImagesThatAreNotWholeSquareCubesAreRefusedAsCubes) {
    DdsBuilder missingFace = CubeImage(0x200 | 0x7C00);
    DdsBuilder flat = CubeImage(0);
    flat.mData.resize(4 * 3 + 3);
    DdsBuilder wide = CubeImage();
    wide.mWidth = 4;
    DdsBuilder short_ = CubeImage();
    short_.mData.resize(short_.mData.size() - 1);
    DdsBuilder otherCode = DdsBuilder::Compressed("ATI2", 4, 4, std::string(6 * 16, 'a'));
    otherCode.mCaps2 = 0x200 | 0xFC00;
    DdsBuilder compressedShort = CompressedCubeImage();
    compressedShort.mData.resize(compressedShort.mData.size() - 1);
    struct Case {
        const char* mName;
        DdsBuilder mDds;
        bool mbMarked; // as a cube by Read, which looks no further than the header
        const char* mReason;
    };
    const Case cases[] = {
        {"five faces", missingFace, false, "not a whole cube of square faces"},
        {"a flat image", flat, false, "not a whole cube of square faces"},
        {"faces that are not square", wide, false, "not a whole cube of square faces"},
        {"faces of a code we have no decoder for", otherCode, false, "not a whole cube of square faces"},
        {"the last face short", short_, true, "faces that run past the data"},
        {"the last compressed face short", compressedShort, true, "faces that run past the data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string bytes = c.mDds.Bytes();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        DdsImage image;
        EXPECT_TRUE(DdsImage::Read(data, bytes.size(), &image, nullptr));
        EXPECT_EQ(image.mbCube, c.mbMarked);
        const char* reason = nullptr;
        EXPECT_FALSE(DdsImage::ReadCubeFaces(data, bytes.size(), &image, &reason));
        EXPECT_STREQ(reason, c.mReason);
        EXPECT_TRUE(image.mPixels.empty());
    }
}

TEST_F(Z4TextureDevice, ACubeImageMakesACubeDeviceTextureOfItsSixFaces) {
    Create();
    ObjectStreams streams;
    // Compressed faces make the same kind of texture, decoded.
    Z4Texture compressed;
    ASSERT_EQ(ReadImage(streams, CompressedCubeImage().Bytes(), compressed).mResult, eMetaOp_Succeed);
    const HeadlessRenderBackend::Texture* decoded = mBackend.FindTexture(compressed.GetDeviceTexture());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->mWidth, 4);
    EXPECT_EQ(decoded->mHeight, 24);
    EXPECT_EQ(decoded->mFormat, eRenderFormatA8R8G8B8);
    EXPECT_EQ(compressed.GetSize(), 6 * 4 * 4 * 4);

    Z4Texture cube;
    ASSERT_EQ(ReadImage(streams, CubeImage().Bytes(), cube).mResult, eMetaOp_Succeed);
    EXPECT_EQ(cube.GetGridWidth(), 0);
    const RenderTextureId id = cube.GetDeviceTexture();
    // The headless backend keeps a cube as its faces stacked top to bottom.
    const HeadlessRenderBackend::Texture* made = mBackend.FindTexture(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mWidth, 2);
    EXPECT_EQ(made->mHeight, 12);
    ASSERT_GE(made->mLevels[0].size(), 12u * 2u * 4u);
    for (int face = 0; face < 6; ++face) {
        const std::size_t at = static_cast<std::size_t>(face) * 2 * static_cast<std::size_t>(made->mPitches[0]);
        EXPECT_EQ(made->mLevels[0][at], static_cast<std::uint8_t>(0xF0 + face * 16)) << face;
        EXPECT_EQ(made->mLevels[0][at + 3], 0xFF) << face;
    }
    EXPECT_EQ(cube.GetSize(), 6 * 2 * 2 * 4);
    // Written again byte for byte.
    EXPECT_EQ(streams.Write(cube).mFile.mBody, Stored(streams, CubeImage().Bytes()).mBody);
}

TEST_F(Z4TextureDevice, TheVideoMemoryTotalIsTheSumOfTheLiveResources) {
    Create();
    const std::int64_t before = RenderCounters::GetVideoMemoryInUse();
    std::vector<std::unique_ptr<Z4Texture>> textures;
    const auto live = [&] {
        std::int64_t sum = 0;
        for (const auto& texture : textures)
            sum += texture->GetSize();
        return sum;
    };
    for (std::int32_t side : {1, 4, 16}) {
        textures.push_back(Filled(side, side));
        EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before + live());
    }
    EXPECT_EQ(live(), 4 * (1 + 16 + 256));
    textures.push_back(std::make_unique<Z4Texture>());
    ASSERT_TRUE(textures.back()->CreateLockable(10, 3, nullptr, nullptr));
    EXPECT_EQ(textures.back()->GetSize(), 30);
    EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before + live());

    // Resized, released, made again, copied, destroyed.
    textures[1]->SetSize(1000);
    EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before + live());
    textures[2]->ReleaseDeviceObjects();
    EXPECT_EQ(textures[2]->GetSize(), 0);
    EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before + live());
    EXPECT_NE(textures[2]->GetDeviceTexture(), 0u);
    textures.push_back(std::make_unique<Z4Texture>(*textures[2]));
    EXPECT_EQ(textures.back()->GetSize(), 0);
    EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before + live());
    textures.erase(textures.begin());
    EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before + live());
    textures.clear();
    EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before);
}

TEST_F(Z4TextureDevice, ALockableTextureIsWrittenThroughItsLock) {
    Z4Texture plane;
    void* buffer = nullptr;
    std::int32_t pitch = 0;
    EXPECT_FALSE(plane.CreateLockable(16, 8, &buffer, &pitch)); // no device yet

    Create();
    ASSERT_TRUE(plane.CreateLockable(16, 8, &buffer, &pitch));
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(pitch, 16);
    EXPECT_EQ(plane.mD3DFormat, eRenderFormatL8);
    ASSERT_TRUE(plane.Lock(0, &buffer, &pitch));
    static_cast<std::uint8_t*>(buffer)[pitch * 7 + 15] = 0xAB;
    EXPECT_FALSE(plane.Lock(0, &buffer, &pitch)); // locked already
    plane.Unlock(0);
    const HeadlessRenderBackend::Texture* made = mBackend.FindTexture(plane.GetDeviceTexture());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mLevels[0][static_cast<std::size_t>(16 * 7 + 15)], 0xAB);

    plane.ReleaseData();
    EXPECT_EQ(plane.GetDeviceTexture(), 0u);
    EXPECT_EQ(plane.GetSize(), 0);
    EXPECT_FALSE(plane.Lock(0, &buffer, &pitch));
}

TEST_F(Z4TextureDevice, ACapturedFrameIsA256SquareOfTheLastPictureAndIsStoredWithTheTexture) {
    Create();
    Z4Texture image;
    EXPECT_FALSE(image.CaptureFrame()); // nothing presented yet

    // A 512 x 128 picture whose pixels tell their place.
    std::vector<std::uint32_t> picture(512 * 128);
    for (std::uint32_t y = 0; y < 128; ++y) {
        for (std::uint32_t x = 0; x < 512; ++x)
            picture[y * 512 + x] = y << 12 | x;
    }
    mBackend.SetFrontBuffer(512, 128, picture);
    ASSERT_TRUE(image.CaptureFrame());
    EXPECT_EQ(image.GetGridWidth(), 256);
    EXPECT_EQ(image.GetGridHeight(), 256);
    EXPECT_EQ(image.mD3DFormat, eRenderFormatX8R8G8B8);
    EXPECT_TRUE(image.mbHasTextureData);
    // Column x reads 2 x, row y reads y / 2; the copy is opaque.
    EXPECT_EQ(image.GetPixel(0.0f, 0.0f), 0xFF000000u);
    EXPECT_EQ(image.GetPixel(255.5f / 256.0f, 255.5f / 256.0f), 0xFF000000u | 127u << 12 | 510u);
    EXPECT_EQ(image.GetPixel(10.5f / 256.0f, 3.5f / 256.0f), 0xFF000000u | 1u << 12 | 20u);

    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(image);
    Z4Texture back;
    EXPECT_EQ(streams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(Pixels(back), Pixels(image));
    EXPECT_NE(back.GetDeviceTexture(), 0u); // read while the device exists
}

TEST(Z4RenderResource, ResourcesWithDeviceObjectsAreListedByPoolUntilReleased) {
    const int before = Z4RenderResource::GetResourceCount(eRenderPoolManaged);
    HeadlessRenderBackend backend;
    RenderBackend::Set(&backend);
    {
        // A texture made without a device is listed once the device exists and it is used.
        Z4Texture texture;
        const std::uint32_t pixel = 1;
        ASSERT_TRUE(texture.SetPixels(1, 1, &pixel, true));
        RenderPool pool = eRenderPoolDefault;
        EXPECT_FALSE(texture.IsInResourceList(&pool));
        ASSERT_TRUE(RenderDevice::Create(1));
        EXPECT_NE(texture.GetDeviceTexture(), 0u);
        EXPECT_TRUE(texture.IsInResourceList(&pool));
        EXPECT_EQ(pool, eRenderPoolManaged);
        Z4RenderResource::ReleaseDeviceObjectsOf(eRenderPoolDefault);
        EXPECT_TRUE(texture.IsInResourceList(nullptr));
        Z4RenderResource::ReleaseDeviceObjectsOf(eRenderPoolManaged);
        EXPECT_FALSE(texture.IsInResourceList(nullptr));
        EXPECT_EQ(texture.GetSize(), 0);
    }
    RenderDevice::Shutdown();
    RenderBackend::Set(nullptr);
    EXPECT_EQ(Z4RenderResource::GetResourceCount(eRenderPoolManaged), before);
}

} // namespace
