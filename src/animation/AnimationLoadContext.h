#pragma once

#include <cstdint>

class MetaStream;

// What a value's Serialize works with while its animation loads: the stream, and the data buffer
// of the animation from which compressed tracks take their key data. A value read on its own (or
// from an older file) gets a context without a buffer.
struct AnimationLoadContext {
    explicit AnimationLoadContext(MetaStream& stream, std::uint8_t* dataBuffer = nullptr,
                                  std::uint32_t dataBufferSize = 0)
        : mpStream(&stream), mpDataBuffer(dataBuffer), mDataBufferSize(dataBufferSize) {}

    // count bytes of the buffer at the position, which then moves on by count rounded up to a
    // multiple of 4. Null, with the position unchanged, when the rest of the buffer cannot hold
    // them (a file whose tracks ask for more than its buffer total).
    void* AllocateData(std::uint32_t count);

    MetaStream* mpStream;
    std::uint8_t* mpDataBuffer;
    std::uint32_t mDataBufferSize;
    std::uint32_t mDataBufferPosition = 0;
};
