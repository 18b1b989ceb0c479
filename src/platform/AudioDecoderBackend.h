#pragma once

#include "platform/AudioDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What AudioDecoder's back ends share (libsndfile for sampled sound, FluidSynth for MIDI,
// libopenmpt for tracker modules): the open file and the interface each back end fills in.
// Only the decoders include this.
namespace Audio {

// The open file as the decoder sees it: positions count from the sound's first byte.
struct AudioDecoderFile {
    FileFunctions files;
    void* handle = nullptr;
    bool open = false;
    uint32_t offset = 0;
    uint32_t length = 0;   // bytes of the sound's data
    uint32_t position = 0; // within the sound's data
    // Where the file really is, so that sequential reads need no seek callback.
    bool physicalKnown = false;
    uint32_t physical = 0;
    bool ended = false; // a read callback answered eErrFileEof
    Result error = eOk;

    AudioDecoderFile() = default;
    AudioDecoderFile(const AudioDecoderFile&) = delete;
    AudioDecoderFile& operator=(const AudioDecoderFile&) = delete;
    ~AudioDecoderFile();

    // Reads up to size bytes at the position and moves it; fewer at the end of the data, none
    // after a failure (error then says which).
    uint32_t Read(void* buffer, uint32_t size);
    // Every byte of the sound's data from its start into bytes; false (with one debug line
    // naming the file) when it is longer than limit or a read fails.
    bool ReadAll(const char* name, uint32_t limit, std::vector<uint8_t>* bytes);
};

// The shape of the samples a back end gives.
struct AudioDecoderFormat {
    int channels = 0;
    int frequency = 0;
    uint64_t frames = 0; // what the data promises; the samples may end sooner
};

class AudioDecoderBackend {
public:
    virtual ~AudioDecoderBackend() = default;
    // Interleaved 16-bit frames into out; fewer than asked when the data ended or failed (a
    // failure goes into the file's error, or error for a back end's own).
    virtual uint32_t Read(int16_t* out, uint32_t frames, Result* error) = 0;
    // Moves to a frame from the start; false when the back end cannot.
    virtual bool Seek(uint64_t frame) = 0;
};

// Frames a sound may have: 2^31 keeps every byte count in 64 bits and every frame index in the
// mixer's fixed point.
constexpr uint64_t kAudioMaxDecoderFrames = 0x80000000ull;
// How much of the data's start the decoders look at to tell the kinds apart.
constexpr size_t kAudioHeadBytes = 4096;
// The rate the synthesisers render at: the mixer's own, so nothing is resampled twice.
constexpr int kAudioSynthFrequency = 44100;

// Standard MIDI files (and RIFF-wrapped ones), played by FluidSynth with a General MIDI sound
// font. head is the start of the data, for the signature.
bool IsMidiData(const uint8_t* head, size_t size);
Result OpenMidiBackend(const char* name, AudioDecoderFile& file, std::unique_ptr<AudioDecoderBackend>* backend,
                       AudioDecoderFormat* format);

// Tracker modules (mod, s3m, xm, it and the rest libopenmpt reads). ProbeModuleData answers
// whether head (the data's first kAudioHeadBytes bytes or all of it, of fileSize bytes) looks
// like one; with false, missing says why when the library cannot be loaded.
bool ProbeModuleData(const uint8_t* head, size_t size, uint64_t fileSize, std::string* missing);
Result OpenModuleBackend(const char* name, AudioDecoderFile& file, std::unique_ptr<AudioDecoderBackend>* backend,
                         AudioDecoderFormat* format);

} // namespace Audio
