#pragma once

#include "core/LinkedList.h"
#include "core/memory/PoolFigures.h"

#include <cstddef>
#include <cstdint>

// A fixed-size object pool: elements of one size, carved from blocks taken from the engine
// heap. Every pool is on the global list (walked by ReleaseAllEmptyBlocks); size-class pools
// are also on the size-class list, in rising element size (searched by FindPoolForSize).
//
// A free element holds, in its first 32-bit word, the number of the next free element of its
// block counted from 1 (0 ends the list), and in its second word kFreeMarker; handing it out
// sets the second word to 0. Elements are at least 8 bytes.
//
// Elements lie at multiples of the element size from a 16-byte aligned start, so an element
// is aligned to the largest power of two (up to 16) dividing its size; a class pool of
// sizeof(T) therefore suits T.
//
// No locking: pools belong to the main thread.
class MemoryPool : public ListNode<MemoryPool, 0>, public ListNode<MemoryPool, 1> {
public:
    static constexpr std::uint32_t kFreeMarker = 0x12345678;

    // One run of elements. The record and its storage come from the engine heap.
    class Block : public ListNode<Block, 0> {
    public:
        // An empty block that will allocate and own its storage.
        Block(int elementSize, int tag);
        // A block over the caller's storage (which must hold the count given to Init); the
        // block never frees it.
        Block(int elementSize, int tag, void* storage);
        // Reclaims the elements still in use, then frees owned storage.
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        // Threads count elements into the free list, allocating the storage first when the
        // block has none. False when that allocation fails or would reach 4 GB.
        bool Init(int count);
        // Pops the first free element; the caller checks mFreeCount first.
        void* Pop();
        // Pushes element index back on the free list.
        void Push(std::uint32_t index);
        // The index of the element starting at p, or -1 when p is not an element's start in
        // this block.
        std::int64_t IndexOf(const void* p) const;
        // True when element index is on the free list. The marker alone is not proof, since a
        // live element's data may hold the same word; the list is walked only when it matches.
        bool IsFree(std::uint32_t index) const;
        // Puts every element not marked free back on the free list; returns how many there were.
        int Reclaim();
        // True when p lies inside the storage.
        bool Contains(const void* p) const;
        void* ElementAt(int index) const { return mpStorage + static_cast<std::size_t>(index) * mElementSize; }

        std::uint32_t mFreeHead = 0; // first free element counted from 1; 0: none
        int mElementSize;
        int mTag;
        bool mbOwnsStorage;
        int mCapacity = 0;
        int mFreeCount = 0;
        unsigned char* mpStorage = nullptr;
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
    void* Alloc(std::size_t size = 0, const char* label = nullptr);
    // True when an element of this pool was taken back, or when a non-growing pool passed a
    // foreign block to the engine heap. False (nothing done) for a pointer no block of a
    // growing pool holds, one that is not at an element's start, or an element that is already
    // free: that second free is logged on "Memory" and ignored, so the element is not handed
    // out twice.
    bool Free(void* element);

    // Frees every empty block except the head (the newest), so the pool keeps at least one.
    void ReleaseEmptyBlocks();
    // ReleaseEmptyBlocks on every pool; run once per frame.
    static void ReleaseAllEmptyBlocks();

    std::int64_t GetTotalBytes() const;
    std::int64_t GetUsedBytes() const;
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
    Block* CreateBlock(int count);
    static void DestroyBlock(Block* block);

    LinkedList<Block, 0> mBlocks; // newest first
    int mElementSize;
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
