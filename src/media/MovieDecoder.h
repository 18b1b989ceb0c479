#pragma once

#include "core/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Clock;

// Where a movie's bytes come from: a file of the engine's file system, or bytes in memory
// (tests, fuzzing). Reads and seeks answer -1 on failure.
class MovieSource {
public:
    virtual ~MovieSource() = default;
    // Bytes read (0 at the end), -1 on failure.
    virtual int Read(std::uint8_t* buffer, int count) = 0;
    // Origins as SEEK_SET, SEEK_CUR, SEEK_END; the new position or -1.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t GetSize() = 0;
};

// A source over bytes it owns.
class MemoryMovieSource final : public MovieSource {
public:
    explicit MemoryMovieSource(std::string bytes) : mBytes(std::move(bytes)) {}
    int Read(std::uint8_t* buffer, int count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(mBytes.size()); }

private:
    std::string mBytes;
    std::int64_t mPosition = 0;
};

// The decoder's record of the engine-owned frame buffers: the decoder says how many slots and
// which planes it needs and their sizes; the player allocates them (8-bit textures), fills in
// buffer and pitch, and registers the record. Each decoded frame goes into one slot, whose
// index becomes mCurrentSlot.
struct MovieFrameBuffers {
    static constexpr int kMaxSlots = 2;
    enum PlaneIndex : int { ePlaneY, ePlaneCr, ePlaneCb, ePlaneA, ePlaneCount };

    struct Plane {
        bool mbAllocate = false;
        std::uint8_t* mpBuffer = nullptr;
        std::int32_t mPitch = 0;
    };

    static bool IsLumaSized(int plane) { return plane == ePlaneY || plane == ePlaneA; }
    std::int32_t GetPlaneWidth(int plane) const { return IsLumaSized(plane) ? mLumaWidth : mChromaWidth; }
    std::int32_t GetPlaneHeight(int plane) const { return IsLumaSized(plane) ? mLumaHeight : mChromaHeight; }

    int mSlotCount = 0;
    std::int32_t mLumaWidth = 0; // Y and A
    std::int32_t mLumaHeight = 0;
    std::int32_t mChromaWidth = 0; // cR and cB
    std::int32_t mChromaHeight = 0;
    int mCurrentSlot = 0;
    Plane mSlots[kMaxSlots][ePlaneCount];
};

// One open movie, paced by a clock: the player asks Wait each update and, when it is time,
// decodes with DoFrame, skips while ShouldSkip says it is behind, and moves on with NextFrame.
//
// Frames are numbered from 1; GetCurrentFrame is 0 until the first DoFrame, then the number of
// the frame last decoded. NextFrame after the last frame goes back to the first when looping,
// else stays at the end. A damaged stream sets the read error, after which the decoder gives
// no more frames. Main thread only.
class MovieDecoder {
public:
    virtual ~MovieDecoder() = default;

    // Slots, planes to allocate and their sizes. Never more than kMaxSlots slots.
    virtual void GetFrameBuffersInfo(MovieFrameBuffers* buffers) = 0;
    // The buffers later frames are written to; the record's pointers are read again by each
    // DoFrame (the player locks the textures around it).
    virtual void RegisterFrameBuffers(MovieFrameBuffers* buffers) = 0;
    virtual void Pause(bool pause) = 0;
    virtual void SetLooping(bool looping) = 0;
    // Track 0 is the movie's sound; 0 to 65536.
    virtual void SetVolume(int track, std::int32_t volume) = 0;
    // True while it is not yet time for the next frame (always while paused).
    virtual bool Wait() = 0;
    // Decodes the frame at the read position into the next slot.
    virtual void DoFrame() = 0;
    // True when the frame just decoded is more than a frame late.
    virtual bool ShouldSkip() = 0;
    virtual void NextFrame() = 0;

    virtual std::int32_t GetFrameCount() const = 0;
    virtual std::int32_t GetCurrentFrame() const = 0;
    virtual bool HasReadError() const = 0;
};

// Opens a movie from its bytes; null when the bytes are no movie the decoder can play. The
// clock paces it. name is for messages.
using MovieDecoderFactory =
    std::function<std::unique_ptr<MovieDecoder>(std::unique_ptr<MovieSource> source, const String& name, Clock& clock)>;

// Frame timing shared by the decoders: frame k (from 1) is due (k - 1) frame periods after the
// start; pauses shift the start.
class MoviePacer {
public:
    MoviePacer(Clock& clock, double framesPerSecond);

    void Pause(bool pause);
    bool IsPaused() const { return mbPaused; }
    // Frame numbers as MovieDecoder's; frame 1 restarts the timing (a rewind).
    bool IsEarly(std::int32_t nextFrame);
    bool IsLate(std::int32_t decodedFrame);
    void Restart();

private:
    double ElapsedMs();
    double FrameDueMs(std::int32_t frame) const;

    Clock& mClock;
    double mFrameMs;
    std::uint32_t mStartMs = 0;
    std::uint32_t mPausedAtMs = 0;
    bool mbPaused = true;
    bool mbStarted = false;
};

// What the decoders share: the frame position, looping, pausing and pacing. A decoder gives
// the frame at the read position (DecodeFrame) and goes back to the first (Rewind); a failure
// of either sets the read error for good. Playing again a movie that stands at its end (not
// looping) starts it over.
class PacedMovieDecoder : public MovieDecoder {
public:
    PacedMovieDecoder(Clock& clock, double framesPerSecond) : mPacer(clock, framesPerSecond) {}

    void RegisterFrameBuffers(MovieFrameBuffers* buffers) override { mpBuffers = buffers; }
    void Pause(bool pause) override;
    void SetLooping(bool looping) override { mbLooping = looping; }
    void SetVolume(int track, std::int32_t volume) override;
    bool Wait() override;
    void DoFrame() override;
    bool ShouldSkip() override;
    void NextFrame() override;
    std::int32_t GetFrameCount() const override { return mFrameCount; }
    std::int32_t GetCurrentFrame() const override { return mCurrentFrame; }
    bool HasReadError() const override { return mbReadError; }

    std::int32_t GetVolume() const { return mVolume; }
    // Frames decoded so far, skipped ones included.
    int GetDecodeCount() const { return mDecodeCount; }

protected:
    enum DecodeResult : int { eDecoded, eEndOfStream, eDamaged };
    // Writes frame number frame into the slot's planes of the registered record. eEndOfStream:
    // the stream ended before the count said, so the frame before was the last.
    virtual DecodeResult DecodeFrame(std::int32_t frame, int slot) = 0;
    virtual bool Rewind() = 0;
    // Called when the volume changes.
    virtual void OnVolume() {}

    void SetFrameCount(std::int32_t count) { mFrameCount = count; }
    const MovieFrameBuffers* GetBuffers() const { return mpBuffers; }
    bool IsPaused() const { return mPacer.IsPaused(); }

private:
    // After the last frame: back to the first when looping, else stay at the end.
    void PassEnd();
    // Back to the first frame, its timing restarting now; a failed rewind is a read error.
    void StartOver();

    MoviePacer mPacer;
    MovieFrameBuffers* mpBuffers = nullptr;
    std::int32_t mFrameCount = 0;
    std::int32_t mReadFrame = 1;
    std::int32_t mCurrentFrame = 0;
    std::int32_t mVolume = 0;
    int mDecodeCount = 0;
    bool mbLooping = false;
    bool mbAtEnd = false;
    bool mbReadError = false;
};
