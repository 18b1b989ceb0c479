#include "core/memory/EngineHeap.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* EngineHeap::Alloc(std::size_t bytes) {
    return std::malloc(bytes);
}

void* EngineHeap::AllocAligned(std::size_t bytes, std::size_t alignment) {
    void* block = nullptr;
    return posix_memalign(&block, alignment, bytes) == 0 ? block : nullptr;
}

void* EngineHeap::Realloc(void* block, std::size_t bytes) {
    return std::realloc(block, bytes);
}

void EngineHeap::Free(void* block) {
    std::free(block);
}

std::size_t EngineHeap::GetSize(void* block) {
    return block == nullptr ? 0 : malloc_usable_size(block);
}

std::int32_t EngineHeap::GetUsedBytes(int) {
    return 0;
}

std::int32_t EngineHeap::GetLimit(int) {
    return -1;
}

void* EngineHeapAlloc(std::size_t bytes) {
    return EngineHeap::Alloc(bytes);
}

void EngineHeapFree(void* block) {
    EngineHeap::Free(block);
}

void MemCopy(void* destination, const void* source, std::size_t bytes) {
    if (bytes != 0)
        std::memmove(destination, source, bytes);
}
