// Raw inflation of archive chunks: any bytes, any destination size. The first two bytes give
// the destination capacity (little-endian, in units of 16 bytes); the rest is the stream.
#include "core/RawInflate.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    uint32_t capacity = (uint32_t{data[0]} | uint32_t{data[1]} << 8) * 16;
    std::vector<uint8_t> destination(capacity);
    uint32_t length = capacity;
    int result = RawInflate(destination.data(), &length, data + 2, static_cast<uint32_t>(size - 2));
    if (result == 0 && length > capacity)
        std::abort();
    if (result != 0 && length != capacity)
        std::abort();
    return 0;
}
