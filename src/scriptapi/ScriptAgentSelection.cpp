// The agent family's module members: the selection box (overlap and containment, centre,
// corners), visibility, the mesh render object and skeleton (preloading, skinning reset,
// lighting groups, alpha) and the mover's script switch.
#include "animation/Skeleton.h"
#include "animation/SkeletonInstance.h"
#include "containers/Map.h"
#include "core/Symbol.h"
#include "core/math/BoundingBox.h"
#include "core/math/BoundingVolume.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "mesh/D3DMesh.h"
#include "mesh/MeshKeyCallbacks.h"
#include "mesh/RenderObject_Mesh.h"
#include "motion/Mover.h"
#include "propertyset/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptAgentCommon.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

using namespace ScriptAgentCalls;

namespace {

// The alpha mode of a triangle set blended by its alpha.
constexpr std::int32_t kSelectionBlendAlpha = 1;
// Containment allows for the rounding of the two transforms.
constexpr float kSelectionContainTolerance = 1e-5f;

template <class T> T* SelectionModuleOf(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<T>(Symbol(), false) : nullptr;
}

// An agent's box and up-to-date world transform.
struct PlacedBox {
    const BoundingBox* mpBox = nullptr;
    Transform mWorld;
};

bool PlaceBox(Agent* agent, PlacedBox& placed) {
    const Selectable* selectable = SelectionModuleOf<Selectable>(agent);
    if (selectable == nullptr)
        return false;
    placed.mpBox = &selectable->mBoundingBox;
    placed.mWorld = agent->GetNode()->GetGlobalTransform();
    return true;
}

// Every corner of the inner box, placed, lies within the outer box in its own frame. All eight
// are taken, so any relative rotation is exact.
bool PlacedBoxContains(const PlacedBox& outer, const PlacedBox& inner) {
    const BoundingBox& box = *outer.mpBox;
    for (int bits = 0; bits < 8; ++bits) {
        Vector3 corner;
        inner.mpBox->GetCorner(bits, corner);
        const Vector3 local =
            (corner * inner.mWorld.mRot + inner.mWorld.mTrans - outer.mWorld.mTrans) * outer.mWorld.mRot.Conjugate();
        const float t = kSelectionContainTolerance;
        if (local.x < box.mMin.x - t || local.x > box.mMax.x + t || local.y < box.mMin.y - t ||
            local.y > box.mMax.y + t || local.z < box.mMin.z - t || local.z > box.mMax.z + t)
            return false;
    }
    return true;
}

bool PlacedBoxesIntersect(const PlacedBox& a, const PlacedBox& b) {
    return OrientedBoxesIntersect(*a.mpBox, a.mWorld, *b.mpBox, b.mWorld);
}

// The test of the two agents' placed boxes, first agent first; false unless both have one.
int PushPlacedBoxTest(lua_State* L, bool (*test)(const PlacedBox&, const PlacedBox&)) {
    Ptr<Agent> first = ScriptApi::ToAgent(L, 1);
    Ptr<Agent> second = ScriptApi::ToAgent(L, 2);
    lua_settop(L, 0);
    PlacedBox a;
    PlacedBox b;
    const bool result = PlaceBox(first.Get(), a) && PlaceBox(second.Get(), b) && test(a, b);
    lua_pushboolean(L, result ? 1 : 0);
    return 1;
}

int AgentCollide(lua_State* L) {
    return PushPlacedBoxTest(L, &PlacedBoxesIntersect);
}

int AgentContaining(lua_State* L) {
    return PushPlacedBoxTest(L, &PlacedBoxContains);
}

int AgentGetSelectionCenter(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const bool world = args.Count() == 2 && args.Bool(2);
    lua_settop(L, 0);
    const Selectable* selectable = SelectionModuleOf<Selectable>(agent.Get());
    if (selectable == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    Vector3 center = selectable->mBoundingBox.GetCenter();
    if (world) {
        const Transform& xf = agent->GetNode()->GetGlobalTransform();
        center = center * xf.mRot + xf.mTrans;
    }
    ScriptManager::PushVector3(L, center);
    return 1;
}

int AgentGetCorner(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const int index = ScriptArgs(L).Int(2);
    lua_settop(L, 0);
    Vector3 corner(0.0f, 0.0f, 0.0f);
    if (const Selectable* selectable = SelectionModuleOf<Selectable>(agent.Get()))
        selectable->mBoundingBox.GetCorner(index, corner);
    ScriptManager::PushVector3(L, corner);
    return 1;
}

int AgentHide(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const bool hide = args.Bool(2);
    const bool withAttached = args.Count() >= 3 && args.Bool(3);
    lua_settop(L, 0);
    if (!agent)
        return 0;
    agent->Hide(hide);
    if (withAttached)
        agent->HideAttachments(hide, nullptr);
    return 0;
}

int AgentIsHidden(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (agent)
        lua_pushboolean(L, agent->IsHidden() ? 1 : 0);
    else
        lua_pushnil(L);
    return 1;
}

int AgentPreLoad(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (RenderObject_Mesh* mesh = SelectionModuleOf<RenderObject_Mesh>(agent.Get()))
        mesh->PrepareToDraw();
    return 0;
}

int AgentResetSkeletonHomogenousInfo(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Handle<Skeleton> skeleton = ScriptApi::ToResource<Skeleton>(L, 2);
    lua_settop(L, 0);
    if (!agent || ScriptApi::ToLoadedResource(skeleton) == nullptr)
        return 0;
    if (SkeletonInstance* instance = SelectionModuleOf<SkeletonInstance>(agent.Get()))
        instance->ResetHomogenousInfo(skeleton);
    if (RenderObject_Mesh* mesh = SelectionModuleOf<RenderObject_Mesh>(agent.Get())) {
        // Off and on again rebuilds what the render object keeps for its mesh.
        const Handle<D3DMesh> held = mesh->mhD3DMesh;
        mesh->SetMesh(Handle<D3DMesh>());
        mesh->SetMesh(held);
    }
    return 0;
}

int AgentSetLightingForAllTextures(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const String group = ScriptArgs(L).Text(2);
    lua_settop(L, 0);
    PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
    const Symbol key(kRenderLightingGroupsKey);
    if (props == nullptr || !props->ExistKey(key, true))
        return 0;
    Map<Symbol, Symbol> groups;
    if (!props->GetKeyValue(key, groups, true))
        return 0;
    const Symbol groupName(group);
    for (auto& entry : groups)
        entry.second = groupName;
    // Stored in the agent's own set, so an inherited map gets a local copy and its callbacks run.
    props->SetKeyValue(key, groups, true);
    return 0;
}

bool MeshHasAlphaBlendedSet(RenderObject_Mesh& object) {
    const D3DMesh* mesh = object.mhD3DMesh.GetObject();
    if (mesh == nullptr)
        return false;
    for (const D3DMesh::TriangleSet& set : mesh->mTriangleSets) {
        if (set.mAlphaMode == kSelectionBlendAlpha)
            return true;
    }
    return false;
}

int AgentHasAlphaBlendedTexture(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    RenderObject_Mesh* mesh = SelectionModuleOf<RenderObject_Mesh>(agent.Get());
    const bool alpha =
        mesh != nullptr && (mesh->mbForceAsAlpha || mesh->mpAlphaBuffer != nullptr || MeshHasAlphaBlendedSet(*mesh));
    lua_pushboolean(L, alpha ? 1 : 0);
    return 1;
}

int AgentEnableMover(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const bool enable = ScriptArgs(L).Bool(2);
    lua_settop(L, 0);
    if (!agent) {
        ScriptPlainError("Unable to find agent\n");
        return 0;
    }
    Mover* mover = Mover::FromAgent(agent.Get(), true);
    if (mover == nullptr)
        return 0;
    mover->SetAgent(agent);
    mover->SetEnabled(enable);
    return 0;
}

} // namespace

void ScriptAgentCalls::RegisterAgentSelectionFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"AgentCollide", &AgentCollide},
        {"AgentContaining", &AgentContaining},
        {"AgentGetSelectionCenter", &AgentGetSelectionCenter},
        {"AgentGetCorner", &AgentGetCorner},
        {"AgentHide", &AgentHide},
        {"AgentIsHidden", &AgentIsHidden},
        {"AgentPreLoad", &AgentPreLoad},
        {"AgentResetSkeletonHomogenousInfo", &AgentResetSkeletonHomogenousInfo},
        {"AgentSetLightingForAllTextures", &AgentSetLightingForAllTextures},
        {"AgentHasAlphaBlendedTexture", &AgentHasAlphaBlendedTexture},
        {"AgentEnableMover", &AgentEnableMover},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eAgent, kFunctions);
}
