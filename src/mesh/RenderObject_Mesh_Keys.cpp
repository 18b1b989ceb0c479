// The mesh object's settings: one callback per key of the agent's runtime set.
#include "core/Console.h"
#include "mesh/MeshKeyCallbacks.h"
#include "mesh/RenderObject_Mesh.h"
#include "meta/Method1.h"
#include "scene/Agent.h"

#include <iterator>

namespace {

using MeshObject = RenderObject_Mesh;

// Binds one key to a setter of the object; the set owns the callback.
template <class T, class Setter>
void BindMeshKey(PropertySet& props, MeshObject* object, const char* key, Setter setter) {
    props.AddKeyCallback(Symbol(key), new Method1<MeshObject, T>(object, setter));
}

// The texture an override names, when it is loaded or can be found; else the empty handle.
Handle<Z4Texture> MeshOverrideTexture(const String& name) {
    Handle<Z4Texture> texture = MeshNamedTexture(name);
    if (!MeshResourceLoadable(texture))
        texture.Clear();
    return texture;
}

// An override's value on one instance: a texture that can be had replaces the current one, an
// empty name hides the instance, anything else leaves it alone.
void ApplyMeshOverride(RenderObject_Mesh::TextureInstance& instance, const String& value) {
    if (value.empty()) {
        instance.mbHidden = true;
        instance.mbHiddenByOverride = true;
        instance.mbOverridden = false;
        return;
    }
    Handle<Z4Texture> texture = MeshOverrideTexture(value);
    if (texture.IsEmpty())
        return;
    instance.mhTexture = texture;
    instance.mbOverridden = false;
}

// The reset before overrides apply: the instance shows its own texture again, and is shown
// again only when an earlier override hid it.
void ResetMeshOverride(RenderObject_Mesh::TextureInstance& instance, const String& textureName) {
    instance.mhTexture = MeshNamedTexture(textureName);
    if (instance.mbHiddenByOverride) {
        instance.mbHidden = false;
        instance.mbHiddenByOverride = false;
    }
}

} // namespace

void RenderObject_Mesh::SetAgent(const Ptr<Agent>& agent) {
    ReleaseAgentBindings();
    RenderObjectInterface::SetAgent(agent.Get());
    PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
    if (props == nullptr)
        return;
    using R = RenderObject_Mesh;
    BindMeshKey<Handle<D3DMesh>>(*props, this, "D3D Mesh", &R::SetMesh);
    BindMeshKey<bool>(*props, this, "Camera Facing", &R::SetCameraFacing);
    BindMeshKey<CameraFacingTypes>(*props, this, "Camera Facing Type", &R::SetCameraFacingType);
    BindMeshKey<float>(*props, this, "Render Global Scale", &R::SetGlobalScale);
    BindMeshKey<Vector3>(*props, this, "Render Axis Scale", &R::SetAxisScale);
    BindMeshKey<int>(*props, this, "Render Layer", &R::SetLayer);
    BindMeshKey<bool>(*props, this, "Render Depth Test", &R::SetDepthTest);
    BindMeshKey<bool>(*props, this, "Render Depth Write", &R::SetDepthWrite);
    BindMeshKey<bool>(*props, this, "Render Depth Write Alpha", &R::SetDepthWriteAlpha);
    BindMeshKey<bool>(*props, this, "Render 3D Alpha", &R::Set3DAlpha);
    AddMeshMapKeyCallbacks(*props, this);
    BindMeshKey<float>(*props, this, "Render Constant Alpha", &R::SetConstantAlpha);
    BindMeshKey<bool>(*props, this, "Render Color Write", &R::SetColorWrite);
    BindMeshKey<bool>(*props, this, "Render Force As Alpha", &R::SetForceAsAlpha);
    BindMeshKey<ZTestFunction>(*props, this, "Render Depth Test Function", &R::SetDepthTestFunction);
    BindMeshKey<String>(*props, this, "Render Share Skeleton With Agent", &R::SetShareSkeletonWithAgent);
    BindMeshKey<bool>(*props, this, "Render Cull", &R::SetCull);
    BindMeshKey<bool>(*props, this, "Cast Shadow", &R::SetCastShadow);
    BindMeshKey<bool>(*props, this, "Receive Shadows", &R::SetReceiveShadows);
    BindMeshKey<float>(*props, this, "Receive Shadow Intensity", &R::SetReceiveShadowIntensity);
    BindMeshKey<bool>(*props, this, "Cast 2D Shadow", &R::SetCast2DShadow);
    BindMeshKey<bool>(*props, this, "Fog Override settings", &R::SetFogOverride);
    BindMeshKey<bool>(*props, this, "Fog Mesh Enabled", &R::SetFogEnabled);
    BindMeshKey<Color>(*props, this, "Fog Mesh Color", &R::SetFogColor);
    BindMeshKey<float>(*props, this, "Fog Mesh Near Plane", &R::SetFogNearPlane);
    BindMeshKey<float>(*props, this, "Fog Mesh Far Plane", &R::SetFogFarPlane);
    BindMeshKey<bool>(*props, this, "Render FX Cartoon", &R::SetFXCartoon);
    props->CallCallbacksForOwner(this);
}

void RenderObject_Mesh::SetConstantAlpha(float alpha) {
    if (alpha < 0.0f) {
        mbConstantAlpha = false;
        mAlphaStreamValue = -1.0f;
        return;
    }
    mbConstantAlpha = true;
    if (alpha == mAlphaStreamValue)
        return;
    // Without a mesh the value waits for the next application of the keys.
    if (!MeshResourceLoadable(mhD3DMesh))
        return;
    mAlphaStreamValue = alpha;
    mbZWrite = true;
}

void RenderObject_Mesh::SetForceAsAlpha(bool value) {
    mbForceAsAlpha = value;
    if (value)
        mbZWrite = true;
}

void RenderObject_Mesh::SetShareSkeletonWithAgent(const String& name) {
    mbShareSkeleton = !name.empty();
    mSharedSkeletonAgentName = name;
}

void RenderObject_Mesh::SetReceiveShadowIntensity(float value) {
    if (value == mRecShadowsIntensity)
        return;
    mRecShadowsIntensity = value;
    mbMaterialDirty = true;
}

void RenderObject_Mesh::SetFogOverride(bool value) {
    if (value == mbFogOverride)
        return;
    mbFogOverride = value;
    mbMaterialDirty = true;
}

void RenderObject_Mesh::SetFogEnabled(bool value) {
    if (value == mbFogEnabled)
        return;
    mbFogEnabled = value;
    mbMaterialDirty = true;
}

void RenderObject_Mesh::SetFogColor(const Color& value) {
    if (value.r == mFogColor.r && value.g == mFogColor.g && value.b == mFogColor.b && value.a == mFogColor.a)
        return;
    mFogColor = value;
    mbMaterialDirty = true;
}

void RenderObject_Mesh::SetFogNearPlane(float value) {
    if (value == mFogNearPlane)
        return;
    mFogNearPlane = value;
    mbMaterialDirty = true;
}

void RenderObject_Mesh::SetFogFarPlane(float value) {
    if (value == mFogFarPlane)
        return;
    mFogFarPlane = value;
    mbMaterialDirty = true;
}

void RenderObject_Mesh::SetTextureOverrides(Map<String, String>& overrides) {
    if (!IsPreparedToDraw())
        return;
    for (TextureInstance& instance : mTextureInstances) {
        if (!instance.mbOverridden)
            ResetMeshOverride(instance, instance.mName);
    }
    for (const auto& [name, value] : overrides) {
        if (TextureInstance* instance = FindTextureInstance(Symbol(name)))
            ApplyMeshOverride(*instance, value);
    }
}

void RenderObject_Mesh::SetLightMapOverrides(Map<String, String>& overrides) {
    if (!IsPreparedToDraw())
        return;
    const D3DMesh* mesh = mhD3DMesh.GetObject();
    if (mesh != nullptr && mesh->mLightmapTextureNames.GetSize() == mLightMapTextureInstances.GetSize()) {
        for (int i = 0; i < mLightMapTextureInstances.GetSize(); ++i) {
            TextureInstance& instance = mLightMapTextureInstances[i];
            if (!instance.mbOverridden)
                ResetMeshOverride(instance, mesh->mLightmapTextureNames[i]);
        }
    }
    // A light map already replaced is found by its replacement's name.
    for (const auto& [name, value] : overrides) {
        for (TextureInstance& instance : mLightMapTextureInstances) {
            if (instance.mhTexture.GetObjectName().EqualsNoCase(name)) {
                ApplyMeshOverride(instance, value);
                break;
            }
        }
    }
}

void RenderObject_Mesh::SetLightingGroups(Map<Symbol, Symbol>& groups) {
    if (!IsPreparedToDraw())
        return;
    const D3DMesh* mesh = mhD3DMesh.GetObject();
    const bool simpleLights = mesh != nullptr && mesh->mbSimpleLights;
    const Symbol fallback(kDefaultLightingGroup);
    // Each entry's group is tried in turn as the whole object's; under simple lights every
    // texture instance must share it.
    auto candidate = groups.begin();
    while (true) {
        mLightingGroup = candidate != groups.end() ? candidate->second : fallback;
        bool fits = true;
        for (TextureInstance& instance : mTextureInstances) {
            const auto found = groups.find(instance.mNameSymbol);
            instance.mLightGroup = found != groups.end() ? found->second : fallback;
            if (simpleLights && !(instance.mLightGroup == mLightingGroup))
                fits = false;
        }
        if (fits)
            break;
        if (candidate == groups.end() || std::next(candidate) == groups.end()) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, " **** %s won't work with simple lights\n",
                       mhD3DMesh.GetObjectName().c_str());
            break;
        }
        ++candidate;
    }
    mhD3DMesh.GetObject();
}
