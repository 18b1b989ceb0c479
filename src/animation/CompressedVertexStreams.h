#pragma once

#include "core/math/Quantize.h"
#include "core/math/Vector3.h"

#include <cstdint>

class BitBuffer;

// Frames of vertex positions and normals as packed bit streams, for the compressed vertex keys and
// the renderer's compressed vertex buffers. A frame is a header (scale size, component width
// sizes, run size and the float range of quantised run scales), then runs of vertices that share
// a scale and component widths. Absolute position frames store each vertex as a difference from
// the one before (or a repeat bit); absolute normal frames as running angle differences; delta
// frames as a difference from the vertex's source in the frame before, positions skipping
// vertices whose source repeats the last coded one.
//
// Vertex k is written at destination + k x destinationStride bytes and source vertex k read at
// source + k x sourceStride. Each decoder starts at the buffer's position and leaves it after the
// frame. Every read is bounded by the buffer's end: false when the frame does not fit its bits,
// a width is above 32 or the runs add up to more than vertexCount (vertices before the fault
// are written). The absolute decoders take a null destination: the frame is read without being
// stored, which tells whether the bits hold it whole before anything is allocated for it.
bool DecodePositionStream(void* destination, std::int32_t vertexCount, std::int32_t destinationStride, BitBuffer& bits);
bool DecodePositionDeltaStream(void* destination, const void* source, std::int32_t vertexCount,
                               std::int32_t destinationStride, std::int32_t sourceStride, BitBuffer& bits);
bool DecodeNormalStream(void* destination, std::int32_t vertexCount, std::int32_t destinationStride, BitBuffer& bits);
bool DecodeNormalDeltaStream(void* destination, const void* source, std::int32_t vertexCount,
                             std::int32_t destinationStride, std::int32_t sourceStride, BitBuffer& bits);

// Component differences of codes of the widths given: -scale + 2 x scale x code / (2^w - 1),
// 0 for width 0.
Vector3 DequantizeVector3(const std::uint32_t codes[3], const std::uint8_t widths[3], float scale);
void DequantizeVector2(const std::uint32_t codes[2], const std::uint8_t widths[2], float scale, float& first,
                       float& second);
