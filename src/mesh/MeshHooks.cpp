#include "mesh/MeshHooks.h"

#include "animation/CompressedKeys.h"
#include "animation/KeyframedValue.h"
#include "mesh/D3DMesh.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"

void RegisterMeshTypes() {
    RegisterTypes<D3DMesh, Handle<D3DMesh>, KeyframedValue<Handle<D3DMesh>>, CompressedKeys<Handle<D3DMesh>>>();
}
