#pragma once

#include <cstdint>

// The process's one pseudo-random generator for behaviour that hangs on a C runtime's rand():
// the same linear congruential sequence and range (0..kMax) on every platform, so a seed gives
// the same choices everywhere. glibc's rand() is never used. Thread-safe: each draw is one
// atomic step of the shared state.
namespace EngineRandom {

inline constexpr int kMax = 32767;

// The next number, 0 to kMax.
int Next();
// Restarts the sequence (the state at start is 1, as the C runtime's).
void Seed(std::uint32_t seed);

} // namespace EngineRandom
