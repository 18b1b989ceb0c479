#include "core/memory/MemoryPool.h"

#include "core/Console.h"
#include "core/memory/EngineHeap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Constant-initialised, so pools made by any static initialiser can link into them.
constinit LinkedList<MemoryPool, 0> gAllPools;
constinit LinkedList<MemoryPool, 1> gSizeClassPools;

constexpr int kMinimumElementSize = 8;

std::uint32_t ReadWord(const unsigned char* element, int word) {
    std::uint32_t value;
    std::memcpy(&value, element + 4 * word, sizeof value);
    return value;
}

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

MemoryPool::Block::Block(int elementSize, int tag) : mElementSize(elementSize), mTag(tag), mbOwnsStorage(true) {}

MemoryPool::Block::Block(int elementSize, int tag, void* storage)
    : mElementSize(elementSize), mTag(tag), mbOwnsStorage(false), mpStorage(static_cast<unsigned char*>(storage)) {}

MemoryPool::Block::~Block() {
    Reclaim();
    if (mbOwnsStorage)
        EngineHeap::Free(mpStorage);
}

bool MemoryPool::Block::Init(int count) {
    if (count <= 0 || static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(mElementSize) > UINT32_MAX)
        return false;
    if (mpStorage == nullptr) {
        mpStorage = static_cast<unsigned char*>(EngineHeap::Alloc(static_cast<std::size_t>(count) * mElementSize));
        if (mpStorage == nullptr)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        unsigned char* element = static_cast<unsigned char*>(ElementAt(i));
        WriteWord(element, 0, i + 1 < count ? static_cast<std::uint32_t>(i + 2) : 0);
        WriteWord(element, 1, kFreeMarker);
    }
    mFreeHead = 1;
    mFreeCount = count;
    mCapacity = count;
    return true;
}

void* MemoryPool::Block::Pop() {
    unsigned char* element = static_cast<unsigned char*>(ElementAt(static_cast<int>(mFreeHead - 1)));
    mFreeHead = ReadWord(element, 0);
    WriteWord(element, 1, 0);
    --mFreeCount;
    return element;
}

void MemoryPool::Block::Push(std::uint32_t index) {
    unsigned char* element = static_cast<unsigned char*>(ElementAt(static_cast<int>(index)));
    WriteWord(element, 0, mFreeHead);
    WriteWord(element, 1, kFreeMarker);
    mFreeHead = index + 1;
    ++mFreeCount;
}

std::int64_t MemoryPool::Block::IndexOf(const void* p) const {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto start = reinterpret_cast<std::uintptr_t>(mpStorage);
    if (mpStorage == nullptr || address < start)
        return -1;
    std::uintptr_t offset = address - start;
    if (offset >= static_cast<std::uintptr_t>(mCapacity) * static_cast<std::uintptr_t>(mElementSize))
        return -1;
    // Init keeps a block's storage below 4 GB, and a 32-bit division is markedly cheaper.
    auto offset32 = static_cast<std::uint32_t>(offset);
    auto size32 = static_cast<std::uint32_t>(mElementSize);
    std::uint32_t index = offset32 / size32;
    if (index * size32 != offset32)
        return -1;
    return index;
}

bool MemoryPool::Block::IsFree(std::uint32_t index) const {
    if (ReadWord(static_cast<const unsigned char*>(ElementAt(static_cast<int>(index))), 1) != kFreeMarker)
        return false;
    std::uint32_t number = mFreeHead;
    for (int step = 0; step < mFreeCount && number != 0; ++step) {
        if (number == index + 1)
            return true;
        number = ReadWord(static_cast<const unsigned char*>(ElementAt(static_cast<int>(number - 1))), 0);
    }
    return false;
}

int MemoryPool::Block::Reclaim() {
    int reclaimed = 0;
    for (int i = 0; i < mCapacity; ++i) {
        if (ReadWord(static_cast<unsigned char*>(ElementAt(i)), 1) != kFreeMarker) {
            Push(static_cast<std::uint32_t>(i));
            ++reclaimed;
        }
    }
    return reclaimed;
}

bool MemoryPool::Block::Contains(const void* p) const {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto start = reinterpret_cast<std::uintptr_t>(mpStorage);
    return mpStorage != nullptr && address >= start &&
           address - start < static_cast<std::uintptr_t>(mCapacity) * static_cast<std::uintptr_t>(mElementSize);
}

// ---- MemoryPool ----

MemoryPool::MemoryPool(bool sizeClass, const char*, int elementSize, int initialCount, int growCount, int tag)
    : mElementSize(std::max(elementSize, kMinimumElementSize)), mInitialCount(initialCount),
      mGrowCount(std::max(growCount, 0)), mTag(tag) {
    gAllPools.AddTail(this);
    if (sizeClass) {
        MemoryPool* position = gSizeClassPools.GetHead();
        while (position != nullptr && position->mElementSize <= mElementSize)
            position = LinkedList<MemoryPool, 1>::Next(position);
        gSizeClassPools.Insert(position, this);
        mbInSizeClassList = true;
    }
    void* record = EngineHeap::Alloc(sizeof(Block));
    if (record != nullptr) {
        Block* block = new (record) Block(mElementSize, mTag);
        if (mInitialCount > 0)
            block->Init(mInitialCount);
        mBlocks.AddHead(block);
    }
}

MemoryPool::MemoryPool(const PoolFigures& figures, int elementSize)
    : MemoryPool(false, figures.mpName, elementSize, figures.mInitialCount, figures.mGrowCount, figures.mTag) {}

MemoryPool::~MemoryPool() {
    while (Block* block = mBlocks.RemoveHead())
        DestroyBlock(block);
    gAllPools.Remove(this);
    if (mbInSizeClassList)
        gSizeClassPools.Remove(this);
}

MemoryPool::Block* MemoryPool::CreateBlock(int count) {
    void* record = EngineHeap::Alloc(sizeof(Block));
    if (record == nullptr)
        return nullptr;
    Block* block = new (record) Block(mElementSize, mTag);
    if (!block->Init(count)) {
        DestroyBlock(block);
        return nullptr;
    }
    return block;
}

void MemoryPool::DestroyBlock(Block* block) {
    block->~Block();
    EngineHeap::Free(block);
}

void* MemoryPool::Alloc(std::size_t, const char*) {
    for (;;) {
        for (Block* block = mBlocks.GetHead(); block != nullptr; block = LinkedList<Block, 0>::Next(block)) {
            if (block->mFreeCount > 0)
                return block->Pop();
        }
        if (mGrowCount == 0)
            return EngineHeap::Alloc(static_cast<std::size_t>(mElementSize));
        Block* block = CreateBlock(mGrowCount);
        if (block == nullptr)
            return nullptr;
        mBlocks.AddHead(block);
    }
}

bool MemoryPool::Free(void* element) {
    for (Block* block = mBlocks.GetHead(); block != nullptr; block = LinkedList<Block, 0>::Next(block)) {
        if (block->Contains(element)) {
            // A pointer into the middle of an element would corrupt the free list.
            std::int64_t index = block->IndexOf(element);
            if (index < 0)
                return false;
            if (block->IsFree(static_cast<std::uint32_t>(index))) {
                ConsoleLog(0, "Memory", "MemoryPool::Free: element %p of %d bytes is already free; ignored\n", element,
                           mElementSize);
                return false;
            }
            block->Push(static_cast<std::uint32_t>(index));
            return true;
        }
    }
    if (mGrowCount == 0) {
        EngineHeap::Free(element);
        return true;
    }
    return false;
}

void MemoryPool::ReleaseEmptyBlocks() {
    Block* head = mBlocks.GetHead();
    if (head == nullptr)
        return;
    Block* block = LinkedList<Block, 0>::Next(head);
    while (block != nullptr) {
        Block* next = LinkedList<Block, 0>::Next(block);
        if (block->mFreeCount == block->mCapacity) {
            mBlocks.Remove(block);
            DestroyBlock(block);
        }
        block = next;
    }
}

void MemoryPool::ReleaseAllEmptyBlocks() {
    for (MemoryPool* pool = gAllPools.GetHead(); pool != nullptr; pool = LinkedList<MemoryPool, 0>::Next(pool))
        pool->ReleaseEmptyBlocks();
}

std::int64_t MemoryPool::GetTotalBytes() const {
    std::int64_t total = 0;
    for (const Block* block = mBlocks.GetHead(); block != nullptr; block = LinkedList<Block, 0>::Next(block))
        total += static_cast<std::int64_t>(block->mCapacity) * block->mElementSize;
    return total;
}

std::int64_t MemoryPool::GetUsedBytes() const {
    std::int64_t used = 0;
    for (const Block* block = mBlocks.GetHead(); block != nullptr; block = LinkedList<Block, 0>::Next(block))
        used += static_cast<std::int64_t>(block->mCapacity - block->mFreeCount) * block->mElementSize;
    return used;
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
    ConsoleLog(2, nullptr, "Growing pool \"%s\" to %d\n", name, newCount);
}

void MemoryPool::LogOverflow(const char* name) {
    ConsoleLog(1, nullptr, "Overflowing pool \"%s\"\n", name);
}
