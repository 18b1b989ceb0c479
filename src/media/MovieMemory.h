#pragma once

#include <cstddef>
#include <cstdint>

// The movie decoders' working memory: while a movie is open, a reservation of the main
// thread's temp buffer serves their allocations by bumping, and everything else comes from
// the engine heap. Each allocation and free writes one line to the debug output, saying which
// of the two served it.
//
// Main thread only: the reservation takes no lock, and off the main thread Reserve takes
// nothing (every allocation then comes from the heap).
namespace MovieMemory {

// What stays free in the temp buffer for the rest of the engine while a movie is open.
inline constexpr std::uint32_t kKeepFreeBytes = 65536;
inline constexpr std::uint32_t kAlignment = 32;

struct Reservation {
    std::uint8_t* mpBase = nullptr;
    std::uint32_t mSize = 0;
    std::uint32_t mUsed = 0;
    int mAllocationCount = 0;
    int mUserCount = 0;
};

// One more user of the reservation; the first takes every free byte of the temp buffer but
// kKeepFreeBytes, unless the buffer is locked whole or its mark is not 0. True when the caller
// became a user; only such a caller may call Release.
bool Reserve();
// One user less; the last rewinds the temp buffer's mark to 0 and forgets the reservation.
// Nothing without a reservation.
void Release();
// size rounded up to kAlignment; from the reservation when it has room, else from the heap.
// Null only when the heap gives nothing.
void* Alloc(std::size_t size);
void Free(void* block);

const Reservation& GetReservation();

} // namespace MovieMemory
