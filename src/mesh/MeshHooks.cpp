#include "mesh/MeshHooks.h"

#include "animation/AnimationHooks.h"
#include "animation/CompressedKeys.h"
#include "animation/KeyframedValue.h"
#include "animation/SingleValue.h"
#include "mesh/D3DMesh.h"
#include "mesh/Octree_Triangles.h"
#include "mesh/RenderObject_Mesh.h"
#include "mesh/SphereType.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "scene/SceneHooks.h"

void RegisterMeshTypes() {
    RegisterTypes<D3DMesh, Handle<D3DMesh>, KeyframedValue<Handle<D3DMesh>>, CompressedKeys<Handle<D3DMesh>>,
                  SingleValue<Handle<D3DMesh>>>();
    RegisterTypes<D3DMesh::TriangleSet, DCArray<D3DMesh::TriangleSet>, DCArray<D3DMesh::VertexAnimation>,
                  DCArray<DCArray<D3DMesh::PaletteEntry>>, DCArray<D3DMesh::SkinningEntry>, DCArray<D3DMesh::BoneEntry>,
                  DCArray<D3DMesh::AnimatedVertexEntry>, Map<Symbol, D3DMesh::AnimatedVertexGroupEntry>,
                  Octree_Triangles, Octree_Triangles::OTNode, Octree_Triangles::SWIndexBuffer, Sphere>();
    RegisterTypes<RenderObject_Mesh, RenderObject_Mesh::TextureInstance, RenderObject_Mesh::TriangleSetInstance,
                  RenderObject_Mesh::VertexAnimationInstance, DCArray<RenderObject_Mesh::TextureInstance>,
                  DCArray<RenderObject_Mesh::TriangleSetInstance>,
                  DCArray<RenderObject_Mesh::VertexAnimationInstance>>();
}

namespace {

MeshHooks& Hooks() {
    static MeshHooks sHooks;
    return sHooks;
}

} // namespace

const MeshHooks& GetMeshHooks() {
    return Hooks();
}

void SetMeshHooks(const MeshHooks& hooks) {
    Hooks() = hooks;
}

void InstallMeshHooks() {
    SceneHooks scene = GetSceneHooks();
    scene.mpAttachRenderable = &RenderObject_Mesh::AttachToAgent;
    SetSceneHooks(scene);

    AnimationHooks animation = GetAnimationHooks();
    animation.mpFindMesh = [](Agent* agent) -> AnimatedValueTarget* { return RenderObject_Mesh::FindOnAgent(agent); };
    SetAnimationHooks(animation);
}
