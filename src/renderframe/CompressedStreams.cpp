#include "renderframe/CompressedStreams.h"

#include <cmath>
#include <cstring>

namespace {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : mpData(data), mSize(size) {}
    bool Read(void* out, std::size_t bytes) {
        if (bytes > mSize - mPosition)
            return false;
        std::memcpy(out, mpData + mPosition, bytes);
        mPosition += bytes;
        return true;
    }
    bool U8(std::uint32_t* value) {
        std::uint8_t byte = 0;
        if (!Read(&byte, 1))
            return false;
        *value = byte;
        return true;
    }
    bool U16(std::uint32_t* value) {
        std::uint8_t bytes[2];
        if (!Read(bytes, 2))
            return false;
        *value = static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8));
        return true;
    }
    bool U32(std::uint32_t* value) {
        std::uint8_t bytes[4];
        if (!Read(bytes, 4))
            return false;
        *value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                 static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        return true;
    }
    bool F32(float* value) {
        std::uint32_t bits = 0;
        if (!U32(&bits))
            return false;
        std::memcpy(value, &bits, 4);
        return true;
    }
    // A sub-span of bytes, checked against what remains.
    bool Span(std::size_t bytes, const std::uint8_t** span) {
        if (bytes > mSize - mPosition)
            return false;
        *span = mpData + mPosition;
        mPosition += bytes;
        return true;
    }
    std::size_t GetPosition() const { return mPosition; }

private:
    const std::uint8_t* mpData;
    std::size_t mSize;
    std::size_t mPosition = 0;
};

class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : mpData(data), mBits(static_cast<std::uint64_t>(size) * 8) {}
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

float MaxOf(std::uint32_t bits) {
    return static_cast<float>((std::uint64_t{1} << bits) - 1);
}

float Dequantise(float range, std::uint32_t bits, std::uint32_t q) {
    if (bits == 0)
        return 0.0f;
    return -range + 2.0f * range * static_cast<float>(q) / MaxOf(bits);
}

// The range of a run: r bits between lo and hi, or a raw float.
bool ReadRange(BitReader& bits, std::uint32_t rangeBits, float lo, float hi, float* range) {
    std::uint32_t quantised = 0;
    if (!bits.Read(1, &quantised))
        return false;
    if (quantised == 0)
        return bits.Float(range);
    std::uint32_t q = 0;
    if (!bits.Read(rangeBits, &q))
        return false;
    *range = rangeBits == 0 ? lo : lo + (hi - lo) * static_cast<float>(q) / MaxOf(rangeBits);
    return true;
}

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
    const std::uint8_t* mpBits = nullptr;
    std::uint32_t mLength = 0;
};

bool ReadPairHeader(ByteReader& bytes, PairHeader* header) {
    return bytes.U8(&header->mRangeBits) && bytes.U8(&header->mFirstWidth) && bytes.U8(&header->mSecondWidth) &&
           bytes.U8(&header->mRunWidth) && bytes.F32(&header->mLo) && bytes.F32(&header->mHi) &&
           bytes.F32(&header->mFirst) && bytes.F32(&header->mSecond) && bytes.U32(&header->mLength) &&
           bytes.Span(header->mLength, &header->mpBits);
}

enum PairKind { eNormals, eBlendWeights, eTexCoords };

StreamDecodeResult DecodePairs(PairKind kind, const std::uint8_t* data, std::size_t size, std::uint32_t count,
                               std::uint32_t stride, std::uint8_t* out, const float* referenceAngles) {
    const std::uint32_t floats = kind == eTexCoords ? 2 : 3;
    if (count > 0 && !FitsStride(stride, floats))
        return Fail("the vertex size is too small for the stream");
    ByteReader bytes(data, size);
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
    BitReader bits(header.mpBits, header.mLength);
    while (vertex < count) {
        float range = 0.0f;
        std::uint32_t aBits = 0;
        std::uint32_t bBits = 0;
        std::uint32_t run = 0;
        if (!ReadRange(bits, header.mRangeBits, header.mLo, header.mHi, &range) ||
            !bits.Read(header.mFirstWidth, &aBits) || !bits.Read(header.mSecondWidth, &bBits) ||
            !bits.Read(header.mRunWidth, &run))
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
            const float da = Dequantise(range, aBits, qa);
            const float db = Dequantise(range, bBits, qb);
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
    ByteReader bytes(data, size);
    std::uint32_t first = 0;
    std::uint32_t length = 0;
    const std::uint8_t* span = nullptr;
    if (!bytes.U16(&first) || !bytes.U32(&length) || !bytes.Span(length, &span))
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
    BitReader bits(span, length);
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
    ByteReader bytes(data, size);
    std::uint32_t length = 0;
    const std::uint8_t* span = nullptr;
    if (!bytes.U32(&length) || !bytes.Span(length, &span))
        return Fail("the block is truncated");
    BitReader bits(span, length);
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
        if (!ReadRange(bits, rangeBits, lo, hi, &range) || !bits.Read(widths[0], &counts[0]) ||
            !bits.Read(widths[1], &counts[1]) || !bits.Read(widths[2], &counts[2]) || !bits.Read(runWidth, &run))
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
                    position[axis] += Dequantise(range, counts[axis], q);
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
