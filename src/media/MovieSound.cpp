#include "media/MovieSound.h"

#include "media/FfmpegLibrary.h"
#include "media/SoundSystem.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The raw stream reads the samples through these callbacks; the open hands over the sound
// being created through sOpening (createStream opens on the calling thread).
struct Cursor {
    const std::vector<std::int16_t>* mpSamples = nullptr;
    std::size_t mPosition = 0; // bytes
};

std::mutex sOpenLock;
const std::vector<std::int16_t>* sOpening = nullptr;

Audio::Result OpenSamples(const char*, uint32_t* fileSize, void** handle) {
    if (sOpening == nullptr)
        return Audio::eErrFileNotFound;
    auto* cursor = new Cursor{sOpening, 0};
    *fileSize = static_cast<uint32_t>(sOpening->size() * sizeof(std::int16_t));
    *handle = cursor;
    return Audio::eOk;
}

Audio::Result CloseSamples(void* handle) {
    delete static_cast<Cursor*>(handle);
    return Audio::eOk;
}

Audio::Result ReadSamples(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
    auto* cursor = static_cast<Cursor*>(handle);
    const std::size_t total = cursor->mpSamples->size() * sizeof(std::int16_t);
    const std::size_t n = std::min<std::size_t>(size, total - std::min(total, cursor->mPosition));
    if (n > 0)
        std::memcpy(buffer, reinterpret_cast<const std::uint8_t*>(cursor->mpSamples->data()) + cursor->mPosition, n);
    cursor->mPosition += n;
    *bytesRead = static_cast<uint32_t>(n);
    return n < size ? Audio::eErrFileEof : Audio::eOk;
}

Audio::Result SeekSamples(void* handle, uint32_t position) {
    static_cast<Cursor*>(handle)->mPosition = position;
    return Audio::eOk;
}

// One sample of any FFmpeg sample format as 16 bits.
std::int16_t SampleAt(const AVFrame* frame, AVSampleFormat format, int channel, int index, int channels) {
    const bool planar = Ffmpeg().av_sample_fmt_is_planar(format) != 0;
    const std::uint8_t* base = planar ? frame->extended_data[channel] : frame->extended_data[0];
    const int at = planar ? index : index * channels + channel;
    auto clamp = [](double value) { return static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0)); };
    switch (Ffmpeg().av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return static_cast<std::int16_t>((base[at] - 128) * 256);
    case AV_SAMPLE_FMT_S16: {
        std::int16_t value;
        std::memcpy(&value, base + at * 2, 2);
        return value;
    }
    case AV_SAMPLE_FMT_S32: {
        std::int32_t value;
        std::memcpy(&value, base + at * 4, 4);
        return static_cast<std::int16_t>(value >> 16);
    }
    case AV_SAMPLE_FMT_S64: {
        std::int64_t value;
        std::memcpy(&value, base + at * 8, 8);
        return static_cast<std::int16_t>(value >> 48);
    }
    case AV_SAMPLE_FMT_FLT: {
        float value;
        std::memcpy(&value, base + at * 4, 4);
        return std::isfinite(value) ? clamp(static_cast<double>(value) * 32767.0) : 0;
    }
    case AV_SAMPLE_FMT_DBL: {
        double value;
        std::memcpy(&value, base + at * 8, 8);
        return std::isfinite(value) ? clamp(value * 32767.0) : 0;
    }
    default:
        return 0;
    }
}

} // namespace

MovieSound::~MovieSound() {
    Stop();
}

void MovieSound::DecodeAll(AVFormatContext* format, int streamIndex, std::int64_t maxSamples) {
    const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
    const AVCodec* codec = Ffmpeg().avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr)
        return;
    AVCodecContext* context = Ffmpeg().avcodec_alloc_context3(codec);
    AVPacket* packet = Ffmpeg().av_packet_alloc();
    AVFrame* frame = Ffmpeg().av_frame_alloc();
    bool ready = context != nullptr && packet != nullptr && frame != nullptr &&
                 Ffmpeg().avcodec_parameters_to_context(context, parameters) >= 0;
    if (ready) {
        context->thread_count = 1;
        ready = Ffmpeg().avcodec_open2(context, codec, nullptr) >= 0 && context->ch_layout.nb_channels > 0 &&
                context->sample_rate > 0;
    }
    if (ready) {
        const int sourceChannels = context->ch_layout.nb_channels;
        mChannels = std::min(sourceChannels, 2);
        mRate = context->sample_rate;
        bool flushed = false;
        while (static_cast<std::int64_t>(mSamples.size()) < maxSamples) {
            const int received = Ffmpeg().avcodec_receive_frame(context, frame);
            if (received == 0) {
                const auto sampleFormat = static_cast<AVSampleFormat>(frame->format);
                const int frameChannels = frame->ch_layout.nb_channels;
                if (frameChannels >= mChannels && frame->nb_samples > 0) {
                    for (int i = 0; i < frame->nb_samples; ++i) {
                        for (int c = 0; c < mChannels; ++c)
                            mSamples.push_back(SampleAt(frame, sampleFormat, c, i, frameChannels));
                    }
                }
                Ffmpeg().av_frame_unref(frame);
                continue;
            }
            if (received != AVERROR(EAGAIN) || flushed)
                break;
            if (Ffmpeg().av_read_frame(format, packet) < 0) {
                flushed = true;
                Ffmpeg().avcodec_send_packet(context, nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex)
                Ffmpeg().avcodec_send_packet(context, packet);
            Ffmpeg().av_packet_unref(packet);
        }
        if (static_cast<std::int64_t>(mSamples.size()) > maxSamples)
            mSamples.resize(static_cast<std::size_t>(maxSamples));
        // Whole frames only.
        mSamples.resize(mSamples.size() - mSamples.size() % static_cast<std::size_t>(mChannels));
    }
    Ffmpeg().av_frame_free(&frame);
    Ffmpeg().av_packet_free(&packet);
    Ffmpeg().avcodec_free_context(&context);
    if (mSamples.empty()) {
        mChannels = 0;
        mRate = 0;
    }
}

void MovieSound::Start() {
    Audio::System* system = SoundSystem::GetSystem();
    if (system == nullptr || mSamples.empty() || mpSound != nullptr)
        return;
    Audio::CreateSoundExInfo info;
    info.cbsize = sizeof(info);
    info.numChannels = mChannels;
    info.defaultFrequency = mRate;
    info.format = Audio::eFormatPcm16;
    info.useropen = &OpenSamples;
    info.userclose = &CloseSamples;
    info.userread = &ReadSamples;
    info.userseek = &SeekSamples;
    {
        std::lock_guard<std::mutex> lock(sOpenLock);
        sOpening = &mSamples;
        system->createStream("movie sound", Audio::eModeOpenRaw | Audio::eModeLoopOff | Audio::eModeSoftware, &info,
                             &mpSound);
        sOpening = nullptr;
    }
    if (mpSound == nullptr)
        return;
    if (system->playSound(-1, mpSound, true, &mChannel) != Audio::eOk) {
        Stop();
        return;
    }
    // The volume already holds the sfx factors: the sfx group would apply them twice.
    mChannel.setChannelGroup(SoundSystem::GetMasterGroup());
    mChannel.setVolume(mVolume);
}

void MovieSound::Stop() {
    if (mpSound != nullptr)
        mpSound->release();
    mpSound = nullptr;
    mChannel = Audio::Channel();
}

void MovieSound::Pause(bool pause) {
    if (!pause && mpSound == nullptr)
        Start();
    mChannel.setPaused(pause);
}

void MovieSound::Restart(bool paused) {
    Stop();
    Start();
    mChannel.setPaused(paused);
}

void MovieSound::SetVolume(std::int32_t volume) {
    mVolume = static_cast<float>(volume) / 65536.0f;
    mChannel.setVolume(mVolume);
}

bool MovieSound::IsPlaying() const {
    bool playing = false;
    bool paused = true;
    mChannel.isPlaying(&playing);
    mChannel.getPaused(&paused);
    return playing && !paused;
}
