#pragma once

#include "core/LinkedList.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/PoolFigures.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// A fixed-size object pool: elements of one size, carved from blocks taken from the engine
// heap. Every pool is on the global list (walked by ReleaseAllEmptyBlocks); size-class pools
// are also on the size-class list, in rising element size (searched by FindPoolForSize).
//
// A free element holds, in its first 32-bit word, the number of the next free element of its
// block counted from 1 (0 ends the list), and in its second word kFreeMarker; handing it out
// sets the second word to 0. Elements are at least 8 bytes. A block hands out its elements
// from its free list first, then in order from the part never used, so storage is touched
// only when an element is first handed out; whether an element is live is kept in a bit map
// beside the block, since a live element's data may hold the marker.
//
// Alloc and Free take constant time (amortised): the blocks with free elements are on a list of
// their own (a block that became full leaves it when Alloc finds it at the head), and Alloc
// takes from the block last freed into (unless a new block still has never-used elements), so
// the element handed out is most often the one just freed, still in the cache. A block's
// storage is aligned to its size rounded up to a power of two, and at least to a grown block's
// (the granule); a small table holds each block under every granule its storage spans, so Free
// finds the owning block in one lookup of the pointer's granule, without touching memory the
// pool does not hold. A pool with one block of storage, as most are, skips the table. The
// common paths of both (a free into a block that has free elements, an alloc from the block
// last freed into) are inline and touch no pool-wide count but the element total, so a churn
// of one kind of record costs no call and a step waits on no earlier step's bookkeeping.
//
// Elements lie at multiples of the element size from a 16-byte aligned start, so an element
// is aligned to the largest power of two (up to 16) dividing its size; a class pool of
// sizeof(T) therefore suits T.
//
// No locking: pools belong to the main thread.
class MemoryPool : public ListNode<MemoryPool, 0>, public ListNode<MemoryPool, 1> {
public:
    static constexpr std::uint32_t kFreeMarker = 0x12345678;

    // One run of elements. The record and its storage come from the engine heap. List 0 holds
    // every block of the pool, list 1 every block with free elements and some full ones.
    class Block : public ListNode<Block, 0>, public ListNode<Block, 1> {
    public:
        // An empty block that will allocate and own its storage.
        Block(int elementSize, int tag);
        // A block over the caller's storage (which must hold the count given to Init); the
        // block never frees it.
        Block(int elementSize, int tag, void* storage);
        // Frees owned storage and the live map; elements still in use become invalid.
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        // Makes count elements free, allocating the storage first when the block has none
        // (aligned to GetStorageAlignment, or to alignment when that is larger). No element is
        // written. False when an allocation fails or the storage would reach 4 GB.
        bool Init(int count, std::size_t alignment = 0);
        // Takes the first free element, or else the first never used; the caller checks
        // mFreeCount first.
        void* Pop();
        // Takes the first element of the free list; the caller checks mFreeHead first.
        void* PopListed() {
            const std::uint32_t index = mFreeHead - 1;
            unsigned char* element =
                mpStorage + static_cast<std::size_t>(index) * static_cast<std::size_t>(mElementSize);
            std::memcpy(&mFreeHead, element, sizeof mFreeHead);
            constexpr std::uint32_t kLive = 0;
            std::memcpy(element + sizeof(std::uint32_t), &kLive, sizeof kLive);
            mpLiveBits[index / 64] |= std::uint64_t{1} << (index % 64);
            --mFreeCount;
            return element;
        }
        // Pushes element index back on the free list.
        void Push(std::uint32_t index);
        // Pushes the element at index, starting at element, back on the free list when it is
        // handed out; false (nothing done) when it is free already.
        bool TakeBack(void* element, std::uint32_t index) {
            // The live bit is tested and cleared in one read of its word; the element itself is
            // known, so the push writes it without finding it again.
            std::uint64_t& liveWord = mpLiveBits[index / 64];
            const std::uint64_t liveBit = std::uint64_t{1} << (index % 64);
            if ((liveWord & liveBit) == 0)
                return false;
            liveWord &= ~liveBit;
            const std::uint32_t link[2] = {mFreeHead, kFreeMarker};
            std::memcpy(element, link, sizeof link);
            mFreeHead = index + 1;
            ++mFreeCount;
            return true;
        }
        // The index of the element starting at p, or -1 when p is not an element's start in
        // this block.
        std::int64_t IndexOf(const void* p) const;
        // True when element index is not handed out.
        bool IsFree(std::uint32_t index) const;
        // Puts every element still handed out back on the free list; returns how many there were.
        int Reclaim();
        // True when p lies inside the storage.
        bool Contains(const void* p) const {
            return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(mpStorage) < mStorageBytes;
        }
        void* ElementAt(int index) const {
            return mpStorage + static_cast<std::size_t>(index) * static_cast<std::size_t>(mElementSize);
        }

        // The alignment Init gives owned storage of count elements of elementSize bytes.
        static std::size_t GetStorageAlignment(int elementSize, int count);

        std::uint32_t mFreeHead = 0; // first free element counted from 1; 0: none
        int mElementSize;
        int mTag;
        bool mbOwnsStorage;
        bool mbHasFree = false; // on the pool's list of blocks with free elements (may be full)
        bool mbOwnsLiveBits = false;
        int mCapacity = 0;
        int mFreeCount = 0;
        int mNextUnused = 0; // elements from here on were never handed out
        unsigned char* mpStorage = nullptr;
        std::uint64_t* mpLiveBits = nullptr; // one bit per element, set while handed out
        std::uint64_t mReciprocal;           // 2^64 / mElementSize rounded up, for IndexOf
        std::uintptr_t mStorageBytes = 0;    // mCapacity elements; 0 until Init
    };

    // The name only labels diagnostics; it is not kept. Element sizes below 8 are raised to 8.
    MemoryPool(bool sizeClass, const char* name, int elementSize, int initialCount, int growCount, int tag);
    // A class pool (not a size class) with the figures' counts and tag.
    MemoryPool(const PoolFigures& figures, int elementSize);
    // Frees every block; elements still in use become invalid.
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // One element (size and label are ignored). When every block is full, a growing pool adds
    // a block; a non-growing one returns an engine-heap block of the element size. Null only
    // when the engine heap fails.
    void* Alloc(std::size_t = 0, const char* = nullptr) {
        // The block last freed into hands out the element just freed, still in the cache; only
        // a new block's never-used elements go before it, and a block's own free list goes before
        // its never-used ones. Inline: a churn of one kind of record costs no call here.
        Block* recent = mpRecent;
        const Block* head = mHasFree.GetHead();
        if (recent != nullptr && recent->mFreeHead != 0 && head != nullptr &&
            (head == recent || head->mNextUnused == head->mCapacity)) {
            if (recent->mFreeCount == recent->mCapacity)
                --mEmptyBlocks;
            --mFreeElements;
            return recent->PopListed();
        }
        return AllocFromAnyBlock();
    }
    // True when an element of this pool was taken back, or when a non-growing pool passed a
    // foreign block to the engine heap. False (nothing done) for a pointer no block of a
    // growing pool holds, one that is not at an element's start, or an element that is already
    // free: that second free is logged on "Memory" and ignored, so the element is not handed
    // out twice.
    bool Free(void* element) {
        // The element is written below; start fetching it while its block is looked up.
        __builtin_prefetch(element, 1);
        const Located at = Locate(element);
        // Inline for the element of a block that already has free ones; the rest (foreign
        // pointers, bad ones, a full block joining the list) goes through FreeSlow.
        if (at.mpBlock != nullptr && at.mpBlock->mbHasFree) {
            const std::int64_t index = ElementIndex(at.mOffset, mReciprocal, mElementSize);
            if (index >= 0 && at.mpBlock->TakeBack(element, static_cast<std::uint32_t>(index))) {
                ++mFreeElements;
                mpRecent = at.mpBlock;
                if (at.mpBlock->mFreeCount == at.mpBlock->mCapacity)
                    ++mEmptyBlocks;
                return true;
            }
        }
        return FreeSlow(element, at.mpBlock);
    }

    // Frees every empty block except the head (the newest), so the pool keeps at least one.
    void ReleaseEmptyBlocks();
    // ReleaseEmptyBlocks on every pool; run once per frame.
    static void ReleaseAllEmptyBlocks();

    std::int64_t GetTotalBytes() const { return mTotalElements * mElementSize; }
    std::int64_t GetUsedBytes() const { return (mTotalElements - mFreeElements) * mElementSize; }
    int GetElementSize() const { return mElementSize; }
    int GetBlockCount() const { return mBlocks.GetCount(); }
    int GetTag() const { return mTag; }
    const Block* GetFirstBlock() const { return mBlocks.GetHead(); }

    // The first size-class pool whose elements hold bytes; null above 1024.
    static MemoryPool* FindPoolForSize(std::size_t bytes);

    // "Growing pool \"<name>\" to <count>\n" at console level 2.
    static void LogGrowing(const char* name, int newCount);
    // "Overflowing pool \"<name>\"\n" at console level 1.
    static void LogOverflow(const char* name);

private:
    // Open-addressed table from the start of each granule (a grown block's alignment) of a
    // block's storage to the block and its extent, so one lookup finds the block whatever its
    // size. At most a quarter full, so a lookup almost always ends at the key's own slot.
    struct BlockTable {
        struct Entry {
            std::uintptr_t mKey; // 0: empty slot
            Block* mpBlock;
            std::uintptr_t mStorage; // the block's storage start
            std::uintptr_t mStorageBytes;
        };
        // Before the first block: one empty slot, never written, so a lookup needs no test for
        // a missing table.
        static constexpr Entry kNoEntries{};
        Entry* mpEntries = const_cast<Entry*>(&kNoEntries);
        std::size_t mMask = 0; // slots - 1
        std::size_t mCount = 0;
        int mGranuleShift = 0; // log2 of the granule

        const Entry* Find(std::uintptr_t key) const {
            for (std::size_t slot = Slot(key);; slot = (slot + 1) & mMask) {
                if (mpEntries[slot].mKey == key)
                    return &mpEntries[slot];
                if (mpEntries[slot].mKey == 0)
                    return nullptr;
            }
        }
        // The granule number itself: the granules a block covers take neighbouring slots.
        std::size_t Slot(std::uintptr_t key) const { return static_cast<std::size_t>(key >> mGranuleShift) & mMask; }
        bool Add(std::uintptr_t key, Block* block);
        void Remove(std::uintptr_t key);
        void Clear();
    };

    // Alloc when the block last freed into cannot serve.
    void* AllocFromAnyBlock();
    // Free of an element Locate found in block (null: in none) that the inline path did not
    // take back.
    bool FreeSlow(void* element, Block* block);
    Block* CreateBlock(int count);
    // Links a new block at the head and makes it findable; false (block destroyed) when the
    // table cannot grow.
    bool AddBlock(Block* block);
    void DestroyBlock(Block* block);
    // The block whose storage holds p (null: none) and p's offset into it.
    struct Located {
        Block* mpBlock;
        std::uintptr_t mOffset;
    };
    Located Locate(const void* p) const {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        // Most pools never grow past their first block: then there is no table to consult. With
        // several, the table's one look-up costs the same whichever block holds p, where trying
        // the block last freed into first would guess wrong whenever frees move between blocks.
        if (mpSoleBlock != nullptr) {
            const std::uintptr_t offset = address - reinterpret_cast<std::uintptr_t>(mpSoleBlock->mpStorage);
            return {offset < mpSoleBlock->mStorageBytes ? mpSoleBlock : nullptr, offset};
        }
        // The entry carries the block's extent, so the element's index is worked out while the
        // block itself is still being fetched.
        const BlockTable::Entry* entry = mTable.Find(address & ~std::uintptr_t{mGranule - 1});
        if (entry == nullptr)
            return {nullptr, 0};
        // The last granule of a block may end past its storage, where a foreign block can lie.
        const std::uintptr_t offset = address - entry->mStorage;
        return {offset < entry->mStorageBytes ? entry->mpBlock : nullptr, offset};
    }
    // The index of the element at offset bytes into a block's storage (below 4 GB, which Init
    // keeps it), or -1 when no element starts there: multiplying by the rounded-up reciprocal
    // of the element size gives the exact quotient, without a division.
    static std::int64_t ElementIndex(std::uintptr_t offset, std::uint64_t reciprocal, int elementSize) {
        const auto index = static_cast<std::uint64_t>((static_cast<unsigned __int128>(offset) * reciprocal) >> 64);
        return index * static_cast<std::uint64_t>(elementSize) == offset ? static_cast<std::int64_t>(index) : -1;
    }

    LinkedList<Block, 0> mBlocks;  // newest first
    LinkedList<Block, 1> mHasFree; // a new block first, then blocks newest to stop being full first
    Block* mpRecent = nullptr;     // the block last freed into
    Block* mpSoleBlock = nullptr;  // the block with storage when there is exactly one
    int mStorageBlocks = 0;        // blocks with storage
    BlockTable mTable;
    std::size_t mGranule = 0; // a grown block's storage alignment; every block is aligned to it
    std::int64_t mTotalElements = 0;
    std::int64_t mFreeElements = 0;
    int mEmptyBlocks = 0; // blocks with every element free, storage-less ones included
    int mElementSize;
    std::uint64_t mReciprocal; // as each block's
    int mInitialCount;
    int mGrowCount;
    int mTag;
    bool mbInSizeClassList = false;
};

// The pool of class T, made on first use from its figures and sizeof(T). A function-local
// static, so it exists before any static object of another file can need it. Typical use:
//   void* Agent::operator new(std::size_t) { return GetClassPool<Agent, kAgentPool>().Alloc(); }
template <class T, const PoolFigures& kFigures> MemoryPool& GetClassPool() {
    static MemoryPool pool(kFigures, static_cast<int>(sizeof(T)));
    return pool;
}

// A standard container's allocator whose single elements (a map's or a list's nodes) come from
// the pool of their type with the given figures, so a kind's nodes lie together in the order they
// were made; arrays of several come from the engine heap. Failure throws std::bad_alloc, as the
// containers expect. Main thread only, as the pools are.
template <class T, const PoolFigures& kFigures> struct PoolAllocator {
    using value_type = T;
    template <class U> struct rebind { using other = PoolAllocator<U, kFigures>; };

    PoolAllocator() noexcept = default;
    template <class U> PoolAllocator(const PoolAllocator<U, kFigures>&) noexcept {}

    T* allocate(std::size_t n) {
        void* block = nullptr;
        if (n == 1)
            block = GetClassPool<T, kFigures>().Alloc();
        else if (n <= static_cast<std::size_t>(-1) / sizeof(T))
            block = EngineHeap::Alloc(n * sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if (n == 1)
            GetClassPool<T, kFigures>().Free(block);
        else
            EngineHeap::Free(block);
    }

    template <class U> bool operator==(const PoolAllocator<U, kFigures>&) const noexcept { return true; }
};
