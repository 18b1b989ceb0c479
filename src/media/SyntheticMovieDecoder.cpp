#include "media/SyntheticMovieDecoder.h"

#include "media/MovieMemory.h"

#include <cstring>

SyntheticMovieDecoder::SyntheticMovieDecoder(const Spec& spec, Clock& clock)
    : PacedMovieDecoder(clock, spec.mFramesPerSecond), mSpec(spec) {
    SetFrameCount(spec.mFrameCount);
    if (spec.mWidth > 0)
        mpRow = static_cast<std::uint8_t*>(MovieMemory::Alloc(static_cast<std::size_t>(spec.mWidth)));
}

SyntheticMovieDecoder::~SyntheticMovieDecoder() {
    MovieMemory::Free(mpRow);
}

void SyntheticMovieDecoder::GetFrameBuffersInfo(MovieFrameBuffers* buffers) {
    *buffers = MovieFrameBuffers();
    buffers->mSlotCount = MovieFrameBuffers::kMaxSlots;
    buffers->mLumaWidth = mSpec.mWidth;
    buffers->mLumaHeight = mSpec.mHeight;
    buffers->mChromaWidth = (mSpec.mWidth + 1) / 2;
    buffers->mChromaHeight = (mSpec.mHeight + 1) / 2;
    for (auto& slot : buffers->mSlots) {
        for (int plane = 0; plane < MovieFrameBuffers::ePlaneCount; ++plane)
            slot[plane].mbAllocate = plane != MovieFrameBuffers::ePlaneA || mSpec.mbAlpha;
    }
}

PacedMovieDecoder::DecodeResult SyntheticMovieDecoder::DecodeFrame(std::int32_t frame, int slot) {
    if (frame == mSpec.mDamagedFrame || mpRow == nullptr)
        return eDamaged;
    const MovieFrameBuffers& buffers = *GetBuffers();
    const std::uint8_t values[MovieFrameBuffers::ePlaneCount] = {static_cast<std::uint8_t>(frame), kCr, kCb, kAlpha};
    for (int plane = 0; plane < MovieFrameBuffers::ePlaneCount; ++plane) {
        const MovieFrameBuffers::Plane& target = buffers.mSlots[slot][plane];
        if (target.mpBuffer == nullptr)
            continue;
        const std::int32_t width = buffers.GetPlaneWidth(plane);
        const std::int32_t height = buffers.GetPlaneHeight(plane);
        std::memset(mpRow, values[plane], static_cast<std::size_t>(width));
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(target.mpBuffer + static_cast<std::ptrdiff_t>(y) * target.mPitch, mpRow,
                        static_cast<std::size_t>(width));
    }
    return eDecoded;
}
