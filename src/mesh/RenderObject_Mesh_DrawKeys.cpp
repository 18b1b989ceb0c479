// What each key of the module file drives on the way to drawing.
#include "mesh/RenderObject_Mesh.h"

namespace {

using Key = RenderObject_Mesh::KeyHandOver;

constexpr char kPasses[] = "RenderObject_Mesh::Render: which passes get records";
constexpr char kWrittenOnly[] = "written with its default; no operation reads it";

constexpr Key kKeys[] = {
    {"D3D Mesh",
     {"Z4DrawRecord::mpStreams[0]", "Z4DrawRecord::mpIndexBuffer", "Z4DrawRecord::mpRanges"},
     nullptr,
     nullptr},
    {"Camera Facing", {"sWorld"}, nullptr, nullptr},
    {"Camera Facing Type", {"sWorld"}, nullptr, nullptr},
    {"Render Global Scale", {"sWorld", "sBoneMatrix<n>"}, nullptr, nullptr},
    // A scale mirrored on one axis turns the faces culled.
    {"Render Axis Scale", {"sWorld", "sBoneMatrix<n>", "eRenderBackendCullMode"}, nullptr, nullptr},
    {"Render Layer", {}, "the scene's render-object order", nullptr},
    {"Render Depth Test", {"eRenderBackendDepthTest"}, nullptr, nullptr},
    {"Render Depth Write", {"eRenderBackendDepthWrite"}, kPasses, nullptr},
    {"Render Depth Write Alpha", {"eRenderBackendDepthWrite"}, nullptr, nullptr},
    {"Render 3D Alpha", {}, kPasses, nullptr},
    {"Render Vertex Shader", {}, nullptr, kWrittenOnly},
    {"Render Pixel Shader", {}, nullptr, kWrittenOnly},
    {"Render Texture Overrides", {"kRenderStageDiffuse"}, kPasses, nullptr},
    {"Render LightMap Overrides", {"kRenderStageLightMap"}, nullptr, nullptr},
    {"Render Lighting Groups", {"sLightDirectionColor", "sPointLightColor0", "sLocalAmbientColor"}, nullptr, nullptr},
    {"Render Constant Alpha", {"sLightAlpha", "eRenderBackendBlend"}, kPasses, nullptr},
    {"Render Color Write", {}, kPasses, nullptr},
    {"Render Force As Alpha", {"eRenderBackendDepthWrite"}, kPasses, nullptr},
    {"Render Receive Shadows Intensity",
     {},
     nullptr,
     "written with its default; the intensity read is the float \"Receive Shadow Intensity\""},
    {"Render Depth Test Function", {"eRenderBackendDepthFunction"}, nullptr, nullptr},
    {"Render Share Skeleton With Agent", {"sBoneMatrix<n>"}, nullptr, nullptr},
    {"Render Cull", {}, "RenderObject_Mesh::Render: each set's culling", nullptr},
    {"Cast Shadow", {}, kPasses, nullptr},
    {"Receive Shadows", {"sShadowMap"}, kPasses, nullptr},
    {"Receive Shadow Intensity", {"sMaterialShadowIntensity"}, nullptr, nullptr},
    {"Fog Override settings", {"sFogColor", "sMinFogDistance", "sMaxFogDistance"}, nullptr, nullptr},
    {"Fog Mesh Enabled", {"sFogColor", "sMinFogDistance", "sMaxFogDistance"}, nullptr, nullptr},
    {"Fog Mesh Color", {"sFogColor"}, nullptr, nullptr},
    {"Fog Mesh Near Plane", {"sMinFogDistance"}, nullptr, nullptr},
    {"Fog Mesh Far Plane", {"sMaxFogDistance"}, nullptr, nullptr},
    {"Cast 2D Shadow", {}, kPasses, nullptr},
    {"Render FX Cartoon", {"sMaterialSilhouetteColor"}, kPasses, nullptr},
};

// A key feeds drawing, is read on the way, or says why not.
constexpr bool EveryKeyAccounted() {
    for (const Key& key : kKeys) {
        if (key.mpFeeds[0] == nullptr && key.mpReadBefore == nullptr && key.mpNotRead == nullptr)
            return false;
    }
    return true;
}
static_assert(EveryKeyAccounted(), "each key feeds drawing, is read before the device, or gives a reason");

} // namespace

std::span<const RenderObject_Mesh::KeyHandOver> RenderObject_Mesh::GetKeyHandOvers() {
    return kKeys;
}
