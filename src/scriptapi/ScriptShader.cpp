// The light and shader family: the lighting groups of lights and meshes, and what scripts change
// on an agent's mesh object at run time: texture parameters, texture and light-map swaps, the
// painted per-vertex alpha and the cartoon outline colours (those belong to the shared mesh, so
// every agent that draws it sees them).
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "mesh/D3DMesh.h"
#include "mesh/MeshKeyCallbacks.h"
#include "mesh/RenderObject_Mesh.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "scene/Agent.h"
#include "scene/LightInstance.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFileAccess.h"
#include "scriptapi/ScriptFrame.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The level of the family's trace lines on "ScriptOutput" (above every ConsoleLevel constant:
// shown only when scripts ask for everything).
constexpr int kLightTraceLevel = 5;
constexpr const char kConstantAlphaKey[] = "Render Constant Alpha";
constexpr float kNoMeshAverageAlpha = 0.9f;

using MeshTextureInstance = RenderObject_Mesh::TextureInstance;

// The loaded texture exists, or the cache or the files know it.
bool ShaderTextureExists(const Handle<Z4Texture>& texture) {
    return texture.IsAvailable();
}

// The mesh of the object when it exists and loads; null otherwise.
D3DMesh* ShaderMeshOf(RenderObject_Mesh* object) {
    if (object == nullptr || !MeshResourceLoadable(object->mhD3DMesh))
        return nullptr;
    return object->mhD3DMesh.GetObject();
}

// The first texture instance showing the texture now; null when none does.
MeshTextureInstance* InstanceShowing(RenderObject_Mesh& object, const Handle<Z4Texture>& texture) {
    for (MeshTextureInstance& instance : object.mTextureInstances)
        if (instance.mhTexture.EqualTo(texture))
            return &instance;
    return nullptr;
}

// The last light-map name of the mesh equal to the name (case counts), or -1.
int LastLightMapIndex(const D3DMesh& mesh, const String& name) {
    int found = -1;
    for (int i = 0; i < mesh.mLightmapTextureNames.GetSize(); ++i)
        if (mesh.mLightmapTextureNames[i] == name)
            found = i;
    return found;
}

// "<base>_NNN.d3dtx": one file of a numbered light-map sequence.
String LightMapSequenceName(const String& base, int number) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%03d.d3dtx", number);
    return base + suffix;
}

Handle<Z4Texture> LightMapTexture(const String& name) {
    Handle<Z4Texture> texture;
    texture.SetObjectInfo(ScriptManager::GetHandle(name, GetMetaClassDescription<Z4Texture>()).GetObjectInfo());
    return texture;
}

// Light groups ------------------------------------------------------------------------------------

// The two trace lines, then the group in or out of the light's "Light Groups" (copied from the
// chain, stored back into the scene-level set only when it changes). An absent agent does
// nothing at all.
void ChangeLightGroup(lua_State* L, bool add) {
    const String group = ScriptArgs(L).Text(2);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    if (agent == nullptr)
        return;
    if (add) {
        ConsoleLog(kLightTraceLevel, ConsoleChannel::kScriptOutput, "light agent name in  LightAddGroup  is: %s\n",
                   agent->GetName().c_str());
        ConsoleLog(kLightTraceLevel, ConsoleChannel::kScriptOutput, "light group name in  LightAddGroup  is: %s\n",
                   group.c_str());
    } else {
        ConsoleLog(kLightTraceLevel, ConsoleChannel::kScriptOutput, "light agent name in  LightRemoveGroup is: %s\n",
                   agent->GetName().c_str());
        ConsoleLog(kLightTraceLevel, ConsoleChannel::kScriptOutput, "light group name in  LightRemoveGroup is: %s\n",
                   group.c_str());
    }
    const Handle<PropertySet> sceneProps = agent->GetSceneProperties();
    PropertySet* props = sceneProps.GetObject();
    if (props == nullptr)
        return;
    const Symbol key(LightInstance::kGroupsKey);
    Set<String> groups;
    props->GetKeyValue<Set<String>>(key, groups, true);
    const bool present = groups.count(group) != 0;
    if (add == present)
        return;
    if (add)
        groups.insert(group);
    else
        groups.erase(group);
    props->SetKeyValue<Set<String>>(key, groups, true);
}

int LightAddGroup(lua_State* L) {
    ChangeLightGroup(L, true);
    lua_settop(L, 0);
    return 0;
}

int LightRemoveGroup(lua_State* L) {
    ChangeLightGroup(L, false);
    lua_settop(L, 0);
    return 0;
}

// Every diffuse texture of the mesh lit by the group: into the scene-level set unless a third
// argument (of exactly three) says false, then into the runtime set.
int ShaderSetLightGroup(lua_State* L) {
    const ScriptArgs args(L);
    const Symbol group(args.Text(2));
    const bool inScene = args.Count() == 3 ? args.Bool(3) : true;
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        RenderObject_Mesh* object = RenderObject_Mesh::FindOnAgent(agent.Get());
        const D3DMesh* mesh = ShaderMeshOf(object);
        if (mesh != nullptr) {
            Handle<PropertySet> target = inScene ? agent->GetSceneProperties() : agent->GetRuntimePropertiesHandle();
            if (PropertySet* props = target.GetObject()) {
                const Symbol key(kRenderLightingGroupsKey);
                Map<Symbol, Symbol> groups;
                props->GetKeyValue<Map<Symbol, Symbol>>(key, groups, true);
                for (const String& name : mesh->mDiffuseTextureNames)
                    groups[Symbol(name)] = group;
                props->SetKeyValue<Map<Symbol, Symbol>>(key, groups, true);
            }
        }
    }
    lua_settop(L, 0);
    return 0;
}

// Texture instances ---------------------------------------------------------------------------

// Arguments 1 and 2 of the per-texture setters: the agent is found, the texture exists and the
// agent has a mesh object; then the first instance showing the texture. Null otherwise.
MeshTextureInstance* InstanceForScript(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Handle<Z4Texture> texture = ScriptApi::ToResource<Z4Texture>(L, 2);
    RenderObject_Mesh* object =
        agent != nullptr && ShaderTextureExists(texture) ? RenderObject_Mesh::FindOnAgent(agent.Get()) : nullptr;
    return object != nullptr ? InstanceShowing(*object, texture) : nullptr;
}

// agent, texture, value.
template <float MeshTextureInstance::*kField> int SetInstanceValue(lua_State* L) {
    const float value = ScriptArgs(L).Number(3);
    if (MeshTextureInstance* instance = InstanceForScript(L))
        instance->*kField = value;
    lua_settop(L, 0);
    return 0;
}

int ShaderSetRenderScale(lua_State* L) {
    Vector3 scale(0.0f, 0.0f, 0.0f);
    ScriptManager::ToVector3(L, 3, scale);
    if (MeshTextureInstance* instance = InstanceForScript(L))
        instance->mRenderScale = scale;
    lua_settop(L, 0);
    return 0;
}

int ShaderHideTexture(lua_State* L) {
    const bool hide = ScriptArgs(L).Bool(3);
    if (MeshTextureInstance* instance = InstanceForScript(L)) {
        instance->mbHidden = hide;
        instance->mbOverridden = true;
    }
    lua_settop(L, 0);
    return 0;
}

// byName: the instance the mesh gave the texture's name (ShaderOverrideTexture), which may
// show another texture by now; otherwise the instance showing the old texture.
template <bool kByName> int ReplaceTexture(lua_State* L) {
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        const Handle<Z4Texture> selector = ScriptApi::ToResource<Z4Texture>(L, 2);
        const Handle<Z4Texture> replacement = ScriptApi::ToResource<Z4Texture>(L, 3);
        RenderObject_Mesh* object = agent != nullptr && ShaderTextureExists(replacement)
                                        ? RenderObject_Mesh::FindOnAgent(agent.Get())
                                        : nullptr;
        MeshTextureInstance* instance = nullptr;
        if (object != nullptr && kByName) {
            for (MeshTextureInstance& candidate : object->mTextureInstances) {
                if (!selector.IsEmpty() && candidate.mName == selector.GetObjectName()) {
                    instance = &candidate;
                    break;
                }
            }
        } else if (object != nullptr) {
            instance = InstanceShowing(*object, selector);
        }
        if (instance != nullptr) {
            instance->mhTexture = replacement;
            instance->mbOverridden = true;
        }
    }
    lua_settop(L, 0);
    return 0;
}

// Light maps ----------------------------------------------------------------------------------

int ShaderOverrideLightMapTexture(lua_State* L) {
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        const Handle<Z4Texture> lightMap = ScriptApi::ToResource<Z4Texture>(L, 2);
        const Handle<Z4Texture> replacement = ScriptApi::ToResource<Z4Texture>(L, 3);
        RenderObject_Mesh* object =
            agent != nullptr && ShaderTextureExists(lightMap) && ShaderTextureExists(replacement)
                ? RenderObject_Mesh::FindOnAgent(agent.Get())
                : nullptr;
        if (const D3DMesh* mesh = ShaderMeshOf(object)) {
            const int index = LastLightMapIndex(*mesh, lightMap.GetObjectName());
            if (index >= 0 && index < object->mLightMapTextureInstances.GetSize()) {
                MeshTextureInstance& instance = object->mLightMapTextureInstances[index];
                instance.mhTexture = replacement;
                instance.mbOverridden = true;
            }
        }
    }
    lua_settop(L, 0);
    return 0;
}

// Walks base_000, base_001 ... while the file of that number exists and its replacement loads;
// each pair goes to pairs. apply (may be null) answers whether the walk goes on.
template <class Apply> void WalkLightMapSequence(const String& base, const String& overrideBase, Apply apply) {
    for (int number = 0;; ++number) {
        const Handle<Z4Texture> original = LightMapTexture(LightMapSequenceName(base, number));
        const Handle<Z4Texture> replacement = LightMapTexture(LightMapSequenceName(overrideBase, number));
        if (!ShaderTextureExists(original) || ScriptApi::ToLoadedResource(replacement) == nullptr)
            return;
        if (!apply(original, replacement))
            return;
    }
}

int ShaderOverrideLightMapTextures(lua_State* L) {
    const ScriptArgs args(L);
    const String base = args.Text(2);
    const String overrideBase = args.Text(3);
    const bool store = args.Bool(4);
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        RenderObject_Mesh* object = RenderObject_Mesh::FindOnAgent(agent.Get());
        if (const D3DMesh* mesh = ShaderMeshOf(object)) {
            Map<String, String> pairs;
            WalkLightMapSequence(base, overrideBase,
                                 [&](const Handle<Z4Texture>& original, const Handle<Z4Texture>& replacement) {
                                     const int index = LastLightMapIndex(*mesh, original.GetObjectName());
                                     if (index < 0 || index >= object->mLightMapTextureInstances.GetSize())
                                         return false;
                                     object->mLightMapTextureInstances[index].mhTexture = replacement;
                                     if (store)
                                         pairs[original.GetObjectName()] = replacement.GetObjectName();
                                     return true;
                                 });
            if (store) {
                const Handle<PropertySet> sceneProps = agent->GetSceneProperties();
                if (PropertySet* props = sceneProps.GetObject())
                    props->SetKeyValue<Map<String, String>>(Symbol(kRenderLightMapOverridesKey), pairs, true);
            }
        }
    }
    lua_settop(L, 0);
    return 0;
}

// Scripts write only the files of folders they may change (the user folder; the game folder in
// tool mode): a scene held elsewhere is refused with one line and stays changed in memory only.
void SaveLightMapScene(lua_State* L, const Handle<Scene>& scene) {
    constexpr const char* kFunction = "ShaderOverrideLightMapTexturesInScene";
    bool held = false;
    if (ScriptFileAccess::WritableHolder(L, kFunction, scene.GetObjectName(), &held) == nullptr)
        return;
    const ScriptFileAccess::StorageAccess access;
    if (!scene.QuickSave())
        ScriptManager::LogLocated(L, ConsoleChannel::kScriptError, ": %s: \"%s\": the scene could not be saved\n",
                                  kFunction, scene.GetObjectName().c_str());
}

// Records the sequence's pairs (maybe none) for the agent's record in the scene and saves the
// scene; no agent or mesh in the world is touched.
int ShaderOverrideLightMapTexturesInScene(lua_State* L) {
    const ScriptArgs args(L);
    const String agentName = args.Text(2);
    const String base = args.Text(3);
    const String overrideBase = args.Text(4);
    {
        const Handle<Scene> sceneHandle = ScriptApi::ToResource<Scene>(L, 1);
        Scene* scene = ScriptApi::ToLoadedResource(sceneHandle);
        Scene::AgentInfo* info = scene != nullptr ? scene->FindAgentInfo(Symbol(agentName)) : nullptr;
        if (info != nullptr) {
            Map<String, String> pairs;
            WalkLightMapSequence(base, overrideBase,
                                 [&](const Handle<Z4Texture>& original, const Handle<Z4Texture>& replacement) {
                                     pairs[original.GetObjectName()] = replacement.GetObjectName();
                                     return true;
                                 });
            info->mAgentSceneProps.SetKeyValue<Map<String, String>>(Symbol(kRenderLightMapOverridesKey), pairs, true);
            SaveLightMapScene(L, sceneHandle);
        }
    }
    lua_settop(L, 0);
    return 0;
}

// Per-vertex alpha ------------------------------------------------------------------------------

int ShaderSetAlphaBuffer(lua_State* L) {
    const float alpha = ScriptArgs(L).Number(2);
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (RenderObject_Mesh::FindOnAgent(agent.Get()) != nullptr) {
            if (PropertySet* props = agent->GetRuntimeProperties())
                props->SetKeyValue<float>(Symbol(kConstantAlphaKey), alpha, true);
        }
    }
    lua_settop(L, 0);
    return 0;
}

int ShaderGetAverageAlphaBuffer(lua_State* L) {
    float average = kNoMeshAverageAlpha;
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (RenderObject_Mesh* object = RenderObject_Mesh::FindOnAgent(agent.Get())) {
            if (object->mpAlphaBuffer == nullptr)
                object->CreateAlphaBuffer();
            average = object->GetAverageAlpha();
        }
    }
    lua_settop(L, 0);
    lua_pushnumber(L, average);
    return 1;
}

// The point comes in world space and is taken into the node's unscaled local space.
int ShaderAdjustAlphaBuffer(lua_State* L) {
    const ScriptArgs args(L);
    Vector3 point(0.0f, 0.0f, 0.0f);
    ScriptManager::ToVector3(L, 2, point);
    const float radius = args.Number(3);
    const float amount = args.Number(4);
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        RenderObject_Mesh* object = RenderObject_Mesh::FindOnAgent(agent.Get());
        if (object != nullptr) {
            if (object->mpAlphaBuffer == nullptr)
                object->CreateAlphaBuffer();
            const Transform& world = agent->GetNode()->GetGlobalTransform();
            const Vector3 local = (point - world.mTrans) * world.mRot.Conjugate();
            object->AdjustAlpha(local, radius, amount);
        }
    }
    lua_settop(L, 0);
    return 0;
}

// Outline colours -------------------------------------------------------------------------------

int ShaderSetToonOutlineColor(lua_State* L) {
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptManager::ToColor(L, 3, color);
    {
        const Handle<Z4Texture> texture = ScriptApi::ToResource<Z4Texture>(L, 2);
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        D3DMesh* mesh = ScriptApi::ToLoadedResource(texture) != nullptr
                            ? ShaderMeshOf(RenderObject_Mesh::FindOnAgent(agent.Get()))
                            : nullptr;
        if (mesh != nullptr) {
            for (D3DMesh::TriangleSet& set : mesh->mTriangleSets)
                if (set.mhDiffuseMap.EqualTo(texture))
                    set.mToonOutlineColor = color;
        }
    }
    lua_settop(L, 0);
    return 0;
}

void PushOutlineColorTable(lua_State* L, void* data) {
    const auto& colors = *static_cast<const std::vector<Color>*>(data);
    lua_createtable(L, static_cast<int>(colors.size()), 0);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        ScriptManager::PushColor(L, colors[i]);
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
}

// Always one table: the old colours by set (from 1), empty when nothing was changed.
int ShaderOverrideAllToonOutlineColors(lua_State* L) {
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptManager::ToColor(L, 2, color);
    std::vector<Color> old;
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (D3DMesh* mesh = ShaderMeshOf(RenderObject_Mesh::FindOnAgent(agent.Get()))) {
            for (D3DMesh::TriangleSet& set : mesh->mTriangleSets) {
                old.push_back(set.mToonOutlineColor);
                set.mToonOutlineColor = color;
            }
        }
    }
    lua_settop(L, 0);
    if (PushResultsProtected(L, &PushOutlineColorTable, &old) == 0) {
        // Nothing of ours may outlive a push that runs out of memory.
        std::vector<Color>().swap(old);
        lua_newtable(L);
    }
    return 1;
}

// Calls visit(k, value index) for the table's values in traversal order (array part first),
// from k = 0, until it answers false. Nothing for an argument that is no table.
template <class Visit> void ShaderWalkTableValues(lua_State* L, int index, Visit visit) {
    if (!lua_istable(L, index))
        return;
    lua_pushnil(L);
    for (int k = 0; lua_next(L, index) != 0; ++k) {
        const bool more = visit(k, lua_gettop(L));
        lua_pop(L, 1);
        if (!more) {
            lua_pop(L, 1);
            return;
        }
    }
}

int ShaderRestoreAllToonOutlineColorsFromTable(lua_State* L) {
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (D3DMesh* mesh = ShaderMeshOf(RenderObject_Mesh::FindOnAgent(agent.Get()))) {
            const int count = mesh->mTriangleSets.GetSize();
            ShaderWalkTableValues(L, 2, [&](int k, int value) {
                if (k >= count)
                    return false;
                Color color(0.0f, 0.0f, 0.0f, 1.0f);
                ScriptManager::ToColor(L, value, color);
                mesh->mTriangleSets[k].mToonOutlineColor = color;
                return k + 1 < count;
            });
        }
    }
    lua_settop(L, 0);
    return 0;
}

// All textures ------------------------------------------------------------------------------------

// Always one table: each instance's texture name (from 1), empty when nothing was changed.
int ShaderOverrideAllTextures(lua_State* L) {
    std::vector<String> names;
    {
        const Handle<Z4Texture> texture = ScriptApi::ToResource<Z4Texture>(L, 2);
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        RenderObject_Mesh* object =
            agent != nullptr && ShaderTextureExists(texture) ? RenderObject_Mesh::FindOnAgent(agent.Get()) : nullptr;
        if (object != nullptr) {
            for (MeshTextureInstance& instance : object->mTextureInstances) {
                names.push_back(instance.mName);
                instance.mhTexture = texture;
                instance.mbOverridden = true;
            }
        }
    }
    lua_settop(L, 0);
    return PushTextTable(L, names.data(), static_cast<int>(names.size()));
}

int ShaderRestoreAllTexturesFromTable(lua_State* L) {
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        RenderObject_Mesh* object = RenderObject_Mesh::FindOnAgent(agent.Get());
        if (const D3DMesh* mesh = ShaderMeshOf(object)) {
            const int count = std::min(mesh->mDiffuseTextureNames.GetSize(), object->mTextureInstances.GetSize());
            ShaderWalkTableValues(L, 2, [&](int k, int value) {
                if (k >= count)
                    return false;
                object->mTextureInstances[k].mhTexture = ScriptManager::ToHandle<Z4Texture>(L, value);
                return k + 1 < count;
            });
        }
    }
    lua_settop(L, 0);
    return 0;
}

} // namespace

void RegisterShaderFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"LightAddGroup", &LightAddGroup},
        {"LightRemoveGroup", &LightRemoveGroup},
        {"ShaderSetLightGroup", &ShaderSetLightGroup},
        {"ShaderSetMoveU", &SetInstanceValue<&RenderObject_Mesh::TextureInstance::mMoveU>},
        {"ShaderSetMoveV", &SetInstanceValue<&RenderObject_Mesh::TextureInstance::mMoveV>},
        {"ShaderSetScaleU", &SetInstanceValue<&RenderObject_Mesh::TextureInstance::mScaleU>},
        {"ShaderSetScaleV", &SetInstanceValue<&RenderObject_Mesh::TextureInstance::mScaleV>},
        {"ShaderSetRotate", &SetInstanceValue<&RenderObject_Mesh::TextureInstance::mRotate>},
        {"ShaderSetRenderScale", &ShaderSetRenderScale},
        {"ShaderHideTexture", &ShaderHideTexture},
        {"ShaderSwapTexture", &ReplaceTexture<false>},
        {"ShaderOverrideTexture", &ReplaceTexture<true>},
        {"ShaderOverrideLightMapTexture", &ShaderOverrideLightMapTexture},
        {"ShaderOverrideLightMapTextures", &ShaderOverrideLightMapTextures},
        {"ShaderOverrideLightMapTexturesInScene", &ShaderOverrideLightMapTexturesInScene},
        {"ShaderSetAlphaBuffer", &ShaderSetAlphaBuffer},
        {"ShaderGetAverageAlphaBuffer", &ShaderGetAverageAlphaBuffer},
        {"ShaderAdjustAlphaBuffer", &ShaderAdjustAlphaBuffer},
        {"ShaderSetToonOutlineColor", &ShaderSetToonOutlineColor},
        {"ShaderOverrideAllToonOutlineColors", &ShaderOverrideAllToonOutlineColors},
        {"ShaderRestoreAllToonOutlineColorsFromTable", &ShaderRestoreAllToonOutlineColorsFromTable},
        {"ShaderOverrideAllTextures", &ShaderOverrideAllTextures},
        {"ShaderRestoreAllTexturesFromTable", &ShaderRestoreAllTexturesFromTable},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eShaderAndLight, kFunctions);
}
