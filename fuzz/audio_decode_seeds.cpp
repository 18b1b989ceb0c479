// Writes the seed corpus of the audio_decode fuzz target: short sounds in every format the
// decoders read (WAV of 8, 16 and float samples, AIFF, FLAC, Ogg Vorbis, MP3, MIDI bare and in a
// RIFF wrapper, a tracker module), a WAV cut inside its header and one cut inside its data, and
// a MIDI file cut inside its track. Usage: audio_decode_seeds <folder> (fuzz/corpus/audio_decode/)
#include "seed_files.h"
#include "testsupport/AudioTestFiles.h"
#include "testsupport/MusicTestFiles.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::vector<int16_t> mono;
    for (int i = 0; i < 2000; ++i)
        mono.push_back(static_cast<int16_t>(9000.0 * std::sin(i * 0.06)));
    std::vector<int16_t> stereo;
    for (int16_t sample : mono) {
        stereo.push_back(sample);
        stereo.push_back(static_cast<int16_t>(-sample));
    }
    struct Seed {
        const char* name;
        int format;
        int channels;
    };
    const Seed seeds[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},         {"pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},          {"door.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2},
        {"rain.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1},        {"wind.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1},
        {"bird.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1},
    };
    int failures = 0;
    for (const Seed& seed : seeds) {
        const std::vector<uint8_t> bytes =
            AudioTestFiles::Encode(seed.format, seed.channels, 22050, seed.channels == 1 ? mono : stereo);
        if (bytes.empty() || !WriteSeed(argv[1], seed.name, std::string(bytes.begin(), bytes.end()))) {
            std::fprintf(stderr, "cannot write %s\n", seed.name);
            ++failures;
            continue;
        }
        if (std::string(seed.name) == "pcm16.wav") {
            failures += !WriteSeed(argv[1], "cut-header.wav", std::string(bytes.begin(), bytes.begin() + 20));
            failures += !WriteSeed(argv[1], "cut-data.wav", std::string(bytes.begin(), bytes.begin() + 300));
        }
    }
    const std::vector<uint8_t> note = MusicTestFiles::MidiNote(96, 48, 96, {MusicTestFiles::Tempo(24, 400000)});
    const std::vector<uint8_t> rmid = MusicTestFiles::RiffMidi(note);
    const std::vector<uint8_t> module = MusicTestFiles::TrackerModule(4);
    failures += !WriteSeed(argv[1], "note.mid", std::string(note.begin(), note.end()));
    failures += !WriteSeed(argv[1], "cut.mid", std::string(note.begin(), note.end() - 5));
    failures += !WriteSeed(argv[1], "note.rmi", std::string(rmid.begin(), rmid.end()));
    failures += !WriteSeed(argv[1], "tune.mod", std::string(module.begin(), module.end()));
    return failures == 0 ? 0 : 1;
}
