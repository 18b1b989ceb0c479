// Any bytes as a movie file, opened by the FFmpeg movie decoder and played as the movie player
// does (wait, decode, skip while late, advance) for a few dozen frames, looping once: the open
// either fails or gives planes within the size limit, and frames land only in the buffers
// registered, with the current frame never past the count.
#include "media/FfmpegMovieDecoder.h"
#include "platform/ManualClock.h"
#include "testsupport/MovieTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ManualClock clock;
    auto source = std::make_unique<MemoryMovieSource>(std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<FfmpegMovieDecoder> decoder = FfmpegMovieDecoder::Open(std::move(source), clock);
    if (!decoder)
        return 0;
    MovieFrameBuffers buffers;
    decoder->GetFrameBuffersInfo(&buffers);
    Check(buffers.mSlotCount > 0 && buffers.mSlotCount <= MovieFrameBuffers::kMaxSlots);
    Check(buffers.mLumaWidth > 0 && buffers.mLumaWidth <= FfmpegMovieDecoder::kMaxSide);
    Check(buffers.mLumaHeight > 0 && buffers.mLumaHeight <= FfmpegMovieDecoder::kMaxSide);
    MovieTestFiles::OwnedPlanes planes;
    planes.Allocate(buffers);
    decoder->RegisterFrameBuffers(&buffers);
    decoder->SetLooping(true);
    decoder->Pause(false);
    // Big pictures cost more per frame: fewer of them keep each input quick.
    const int steps = buffers.mLumaWidth * buffers.mLumaHeight > 512 * 512 ? 6 : 40;
    for (int step = 0; step < steps && !decoder->HasReadError(); ++step) {
        if (step == steps / 2)
            decoder->SetLooping(false);
        clock.Advance(step % 3 == 0 ? 250 : 40);
        if (decoder->Wait())
            continue;
        decoder->DoFrame();
        while (!decoder->HasReadError() && decoder->ShouldSkip()) {
            decoder->NextFrame();
            if (!decoder->HasReadError())
                decoder->DoFrame();
        }
        Check(decoder->GetCurrentFrame() <= decoder->GetFrameCount());
        Check(buffers.mCurrentSlot >= 0 && buffers.mCurrentSlot < buffers.mSlotCount);
        decoder->NextFrame();
    }
    return 0;
}
