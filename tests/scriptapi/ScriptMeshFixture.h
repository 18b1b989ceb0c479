#pragma once

#include "ScriptAgentTestFixture.h"
#include "mesh/D3DMesh.h"
#include "mesh/MeshHooks.h"
#include "mesh/RenderObject_Mesh.h"
#include "render/RenderHooks.h"
#include "render/Z4Texture.h"
#include "scene/Node.h"
#include "testsupport/MeshBuilder.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The agent fixture with meshes and textures in the cache and agents that show a mesh through
// their mesh object.
class ScriptMeshTest : public ScriptAgentTest {
protected:
    ScriptMeshTest() {
        RegisterRenderTypes();
        RegisterMeshTypes();
        InstallMeshHooks();
    }

    // A cached texture; with pixels (ARGB words, top row first) it has a pixel grid.
    Handle<Z4Texture> CacheTexture(const std::string& name, std::int32_t width = 0, std::int32_t height = 0,
                                   const std::vector<std::uint32_t>& pixels = {}) {
        auto* texture = static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New());
        if (!pixels.empty()) {
            EXPECT_TRUE(texture->SetPixels(width, height, pixels.data(), true));
        }
        return mpApplication->mpObjCache->AddCachedObject<Z4Texture>(String(name.c_str()), texture);
    }

    // A cached mesh: the textured box (24 vertices) with one triangle set per diffuse name, each
    // drawn with its texture, and the light-map names given.
    Handle<D3DMesh> CacheMesh(const std::string& name, std::initializer_list<const char*> diffuse,
                              std::initializer_list<const char*> lightMaps = {}) {
        auto* mesh = static_cast<D3DMesh*>(GetMetaClassDescription<D3DMesh>()->New());
        *mesh = MeshBuilder::TexturedBox(name.c_str(), "unused.d3dtx", 1.0f);
        mesh->mDiffuseTextureNames.ClearElements();
        mesh->mTriangleSets.ClearElements();
        for (const char* texture : diffuse) {
            D3DMesh::TriangleSet* set = mesh->mTriangleSets.AddNewElement();
            set->mhDiffuseMap = Handle<Z4Texture>(String(texture));
            mesh->mDiffuseTextureNames.AppendElement(String(texture));
        }
        for (const char* texture : lightMaps)
            mesh->mLightmapTextureNames.AppendElement(String(texture));
        return mpApplication->mpObjCache->AddCachedObject<D3DMesh>(String(name.c_str()), mesh);
    }

    // The agent (class "a.prop") in the room, with a mesh object showing the mesh.
    RenderObject_Mesh* MeshAgent(const std::string& name, const Handle<D3DMesh>& mesh) {
        EXPECT_EQ(Run(name + " = AgentCreate('" + name + "', 'a.prop')"), "");
        Ptr<Agent> agent = Agent::FindAgent(Symbol(name.c_str()));
        auto* object = new RenderObject_Mesh(agent->GetScene());
        object->SetAgent(agent);
        EXPECT_NE(agent->GetNode()->AddObjData(object, Symbol()), nullptr);
        object->SetMesh(mesh);
        mpConsole->Clear();
        return object;
    }
};
