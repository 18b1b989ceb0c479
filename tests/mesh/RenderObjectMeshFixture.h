#pragma once

// Agents of the renderable module over cached meshes and textures, shared by the mesh object's
// suites.
#include "AgentTestSupport.h"
#include "mesh/MeshHooks.h"
#include "mesh/RenderObject_Mesh.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

struct MeshSetSpec {
    std::int32_t mAlphaMode = D3DMesh::TriangleSet::eBlendAlphaTest;
    float mGlow = 0.0f;
    bool mbSelfIlluminated = false;
    Color mAmbient{0.0f, 0.0f, 0.0f, 1.0f};
};

// Agents of the renderable module over cached meshes and textures: "box.prop" inherits the
// module file, "plain.prop" does not.
class RenderObject_MeshTest : public AgentTest {
protected:
    RenderObject_MeshTest() {
        InstallMeshHooks();
        mModuleFile = MakeSet(RenderObject_Mesh::kModuleFile);
        RenderObject_Mesh::AddModuleKeys(Of(mModuleFile));
        InitModulePropertyHandles();
        mBoxClass = MakeSet("box.prop");
        Of(mBoxClass).AddParent(mModuleFile, false);
        mPlainClass = MakeSet("plain.prop");
        PropertySet::UpdateModifiedSets();
        mConsole.Clear();
    }

    // A cached mesh with one triangle set for each entry of sets and the texture names given.
    Handle<D3DMesh> CacheMesh(const char* name, std::initializer_list<const char*> diffuse,
                              std::initializer_list<const char*> lightMaps, std::vector<MeshSetSpec> sets = {{}},
                              bool simpleLights = false) {
        auto* mesh = static_cast<D3DMesh*>(GetMetaClassDescription<D3DMesh>()->New());
        mesh->mName = name;
        mesh->mbSimpleLights = simpleLights;
        mesh->mBoundingBox.mMin = Vector3(-1.0f, -2.0f, -3.0f);
        mesh->mBoundingBox.mMax = Vector3(1.0f, 2.0f, 3.0f);
        for (const char* texture : diffuse)
            mesh->mDiffuseTextureNames.AppendElement(String(texture));
        for (const char* texture : lightMaps)
            mesh->mLightmapTextureNames.AppendElement(String(texture));
        for (const MeshSetSpec& spec : sets) {
            D3DMesh::TriangleSet* set = mesh->mTriangleSets.AddNewElement();
            set->mAlphaMode = spec.mAlphaMode;
            set->mGlowIntensity = spec.mGlow;
            set->mbSelfIlluminated = spec.mbSelfIlluminated;
            set->mAmbientColor = spec.mAmbient;
        }
        return mCache.AddCachedObject<D3DMesh>(String(name), mesh);
    }

    Handle<Z4Texture> CacheTexture(const char* name) {
        auto* texture = static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New());
        return mCache.AddCachedObject<Z4Texture>(String(name), texture);
    }

    RenderObject_Mesh* MakeObject(const char* agentName, const Handle<PropertySet>& classProps) {
        Ptr<Agent> agent = CreateAndSetUp(mRoom, agentName, classProps);
        return agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol(), false);
    }
    RenderObject_Mesh* MakeObject() { return MakeObject("Box", mBoxClass); }

    template <class T> static void SetKey(RenderObject_Mesh* object, const char* key, const T& value) {
        object->GetAgent()->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }

    static std::vector<std::string> Names(const DCArray<RenderObject_Mesh::TextureInstance>& instances) {
        std::vector<std::string> names;
        for (const RenderObject_Mesh::TextureInstance& instance : instances)
            names.push_back(std::string(instance.mName.c_str()) + "=" + instance.mhTexture.GetObjectName().c_str() +
                            (instance.mbHidden ? " hidden" : ""));
        return names;
    }

    Handle<PropertySet> mModuleFile;
    Handle<PropertySet> mBoxClass;
    Handle<PropertySet> mPlainClass;
};
