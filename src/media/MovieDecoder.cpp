#include "media/MovieDecoder.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int MemoryMovieSource::Read(std::uint8_t* buffer, int count) {
    if (count < 0 || buffer == nullptr)
        return -1;
    const std::int64_t left = GetSize() - mPosition;
    const auto n = static_cast<int>(std::min<std::int64_t>(count, std::max<std::int64_t>(left, 0)));
    if (n > 0)
        std::memcpy(buffer, mBytes.data() + mPosition, static_cast<std::size_t>(n));
    mPosition += n;
    return n;
}

std::int64_t MemoryMovieSource::Seek(std::int64_t offset, int origin) {
    std::int64_t base = 0;
    if (origin == SEEK_CUR)
        base = mPosition;
    else if (origin == SEEK_END)
        base = GetSize();
    else if (origin != SEEK_SET)
        return -1;
    // A position before the start, or past the end by more than the data, is refused; both
    // operands are at most the size, so the sum cannot wrap.
    if (offset < -base || offset > GetSize())
        return -1;
    mPosition = base + offset;
    return mPosition;
}

MoviePacer::MoviePacer(Clock& clock, double framesPerSecond) : mClock(clock) {
    // A rate the container does not give, or one no screen shows, falls back to 30.
    if (!(framesPerSecond >= 1.0 && framesPerSecond <= 240.0))
        framesPerSecond = 30.0;
    mFrameMs = 1000.0 / framesPerSecond;
}

double MoviePacer::ElapsedMs() {
    return static_cast<double>(static_cast<std::uint32_t>(mClock.GetMilliseconds() - mStartMs));
}

double MoviePacer::FrameDueMs(std::int32_t frame) const {
    return static_cast<double>(frame - 1) * mFrameMs;
}

void MoviePacer::Pause(bool pause) {
    if (pause == mbPaused)
        return;
    const std::uint32_t now = mClock.GetMilliseconds();
    if (pause)
        mPausedAtMs = now;
    else if (mbStarted)
        mStartMs += now - mPausedAtMs;
    mbPaused = pause;
}

bool MoviePacer::IsEarly(std::int32_t nextFrame) {
    if (mbPaused)
        return true;
    if (!mbStarted) {
        mbStarted = true;
        mStartMs = mClock.GetMilliseconds();
    }
    return ElapsedMs() < FrameDueMs(nextFrame);
}

bool MoviePacer::IsLate(std::int32_t decodedFrame) {
    // Behind by more than a whole frame: the frame after next is already due.
    return mbStarted && !mbPaused && ElapsedMs() >= FrameDueMs(decodedFrame + 2);
}

void MoviePacer::Restart() {
    mStartMs = mClock.GetMilliseconds();
    mbStarted = !mbPaused;
}

void PacedMovieDecoder::Pause(bool pause) {
    if (!pause && mbAtEnd && !mbReadError) {
        mbAtEnd = false;
        StartOver();
    }
    mPacer.Pause(pause);
}

void PacedMovieDecoder::SetVolume(int track, std::int32_t volume) {
    if (track != 0 || volume == mVolume)
        return;
    mVolume = volume;
    OnVolume();
}

bool PacedMovieDecoder::Wait() {
    return mbReadError || mbAtEnd || mPacer.IsEarly(mReadFrame);
}

void PacedMovieDecoder::DoFrame() {
    if (mbReadError || mbAtEnd || mpBuffers == nullptr || mpBuffers->mSlotCount <= 0)
        return;
    const int slot = (mpBuffers->mCurrentSlot + 1) % mpBuffers->mSlotCount;
    const DecodeResult result = DecodeFrame(mReadFrame, slot);
    if (result == eEndOfStream && mReadFrame > 1) {
        mFrameCount = mReadFrame - 1;
        PassEnd();
        return;
    }
    if (result != eDecoded) {
        mbReadError = true;
        return;
    }
    ++mDecodeCount;
    mpBuffers->mCurrentSlot = slot;
    mCurrentFrame = mReadFrame;
}

bool PacedMovieDecoder::ShouldSkip() {
    return !mbReadError && mCurrentFrame < mFrameCount && mPacer.IsLate(mCurrentFrame);
}

void PacedMovieDecoder::NextFrame() {
    if (mbReadError || mCurrentFrame != mReadFrame)
        return;
    if (mReadFrame < mFrameCount)
        ++mReadFrame;
    else
        PassEnd();
}

void PacedMovieDecoder::PassEnd() {
    if (mbLooping)
        StartOver();
    else
        mbAtEnd = true;
}

void PacedMovieDecoder::StartOver() {
    if (Rewind()) {
        mReadFrame = 1;
        mPacer.Restart();
    } else {
        mbReadError = true;
    }
}
