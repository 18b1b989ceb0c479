#include "platform/MidiDecoder.h"

#include "testsupport/MusicTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Audio;
using MusicTestFiles::MidiEvent;

namespace {

std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> joined;
    for (const std::vector<uint8_t>& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// A track chunk holding exactly body, whatever it says.
std::vector<uint8_t> RawTrack(std::vector<uint8_t> body) {
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    MusicTestFiles::PutBig32(chunk, static_cast<uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

// The length of a file is where its longest track ends, through every tempo change of any
// track (120 beats a minute before the first).
TEST(MidiFile, LengthFollowsTheLongestTrackThroughEveryTempoChange) {
    using MusicTestFiles::MidiHeader;
    using MusicTestFiles::MidiTrack;
    using MusicTestFiles::Tempo;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t endTick;
        double seconds;
    };
    const std::vector<uint8_t> note = MusicTestFiles::MidiNote(96, 96, 192);
    const Case cases[] = {
        {"a note at the default tempo", note, 192, 1.0},
        {"twice as slow from the middle", MusicTestFiles::MidiNote(96, 96, 192, {Tempo(96, 1000000)}), 192, 1.5},
        {"twice as fast from the start", MusicTestFiles::MidiNote(96, 96, 192, {Tempo(0, 250000)}), 192, 0.5},
        {"480 ticks a beat", MusicTestFiles::MidiNote(480, 96, 480), 480, 0.5},
        {"format 1: a tempo track and a longer note track",
         Join({MidiHeader(1, 2, 96), MidiTrack({Tempo(0, 1000000)}, 0), MidiTrack({{0, {0x90, 60, 90}}}, 384)}), 384,
         4.0},
        {"running status and a system-exclusive message",
         Join({MidiHeader(0, 1, 96), RawTrack({0x00, 0x90, 60,   90,   0x60, 62, 90,   0x00, 0xF0, 0x03,
                                               0x7E, 0x09, 0xF7, 0x60, 60,   0,  0x00, 0xFF, 0x2F, 0x00})}),
         192, 1.0},
        {"a chunk of another kind is skipped",
         Join({MidiHeader(0, 1, 96),
               {'X', 'T', 'R', 'A', 0, 0, 0, 2, 1, 2},
               std::vector<uint8_t>(note.begin() + 14, note.end())}),
         192, 1.0},
        {"a RIFF wrapper", MusicTestFiles::RiffMidi(note), 192, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidiFileInfo info;
        std::string reason;
        ASSERT_TRUE(ScanMidiFile(c.file.data(), c.file.size(), &info, &reason)) << reason;
        EXPECT_EQ(info.endTick, c.endTick);
        EXPECT_NEAR(info.seconds, c.seconds, 1e-9);
    }
    MidiFileInfo wrapped;
    std::string reason;
    const std::vector<uint8_t> riff = MusicTestFiles::RiffMidi(note);
    ASSERT_TRUE(ScanMidiFile(riff.data(), riff.size(), &wrapped, &reason));
    EXPECT_EQ(wrapped.smfOffset, 20u);
    EXPECT_EQ(wrapped.smfSize, note.size());
}

// Anything a player could misread is refused with its reason, before a player sees it.
TEST(MidiFile, DamagedFilesAreRefusedWithTheReason) {
    using MusicTestFiles::MidiHeader;
    const std::vector<uint8_t> note = MusicTestFiles::MidiNote(96, 96, 192);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    };
    std::vector<uint8_t> bigHeader = note;
    bigHeader[7] = 0xF0; // a header chunk longer than the file
    const Case cases[] = {
        {"empty", {}, "no MIDI file header"},
        {"a WAV file", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, "no MIDI file header"},
        {"a header chunk past the end", bigHeader, "a header chunk of 240 bytes"},
        {"the track cut short", std::vector<uint8_t>(note.begin(), note.end() - 3),
         "track 1 runs past the end of the file"},
        {"SMPTE time", Join({MidiHeader(0, 1, 0xE728), std::vector<uint8_t>(note.begin() + 14, note.end())}),
         "SMPTE time, which the player does not read"},
        {"no ticks a beat", Join({MidiHeader(0, 1, 0), std::vector<uint8_t>(note.begin() + 14, note.end())}),
         "a division of 0 ticks"},
        {"format 3", Join({MidiHeader(3, 1, 96), std::vector<uint8_t>(note.begin() + 14, note.end())}), "format 3"},
        {"fewer tracks than named", Join({MidiHeader(1, 2, 96), std::vector<uint8_t>(note.begin() + 14, note.end())}),
         "the header names 2 tracks, the file holds 1"},
        {"data bytes first", Join({MidiHeader(0, 1, 96), RawTrack({0x00, 60, 90})}),
         "track 1: data bytes without a status"},
        {"a note cut inside its chunk", Join({MidiHeader(0, 1, 96), RawTrack({0x00, 0x90, 60})}),
         "track 1: a channel message runs past the track's end"},
        {"a meta event longer than its chunk", Join({MidiHeader(0, 1, 96), RawTrack({0x00, 0xFF, 0x01, 0x40, 'a'})}),
         "track 1: a meta event runs past the track's end"},
        {"a delta time of five bytes", Join({MidiHeader(0, 1, 96), RawTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF})}),
         "track 1: a bad delta time"},
        {"a system message files do not hold", Join({MidiHeader(0, 1, 96), RawTrack({0x00, 0xF8})}),
         "track 1: a system message that files do not hold"},
        {"a RIFF wrapper without data",
         {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'},
         "a RIFF MIDI file without a whole \"data\" chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidiFileInfo info;
        std::string reason;
        EXPECT_FALSE(ScanMidiFile(c.file.data(), c.file.size(), &info, &reason));
        EXPECT_EQ(reason, c.reason);
    }
}

} // namespace
