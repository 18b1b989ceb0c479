#include "core/memory/MemoryPool.h"

#include "core/Console.h"
#include "core/memory/BlockArena.h"
#include "core/memory/EngineHeap.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Constant-initialised, so pools made by any static initialiser can link into them.
constinit LinkedList<MemoryPool, 0> gAllPools;
constinit LinkedList<MemoryPool, 1> gSizeClassPools;

constexpr int kMinimumElementSize = 8;
constexpr std::size_t kMinimumAlignment = 16;

void WriteWord(unsigned char* element, int word, std::uint32_t value) {
    std::memcpy(element + 4 * word, &value, sizeof value);
}

MemoryPool MakeSizeClassPool(const PoolFigures& f) {
    return MemoryPool(true, f.mpName, f.mElementSize, f.mInitialCount, f.mGrowCount, f.mTag);
}

// The size-class pools, made together on first use, in their fixed order.
void EnsureSizeClassPools() {
    static_assert(kSizeClassPoolCount == 10);
    static MemoryPool pools[kSizeClassPoolCount] = {
        MakeSizeClassPool(kSizeClassPools[0]), MakeSizeClassPool(kSizeClassPools[1]),
        MakeSizeClassPool(kSizeClassPools[2]), MakeSizeClassPool(kSizeClassPools[3]),
        MakeSizeClassPool(kSizeClassPools[4]), MakeSizeClassPool(kSizeClassPools[5]),
        MakeSizeClassPool(kSizeClassPools[6]), MakeSizeClassPool(kSizeClassPools[7]),
        MakeSizeClassPool(kSizeClassPools[8]), MakeSizeClassPool(kSizeClassPools[9]),
    };
    (void)pools;
}

} // namespace

// ---- MemoryPool::Block ----

MemoryPool::Block::Block(int elementSize, int tag)
    : mElementSize(elementSize), mTag(tag), mbOwnsStorage(true),
      mReciprocal(~std::uint64_t{0} / static_cast<std::uint64_t>(elementSize) + 1) {}

MemoryPool::Block::Block(int elementSize, int tag, void* storage)
    : mElementSize(elementSize), mTag(tag), mbOwnsStorage(false), mpStorage(static_cast<unsigned char*>(storage)),
      mReciprocal(~std::uint64_t{0} / static_cast<std::uint64_t>(elementSize) + 1) {}

MemoryPool::Block::~Block() {
    if (mbOwnsLiveBits)
        EngineHeap::Free(mpLiveBits);
    if (mbOwnsStorage)
        BlockArena::Free(mpStorage);
}

std::size_t MemoryPool::Block::GetStorageAlignment(int elementSize, int count) {
    const auto bytes = static_cast<std::uint64_t>(elementSize) * static_cast<std::uint64_t>(std::max(count, 1));
    return std::max<std::size_t>(std::bit_ceil(bytes), kMinimumAlignment);
}

bool MemoryPool::Block::Init(int count, std::size_t alignment) {
    if (count <= 0 || static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(mElementSize) > UINT32_MAX)
        return false;
    const std::size_t words = (static_cast<std::size_t>(count) + 63) / 64;
    // A pool puts the map right after the block record (see CreateBlock).
    std::uint64_t* bits = mpLiveBits;
    if (bits == nullptr) {
        bits = static_cast<std::uint64_t*>(EngineHeap::Alloc(words * sizeof(std::uint64_t)));
        if (bits == nullptr)
            return false;
        mpLiveBits = bits;
        mbOwnsLiveBits = true;
    }
    std::memset(bits, 0, words * sizeof(std::uint64_t));
    if (mpStorage == nullptr) {
        mpStorage = static_cast<unsigned char*>(
            BlockArena::Alloc(static_cast<std::size_t>(count) * mElementSize,
                              std::max(GetStorageAlignment(mElementSize, count), alignment)));
        if (mpStorage == nullptr)
            return false;
    }
    mpLiveBits = bits;
    mFreeHead = 0;
    mNextUnused = 0;
    mFreeCount = count;
    mCapacity = count;
    mStorageBytes = static_cast<std::uintptr_t>(count) * static_cast<std::uintptr_t>(mElementSize);
    return true;
}

void* MemoryPool::Block::Pop() {
    if (mFreeHead != 0)
        return PopListed();
    const auto index = static_cast<std::uint32_t>(mNextUnused++);
    auto* element = static_cast<unsigned char*>(ElementAt(static_cast<int>(index)));
    WriteWord(element, 1, 0);
    mpLiveBits[index / 64] |= std::uint64_t{1} << (index % 64);
    --mFreeCount;
    return element;
}

void MemoryPool::Block::Push(std::uint32_t index) {
    unsigned char* element = static_cast<unsigned char*>(ElementAt(static_cast<int>(index)));
    WriteWord(element, 0, mFreeHead);
    WriteWord(element, 1, kFreeMarker);
    mpLiveBits[index / 64] &= ~(std::uint64_t{1} << (index % 64));
    mFreeHead = index + 1;
    ++mFreeCount;
}

std::int64_t MemoryPool::Block::IndexOf(const void* p) const {
    if (!Contains(p))
        return -1;
    return ElementIndex(reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(mpStorage), mReciprocal,
                        mElementSize);
}

bool MemoryPool::Block::IsFree(std::uint32_t index) const {
    return (mpLiveBits[index / 64] & (std::uint64_t{1} << (index % 64))) == 0;
}

int MemoryPool::Block::Reclaim() {
    int reclaimed = 0;
    const int words = (mCapacity + 63) / 64;
    for (int w = 0; w < words; ++w) {
        while (mpLiveBits[w] != 0) {
            const int bit = std::countr_zero(mpLiveBits[w]);
            Push(static_cast<std::uint32_t>(w * 64 + bit));
            ++reclaimed;
        }
    }
    return reclaimed;
}

// ---- MemoryPool::BlockTable ----

bool MemoryPool::BlockTable::Add(std::uintptr_t key, Block* block) {
    // At most a quarter full, so a look-up almost always ends at the key's own slot.
    if (mpEntries == &kNoEntries || 4 * (mCount + 1) > mMask + 1) {
        const std::size_t slots = mpEntries == &kNoEntries ? 16 : 2 * (mMask + 1);
        auto* entries = static_cast<Entry*>(EngineHeap::Alloc(slots * sizeof(Entry)));
        if (entries == nullptr)
            return false;
        std::memset(entries, 0, slots * sizeof(Entry));
        BlockTable grown{entries, slots - 1, 0, mGranuleShift};
        for (std::size_t i = 0; mpEntries != &kNoEntries && i <= mMask; ++i) {
            if (mpEntries[i].mKey != 0)
                grown.Add(mpEntries[i].mKey, mpEntries[i].mpBlock);
        }
        Clear();
        *this = grown;
    }
    std::size_t slot = Slot(key);
    while (mpEntries[slot].mKey != 0)
        slot = (slot + 1) & mMask;
    mpEntries[slot] = Entry{key, block, reinterpret_cast<std::uintptr_t>(block->mpStorage), block->mStorageBytes};
    ++mCount;
    return true;
}

void MemoryPool::BlockTable::Remove(std::uintptr_t key) {
    if (mpEntries == &kNoEntries)
        return;
    std::size_t slot = Slot(key);
    while (mpEntries[slot].mKey != key) {
        if (mpEntries[slot].mKey == 0)
            return;
        slot = (slot + 1) & mMask;
    }
    // Shift later entries of the run back, so no probe stops early at the hole.
    std::size_t hole = slot;
    for (std::size_t next = (hole + 1) & mMask; mpEntries[next].mKey != 0; next = (next + 1) & mMask) {
        const std::size_t home = Slot(mpEntries[next].mKey);
        const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable) {
            mpEntries[hole] = mpEntries[next];
            hole = next;
        }
    }
    mpEntries[hole] = Entry{};
    --mCount;
}

void MemoryPool::BlockTable::Clear() {
    if (mpEntries != &kNoEntries)
        EngineHeap::Free(mpEntries);
    *this = BlockTable{const_cast<Entry*>(&kNoEntries), 0, 0, mGranuleShift};
}

// ---- MemoryPool ----

MemoryPool::MemoryPool(bool sizeClass, const char*, int elementSize, int initialCount, int growCount, int tag)
    : mElementSize(std::max(elementSize, kMinimumElementSize)),
      mReciprocal(~std::uint64_t{0} / static_cast<std::uint64_t>(mElementSize) + 1), mInitialCount(initialCount),
      mGrowCount(std::max(growCount, 0)), mTag(tag) {
    mGranule = Block::GetStorageAlignment(mElementSize, mGrowCount > 0 ? mGrowCount : mInitialCount);
    mTable.mGranuleShift = std::countr_zero(mGranule);
    gAllPools.AddTail(this);
    if (sizeClass) {
        MemoryPool* position = gSizeClassPools.GetHead();
        while (position != nullptr && position->mElementSize <= mElementSize)
            position = LinkedList<MemoryPool, 1>::Next(position);
        gSizeClassPools.Insert(position, this);
        mbInSizeClassList = true;
    }
    Block* block = mInitialCount > 0 ? CreateBlock(mInitialCount) : nullptr;
    if (block == nullptr) {
        // Without initial elements, or when they could not be had: a block without storage.
        if (void* record = EngineHeap::Alloc(sizeof(Block)))
            block = new (record) Block(mElementSize, mTag);
    }
    if (block != nullptr)
        AddBlock(block);
}

MemoryPool::MemoryPool(const PoolFigures& figures, int elementSize)
    : MemoryPool(false, figures.mpName, elementSize, figures.mInitialCount, figures.mGrowCount, figures.mTag) {}

MemoryPool::~MemoryPool() {
    while (Block* block = mBlocks.GetHead())
        DestroyBlock(block);
    mTable.Clear();
    gAllPools.Remove(this);
    if (mbInSizeClassList)
        gSizeClassPools.Remove(this);
}

MemoryPool::Block* MemoryPool::CreateBlock(int count) {
    // The live map shares the record's allocation, so Free touches one place less.
    const std::size_t words = (static_cast<std::size_t>(std::max(count, 0)) + 63) / 64;
    void* record = EngineHeap::Alloc(sizeof(Block) + words * sizeof(std::uint64_t));
    if (record == nullptr)
        return nullptr;
    Block* block = new (record) Block(mElementSize, mTag);
    static_assert(sizeof(Block) % alignof(std::uint64_t) == 0);
    block->mpLiveBits = reinterpret_cast<std::uint64_t*>(static_cast<unsigned char*>(record) + sizeof(Block));
    if (!block->Init(count, mGranule)) {
        block->~Block();
        EngineHeap::Free(record);
        return nullptr;
    }
    return block;
}

bool MemoryPool::AddBlock(Block* block) {
    const auto start = reinterpret_cast<std::uintptr_t>(block->mpStorage);
    const std::uintptr_t end = start + static_cast<std::uintptr_t>(block->mCapacity) * mElementSize;
    for (std::uintptr_t granule = start; block->mpStorage != nullptr && granule < end; granule += mGranule) {
        if (!mTable.Add(granule, block)) {
            while (granule != start) {
                granule -= mGranule;
                mTable.Remove(granule);
            }
            block->~Block();
            EngineHeap::Free(block);
            return false;
        }
    }
    mBlocks.AddHead(block);
    if (block->mFreeCount > 0) {
        mHasFree.AddHead(block);
        block->mbHasFree = true;
    }
    mTotalElements += block->mCapacity;
    mFreeElements += block->mFreeCount;
    ++mEmptyBlocks;
    if (block->mpStorage != nullptr)
        mpSoleBlock = ++mStorageBlocks == 1 ? block : nullptr;
    return true;
}

void MemoryPool::DestroyBlock(Block* block) {
    if (block == mpRecent)
        mpRecent = nullptr;
    mBlocks.Remove(block);
    if (block->mbHasFree)
        mHasFree.Remove(block);
    const auto start = reinterpret_cast<std::uintptr_t>(block->mpStorage);
    const std::uintptr_t end = start + static_cast<std::uintptr_t>(block->mCapacity) * mElementSize;
    for (std::uintptr_t granule = start; block->mpStorage != nullptr && granule < end; granule += mGranule)
        mTable.Remove(granule);
    mTotalElements -= block->mCapacity;
    mFreeElements -= block->mFreeCount;
    if (block->mFreeCount == block->mCapacity)
        --mEmptyBlocks;
    if (block->mpStorage != nullptr && --mStorageBlocks <= 1) {
        mpSoleBlock = nullptr;
        for (Block* other = mBlocks.GetHead(); mStorageBlocks == 1 && other != nullptr;
             other = LinkedList<Block, 0>::Next(other)) {
            if (other->mpStorage != nullptr)
                mpSoleBlock = other;
        }
    }
    block->~Block();
    EngineHeap::Free(block);
}

void* MemoryPool::AllocFromAnyBlock() {
    Block* block = mHasFree.GetHead();
    if (block != nullptr && block->mNextUnused == block->mCapacity && mpRecent != nullptr &&
        mpRecent->mFreeCount != 0) {
        // The block last freed into hands out the element just freed, still in the cache; only
        // a new block's never-used elements go before it.
        block = mpRecent;
    } else {
        // A block that became full stays on the list until it reaches the head here, so a
        // churn within one block moves no list.
        while (block != nullptr && block->mFreeCount == 0) {
            mHasFree.Remove(block);
            block->mbHasFree = false;
            block = mHasFree.GetHead();
        }
        if (block == nullptr) {
            if (mGrowCount == 0)
                return EngineHeap::Alloc(static_cast<std::size_t>(mElementSize));
            block = CreateBlock(mGrowCount);
            if (block == nullptr || !AddBlock(block))
                return nullptr;
        }
    }
    if (block->mFreeCount == block->mCapacity)
        --mEmptyBlocks;
    void* element = block->Pop();
    --mFreeElements;
    return element;
}

bool MemoryPool::FreeSlow(void* element, Block* block) {
    if (block == nullptr) {
        if (mGrowCount == 0) {
            EngineHeap::Free(element);
            return true;
        }
        return false;
    }
    // A pointer into the middle of an element would corrupt the free list.
    const std::int64_t index =
        ElementIndex(reinterpret_cast<std::uintptr_t>(element) - reinterpret_cast<std::uintptr_t>(block->mpStorage),
                     mReciprocal, mElementSize);
    if (index < 0)
        return false;
    if (!block->TakeBack(element, static_cast<std::uint32_t>(index))) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory,
                   "MemoryPool::Free: element %p of %d bytes is already free; ignored\n", element, mElementSize);
        return false;
    }
    ++mFreeElements;
    mpRecent = block;
    // Only a block that was full joins the list, so most frees touch no other block.
    if (!block->mbHasFree) {
        block->mbHasFree = true;
        Block* head = mHasFree.GetHead();
        if (head != nullptr && head->mNextUnused < head->mCapacity)
            mHasFree.Insert(LinkedList<Block, 1>::Next(head), block);
        else
            mHasFree.AddHead(block);
    }
    if (block->mFreeCount == block->mCapacity)
        ++mEmptyBlocks;
    return true;
}

void MemoryPool::ReleaseEmptyBlocks() {
    Block* head = mBlocks.GetHead();
    // A pool of one block has nothing to release. Reading no more than the block list then
    // lets another thread use such a pool under its own lock (the archive chunk cache does)
    // while the main thread releases every pool's empty blocks.
    if (head == nullptr || LinkedList<Block, 0>::Next(head) == nullptr)
        return;
    // Most frames nothing is empty but the head; then there is nothing to walk.
    const int keptEmpty = head->mFreeCount == head->mCapacity ? 1 : 0;
    if (mEmptyBlocks <= keptEmpty)
        return;
    // A storage-less block (a pool made without initial elements) is on no list but this one,
    // and only ever the oldest.
    Block* oldest = mBlocks.GetTail();
    if (oldest != head && oldest->mCapacity == 0)
        DestroyBlock(oldest);
    Block* block = mHasFree.GetHead();
    while (block != nullptr && mEmptyBlocks > keptEmpty) {
        Block* next = LinkedList<Block, 1>::Next(block);
        if (block != head && block->mFreeCount == block->mCapacity)
            DestroyBlock(block);
        block = next;
    }
}

void MemoryPool::ReleaseAllEmptyBlocks() {
    for (MemoryPool* pool = gAllPools.GetHead(); pool != nullptr; pool = LinkedList<MemoryPool, 0>::Next(pool))
        pool->ReleaseEmptyBlocks();
}

MemoryPool* MemoryPool::FindPoolForSize(std::size_t bytes) {
    EnsureSizeClassPools();
    for (MemoryPool* pool = gSizeClassPools.GetHead(); pool != nullptr; pool = LinkedList<MemoryPool, 1>::Next(pool)) {
        if (static_cast<std::size_t>(pool->mElementSize) >= bytes)
            return pool;
    }
    return nullptr;
}

void MemoryPool::LogGrowing(const char* name, int newCount) {
    ConsoleLog(ConsoleLevel::kDetail, nullptr, "Growing pool \"%s\" to %d\n", name, newCount);
}

void MemoryPool::LogOverflow(const char* name) {
    ConsoleLog(ConsoleLevel::kNotice, nullptr, "Overflowing pool \"%s\"\n", name);
}
