// The script pool: Lua's many small blocks come from one fixed TLSF heap; large blocks and
// what the pool cannot hold go to the engine heap, counted for the collector's pacing.
#include "core/Console.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/TlsfHeap.h"
#include "script/ScriptManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Kept until the process ends: blocks of a state that was never shut down still point into it.
struct LuaPool {
    ~LuaPool() { EngineHeap::Free(mpBlock); }
    TlsfHeap mHeap;
    void* mpBlock = nullptr;
};

LuaPool gLuaPool;
// Bytes of script blocks on the engine heap, counted with the heap's block size; 64-bit, since
// the heap can hold more than 2 GiB of them.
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
        if (void* block = gLuaPool.mHeap.Alloc(PoolRequest(nsize))) {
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
    void* block = EngineHeap::Alloc(kLuaPoolSize);
    if (block == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory,
                   "The script pool (%zu bytes) cannot be allocated; scripts use the engine heap\n", kLuaPoolSize);
        return false;
    }
    auto* start = static_cast<unsigned char*>(block);
    start += (kLuaAlignment - reinterpret_cast<std::uintptr_t>(start) % kLuaAlignment) % kLuaAlignment;
    if (!gLuaPool.mHeap.Init(-1, start, static_cast<unsigned char*>(block) + kLuaPoolSize)) {
        EngineHeap::Free(block);
        // Forget the region, so that no engine-heap block is taken for one of the pool's.
        gLuaPool.mHeap.Init(-1, nullptr, nullptr);
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory,
                   "The script pool cannot be set up; scripts use the engine heap\n");
        return false;
    }
    gLuaPool.mpBlock = block;
    return true;
}

void* ScriptManager::LuaAlloc(void* /*ud*/, void* ptr, std::size_t osize, std::size_t nsize) {
    if (nsize == osize)
        return ptr;
    if (nsize == 0) {
        LuaFree(ptr);
        return nullptr;
    }
    if (ptr == nullptr || gLuaPool.mHeap.Contains(ptr)) {
        if (nsize < kLuaPoolBlockLimit) {
            // The pool grows, shrinks or moves the block itself.
            if (void* block = gLuaPool.mHeap.Realloc(ptr, PoolRequest(nsize))) {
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
    // On the engine heap: a block that shrinks below the limit moves into the pool when it fits.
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
    if (ptr == nullptr)
        return;
    if (gLuaPool.mHeap.Contains(ptr)) {
        gLuaPool.mHeap.Free(ptr);
        return;
    }
    gLuaInMainHeap -= static_cast<std::int64_t>(EngineHeap::GetSize(ptr));
    EngineHeap::Free(ptr);
}

bool ScriptManager::IsLuaMemoryLow() {
    return gLuaInMainHeap >= kLuaMainHeapLowBytes || gLuaPool.mHeap.GetUsage() >= kLuaPoolLowUsage;
}

std::int64_t ScriptManager::GetLuaBytesInMainHeap() {
    return gLuaInMainHeap;
}

const TlsfHeap& ScriptManager::GetLuaHeap() {
    return gLuaPool.mHeap;
}
