#include "core/memory/StdAllocator.h"

#include "core/memory/Tlsf.h"

#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>

// Small blocks released by a thread wait in that thread's cache, binned by size class, and
// serve its next requests of that class. A request up to kCachedMax bytes is rounded up to its
// class, so blocks of nearby sizes serve each other: with exact sizes a thread making strings of
// many lengths seldom found a cached block of the one it wanted. Between the caches and TLSF
// sits a depot per class: a few slots, each holding a batch of blocks, that a bin too full hands
// a batch to and an empty bin takes one from, with one atomic exchange and no lock. Cached and
// depot blocks stay allocated in TLSF: the peak counts them, bytes in use does not. Each thread
// counts the bytes it hands out and takes back.
//
// TLSF itself is behind a mutex, but no string operation waits for it: a thread that finds it
// taken (its holder may have been preempted) serves the request from the engine heap, keeps the
// blocks it meant to trim, or leaves a block to free on a pending list that the next holder
// empties. Only a thread's first and last use of the heap and the totals wait for the lock.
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
constexpr int kBatchCount = 8;                                      // blocks a trim hands to the depot at once
constexpr int kDepotSlots = 8;                                      // batches the depot keeps per class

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

// A word alone on its cache line.
template <class T> struct alignas(64) OwnLine { T mValue; };

// Every allocation and release reads gpRegion or gGeneration: each has a cache line of its own,
// so the writes to the lock and the other shared words do not evict them from every core.
OwnLine<std::mutex> gMutexLine;
std::mutex& gMutex = gMutexLine.mValue;
// Published only once the heap over it exists; Free reads it without the lock.
OwnLine<std::atomic<unsigned char*>> gRegionLine{nullptr};
std::atomic<unsigned char*>& gpRegion = gRegionLine.mValue;
// Changes when the heap is shut down, so caches drop blocks of the old region.
OwnLine<std::atomic<std::uint32_t>> gGenerationLine{1};
std::atomic<std::uint32_t>& gGeneration = gGenerationLine.mValue;
// The smallest request TLSF refused since it last got a block back: larger ones fail too, so
// they go straight to the engine heap.
OwnLine<std::atomic<std::size_t>> gSmallestRefusedLine{std::numeric_limits<std::size_t>::max()};
std::atomic<std::size_t>& gSmallestRefused = gSmallestRefusedLine.mValue;
// Region blocks whose free found the lock taken, linked through their first bytes; their bytes
// are no longer counted in use. Emptied by whoever takes the lock next.
OwnLine<std::atomic<void*>> gPendingLine{nullptr};
std::atomic<void*>& gpPending = gPendingLine.mValue;

// The lock guards these.
tlsf_t gHeap = nullptr;
std::int64_t gHeldBytes = 0; // TLSF blocks not free: handed out, cached or in the depot
std::int32_t gPeakBytes = 0; // the largest gHeldBytes
ThreadCache* gpThreads = nullptr;
// Live bytes counted outside the registered threads.
OwnLine<std::atomic<std::int64_t>> gLiveOffsetLine{0};
std::atomic<std::int64_t>& gLiveOffset = gLiveOffsetLine.mValue;

// Each slot holds null or a batch: kBatchCount blocks of the slot's class linked through their
// first bytes. A slot is filled by compare-exchange from null and emptied by exchange, so no
// thread reads a block it does not own. One cache line per class.
struct alignas(64) DepotClass {
    std::atomic<void*> mSlots[kDepotSlots];
};
DepotClass gDepot[kBinCount];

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
void HeapFree(void* block) {
    gHeldBytes -= static_cast<std::int64_t>(tlsf_block_size(block));
    tlsf_free(gHeap, block);
    if (gSmallestRefused.load(std::memory_order_relaxed) != std::numeric_limits<std::size_t>::max())
        gSmallestRefused.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
}

// Called with the lock held. Frees the blocks whose free found the lock taken.
void DrainPending() {
    if (gpPending.load(std::memory_order_relaxed) == nullptr)
        return;
    void* block = gpPending.exchange(nullptr, std::memory_order_acquire);
    while (block != nullptr) {
        void* next = NextOf(block);
        HeapFree(block);
        block = next;
    }
}

// Called with the lock held. Gives every batch of the depot back to TLSF, or forgets them when
// the heap is gone; true when there was any.
bool DrainDepot(bool heapAlive) {
    bool any = false;
    for (DepotClass& depot : gDepot) {
        for (std::atomic<void*>& slot : depot.mSlots) {
            void* block = slot.exchange(nullptr, std::memory_order_acquire);
            any |= block != nullptr;
            while (heapAlive && block != nullptr) {
                void* next = NextOf(block);
                HeapFree(block);
                block = next;
            }
        }
    }
    return any;
}

// Called with the lock held.
void* HeapAlloc(std::size_t bytes) {
    if (gHeap == nullptr)
        CreateHeap();
    if (gHeap == nullptr)
        return nullptr;
    void* block = tlsf_malloc(gHeap, bytes);
    // A nearly full region first takes back what the depot holds.
    if (block == nullptr && DrainDepot(true))
        block = tlsf_malloc(gHeap, bytes);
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

// The lock if it is free at once (having emptied the pending list), else an empty lock: string
// operations never wait for a holder that may not be running.
std::unique_lock<std::mutex> TryLock() {
    std::unique_lock<std::mutex> lock(gMutex, std::try_to_lock);
    if (lock.owns_lock())
        DrainPending();
    return lock;
}

// Leaves a region block for the next holder of the lock to free.
void FreeLater(void* block) {
    void* head = gpPending.load(std::memory_order_relaxed);
    do
        SetNext(block, head);
    while (!gpPending.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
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
// The slow paths are kept out of line, so the calls that a thread's cache serves save and
// restore few registers.
#if defined(__GNUC__)
#define QF_NOINLINE __attribute__((noinline))
#else
#define QF_NOINLINE
#endif

// Registers the calling thread's cache, or drops its blocks of a heap that was shut down; null
// once the thread is ending.
QF_NOINLINE ThreadCache* PrepareCache() {
    ThreadCache& cache = tCache;
    if (cache.mbRetired)
        return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    const std::uint32_t generation = gGeneration.load(std::memory_order_acquire);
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

// The calling thread's cache, ready for use, or null once the thread is ending.
inline ThreadCache* UsableCache() {
    ThreadCache& cache = tCache;
    if (cache.mbRegistered && cache.mGeneration == gGeneration.load(std::memory_order_acquire))
        return &cache;
    return PrepareCache();
}

CacheRetirer::~CacheRetirer() {
    ThreadCache& cache = tCache;
    if (!cache.mbRegistered)
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    FlushAll(cache, cache.mGeneration == gGeneration.load(std::memory_order_relaxed) && gHeap != nullptr);
    gLiveOffset.fetch_add(cache.mLive.load(std::memory_order_relaxed), std::memory_order_relaxed);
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

// Puts a chain of count blocks of the bin's class on top of the bin.
void PushChain(ThreadCache& cache, int bin, void* first, int count) {
    void* last = first;
    for (int i = 1; i < count; ++i)
        last = NextOf(last);
    SetNext(last, cache.mpBins[bin]);
    cache.mpBins[bin] = first;
    cache.mBinCounts[bin] += count;
    cache.mCachedBytes += static_cast<std::int64_t>(count) * kClassBytes[bin];
}

// A batch of the bin's class from the depot into the empty bin; false when the depot has none.
bool RefillFromDepot(ThreadCache& cache, int bin) {
    for (std::atomic<void*>& slot : gDepot[bin].mSlots) {
        if (slot.load(std::memory_order_relaxed) == nullptr)
            continue;
        if (void* batch = slot.exchange(nullptr, std::memory_order_acquire)) {
            PushChain(cache, bin, batch, kBatchCount);
            return true;
        }
    }
    return false;
}

// The bin is empty: a batch from the depot, else blocks from TLSF; null when neither serves.
QF_NOINLINE void* RefillAlloc(ThreadCache& cache, int bin, std::size_t bytes) {
    const std::uint32_t classBytes = kClassBytes[bin];
    if (RefillFromDepot(cache, bin)) {
        void* block = cache.mpBins[bin];
        cache.mpBins[bin] = NextOf(block);
        --cache.mBinCounts[bin];
        cache.mCachedBytes -= classBytes;
        AddLive(cache, classBytes);
        return block;
    }
    if (Refused(bytes))
        return nullptr;
    std::unique_lock<std::mutex> lock = TryLock();
    if (!lock.owns_lock())
        return nullptr;
    void* first = ClassAlloc(bin, bytes);
    if (first == nullptr)
        return nullptr;
    const std::size_t firstSize = tlsf_block_size(first);
    // More of the same class for the next requests; a block TLSF gives larger goes back.
    for (int i = 1; i < kRefillCount && firstSize == classBytes && cache.mCachedBytes + classBytes <= kCacheMaxBytes &&
                    !Refused(classBytes);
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
    lock.unlock();
    AddLive(cache, static_cast<std::int64_t>(firstSize));
    return first;
}

inline void* CachedAlloc(ThreadCache& cache, int bin, std::size_t bytes) {
    void* block = cache.mpBins[bin];
    if (block == nullptr)
        return RefillAlloc(cache, bin, bytes);
    const std::uint32_t classBytes = kClassBytes[bin];
    cache.mpBins[bin] = NextOf(block);
    --cache.mBinCounts[bin];
    cache.mCachedBytes -= classBytes;
    AddLive(cache, classBytes);
    return block;
}

// The bin is over its limits: a batch from its top goes to the depot, or, with the depot's slots
// all taken, back to TLSF; with the lock taken too, the bin stays as it is until its next free.
QF_NOINLINE void TrimToDepot(ThreadCache& cache, int bin) {
    if (cache.mBinCounts[bin] >= kBatchCount) {
        void* first = cache.mpBins[bin];
        void* last = first;
        for (int i = 1; i < kBatchCount; ++i)
            last = NextOf(last);
        void* rest = NextOf(last);
        SetNext(last, nullptr);
        for (std::atomic<void*>& slot : gDepot[bin].mSlots) {
            void* empty = nullptr;
            if (slot.load(std::memory_order_relaxed) == nullptr &&
                slot.compare_exchange_strong(empty, first, std::memory_order_release, std::memory_order_relaxed)) {
                cache.mpBins[bin] = rest;
                cache.mBinCounts[bin] -= kBatchCount;
                cache.mCachedBytes -= static_cast<std::int64_t>(kBatchCount) * kClassBytes[bin];
                return;
            }
        }
        SetNext(last, rest);
    }
    std::unique_lock<std::mutex> lock = TryLock();
    if (lock.owns_lock())
        TrimBin(cache, bin, cache.mBinCounts[bin] / 2);
}

// Frees a region block whose bytes are no longer counted, now or, with the lock taken, later.
QF_NOINLINE void FreeToHeap(void* block) {
    std::unique_lock<std::mutex> lock = TryLock();
    if (lock.owns_lock())
        HeapFree(block);
    else
        FreeLater(block);
}

inline void CachedFree(ThreadCache& cache, void* block, std::size_t size) {
    const int bin = BinOfBlock(size);
    AddLive(cache, -static_cast<std::int64_t>(size));
    if (bin == 0) {
        // A block TLSF gave larger than its class, or one made when the region was nearly full.
        FreeToHeap(block);
        return;
    }
    SetNext(block, cache.mpBins[bin]);
    cache.mpBins[bin] = block;
    ++cache.mBinCounts[bin];
    cache.mCachedBytes += static_cast<std::int64_t>(size);
    if (cache.mBinCounts[bin] > kBinMax || static_cast<std::uint32_t>(cache.mBinCounts[bin]) * size > kBinMaxBytes ||
        cache.mCachedBytes > kCacheMaxBytes)
        TrimToDepot(cache, bin);
}

// A request no thread cache serves: too large for one, or made while the thread is ending.
QF_NOINLINE void* UncachedAlloc(std::size_t bytes) {
    if (bytes < SmallBlockHeap::kRegionBytes && !Refused(bytes)) {
        std::unique_lock<std::mutex> lock = TryLock();
        if (lock.owns_lock()) {
            if (void* block = HeapAlloc(bytes)) {
                gLiveOffset.fetch_add(static_cast<std::int64_t>(tlsf_block_size(block)), std::memory_order_relaxed);
                return block;
            }
        }
    }
    return EngineHeap::Alloc(bytes);
}

} // namespace

namespace SmallBlockHeap {

void* Alloc(std::size_t bytes) {
    if (const int bin = BinFor(bytes); bin != 0) {
        if (ThreadCache* cache = UsableCache()) {
            if (void* block = CachedAlloc(*cache, bin, bytes))
                return block;
            return EngineHeap::Alloc(bytes);
        }
    }
    return UncachedAlloc(bytes);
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
    gLiveOffset.fetch_sub(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    FreeToHeap(block);
}

bool Contains(const void* p) {
    return InRegion(gpRegion.load(std::memory_order_acquire), p);
}

const void* GetRegion() {
    return gpRegion.load(std::memory_order_acquire);
}

std::int32_t GetBytesInUse() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::int64_t total = gLiveOffset.load(std::memory_order_relaxed);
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
    // The depot's and the pending blocks go with the region.
    DrainDepot(false);
    gpPending.store(nullptr, std::memory_order_relaxed);
    unsigned char* region = gpRegion.exchange(nullptr, std::memory_order_acq_rel);
    if (gHeap != nullptr)
        tlsf_destroy(gHeap);
    gHeap = nullptr;
    EngineHeap::Free(region);
    // Every thread's count starts again from 0; their cached blocks went with the region.
    std::int64_t live = 0;
    for (const ThreadCache* cache = gpThreads; cache != nullptr; cache = cache->mpNext)
        live += cache->mLive.load(std::memory_order_relaxed);
    gLiveOffset.store(-live, std::memory_order_relaxed);
    gHeldBytes = 0;
    gPeakBytes = 0;
    gSmallestRefused.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
    gGeneration.fetch_add(1, std::memory_order_acq_rel);
    if (tCache.mbRegistered)
        tCache.mGeneration = gGeneration.load(std::memory_order_relaxed);
}
