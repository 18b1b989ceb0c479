#include "platform/AudioMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Audio {

namespace {

struct MemoryCallbacks {
    MemoryAllocCallback alloc = nullptr;
    MemoryReallocCallback realloc = nullptr;
    MemoryFreeCallback free = nullptr;
};

std::mutex gAudioMemoryMutex;
MemoryCallbacks gAudioMemoryCallbacks;
std::atomic<int64_t> gAudioMemoryCurrent{0};
std::atomic<int64_t> gAudioMemoryMax{0};
std::atomic<int64_t> gAudioMemoryBlocks{0};

// Each block starts with its size, so that the statistics know what a free gives back; 16
// bytes keep the caller's part aligned for any sample type.
constexpr uint32_t kAudioBlockHeader = 16;

MemoryCallbacks CurrentCallbacks() {
    std::lock_guard<std::mutex> lock(gAudioMemoryMutex);
    return gAudioMemoryCallbacks;
}

int ClampToInt(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
}

} // namespace

Result Memory_Initialize(MemoryAllocCallback alloc, MemoryReallocCallback realloc, MemoryFreeCallback free) {
    const bool all = alloc && realloc && free;
    const bool none = !alloc && !realloc && !free;
    if (!all && !none) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(gAudioMemoryMutex);
    // Blocks must go back to the allocator that gave them.
    if (gAudioMemoryBlocks.load() != 0) {
        return eErrUninitialized;
    }
    gAudioMemoryCallbacks = MemoryCallbacks{alloc, realloc, free};
    return eOk;
}

Result Memory_GetStats(int* currentAllocated, int* maxAllocated, bool /*blocking*/) {
    if (currentAllocated) {
        *currentAllocated = ClampToInt(gAudioMemoryCurrent.load());
    }
    if (maxAllocated) {
        *maxAllocated = ClampToInt(gAudioMemoryMax.load());
    }
    return eOk;
}

namespace AudioMemory {

void* Alloc(uint32_t size) {
    if (size > UINT32_MAX - kAudioBlockHeader) {
        return nullptr;
    }
    const MemoryCallbacks callbacks = CurrentCallbacks();
    const uint32_t total = size + kAudioBlockHeader;
    auto* block = static_cast<unsigned char*>(callbacks.alloc ? callbacks.alloc(total) : std::malloc(total));
    if (!block) {
        return nullptr;
    }
    std::memcpy(block, &size, sizeof(size));
    const int64_t now = gAudioMemoryCurrent.fetch_add(size) + size;
    int64_t seen = gAudioMemoryMax.load();
    while (now > seen && !gAudioMemoryMax.compare_exchange_weak(seen, now)) {
    }
    gAudioMemoryBlocks.fetch_add(1);
    return block + kAudioBlockHeader;
}

void Free(void* block) {
    if (!block) {
        return;
    }
    unsigned char* start = static_cast<unsigned char*>(block) - kAudioBlockHeader;
    uint32_t size = 0;
    std::memcpy(&size, start, sizeof(size));
    gAudioMemoryCurrent.fetch_sub(size);
    const MemoryCallbacks callbacks = CurrentCallbacks();
    gAudioMemoryBlocks.fetch_sub(1);
    if (callbacks.free) {
        callbacks.free(start);
    } else {
        std::free(start);
    }
}

} // namespace AudioMemory

} // namespace Audio
