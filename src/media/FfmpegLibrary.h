#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include <string>

// FFmpeg, loaded when the first movie opens instead of when the process starts: a game that
// shows no movie never maps it, nor the well over a hundred libraries its codecs and
// containers pull in, whose loading was most of a headless start's time and memory. The entry
// points are FFmpeg's own, called through this table; X(library, function).
#define QF_FFMPEG_FUNCTIONS(X)                                                                                         \
    X(Util, av_dict_free)                                                                                              \
    X(Util, av_dict_set)                                                                                               \
    X(Util, av_frame_alloc)                                                                                            \
    X(Util, av_frame_free)                                                                                             \
    X(Util, av_frame_get_buffer)                                                                                       \
    X(Util, av_frame_unref)                                                                                            \
    X(Util, av_free)                                                                                                   \
    X(Util, av_freep)                                                                                                  \
    X(Util, av_get_packed_sample_fmt)                                                                                  \
    X(Util, av_log_set_level)                                                                                          \
    X(Util, av_malloc)                                                                                                 \
    X(Util, av_pix_fmt_desc_get)                                                                                       \
    X(Util, av_sample_fmt_is_planar)                                                                                   \
    X(Codec, av_packet_alloc)                                                                                          \
    X(Codec, av_packet_free)                                                                                           \
    X(Codec, av_packet_unref)                                                                                          \
    X(Codec, avcodec_alloc_context3)                                                                                   \
    X(Codec, avcodec_find_decoder)                                                                                     \
    X(Codec, avcodec_flush_buffers)                                                                                    \
    X(Codec, avcodec_free_context)                                                                                     \
    X(Codec, avcodec_open2)                                                                                            \
    X(Codec, avcodec_parameters_to_context)                                                                            \
    X(Codec, avcodec_receive_frame)                                                                                    \
    X(Codec, avcodec_send_packet)                                                                                      \
    X(Format, av_find_best_stream)                                                                                     \
    X(Format, av_read_frame)                                                                                           \
    X(Format, av_seek_frame)                                                                                           \
    X(Format, avformat_alloc_context)                                                                                  \
    X(Format, avformat_close_input)                                                                                    \
    X(Format, avformat_find_stream_info)                                                                               \
    X(Format, avformat_open_input)                                                                                     \
    X(Format, avformat_seek_file)                                                                                      \
    X(Format, avio_alloc_context)                                                                                      \
    X(Format, avio_context_free)                                                                                       \
    X(Scale, sws_freeContext)                                                                                          \
    X(Scale, sws_getCachedContext)                                                                                     \
    X(Scale, sws_scale)

struct FfmpegLibrary {
#define QF_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    QF_FFMPEG_FUNCTIONS(QF_FFMPEG_MEMBER)
#undef QF_FFMPEG_MEMBER

    // Loads the libraries once (the first call; later calls answer what it gave). Null, with the
    // reason in error when given, when one of them or one of its entry points cannot be found.
    // Safe from any thread.
    static const FfmpegLibrary* Load(std::string* error);
    // The loaded libraries; null before a Load that succeeded.
    static const FfmpegLibrary* Loaded();
};

// Only for code that runs once a movie is open, which needs the libraries loaded.
inline const FfmpegLibrary& Ffmpeg() {
    return *FfmpegLibrary::Loaded();
}
