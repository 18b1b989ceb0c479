#include "core/memory/TlsfHeap.h"

#include "core/Console.h"
#include "core/memory/EngineHeap.h"

#include <cstdint>
#include <cstring>

TlsfHeap::~TlsfHeap() {
    EngineHeap::Free(mpLiveBits);
}

bool TlsfHeap::Init(int kind, void* regionStart, void* regionEnd) {
    auto* start = static_cast<unsigned char*>(regionStart);
    auto* end = static_cast<unsigned char*>(regionEnd);
    mKind = kind;
    mHeap = nullptr;
    mSize = 0;
    mBytesInUse = 0;
    mpRegionStart = start;
    mpRegionEnd = end;
    EngineHeap::Free(mpLiveBits);
    mpLiveBits = nullptr;
    if (start == nullptr || end <= start)
        return false;
    tlsf_t heap = tlsf_create(start, static_cast<std::size_t>(end - start));
    if (heap == nullptr)
        return false;
    // tlsf_create accepts at most 1 GB plus its overhead, so the size fits.
    auto size = static_cast<std::uint32_t>(end - start);
    std::size_t bitBytes = (size / kBytesPerLiveBit + 7) / 8;
    mpLiveBits = static_cast<unsigned char*>(EngineHeap::Alloc(bitBytes));
    if (mpLiveBits == nullptr)
        return false;
    std::memset(mpLiveBits, 0, bitBytes);
    mHeap = heap;
    mSize = size;
    mBytesInUse = static_cast<std::uint32_t>(tlsf_overhead());
    return true;
}

bool TlsfHeap::Extend(void* newEnd) {
    auto* end = static_cast<unsigned char*>(newEnd);
    if (mHeap == nullptr || end <= mpRegionEnd)
        return false;
    const auto size = static_cast<std::size_t>(end - mpRegionStart);
    // The longer live map first: when it cannot be had, nothing has changed.
    const std::size_t bitBytes = (mSize / kBytesPerLiveBit + 7) / 8;
    const std::size_t newBitBytes = (size / kBytesPerLiveBit + 7) / 8;
    auto* bits = static_cast<unsigned char*>(EngineHeap::Alloc(newBitBytes));
    if (bits == nullptr)
        return false;
    if (!tlsf_extend(mHeap, mSize, size)) {
        EngineHeap::Free(bits);
        return false;
    }
    std::memcpy(bits, mpLiveBits, bitBytes);
    std::memset(bits + bitBytes, 0, newBitBytes - bitBytes);
    EngineHeap::Free(mpLiveBits);
    mpLiveBits = bits;
    mpRegionEnd = end;
    // tlsf_extend accepts at most 1 GB plus its overhead, so the size fits.
    mSize = static_cast<std::uint32_t>(size);
    return true;
}

bool TlsfHeap::IsLiveBlock(const void* block, const char* operation) const {
    if (Contains(block)) {
        auto offset = static_cast<std::size_t>(static_cast<const unsigned char*>(block) - mpRegionStart);
        std::size_t bit = offset / kBytesPerLiveBit;
        if (offset % kBytesPerLiveBit == 0 && (mpLiveBits[bit / 8] & (1u << (bit % 8))) != 0)
            return true;
    }
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory,
               "TlsfHeap::%s: %p is not a block of this heap; ignored\n", operation, block);
    return false;
}

void TlsfHeap::SetLive(const void* block, bool live) {
    auto offset = static_cast<std::size_t>(static_cast<const unsigned char*>(block) - mpRegionStart);
    std::size_t bit = offset / kBytesPerLiveBit;
    auto mask = static_cast<unsigned char>(1u << (bit % 8));
    if (live)
        mpLiveBits[bit / 8] |= mask;
    else
        mpLiveBits[bit / 8] &= static_cast<unsigned char>(~mask);
}

void* TlsfHeap::TakeBlock(void* block) {
    if (block != nullptr) {
        mBytesInUse += static_cast<std::uint32_t>(tlsf_block_size(block)) + kBlockAccountingExtra;
        SetLive(block, true);
    }
    return block;
}

void* TlsfHeap::Alloc(std::size_t bytes) {
    if (mHeap == nullptr)
        return nullptr;
    return TakeBlock(tlsf_malloc(mHeap, bytes));
}

void* TlsfHeap::AllocAligned(std::size_t bytes, std::size_t alignment) {
    if (mHeap == nullptr)
        return nullptr;
    return TakeBlock(tlsf_memalign(mHeap, alignment, bytes));
}

void* TlsfHeap::Realloc(void* block, std::size_t bytes) {
    if (mHeap == nullptr)
        return nullptr;
    if (block == nullptr)
        return Alloc(bytes);
    if (!IsLiveBlock(block, "Realloc"))
        return nullptr;
    std::uint32_t oldBytes = static_cast<std::uint32_t>(tlsf_block_size(block)) + kBlockAccountingExtra;
    void* result = tlsf_realloc(mHeap, block, bytes);
    if (result == nullptr && bytes != 0)
        return nullptr;
    mBytesInUse -= oldBytes;
    SetLive(block, false);
    return TakeBlock(result);
}

void TlsfHeap::Free(void* block) {
    if (mHeap == nullptr || block == nullptr || !IsLiveBlock(block, "Free"))
        return;
    mBytesInUse -= static_cast<std::uint32_t>(tlsf_block_size(block)) + kBlockAccountingExtra;
    SetLive(block, false);
    tlsf_free(mHeap, block);
}

float TlsfHeap::GetUsage() const {
    if (mSize == 0)
        return 0.0f;
    return static_cast<float>(mBytesInUse) / static_cast<float>(mSize);
}

bool TlsfHeap::Contains(const void* p) const {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    return address >= reinterpret_cast<std::uintptr_t>(mpRegionStart) &&
           address < reinterpret_cast<std::uintptr_t>(mpRegionEnd);
}

void TlsfHeap::Check() const {
    if (mHeap != nullptr)
        tlsf_walk_heap(
            mHeap, [](void*, std::size_t, int, void*) {}, nullptr);
}
