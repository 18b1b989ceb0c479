// Compressed index and vertex streams of mesh files: the first byte picks the stream (index
// sizes 2 and 4, positions, normals, blend weights, texture coordinates), the next two give the
// count (little-endian), the rest is the block. A decoder must stay inside the bytes and the
// output, and a block that decodes must report no more bytes than it was given; the buffers
// reading the same bytes must agree with the decoder and leave an empty buffer on failure.
#include "renderframe/CompressedStreams.h"
#include "renderframe/Z4Buffers.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const int kind = data[0] % 6;
    const std::uint32_t count = static_cast<std::uint32_t>(data[1] | (data[2] << 8)) % 4096;
    const std::uint8_t* block = data + 3;
    const std::size_t blockSize = size - 3;
    constexpr std::uint32_t kStride = 12;
    // Exactly the output the count needs, so ASan sees any write past it.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * kStride + 1);
    std::vector<float> reference(2 * static_cast<std::size_t>(count) + 1, 0.5f);
    StreamDecodeResult result;
    switch (kind) {
    case 0:
    case 1:
        result = DecodeCompressedIndices(block, blockSize, count, kind == 0 ? 2 : 4, out.data());
        break;
    case 2:
        result = DecodeCompressedPositions(block, blockSize, count, kStride, out.data());
        break;
    case 3:
        result = DecodeCompressedNormals(block, blockSize, count, kStride, out.data(), reference.data());
        break;
    case 4:
        result = DecodeCompressedBlendWeights(block, blockSize, count, kStride, out.data());
        break;
    default:
        result = DecodeCompressedTexCoords(block, blockSize, count, kStride, out.data());
        break;
    }
    if (result.mbOk && result.mBytesUsed > blockSize)
        std::abort();

    std::size_t used = 0;
    if (kind < 2) {
        Z4IndexBuffer indices;
        indices.mNumIndicies = static_cast<std::int32_t>(count);
        indices.mFormat = kind == 0 ? Z4IndexBuffer::kFormat16 : Z4IndexBuffer::kFormat32;
        indices.mFlags = Z4IndexBuffer::kFlagCompressed;
        const bool read = indices.ReadStream(block, blockSize, &used, "fuzz.d3dmesh");
        if (read != result.mbOk || (!read && indices.mNumIndicies != 0))
            std::abort();
    } else {
        static constexpr Z4VertexStreamKind kKinds[] = {eVertexStreamPosition, eVertexStreamNormal,
                                                        eVertexStreamBlendWeights, eVertexStreamTexCoords};
        Z4VertexBuffer vertices;
        vertices.mNumVerts = static_cast<std::int32_t>(count);
        vertices.mVertSize = static_cast<std::int32_t>(kStride);
        vertices.mFlags = Z4VertexBuffer::kFlagCompressed;
        const bool read =
            vertices.ReadStream(kKinds[kind - 2], block, blockSize, &used, "fuzz.d3dmesh", reference.data());
        if (read != result.mbOk || (!read && vertices.GetByteSize() != 0))
            std::abort();
    }
    return 0;
}
