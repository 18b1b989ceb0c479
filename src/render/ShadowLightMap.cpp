#include "render/ShadowLightMap.h"

#include "core/memory/EngineHeap.h"

void* ShadowLightMap::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void ShadowLightMap::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}

Z4ShadowLight& ShadowLightMap::FindOrAdd(LightInstance* light) {
    if (Z4ShadowLight* found = Find(light))
        return *found;
    mEntries.emplace_back(light, Z4ShadowLight());
    return mEntries.back().second;
}

Z4ShadowLight* ShadowLightMap::Find(LightInstance* light) {
    for (Entry& entry : mEntries) {
        if (entry.first == light)
            return &entry.second;
    }
    return nullptr;
}

int ShadowLightMap::GetShadowTextureCount() const {
    std::size_t count = 0;
    for (const Entry& entry : mEntries)
        count += entry.second.mTextures.size();
    return static_cast<int>(count);
}

Z4RenderTarget* ShadowLightMap::GetShadowTexture(int index) const {
    if (index < 0)
        return nullptr;
    auto left = static_cast<std::size_t>(index);
    for (const Entry& entry : mEntries) {
        if (left < entry.second.mTextures.size())
            return entry.second.mTextures[left];
        left -= entry.second.mTextures.size();
    }
    return nullptr;
}
