#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// MIDI sounds: a Standard MIDI File (or one in a RIFF "RMID" wrapper) is checked and measured
// here, then rendered by FluidSynth with a General MIDI sound font found on the system
// (AudioDecoder's MIDI back end).
namespace Audio {

struct MidiFileInfo {
    int format = 0;       // 0, 1 or 2; the tracks of every format play together, as the player does
    int tracks = 0;       // track chunks read
    int division = 0;     // ticks per quarter note
    uint64_t endTick = 0; // where the longest track ends
    double seconds = 0.0; // endTick through the tempo changes (120 beats a minute until the first)
    size_t smfOffset = 0; // where the MIDI file starts (past a RIFF wrapper)
    size_t smfSize = 0;
};

// Reads the file's header and every event of every track chunk without trusting a length:
// false, with the reason, for anything a player could misread (a chunk or event running past
// its end, data bytes without a status, SMPTE time, fewer tracks than the header names).
bool ScanMidiFile(const uint8_t* data, size_t size, MidiFileInfo* info, std::string* reason);

} // namespace Audio
