// The script pool: Lua's many small blocks come from one TLSF heap, which grows within its
// reservation before it fills; large blocks and what the pool cannot hold go to the engine heap,
// counted for the collector's pacing. Small blocks Lua frees wait in free lists by exact block
// size and serve its next requests of that size: a closure, its upvalues and their frames are
// made and dropped far more often than TLSF's search and merge are worth.
#include "core/Console.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/TlsfHeap.h"
#include "platform/PageMemory.h"
#include "script/ScriptManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Kept until the process ends: blocks of a state that was never shut down still point into it.
struct LuaPool {
    ~LuaPool() { PageMemory::UnmapRegion(mpBlock, ScriptManager::kLuaPoolMaxSize); }
    // The heap's own Contains, without a call: every free asks it.
    bool Contains(const void* p) const { return reinterpret_cast<std::uintptr_t>(p) - mRegionStart < mRegionBytes; }
    TlsfHeap mHeap;
    void* mpBlock = nullptr; // the reservation, kLuaPoolMaxSize bytes
    std::uintptr_t mRegionStart = 0;
    std::uintptr_t mRegionBytes = 0; // the heap's region now
    // The heap's used bytes from which it grows; never while it cannot.
    std::uint32_t mGrowAt = UINT32_MAX;
};

LuaPool gLuaPool;

std::uint32_t GrowThreshold() {
    return static_cast<std::uint32_t>(static_cast<double>(gLuaPool.mHeap.GetSize()) *
                                      static_cast<double>(ScriptManager::kLuaPoolGrowUsage));
}

// The pool doubled within its reservation; false when it is at its largest or the heap could
// not take the room (then it stays as it is for good, and says so once).
bool GrowPool() {
    auto* block = static_cast<unsigned char*>(gLuaPool.mpBlock);
    if (block == nullptr || gLuaPool.mGrowAt == UINT32_MAX)
        return false;
    const std::size_t size = gLuaPool.mRegionStart + gLuaPool.mRegionBytes - reinterpret_cast<std::uintptr_t>(block);
    const std::size_t grown = std::min(2 * size, ScriptManager::kLuaPoolMaxSize);
    if (!gLuaPool.mHeap.Extend(block + grown)) {
        gLuaPool.mGrowAt = UINT32_MAX;
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory,
                   "The script pool cannot grow past %zu bytes; scripts use the engine heap beyond it\n", size);
        return false;
    }
    gLuaPool.mRegionBytes = reinterpret_cast<std::uintptr_t>(block) + grown - gLuaPool.mRegionStart;
    gLuaPool.mGrowAt = grown < ScriptManager::kLuaPoolMaxSize ? GrowThreshold() : UINT32_MAX;
    return true;
}

// After the pool handed out room: grows it once kLuaPoolGrowUsage of it is used, so it never
// fills while it can grow (one compare on the way).
void GrowWhenFilling() {
    if (gLuaPool.mHeap.GetUsedBytes() >= gLuaPool.mGrowAt)
        GrowPool();
}

// Pool blocks up to this size are kept in the free lists when freed.
constexpr std::size_t kListedMax = 1024;
// Cached bytes (as the pool counts them) beyond which freed blocks go back to TLSF. A collection
// frees a whole cycle's garbage at once, so the lists must hold that much to serve the next
// cycle; when TLSF runs out of room they give everything back first.
constexpr std::uint32_t kListedMaxBytes = 2 * 1024 * 1024;
// The pool's accounting of a block it handed out: usable size plus its extra.
constexpr std::uint32_t kPoolBlockExtra = 16;

// One list per block size 8k + 4 (every pool block's size is one), by k; each cached block
// holds the next one in its first bytes. Cached blocks stay live in TLSF.
struct FreeLists {
    void* mpHeads[kListedMax / 8 + 1] = {};
    std::uint32_t mCachedBytes = 0;
};

// Global with the pool whose blocks it lists: freed blocks outlive the state that freed them.
FreeLists gFreeLists;

void* NextListed(void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void* TakeListed(std::size_t request) {
    if (request > kListedMax)
        return nullptr;
    void*& head = gFreeLists.mpHeads[request / 8];
    void* block = head;
    if (block != nullptr) {
        head = NextListed(block);
        gFreeLists.mCachedBytes -= static_cast<std::uint32_t>(request) + kPoolBlockExtra;
    }
    return block;
}

// A pool block freed: listed when small and the lists have room, else back to TLSF.
void FreePoolBlock(void* block) {
    const std::size_t size = gLuaPool.mHeap.GetBlockSize(block);
    const auto accounted = static_cast<std::uint32_t>(size) + kPoolBlockExtra;
    if (size <= kListedMax && size % 8 == 4 && gFreeLists.mCachedBytes + accounted <= kListedMaxBytes) {
        void*& head = gFreeLists.mpHeads[size / 8];
        std::memcpy(block, &head, sizeof head);
        head = block;
        gFreeLists.mCachedBytes += accounted;
        return;
    }
    gLuaPool.mHeap.Free(block);
}

// Every listed block back to TLSF, where it can merge with its neighbours.
void ReleaseListed() {
    for (void*& head : gFreeLists.mpHeads) {
        while (head != nullptr) {
            void* next = NextListed(head);
            gLuaPool.mHeap.Free(head);
            head = next;
        }
    }
    gFreeLists.mCachedBytes = 0;
}

// A new pool block of the request's size: a listed one, else from TLSF, which gets the listed
// blocks back first when it has no room, and grows when they do not make enough.
void* PoolAlloc(std::size_t request) {
    if (void* block = TakeListed(request))
        return block;
    void* block = gLuaPool.mHeap.Alloc(request);
    if (block == nullptr && gFreeLists.mCachedBytes != 0) {
        ReleaseListed();
        block = gLuaPool.mHeap.Alloc(request);
    }
    while (block == nullptr && GrowPool())
        block = gLuaPool.mHeap.Alloc(request);
    if (block != nullptr)
        GrowWhenFilling();
    return block;
}
// Bytes of script blocks on the engine heap, counted with the heap's block size; 64-bit, since
// the heap can hold more than 2 GiB of them. Global, as the allocator that moves it is a plain
// function Lua calls.
std::int64_t gLuaInMainHeap = 0;

// Lua stores pointers in its blocks: they need 8-byte alignment, where TLSF aligns to 4. A TLSF
// block's user pointer lies 4 bytes past its predecessor's end, and the pool's first one is
// 8-aligned; so while every block size is 4 more than a multiple of 8 (requests are rounded so,
// and splits and merges keep it), every user pointer stays 8-aligned. IsAligned checks it anyway.
constexpr std::size_t kLuaAlignment = 8;

constexpr std::size_t PoolRequest(std::size_t bytes) {
    return ((bytes + 3) & ~(kLuaAlignment - 1)) + 4;
}
static_assert(PoolRequest(1) == 4 && PoolRequest(4) == 4 && PoolRequest(5) == 12 && PoolRequest(12) == 12 &&
              PoolRequest(13) == 20);

bool IsAligned(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % kLuaAlignment == 0;
}

void* AllocFromMainHeap(std::size_t bytes) {
    void* block = EngineHeap::Alloc(bytes);
    if (block != nullptr)
        gLuaInMainHeap += static_cast<std::int64_t>(EngineHeap::GetSize(block));
    return block;
}

// A new block for nsize bytes: the pool below the size limit while it has room, else the
// engine heap.
void* AllocNew(std::size_t nsize) {
    if (nsize < ScriptManager::kLuaPoolBlockLimit) {
        if (void* block = PoolAlloc(PoolRequest(nsize))) {
            if (IsAligned(block))
                return block;
            gLuaPool.mHeap.Free(block);
        }
    }
    return AllocFromMainHeap(nsize);
}

} // namespace

bool ScriptManager::CreateLuaPool() {
    if (gLuaPool.mpBlock != nullptr)
        return true;
    // On large pages, as the pools' blocks: a large world's scripts walk all of it. The whole
    // reservation at once, so the pool grows in place and one range check finds its blocks.
    void* block = PageMemory::MapRegion(kLuaPoolMaxSize);
    if (block == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory,
                   "The script pool (%zu bytes) cannot be allocated; scripts use the engine heap\n", kLuaPoolSize);
        return false;
    }
    auto* start = static_cast<unsigned char*>(block);
    start += (kLuaAlignment - reinterpret_cast<std::uintptr_t>(start) % kLuaAlignment) % kLuaAlignment;
    if (!gLuaPool.mHeap.Init(-1, start, static_cast<unsigned char*>(block) + kLuaPoolSize)) {
        PageMemory::UnmapRegion(block, kLuaPoolMaxSize);
        // Forget the region, so that no engine-heap block is taken for one of the pool's.
        gLuaPool.mHeap.Init(-1, nullptr, nullptr);
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory,
                   "The script pool cannot be set up; scripts use the engine heap\n");
        return false;
    }
    gLuaPool.mpBlock = block;
    gLuaPool.mRegionStart = reinterpret_cast<std::uintptr_t>(start);
    gLuaPool.mRegionBytes = reinterpret_cast<std::uintptr_t>(block) + kLuaPoolSize - gLuaPool.mRegionStart;
    gLuaPool.mGrowAt = GrowThreshold();
    return true;
}

namespace {

// What blocks of other allocator data (no state of the engine's, a wrapper's tests) count
// against: so far from zero that no growth reaches it, so both take the same path.
constexpr std::ptrdiff_t kUncountedRoom = PTRDIFF_MAX / 2;

// The memory limit's figures. At file scope, as the pool is: Lua hands LuaAlloc nothing but its
// allocator data, which points at mRoom, and the limit outlives every state.
struct MemoryLimit {
    // The limit and the room left under it: the limit less the bytes of the counted state's
    // blocks as Lua counts them (its osize is exact). One signed figure, so that a call checks a
    // growth with one compare and counts with one add; below zero when blocks made outside every
    // run took the state past the limit.
    std::size_t mLimit = static_cast<std::size_t>(ScriptManager::kDefaultLuaMemoryLimit) * 1024 * 1024;
    std::ptrdiff_t mRoom = static_cast<std::ptrdiff_t>(mLimit);
    // The room of other allocator data; any growth there resets it.
    std::ptrdiff_t mUncountedRoom = kUncountedRoom;
    // The state's one line about the limit was written.
    bool mbReported = false;
    // A refusal since the last full collection (TakeLuaMemoryLimitRefusal).
    bool mbRefusedSinceCollection = false;
};

MemoryLimit gLimit;

// Whether a growth larger than the room is refused: only a growth of the counted state, and
// only while script code runs on the main state, where the error ends in a pcall or the run's
// own end. A shrink or an unchanged size comes here too when the state is past the limit.
[[gnu::noinline, gnu::cold]] bool RefusedByLimit(std::ptrdiff_t& room, std::ptrdiff_t growth) {
    if (growth <= 0)
        return false;
    if (&room != &gLimit.mRoom) {
        room = kUncountedRoom;
        return false;
    }
    lua_State* L = ScriptManager::GetState();
    if (L == nullptr || lua_runlevel(L) == 0)
        return false;
    gLimit.mbRefusedSinceCollection = true;
    if (!gLimit.mbReported) {
        // The console calls no script: a line is safe in the middle of an allocation.
        gLimit.mbReported = true;
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                   "Scripts hold %zu bytes, at the Lua memory limit of %zu: blocks past it are refused (\"not enough "
                   "memory\")\n",
                   ScriptManager::GetLuaBytes(), gLimit.mLimit);
    }
    return true;
}

// A block of LuaAlloc freed wherever it lies; null is ignored.
inline void FreeBlock(void* ptr) {
    if (gLuaPool.Contains(ptr)) {
        FreePoolBlock(ptr);
        return;
    }
    if (ptr == nullptr)
        return;
    gLuaInMainHeap -= static_cast<std::int64_t>(EngineHeap::GetSize(ptr));
    EngineHeap::Free(ptr);
}

} // namespace

void* ScriptManager::LuaAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    std::ptrdiff_t& room = ud == &gLimit.mRoom ? gLimit.mRoom : gLimit.mUncountedRoom;
    if (nsize == 0) {
        room += static_cast<std::ptrdiff_t>(osize);
        FreeBlock(ptr);
        return nullptr;
    }
    // Negative for a shrink; the limit is checked only when it is near.
    const auto growth = static_cast<std::ptrdiff_t>(nsize - osize);
    if (growth > room && RefusedByLimit(room, growth))
        return nullptr;
    // A new small block: the free lists first.
    void* block = ptr == nullptr && nsize < kLuaPoolBlockLimit ? TakeListed(PoolRequest(nsize)) : nullptr;
    if (block == nullptr) {
        block = LuaAllocBlock(ptr, osize, nsize);
        if (block == nullptr)
            return nullptr;
    }
    room -= growth;
    return block;
}

void* ScriptManager::GetCountedAllocatorData() {
    return &gLimit.mRoom;
}

std::size_t ScriptManager::GetLuaBytes() {
    const std::ptrdiff_t bytes = static_cast<std::ptrdiff_t>(gLimit.mLimit) - gLimit.mRoom;
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

std::size_t ScriptManager::GetLuaMemoryLimit() {
    return gLimit.mLimit;
}

bool ScriptManager::TakeLuaMemoryLimitRefusal() {
    const bool refused = gLimit.mbRefusedSinceCollection;
    gLimit.mbRefusedSinceCollection = false;
    return refused;
}

void ScriptManager::SetLuaMemoryLimit(std::size_t bytes) {
    // The room moves with the limit; the bytes held stay.
    bytes = std::min(bytes, static_cast<std::size_t>(kUncountedRoom));
    gLimit.mRoom += static_cast<std::ptrdiff_t>(bytes) - static_cast<std::ptrdiff_t>(gLimit.mLimit);
    gLimit.mLimit = bytes;
    gLimit.mbReported = false;
}

void* ScriptManager::LuaAllocBlock(void* ptr, std::size_t osize, std::size_t nsize) {
    if (nsize == osize)
        return ptr;
    if (ptr == nullptr || gLuaPool.Contains(ptr)) {
        if (ptr != nullptr && nsize < kLuaPoolBlockLimit) {
            // A table's parts grow and shrink by whole sizes: a listed block of the new size
            // is cheaper than TLSF's split and merge.
            if (void* block = TakeListed(PoolRequest(nsize))) {
                std::memcpy(block, ptr, std::min(osize, nsize));
                FreePoolBlock(ptr);
                return block;
            }
        }
        if (nsize < kLuaPoolBlockLimit) {
            // The pool grows, shrinks or moves the block itself.
            void* block = gLuaPool.mHeap.Realloc(ptr, PoolRequest(nsize));
            if (block == nullptr && gFreeLists.mCachedBytes != 0) {
                ReleaseListed();
                block = gLuaPool.mHeap.Realloc(ptr, PoolRequest(nsize));
            }
            while (block == nullptr && GrowPool())
                block = gLuaPool.mHeap.Realloc(ptr, PoolRequest(nsize));
            if (block != nullptr) {
                GrowWhenFilling();
                if (IsAligned(block))
                    return block;
                // The data moved to a block Lua should not use: on to the engine heap from
                // there, or keep it when the heap has nothing (the old block is gone).
                void* moved = AllocFromMainHeap(nsize);
                if (moved == nullptr)
                    return block;
                std::memcpy(moved, block, std::min(osize, nsize));
                gLuaPool.mHeap.Free(block);
                return moved;
            }
        }
        void* block = AllocFromMainHeap(nsize);
        if (block == nullptr)
            return nullptr;
        if (ptr != nullptr) {
            std::memcpy(block, ptr, std::min(osize, nsize));
            gLuaPool.mHeap.Free(ptr);
        }
        return block;
    }
    // On the engine heap: a large block is resized by the heap, which can grow it in place
    // (a big table's array doubles without a copy); one that shrinks below the limit moves
    // into the pool when it fits.
    if (nsize >= kLuaPoolBlockLimit) {
        const auto before = static_cast<std::int64_t>(EngineHeap::GetSize(ptr));
        void* resized = EngineHeap::Realloc(ptr, nsize);
        if (resized == nullptr) {
            // The old block is still there: a shrink keeps it, a growth fails.
            return nsize < osize ? ptr : nullptr;
        }
        gLuaInMainHeap += static_cast<std::int64_t>(EngineHeap::GetSize(resized)) - before;
        return resized;
    }
    void* block = AllocNew(nsize);
    if (block == nullptr) {
        // A shrink that cannot move keeps its larger block: failing it would raise a memory
        // error in the collector's resizing.
        return nsize < osize ? ptr : nullptr;
    }
    std::memcpy(block, ptr, std::min(osize, nsize));
    LuaFree(ptr);
    return block;
}

void ScriptManager::LuaFree(void* ptr) {
    FreeBlock(ptr);
}

bool ScriptManager::IsLuaMemoryLow() {
    return gLuaInMainHeap >= kLuaMainHeapLowBytes || GetLuaPoolUsage() >= kLuaPoolLowUsage;
}

float ScriptManager::GetLuaPoolUsage() {
    // Listed blocks are free to Lua: they do not count as used.
    const std::uint32_t size = gLuaPool.mHeap.GetSize();
    if (size == 0)
        return 0.0f;
    const float listed = static_cast<float>(gFreeLists.mCachedBytes) / static_cast<float>(size);
    return std::max(0.0f, gLuaPool.mHeap.GetUsage() - listed);
}

void ScriptManager::ReleaseLuaFreeLists() {
    ReleaseListed();
}

std::int64_t ScriptManager::GetLuaBytesInMainHeap() {
    return gLuaInMainHeap;
}

const TlsfHeap& ScriptManager::GetLuaHeap() {
    return gLuaPool.mHeap;
}
