#pragma once

#include "platform/AudioTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Decoding for the sound library: WAV, AIFF, FLAC, Ogg Vorbis and MP3 (whatever the system's
// libsndfile reads), headerless 8- or 16-bit samples described by a create-info record, MIDI
// files (FluidSynth with a General MIDI sound font) and tracker modules (libopenmpt). The kind
// is told by the data, never by the name. All bytes come through file callbacks, so sounds are
// found wherever the caller's file system finds them. Each library is loaded by the first
// decoder that needs it; without it that kind fails to open with one debug line. One decoder
// is used by one thread at a time (its owner's lock).
namespace Audio {

struct AudioDecoderFile;
class AudioDecoderBackend;

struct FileFunctions {
    FileOpenCallback open = nullptr;
    FileCloseCallback close = nullptr;
    FileReadCallback read = nullptr;
    FileSeekCallback seek = nullptr;

    bool IsComplete() const { return open && close && read && seek; }
    // Files on disk, by the name as given.
    static FileFunctions Disk();
};

class AudioDecoder {
public:
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;
    ~AudioDecoder();

    // Opens name through files (the record's own callbacks when it sets all four), starting at
    // the record's file offset. Raw data (eModeOpenRaw) needs the record's channels, frequency
    // and a PCM format. A failure answers its result with *decoder null; formats no decoder
    // reads, and data a decoder refuses, also write one debug line naming the file. MIDI and
    // modules are rendered as 16-bit stereo at 44100 Hz, a MIDI file as long as its events last.
    static Result Open(const char* name, uint32_t mode, const CreateSoundExInfo* info, const FileFunctions& files,
                       std::unique_ptr<AudioDecoder>* decoder);

    int GetChannels() const { return mChannels; }
    int GetFrequency() const { return mFrequency; }
    // Frames the header promises; the data may end sooner (see Read).
    uint64_t GetFrames() const { return mFrames; }
    const std::string& GetName() const { return mName; }

    // Reads up to frames interleaved 16-bit frames into out (frames x channels values) and
    // answers how many it read: fewer means the data ended (a read callback's eErrFileEof or
    // the decoder's end) or failed (GetError not eOk).
    uint32_t Read(int16_t* out, uint32_t frames);
    // Moves to a frame from the start; false when the decoder cannot.
    bool Seek(uint64_t frame);
    // eOk, or the first failure a callback or the decoder reported (a short read is no failure).
    Result GetError() const { return mError; }

    // Where MIDI sounds look for their General MIDI sound font, the first existing file
    // winning; empty restores Debian's places. Any thread; read by the next MIDI open.
    static void SetSoundFontSearchPaths(std::vector<std::string> paths);

private:
    AudioDecoder() = default;

    std::string mName;
    std::unique_ptr<AudioDecoderFile> mpFile;
    std::unique_ptr<AudioDecoderBackend> mpBackend;
    int mChannels = 0;
    int mFrequency = 0;
    uint64_t mFrames = 0;
    Result mError = eOk;
};

} // namespace Audio
