#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small music files written from code: Standard MIDI files and a four-channel tracker module.
namespace MusicTestFiles {

struct MidiEvent {
    uint32_t tick; // absolute, in the file's ticks
    std::vector<uint8_t> bytes;
};

inline void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

inline void PutVariable(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    while (count-- > 0) {
        out.push_back(static_cast<uint8_t>(bytes[count] | (count > 0 ? 0x80 : 0)));
    }
}

// A track chunk of the events in order, each after its delta time; the end-of-track event at
// endTick closes it.
inline std::vector<uint8_t> MidiTrack(const std::vector<MidiEvent>& events, uint32_t endTick) {
    std::vector<uint8_t> body;
    uint32_t tick = 0;
    for (const MidiEvent& event : events) {
        PutVariable(body, event.tick - tick);
        tick = event.tick;
        body.insert(body.end(), event.bytes.begin(), event.bytes.end());
    }
    PutVariable(body, endTick - tick);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    PutBig32(chunk, static_cast<uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

inline std::vector<uint8_t> MidiHeader(uint16_t format, uint16_t tracks, uint16_t division) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            static_cast<uint8_t>(format >> 8),
            static_cast<uint8_t>(format),
            static_cast<uint8_t>(tracks >> 8),
            static_cast<uint8_t>(tracks),
            static_cast<uint8_t>(division >> 8),
            static_cast<uint8_t>(division)};
}

inline MidiEvent Tempo(uint32_t tick, uint32_t microsecondsPerBeat) {
    return {tick,
            {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerBeat >> 16),
             static_cast<uint8_t>(microsecondsPerBeat >> 8), static_cast<uint8_t>(microsecondsPerBeat)}};
}

// One piano note (middle C on channel 1) from tick 0 to noteEnd; the track ends at endTick.
// With division 96 at the default tempo a tick lasts 1/192 s.
inline std::vector<uint8_t> MidiNote(uint16_t division, uint32_t noteEnd, uint32_t endTick,
                                     std::vector<MidiEvent> extra = {}) {
    std::vector<MidiEvent> events = {{0, {0xC0, 0x00}}, {0, {0x90, 60, 100}}};
    events.insert(events.end(), extra.begin(), extra.end());
    events.push_back({noteEnd, {0x80, 60, 0}});
    std::vector<uint8_t> file = MidiHeader(0, 1, division);
    const std::vector<uint8_t> track = MidiTrack(events, endTick);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// The same file inside a RIFF "RMID" wrapper.
inline std::vector<uint8_t> RiffMidi(const std::vector<uint8_t>& smf) {
    auto little32 = [](std::vector<uint8_t>& out, uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    little32(file, static_cast<uint32_t>(4 + 8 + smf.size() + (smf.size() & 1)));
    file.insert(file.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
    little32(file, static_cast<uint32_t>(smf.size()));
    file.insert(file.end(), smf.begin(), smf.end());
    if (smf.size() & 1) {
        file.push_back(0);
    }
    return file;
}

// A four-channel module ("M.K."): one looping square-wave sample played on the first channel
// from the first row of the only pattern, and a pattern break on row rows - 1, so the song
// lasts rows rows at the default speed (6 ticks of 0.02 s): rows x 0.12 s.
inline std::vector<uint8_t> TrackerModule(int rows) {
    std::vector<uint8_t> file(1084, 0);
    const std::string title = "quillfen test";
    std::copy(title.begin(), title.end(), file.begin());
    // Sample 1: 512 bytes (256 words), full volume, looping over all of it.
    uint8_t* sample = file.data() + 20;
    sample[22] = 0x01;
    sample[23] = 0x00; // length in words
    sample[25] = 64;   // volume
    sample[26] = 0;
    sample[27] = 0; // loop start
    sample[28] = 0x01;
    sample[29] = 0x00; // loop length in words
    for (int i = 1; i < 31; ++i) {
        file[20 + 30 * i + 29] = 1; // empty samples loop one word, as trackers write them
    }
    file[950] = 1;   // one position in the song
    file[951] = 127; // restart byte
    file[952] = 0;   // position 0 plays pattern 0
    file[1080] = 'M';
    file[1081] = '.';
    file[1082] = 'K';
    file[1083] = '.';
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    // Row 0, channel 1: sample 1 at period 428 (C-2).
    pattern[0] = 0x00 | (428 >> 8);
    pattern[1] = 428 & 0xFF;
    pattern[2] = 0x10;
    // Row rows - 1, channel 1: pattern break (effect D) to row 0 of the next position: the end.
    const size_t breakRow = static_cast<size_t>(rows - 1) * 16;
    pattern[breakRow + 2] = 0x0D;
    file.insert(file.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 512; ++i) {
        file.push_back(static_cast<uint8_t>((i / 16) % 2 == 0 ? 96 : -96));
    }
    return file;
}

} // namespace MusicTestFiles
