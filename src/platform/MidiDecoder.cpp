#include "platform/MidiDecoder.h"

#include "platform/AudioDecoderBackend.h"
#include "platform/DebugOutput.h"
#include "platform/SharedLibrary.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Audio {

namespace {

// ---- the file's structure -----------------------------------------------------------------

constexpr uint32_t kMidiDefaultTempo = 500000; // microseconds a quarter note: 120 a minute
// MIDI files are small; a larger one is not music but a mistake or an attack.
constexpr uint32_t kMidiMaxFileBytes = 16u << 20;

uint32_t MidiBig32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t MidiLittle32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// A track chunk's bytes with a position: every read says whether the byte was there.
struct MidiTrackReader {
    const uint8_t* mpData;
    size_t mSize;
    size_t mPos = 0;

    bool Byte(uint8_t* out) {
        if (mPos >= mSize) {
            return false;
        }
        *out = mpData[mPos++];
        return true;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    bool Number(uint32_t* out) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t byte = 0;
            if (!Byte(&byte)) {
                return false;
            }
            value = (value << 7) | (byte & 0x7Fu);
            if ((byte & 0x80u) == 0) {
                *out = value;
                return true;
            }
        }
        return false;
    }
    bool Skip(uint32_t bytes) {
        if (bytes > mSize - mPos) {
            return false;
        }
        mPos += bytes;
        return true;
    }
};

// Walks one track's events; its tempo changes go into tempos (tick -> microseconds a beat).
bool ScanMidiTrack(MidiTrackReader track, int index, uint64_t* endTick, std::multimap<uint64_t, uint32_t>* tempos,
                   std::string* reason) {
    uint64_t tick = 0;
    uint8_t running = 0;
    auto fail = [&](const char* what) {
        *reason = "track " + std::to_string(index + 1) + ": " + what;
        return false;
    };
    while (track.mPos < track.mSize) {
        uint32_t delta = 0;
        if (!track.Number(&delta)) {
            return fail("a bad delta time");
        }
        tick += delta;
        uint8_t status = 0;
        if (!track.Byte(&status)) {
            return fail("an event runs past the track's end");
        }
        if (status == 0xFF) {
            uint8_t type = 0;
            uint32_t length = 0;
            if (!track.Byte(&type) || !track.Number(&length) || length > track.mSize - track.mPos) {
                return fail("a meta event runs past the track's end");
            }
            const uint8_t* body = track.mpData + track.mPos;
            track.mPos += length;
            if (type == 0x51 && length == 3) {
                const uint32_t tempo = (uint32_t{body[0]} << 16) | (uint32_t{body[1]} << 8) | uint32_t{body[2]};
                if (tempo > 0) {
                    tempos->emplace(tick, tempo);
                }
            } else if (type == 0x2F) {
                break; // end of track: whatever follows is not played
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!track.Number(&length) || !track.Skip(length)) {
                return fail("a system-exclusive event runs past the track's end");
            }
            continue;
        }
        if (status >= 0xF0) {
            return fail("a system message that files do not hold");
        }
        uint32_t dataBytes = 0;
        if (status & 0x80u) {
            running = status;
            dataBytes = ((status & 0xF0u) == 0xC0u || (status & 0xF0u) == 0xD0u) ? 1 : 2;
        } else {
            if (running == 0) {
                return fail("data bytes without a status");
            }
            // The byte read was the first data byte of the running status's message.
            dataBytes = ((running & 0xF0u) == 0xC0u || (running & 0xF0u) == 0xD0u) ? 0 : 1;
        }
        if (!track.Skip(dataBytes)) {
            return fail("a channel message runs past the track's end");
        }
    }
    *endTick = std::max(*endTick, tick);
    return true;
}

// ---- FluidSynth ---------------------------------------------------------------------------

constexpr const char kFluidLibraryName[] = "libfluidsynth.so.3";

#define QF_FLUID_FUNCTIONS(X)                                                                                          \
    X(new_fluid_settings)                                                                                              \
    X(delete_fluid_settings)                                                                                           \
    X(fluid_settings_setint)                                                                                           \
    X(fluid_settings_setnum)                                                                                           \
    X(fluid_settings_setstr)                                                                                           \
    X(new_fluid_synth)                                                                                                 \
    X(delete_fluid_synth)                                                                                              \
    X(fluid_synth_sfload)                                                                                              \
    X(fluid_synth_write_s16)                                                                                           \
    X(fluid_synth_system_reset)                                                                                        \
    X(fluid_synth_get_internal_bufsize)                                                                                \
    X(new_fluid_player)                                                                                                \
    X(delete_fluid_player)                                                                                             \
    X(fluid_player_add_mem)                                                                                            \
    X(fluid_player_play)                                                                                               \
    X(fluid_player_stop)                                                                                               \
    X(fluid_set_log_function)

struct FluidEntries {
#define QF_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
    QF_FLUID_FUNCTIONS(QF_FLUID_MEMBER)
#undef QF_FLUID_MEMBER
};

void FluidLog(int level, const char* message, void* /*data*/) {
    if (level <= FLUID_ERR) {
        DebugOutput::Printf("FluidSynth: %s\n", message != nullptr ? message : "");
    }
}

// Null, with the reason, when the library or one of its entry points is missing. Any thread;
// kept for the life of the process.
const FluidEntries* LoadFluid(std::string* error) {
    static std::once_flag sOnce;
    static FluidEntries sEntries;
    static bool sbLoaded = false;
    static std::string sError;
    std::call_once(sOnce, [] {
        void* library = OpenSharedLibrary(kFluidLibraryName, sError);
        if (library == nullptr) {
            return;
        }
        bool found = true;
#define QF_FLUID_FIND(name)                                                                                            \
    found = FindSharedLibraryEntry(library, kFluidLibraryName, #name, sEntries.name, sError) && found;
        QF_FLUID_FUNCTIONS(QF_FLUID_FIND)
#undef QF_FLUID_FIND
        if (!found) {
            return;
        }
        // Its errors go where ours go; its warnings and chatter go nowhere.
        sEntries.fluid_set_log_function(FLUID_PANIC, &FluidLog, nullptr);
        sEntries.fluid_set_log_function(FLUID_ERR, &FluidLog, nullptr);
        sEntries.fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        sEntries.fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        sEntries.fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        sbLoaded = true;
    });
    if (!sbLoaded && error != nullptr) {
        *error = sError;
    }
    return sbLoaded ? &sEntries : nullptr;
}

// Where Debian's General MIDI sound fonts land (fluid-soundfont-gm, timgm6mb-soundfont and the
// alternative both register).
const std::vector<std::string>& DefaultSoundFontPaths() {
    static const std::vector<std::string> sPaths = {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/default.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
    };
    return sPaths;
}

struct SoundFontSearch {
    std::mutex mMutex;
    std::vector<std::string> mPaths;
};

SoundFontSearch& SoundFonts() {
    static SoundFontSearch sSearch;
    return sSearch;
}

// The first sound font of the search paths that can be read; empty when none can.
std::string FindSoundFont(std::string* lookedIn) {
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> lock(SoundFonts().mMutex);
        paths = SoundFonts().mPaths.empty() ? DefaultSoundFontPaths() : SoundFonts().mPaths;
    }
    for (const std::string& path : paths) {
        if (::access(path.c_str(), R_OK) == 0) {
            return path;
        }
        if (!lookedIn->empty()) {
            *lookedIn += ", ";
        }
        *lookedIn += path;
    }
    return std::string();
}

// Renders the MIDI file from its start; a seek backwards starts the file again and every seek
// renders up to the frame asked for, so the notes held there sound as they would have.
class MidiBackend final : public AudioDecoderBackend {
public:
    MidiBackend(const FluidEntries& fluid, std::vector<uint8_t> smf, uint64_t frames)
        : mFluid(fluid), mSmf(std::move(smf)), mFrames(frames) {}

    ~MidiBackend() override {
        if (mpPlayer != nullptr) {
            mFluid.fluid_player_stop(mpPlayer);
            mFluid.delete_fluid_player(mpPlayer);
        }
        if (mpSynth != nullptr) {
            mFluid.delete_fluid_synth(mpSynth);
        }
        if (mpSettings != nullptr) {
            mFluid.delete_fluid_settings(mpSettings);
        }
    }

    // False, with the reason, when the synthesiser, the sound font or the player fails.
    bool Start(const std::string& soundFont, std::string* reason) {
        mpSettings = mFluid.new_fluid_settings();
        if (mpSettings == nullptr) {
            *reason = "the synthesiser's settings cannot be made";
            return false;
        }
        mFluid.fluid_settings_setnum(mpSettings, "synth.sample-rate", kAudioSynthFrequency);
        // The player's clock is the samples rendered, not the wall clock: a stream is rendered
        // ahead of time and a seek renders faster than real time.
        mFluid.fluid_settings_setstr(mpSettings, "player.timing-source", "sample");
        // Only the presets the song picks are read from the (large) sound font, and nothing is
        // locked into memory.
        mFluid.fluid_settings_setint(mpSettings, "synth.dynamic-sample-loading", 1);
        mFluid.fluid_settings_setint(mpSettings, "synth.lock-memory", 0);
        // The scene's reverb is the mixer's; the synthesiser adds none of its own.
        mFluid.fluid_settings_setint(mpSettings, "synth.reverb.active", 0);
        mFluid.fluid_settings_setint(mpSettings, "synth.chorus.active", 0);
        mFluid.fluid_settings_setint(mpSettings, "synth.cpu-cores", 1);
        mpSynth = mFluid.new_fluid_synth(mpSettings);
        if (mpSynth == nullptr) {
            *reason = "the synthesiser cannot be made";
            return false;
        }
        if (mFluid.fluid_synth_sfload(mpSynth, soundFont.c_str(), 1) == FLUID_FAILED) {
            *reason = "the sound font " + soundFont + " cannot be loaded";
            return false;
        }
        if (!Restart()) {
            *reason = "the player refused the file";
            return false;
        }
        return true;
    }

    uint32_t Read(int16_t* out, uint32_t frames, Result* error) override {
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(frames, mFrames - mPosition));
        if (count == 0) {
            return 0;
        }
        if (!Render(out, count)) {
            *error = eErrBadData;
            return 0;
        }
        mPosition += count;
        return count;
    }

    bool Seek(uint64_t frame) override {
        if (frame > mFrames) {
            return false;
        }
        if (frame < mPosition && !Restart()) {
            return false;
        }
        int16_t scratch[2 * 1024];
        while (mPosition < frame) {
            const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(1024, frame - mPosition));
            if (!Render(scratch, count)) {
                return false;
            }
            mPosition += count;
        }
        return true;
    }

private:
    bool Render(int16_t* out, uint32_t frames) {
        if (mFluid.fluid_synth_write_s16(mpSynth, static_cast<int>(frames), out, 0, 2, out, 1, 2) != FLUID_OK) {
            return false;
        }
        mRendered += frames;
        return true;
    }

    bool Restart() {
        if (mpPlayer != nullptr) {
            mFluid.fluid_player_stop(mpPlayer);
            mFluid.delete_fluid_player(mpPlayer);
            mpPlayer = nullptr;
        }
        mFluid.fluid_synth_system_reset(mpSynth);
        // The synthesiser renders whole blocks and the player's clock starts with the next one:
        // what is left of the current block goes, so the file starts as it did the first time.
        const uint64_t block = static_cast<uint64_t>(std::max(1, mFluid.fluid_synth_get_internal_bufsize(mpSynth)));
        int16_t scratch[2 * 1024];
        for (uint64_t left = (block - mRendered % block) % block; left > 0;) {
            const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(left, 1024));
            if (!Render(scratch, count)) {
                return false;
            }
            left -= count;
        }
        mPosition = 0;
        mpPlayer = mFluid.new_fluid_player(mpSynth);
        return mpPlayer != nullptr && mFluid.fluid_player_add_mem(mpPlayer, mSmf.data(), mSmf.size()) == FLUID_OK &&
               mFluid.fluid_player_play(mpPlayer) == FLUID_OK;
    }

    const FluidEntries& mFluid;
    std::vector<uint8_t> mSmf;
    uint64_t mFrames;
    uint64_t mPosition = 0;
    uint64_t mRendered = 0; // frames written since the synthesiser was made
    fluid_settings_t* mpSettings = nullptr;
    fluid_synth_t* mpSynth = nullptr;
    fluid_player_t* mpPlayer = nullptr;
};

} // namespace

bool ScanMidiFile(const uint8_t* data, size_t size, MidiFileInfo* info, std::string* reason) {
    *info = MidiFileInfo{};
    size_t offset = 0;
    size_t end = size;
    // RIFF "RMID": the MIDI file is the "data" chunk.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0) {
        size_t at = 12;
        bool found = false;
        while (size - at >= 8) {
            const uint32_t length = MidiLittle32(data + at + 4);
            if (length > size - at - 8) {
                break;
            }
            if (std::memcmp(data + at, "data", 4) == 0) {
                offset = at + 8;
                end = offset + length;
                found = true;
                break;
            }
            at += 8 + length + (length & 1u);
            if (at > size) {
                break;
            }
        }
        if (!found) {
            *reason = "a RIFF MIDI file without a whole \"data\" chunk";
            return false;
        }
    }
    const uint8_t* smf = data + offset;
    const size_t smfSize = end - offset;
    if (smfSize < 14 || std::memcmp(smf, "MThd", 4) != 0) {
        *reason = "no MIDI file header";
        return false;
    }
    const uint32_t headerLength = MidiBig32(smf + 4);
    if (headerLength < 6 || headerLength > smfSize - 8) {
        *reason = "a header chunk of " + std::to_string(headerLength) + " bytes";
        return false;
    }
    const int format = (smf[8] << 8) | smf[9];
    const int declaredTracks = (smf[10] << 8) | smf[11];
    const int division = (smf[12] << 8) | smf[13];
    if (format > 2) {
        *reason = "format " + std::to_string(format);
        return false;
    }
    if (division & 0x8000) {
        *reason = "SMPTE time, which the player does not read";
        return false;
    }
    if (division == 0 || declaredTracks == 0) {
        *reason = division == 0 ? "a division of 0 ticks" : "no tracks";
        return false;
    }

    std::multimap<uint64_t, uint32_t> tempos;
    uint64_t endTick = 0;
    int tracks = 0;
    size_t at = 8 + headerLength;
    while (tracks < declaredTracks && smfSize - at >= 8) {
        const uint32_t length = MidiBig32(smf + at + 4);
        if (length > smfSize - at - 8) {
            *reason = "track " + std::to_string(tracks + 1) + " runs past the end of the file";
            return false;
        }
        if (std::memcmp(smf + at, "MTrk", 4) == 0) {
            if (!ScanMidiTrack(MidiTrackReader{smf + at + 8, length}, tracks, &endTick, &tempos, reason)) {
                return false;
            }
            ++tracks;
        }
        // Chunks of other kinds are skipped, as the format asks.
        at += 8 + length;
    }
    if (tracks < declaredTracks) {
        *reason =
            "the header names " + std::to_string(declaredTracks) + " tracks, the file holds " + std::to_string(tracks);
        return false;
    }

    double seconds = 0.0;
    uint64_t tick = 0;
    uint32_t tempo = kMidiDefaultTempo;
    for (const auto& [when, next] : tempos) {
        if (when >= endTick) {
            break;
        }
        seconds += static_cast<double>(when - tick) * tempo / 1.0e6 / division;
        tick = when;
        tempo = next;
    }
    seconds += static_cast<double>(endTick - tick) * tempo / 1.0e6 / division;

    info->format = format;
    info->tracks = tracks;
    info->division = division;
    info->endTick = endTick;
    info->seconds = seconds;
    info->smfOffset = offset;
    info->smfSize = smfSize;
    return true;
}

bool IsMidiData(const uint8_t* head, size_t size) {
    return (size >= 4 && std::memcmp(head, "MThd", 4) == 0) ||
           (size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0);
}

void AudioDecoder::SetSoundFontSearchPaths(std::vector<std::string> paths) {
    std::lock_guard<std::mutex> lock(SoundFonts().mMutex);
    SoundFonts().mPaths = std::move(paths);
}

Result OpenMidiBackend(const char* name, AudioDecoderFile& file, std::unique_ptr<AudioDecoderBackend>* backend,
                       AudioDecoderFormat* format) {
    std::vector<uint8_t> bytes;
    if (!file.ReadAll(name, kMidiMaxFileBytes, &bytes)) {
        return file.error != eOk ? file.error : eErrBadData;
    }
    MidiFileInfo info;
    std::string reason;
    if (!ScanMidiFile(bytes.data(), bytes.size(), &info, &reason)) {
        DebugOutput::Printf("Audio: cannot decode \"%s\": %s\n", name, reason.c_str());
        return eErrBadData;
    }
    std::string missing;
    const FluidEntries* fluid = LoadFluid(&missing);
    if (fluid == nullptr) {
        DebugOutput::Printf("Audio: cannot play the MIDI sound \"%s\": %s\n", name, missing.c_str());
        return eErrUnsupported;
    }
    std::string lookedIn;
    const std::string soundFont = FindSoundFont(&lookedIn);
    if (soundFont.empty()) {
        DebugOutput::Printf("Audio: cannot play the MIDI sound \"%s\": no General MIDI sound font is installed "
                            "(looked for %s; Debian's fluid-soundfont-gm has one)\n",
                            name, lookedIn.c_str());
        return eErrUnsupported;
    }
    // A file's events may lie years apart; what a sound may hold is the limit, before any cast.
    const auto frames = static_cast<uint64_t>(
        std::min(std::ceil(info.seconds * kAudioSynthFrequency), static_cast<double>(kAudioMaxDecoderFrames)));
    std::vector<uint8_t> smf(bytes.begin() + static_cast<std::ptrdiff_t>(info.smfOffset),
                             bytes.begin() + static_cast<std::ptrdiff_t>(info.smfOffset + info.smfSize));
    auto made = std::make_unique<MidiBackend>(*fluid, std::move(smf), frames);
    if (!made->Start(soundFont, &reason)) {
        DebugOutput::Printf("Audio: cannot play the MIDI sound \"%s\": %s\n", name, reason.c_str());
        return eErrBadData;
    }
    *backend = std::move(made);
    *format = AudioDecoderFormat{2, kAudioSynthFrequency, frames};
    return eOk;
}

} // namespace Audio
