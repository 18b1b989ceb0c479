#pragma once

// Makes the meshes' engine types known to the registry: D3DMesh (found by its extension
// "d3dmesh"), Handle<D3DMesh> and the keyed value KeyframedValue<Handle<D3DMesh>>
// with its constant SingleValue<Handle<D3DMesh>>. Calling it
// again changes nothing.
void RegisterMeshTypes();
