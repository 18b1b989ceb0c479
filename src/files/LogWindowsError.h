#pragma once

#include <cstdint>

// Writes "WINDOWS ERROR: (code) text" for the calling thread's last failed platform call, as
// one console line at level 0 with no channel.
void LogWindowsError();
// The same for a code the caller kept.
void LogWindowsError(uint32_t code);
