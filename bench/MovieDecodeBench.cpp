// Movie decoding: frames per second of the FFmpeg movie decoder (open once, then wait, decode,
// advance over a looping 30-frame MPEG-4 movie into two slots of plane buffers) against a bare
// libavcodec loop that decodes the same packets and converts them with libswscale into one
// buffer set: the ratio is the cost of the decoder's pacing, slots and plane copies. Sizes 160 x
// 90 and 640 x 360 show how it scales with the picture.
#include "media/FfmpegMovieDecoder.h"
#include "platform/ManualClock.h"

#include "BenchRatio.h"
#include "testsupport/MovieTestFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 30;

const std::string& Movie(int width) {
    static std::string movies[2];
    std::string& movie = movies[width > 160 ? 1 : 0];
    if (movie.empty()) {
        MovieTestFiles::Spec spec;
        spec.mpContainer = "avi";
        spec.mpCodec = "mpeg4";
        spec.mWidth = width;
        spec.mHeight = width * 9 / 16;
        spec.mFramesPerSecond = 30;
        spec.mFrames.clear();
        for (int i = 0; i < kFrames; ++i)
            spec.mFrames.push_back(MovieTestFiles::Colour{static_cast<std::uint8_t>(16 + i * 7),
                                                          static_cast<std::uint8_t>(128 + i), 128, 255});
        movie = MovieTestFiles::Encode(spec);
    }
    return movie;
}

void BM_MovieFrames_Decoder(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    ManualClock clock;
    auto decoder = FfmpegMovieDecoder::Open(std::make_unique<MemoryMovieSource>(Movie(width)), clock);
    if (!decoder) {
        state.SkipWithError("the movie did not open");
        return;
    }
    MovieFrameBuffers buffers;
    decoder->GetFrameBuffersInfo(&buffers);
    MovieTestFiles::OwnedPlanes planes;
    planes.Allocate(buffers);
    decoder->RegisterFrameBuffers(&buffers);
    decoder->SetLooping(true);
    decoder->Pause(false);
    for (auto _ : state) {
        clock.Advance(34); // one frame of 30 per second is always due
        if (!decoder->Wait())
            decoder->DoFrame();
        decoder->NextFrame();
        benchmark::DoNotOptimize(buffers.mCurrentSlot);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MovieFrames_Libavcodec(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const std::string& bytes = Movie(width);
    // The packets, demuxed once; the loop decodes them over and over.
    struct Input {
        const std::string* mpBytes;
        std::size_t mPosition = 0;
    } input{&bytes};
    auto* ioBuffer = static_cast<std::uint8_t*>(av_malloc(32768));
    AVIOContext* io = avio_alloc_context(
        ioBuffer, 32768, 0, &input,
        [](void* opaque, std::uint8_t* buffer, int size) {
            auto* in = static_cast<Input*>(opaque);
            const std::size_t n =
                std::min<std::size_t>(static_cast<std::size_t>(size), in->mpBytes->size() - in->mPosition);
            std::memcpy(buffer, in->mpBytes->data() + in->mPosition, n);
            in->mPosition += n;
            return n == 0 ? AVERROR_EOF : static_cast<int>(n);
        },
        nullptr, nullptr);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    std::vector<AVPacket*> packets;
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) >= 0 &&
        avformat_find_stream_info(format, nullptr) >= 0) {
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream)
                packets.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    if (packets.empty() || context == nullptr) {
        state.SkipWithError("the movie did not open");
    } else {
        AVFrame* frame = av_frame_alloc();
        AVFrame* picture = av_frame_alloc();
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = context->width;
        picture->height = context->height;
        av_frame_get_buffer(picture, 0);
        SwsContext* scale = nullptr;
        std::size_t next = 0;
        for (auto _ : state) {
            for (;;) {
                if (avcodec_receive_frame(context, frame) == 0)
                    break;
                if (next == packets.size()) {
                    avcodec_flush_buffers(context);
                    next = 0;
                }
                avcodec_send_packet(context, packets[next++]);
            }
            scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                         frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                         nullptr, nullptr);
            sws_scale(scale, frame->data, frame->linesize, 0, frame->height, picture->data, picture->linesize);
            av_frame_unref(frame);
            benchmark::DoNotOptimize(picture->data[0]);
        }
        state.SetItemsProcessed(state.iterations());
        sws_freeContext(scale);
        av_frame_free(&picture);
        av_frame_free(&frame);
    }
    for (AVPacket*& packet : packets)
        av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace

BENCHMARK(BM_MovieFrames_Decoder)->Arg(160)->Arg(640);
BENCHMARK(BM_MovieFrames_Libavcodec)->Arg(160)->Arg(640);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_MovieFrames_Decoder/160", "BM_MovieFrames_Libavcodec/160"},
                                 {"BM_MovieFrames_Decoder/640", "BM_MovieFrames_Libavcodec/640"},
                                 {"BM_MovieFrames_Decoder/640", "BM_MovieFrames_Decoder/160"}});
}
