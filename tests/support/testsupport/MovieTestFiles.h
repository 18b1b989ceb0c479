#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "media/MovieDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Movies made in memory by FFmpeg's own encoders and muxers, for the movie tests, the movie
// fuzz seeds and the movie benchmark: every frame one flat colour (Y, Cb, Cr and A bytes) that
// a test can look for in the decoded planes, optionally with a 16-bit mono sound track. And
// plane memory for a decoder driven without the movie player.
namespace MovieTestFiles {

// Every plane a decoder's record asks for, exactly its size with the width as pitch (a write
// past a plane is a sanitizer report), pointed at by the record.
class OwnedPlanes {
public:
    void Allocate(MovieFrameBuffers& buffers) {
        for (int slot = 0; slot < buffers.mSlotCount && slot < MovieFrameBuffers::kMaxSlots; ++slot) {
            for (int plane = 0; plane < MovieFrameBuffers::ePlaneCount; ++plane) {
                MovieFrameBuffers::Plane& record = buffers.mSlots[slot][plane];
                if (!record.mbAllocate)
                    continue;
                record.mPitch = buffers.GetPlaneWidth(plane);
                mPlanes[slot][plane].assign(static_cast<std::size_t>(record.mPitch) *
                                                static_cast<std::size_t>(buffers.GetPlaneHeight(plane)),
                                            0);
                record.mpBuffer = mPlanes[slot][plane].data();
            }
        }
    }
    const std::vector<std::uint8_t>& Get(int slot, int plane) const { return mPlanes[slot][plane]; }

private:
    std::vector<std::uint8_t> mPlanes[MovieFrameBuffers::kMaxSlots][MovieFrameBuffers::ePlaneCount];
};

struct Colour {
    std::uint8_t y = 16;
    std::uint8_t cb = 128;
    std::uint8_t cr = 128;
    std::uint8_t a = 255;
};

struct Spec {
    const char* mpContainer = "matroska";
    const char* mpCodec = "ffv1"; // lossless: the colours come back exact
    int mWidth = 16;
    int mHeight = 8;
    int mFramesPerSecond = 10;
    bool mbAlpha = false;
    // One entry per frame.
    std::vector<Colour> mFrames = {Colour{}, Colour{}, Colour{}};
    // Mono samples at mSoundRate; none: no sound track.
    std::vector<std::int16_t> mSound;
    int mSoundRate = 8000;
};

namespace detail {

struct Sink {
    std::string bytes;
    std::int64_t position = 0;
};

inline int Write(void* opaque, std::uint8_t* buffer, int size) {
    auto* sink = static_cast<Sink*>(opaque);
    const auto end = static_cast<std::size_t>(sink->position) + static_cast<std::size_t>(size);
    if (sink->bytes.size() < end)
        sink->bytes.resize(end);
    std::memcpy(sink->bytes.data() + sink->position, buffer, static_cast<std::size_t>(size));
    sink->position = static_cast<std::int64_t>(end);
    return size;
}

inline std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* sink = static_cast<Sink*>(opaque);
    if (whence == AVSEEK_SIZE)
        return static_cast<std::int64_t>(sink->bytes.size());
    whence &= ~AVSEEK_FORCE;
    const std::int64_t base = whence == SEEK_CUR   ? sink->position
                              : whence == SEEK_END ? static_cast<std::int64_t>(sink->bytes.size())
                                                   : 0;
    if (base + offset < 0)
        return -1;
    sink->position = base + offset;
    return sink->position;
}

inline bool Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0)
            return false;
    }
}

} // namespace detail

// The movie's bytes; empty when this FFmpeg cannot make it.
inline std::string Encode(const Spec& spec) {
    detail::Sink sink;
    std::string result;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto* ioBuffer = static_cast<std::uint8_t*>(av_malloc(4096));
    AVIOContext* io = avio_alloc_context(ioBuffer, 4096, 1, &sink, nullptr, &detail::Write, &detail::Seek);
    bool ok = frame != nullptr && packet != nullptr && io != nullptr &&
              avformat_alloc_output_context2(&format, nullptr, spec.mpContainer, nullptr) >= 0;
    const AVCodec* videoCodec = ok ? avcodec_find_encoder_by_name(spec.mpCodec) : nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    if (ok && videoCodec != nullptr) {
        format->pb = io;
        // Bit-exact: no version strings or random identifiers, so the same movie gives the
        // same bytes (the sample game's files are checked against what is written).
        format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
        videoStream = avformat_new_stream(format, nullptr);
        video = avcodec_alloc_context3(videoCodec);
        ok = videoStream != nullptr && video != nullptr;
    } else {
        ok = false;
    }
    if (ok) {
        video->width = spec.mWidth;
        video->height = spec.mHeight;
        video->time_base = AVRational{1, spec.mFramesPerSecond};
        video->framerate = AVRational{spec.mFramesPerSecond, 1};
        video->pix_fmt = spec.mbAlpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
        video->gop_size = 4;
        video->thread_count = 1;
        video->flags |= AV_CODEC_FLAG_BITEXACT;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(video, videoCodec, nullptr) >= 0 &&
             avcodec_parameters_from_context(videoStream->codecpar, video) >= 0;
        if (ok) {
            videoStream->time_base = video->time_base;
            videoStream->avg_frame_rate = video->framerate;
        }
    }
    if (ok && !spec.mSound.empty()) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        audioStream = avformat_new_stream(format, nullptr);
        audio = audioCodec != nullptr ? avcodec_alloc_context3(audioCodec) : nullptr;
        ok = audioStream != nullptr && audio != nullptr;
        if (ok) {
            audio->sample_fmt = AV_SAMPLE_FMT_S16;
            audio->sample_rate = spec.mSoundRate;
            av_channel_layout_default(&audio->ch_layout, 1);
            audio->time_base = AVRational{1, spec.mSoundRate};
            ok = avcodec_open2(audio, audioCodec, nullptr) >= 0 &&
                 avcodec_parameters_from_context(audioStream->codecpar, audio) >= 0;
            if (ok)
                audioStream->time_base = audio->time_base;
        }
    }
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    for (std::size_t i = 0; ok && i < spec.mFrames.size(); ++i) {
        av_frame_unref(frame);
        frame->format = video->pix_fmt;
        frame->width = spec.mWidth;
        frame->height = spec.mHeight;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (!ok)
            break;
        const Colour& colour = spec.mFrames[i];
        const std::uint8_t values[4] = {colour.y, colour.cb, colour.cr, colour.a};
        for (int plane = 0; plane < (spec.mbAlpha ? 4 : 3); ++plane) {
            const bool full = plane == 0 || plane == 3;
            const int rows = full ? spec.mHeight : (spec.mHeight + 1) / 2;
            for (int y = 0; y < rows; ++y)
                std::memset(frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane], values[plane],
                            static_cast<std::size_t>(frame->linesize[plane]));
        }
        frame->pts = static_cast<std::int64_t>(i);
        ok = avcodec_send_frame(video, frame) >= 0 && detail::Drain(video, format, videoStream, packet);
    }
    ok = ok && avcodec_send_frame(video, nullptr) >= 0 && detail::Drain(video, format, videoStream, packet);
    if (ok && audio != nullptr) {
        const int chunk = audio->frame_size > 0 ? audio->frame_size : 1024;
        for (std::size_t at = 0; ok && at < spec.mSound.size(); at += static_cast<std::size_t>(chunk)) {
            const int count = static_cast<int>(std::min<std::size_t>(chunk, spec.mSound.size() - at));
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_S16;
            frame->sample_rate = spec.mSoundRate;
            frame->nb_samples = count;
            av_channel_layout_default(&frame->ch_layout, 1);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (!ok)
                break;
            std::memcpy(frame->data[0], spec.mSound.data() + at, static_cast<std::size_t>(count) * 2);
            frame->pts = static_cast<std::int64_t>(at);
            ok = avcodec_send_frame(audio, frame) >= 0 && detail::Drain(audio, format, audioStream, packet);
        }
        ok = ok && avcodec_send_frame(audio, nullptr) >= 0 && detail::Drain(audio, format, audioStream, packet);
    }
    ok = ok && av_write_trailer(format) >= 0;
    if (io != nullptr)
        avio_flush(io);
    if (ok)
        result = sink.bytes;
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    if (format != nullptr)
        avformat_free_context(format);
    if (io != nullptr) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    } else {
        av_free(ioBuffer);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    return result;
}

} // namespace MovieTestFiles
