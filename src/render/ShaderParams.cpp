#include "render/ShaderParams.h"

#include "core/memory/EngineHeap.h"

void* ShaderParams::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void ShaderParams::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}

bool ShaderParams::HasLightMap() const {
    return GetLightMap() != nullptr;
}

const Symbol* ShaderParams::GetLightingGroup() const {
    static const Symbol sEmpty;
    return &sEmpty;
}
