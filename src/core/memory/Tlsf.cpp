#include "core/memory/Tlsf.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using u32 = std::uint32_t;

constexpr u32 kAlignSize = 4;
constexpr int kSlIndexCountLog2 = 5;
constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
constexpr int kFlIndexMax = 30;
constexpr int kFlIndexShift = 7; // sizes below 128 share first-level class 0
constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
constexpr u32 kSmallBlockSize = 1u << kFlIndexShift;

constexpr u32 kBlockHeaderOverhead = 4; // the size word; the previous-block offset lies in the
                                        // previous block's last bytes
constexpr u32 kBlockStartOffset = 8;    // header to user pointer
constexpr u32 kBlockSizeMin = 12;       // a free block must hold size, next and previous free
constexpr u32 kBlockSizeMax = 1u << kFlIndexMax;
constexpr u32 kSplitMinimum = 16; // a split-off rest must hold a whole free header

// Control structure, at offset 0 of the region.
constexpr u32 kFlBitmapAt = 0;
constexpr u32 kSlBitmapAt = 4;
constexpr u32 kListsAt = kSlBitmapAt + 4 * kFlIndexCount;
constexpr u32 kControlSize = kListsAt + 4 * kFlIndexCount * kSlIndexCount;
static_assert(kControlSize == 3172);
constexpr u32 kOverhead = kControlSize + 2 * kBlockHeaderOverhead;

// Block header fields, relative to the header's offset.
constexpr u32 kPrevPhysAt = 0;
constexpr u32 kSizeAt = 4;
constexpr u32 kNextFreeAt = 8;
constexpr u32 kPrevFreeAt = 12;

constexpr u32 kFreeBit = 1;
constexpr u32 kPrevFreeBit = 2;
constexpr u32 kFlagBits = kFreeBit | kPrevFreeBit;

// Offset 0 is the control structure, never a block: it stands for "no block" in links and
// for every empty list.
constexpr u32 kNone = 0;
constexpr u32 kFirstBlock = kControlSize - kBlockHeaderOverhead;

u32 Load(const unsigned char* at) {
    u32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void Store(unsigned char* at, u32 value) {
    std::memcpy(at, &value, sizeof value);
}

// The owner of a used block may read its size word without the heap's lock (a thread cache
// of the small-block heap does) while a neighbour's free or split flips the word's flag bits
// under the lock: the word is always accessed atomically. Header offsets are multiples of 4.
std::atomic_ref<u32> SizeWord(const unsigned char* at) {
    return std::atomic_ref<u32>(*reinterpret_cast<u32*>(const_cast<unsigned char*>(at)));
}

// Size rounded up to the alignment and at least the smallest block; 0 when it cannot be
// served at all.
u32 AdjustRequestSize(std::size_t size, std::size_t align) {
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    std::size_t aligned = (size + (align - 1)) & ~(align - 1);
    if (aligned >= kBlockSizeMax)
        return 0;
    return std::max(static_cast<u32>(aligned), kBlockSizeMin);
}

struct ListIndex {
    int fl;
    int sl;
};

// The list a block of this size belongs on. The first level may come out past the last
// class for sizes of 1 GB and more.
ListIndex MappingInsert(u32 size) {
    if (size < kSmallBlockSize)
        return {0, static_cast<int>(size / (kSmallBlockSize / kSlIndexCount))};
    int f = std::bit_width(size) - 1;
    int sl = static_cast<int>((size >> (f - kSlIndexCountLog2)) ^ (1u << kSlIndexCountLog2));
    return {f - (kFlIndexShift - 1), sl};
}

// The first list whose every block is at least size bytes.
ListIndex MappingSearch(u32 size) {
    if (size >= (1u << kSlIndexCountLog2)) {
        u32 round = (1u << (std::bit_width(size) - 1 - kSlIndexCountLog2)) - 1;
        size += round;
    }
    return MappingInsert(size);
}

class Heap {
public:
    explicit Heap(void* base) : mpBase(static_cast<unsigned char*>(base)) {}

    u32 Field(u32 block, u32 field) const {
        if (field == kSizeAt)
            return SizeWord(mpBase + block + field).load(std::memory_order_relaxed);
        return Load(mpBase + block + field);
    }
    void SetField(u32 block, u32 field, u32 value) {
        if (field == kSizeAt)
            SizeWord(mpBase + block + field).store(value, std::memory_order_relaxed);
        else
            Store(mpBase + block + field, value);
    }

    u32 Size(u32 b) const { return Field(b, kSizeAt) & ~kFlagBits; }
    void SetSize(u32 b, u32 size) { SetField(b, kSizeAt, size | (Field(b, kSizeAt) & kFlagBits)); }
    bool IsLast(u32 b) const { return Size(b) == 0; }
    bool IsFree(u32 b) const { return (Field(b, kSizeAt) & kFreeBit) != 0; }
    void SetFree(u32 b) { SetField(b, kSizeAt, Field(b, kSizeAt) | kFreeBit); }
    void SetUsed(u32 b) { SetField(b, kSizeAt, Field(b, kSizeAt) & ~kFreeBit); }
    bool IsPrevFree(u32 b) const { return (Field(b, kSizeAt) & kPrevFreeBit) != 0; }
    void SetPrevFree(u32 b) { SetField(b, kSizeAt, Field(b, kSizeAt) | kPrevFreeBit); }
    void SetPrevUsed(u32 b) { SetField(b, kSizeAt, Field(b, kSizeAt) & ~kPrevFreeBit); }

    u32 FromPtr(const void* p) const {
        return static_cast<u32>(static_cast<const unsigned char*>(p) - mpBase - kBlockStartOffset);
    }
    void* ToPtr(u32 b) const { return mpBase + b + kBlockStartOffset; }
    std::uintptr_t Address(u32 b) const { return reinterpret_cast<std::uintptr_t>(ToPtr(b)); }

    u32 Next(u32 b) const { return b + kBlockStartOffset + Size(b) - kBlockHeaderOverhead; }
    u32 Prev(u32 b) const { return Field(b, kPrevPhysAt); }

    u32 LinkNext(u32 b) {
        u32 next = Next(b);
        SetField(next, kPrevPhysAt, b);
        return next;
    }
    void MarkAsFree(u32 b) {
        u32 next = LinkNext(b);
        SetPrevFree(next);
        SetFree(b);
    }
    void MarkAsUsed(u32 b) {
        SetPrevUsed(Next(b));
        SetUsed(b);
    }

    // Control structure.
    u32 FlBitmap() const { return Load(mpBase + kFlBitmapAt); }
    void SetFlBitmap(u32 v) { Store(mpBase + kFlBitmapAt, v); }
    u32 SlBitmap(int fl) const { return Load(mpBase + kSlBitmapAt + 4 * fl); }
    void SetSlBitmap(int fl, u32 v) { Store(mpBase + kSlBitmapAt + 4 * fl, v); }
    u32 ListHead(int fl, int sl) const { return Load(mpBase + ListAt(fl, sl)); }
    void SetListHead(int fl, int sl, u32 b) { Store(mpBase + ListAt(fl, sl), b); }

    void RemoveFreeBlock(u32 b, int fl, int sl) {
        u32 prev = Field(b, kPrevFreeAt);
        u32 next = Field(b, kNextFreeAt);
        if (next != kNone)
            SetField(next, kPrevFreeAt, prev);
        if (prev != kNone)
            SetField(prev, kNextFreeAt, next);
        if (ListHead(fl, sl) == b) {
            SetListHead(fl, sl, next);
            if (next == kNone) {
                SetSlBitmap(fl, SlBitmap(fl) & ~(1u << sl));
                if (SlBitmap(fl) == 0)
                    SetFlBitmap(FlBitmap() & ~(1u << fl));
            }
        }
    }

    void InsertFreeBlock(u32 b, int fl, int sl) {
        u32 current = ListHead(fl, sl);
        SetField(b, kNextFreeAt, current);
        SetField(b, kPrevFreeAt, kNone);
        if (current != kNone)
            SetField(current, kPrevFreeAt, b);
        SetListHead(fl, sl, b);
        SetFlBitmap(FlBitmap() | (1u << fl));
        SetSlBitmap(fl, SlBitmap(fl) | (1u << sl));
    }

    static ListIndex ListOf(u32 size) {
        ListIndex index = MappingInsert(size);
        // Only a pool of exactly 1 GB reaches past the last class; its one block is kept in
        // the top list, where no search of a smaller size can pick it wrongly.
        if (index.fl >= kFlIndexCount)
            index = {kFlIndexCount - 1, kSlIndexCount - 1};
        return index;
    }

    void Remove(u32 b) {
        ListIndex index = ListOf(Size(b));
        RemoveFreeBlock(b, index.fl, index.sl);
    }
    void Insert(u32 b) {
        ListIndex index = ListOf(Size(b));
        InsertFreeBlock(b, index.fl, index.sl);
    }

    bool CanSplit(u32 b, u32 size) const { return Size(b) >= kSplitMinimum + size; }

    // Cuts b down to size; the rest becomes a free block whose previous-free flag the caller
    // sets.
    u32 Split(u32 b, u32 size) {
        u32 rest = b + kBlockStartOffset + size - kBlockHeaderOverhead;
        u32 restSize = Size(b) - (size + kBlockHeaderOverhead);
        SetField(rest, kSizeAt, restSize);
        SetSize(b, size);
        MarkAsFree(rest);
        return rest;
    }

    u32 Absorb(u32 prev, u32 b) {
        SetSize(prev, Size(prev) + Size(b) + kBlockHeaderOverhead);
        LinkNext(prev);
        return prev;
    }

    u32 MergePrev(u32 b) {
        if (IsPrevFree(b)) {
            u32 prev = Prev(b);
            Remove(prev);
            b = Absorb(prev, b);
        }
        return b;
    }

    u32 MergeNext(u32 b) {
        u32 next = Next(b);
        if (IsFree(next)) {
            Remove(next);
            b = Absorb(b, next);
        }
        return b;
    }

    void TrimFree(u32 b, u32 size) {
        if (CanSplit(b, size)) {
            u32 rest = Split(b, size);
            LinkNext(b);
            SetPrevFree(rest);
            Insert(rest);
        }
    }

    void TrimUsed(u32 b, u32 size) {
        if (CanSplit(b, size)) {
            u32 rest = Split(b, size);
            SetPrevUsed(rest);
            rest = MergeNext(rest);
            Insert(rest);
        }
    }

    // Gives the first size bytes of b back as a free block; returns the block after them.
    u32 TrimFreeLeading(u32 b, u32 size) {
        u32 rest = b;
        if (CanSplit(b, size - kBlockHeaderOverhead)) {
            rest = Split(b, size - kBlockHeaderOverhead);
            SetPrevFree(rest);
            LinkNext(b);
            Insert(b);
        }
        return rest;
    }

    u32 SearchSuitableBlock(int& fl, int& sl) const {
        u32 slMap = SlBitmap(fl) & (~0u << sl);
        if (slMap == 0) {
            if (fl + 1 >= kFlIndexCount)
                return kNone;
            u32 flMap = FlBitmap() & (~0u << (fl + 1));
            if (flMap == 0)
                return kNone;
            fl = std::countr_zero(flMap);
            slMap = SlBitmap(fl);
        }
        sl = std::countr_zero(slMap);
        return ListHead(fl, sl);
    }

    // Takes a free block of at least size bytes off its list.
    u32 LocateFree(u32 size) {
        if (size == 0)
            return kNone;
        ListIndex index = MappingSearch(size);
        if (index.fl >= kFlIndexCount)
            return kNone;
        u32 b = SearchSuitableBlock(index.fl, index.sl);
        if (b != kNone)
            RemoveFreeBlock(b, index.fl, index.sl);
        return b;
    }

    void* PrepareUsed(u32 b, u32 size) {
        if (b == kNone)
            return nullptr;
        TrimFree(b, size);
        MarkAsUsed(b);
        return ToPtr(b);
    }

    void* Malloc(std::size_t bytes) {
        u32 adjust = AdjustRequestSize(bytes, kAlignSize);
        return PrepareUsed(LocateFree(adjust), adjust);
    }

    void Free(void* p) {
        u32 b = FromPtr(p);
        if (IsFree(b))
            return;
        MarkAsFree(b);
        b = MergePrev(b);
        b = MergeNext(b);
        Insert(b);
    }

private:
    static u32 ListAt(int fl, int sl) { return kListsAt + 4 * static_cast<u32>(fl * kSlIndexCount + sl); }

    unsigned char* mpBase;
};

void PrintBlock(void* block, std::size_t size, int used, void*) {
    std::printf("\t%p %s size: %x\n", block, used ? "used" : "free", static_cast<unsigned>(size));
}

} // namespace

tlsf_t tlsf_create(void* memory, std::size_t bytes) {
    std::size_t rounded = bytes & ~static_cast<std::size_t>(kAlignSize - 1);
    if (rounded < kOverhead + kBlockSizeMin || rounded - kOverhead > kBlockSizeMax) {
        std::printf("tlsf_create: Pool size must be between %d and %d bytes.\n",
                    static_cast<int>(kOverhead + kBlockSizeMin), static_cast<int>(kOverhead + kBlockSizeMax));
        return nullptr;
    }
    if (memory == nullptr || reinterpret_cast<std::uintptr_t>(memory) % kAlignSize != 0)
        return nullptr;
    u32 usable = static_cast<u32>(rounded - kOverhead);

    std::memset(memory, 0, kControlSize);
    Heap heap(memory);
    // The first block's previous-block offset would overlap the control structure; its
    // previous-free flag stays clear, so that offset is never read.
    heap.SetField(kFirstBlock, kSizeAt, usable | kFreeBit);
    heap.Insert(kFirstBlock);
    u32 sentinel = heap.LinkNext(kFirstBlock);
    heap.SetField(sentinel, kSizeAt, kPrevFreeBit);
    return memory;
}

void tlsf_destroy(tlsf_t) {}

void* tlsf_malloc(tlsf_t heap, std::size_t bytes) {
    return Heap(heap).Malloc(bytes);
}

void* tlsf_memalign(tlsf_t heap, std::size_t alignment, std::size_t bytes) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > kBlockSizeMax)
        return nullptr;
    Heap h(heap);
    u32 adjust = AdjustRequestSize(bytes, kAlignSize);
    if (adjust == 0)
        return nullptr;
    u32 searched = adjust;
    if (alignment > kAlignSize) {
        // Room for the worst leading gap, which must itself be able to become a free block.
        searched = AdjustRequestSize(std::size_t{adjust} + alignment + kSplitMinimum, alignment);
        if (searched == 0)
            return nullptr;
    }
    u32 b = h.LocateFree(searched);
    if (b != kNone) {
        std::uintptr_t ptr = h.Address(b);
        std::uintptr_t aligned = (ptr + (alignment - 1)) & ~std::uintptr_t{alignment - 1};
        std::uintptr_t gap = aligned - ptr;
        if (gap != 0 && gap < kSplitMinimum) {
            std::uintptr_t offset = std::max<std::uintptr_t>(kSplitMinimum - gap, alignment);
            aligned = (aligned + offset + (alignment - 1)) & ~std::uintptr_t{alignment - 1};
            gap = aligned - ptr;
        }
        if (gap != 0)
            b = h.TrimFreeLeading(b, static_cast<u32>(gap));
    }
    return h.PrepareUsed(b, adjust);
}

void* tlsf_realloc(tlsf_t heap, void* block, std::size_t bytes) {
    Heap h(heap);
    if (block != nullptr && bytes == 0) {
        h.Free(block);
        return nullptr;
    }
    if (block == nullptr)
        return h.Malloc(bytes);

    u32 adjust = AdjustRequestSize(bytes, kAlignSize);
    if (adjust == 0)
        return nullptr;
    u32 b = h.FromPtr(block);
    u32 next = h.Next(b);
    u32 current = h.Size(b);
    u32 combined = current + h.Size(next) + kBlockHeaderOverhead;
    if (h.IsFree(next) && combined >= adjust) {
        if (adjust > current) {
            h.MergeNext(b);
            h.MarkAsUsed(b);
        }
        h.TrimUsed(b, adjust);
        return block;
    }
    void* moved = h.Malloc(bytes);
    if (moved != nullptr) {
        std::memcpy(moved, block, std::min<std::size_t>(current, bytes));
        h.Free(block);
    }
    return moved;
}

void tlsf_free(tlsf_t heap, void* block) {
    if (block != nullptr)
        Heap(heap).Free(block);
}

bool tlsf_extend(tlsf_t heap, std::size_t bytes, std::size_t newBytes) {
    const std::size_t rounded = bytes & ~static_cast<std::size_t>(kAlignSize - 1);
    const std::size_t newRounded = newBytes & ~static_cast<std::size_t>(kAlignSize - 1);
    if (heap == nullptr || rounded < kOverhead || newRounded < rounded + kSplitMinimum ||
        newRounded - kOverhead > kBlockSizeMax)
        return false;
    Heap h(heap);
    // The zero-size block that ended the region becomes the new free block: its size word is
    // the region's last word, and the new end block's goes in the last word of the longer one.
    const auto last = static_cast<u32>(rounded - 2 * kBlockHeaderOverhead);
    const u32 size = static_cast<u32>(newRounded - rounded) - kBlockHeaderOverhead;
    h.SetField(last, kSizeAt, size | kFreeBit | (h.Field(last, kSizeAt) & kPrevFreeBit));
    const u32 end = h.LinkNext(last);
    h.SetField(end, kSizeAt, kPrevFreeBit);
    h.Insert(h.MergePrev(last));
    return true;
}

std::size_t tlsf_block_size(void* block) {
    if (block == nullptr)
        return 0;
    return SizeWord(static_cast<const unsigned char*>(block) - kBlockHeaderOverhead).load(std::memory_order_relaxed) &
           ~kFlagBits;
}

std::size_t tlsf_overhead() {
    return kOverhead;
}

void tlsf_walk_heap(tlsf_t heap, tlsf_walker walker, void* user) {
    if (heap == nullptr)
        return;
    if (walker == nullptr)
        walker = PrintBlock;
    Heap h(heap);
    for (u32 b = kFirstBlock; !h.IsLast(b); b = h.Next(b))
        walker(h.ToPtr(b), h.Size(b), h.IsFree(b) ? 0 : 1, user);
}
