#include "platform/PageMemory.h"

#include <cstdint>
#include <sys/mman.h>

// The leak checker scans only its own heap, stacks and globals for pointers: a region of ours
// holds records that point into the heap, so it is registered as a root while mapped.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QF_PAGE_MEMORY_LSAN 1
#endif
#endif
#if !defined(QF_PAGE_MEMORY_LSAN) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_LEAK__))
#define QF_PAGE_MEMORY_LSAN 1
#endif
#ifdef QF_PAGE_MEMORY_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace PageMemory {

std::size_t RoundToLargePages(std::size_t bytes) {
    return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
}

void* MapRegion(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX / 2)
        return nullptr;
    bytes = RoundToLargePages(bytes);
    // Mapped a large page longer, then trimmed to the boundary at both ends.
    const std::size_t mapped = bytes + kLargePageBytes;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargePageBytes - 1) & ~std::uintptr_t{kLargePageBytes - 1};
    if (aligned != start)
        munmap(raw, aligned - start);
    if (const std::uintptr_t tail = start + mapped - (aligned + bytes); tail != 0)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    auto* region = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: a kernel without large pages, or with them off, gives small ones.
    madvise(region, bytes, MADV_HUGEPAGE);
#endif
#ifdef QF_PAGE_MEMORY_LSAN
    __lsan_register_root_region(region, bytes);
#endif
    return region;
}

void UnmapRegion(void* region, std::size_t bytes) {
    if (region == nullptr)
        return;
    bytes = RoundToLargePages(bytes);
#ifdef QF_PAGE_MEMORY_LSAN
    __lsan_unregister_root_region(region, bytes);
#endif
    munmap(region, bytes);
}

} // namespace PageMemory
