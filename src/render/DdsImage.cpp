#include "render/DdsImage.h"

#include "core/ByteOrder.h"
#include "platform/RenderBackend.h"
#include "render/DxtBlocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t kMagic = 0x20534444; // "DDS "
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;

// Header flags.
constexpr std::uint32_t kFlagCaps = 0x1;
constexpr std::uint32_t kFlagHeight = 0x2;
constexpr std::uint32_t kFlagWidth = 0x4;
constexpr std::uint32_t kFlagPitch = 0x8;
constexpr std::uint32_t kFlagPixelFormat = 0x1000;
// Pixel-format flags.
constexpr std::uint32_t kPfAlphaPixels = 0x1;
constexpr std::uint32_t kPfAlpha = 0x2;
constexpr std::uint32_t kPfFourCC = 0x4;
constexpr std::uint32_t kPfRgb = 0x40;
constexpr std::uint32_t kPfLuminance = 0x20000;
// Caps.
constexpr std::uint32_t kCapsTexture = 0x1000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;
constexpr std::uint32_t kCaps2AllFaces = 0xFC00; // +x, -x, +y, -y, +z, -z

// a * b, false when it does not fit.
bool Multiply(std::uint64_t a, std::uint64_t b, std::uint64_t* out) {
    return !__builtin_mul_overflow(a, b, out);
}

// One colour channel of an uncompressed pixel, found by its mask.
struct Channel {
    std::uint32_t mMask = 0;
    int mShift = 0;
    std::uint32_t mMax = 0; // largest value; 0 for an absent channel

    // False for a mask that is not one run of at most 16 bits inside the pixel.
    bool Set(std::uint32_t mask, std::uint32_t bitCount) {
        mMask = mask;
        if (mask == 0)
            return true;
        if (bitCount < 32 && (mask >> bitCount) != 0)
            return false;
        mShift = std::countr_zero(mask);
        const std::uint32_t run = mask >> mShift;
        if ((run & (run + 1)) != 0 || std::popcount(run) > 16)
            return false;
        mMax = run;
        return true;
    }

    // The channel scaled to 0..255, rounded; absent channels give fallback.
    std::uint32_t Get(std::uint32_t pixel, std::uint32_t fallback) const {
        if (mMax == 0)
            return fallback;
        const std::uint32_t value = (pixel & mMask) >> mShift;
        return mMax == 255 ? value : (value * 255 + mMax / 2) / mMax;
    }
};

int CompressedBlockBytes(std::int32_t format) {
    switch (format) {
    case eRenderFormatDXT1:
        return 8;
    case eRenderFormatDXT3:
    case eRenderFormatDXT5:
        return 16;
    default:
        return 0;
    }
}

// The most levels a texture of this size can have.
int MaxLevels(std::int32_t width, std::int32_t height) {
    return std::bit_width(static_cast<std::uint32_t>(std::max(width, height)));
}

} // namespace

std::uint64_t DdsImage::GetCompressedLevelBytes(std::int32_t format, std::int32_t width, std::int32_t height) {
    const int block = CompressedBlockBytes(format);
    if (block == 0 || width <= 0 || height <= 0)
        return 0;
    const std::uint64_t blocksWide = (static_cast<std::uint64_t>(width) + 3) / 4;
    const std::uint64_t blocksHigh = (static_cast<std::uint64_t>(height) + 3) / 4;
    return blocksWide * blocksHigh * static_cast<std::uint64_t>(block);
}

bool DdsImage::Read(const std::uint8_t* data, std::size_t size, DdsImage* image, const char** reason) {
    return ReadFaces(data, size, image, reason, false);
}

bool DdsImage::ReadCubeFaces(const std::uint8_t* data, std::size_t size, DdsImage* image, const char** reason) {
    const char* unused = nullptr;
    if (reason == nullptr)
        reason = &unused;
    if (!ReadFaces(data, size, image, reason, true))
        return false;
    if (image->mFaces != 6) {
        *image = DdsImage();
        *reason = "not a whole cube of square faces";
        return false;
    }
    return true;
}

bool DdsImage::ReadFaces(const std::uint8_t* data, std::size_t size, DdsImage* image, const char** reason,
                         bool cubeFaces) {
    const char* unused = nullptr;
    if (reason == nullptr)
        reason = &unused;
    *image = DdsImage();
    if (data == nullptr || size < kHeaderBytes) {
        *reason = "shorter than an image header";
        return false;
    }
    if (LoadLE32(data) != kMagic) {
        *reason = "no image signature";
        return false;
    }
    if (LoadLE32(data + 4) != kHeaderSize || LoadLE32(data + 76) != kPixelFormatSize) {
        *reason = "a header of the wrong size";
        return false;
    }
    const std::uint32_t flags = LoadLE32(data + 8);
    const std::uint32_t height = LoadLE32(data + 12);
    const std::uint32_t width = LoadLE32(data + 16);
    const std::uint32_t pitch = LoadLE32(data + 20);
    const std::uint32_t mipCount = LoadLE32(data + 28);
    const std::uint32_t pfFlags = LoadLE32(data + 80);
    const std::uint32_t fourCC = LoadLE32(data + 84);
    const std::uint32_t bitCount = LoadLE32(data + 88);
    const std::uint32_t caps2 = LoadLE32(data + 112);

    if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(kMaxSide) ||
        height > static_cast<std::uint32_t>(kMaxSide)) {
        *reason = "a size outside 1 to 16384 pixels a side";
        return false;
    }
    image->mWidth = static_cast<std::int32_t>(width);
    image->mHeight = static_cast<std::int32_t>(height);
    const std::uint64_t left = size - kHeaderBytes;

    // Cube and volume maps, and formats we have no decoder for, travel as they are; a whole
    // square cube of uncompressed or block-compressed faces is marked, and its faces are decoded
    // only when asked.
    const bool compressed = (pfFlags & kPfFourCC) != 0;
    const bool cube = (caps2 & kCaps2CubeMap) != 0 && (caps2 & kCaps2Volume) == 0 &&
                      (caps2 & kCaps2AllFaces) == kCaps2AllFaces && width == height &&
                      (!compressed || CompressedBlockBytes(static_cast<std::int32_t>(fourCC)) != 0);
    if ((caps2 & (kCaps2CubeMap | kCaps2Volume)) != 0 && !(cube && cubeFaces)) {
        image->mbCube = cube;
        return true;
    }
    const std::uint64_t faces = cube ? 6 : 1;

    const int levels = static_cast<int>(std::max<std::uint32_t>(mipCount, 1));
    if (mipCount > static_cast<std::uint32_t>(MaxLevels(image->mWidth, image->mHeight))) {
        *reason = "more mip levels than its size allows";
        return false;
    }

    if ((pfFlags & kPfFourCC) != 0) {
        const auto format = static_cast<std::int32_t>(fourCC);
        if (CompressedBlockBytes(format) == 0)
            return true;
        std::uint64_t total = 0;
        for (int level = 0; level < levels; ++level) {
            total += GetCompressedLevelBytes(format, std::max(image->mWidth >> level, 1),
                                             std::max(image->mHeight >> level, 1));
            if (total > left) {
                *reason = "levels that run past the data";
                return false;
            }
        }
        if (faces > 1)
            return DecodeCompressedFaces(data + kHeaderBytes, left, format, total, levels, image, reason);
        image->mFormat = format;
        image->mLevels = levels;
        image->mDataBytes = total;
        return true;
    }

    if ((pfFlags & (kPfRgb | kPfLuminance | kPfAlpha)) == 0) {
        *reason = "no pixel format";
        return false;
    }
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        *reason = "a pixel size other than 8, 16, 24 or 32 bits";
        return false;
    }
    Channel red;
    Channel green;
    Channel blue;
    Channel alpha;
    if (!red.Set(LoadLE32(data + 92), bitCount) || !green.Set(LoadLE32(data + 96), bitCount) ||
        !blue.Set(LoadLE32(data + 100), bitCount) || !alpha.Set(LoadLE32(data + 104), bitCount)) {
        *reason = "a channel mask that is not one run of bits inside the pixel";
        return false;
    }
    const bool luminance = (pfFlags & kPfLuminance) != 0;
    const bool hasColour = (pfFlags & (kPfRgb | kPfLuminance)) != 0;
    if ((pfFlags & (kPfAlphaPixels | kPfAlpha)) == 0)
        alpha = Channel();

    const std::uint64_t bytesPerPixel = bitCount / 8;
    std::uint64_t rowBytes = 0;
    std::uint64_t pixelCount = 0;
    if (!Multiply(width, bytesPerPixel, &rowBytes) || !Multiply(width, height, &pixelCount) ||
        !Multiply(pixelCount, faces, &pixelCount) || pixelCount > kMaxGridPixels) {
        *reason = "too many pixels";
        return false;
    }
    // Rows of the top level may be padded to the pitch the header gives.
    const std::uint64_t rowPitch = (flags & kFlagPitch) != 0 && pitch >= rowBytes ? pitch : rowBytes;
    std::uint64_t topBytes = 0;
    if (!Multiply(rowPitch, height - 1, &topBytes) || topBytes > left || rowBytes > left - topBytes) {
        *reason = "pixels that run past the data";
        return false;
    }
    topBytes += rowBytes;
    // The smaller levels have unpadded rows; every declared one must be there.
    std::uint64_t total = topBytes;
    for (int level = 1; level < levels; ++level) {
        const std::uint64_t w = std::max<std::uint64_t>(width >> level, 1);
        const std::uint64_t h = std::max<std::uint64_t>(height >> level, 1);
        total += w * h * bytesPerPixel;
        if (total > left) {
            *reason = "levels that run past the data";
            return false;
        }
    }
    // A cube's faces follow one another, each with all its levels (total bytes a face).
    const std::uint64_t faceBytes = total;
    if (faces > 1 && (!Multiply(faceBytes, faces, &total) || total > left)) {
        *reason = "faces that run past the data";
        return false;
    }

    image->mPixels.resize(static_cast<std::size_t>(pixelCount));
    for (std::uint64_t face = 0; face < faces; ++face)
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = data + kHeaderBytes + face * faceBytes + y * rowPitch;
            std::uint32_t* out = image->mPixels.data() + static_cast<std::size_t>(face * height + y) * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                const auto pixel = static_cast<std::uint32_t>(
                    LoadLEBytes(row + x * bytesPerPixel, static_cast<std::size_t>(bytesPerPixel)));
                std::uint32_t r = 0;
                std::uint32_t g = 0;
                std::uint32_t bl = 0;
                if (luminance) {
                    r = g = bl = red.Get(pixel, 0);
                } else if (hasColour) {
                    r = red.Get(pixel, 0);
                    g = green.Get(pixel, 0);
                    bl = blue.Get(pixel, 0);
                }
                const std::uint32_t a = alpha.Get(pixel, 255);
                out[x] = a << 24 | r << 16 | g << 8 | bl;
            }
        }
    image->mLevels = levels;
    image->mDataBytes = total;
    image->mbCube = cube;
    image->mFaces = static_cast<int>(faces);
    return true;
}

bool DdsImage::DecodeCompressedFaces(const std::uint8_t* faces, std::uint64_t size, std::int32_t format,
                                     std::uint64_t faceBytes, int levels, DdsImage* image, const char** reason) {
    std::uint64_t total = 0;
    std::uint64_t pixelCount = 0;
    if (!Multiply(faceBytes, 6, &total) || total > size) {
        *reason = "faces that run past the data";
        return false;
    }
    const auto side = static_cast<std::uint64_t>(image->mWidth);
    if (!Multiply(side * side, 6, &pixelCount) || pixelCount > kMaxGridPixels) {
        *reason = "too many pixels";
        return false;
    }
    // Each face holds all its levels; only the top one is drawn.
    image->mPixels.resize(static_cast<std::size_t>(pixelCount));
    for (std::uint64_t face = 0; face < 6; ++face) {
        if (!DxtBlocks::Decode(format, faces + face * faceBytes, static_cast<std::size_t>(faceBytes), image->mWidth,
                               image->mHeight, image->mPixels.data() + face * side * side)) {
            *image = DdsImage();
            *reason = "faces that run past the data";
            return false;
        }
    }
    image->mLevels = levels;
    image->mDataBytes = total;
    image->mbCube = true;
    image->mFaces = 6;
    return true;
}

bool DdsImage::Write(std::int32_t width, std::int32_t height, const std::uint32_t* pixels, bool alpha,
                     BinaryBuffer* out) {
    if (out == nullptr || pixels == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxGridPixels)
        return false;
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    if (!out->SetData(static_cast<std::int32_t>(kHeaderBytes + pixelBytes), nullptr))
        return false;
    std::uint8_t* p = out->mpData;
    std::memset(p, 0, kHeaderBytes);
    StoreLE32(p, kMagic);
    StoreLE32(p + 4, kHeaderSize);
    StoreLE32(p + 8, kFlagCaps | kFlagHeight | kFlagWidth | kFlagPitch | kFlagPixelFormat);
    StoreLE32(p + 12, static_cast<std::uint32_t>(height));
    StoreLE32(p + 16, static_cast<std::uint32_t>(width));
    StoreLE32(p + 20, static_cast<std::uint32_t>(width) * 4);
    StoreLE32(p + 28, 1);
    StoreLE32(p + 76, kPixelFormatSize);
    StoreLE32(p + 80, alpha ? kPfRgb | kPfAlphaPixels : kPfRgb);
    StoreLE32(p + 88, 32);
    StoreLE32(p + 92, 0x00FF0000);
    StoreLE32(p + 96, 0x0000FF00);
    StoreLE32(p + 100, 0x000000FF);
    StoreLE32(p + 104, alpha ? 0xFF000000u : 0);
    StoreLE32(p + 108, kCapsTexture);
    std::uint8_t* q = p + kHeaderBytes;
    for (std::uint64_t i = 0; i < pixelBytes / 4; ++i)
        StoreLE32(q + 4 * i, alpha ? pixels[i] : pixels[i] | 0xFF000000u);
    return true;
}
