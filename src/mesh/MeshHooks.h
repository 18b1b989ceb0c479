#pragma once

// Makes the meshes' engine types known to the registry: D3DMesh (found by its extension
// "d3dmesh"), Handle<D3DMesh>, the keyed value KeyframedValue<Handle<D3DMesh>> and its compressed
// keys. Calling it again changes nothing.
void RegisterMeshTypes();
