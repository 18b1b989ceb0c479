#pragma once

#include <cstddef>
#include <cstdint>

// Decoders of the compressed index and vertex streams of mesh files. Each reads one block from
// the bytes given, writes count entries (indices of indexSize bytes; vertices at the stride, the
// stream's floats at the start of each) and answers true with the bytes the block took; a block
// that does not fit its bytes, asks for more than 32 bits at once, makes an index outside the
// index size or an output that does not fit the stride answers false with a reason (nothing is
// promised about the output then). The bytes are outside input: every length is checked before
// it is used. Any thread.
//
// Bit streams are read least significant bit first from consecutive little-endian 32-bit words
// (so from consecutive bytes, low bit first). A quantised value of b bits is
// -range + 2 range q / (2^b - 1), or 0 when b is 0; a range of r bits is
// lo + (hi - lo) q / (2^r - 1) (a quantised range of 0 bits fails the block), or a raw float.
struct StreamDecodeResult {
    bool mbOk = false;
    std::size_t mBytesUsed = 0;
    const char* mpReason = ""; // why it failed
};

// u16 first index, u32 length L, L bytes: runs of (4-bit width w, 7-bit length n, n entries of a
// sign bit (1 negative) and a w-bit magnitude), each index the previous plus the signed value.
StreamDecodeResult DecodeCompressedIndices(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                           int indexSize, std::uint8_t* out);

// u32 L, L bytes: header (4 bits r, 3 + 3 + 3 bits of delta-count widths, 4 bits of run-length
// width, floats lo and hi), then runs (range flag, range, x y z delta bit counts, run length;
// per vertex 1 bit: 1 repeats the previous position, 0 adds three deltas). The running position
// starts at 0. Three floats per vertex.
StreamDecodeResult DecodeCompressedPositions(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                             std::uint32_t stride, std::uint8_t* out);

// Bytes r, theta-count width, phi-count width, run-length width; floats lo, hi, theta0, phi0
// (vertex 0); u32 L, L bytes of runs (range flag, range, theta and phi delta bit counts, run
// length; per vertex a mode bit and the two deltas: mode 1 adds to the previous vertex's angles,
// mode 0 to the vertex's reference angles). referenceAngles holds (theta, phi) per vertex; null
// counts as (0, 0). Three floats per vertex: (cos t sin p, sin t sin p, cos p).
StreamDecodeResult DecodeCompressedNormals(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                           std::uint32_t stride, std::uint8_t* out, const float* referenceAngles);

// As the normals with weights w0, w1 (vertex 0 from the header); per vertex 1 bit: 1 repeats the
// previous weights, 0 adds the deltas. Three floats per vertex: w0, w1, 1 - w0 - w1.
StreamDecodeResult DecodeCompressedBlendWeights(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                                std::uint32_t stride, std::uint8_t* out);

// As the normals with u and v (vertex 0 from the header); the deltas are always added (no mode
// bit). Two floats per vertex.
StreamDecodeResult DecodeCompressedTexCoords(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                             std::uint32_t stride, std::uint8_t* out);
