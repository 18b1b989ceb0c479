#pragma once

#include <cstdint>

// Suspends the calling thread for at least the given milliseconds; 0 gives up the rest of the
// thread's time slice.
void SleepMilliseconds(uint32_t milliseconds);
