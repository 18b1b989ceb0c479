#include "renderframe/CompressedStreams.h"
#include "RenderFrameTestSupport.h"
#include "renderframe/Z4Buffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Builds a bit stream low bit first, and the bytes around it.
class BitWriter {
public:
    BitWriter& Bits(std::uint32_t value, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (mBit % 8 == 0)
                mBytes.push_back(0);
            mBytes.back() = static_cast<std::uint8_t>(mBytes.back() | (((value >> i) & 1u) << (mBit % 8)));
            ++mBit;
        }
        return *this;
    }
    BitWriter& Float(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return Bits(bits, 32);
    }
    std::vector<std::uint8_t> mBytes;
    std::uint32_t mBit = 0;
};

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutF32(std::vector<std::uint8_t>& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

// u32 length and the stream.
std::vector<std::uint8_t> Block(const BitWriter& bits) {
    std::vector<std::uint8_t> out;
    PutU32(out, static_cast<std::uint32_t>(bits.mBytes.size()));
    out.insert(out.end(), bits.mBytes.begin(), bits.mBytes.end());
    return out;
}

// The four widths and four floats of the pair blocks, then the stream.
std::vector<std::uint8_t> PairBlock(std::uint8_t range, std::uint8_t first, std::uint8_t second, std::uint8_t run,
                                    float lo, float hi, float a, float b, const BitWriter& bits) {
    std::vector<std::uint8_t> out = {range, first, second, run};
    for (float value : {lo, hi, a, b})
        PutF32(out, value);
    const std::vector<std::uint8_t> block = Block(bits);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<float> Floats(const std::vector<std::uint8_t>& bytes) {
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}

TEST(CompressedStreamsTest, IndicesAreTheFirstIndexThenSignedRunsOfDeltas) {
    // First 10; a run of three 3-bit deltas +2, -1, +7; a run of one 0-bit delta (+0); a run of
    // one 4-bit delta -12.
    BitWriter bits;
    bits.Bits(3, 4).Bits(3, 7).Bits(0, 1).Bits(2, 3).Bits(1, 1).Bits(1, 3).Bits(0, 1).Bits(7, 3);
    bits.Bits(0, 4).Bits(1, 7).Bits(0, 1);
    bits.Bits(4, 4).Bits(1, 7).Bits(1, 1).Bits(12, 4);
    std::vector<std::uint8_t> data = {10, 0};
    const std::vector<std::uint8_t> block = Block(bits);
    data.insert(data.end(), block.begin(), block.end());
    data.push_back(0xEE); // the next stream's first byte

    for (int size : {2, 4}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> out(6 * static_cast<std::size_t>(size));
        const StreamDecodeResult result = DecodeCompressedIndices(data.data(), data.size(), 6, size, out.data());
        ASSERT_TRUE(result.mbOk) << result.mpReason;
        EXPECT_EQ(result.mBytesUsed, data.size() - 1);
        std::vector<std::uint32_t> indices;
        for (int i = 0; i < 6; ++i) {
            std::uint32_t index = 0;
            std::memcpy(&index, out.data() + i * size, static_cast<std::size_t>(size));
            indices.push_back(index);
        }
        EXPECT_EQ(indices, (std::vector<std::uint32_t>{10, 12, 11, 18, 18, 6}));
    }
}

TEST(CompressedStreamsTest, PositionsRepeatOrAddThreeDeltasOfTheRunsRange) {
    // r 2, delta-count widths 2, 2, 2, run width 3, lo 0, hi 3.
    BitWriter bits;
    bits.Bits(2, 4).Bits(2, 3).Bits(2, 3).Bits(2, 3).Bits(3, 4).Float(0.0f).Float(3.0f);
    // Run 1: quantised range q 1 (1.0), counts x 1, y 2, z 0, length 2.
    bits.Bits(1, 1).Bits(1, 2).Bits(1, 2).Bits(2, 2).Bits(0, 2).Bits(2, 3);
    //   vertex 0: deltas x q 1 (+1), y q 3 (+1); vertex 1: the same position.
    bits.Bits(0, 1).Bits(1, 1).Bits(3, 2);
    bits.Bits(1, 1);
    // Run 2: raw range 0.5, counts 1, 1, 1, length 1: deltas -0.5, +0.5, +0.5.
    bits.Bits(0, 1).Float(0.5f).Bits(1, 2).Bits(1, 2).Bits(1, 2).Bits(1, 3);
    bits.Bits(0, 1).Bits(0, 1).Bits(1, 1).Bits(1, 1);
    const std::vector<std::uint8_t> data = Block(bits);

    // A stride of 16: the fourth float of each vertex stays as it was.
    std::vector<std::uint8_t> out(3 * 16, 0);
    const StreamDecodeResult result = DecodeCompressedPositions(data.data(), data.size(), 3, 16, out.data());
    ASSERT_TRUE(result.mbOk) << result.mpReason;
    EXPECT_EQ(result.mBytesUsed, data.size());
    EXPECT_EQ(Floats(out), (std::vector<float>{1, 1, 0, 0, 1, 1, 0, 0, 0.5f, 1.5f, 0.5f, 0}));
}

TEST(CompressedStreamsTest, NormalsAddToThePreviousOrTheReferenceAngles) {
    const float pi = 3.14159265f;
    // r 1, widths 2, 2, run width 2; lo 0.25, vertex 0 at (0, pi / 2).
    BitWriter bits;
    // One run: quantised range q 0 (lo), counts theta 1, phi 0, length 2.
    bits.Bits(1, 1).Bits(0, 1).Bits(1, 2).Bits(0, 2).Bits(2, 2);
    //   vertex 1, mode 1: theta q 1 (+0.25) on the previous; vertex 2, mode 0: q 0 (-0.25) on
    //   the reference (1, 1).
    bits.Bits(1, 1).Bits(1, 1);
    bits.Bits(0, 1).Bits(0, 1);
    const std::vector<std::uint8_t> data = PairBlock(1, 2, 2, 2, 0.25f, 9.0f, 0.0f, pi / 2, bits);
    const float reference[] = {0, 0, 0, 0, 1, 1};
    std::vector<std::uint8_t> out(3 * 12);
    const StreamDecodeResult result = DecodeCompressedNormals(data.data(), data.size(), 3, 12, out.data(), reference);
    ASSERT_TRUE(result.mbOk) << result.mpReason;
    EXPECT_EQ(result.mBytesUsed, data.size());
    const std::vector<float> normals = Floats(out);
    const float angles[3][2] = {{0.0f, pi / 2}, {0.25f, pi / 2}, {0.75f, 1.0f}};
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        const float theta = angles[v][0];
        const float phi = angles[v][1];
        EXPECT_EQ(normals[3 * v + 0], std::cos(theta) * std::sin(phi));
        EXPECT_EQ(normals[3 * v + 1], std::sin(theta) * std::sin(phi));
        EXPECT_EQ(normals[3 * v + 2], std::cos(phi));
    }
}

TEST(CompressedStreamsTest, BlendWeightsRepeatOrAddAndTheThirdMakesOne) {
    // Vertex 0 (0.5, 0.25); a run of raw range 0.25, counts 1 and 1, length 2: vertex 1 adds
    // (+0.25, -0.25), vertex 2 repeats.
    BitWriter bits;
    bits.Bits(0, 1).Float(0.25f).Bits(1, 3).Bits(1, 3).Bits(2, 3);
    bits.Bits(0, 1).Bits(1, 1).Bits(0, 1);
    bits.Bits(1, 1);
    const std::vector<std::uint8_t> data = PairBlock(4, 3, 3, 3, 0.0f, 1.0f, 0.5f, 0.25f, bits);
    std::vector<std::uint8_t> out(3 * 12);
    const StreamDecodeResult result = DecodeCompressedBlendWeights(data.data(), data.size(), 3, 12, out.data());
    ASSERT_TRUE(result.mbOk) << result.mpReason;
    EXPECT_EQ(Floats(out), (std::vector<float>{0.5f, 0.25f, 0.25f, 0.75f, 0.0f, 0.25f, 0.75f, 0.0f, 0.25f}));
}

TEST(CompressedStreamsTest, TextureCoordinatesAlwaysAddTheirDeltas) {
    // Vertex 0 (0.5, 0.5); a run of raw range 0.5, counts u 1, v 0, length 3: every vertex adds
    // u +0.5 or -0.5 by its bit, v nothing.
    BitWriter bits;
    bits.Bits(0, 1).Float(0.5f).Bits(1, 2).Bits(0, 2).Bits(3, 2);
    bits.Bits(1, 1).Bits(0, 1).Bits(1, 1);
    const std::vector<std::uint8_t> data = PairBlock(1, 2, 2, 2, 0.0f, 1.0f, 0.5f, 0.5f, bits);
    std::vector<std::uint8_t> out(4 * 8);
    const StreamDecodeResult result = DecodeCompressedTexCoords(data.data(), data.size(), 4, 8, out.data());
    ASSERT_TRUE(result.mbOk) << result.mpReason;
    EXPECT_EQ(Floats(out), (std::vector<float>{0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f}));
}

TEST(CompressedStreamsTest, DamagedBlocksFailWithAReason) {
    struct Case {
        const char* mName;
        std::vector<std::uint8_t> mData;
        const char* mReason;
    };
    BitWriter overflow; // +1 from 65535
    overflow.Bits(1, 4).Bits(1, 7).Bits(0, 1).Bits(1, 1);
    std::vector<std::uint8_t> highIndex = {0xFF, 0xFF};
    const std::vector<std::uint8_t> overflowBlock = Block(overflow);
    highIndex.insert(highIndex.end(), overflowBlock.begin(), overflowBlock.end());
    BitWriter underflow; // -1 from 0
    underflow.Bits(1, 4).Bits(1, 7).Bits(1, 1).Bits(1, 1);
    std::vector<std::uint8_t> lowIndex = {0, 0};
    const std::vector<std::uint8_t> underflowBlock = Block(underflow);
    lowIndex.insert(lowIndex.end(), underflowBlock.begin(), underflowBlock.end());
    BitWriter endless; // runs of length 0 until the stream ends
    endless.Bits(0, 32);
    std::vector<std::uint8_t> emptyRuns = {1, 0};
    const std::vector<std::uint8_t> endlessBlock = Block(endless);
    emptyRuns.insert(emptyRuns.end(), endlessBlock.begin(), endlessBlock.end());

    const Case cases[] = {
        {"no bytes", {}, "the block is truncated"},
        {"a length past the end", {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1}, "the block is truncated"},
        {"past 16 bits", highIndex, "an index is outside the index size"},
        {"below 0", lowIndex, "an index is outside the index size"},
        {"empty runs", emptyRuns, "the bit stream ends before the last index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<std::uint8_t> out(8);
        const StreamDecodeResult result = DecodeCompressedIndices(c.mData.data(), c.mData.size(), 2, 2, out.data());
        EXPECT_FALSE(result.mbOk);
        EXPECT_STREQ(result.mpReason, c.mReason);
    }

    // A position delta count wider than 32 bits; a stride too small for three floats.
    BitWriter wide;
    wide.Bits(0, 4).Bits(7, 3).Bits(0, 3).Bits(0, 3).Bits(1, 4).Float(0).Float(1);
    wide.Bits(0, 1).Float(1.0f).Bits(127, 7).Bits(1, 1);
    const std::vector<std::uint8_t> wideBlock = Block(wide);
    std::vector<std::uint8_t> out(64);
    EXPECT_STREQ(DecodeCompressedPositions(wideBlock.data(), wideBlock.size(), 1, 12, out.data()).mpReason,
                 "a delta is wider than 32 bits");
    EXPECT_STREQ(DecodeCompressedPositions(wideBlock.data(), wideBlock.size(), 1, 8, out.data()).mpReason,
                 "the vertex size is too small for the stream");
    // A quantised range of no bits would divide 0 by 0.
    BitWriter noRangeBits;
    noRangeBits.Bits(0, 4).Bits(0, 3).Bits(0, 3).Bits(0, 3).Bits(1, 4).Float(0).Float(1);
    noRangeBits.Bits(1, 1).Bits(1, 1).Bits(0, 1);
    const std::vector<std::uint8_t> noRangeBlock = Block(noRangeBits);
    EXPECT_STREQ(DecodeCompressedPositions(noRangeBlock.data(), noRangeBlock.size(), 1, 12, out.data()).mpReason,
                 "a quantised range has no bits");
    BitWriter noPairRangeBits;
    noPairRangeBits.Bits(1, 1).Bits(0, 2).Bits(0, 2).Bits(1, 2).Bits(0, 1);
    const std::vector<std::uint8_t> noPairRange = PairBlock(0, 2, 2, 2, 0.0f, 1.0f, 0.0f, 0.0f, noPairRangeBits);
    EXPECT_STREQ(DecodeCompressedTexCoords(noPairRange.data(), noPairRange.size(), 2, 8, out.data()).mpReason,
                 "a quantised range has no bits");
    // A pair block cut inside its floats.
    const std::vector<std::uint8_t> cut = {1, 2, 2, 2, 0, 0};
    EXPECT_STREQ(DecodeCompressedTexCoords(cut.data(), cut.size(), 1, 8, out.data()).mpReason,
                 "the block is truncated");
}

using BufferTest = RenderFrameTest;

TEST_F(BufferTest, ADamagedStreamGivesALineAndAnEmptyBufferAndCompressedStreamsAreNeverWritten) {
    Z4IndexBuffer indices;
    indices.mNumIndicies = 3;
    indices.mFlags = Z4IndexBuffer::kFlagCompressed;
    indices.mbLocked = true;
    const std::vector<std::uint8_t> truncated = {1, 0, 9, 0, 0, 0};
    std::size_t used = 99;
    EXPECT_FALSE(indices.ReadStream(truncated.data(), truncated.size(), &used, "box.d3dmesh"));
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(indices.mNumIndicies, 0);
    EXPECT_FALSE(indices.mbLocked);
    EXPECT_TRUE(mConsole.HasLine(
        {0, "Render", "Z4IndexBuffer: \"box.d3dmesh\": the index stream is refused: the block is truncated."}));
    std::vector<std::uint8_t> written;
    EXPECT_FALSE(indices.WriteStream(&written));
    EXPECT_TRUE(written.empty());

    // Raw indices are read and written back as they are.
    Z4IndexBuffer raw;
    raw.mNumIndicies = 2;
    raw.mFormat = Z4IndexBuffer::kFormat32;
    const std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 0, 0, 1, 0, 7};
    ASSERT_TRUE(raw.ReadStream(bytes.data(), bytes.size(), &used, "box.d3dmesh"));
    EXPECT_EQ(used, 8u);
    EXPECT_EQ(raw.GetIndex(1), 0x10000u);
    EXPECT_EQ(raw.GetIndex(2), 0u);
    ASSERT_TRUE(raw.WriteStream(&written));
    EXPECT_EQ(written, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8));

    Z4VertexBuffer positions;
    positions.mNumVerts = 4;
    positions.mVertSize = 12;
    positions.mFlags = Z4VertexBuffer::kFlagCompressed;
    mConsole.Clear();
    EXPECT_FALSE(positions.ReadStream(eVertexStreamPosition, truncated.data(), truncated.size(), &used, "box.d3dmesh"));
    EXPECT_EQ(positions.GetByteSize(), 0u);
    EXPECT_EQ(positions.mNumVerts, 0);
    EXPECT_TRUE(mConsole.HasLineContaining("the position stream is refused: the block is truncated."));
    EXPECT_FALSE(positions.WriteStream(&written));

    // Counts a file cannot hold are refused before anything is allocated.
    Z4VertexBuffer huge;
    huge.mNumVerts = 0x7FFFFFFF;
    huge.mVertSize = 64;
    EXPECT_FALSE(huge.ReadStream(eVertexStreamRaw, bytes.data(), bytes.size(), &used, "huge.d3dmesh"));
    EXPECT_TRUE(mConsole.HasLineContaining("the raw stream is refused: the vertex count or size is out of range."));
}

} // namespace
