#include "core/memory/IZ4Allocator.h"

#include "core/GameEngineCore.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/ThreadMemory.h"

#include <cstdint>

void* Z4HeapAllocator::Allocate(std::size_t bytes) {
    return EngineHeap::Alloc(bytes);
}

void Z4HeapAllocator::Free(void* block) {
    EngineHeap::Free(block);
}

void* Z4FastTempAllocator::Allocate(std::size_t bytes) {
    if (!GameEngineCore::IsMainThread())
        return nullptr;
    if (bytes <= ThreadMemory::kScratchBufferSize) {
        // The buffer itself comes from the engine heap, so aligning the mark aligns the block.
        constexpr auto kAlign = static_cast<std::uint32_t>(kAlignment);
        std::uint32_t pad = (kAlign - GameEngineCore::GetScratchMark() % kAlign) % kAlign;
        auto* block =
            static_cast<unsigned char*>(GameEngineCore::AllocScratch(pad + static_cast<std::uint32_t>(bytes)));
        if (block != nullptr)
            return block + pad;
    }
    if (bytes > UINT32_MAX)
        return nullptr;
    return GameEngineCore::AllocTempBuffer(static_cast<std::uint32_t>(bytes));
}

void Z4FastTempAllocator::Free(void*) {}

void* Z4NullAllocator::Allocate(std::size_t) {
    return nullptr;
}

void Z4NullAllocator::Free(void*) {}
