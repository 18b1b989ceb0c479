#include "core/RawInflate.h"

#include <zlib.h>

int RawInflate(void* destination, uint32_t* destinationLength, const void* source, uint32_t sourceLength) {
    z_stream stream{};
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = sourceLength;
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = *destinationLength;

    int result = inflateInit2(&stream, -MAX_WBITS);
    if (result != Z_OK)
        return result;
    result = inflate(&stream, Z_FINISH);
    uLong produced = stream.total_out;
    inflateEnd(&stream);

    if (result == Z_STREAM_END) {
        *destinationLength = static_cast<uint32_t>(produced);
        return Z_OK;
    }
    // Stuck with room left in the destination: the input ran out before the stream ended.
    if (result == Z_NEED_DICT || (result == Z_BUF_ERROR && stream.avail_out != 0))
        return Z_DATA_ERROR;
    return result;
}
