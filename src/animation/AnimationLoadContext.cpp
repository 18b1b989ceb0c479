#include "animation/AnimationLoadContext.h"

void* AnimationLoadContext::AllocateData(std::uint32_t count) {
    if (mpDataBuffer == nullptr || mDataBufferPosition > mDataBufferSize ||
        count > mDataBufferSize - mDataBufferPosition)
        return nullptr;
    void* block = mpDataBuffer + mDataBufferPosition;
    const std::uint64_t rounded = (std::uint64_t{count} + 3u) & ~std::uint64_t{3};
    const std::uint64_t next = mDataBufferPosition + rounded;
    // Rounding may step past the end; the next request then finds nothing left.
    mDataBufferPosition = next > mDataBufferSize ? mDataBufferSize : static_cast<std::uint32_t>(next);
    return block;
}
