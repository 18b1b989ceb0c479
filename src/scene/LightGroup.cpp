#include "scene/LightGroup.h"

#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"

#include <algorithm>

LightGroup::~LightGroup() = default;

void* LightGroup::operator new(std::size_t) noexcept {
    return GetClassPool<LightGroup, kLightGroupPool>().Alloc(sizeof(LightGroup), "LightGroup");
}

void LightGroup::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetClassPool<LightGroup, kLightGroupPool>().Free(memory);
}

void LightGroup::AddLight(LightInstance* light) {
    mLights.push_back(light);
    mbMembershipChanged = true;
}

void LightGroup::RemoveLight(LightInstance* light) {
    auto found = std::find(mLights.begin(), mLights.end(), light);
    if (found == mLights.end())
        return;
    mLights.erase(found);
    mbMembershipChanged = true;
}
