#pragma once

#include <cstddef>

// Large regions straight from the system, for the engine's own arenas. A region starts on a
// large-page boundary and the kernel is asked to back it with large pages where it can: a big
// world's records then need few address-translation entries, and each miss of them costs a walk
// of the page tables (two levels of them on a virtual machine). Safe from any thread.
namespace PageMemory {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} * 1024 * 1024;

// bytes rounded up to whole large pages.
std::size_t RoundToLargePages(std::size_t bytes);
// Zero-filled, readable and writable, on a kLargePageBytes boundary; null on failure (0 bytes
// too). The memory is committed as it is first touched.
void* MapRegion(std::size_t bytes);
// A region from MapRegion with the bytes it was mapped with; null is ignored.
void UnmapRegion(void* region, std::size_t bytes);

} // namespace PageMemory
