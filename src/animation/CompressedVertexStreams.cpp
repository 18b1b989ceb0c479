#include "animation/CompressedVertexStreams.h"

#include "animation/CompressedTimeKeys.h"
#include "animation/PackedKeyDecoder.h"
#include "core/math/Polar.h"
#include "files/BitBuffer.h"

#include <cmath>
#include <cstring>

namespace {

struct FrameHeader {
    std::uint32_t mScaleSize = 0;
    std::uint32_t mWidthSizes[3] = {};
    std::uint32_t mRunSize = 0;
    float mLo = 0.0f;
    float mHi = 0.0f;
};

struct Run {
    float mScale = 0.0f;
    std::uint8_t mWidths[3] = {};
    std::uint32_t mLength = 0;
};

FrameHeader ReadFrameHeader(BitBuffer& bits, int components) {
    FrameHeader h;
    h.mScaleSize = bits.ReadBits(4);
    for (int i = 0; i < components; ++i)
        h.mWidthSizes[i] = bits.ReadBits(3);
    h.mRunSize = bits.ReadBits(4);
    h.mLo = bits.ReadFloat();
    h.mHi = bits.ReadFloat();
    return h;
}

// False when the run does not fit the bits or the vertices left.
bool ReadRun(BitBuffer& bits, const FrameHeader& h, int components, std::int32_t verticesLeft, Run& run) {
    if (bits.ReadBits(1) != 0) {
        const auto scaleSize = static_cast<std::int32_t>(h.mScaleSize);
        run.mScale = DequantizeRange(bits.ReadBits(h.mScaleSize), scaleSize, h.mLo, h.mHi);
    } else {
        run.mScale = bits.ReadFloat();
    }
    for (int i = 0; i < components; ++i)
        run.mWidths[i] = static_cast<std::uint8_t>(bits.ReadBits(h.mWidthSizes[i]));
    run.mLength = bits.ReadBits(h.mRunSize);
    return !bits.HasFailed() && run.mLength <= static_cast<std::uint32_t>(verticesLeft);
}

Vector3 ReadDifference(BitBuffer& bits, const Run& run) {
    std::uint32_t codes[3];
    for (int i = 0; i < 3; ++i)
        codes[i] = bits.ReadBits(run.mWidths[i]);
    return DequantizeVector3(codes, run.mWidths, run.mScale);
}

void Store(void* destination, std::int32_t index, std::int32_t stride, const Vector3& v) {
    if (destination == nullptr)
        return;
    const float xyz[3] = {v.x, v.y, v.z};
    std::memcpy(static_cast<std::uint8_t*>(destination) + static_cast<std::ptrdiff_t>(index) * stride, xyz, sizeof xyz);
}

Vector3 Load(const void* source, std::int32_t index, std::int32_t stride) {
    float xyz[3];
    std::memcpy(xyz, static_cast<const std::uint8_t*>(source) + static_cast<std::ptrdiff_t>(index) * stride,
                sizeof xyz);
    return Vector3(xyz[0], xyz[1], xyz[2]);
}

// Calls vertex(run, index) for every vertex of the frame's runs; false on a fault.
template <class PerVertex>
bool ForEachRunVertex(BitBuffer& bits, int components, std::int32_t vertexCount, PerVertex vertex) {
    const FrameHeader h = ReadFrameHeader(bits, components);
    std::int32_t done = 0;
    while (done < vertexCount) {
        // Every run takes at least its scale flag, so a stream of empty runs ends with its bits.
        Run run;
        if (!ReadRun(bits, h, components, vertexCount - done, run))
            return false;
        for (std::uint32_t k = 0; k < run.mLength; ++k, ++done) {
            if (!vertex(run, done))
                return false;
        }
    }
    return !bits.HasFailed();
}

} // namespace

Vector3 DequantizeVector3(const std::uint32_t codes[3], const std::uint8_t widths[3], float scale) {
    return Vector3(DequantizeSignedCode(codes[0], widths[0], scale), DequantizeSignedCode(codes[1], widths[1], scale),
                   DequantizeSignedCode(codes[2], widths[2], scale));
}

void DequantizeVector2(const std::uint32_t codes[2], const std::uint8_t widths[2], float scale, float& first,
                       float& second) {
    first = DequantizeSignedCode(codes[0], widths[0], scale);
    second = DequantizeSignedCode(codes[1], widths[1], scale);
}

bool DecodePositionStream(void* destination, std::int32_t vertexCount, std::int32_t destinationStride,
                          BitBuffer& bits) {
    Vector3 previous;
    return ForEachRunVertex(bits, 3, vertexCount, [&](const Run& run, std::int32_t index) {
        if (bits.ReadBits(1) == 0)
            previous = previous + ReadDifference(bits, run);
        if (bits.HasFailed())
            return false;
        Store(destination, index, destinationStride, previous);
        return true;
    });
}

bool DecodePositionDeltaStream(void* destination, const void* source, std::int32_t vertexCount,
                               std::int32_t destinationStride, std::int32_t sourceStride, BitBuffer& bits) {
    Vector3 lastSource;
    Vector3 lastOutput;
    return ForEachRunVertex(bits, 3, vertexCount, [&](const Run& run, std::int32_t index) {
        const Vector3 from = Load(source, index, sourceStride);
        const Vector3 gap = from - lastSource;
        if (!(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z < 1e-8f)) {
            lastOutput = from + ReadDifference(bits, run);
            lastSource = from;
            if (bits.HasFailed())
                return false;
        }
        Store(destination, index, destinationStride, lastOutput);
        return true;
    });
}

bool DecodeNormalStream(void* destination, std::int32_t vertexCount, std::int32_t destinationStride, BitBuffer& bits) {
    float azimuth = 0.0f;
    float polar = 0.0f;
    return ForEachRunVertex(bits, 2, vertexCount, [&](const Run& run, std::int32_t index) {
        std::uint32_t codes[2];
        codes[0] = bits.ReadBits(run.mWidths[0]);
        codes[1] = bits.ReadBits(run.mWidths[1]);
        if (bits.HasFailed())
            return false;
        float d1 = 0.0f;
        float d2 = 0.0f;
        DequantizeVector2(codes, run.mWidths, run.mScale, d1, d2);
        azimuth += d1;
        polar += d2;
        Store(destination, index, destinationStride, SphericalToCartesian(azimuth, polar));
        return true;
    });
}

bool DecodeNormalDeltaStream(void* destination, const void* source, std::int32_t vertexCount,
                             std::int32_t destinationStride, std::int32_t sourceStride, BitBuffer& bits) {
    return ForEachRunVertex(bits, 3, vertexCount, [&](const Run& run, std::int32_t index) {
        Vector3 normal = Load(source, index, sourceStride) + ReadDifference(bits, run);
        if (bits.HasFailed())
            return false;
        const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        if (!(length < 1e-20f))
            normal = Vector3(normal.x / length, normal.y / length, normal.z / length);
        Store(destination, index, destinationStride, normal);
        return true;
    });
}
