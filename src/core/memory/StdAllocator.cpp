#include "core/memory/StdAllocator.h"

#include "core/memory/Tlsf.h"

#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>

// Blocks of up to kCachedMax bytes come from spans: kSpanBytes pieces of the region, aligned to
// their size, each carved by one thread (its owner) into blocks of the size classes. A span's
// owner is found from a block's address through the span table and the block's class from the
// size its release is given, so no block carries a header. Since only the owner carves a span
// and takes its blocks back, the blocks of two threads never share a cache line: with blocks of
// all threads side by side in one heap, their stores stalled each other.
//
// A thread keeps the free blocks of its spans in bins, one per class. A block released by
// another thread goes to its owner's remote list (one atomic exchange, no lock), which the owner
// empties into its bins when a bin runs dry. A thread that ends gives back the spans all of whose
// blocks are free; its record, with the spans that still have live blocks, waits for the next
// thread to take it over.
//
// TLSF serves the spans and the larger blocks. It is behind a mutex, but no string operation
// waits for it: a thread that finds it taken (its holder may have been preempted) serves the
// request from the engine heap, or leaves a block to free on a pending list that the next holder
// empties. Only a thread's first and last use of the heap and the totals wait for the lock.
namespace {

constexpr std::size_t kCachedMax = 512; // larger blocks always go through the lock
constexpr std::size_t kSpanShift = 15;
constexpr std::size_t kSpanBytes = std::size_t{1} << kSpanShift;
// The last line of a span is never carved: the header of the TLSF block after it lies there.
constexpr std::size_t kSpanTail = 64;
constexpr std::size_t kSpanSlots = SmallBlockHeap::kRegionBytes / kSpanBytes + 1;
// The class sizes: multiples of 16, so every block keeps the alignment of the span's start, and
// at most an eighth larger than a request beyond 128 bytes.
constexpr std::uint32_t kClassBytes[] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512};
constexpr int kBinCount = static_cast<int>(std::size(kClassBytes)); // bin 0: not a class
// A block on a remote list holds the next one in its first bytes and its bin at this offset.
constexpr std::size_t kRemoteBinOffset = sizeof(void*);

// The bin of each request size in 16-byte steps, (bytes + 15) / 16 for 0..kCachedMax bytes.
constexpr auto kBinOfSixteenth = [] {
    std::array<std::uint8_t, kCachedMax / 16 + 1> bins{};
    int bin = 1;
    for (std::size_t sixteenth = 0; sixteenth < bins.size(); ++sixteenth) {
        while (kClassBytes[bin] < sixteenth * 16)
            ++bin;
        bins[sixteenth] = static_cast<std::uint8_t>(bin);
    }
    return bins;
}();

// A thread's share of the small-block heap. Records are never freed: a thread that ends leaves
// its record for the next thread to take over, with whatever spans still have live blocks.
struct alignas(64) ThreadHeap {
    // Written by the owner only.
    void* mpBins[kBinCount]; // each free block holds the next one in its first bytes
    unsigned char* mpCarve;  // the next block of the current span
    unsigned char* mpCarveEnd;
    int mCurrentSpan; // slot of the span being carved; -1 for none
    std::uint32_t mGeneration;
    // Bytes of region blocks this thread handed out minus those it took back; the totals read it.
    std::atomic<std::int64_t> mLive;
    // Written under the lock; a release reads it without.
    std::atomic<bool> mbInUse; // a thread owns the record
    ThreadHeap* mpNextRecord;  // the lock guards it
    // Blocks of this record's spans released by other threads; on a line of its own.
    alignas(64) std::atomic<void*> mpRemote;
};

// Everything the threads share, in one object. A word that some threads write while others
// read it on every string operation has a cache line of its own.
struct SharedHeap {
    // The owner of each span-aligned piece of the region (from the region's start rounded down
    // to kSpanBytes), null where no span lies. Written under the lock, read by every release;
    // first, so a release indexes it from the object's own address.
    alignas(64) std::atomic<ThreadHeap*> mpOwners[kSpanSlots]{};
    alignas(64) std::mutex mMutex;
    // Published only once the heap over it exists; Free reads it without the lock.
    alignas(64) std::atomic<unsigned char*> mpRegion{nullptr};
    // Changes when the heap is shut down, so records drop blocks of the old region.
    alignas(64) std::atomic<std::uint32_t> mGeneration{1};
    // The smallest request TLSF refused since it last got a block back: larger ones fail too, so
    // they go straight to the engine heap.
    alignas(64) std::atomic<std::size_t> mSmallestRefused{std::numeric_limits<std::size_t>::max()};
    // Region blocks whose free found the lock taken, linked through their first bytes; their
    // bytes are no longer counted in use. Emptied by whoever takes the lock next.
    alignas(64) std::atomic<void*> mpPending{nullptr};
    // Bytes of TLSF blocks handed out directly plus the bytes carved from spans, and its peak.
    alignas(64) std::atomic<std::int64_t> mHeldBytes{0};
    alignas(64) std::atomic<std::int32_t> mPeakBytes{0};
    // Live bytes counted outside the records in use.
    alignas(64) std::atomic<std::int64_t> mLiveOffset{0};

    // The lock guards the rest.
    // Bytes carved from each span, kept by its owner for when it gives spans back.
    alignas(64) std::uint32_t mSpanCarved[kSpanSlots]{};
    tlsf_t mTlsf = nullptr;
    std::uintptr_t mSpanBase = 0; // the region's start rounded down to kSpanBytes
    std::int64_t mSpanHeldBytes = 0;
    ThreadHeap* mpRecords = nullptr;
};
// Global because strings are made before main and after it, from any thread; constant
// initialised, so no string finds it unmade.
constinit SharedHeap gShared;

// The calling thread's record. Trivial, so reading it costs no first-use check.
struct ThreadSlot {
    ThreadHeap* mpHeap = nullptr;
    bool mbRetired = false; // the thread's end gave its record back: it takes no other
};
constinit thread_local ThreadSlot tThread;

struct HeapRetirer {
    bool mbArmed = false;
    ~HeapRetirer();
};
// Apart from tThread: its destructor, the one hook at a thread's end, would put a first-use
// check on every read of the record.
thread_local HeapRetirer tRetirer;

bool InRegion(const unsigned char* region, const void* p) {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto start = reinterpret_cast<std::uintptr_t>(region);
    return region != nullptr && address >= start && address - start < SmallBlockHeap::kRegionBytes;
}

// Only for a pointer inside the region.
std::size_t SpanSlotOf(const unsigned char* region, const void* p) {
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(region) & ~std::uintptr_t{kSpanBytes - 1};
    return (reinterpret_cast<std::uintptr_t>(p) - base) >> kSpanShift;
}

void* NextOf(void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void SetNext(void* block, void* next) {
    std::memcpy(block, &next, sizeof next);
}

void AddHeld(std::int64_t bytes) {
    const std::int64_t held = gShared.mHeldBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int32_t peak = gShared.mPeakBytes.load(std::memory_order_relaxed);
    while (held > peak &&
           !gShared.mPeakBytes.compare_exchange_weak(peak, static_cast<std::int32_t>(held), std::memory_order_relaxed,
                                                     std::memory_order_relaxed)) {
    }
}

void AddLive(ThreadHeap& heap, std::int64_t bytes) {
    heap.mLive.store(heap.mLive.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

// Called with the lock held.
void CreateHeap() {
    auto* region = static_cast<unsigned char*>(EngineHeap::Alloc(SmallBlockHeap::kRegionBytes));
    if (region == nullptr)
        return;
    gShared.mTlsf = tlsf_create(region, SmallBlockHeap::kRegionBytes);
    if (gShared.mTlsf == nullptr) {
        EngineHeap::Free(region);
        return;
    }
    gShared.mSpanBase = reinterpret_cast<std::uintptr_t>(region) & ~std::uintptr_t{kSpanBytes - 1};
    gShared.mpRegion.store(region, std::memory_order_release);
}

void BlockCameBack() {
    if (gShared.mSmallestRefused.load(std::memory_order_relaxed) != std::numeric_limits<std::size_t>::max())
        gShared.mSmallestRefused.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
}

// Called with the lock held. Frees a block TLSF handed out directly.
void HeapFree(void* block) {
    gShared.mHeldBytes.fetch_sub(static_cast<std::int64_t>(tlsf_block_size(block)), std::memory_order_relaxed);
    tlsf_free(gShared.mTlsf, block);
    BlockCameBack();
}

// Called with the lock held. Frees the blocks whose free found the lock taken.
void DrainPending() {
    if (gShared.mpPending.load(std::memory_order_relaxed) == nullptr)
        return;
    void* block = gShared.mpPending.exchange(nullptr, std::memory_order_acquire);
    while (block != nullptr) {
        void* next = NextOf(block);
        HeapFree(block);
        block = next;
    }
}

// Called with the lock held. A block straight from TLSF, counted as held.
void* HeapAlloc(std::size_t bytes) {
    if (gShared.mTlsf == nullptr)
        CreateHeap();
    if (gShared.mTlsf == nullptr)
        return nullptr;
    void* block = tlsf_malloc(gShared.mTlsf, bytes);
    if (block == nullptr) {
        if (bytes < gShared.mSmallestRefused.load(std::memory_order_relaxed))
            gShared.mSmallestRefused.store(bytes, std::memory_order_relaxed);
        return nullptr;
    }
    AddHeld(static_cast<std::int64_t>(tlsf_block_size(block)));
    return block;
}

// The lock if it is free at once (having emptied the pending list), else an empty lock: string
// operations never wait for a holder that may not be running.
std::unique_lock<std::mutex> TryLock() {
    std::unique_lock<std::mutex> lock(gShared.mMutex, std::try_to_lock);
    if (lock.owns_lock())
        DrainPending();
    return lock;
}

// Leaves a region block for the next holder of the lock to free.
void FreeLater(void* block) {
    void* head = gShared.mpPending.load(std::memory_order_relaxed);
    do
        SetNext(block, head);
    while (!gShared.mpPending.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
}

bool Refused(std::size_t bytes) {
    return bytes >= gShared.mSmallestRefused.load(std::memory_order_relaxed);
}

// Frees a region block TLSF handed out directly, whose bytes are no longer counted, now or, with
// the lock taken, later.
void FreeToHeap(void* block) {
    std::unique_lock<std::mutex> lock = TryLock();
    if (lock.owns_lock())
        HeapFree(block);
    else
        FreeLater(block);
}

// Forgets every block and span of a record whose region is gone.
void ResetRecord(ThreadHeap& heap) {
    for (void*& bin : heap.mpBins)
        bin = nullptr;
    heap.mpCarve = nullptr;
    heap.mpCarveEnd = nullptr;
    heap.mCurrentSpan = -1;
    heap.mpRemote.store(nullptr, std::memory_order_relaxed);
}

// Moves the blocks other threads released into the bins.
void DrainRemote(ThreadHeap& heap) {
    void* block = heap.mpRemote.exchange(nullptr, std::memory_order_acquire);
    while (block != nullptr) {
        void* next = NextOf(block);
        const int bin = static_cast<unsigned char*>(block)[kRemoteBinOffset];
        SetNext(block, heap.mpBins[bin]);
        heap.mpBins[bin] = block;
        block = next;
    }
}

// Called with the lock held, by the record's owner or for a record no thread owns. Gives back to
// TLSF every span of the record all of whose carved blocks are free; true when there was one.
bool ReleaseFreeSpans(ThreadHeap& heap) {
    DrainRemote(heap);
    const unsigned char* region = gShared.mpRegion.load(std::memory_order_relaxed);
    if (heap.mCurrentSpan >= 0) {
        const auto start = gShared.mSpanBase + (static_cast<std::uintptr_t>(heap.mCurrentSpan) << kSpanShift);
        gShared.mSpanCarved[heap.mCurrentSpan] =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(heap.mpCarve) - start);
    }
    std::array<std::uint32_t, kSpanSlots> freeBytes{};
    for (int bin = 1; bin < kBinCount; ++bin) {
        for (void* block = heap.mpBins[bin]; block != nullptr; block = NextOf(block))
            freeBytes[SpanSlotOf(region, block)] += kClassBytes[bin];
    }
    std::array<bool, kSpanSlots> released{};
    bool any = false;
    for (std::size_t slot = 0; slot < kSpanSlots; ++slot) {
        if (gShared.mpOwners[slot].load(std::memory_order_relaxed) != &heap ||
            freeBytes[slot] != gShared.mSpanCarved[slot])
            continue;
        released[slot] = true;
        any = true;
    }
    if (!any)
        return false;
    for (int bin = 1; bin < kBinCount; ++bin) {
        void** link = &heap.mpBins[bin];
        while (*link != nullptr) {
            void* block = *link;
            if (released[SpanSlotOf(region, block)])
                *link = NextOf(block);
            else
                link = static_cast<void**>(block);
        }
    }
    for (std::size_t slot = 0; slot < kSpanSlots; ++slot) {
        if (!released[slot])
            continue;
        gShared.mpOwners[slot].store(nullptr, std::memory_order_relaxed);
        gShared.mHeldBytes.fetch_sub(gShared.mSpanCarved[slot], std::memory_order_relaxed);
        gShared.mSpanCarved[slot] = 0;
        gShared.mSpanHeldBytes -= kSpanBytes;
        tlsf_free(gShared.mTlsf, reinterpret_cast<void*>(gShared.mSpanBase + (slot << kSpanShift)));
        if (static_cast<int>(slot) == heap.mCurrentSpan) {
            heap.mCurrentSpan = -1;
            heap.mpCarve = nullptr;
            heap.mpCarveEnd = nullptr;
        }
    }
    BlockCameBack();
    return true;
}

// Called with the lock held. A new span for the record to carve; false when the region has no
// room for one even after the record gave back its free spans.
bool TakeSpan(ThreadHeap& heap) {
    if (gShared.mTlsf == nullptr)
        CreateHeap();
    if (gShared.mTlsf == nullptr || Refused(kSpanBytes * 2))
        return false;
    void* span = tlsf_memalign(gShared.mTlsf, kSpanBytes, kSpanBytes);
    if (span == nullptr && ReleaseFreeSpans(heap))
        span = tlsf_memalign(gShared.mTlsf, kSpanBytes, kSpanBytes);
    if (span == nullptr)
        return false;
    if (heap.mCurrentSpan >= 0) {
        const auto start = gShared.mSpanBase + (static_cast<std::uintptr_t>(heap.mCurrentSpan) << kSpanShift);
        gShared.mSpanCarved[heap.mCurrentSpan] =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(heap.mpCarve) - start);
    }
    const std::size_t slot = SpanSlotOf(gShared.mpRegion.load(std::memory_order_relaxed), span);
    gShared.mpOwners[slot].store(&heap, std::memory_order_relaxed);
    gShared.mSpanCarved[slot] = 0;
    gShared.mSpanHeldBytes += kSpanBytes;
    heap.mCurrentSpan = static_cast<int>(slot);
    heap.mpCarve = static_cast<unsigned char*>(span);
    heap.mpCarveEnd = heap.mpCarve + kSpanBytes - kSpanTail;
    return true;
}

#if defined(__GNUC__)
#define QF_NOINLINE __attribute__((noinline))
#else
#define QF_NOINLINE
#endif

// The calling thread's record, taken over from an ended thread or made, and cleared of blocks of
// a heap that was shut down; null once the thread is ending or no record can be had.
QF_NOINLINE ThreadHeap* PrepareHeap() {
    if (tThread.mbRetired)
        return nullptr;
    std::lock_guard<std::mutex> lock(gShared.mMutex);
    const std::uint32_t generation = gShared.mGeneration.load(std::memory_order_acquire);
    ThreadHeap* heap = tThread.mpHeap;
    if (heap == nullptr) {
        for (ThreadHeap* record = gShared.mpRecords; record != nullptr && heap == nullptr;
             record = record->mpNextRecord) {
            if (!record->mbInUse.load(std::memory_order_relaxed))
                heap = record;
        }
        if (heap == nullptr) {
            void* memory = EngineHeap::AllocAligned(sizeof(ThreadHeap), alignof(ThreadHeap));
            if (memory == nullptr)
                return nullptr;
            heap = new (memory) ThreadHeap{};
            heap->mCurrentSpan = -1;
            heap->mGeneration = 0;
            heap->mpNextRecord = gShared.mpRecords;
            gShared.mpRecords = heap;
        }
        heap->mbInUse.store(true, std::memory_order_relaxed);
        tThread.mpHeap = heap;
        tRetirer.mbArmed = true; // so the thread's end gives the record back
    }
    if (heap->mGeneration != generation)
        ResetRecord(*heap);
    heap->mGeneration = generation;
    return heap;
}

// The calling thread's record, ready for use, or null.
inline ThreadHeap* UsableHeap() {
    ThreadHeap* heap = tThread.mpHeap;
    if (heap != nullptr && heap->mGeneration == gShared.mGeneration.load(std::memory_order_acquire)) [[likely]]
        return heap;
    return PrepareHeap();
}

HeapRetirer::~HeapRetirer() {
    ThreadHeap* heap = tThread.mpHeap;
    if (heap == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gShared.mMutex);
    if (heap->mGeneration == gShared.mGeneration.load(std::memory_order_relaxed) && gShared.mTlsf != nullptr)
        ReleaseFreeSpans(*heap);
    gShared.mLiveOffset.fetch_add(heap->mLive.load(std::memory_order_relaxed), std::memory_order_relaxed);
    heap->mLive.store(0, std::memory_order_relaxed);
    heap->mbInUse.store(false, std::memory_order_relaxed);
    tThread.mpHeap = nullptr;
    tThread.mbRetired = true;
}

// The bin of a request; 0 when the request is larger than every class.
int BinFor(std::size_t bytes) {
    return bytes > kCachedMax ? 0 : kBinOfSixteenth[(bytes + 15) / 16];
}

// A request no span serves: too large for the classes, made while the thread is ending, or made
// when no span could be had. The block comes straight from TLSF, else from the engine heap.
QF_NOINLINE void* UncachedAlloc(std::size_t bytes) {
    if (bytes < SmallBlockHeap::kRegionBytes && !Refused(bytes)) {
        std::unique_lock<std::mutex> lock = TryLock();
        if (lock.owns_lock()) {
            void* block = HeapAlloc(bytes);
            // A full region first takes back the calling thread's spans whose blocks are all free.
            ThreadHeap* heap = tThread.mpHeap;
            if (block == nullptr && heap != nullptr &&
                heap->mGeneration == gShared.mGeneration.load(std::memory_order_relaxed) && ReleaseFreeSpans(*heap))
                block = HeapAlloc(bytes);
            if (block != nullptr) {
                gShared.mLiveOffset.fetch_add(static_cast<std::int64_t>(tlsf_block_size(block)),
                                              std::memory_order_relaxed);
                return block;
            }
        }
    }
    return EngineHeap::Alloc(bytes);
}

// The bin is empty: blocks other threads gave back, else a block carved from the current span or
// a new one, else a block from TLSF or the engine heap.
QF_NOINLINE void* RefillAlloc(ThreadHeap& heap, int bin, std::size_t bytes) {
    const std::uint32_t classBytes = kClassBytes[bin];
    if (heap.mpRemote.load(std::memory_order_relaxed) != nullptr) {
        DrainRemote(heap);
        if (void* block = heap.mpBins[bin]) {
            heap.mpBins[bin] = NextOf(block);
            AddLive(heap, classBytes);
            return block;
        }
    }
    if (heap.mpCarve == nullptr || static_cast<std::size_t>(heap.mpCarveEnd - heap.mpCarve) < classBytes) {
        std::unique_lock<std::mutex> lock = TryLock();
        // Not a block straight from TLSF: it could share a line with another thread's.
        if (!lock.owns_lock())
            return EngineHeap::Alloc(bytes);
        if (!TakeSpan(heap)) {
            // The region has no room for a span: a block straight from TLSF while it has any.
            lock.unlock();
            return UncachedAlloc(bytes);
        }
    }
    void* block = heap.mpCarve;
    heap.mpCarve += classBytes;
    AddHeld(classBytes);
    AddLive(heap, classBytes);
    return block;
}

// A block of another thread's span goes to that thread's remote list. When the thread has
// ended, its spans whose blocks are now all free go back to TLSF at once if the lock is free, so
// they do not wait for the next thread to take the record over.
QF_NOINLINE void FreeRemote(ThreadHeap& owner, void* block, int bin) {
    static_cast<unsigned char*>(block)[kRemoteBinOffset] = static_cast<unsigned char>(bin);
    void* head = owner.mpRemote.load(std::memory_order_relaxed);
    do
        SetNext(block, head);
    while (!owner.mpRemote.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
    if (ThreadHeap* heap = tThread.mpHeap)
        AddLive(*heap, -static_cast<std::int64_t>(kClassBytes[bin]));
    else
        gShared.mLiveOffset.fetch_sub(kClassBytes[bin], std::memory_order_relaxed);
    if (!owner.mbInUse.load(std::memory_order_relaxed)) {
        std::unique_lock<std::mutex> lock = TryLock();
        if (lock.owns_lock() && !owner.mbInUse.load(std::memory_order_relaxed) &&
            owner.mGeneration == gShared.mGeneration.load(std::memory_order_relaxed) && gShared.mTlsf != nullptr)
            ReleaseFreeSpans(owner);
    }
}

} // namespace

namespace SmallBlockHeap {

void* Alloc(std::size_t bytes) {
    if (const int bin = BinFor(bytes); bin != 0) {
        if (ThreadHeap* heap = UsableHeap()) [[likely]] {
            if (void* block = heap->mpBins[bin]) [[likely]] {
                heap->mpBins[bin] = NextOf(block);
                AddLive(*heap, kClassBytes[bin]);
                return block;
            }
            return RefillAlloc(*heap, bin, bytes);
        }
    }
    return UncachedAlloc(bytes);
}

void Free(void* block, std::size_t bytes) {
    if (block == nullptr)
        return;
    const unsigned char* region = gShared.mpRegion.load(std::memory_order_acquire);
    if (!InRegion(region, block)) {
        EngineHeap::Free(block);
        return;
    }
    if (ThreadHeap* owner = gShared.mpOwners[SpanSlotOf(region, block)].load(std::memory_order_relaxed)) {
        const int bin = BinFor(bytes);
        // A size no class has cannot be a span block's: the block is left alone rather than
        // filed under a class it may be smaller than.
        if (bin == 0)
            return;
        if (owner == tThread.mpHeap) [[likely]] {
            SetNext(block, owner->mpBins[bin]);
            owner->mpBins[bin] = block;
            AddLive(*owner, -static_cast<std::int64_t>(kClassBytes[bin]));
            return;
        }
        FreeRemote(*owner, block, bin);
        return;
    }
    gShared.mLiveOffset.fetch_sub(static_cast<std::int64_t>(tlsf_block_size(block)), std::memory_order_relaxed);
    FreeToHeap(block);
}

std::size_t GetUsableSize(const void* block, std::size_t bytes) {
    const unsigned char* region = gShared.mpRegion.load(std::memory_order_acquire);
    if (!InRegion(region, block))
        return 0;
    if (gShared.mpOwners[SpanSlotOf(region, block)].load(std::memory_order_relaxed) != nullptr)
        return kClassBytes[BinFor(bytes)];
    return tlsf_block_size(const_cast<void*>(block));
}

bool Contains(const void* p) {
    return InRegion(gShared.mpRegion.load(std::memory_order_acquire), p);
}

const void* GetRegion() {
    return gShared.mpRegion.load(std::memory_order_acquire);
}

std::int32_t GetBytesInUse() {
    std::lock_guard<std::mutex> lock(gShared.mMutex);
    std::int64_t total = gShared.mLiveOffset.load(std::memory_order_relaxed);
    for (const ThreadHeap* heap = gShared.mpRecords; heap != nullptr; heap = heap->mpNextRecord)
        total += heap->mLive.load(std::memory_order_relaxed);
    return static_cast<std::int32_t>(total);
}

std::int32_t GetPeakBytes() {
    return gShared.mPeakBytes.load(std::memory_order_relaxed);
}

std::int32_t GetSpanBytes() {
    std::lock_guard<std::mutex> lock(gShared.mMutex);
    return static_cast<std::int32_t>(gShared.mSpanHeldBytes);
}

} // namespace SmallBlockHeap

void ShutdownSmallBlockHeap() {
    std::lock_guard<std::mutex> lock(gShared.mMutex);
    // The spans and the pending blocks go with the region.
    gShared.mpPending.store(nullptr, std::memory_order_relaxed);
    for (std::atomic<ThreadHeap*>& owner : gShared.mpOwners)
        owner.store(nullptr, std::memory_order_relaxed);
    for (std::uint32_t& carved : gShared.mSpanCarved)
        carved = 0;
    unsigned char* region = gShared.mpRegion.exchange(nullptr, std::memory_order_acq_rel);
    if (gShared.mTlsf != nullptr)
        tlsf_destroy(gShared.mTlsf);
    gShared.mTlsf = nullptr;
    EngineHeap::Free(region);
    gShared.mSpanBase = 0;
    gShared.mSpanHeldBytes = 0;
    // Every record's count starts again from 0.
    std::int64_t live = 0;
    for (ThreadHeap* heap = gShared.mpRecords; heap != nullptr; heap = heap->mpNextRecord)
        live += heap->mLive.load(std::memory_order_relaxed);
    gShared.mLiveOffset.store(-live, std::memory_order_relaxed);
    gShared.mHeldBytes.store(0, std::memory_order_relaxed);
    gShared.mPeakBytes.store(0, std::memory_order_relaxed);
    gShared.mSmallestRefused.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
    gShared.mGeneration.fetch_add(1, std::memory_order_acq_rel);
    // Records no thread owns and the caller's own start afresh now; the others on their next use.
    const std::uint32_t generation = gShared.mGeneration.load(std::memory_order_relaxed);
    for (ThreadHeap* heap = gShared.mpRecords; heap != nullptr; heap = heap->mpNextRecord) {
        if (!heap->mbInUse.load(std::memory_order_relaxed) || heap == tThread.mpHeap) {
            ResetRecord(*heap);
            heap->mGeneration = generation;
        }
    }
}
