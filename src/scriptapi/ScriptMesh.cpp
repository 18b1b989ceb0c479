// The mesh family: a mesh resource's vertex count and the blend mode and diffuse texture of its
// triangle sets. The resource is shared, so a change shows on every agent that draws it for as
// long as it stays loaded.
#include "mesh/D3DMesh.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>

namespace {

// The stack is kept: a script that passes the mesh gets it back ahead of the count.
int MeshGetVertCount(lua_State* L) {
    std::int32_t count = 0;
    {
        const Handle<D3DMesh> handle = ScriptApi::ToResource<D3DMesh>(L, 1);
        if (const D3DMesh* mesh = ScriptApi::ToLoadedResource(handle))
            count = mesh->GetNumVerts();
    }
    lua_pushinteger(L, count);
    return lua_gettop(L);
}

// Nil for a mesh that cannot be loaded and for an index outside its triangle sets.
int MeshGetAlphaMode(lua_State* L) {
    const Handle<D3DMesh> handle = ScriptApi::ToResource<D3DMesh>(L, 1);
    const int index = ScriptArgs(L).Int(2);
    lua_settop(L, 0);
    const D3DMesh* mesh = ScriptApi::ToLoadedResource(handle);
    if (mesh == nullptr || index < 0 || index >= mesh->mTriangleSets.GetSize()) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, mesh->mTriangleSets[index].mAlphaMode);
    return 1;
}

// The mode is taken only from a call with exactly two arguments; any other call sets
// RenderDevice::kBlendNormal.
int MeshSetAlphaMode(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<D3DMesh> handle = ScriptApi::ToResource<D3DMesh>(L, 1);
    const std::int32_t mode = args.Count() == 2 ? args.Int(2) : 0;
    lua_settop(L, 0);
    if (D3DMesh* mesh = ScriptApi::ToLoadedResource(handle)) {
        for (D3DMesh::TriangleSet& set : mesh->mTriangleSets)
            set.mAlphaMode = mode;
    }
    return 0;
}

int MeshSetDiffuseTexture(lua_State* L) {
    const Handle<D3DMesh> meshHandle = ScriptApi::ToResource<D3DMesh>(L, 1);
    const Handle<Z4Texture> texture = ScriptApi::ToResource<Z4Texture>(L, 2);
    lua_settop(L, 0);
    D3DMesh* mesh = ScriptApi::ToLoadedResource(meshHandle);
    if (mesh == nullptr || ScriptApi::ToLoadedResource(texture) == nullptr)
        return 0;
    for (D3DMesh::TriangleSet& set : mesh->mTriangleSets)
        set.mhDiffuseMap = texture;
    return 0;
}

// The first triangle set's texture as its engine object; nil for a mesh without sets or a
// texture that cannot be loaded.
int MeshGetDiffuseTexture(lua_State* L) {
    const Handle<D3DMesh> meshHandle = ScriptApi::ToResource<D3DMesh>(L, 1);
    lua_settop(L, 0);
    Handle<Z4Texture> texture;
    if (const D3DMesh* mesh = ScriptApi::ToLoadedResource(meshHandle)) {
        if (mesh->mTriangleSets.GetSize() > 0)
            texture = mesh->mTriangleSets[0].mhDiffuseMap;
    }
    if (texture.IsEmpty() || ScriptApi::ToLoadedResource(texture) == nullptr ||
        ScriptObject::PushForHandle(L, texture, ScriptObject::TextureHandle) == 0)
        lua_pushnil(L);
    return 1;
}

} // namespace

void RegisterMeshFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"MeshGetVertCount", &MeshGetVertCount},           {"MeshGetAlphaMode", &MeshGetAlphaMode},
        {"MeshSetAlphaMode", &MeshSetAlphaMode},           {"MeshSetDiffuseTexture", &MeshSetDiffuseTexture},
        {"MeshGetDiffuseTexture", &MeshGetDiffuseTexture},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eMesh, kFunctions);
}
