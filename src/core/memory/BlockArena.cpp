#include "core/memory/BlockArena.h"

#include "core/memory/EngineHeap.h"
#include "core/memory/Tlsf.h"
#include "platform/PageMemory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

namespace BlockArena {
namespace {

struct Region {
    unsigned char* mpStart = nullptr;
    tlsf_t mHeap = nullptr;
    std::size_t mUsedBytes = 0;
};

// 8 GB of pool blocks at most; more comes from the engine heap.
constexpr int kMaxRegions = 256;

struct Arena {
    std::mutex mLock;
    std::array<Region, kMaxRegions> mRegions{};
    int mCount = 0;
};

// Never destroyed: pools of other statics free their blocks during exit.
Arena& TheArena() {
    static Arena* arena = new Arena();
    return *arena;
}

Region* FindRegion(Arena& arena, const void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    for (int i = 0; i < arena.mCount; ++i) {
        const auto start = reinterpret_cast<std::uintptr_t>(arena.mRegions[i].mpStart);
        if (address - start < kRegionBytes)
            return &arena.mRegions[i];
    }
    return nullptr;
}

Region* AddRegion(Arena& arena) {
    if (arena.mCount == kMaxRegions)
        return nullptr;
    void* memory = PageMemory::MapRegion(kRegionBytes);
    if (memory == nullptr)
        return nullptr;
    tlsf_t heap = tlsf_create(memory, kRegionBytes);
    if (heap == nullptr) {
        PageMemory::UnmapRegion(memory, kRegionBytes);
        return nullptr;
    }
    Region& region = arena.mRegions[arena.mCount++];
    region = Region{static_cast<unsigned char*>(memory), heap, 0};
    return &region;
}

void* AllocIn(Region& region, std::size_t bytes, std::size_t alignment) {
    void* block = tlsf_memalign(region.mHeap, alignment, bytes);
    if (block != nullptr)
        region.mUsedBytes += tlsf_block_size(block);
    return block;
}

} // namespace

void* Alloc(std::size_t bytes, std::size_t alignment) {
    if (bytes == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    if (bytes > kRegionBytes / 4 || alignment > kRegionBytes / 4)
        return EngineHeap::AllocAligned(bytes, std::max(alignment, sizeof(void*)));
    Arena& arena = TheArena();
    {
        const std::lock_guard<std::mutex> hold(arena.mLock);
        // The earliest region first: the blocks of a world made together stay together.
        for (int i = 0; i < arena.mCount; ++i) {
            if (void* block = AllocIn(arena.mRegions[i], bytes, alignment))
                return block;
        }
        if (Region* region = AddRegion(arena)) {
            if (void* block = AllocIn(*region, bytes, alignment))
                return block;
        }
    }
    return EngineHeap::AllocAligned(bytes, std::max(alignment, sizeof(void*)));
}

void Free(void* block) {
    if (block == nullptr)
        return;
    Arena& arena = TheArena();
    {
        const std::lock_guard<std::mutex> hold(arena.mLock);
        if (Region* region = FindRegion(arena, block)) {
            region->mUsedBytes -= tlsf_block_size(block);
            tlsf_free(region->mHeap, block);
            if (region->mUsedBytes != 0)
                return;
            // One empty region stays for the next blocks, so that a pool that drops and makes a
            // block each frame does not map and fault in a region each time.
            for (int i = 0; i < arena.mCount; ++i) {
                Region& other = arena.mRegions[i];
                if (&other != region && other.mUsedBytes == 0) {
                    tlsf_destroy(region->mHeap);
                    PageMemory::UnmapRegion(region->mpStart, kRegionBytes);
                    // The others keep their order.
                    for (Region* next = region + 1; next != arena.mRegions.data() + arena.mCount; ++next)
                        next[-1] = *next;
                    arena.mRegions[--arena.mCount] = Region{};
                    return;
                }
            }
            return;
        }
    }
    EngineHeap::Free(block);
}

bool IsInRegion(const void* block) {
    Arena& arena = TheArena();
    const std::lock_guard<std::mutex> hold(arena.mLock);
    return block != nullptr && FindRegion(arena, block) != nullptr;
}

int GetRegionCount() {
    Arena& arena = TheArena();
    const std::lock_guard<std::mutex> hold(arena.mLock);
    return arena.mCount;
}

} // namespace BlockArena
