#pragma once

#include <cstdint>

// The sound library's shared vocabulary: result codes, mode bits, callback shapes and the
// records passed to it. The numbers that callers store or compare (results 22, 23 and 36, the
// mode bits, the callback types) are the ones the engine was written against.
namespace Audio {

enum Result : int {
    eOk = 0,
    eErrFileEof = 22,       // a read callback got fewer bytes than asked: the data ends there
    eErrFileNotFound = 23,  // an open callback found no file
    eErrInvalidHandle = 36, // the channel (or object) no longer exists
    // Ours: the engine only ever tests these for "not eOk".
    eErrUnsupported = 101,   // no decoder here reads the data (MIDI banks, tracker modules, ...)
    eErrBadData = 102,       // a decoder refused the data, or it holds no samples
    eErrMemory = 103,        // the memory callbacks refused a block
    eErrInvalidParam = 104,  // a null or out-of-range argument
    eErrUninitialized = 105, // the system is not initialised (or is initialised twice)
    eErrChannelAlloc = 106,  // every channel, virtual ones included, is taken
    eErrFileBad = 107,       // an open, read or seek callback failed otherwise
    eErrOutputInit = 108,    // the output asked for (an audio device) did not open
};

// Mode bits of createSound / createStream and Sound::setMode.
enum Mode : uint32_t {
    eModeLoopOff = 0x1,
    eModeLoopNormal = 0x2,
    eModeSoftware = 0x40,
    eModeCreateStream = 0x80,
    eModeOpenRaw = 0x1000, // the data is headerless samples described by the create-info record
    eModeLowMem = 0x8000000,
};

// Sample formats of a create-info record (raw data only).
enum SoundFormat : int {
    eFormatNone = 0,
    eFormatPcm8 = 1,
    eFormatPcm16 = 2,
};

// Suggested types of a create-info record: a hint only, the decoders look at the data.
enum SoundType : int {
    eSoundTypeUnknown = 0,
    eSoundTypeOggVorbis = 14,
};

enum TimeUnit : uint32_t {
    eTimeUnitMs = 1,
    eTimeUnitPcm = 2, // sample frames
};

// Channel callback types and the datum of a channel becoming virtual.
enum ChannelCallbackType : int {
    eChannelCallbackEnd = 0,
    eChannelCallbackVirtualVoice = 1,
};
constexpr intptr_t kVirtualVoiceBecameVirtual = 1;
constexpr intptr_t kVirtualVoiceBecameReal = 0;

// System callback types.
enum SystemCallbackType : int {
    eSystemCallbackMemoryAllocationFailed = 1,
};

// Capability bits of getDriverCaps.
enum DriverCaps : uint32_t {
    eCapsHardwareEmulated = 0x2,
};

// Where the mix goes. Auto takes the device (SDL audio) when one opens, else the null output.
enum OutputType : int {
    eOutputAuto = 0,
    eOutputNull = 1,
    eOutputSdl = 2,
};

// File callbacks. A handle is whatever open gives back; positions count from the start of
// the file. Each answers eOk, eErrFileEof (read: fewer bytes than asked), eErrFileNotFound
// (open) or another failure.
using FileOpenCallback = Result (*)(const char* name, uint32_t* fileSize, void** handle);
using FileCloseCallback = Result (*)(void* handle);
using FileReadCallback = Result (*)(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead);
using FileSeekCallback = Result (*)(void* handle, uint32_t position);

// Memory callbacks: every block of sample data goes through them.
using MemoryAllocCallback = void* (*)(uint32_t size);
using MemoryReallocCallback = void* (*)(void* block, uint32_t size);
using MemoryFreeCallback = void (*)(void* block);

class Channel;
class System;
using ChannelCallback = Result (*)(Channel channel, ChannelCallbackType type, intptr_t data1, intptr_t data2);
using SystemCallback = Result (*)(System* system, SystemCallbackType type, intptr_t data1, intptr_t data2);

// Extra information for createSound. Zero means "not given" throughout.
struct CreateSoundExInfo {
    int cbsize = 0;           // size the caller believes the record has; not checked
    uint32_t length = 0;      // bytes of data to use after fileOffset (0: to the end)
    uint32_t fileOffset = 0;  // where the sound's data starts in the file
    int numChannels = 0;      // raw data: interleaved channels
    int defaultFrequency = 0; // raw data: samples per second; any sound: overrides its rate
    SoundFormat format = eFormatNone;
    SoundType suggestedSoundType = eSoundTypeUnknown;
    // A sample bank for MIDI data: not read; MIDI sounds use the system's General MIDI font.
    const char* dlsName = nullptr;
    // Per-sound file callbacks; when all four are set they replace the system's.
    FileOpenCallback useropen = nullptr;
    FileCloseCallback userclose = nullptr;
    FileReadCallback userread = nullptr;
    FileSeekCallback userseek = nullptr;
};

// Global reverb environment (levels in millibels, times in seconds, diffusion and density in
// percent); AudioReverb.h says what the mix makes of each member.
struct ReverbProperties {
    int environment = 0;
    int room = 0;
    int roomHF = 0;
    int roomLF = 0;
    float decayTime = 0.0f;
    float decayHFRatio = 0.0f;
    int reflections = 0;
    float reflectionsDelay = 0.0f;
    int reverb = 0;
    float reverbDelay = 0.0f;
    float diffusion = 0.0f;
    float density = 0.0f;
    uint32_t flags = 0;
};

// A channel's levels in millibels: direct scales what it adds to the mix itself, room what it
// sends into the reverb (-10000: nothing).
struct ChannelReverbProperties {
    int direct = 0;
    int room = 0;
    uint32_t flags = 0;
    void* connectionPoint = nullptr;
};

} // namespace Audio
