#include "renderframe/CompressedStreams.h"

#include "core/SpanReader.h"
#include "core/math/Quantize.h"

#include <cmath>
#include <cstring>

namespace {

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes)
        : mpData(bytes.data()), mBits(static_cast<std::uint64_t>(bytes.size()) * 8) {}
    // Up to 32 bits, low first; false past the end or for a wider request.
    bool Read(std::uint32_t bits, std::uint32_t* value) {
        if (bits > 32 || bits > mBits - mPosition)
            return false;
        std::uint64_t result = 0;
        for (std::uint32_t i = 0; i < bits; ++i) {
            const std::uint64_t at = mPosition + i;
            const std::uint64_t bit = (mpData[at / 8] >> (at % 8)) & 1u;
            result |= bit << i;
        }
        mPosition += bits;
        *value = static_cast<std::uint32_t>(result);
        return true;
    }
    bool Float(float* value) {
        std::uint32_t bits = 0;
        if (!Read(32, &bits))
            return false;
        std::memcpy(value, &bits, 4);
        return true;
    }

private:
    const std::uint8_t* mpData;
    std::uint64_t mBits;
    std::uint64_t mPosition = 0;
};

StreamDecodeResult Fail(const char* reason) {
    StreamDecodeResult result;
    result.mpReason = reason;
    return result;
}

StreamDecodeResult Done(std::size_t used) {
    StreamDecodeResult result;
    result.mbOk = true;
    result.mBytesUsed = used;
    return result;
}

enum RangeRead { eRangeOk, eRangeEnded, eRangeNoBits };

// The range of a run: r bits between lo and hi, or a raw float. A quantised range of 0 bits
// would divide by 2^0 - 1: no encoder writes one, so the block is damaged.
RangeRead ReadRange(BitReader& bits, std::uint32_t rangeBits, float lo, float hi, float* range) {
    std::uint32_t quantised = 0;
    if (!bits.Read(1, &quantised))
        return eRangeEnded;
    if (quantised == 0)
        return bits.Float(range) ? eRangeOk : eRangeEnded;
    if (rangeBits == 0)
        return eRangeNoBits;
    std::uint32_t q = 0;
    if (!bits.Read(rangeBits, &q))
        return eRangeEnded;
    *range = DequantizeLinear(q, rangeBits, lo, hi);
    return eRangeOk;
}

constexpr char kNoRangeBits[] = "a quantised range has no bits";

bool FitsStride(std::uint32_t stride, std::uint32_t floats) {
    return stride >= floats * sizeof(float);
}

void Put(std::uint8_t* out, std::uint32_t stride, std::uint32_t vertex, const float* values, std::uint32_t floats) {
    std::memcpy(out + static_cast<std::size_t>(vertex) * stride, values, floats * sizeof(float));
}

// The header of the normal, blend-weight and texture-coordinate blocks: four widths, four floats
// and the bit stream's span.
struct PairHeader {
    std::uint32_t mRangeBits = 0;
    std::uint32_t mFirstWidth = 0;
    std::uint32_t mSecondWidth = 0;
    std::uint32_t mRunWidth = 0;
    float mLo = 0.0f;
    float mHi = 0.0f;
    float mFirst = 0.0f;
    float mSecond = 0.0f;
    std::span<const std::uint8_t> mBits;
};

bool ReadPairHeader(SpanReader& bytes, PairHeader* header) {
    header->mRangeBits = bytes.ReadU8();
    header->mFirstWidth = bytes.ReadU8();
    header->mSecondWidth = bytes.ReadU8();
    header->mRunWidth = bytes.ReadU8();
    header->mLo = bytes.ReadF32();
    header->mHi = bytes.ReadF32();
    header->mFirst = bytes.ReadF32();
    header->mSecond = bytes.ReadF32();
    const std::uint32_t length = bytes.ReadU32();
    header->mBits = bytes.ReadSpan(length);
    return !bytes.IsFailed();
}

enum PairKind { eNormals, eBlendWeights, eTexCoords };

StreamDecodeResult DecodePairs(PairKind kind, const std::uint8_t* data, std::size_t size, std::uint32_t count,
                               std::uint32_t stride, std::uint8_t* out, const float* referenceAngles) {
    const std::uint32_t floats = kind == eTexCoords ? 2 : 3;
    if (count > 0 && !FitsStride(stride, floats))
        return Fail("the vertex size is too small for the stream");
    SpanReader bytes(data, size);
    PairHeader header;
    if (!ReadPairHeader(bytes, &header))
        return Fail("the block is truncated");
    if (count == 0)
        return Done(bytes.GetPosition());

    const auto emit = [&](std::uint32_t vertex, float a, float b) {
        float values[3] = {a, b, 0.0f};
        if (kind == eNormals) {
            values[0] = std::cos(a) * std::sin(b);
            values[1] = std::sin(a) * std::sin(b);
            values[2] = std::cos(b);
        } else if (kind == eBlendWeights) {
            values[2] = 1.0f - a - b;
        }
        Put(out, stride, vertex, values, floats);
    };
    float a = header.mFirst;
    float b = header.mSecond;
    emit(0, a, b);
    std::uint32_t vertex = 1;
    BitReader bits(header.mBits);
    while (vertex < count) {
        float range = 0.0f;
        std::uint32_t aBits = 0;
        std::uint32_t bBits = 0;
        std::uint32_t run = 0;
        const RangeRead rangeRead = ReadRange(bits, header.mRangeBits, header.mLo, header.mHi, &range);
        if (rangeRead == eRangeNoBits)
            return Fail(kNoRangeBits);
        if (rangeRead != eRangeOk || !bits.Read(header.mFirstWidth, &aBits) ||
            !bits.Read(header.mSecondWidth, &bBits) || !bits.Read(header.mRunWidth, &run))
            return Fail("the bit stream ends before the last vertex");
        if (aBits > 32 || bBits > 32)
            return Fail("a delta is wider than 32 bits");
        for (std::uint32_t i = 0; i < run && vertex < count; ++i, ++vertex) {
            std::uint32_t mode = 0;
            if (kind != eTexCoords && !bits.Read(1, &mode))
                return Fail("the bit stream ends before the last vertex");
            if (kind == eBlendWeights && mode == 1) {
                emit(vertex, a, b);
                continue;
            }
            std::uint32_t qa = 0;
            std::uint32_t qb = 0;
            if (!bits.Read(aBits, &qa) || !bits.Read(bBits, &qb))
                return Fail("the bit stream ends before the last vertex");
            const float da = DequantizeSignedCode(qa, aBits, range);
            const float db = DequantizeSignedCode(qb, bBits, range);
            if (kind == eNormals && mode == 0) {
                const float baseA =
                    referenceAngles != nullptr ? referenceAngles[2 * static_cast<std::size_t>(vertex)] : 0;
                const float baseB =
                    referenceAngles != nullptr ? referenceAngles[2 * static_cast<std::size_t>(vertex) + 1] : 0;
                a = baseA + da;
                b = baseB + db;
            } else {
                a += da;
                b += db;
            }
            emit(vertex, a, b);
        }
    }
    return Done(bytes.GetPosition());
}

} // namespace

StreamDecodeResult DecodeCompressedIndices(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                           int indexSize, std::uint8_t* out) {
    if (indexSize != 2 && indexSize != 4)
        return Fail("the index size is neither 2 nor 4");
    SpanReader bytes(data, size);
    const std::uint32_t first = bytes.ReadU16();
    const std::span<const std::uint8_t> span = bytes.ReadSpan(bytes.ReadU32());
    if (bytes.IsFailed())
        return Fail("the block is truncated");
    const std::int64_t limit = indexSize == 2 ? 0xFFFF : 0xFFFFFFFFll;
    const auto put = [&](std::uint32_t i, std::int64_t value) {
        if (indexSize == 2) {
            const auto index = static_cast<std::uint16_t>(value);
            std::memcpy(out + 2 * static_cast<std::size_t>(i), &index, 2);
        } else {
            const auto index = static_cast<std::uint32_t>(value);
            std::memcpy(out + 4 * static_cast<std::size_t>(i), &index, 4);
        }
    };
    if (count == 0)
        return Done(bytes.GetPosition());
    std::int64_t index = first;
    put(0, index);
    std::uint32_t produced = 1;
    BitReader bits(span);
    while (produced < count) {
        std::uint32_t width = 0;
        std::uint32_t run = 0;
        if (!bits.Read(4, &width) || !bits.Read(7, &run))
            return Fail("the bit stream ends before the last index");
        for (std::uint32_t i = 0; i < run && produced < count; ++i) {
            std::uint32_t negative = 0;
            std::uint32_t magnitude = 0;
            if (!bits.Read(1, &negative) || !bits.Read(width, &magnitude))
                return Fail("the bit stream ends before the last index");
            index += negative != 0 ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
            if (index < 0 || index > limit)
                return Fail("an index is outside the index size");
            put(produced++, index);
        }
    }
    return Done(bytes.GetPosition());
}

StreamDecodeResult DecodeCompressedPositions(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                             std::uint32_t stride, std::uint8_t* out) {
    if (count > 0 && !FitsStride(stride, 3))
        return Fail("the vertex size is too small for the stream");
    SpanReader bytes(data, size);
    BitReader bits(bytes.ReadSpan(bytes.ReadU32()));
    if (bytes.IsFailed())
        return Fail("the block is truncated");
    std::uint32_t rangeBits = 0;
    std::uint32_t widths[3] = {};
    std::uint32_t runWidth = 0;
    float lo = 0.0f;
    float hi = 0.0f;
    if (!bits.Read(4, &rangeBits) || !bits.Read(3, &widths[0]) || !bits.Read(3, &widths[1]) ||
        !bits.Read(3, &widths[2]) || !bits.Read(4, &runWidth) || !bits.Float(&lo) || !bits.Float(&hi))
        return Fail("the block is truncated");
    float position[3] = {0.0f, 0.0f, 0.0f};
    std::uint32_t vertex = 0;
    while (vertex < count) {
        float range = 0.0f;
        std::uint32_t counts[3] = {};
        std::uint32_t run = 0;
        const RangeRead rangeRead = ReadRange(bits, rangeBits, lo, hi, &range);
        if (rangeRead == eRangeNoBits)
            return Fail(kNoRangeBits);
        if (rangeRead != eRangeOk || !bits.Read(widths[0], &counts[0]) || !bits.Read(widths[1], &counts[1]) ||
            !bits.Read(widths[2], &counts[2]) || !bits.Read(runWidth, &run))
            return Fail("the bit stream ends before the last vertex");
        for (std::uint32_t c : counts) {
            if (c > 32)
                return Fail("a delta is wider than 32 bits");
        }
        for (std::uint32_t i = 0; i < run && vertex < count; ++i, ++vertex) {
            std::uint32_t same = 0;
            if (!bits.Read(1, &same))
                return Fail("the bit stream ends before the last vertex");
            if (same == 0) {
                for (int axis = 0; axis < 3; ++axis) {
                    std::uint32_t q = 0;
                    if (!bits.Read(counts[axis], &q))
                        return Fail("the bit stream ends before the last vertex");
                    position[axis] += DequantizeSignedCode(q, counts[axis], range);
                }
            }
            Put(out, stride, vertex, position, 3);
        }
    }
    return Done(bytes.GetPosition());
}

StreamDecodeResult DecodeCompressedNormals(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                           std::uint32_t stride, std::uint8_t* out, const float* referenceAngles) {
    return DecodePairs(eNormals, data, size, count, stride, out, referenceAngles);
}

StreamDecodeResult DecodeCompressedBlendWeights(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                                std::uint32_t stride, std::uint8_t* out) {
    return DecodePairs(eBlendWeights, data, size, count, stride, out, nullptr);
}

StreamDecodeResult DecodeCompressedTexCoords(const std::uint8_t* data, std::size_t size, std::uint32_t count,
                                             std::uint32_t stride, std::uint8_t* out) {
    return DecodePairs(eTexCoords, data, size, count, stride, out, nullptr);
}
