#pragma once

#include "media/MovieDecoder.h"

#include <cstdint>

// A decoder that makes its frames up: frame k has every Y byte k (mod 256), cR kCr, cB kCb and
// A kAlpha, so a test can tell which frame a texture holds. It paces itself like a real one
// and can be told to meet a damaged frame. Its working row comes from MovieMemory.
class SyntheticMovieDecoder final : public PacedMovieDecoder {
public:
    static constexpr std::uint8_t kCr = 0x80;
    static constexpr std::uint8_t kCb = 0x40;
    static constexpr std::uint8_t kAlpha = 0xFF;

    struct Spec {
        std::int32_t mFrameCount = 3;
        std::int32_t mWidth = 8;
        std::int32_t mHeight = 4;
        double mFramesPerSecond = 10.0;
        bool mbAlpha = false;
        // The frame whose reading fails (0: none).
        std::int32_t mDamagedFrame = 0;
    };

    SyntheticMovieDecoder(const Spec& spec, Clock& clock);
    ~SyntheticMovieDecoder() override;
    SyntheticMovieDecoder(const SyntheticMovieDecoder&) = delete;
    SyntheticMovieDecoder& operator=(const SyntheticMovieDecoder&) = delete;

    void GetFrameBuffersInfo(MovieFrameBuffers* buffers) override;

protected:
    DecodeResult DecodeFrame(std::int32_t frame, int slot) override;
    bool Rewind() override { return true; }

private:
    Spec mSpec;
    std::uint8_t* mpRow = nullptr;
};
