#include "renderframe/Z4EffectManager.h"

#include "render/RenderDevice.h"
#include "render/Z4EffectBinary.h"

#include <string>

namespace {

struct NamedEffect {
    std::int32_t mIndex;
    const char* mName;
};

constexpr NamedEffect kNames[] = {
    {0, "NormalMap3Lights"},
    {1, "NPRendering"},
    {2, "NPRenderingNoSilhouette"},
    {3, "NPRenderingEnv"},
    {7, "SceneGlowAlphaBlend"},
    {8, "SceneGlowAlphaTest"},
    {9, "SceneGlow"},
    {10, "SceneShadowBuffer"},
    {11, "SceneSoftShadowBuffer"},
    {12, "FXScreenSpaceUV"},
    {13, "SceneShadowMap"},
    {14, "SceneSoftShadowMap"},
    {16, "Scene2DShadow"},
    {17, "ScenePreZ"},
    {18, "ScenePreZAlphaTest"},
    {19, "SceneDepthOfField"},
    {42, "SceneNormal"},
    {43, "SceneDepth"},
    {44, "SceneDepthVisibility"},
    {45, "SceneFlatColor"},
    {46, "SceneEnvLighting"},
};

bool sbSoftShadowEnabled = false;

constexpr const char* kSuffixes[] = {"_SKN", "_BMP", "_SCM", "_LGT", "_ENV", "_AMB", "_SPC", "_ATST", "_SLG"};

} // namespace

String Z4EffectManager::GetEffectName(std::int32_t index) {
    if (index < 0 || index >= kEffectCount)
        return String();
    for (const NamedEffect& named : kNames) {
        if (named.mIndex == index)
            return String(named.mName);
    }
    return String(("Effect" + std::to_string(index)).c_str());
}

String Z4EffectManager::GetEffectFileName(std::int32_t index, std::uint32_t features) {
    String name = GetEffectName(index);
    if (name.empty())
        return name;
    std::string file = name.c_str();
    for (std::uint32_t bit = 0; bit < sizeof(kSuffixes) / sizeof(kSuffixes[0]); ++bit) {
        if ((features & (1u << bit)) != 0)
            file += kSuffixes[bit];
    }
    file += ".z4fxb";
    return String(file.c_str());
}

Handle<Z4EffectBinary> Z4EffectManager::GetEffectHandle(std::int32_t index, std::uint32_t features, std::uint32_t) {
    const String file = GetEffectFileName(index, features);
    if (file.empty())
        return Handle<Z4EffectBinary>();
    return Handle<Z4EffectBinary>(file);
}

Z4EffectBinary* Z4EffectManager::GetEffect(std::int32_t index, std::uint32_t features, std::uint32_t variant) {
    return GetEffectHandle(index, features, variant).GetObject();
}

std::int32_t Z4EffectManager::GetPassCount(const Handle<Z4EffectBinary>& effect) {
    const Z4EffectBinary* object = effect.IsEmpty() ? nullptr : effect.GetObject();
    return object != nullptr ? object->GetPassCount() : 0;
}

bool Z4EffectManager::AcceptsQualityTier(int tier) {
    if (tier == kLowestEffectQualityTier)
        return true;
    const int levels = CountQualityLevels(RenderDevice::GetState().mShaderLevel);
    for (int level = 1; level <= levels; ++level) {
        if (EffectQualityTier(level) == tier)
            return true;
    }
    return false;
}

bool Z4EffectManager::IsSoftShadowEnabled() {
    return sbSoftShadowEnabled;
}

void Z4EffectManager::SetSoftShadowEnabled(bool enabled) {
    sbSoftShadowEnabled = enabled;
}
