#pragma once

#include "platform/AudioTypes.h"

#include <cstdint>

// The sound library's memory: every block of sample data and stream buffer comes from the
// installed callbacks (the engine's budgeted pool), else from the C heap. Safe from any thread.
namespace Audio {

// Installs the callbacks; all three or none (none restores the C heap). Refused with
// eErrUninitialized while blocks taken from the previous callbacks are still out.
Result Memory_Initialize(MemoryAllocCallback alloc, MemoryReallocCallback realloc, MemoryFreeCallback free);

// Bytes the library holds now and the most it has held since the process started.
// blocking is accepted for the callers' sake: the figures are always current.
Result Memory_GetStats(int* currentAllocated, int* maxAllocated, bool blocking);

namespace AudioMemory {
// A block of size bytes, or null when the callbacks refuse it.
void* Alloc(uint32_t size);
// Null (and nothing freed) for a null block.
void Free(void* block);
} // namespace AudioMemory

} // namespace Audio
