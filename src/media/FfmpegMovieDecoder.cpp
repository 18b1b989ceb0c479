#include "media/FfmpegMovieDecoder.h"

#include "core/Console.h"
#include "media/FfmpegLibrary.h"
#include "media/MovieSound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kIoBufferBytes = 32768;
// Bounds on what probing may read, so a hostile file cannot keep the open busy for long.
constexpr std::int64_t kProbeBytes = 1 << 20;
constexpr std::int64_t kAnalyzeMicroseconds = 2 * 1000000;
// Packets read in a row without giving a frame before the stream counts as damaged.
constexpr int kMaxPacketsPerFrame = 4096;

int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
    const int n = static_cast<MovieSource*>(opaque)->Read(buffer, size);
    if (n < 0)
        return AVERROR(EIO);
    return n == 0 ? AVERROR_EOF : n;
}

std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<MovieSource*>(opaque);
    if (whence == AVSEEK_SIZE)
        return source->GetSize();
    return source->Seek(offset, whence & ~AVSEEK_FORCE);
}

// The demuxers that follow references (playlists, concatenations) would open other files or
// addresses named inside the movie: refuse them all.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

} // namespace

struct FfmpegMovieDecoder::State {
    std::unique_ptr<MovieSource> mpSource;
    AVIOContext* mpIo = nullptr;
    AVFormatContext* mpFormat = nullptr;
    AVCodecContext* mpVideo = nullptr;
    SwsContext* mpScale = nullptr;
    AVFrame* mpPicture = nullptr; // the converted picture
    AVPacket* mpPacket = nullptr;
    AVFrame* mpFrame = nullptr;
    int mVideoStream = -1;
    int mAudioStream = -1;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    bool mbAlpha = false;
    bool mbFlushed = false;
    // The demuxer reached the end (rather than failing to read).
    bool mbStreamEnded = false;
    MovieSound mSound;

    ~State() {
        Ffmpeg().sws_freeContext(mpScale);
        Ffmpeg().av_frame_free(&mpPicture);
        Ffmpeg().av_frame_free(&mpFrame);
        Ffmpeg().av_packet_free(&mpPacket);
        Ffmpeg().avcodec_free_context(&mpVideo);
        Ffmpeg().avformat_close_input(&mpFormat);
        if (mpIo != nullptr) {
            Ffmpeg().av_freep(&mpIo->buffer);
            Ffmpeg().avio_context_free(&mpIo);
        }
    }

    // The next decoded picture into mpFrame; false at the end of the stream or on damage.
    bool ReceiveFrame() {
        for (int packets = 0; packets < kMaxPacketsPerFrame; ++packets) {
            const int received = Ffmpeg().avcodec_receive_frame(mpVideo, mpFrame);
            if (received == 0)
                return mpFrame->width == mWidth && mpFrame->height == mHeight;
            if (received != AVERROR(EAGAIN) || mbFlushed)
                return false;
            const int read = Ffmpeg().av_read_frame(mpFormat, mpPacket);
            if (read < 0) {
                mbFlushed = true;
                mbStreamEnded = read == AVERROR_EOF;
                Ffmpeg().avcodec_send_packet(mpVideo, nullptr);
                continue;
            }
            if (mpPacket->stream_index == mVideoStream) {
                const int sent = Ffmpeg().avcodec_send_packet(mpVideo, mpPacket);
                // A packet the codec refuses is skipped; the codec conceals what it can.
                (void)sent;
            }
            Ffmpeg().av_packet_unref(mpPacket);
        }
        return false;
    }
};

std::unique_ptr<FfmpegMovieDecoder> FfmpegMovieDecoder::Open(std::unique_ptr<MovieSource> source, Clock& clock,
                                                             std::string* error) {
    auto fail = [error](const char* reason) {
        if (error != nullptr)
            *error = reason;
        return std::unique_ptr<FfmpegMovieDecoder>();
    };
    if (source == nullptr)
        return fail("no source");
    std::string loadError;
    if (FfmpegLibrary::Load(&loadError) == nullptr) {
        if (error != nullptr)
            *error = "the movie libraries cannot be loaded: " + loadError;
        return std::unique_ptr<FfmpegMovieDecoder>();
    }
    Ffmpeg().av_log_set_level(AV_LOG_QUIET);
    auto state = std::make_unique<State>();
    state->mpSource = std::move(source);
    auto* ioBuffer = static_cast<std::uint8_t*>(Ffmpeg().av_malloc(kIoBufferBytes));
    if (ioBuffer == nullptr)
        return fail("out of memory");
    state->mpIo = Ffmpeg().avio_alloc_context(ioBuffer, kIoBufferBytes, 0, state->mpSource.get(), &ReadPacket, nullptr,
                                              &SeekSource);
    if (state->mpIo == nullptr) {
        Ffmpeg().av_free(ioBuffer);
        return fail("out of memory");
    }
    AVFormatContext* format = Ffmpeg().avformat_alloc_context();
    if (format == nullptr)
        return fail("out of memory");
    format->pb = state->mpIo;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = &RefuseOpen;
    format->probesize = kProbeBytes;
    format->max_analyze_duration = kAnalyzeMicroseconds;
    AVDictionary* options = nullptr;
    Ffmpeg().av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = Ffmpeg().avformat_open_input(&format, nullptr, nullptr, &options);
    Ffmpeg().av_dict_free(&options);
    if (opened < 0)
        return fail("not a movie container"); // avformat_open_input freed the context
    state->mpFormat = format;
    if (Ffmpeg().avformat_find_stream_info(format, nullptr) < 0)
        return fail("no stream information");

    const AVCodec* codec = nullptr;
    state->mVideoStream = Ffmpeg().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (state->mVideoStream < 0 || codec == nullptr)
        return fail("no video stream it can decode");
    AVStream* stream = format->streams[state->mVideoStream];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxSide ||
        parameters->height > kMaxSide)
        return fail("picture size out of range");
    state->mpVideo = Ffmpeg().avcodec_alloc_context3(codec);
    if (state->mpVideo == nullptr || Ffmpeg().avcodec_parameters_to_context(state->mpVideo, parameters) < 0)
        return fail("out of memory");
    // One thread: frames come in order and the decoder starts none of its own.
    state->mpVideo->thread_count = 1;
    state->mpVideo->max_pixels = static_cast<std::int64_t>(kMaxSide) * kMaxSide;
    if (Ffmpeg().avcodec_open2(state->mpVideo, codec, nullptr) < 0)
        return fail("video codec refused the stream");
    state->mWidth = parameters->width;
    state->mHeight = parameters->height;
    const AVPixFmtDescriptor* pixels = Ffmpeg().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters->format));
    state->mbAlpha = pixels != nullptr && (pixels->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    state->mpPacket = Ffmpeg().av_packet_alloc();
    state->mpFrame = Ffmpeg().av_frame_alloc();
    state->mpPicture = Ffmpeg().av_frame_alloc();
    if (state->mpPacket == nullptr || state->mpFrame == nullptr || state->mpPicture == nullptr)
        return fail("out of memory");
    state->mpPicture->format = state->mbAlpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    state->mpPicture->width = state->mWidth;
    state->mpPicture->height = state->mHeight;
    if (Ffmpeg().av_frame_get_buffer(state->mpPicture, 0) < 0)
        return fail("out of memory");

    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    const double framesPerSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    std::int64_t frames = stream->nb_frames;
    if (frames <= 0 && format->duration > 0)
        frames = std::llround(static_cast<double>(format->duration) / AV_TIME_BASE * framesPerSecond);
    // Unknown or absurd counts: the end of the stream says where the movie ends.
    if (frames <= 0 || frames > INT32_MAX)
        frames = INT32_MAX;

    state->mAudioStream = Ffmpeg().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, state->mVideoStream, nullptr, 0);
    if (state->mAudioStream >= 0) {
        // The sound is read in a pass of its own; a movie that cannot go back to its start
        // plays without it.
        state->mSound.DecodeAll(format, state->mAudioStream, kMaxSoundSamples);
        if (Ffmpeg().av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
            Ffmpeg().avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
            return fail("cannot return to the start after reading the sound");
    }

    std::unique_ptr<FfmpegMovieDecoder> decoder(new FfmpegMovieDecoder(std::move(state), clock, framesPerSecond));
    decoder->SetFrameCount(static_cast<std::int32_t>(frames));
    return decoder;
}

std::unique_ptr<MovieDecoder> FfmpegMovieDecoder::Create(std::unique_ptr<MovieSource> source, const String& name,
                                                         Clock& clock) {
    std::string error;
    std::unique_ptr<MovieDecoder> decoder = Open(std::move(source), clock, &error);
    // The player's own line says only that the movie failed; missing libraries are the one
    // reason a player can mend, so it is named.
    if (decoder == nullptr && FfmpegLibrary::Loaded() == nullptr)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Movie \"%s\": %s\n", name.c_str(), error.c_str());
    return decoder;
}

FfmpegMovieDecoder::FfmpegMovieDecoder(std::unique_ptr<State> state, Clock& clock, double framesPerSecond)
    : PacedMovieDecoder(clock, framesPerSecond), mpState(std::move(state)) {}

FfmpegMovieDecoder::~FfmpegMovieDecoder() = default;

void FfmpegMovieDecoder::GetFrameBuffersInfo(MovieFrameBuffers* buffers) {
    *buffers = MovieFrameBuffers();
    buffers->mSlotCount = MovieFrameBuffers::kMaxSlots;
    buffers->mLumaWidth = mpState->mWidth;
    buffers->mLumaHeight = mpState->mHeight;
    buffers->mChromaWidth = (mpState->mWidth + 1) / 2;
    buffers->mChromaHeight = (mpState->mHeight + 1) / 2;
    for (auto& slot : buffers->mSlots) {
        for (int plane = 0; plane < MovieFrameBuffers::ePlaneCount; ++plane)
            slot[plane].mbAllocate = plane != MovieFrameBuffers::ePlaneA || mpState->mbAlpha;
    }
}

void FfmpegMovieDecoder::Pause(bool pause) {
    PacedMovieDecoder::Pause(pause);
    mpState->mSound.Pause(pause);
}

PacedMovieDecoder::DecodeResult FfmpegMovieDecoder::DecodeFrame(std::int32_t, int slot) {
    State& state = *mpState;
    if (!state.ReceiveFrame())
        return state.mbFlushed && state.mbStreamEnded ? eEndOfStream : eDamaged;
    const AVPixelFormat target = state.mbAlpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    state.mpScale = Ffmpeg().sws_getCachedContext(state.mpScale, state.mWidth, state.mHeight,
                                                  static_cast<AVPixelFormat>(state.mpFrame->format), state.mWidth,
                                                  state.mHeight, target, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The conversion writes into a padded frame of its own: it may write past a row's last
    // pixel, which the textures' rows need not leave room for.
    if (state.mpScale == nullptr || state.mpPicture == nullptr) {
        Ffmpeg().av_frame_unref(state.mpFrame);
        return eDamaged;
    }
    const int rows = Ffmpeg().sws_scale(state.mpScale, state.mpFrame->data, state.mpFrame->linesize, 0, state.mHeight,
                                        state.mpPicture->data, state.mpPicture->linesize);
    Ffmpeg().av_frame_unref(state.mpFrame);
    if (rows != state.mHeight)
        return eDamaged;

    const MovieFrameBuffers& buffers = *GetBuffers();
    // FFmpeg's planar order is Y, Cb, Cr, A.
    constexpr int kSourcePlane[MovieFrameBuffers::ePlaneCount] = {0, 2, 1, 3};
    for (int plane = 0; plane < MovieFrameBuffers::ePlaneCount; ++plane) {
        const MovieFrameBuffers::Plane& out = buffers.mSlots[slot][plane];
        if (out.mpBuffer == nullptr || (plane == MovieFrameBuffers::ePlaneA && !state.mbAlpha))
            continue;
        const std::int32_t width = buffers.GetPlaneWidth(plane);
        const std::int32_t height = buffers.GetPlaneHeight(plane);
        if (out.mPitch < width)
            return eDamaged;
        const std::uint8_t* in = state.mpPicture->data[kSourcePlane[plane]];
        const int inPitch = state.mpPicture->linesize[kSourcePlane[plane]];
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(out.mpBuffer + static_cast<std::ptrdiff_t>(y) * out.mPitch,
                        in + static_cast<std::ptrdiff_t>(y) * inPitch, static_cast<std::size_t>(width));
    }
    return eDecoded;
}

bool FfmpegMovieDecoder::Rewind() {
    State& state = *mpState;
    if (Ffmpeg().av_seek_frame(state.mpFormat, state.mVideoStream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        Ffmpeg().avformat_seek_file(state.mpFormat, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    Ffmpeg().avcodec_flush_buffers(state.mpVideo);
    state.mbFlushed = false;
    state.mbStreamEnded = false;
    state.mSound.Restart(IsPaused());
    return true;
}

void FfmpegMovieDecoder::OnVolume() {
    mpState->mSound.SetVolume(GetVolume());
}

int FfmpegMovieDecoder::GetSoundChannels() const {
    return mpState->mSound.GetChannels();
}

int FfmpegMovieDecoder::GetSoundRate() const {
    return mpState->mSound.GetRate();
}

std::size_t FfmpegMovieDecoder::GetSoundSampleCount() const {
    return mpState->mSound.GetSamples().size();
}

bool FfmpegMovieDecoder::IsSoundPlaying() const {
    return mpState->mSound.IsPlaying();
}
