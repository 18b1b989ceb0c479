#include "core/memory/IZ4Allocator.h"

#include "core/memory/EngineHeap.h"

void* Z4HeapAllocator::Allocate(std::size_t bytes) {
    return EngineHeap::Alloc(bytes);
}

void Z4HeapAllocator::Free(void* block) {
    EngineHeap::Free(block);
}

void* Z4NullAllocator::Allocate(std::size_t) {
    return nullptr;
}

void Z4NullAllocator::Free(void*) {}
