#pragma once

#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/Method1.h"
#include "propertyset/PropertySet.h"

// The map-valued keys of a mesh render object: texture and light-map overrides (texture name to
// texture name) applied to its texture instances, lighting groups (triangle-set group to light
// group) applied to its triangle sets.
inline constexpr const char* kRenderTextureOverridesKey = "Render Texture Overrides";
inline constexpr const char* kRenderLightMapOverridesKey = "Render LightMap Overrides";
inline constexpr const char* kRenderLightingGroupsKey = "Render Lighting Groups";

// The callbacks through which a mesh receives those keys: its handler gets the key's stored
// map by reference. They come from the "Method1" size-class pool; the set owns them.
template <class Mesh> using MeshTextureMapCallback = Method1<Mesh, Map<String, String>>;
template <class Mesh> using MeshSymbolMapCallback = Method1<Mesh, Map<Symbol, Symbol>>;

// Appends one callback per key to the set (the agent's runtime set, when the mesh is attached
// to its agent), bound to the mesh's SetTextureOverrides, SetLightMapOverrides and
// SetLightingGroups. False when a callback could not be made; those made stay, and go with the
// mesh's RemoveCallbacksForOwner.
template <class Mesh> bool AddMeshMapKeyCallbacks(PropertySet& set, Mesh* mesh) {
    bool added = set.AddKeyCallback(Symbol(kRenderTextureOverridesKey),
                                    new MeshTextureMapCallback<Mesh>(mesh, &Mesh::SetTextureOverrides));
    added = set.AddKeyCallback(Symbol(kRenderLightMapOverridesKey),
                               new MeshTextureMapCallback<Mesh>(mesh, &Mesh::SetLightMapOverrides)) &&
            added;
    added = set.AddKeyCallback(Symbol(kRenderLightingGroupsKey),
                               new MeshSymbolMapCallback<Mesh>(mesh, &Mesh::SetLightingGroups)) &&
            added;
    return added;
}
