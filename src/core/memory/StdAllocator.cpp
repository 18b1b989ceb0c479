#include "core/memory/StdAllocator.h"

#include "core/memory/Tlsf.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex gMutex;
// Published only once the heap over it exists; Free reads it without the lock.
std::atomic<unsigned char*> gpRegion{nullptr};
tlsf_t gHeap = nullptr;
std::int32_t gBytesInUse = 0;
std::int32_t gPeakBytes = 0;

bool InRegion(const unsigned char* region, const void* p) {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto start = reinterpret_cast<std::uintptr_t>(region);
    return region != nullptr && address >= start && address - start < SmallBlockHeap::kRegionBytes;
}

// Called with the lock held.
void CreateHeap() {
    auto* region = static_cast<unsigned char*>(EngineHeap::Alloc(SmallBlockHeap::kRegionBytes));
    if (region == nullptr)
        return;
    gHeap = tlsf_create(region, SmallBlockHeap::kRegionBytes);
    if (gHeap == nullptr) {
        EngineHeap::Free(region);
        return;
    }
    gpRegion.store(region, std::memory_order_release);
}

} // namespace

namespace SmallBlockHeap {

void* Alloc(std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gHeap == nullptr)
            CreateHeap();
        if (gHeap != nullptr) {
            if (void* block = tlsf_malloc(gHeap, bytes)) {
                gBytesInUse += static_cast<std::int32_t>(tlsf_block_size(block));
                if (gBytesInUse >= gPeakBytes)
                    gPeakBytes = gBytesInUse;
                return block;
            }
        }
    }
    return EngineHeap::Alloc(bytes);
}

void Free(void* block) {
    if (block == nullptr)
        return;
    if (InRegion(gpRegion.load(std::memory_order_acquire), block)) {
        std::lock_guard<std::mutex> lock(gMutex);
        gBytesInUse -= static_cast<std::int32_t>(tlsf_block_size(block));
        tlsf_free(gHeap, block);
        return;
    }
    EngineHeap::Free(block);
}

bool Contains(const void* p) {
    return InRegion(gpRegion.load(std::memory_order_acquire), p);
}

const void* GetRegion() {
    return gpRegion.load(std::memory_order_acquire);
}

std::int32_t GetBytesInUse() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gBytesInUse;
}

std::int32_t GetPeakBytes() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gPeakBytes;
}

} // namespace SmallBlockHeap

void ShutdownSmallBlockHeap() {
    std::lock_guard<std::mutex> lock(gMutex);
    unsigned char* region = gpRegion.exchange(nullptr, std::memory_order_acq_rel);
    if (gHeap != nullptr)
        tlsf_destroy(gHeap);
    gHeap = nullptr;
    EngineHeap::Free(region);
    gBytesInUse = 0;
    gPeakBytes = 0;
}
