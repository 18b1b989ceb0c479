#pragma once

#include "media/MovieDecoder.h"

#include <cstdint>
#include <memory>

// The movie decoder over FFmpeg (libavformat, libavcodec, libswscale): any container and video
// codec they read, the game's own movie format among them. Frames are converted to 8-bit Y, cR,
// cB planes at half size in each direction (and a full-size A plane when the video has alpha),
// written straight into the registered buffers. The movie's sound, when it has one, is decoded
// whole at open and played through the sound system at volume / 65536, paused with the movie.
//
// The bytes come only from the source: the demuxers may open no other file or address. Videos
// over kMaxSide in either direction are refused. Main thread only.
class FfmpegMovieDecoder final : public PacedMovieDecoder {
public:
    static constexpr std::int32_t kMaxSide = 4096;
    // Sound decoded beyond this is dropped (10 minutes of 48 kHz stereo).
    static constexpr std::int64_t kMaxSoundSamples = 48000LL * 2 * 600;

    // Null, with the reason in *error when given, when the bytes are no playable movie.
    static std::unique_ptr<FfmpegMovieDecoder> Open(std::unique_ptr<MovieSource> source, Clock& clock,
                                                    std::string* error = nullptr);
    ~FfmpegMovieDecoder() override;
    FfmpegMovieDecoder(const FfmpegMovieDecoder&) = delete;
    FfmpegMovieDecoder& operator=(const FfmpegMovieDecoder&) = delete;

    void GetFrameBuffersInfo(MovieFrameBuffers* buffers) override;
    void Pause(bool pause) override;

    // The sound decoded at open: interleaved 16-bit samples.
    int GetSoundChannels() const;
    int GetSoundRate() const;
    std::size_t GetSoundSampleCount() const;
    // The sound plays (started and not paused) through the sound system.
    bool IsSoundPlaying() const;

    // The factory the movie player uses by default.
    static std::unique_ptr<MovieDecoder> Create(std::unique_ptr<MovieSource> source, const String& name, Clock& clock);

protected:
    DecodeResult DecodeFrame(std::int32_t frame, int slot) override;
    bool Rewind() override;
    void OnVolume() override;

private:
    struct State;
    FfmpegMovieDecoder(std::unique_ptr<State> state, Clock& clock, double framesPerSecond);

    std::unique_ptr<State> mpState;
};
