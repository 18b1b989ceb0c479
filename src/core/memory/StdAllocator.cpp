#include "core/memory/StdAllocator.h"

#include "core/memory/Tlsf.h"

#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>

// Small blocks released by a thread wait in that thread's cache, binned by size class, and
// serve its next requests of that class without the lock. A request up to kCachedMax bytes is
// rounded up to its class, so blocks of nearby sizes serve each other: with exact sizes a thread
// making strings of many lengths seldom found a cached block of the one it wanted, and took the
// lock for nearly every string. Cached blocks stay allocated in TLSF: the peak counts them,
// bytes in use does not. Each thread counts the bytes it hands out and takes back; the lock is
// taken only to refill or trim a bin, for blocks too large to cache, and to read the totals.
namespace {

constexpr std::size_t kCachedMax = 512; // larger blocks always go through the lock
// The class sizes: multiples of 4 (TLSF's granule), at most an eighth larger than a request
// beyond 64 bytes.
constexpr std::uint32_t kClassBytes[] = {0,   12,  16,  24,  32,  40,  48,  56,  64,  80, 96,
                                         112, 128, 160, 192, 224, 256, 320, 384, 448, 512};
constexpr int kBinCount = static_cast<int>(std::size(kClassBytes)); // bin 0: not cached
constexpr int kBinMax = 32;                                         // blocks a bin keeps before it is trimmed
constexpr std::uint32_t kBinMaxBytes = 8 * 1024;                    // ... and bytes
constexpr int kRefillCount = 8;                                     // blocks a refill takes at once
constexpr std::int64_t kCacheMaxBytes = 64 * 1024;                  // so idle threads cannot hoard the region

// The bin of each request size in 4-byte steps, (bytes + 3) / 4 for 0..kCachedMax bytes.
constexpr auto kBinOfQuarter = [] {
    std::array<std::uint8_t, kCachedMax / 4 + 1> bins{};
    int bin = 1;
    for (std::size_t quarter = 0; quarter < bins.size(); ++quarter) {
        while (kClassBytes[bin] < quarter * 4)
            ++bin;
        bins[quarter] = static_cast<std::uint8_t>(bin);
    }
    return bins;
}();

struct ThreadCache {
    // Bytes of region blocks this thread handed out minus those it took back; only the owner
    // writes it, the totals read it.
    std::atomic<std::int64_t> mLive;
    std::int64_t mCachedBytes;
    std::uint32_t mGeneration; // the heap the cached blocks belong to
    bool mbRegistered;
    bool mbRetired; // the thread is ending: its blocks go through the lock
    ThreadCache* mpPrev;
    ThreadCache* mpNext;
    void* mpBins[kBinCount]; // each cached block holds the next one in its first bytes
    int mBinCounts[kBinCount];
};

std::mutex gMutex;
// Published only once the heap over it exists; Free reads it without the lock.
std::atomic<unsigned char*> gpRegion{nullptr};
tlsf_t gHeap = nullptr;
std::int64_t gHeldBytes = 0;  // TLSF blocks not free: handed out or cached
std::int32_t gPeakBytes = 0;  // the largest gHeldBytes
std::int64_t gLiveOffset = 0; // live bytes counted outside the registered threads
ThreadCache* gpThreads = nullptr;
// Changes when the heap is shut down, so caches drop blocks of the old region.
std::atomic<std::uint32_t> gGeneration{1};
// The smallest request TLSF refused since it last got a block back: larger ones fail too, so
// they go straight to the engine heap.
std::atomic<std::size_t> gSmallestRefused{std::numeric_limits<std::size_t>::max()};

constinit thread_local ThreadCache tCache{};

struct CacheRetirer {
    bool mbArmed = false;
    ~CacheRetirer();
};
thread_local CacheRetirer tRetirer;

bool InRegion(const unsigned char* region, const void* p) {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto start = reinterpret_cast<std::uintptr_t>(region);
    return region != nullptr && address >= start && address - start < SmallBlockHeap::kRegionBytes;
}

void* NextOf(void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void SetNext(void* block, void* next) {
    std::memcpy(block, &next, sizeof next);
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

// Called with the lock held.
void* HeapAlloc(std::size_t bytes) {
    if (gHeap == nullptr)
        CreateHeap();
    if (gHeap == nullptr)
        return nullptr;
    void* block = tlsf_malloc(gHeap, bytes);
    if (block == nullptr) {
        if (bytes < gSmallestRefused.load(std::memory_order_relaxed))
            gSmallestRefused.store(bytes, std::memory_order_relaxed);
        return nullptr;
    }
    gHeldBytes += static_cast<std::int64_t>(tlsf_block_size(block));
    if (gHeldBytes >= gPeakBytes)
        gPeakBytes = static_cast<std::int32_t>(gHeldBytes);
    return block;
}

// Called with the lock held.
void HeapFree(void* block) {
    gHeldBytes -= static_cast<std::int64_t>(tlsf_block_size(block));
    tlsf_free(gHeap, block);
    gSmallestRefused.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
}

bool Refused(std::size_t bytes) {
    return bytes >= gSmallestRefused.load(std::memory_order_relaxed);
}

// Called with the lock held. Gives a bin's blocks beyond keep back to TLSF.
void TrimBin(ThreadCache& cache, int bin, int keep) {
    void* block = cache.mpBins[bin];
    while (cache.mBinCounts[bin] > keep) {
        void* next = NextOf(block);
        HeapFree(block);
        cache.mCachedBytes -= kClassBytes[bin];
        --cache.mBinCounts[bin];
        block = next;
    }
    cache.mpBins[bin] = block;
}

// Called with the lock held. Empties every bin into TLSF, or just forgets the blocks when they
// belong to a heap that is gone.
void FlushAll(ThreadCache& cache, bool heapAlive) {
    for (int bin = 0; bin < kBinCount; ++bin) {
        if (heapAlive)
            TrimBin(cache, bin, 0);
        cache.mpBins[bin] = nullptr;
        cache.mBinCounts[bin] = 0;
    }
    cache.mCachedBytes = 0;
}

// The calling thread's cache, ready for use, or null once the thread is ending.
ThreadCache* UsableCache() {
    ThreadCache& cache = tCache;
    if (cache.mbRetired)
        return nullptr;
    const std::uint32_t generation = gGeneration.load(std::memory_order_acquire);
    if (cache.mbRegistered && cache.mGeneration == generation)
        return &cache;
    std::lock_guard<std::mutex> lock(gMutex);
    if (!cache.mbRegistered) {
        cache.mbRegistered = true;
        cache.mpNext = gpThreads;
        if (gpThreads != nullptr)
            gpThreads->mpPrev = &cache;
        gpThreads = &cache;
        tRetirer.mbArmed = true; // so the thread's end retires the cache
    }
    if (cache.mGeneration != generation)
        FlushAll(cache, false);
    cache.mGeneration = generation;
    return &cache;
}

CacheRetirer::~CacheRetirer() {
    ThreadCache& cache = tCache;
    if (!cache.mbRegistered)
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    FlushAll(cache, cache.mGeneration == gGeneration.load(std::memory_order_relaxed) && gHeap != nullptr);
    gLiveOffset += cache.mLive.load(std::memory_order_relaxed);
    cache.mLive.store(0, std::memory_order_relaxed);
    if (cache.mpPrev != nullptr)
        cache.mpPrev->mpNext = cache.mpNext;
    else
        gpThreads = cache.mpNext;
    if (cache.mpNext != nullptr)
        cache.mpNext->mpPrev = cache.mpPrev;
    cache.mbRegistered = false;
    cache.mbRetired = true;
}

void AddLive(ThreadCache& cache, std::int64_t bytes) {
    cache.mLive.store(cache.mLive.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

// The bin of a request; 0 when the request is not cached.
int BinFor(std::size_t bytes) {
    return bytes > kCachedMax ? 0 : kBinOfQuarter[(bytes + 3) / 4];
}

// The bin a block of TLSF size size belongs in; 0 when it is no class's size.
int BinOfBlock(std::size_t size) {
    if (size > kCachedMax || size % 4 != 0)
        return 0;
    const int bin = kBinOfQuarter[size / 4];
    return kClassBytes[bin] == size ? bin : 0;
}

// Called with the lock held. A block of the request's class, else (the region is nearly full)
// one of its own size.
void* ClassAlloc(int bin, std::size_t bytes) {
    if (void* block = HeapAlloc(kClassBytes[bin]))
        return block;
    return HeapAlloc(bytes);
}

void* CachedAlloc(ThreadCache& cache, int bin, std::size_t bytes) {
    const std::uint32_t classBytes = kClassBytes[bin];
    if (void* block = cache.mpBins[bin]) {
        cache.mpBins[bin] = NextOf(block);
        --cache.mBinCounts[bin];
        cache.mCachedBytes -= classBytes;
        AddLive(cache, classBytes);
        return block;
    }
    if (Refused(bytes))
        return nullptr;
    void* first;
    std::size_t firstSize;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        first = ClassAlloc(bin, bytes);
        if (first == nullptr)
            return nullptr;
        firstSize = tlsf_block_size(first);
        // More of the same class for the next requests; a block TLSF gives larger goes back.
        for (int i = 1; i < kRefillCount && firstSize == classBytes &&
                        cache.mCachedBytes + classBytes <= kCacheMaxBytes && !Refused(classBytes);
             ++i) {
            void* block = HeapAlloc(classBytes);
            if (block == nullptr)
                break;
            if (tlsf_block_size(block) != classBytes) {
                HeapFree(block);
                break;
            }
            SetNext(block, cache.mpBins[bin]);
            cache.mpBins[bin] = block;
            ++cache.mBinCounts[bin];
            cache.mCachedBytes += classBytes;
        }
    }
    AddLive(cache, static_cast<std::int64_t>(firstSize));
    return first;
}

void CachedFree(ThreadCache& cache, void* block, std::size_t size) {
    AddLive(cache, -static_cast<std::int64_t>(size));
    const int bin = BinOfBlock(size);
    if (bin == 0) {
        // A block TLSF gave larger than its class, or one made when the region was nearly full.
        std::lock_guard<std::mutex> lock(gMutex);
        HeapFree(block);
        return;
    }
    SetNext(block, cache.mpBins[bin]);
    cache.mpBins[bin] = block;
    ++cache.mBinCounts[bin];
    cache.mCachedBytes += static_cast<std::int64_t>(size);
    if (cache.mBinCounts[bin] > kBinMax || static_cast<std::uint32_t>(cache.mBinCounts[bin]) * size > kBinMaxBytes ||
        cache.mCachedBytes > kCacheMaxBytes) {
        std::lock_guard<std::mutex> lock(gMutex);
        TrimBin(cache, bin, cache.mBinCounts[bin] / 2);
    }
}

} // namespace

namespace SmallBlockHeap {

void* Alloc(std::size_t bytes) {
    if (bytes < kRegionBytes) {
        const int bin = BinFor(bytes);
        ThreadCache* cache = bin != 0 ? UsableCache() : nullptr;
        if (cache != nullptr) {
            if (void* block = CachedAlloc(*cache, bin, bytes))
                return block;
        } else if (!Refused(bytes)) {
            std::lock_guard<std::mutex> lock(gMutex);
            if (void* block = HeapAlloc(bytes)) {
                gLiveOffset += static_cast<std::int64_t>(tlsf_block_size(block));
                return block;
            }
        }
    }
    return EngineHeap::Alloc(bytes);
}

void Free(void* block) {
    if (block == nullptr)
        return;
    if (!InRegion(gpRegion.load(std::memory_order_acquire), block)) {
        EngineHeap::Free(block);
        return;
    }
    const std::size_t size = tlsf_block_size(block);
    if (size <= kCachedMax) {
        if (ThreadCache* cache = UsableCache()) {
            CachedFree(*cache, block, size);
            return;
        }
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gLiveOffset -= static_cast<std::int64_t>(size);
    HeapFree(block);
}

bool Contains(const void* p) {
    return InRegion(gpRegion.load(std::memory_order_acquire), p);
}

const void* GetRegion() {
    return gpRegion.load(std::memory_order_acquire);
}

std::int32_t GetBytesInUse() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::int64_t total = gLiveOffset;
    for (const ThreadCache* cache = gpThreads; cache != nullptr; cache = cache->mpNext)
        total += cache->mLive.load(std::memory_order_relaxed);
    return static_cast<std::int32_t>(total);
}

std::int32_t GetPeakBytes() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gPeakBytes;
}

} // namespace SmallBlockHeap

void ShutdownSmallBlockHeap() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (tCache.mbRegistered)
        FlushAll(tCache, tCache.mGeneration == gGeneration.load(std::memory_order_relaxed) && gHeap != nullptr);
    unsigned char* region = gpRegion.exchange(nullptr, std::memory_order_acq_rel);
    if (gHeap != nullptr)
        tlsf_destroy(gHeap);
    gHeap = nullptr;
    EngineHeap::Free(region);
    // Every thread's count starts again from 0; their cached blocks went with the region.
    std::int64_t live = 0;
    for (const ThreadCache* cache = gpThreads; cache != nullptr; cache = cache->mpNext)
        live += cache->mLive.load(std::memory_order_relaxed);
    gLiveOffset = -live;
    gHeldBytes = 0;
    gPeakBytes = 0;
    gSmallestRefused.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
    gGeneration.fetch_add(1, std::memory_order_acq_rel);
    if (tCache.mbRegistered)
        tCache.mGeneration = gGeneration.load(std::memory_order_relaxed);
}
