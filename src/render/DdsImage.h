#pragma once

#include "render/BinaryBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The image a texture's data holds: a DDS file (a 128-byte header, then the levels, largest
// first). Uncompressed 8- to 32-bit images (RGB, luminance, alpha, by their channel masks) are
// decoded into a grid of 32-bit ARGB pixels, top row first; block-compressed images (DXT1, DXT3,
// DXT5) are checked and kept as their bytes; any other format (cube and volume maps, other
// four-letter codes) is kept opaque, unchecked past the header. A cube map of six square faces,
// uncompressed or block-compressed, is marked (mbCube) and its faces decoded only by
// ReadCubeFaces.
//
// Every size is checked against the bytes there are before anything is allocated: sides of
// 1 .. kMaxSide, products computed without wrapping, every level inside the data.
struct DdsImage {
    static constexpr std::int32_t kMaxSide = 16384;
    static constexpr std::uint64_t kMaxGridPixels = std::uint64_t{1} << 26;
    static constexpr std::uint32_t kHeaderBytes = 128;

    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    // Levels present, largest first; 0 for an opaque image.
    int mLevels = 0;
    // The device format of the levels' bytes (platform/RenderBackend.h): a block-compressed
    // format, or eRenderFormatUnknown for a decoded or opaque image.
    std::int32_t mFormat = 0;
    // Where level 0 starts in the data, and the bytes of all mLevels levels.
    std::uint32_t mDataOffset = kHeaderBytes;
    std::uint64_t mDataBytes = 0;
    // The decoded top level; empty unless the image is uncompressed. After ReadCubeFaces the
    // six faces' top levels one after another, in the order +x, -x, +y, -y, +z, -z.
    std::vector<std::uint32_t> mPixels;
    // A whole cube of square faces (uncompressed or block-compressed), and the faces decoded.
    bool mbCube = false;
    int mFaces = 1;

    bool HasGrid() const { return !mPixels.empty(); }

    // Reads the image in data[0, size). False, with the reason, for a malformed one.
    static bool Read(const std::uint8_t* data, std::size_t size, DdsImage* image, const char** reason);
    // Reads a cube map's six faces into mPixels (mFaces 6; compressed faces decoded, their top
    // level); false, with the reason, for any image that is not a whole cube of square faces of
    // a format read here or is malformed.
    static bool ReadCubeFaces(const std::uint8_t* data, std::size_t size, DdsImage* image, const char** reason);
    // Bytes of one level of a block-compressed format; 0 for another format.
    static std::uint64_t GetCompressedLevelBytes(std::int32_t format, std::int32_t width, std::int32_t height);
    // A DDS file of one level of 32-bit pixels (ARGB words, top row first): A8R8G8B8 with
    // alpha, X8R8G8B8 without. False when the block cannot be had or the size is out of range.
    static bool Write(std::int32_t width, std::int32_t height, const std::uint32_t* pixels, bool alpha,
                      BinaryBuffer* out);

private:
    // The top levels of six compressed faces of faceBytes each (all their levels) at faces[0, size).
    static bool DecodeCompressedFaces(const std::uint8_t* faces, std::uint64_t size, std::int32_t format,
                                      std::uint64_t faceBytes, int levels, DdsImage* image, const char** reason);
    static bool ReadFaces(const std::uint8_t* data, std::size_t size, DdsImage* image, const char** reason,
                          bool cubeFaces);
};
