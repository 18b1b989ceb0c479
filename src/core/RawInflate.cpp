#include "core/RawInflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>

namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One per thread: a decompressor holds its tables between calls and is not shared.
libdeflate_decompressor* ThreadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

} // namespace

int RawInflate(void* destination, uint32_t* destinationLength, const void* source, uint32_t sourceLength) {
    libdeflate_decompressor* decompressor = ThreadDecompressor();
    if (decompressor == nullptr)
        return Z_MEM_ERROR;
    std::size_t produced = 0;
    switch (
        libdeflate_deflate_decompress(decompressor, source, sourceLength, destination, *destinationLength, &produced)) {
    case LIBDEFLATE_SUCCESS:
        *destinationLength = static_cast<uint32_t>(produced);
        return Z_OK;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        return Z_BUF_ERROR;
    default:
        // Damaged, or the input ran out before the stream ended.
        return Z_DATA_ERROR;
    }
}
