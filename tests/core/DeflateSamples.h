#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

// Compresses bytes into a raw deflate stream (no zlib header, 15-bit window), the form of
// compressed archive chunks.
inline std::vector<uint8_t> MakeRawDeflate(const std::vector<uint8_t>& input) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::vector<uint8_t> output(deflateBound(&stream, static_cast<uLong>(input.size())));
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    int result = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? output : std::vector<uint8_t>{};
}

// Bytes that compress well but not trivially: a pattern seeded by the argument.
inline std::vector<uint8_t> MakeSampleBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        if (i % 64 == 0)
            state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>((state >> 16) + i % 7);
    }
    return bytes;
}
