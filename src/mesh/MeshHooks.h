#pragma once

// Makes the meshes' engine types known to the registry: D3DMesh (found by its extension
// "d3dmesh"), Handle<D3DMesh>, the keyed value KeyframedValue<Handle<D3DMesh>>, its compressed
// keys and its constant value; the triangle set, the arrays and map a mesh holds, the triangle
// octree with its node and index buffer, Sphere; the mesh render object, its three instance
// records and their arrays. Calling it again changes nothing.
void RegisterMeshTypes();
// Sets what the meshes answer to the libraries below: the renderable module's attach step and
// the animation manager's mesh of an agent (its animated textures and vertices).
// Calling it again changes nothing.
void InstallMeshHooks();
