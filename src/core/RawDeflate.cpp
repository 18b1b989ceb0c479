#include "core/RawDeflate.h"

#include <zlib.h>

int RawDeflate(void* destination, uint32_t* destinationLength, const void* source, uint32_t sourceLength, int level) {
    z_stream stream{};
    int result = deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (result != Z_OK)
        return result;
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = sourceLength;
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = *destinationLength;
    result = deflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    deflateEnd(&stream);

    if (result == Z_STREAM_END) {
        *destinationLength = static_cast<uint32_t>(produced);
        return Z_OK;
    }
    // Z_OK or Z_BUF_ERROR from a Z_FINISH call: the output ran out before the stream ended.
    if (result == Z_OK || result == Z_BUF_ERROR)
        return Z_BUF_ERROR;
    return result;
}

uint32_t RawDeflateBound(uint32_t sourceLength) {
    // compress2's bound holds at every level; a raw stream is 6 bytes shorter still.
    const uLong bound = compressBound(sourceLength);
    return bound > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bound);
}
