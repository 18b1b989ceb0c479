#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds DDS files field by field, for tests and fuzz seeds of texture images.
struct DdsBuilder {
    std::uint32_t mMagic = 0x20534444; // "DDS "
    std::uint32_t mHeaderSize = 124;
    std::uint32_t mFlags = 0x1007; // caps, height, width, pixel format
    std::uint32_t mHeight = 1;
    std::uint32_t mWidth = 1;
    std::uint32_t mPitch = 0;
    std::uint32_t mMipCount = 0;
    std::uint32_t mPixelFormatSize = 32;
    std::uint32_t mPixelFlags = 0x41; // RGB with alpha
    std::uint32_t mFourCC = 0;
    std::uint32_t mBitCount = 32;
    std::uint32_t mMasks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}; // R, G, B, A
    std::uint32_t mCaps2 = 0;
    std::string mData;

    static std::string U32(std::uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
        return bytes;
    }

    // An uncompressed image of the pixels in the masks' layout, bitCount / 8 bytes each.
    static DdsBuilder Uncompressed(std::uint32_t width, std::uint32_t height, std::uint32_t bitCount,
                                   const std::vector<std::uint32_t>& pixels) {
        DdsBuilder dds;
        dds.mWidth = width;
        dds.mHeight = height;
        dds.mBitCount = bitCount;
        for (std::uint32_t pixel : pixels)
            dds.mData += U32(pixel).substr(0, bitCount / 8);
        return dds;
    }

    // A block-compressed image ("DXT1", "DXT3", "DXT5") with the given bytes.
    static DdsBuilder Compressed(const char* fourCC, std::uint32_t width, std::uint32_t height, std::string data) {
        DdsBuilder dds;
        dds.mWidth = width;
        dds.mHeight = height;
        dds.mPixelFlags = 0x4;
        dds.mFourCC = std::uint32_t(std::uint8_t(fourCC[0])) | std::uint32_t(std::uint8_t(fourCC[1])) << 8 |
                      std::uint32_t(std::uint8_t(fourCC[2])) << 16 | std::uint32_t(std::uint8_t(fourCC[3])) << 24;
        dds.mBitCount = 0;
        for (std::uint32_t& mask : dds.mMasks)
            mask = 0;
        dds.mData = std::move(data);
        return dds;
    }

    std::string Bytes() const {
        std::string bytes = U32(mMagic) + U32(mHeaderSize) + U32(mFlags) + U32(mHeight) + U32(mWidth) + U32(mPitch) +
                            U32(0) + U32(mMipCount) + std::string(44, '\0');
        bytes += U32(mPixelFormatSize) + U32(mPixelFlags) + U32(mFourCC) + U32(mBitCount);
        for (std::uint32_t mask : mMasks)
            bytes += U32(mask);
        bytes += U32(0x1000) + U32(mCaps2) + U32(0) + U32(0) + U32(0);
        return bytes + mData;
    }
};
