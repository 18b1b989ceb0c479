#pragma once

#include "core/String.h"
#include "media/SoundData.h"
#include "resources/Handle.h"

#include <cstddef>

// How long a line lasts, the same for the line records of both language systems: the silent
// length of a silent line's stage direction, else its voice's length, else the time its text
// takes to read.

// The "linelength" of the first accepted silent stage direction ("{...}") of text, read by
// LanguageHooks::mpReadSilentDirection (ReadSilentDirection without it); 0 when that direction
// has none, or none that is finite and above 0 ("s inf" would hold a line up for ever).
float ReadSilentLineLength(const String& text, const String& speaker);

// max("Timed Text Min Seconds", "Timed Text Seconds Per Letter" x the text's bytes).
float EstimateReadingSeconds(std::size_t textBytes);

// The length in seconds of the voice when it loads and a sound system knows it
// (LanguageHooks::mpGetVoiceLength); 0 otherwise, and for a length that is not finite or not
// above 0.
float GetVoiceSeconds(const Handle<SoundData>& voice);
