#include "render/ShadowLightMap.h"

#include "core/memory/EngineHeap.h"

void* ShadowLightMap::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void ShadowLightMap::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}
