#pragma once

// The engine's one random generator, in the place of the C runtime's rand(): the
// linear congruential generator state = state * 214013 + 2531011 (mod 2^32), each draw
// (state >> 16) & 0x7FFF, the state starting at 1. Scripts and Lua's math.random share it, so a
// seed replays every sequence; glibc's rand() is never used.
//
// C linkage: the Lua build's math library calls it too. Thread-safe: each draw advances the
// state atomically (concurrent draws each get a step of the one sequence).

// The largest draw (the C runtime's RAND_MAX that scripts were written for).
constexpr int kEngineRandMax = 32767;

extern "C" {
// The next draw, 0..kEngineRandMax.
int EngineRand(void);
// Restarts the sequence from the seed; 1 gives the sequence of a process that never seeded.
void EngineSrand(unsigned int seed);
}
