// The path-agent family: walks over the walk boxes (started, awaited, stopped, asked about),
// turns towards points, agents and the camera, snapping onto another agent, and the point from
// which an agent uses an object. The walking itself is the agent's PathMover.
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "motion/Path.h"
#include "motion/PathMover.h"
#include "motion/PathTo.h"
#include "motion/WalkBoxes.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptAgentCommon.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

// A turn towards a point this close to the agent's up axis has no direction: the agent stays.
constexpr float kPathFaceMinLength = 1e-6f;

Vector3 PathVectorArgument(lua_State* L, int index) {
    Vector3 value(0.0f, 0.0f, 0.0f);
    if (!lua_isnoneornil(L, index))
        ScriptManager::ToVector3(L, index, value);
    return value;
}

// The agent's path mover, made when missing; null without the agent or its node.
PathMover* PathMoverArgument(lua_State* L, int index) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, index);
    PathMover* mover = PathMover::FromAgent(agent.Get(), true);
    if (mover != nullptr)
        mover->SetAgent(agent);
    return mover;
}

Node* PathNodeArgument(lua_State* L, int index) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, index);
    return agent ? agent->GetNode() : nullptr;
}

// Suspends the calling thread until the controller ends; no results. Returns at once without a
// controller, outside a thread, or where the thread cannot be suspended.
int PathWaitFor(lua_State* L, Ptr<PlaybackController> controller) {
    ScriptObject* thread = ScriptManager::GetCurrentThread();
    if (!controller || !controller->IsActive() || thread == nullptr || !ScriptManager::CanYield(L))
        return 0;
    ScriptManager::WaitForController(thread, controller.Get());
    // The wait holds its own count; nothing of ours may cross the yield.
    controller = nullptr;
    return ScriptManager::Yield(L);
}

Ptr<PlaybackController> PathStartWalk(lua_State* L) {
    PathMover* mover = PathMoverArgument(L, 1);
    const Vector3 goal = PathVectorArgument(L, 2);
    lua_settop(L, 0);
    if (mover == nullptr)
        return Ptr<PlaybackController>();
    return mover->PathToPos(goal);
}

int PathAgentTo(lua_State* L) {
    Ptr<PlaybackController> controller = PathStartWalk(L);
    ScriptApi::PushController(L, controller.Get());
    return 1;
}

int PathAgentToAndWait(lua_State* L) {
    return PathWaitFor(L, PathStartWalk(L));
}

int PathAgentWait(lua_State* L) {
    PathMover* mover = PathMoverArgument(L, 1);
    lua_settop(L, 0);
    return PathWaitFor(L, mover != nullptr ? mover->GetController() : Ptr<PlaybackController>());
}

int PathAgentStop(lua_State* L) {
    PathMover* mover = PathMoverArgument(L, 1);
    lua_settop(L, 0);
    if (mover != nullptr)
        mover->SetPath(nullptr);
    return 0;
}

int PathAgentIsPathing(lua_State* L) {
    PathMover* mover = PathMoverArgument(L, 1);
    lua_settop(L, 0);
    lua_pushboolean(L, mover != nullptr && mover->IsPathing() ? 1 : 0);
    return 1;
}

int PathAgentGetSpeedScale(lua_State* L) {
    PathMover* mover = PathMoverArgument(L, 1);
    lua_settop(L, 0);
    lua_pushnumber(L, mover != nullptr ? mover->mScale : 0.0f);
    return 1;
}

int PathAgentSetSpeedScale(lua_State* L) {
    PathMover* mover = PathMoverArgument(L, 1);
    const float scale = ScriptArgs(L).Number(2);
    lua_settop(L, 0);
    if (mover != nullptr && scale != 0.0f)
        mover->mScale = scale;
    return 0;
}

int PathAgentSetMaxPathLength(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const float length = ScriptArgs(L).Number(2);
    lua_settop(L, 0);
    if (PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr)
        props->SetKeyValue<float>(Symbol(PathTo::kKeyMaxPathLength), length, true);
    return 0;
}

int PathAgentDoesPathReachDestination(lua_State* L) {
    PathMover* mover = PathMoverArgument(L, 1);
    lua_settop(L, 0);
    const Path* path = mover != nullptr ? mover->GetPath() : nullptr;
    lua_pushboolean(L, path != nullptr && path->ReachesDestination() ? 1 : 0);
    return 1;
}

int PathAgentIsBlocked(lua_State* L) {
    PathMover* mover = PathMoverArgument(L, 1);
    lua_settop(L, 0);
    const Path* path = mover != nullptr ? mover->GetPath() : nullptr;
    const WalkBoxes* boxes = path != nullptr ? ScriptApi::ToLoadedResource(path->mhWalkBoxes) : nullptr;
    lua_pushboolean(L, boxes != nullptr && path->IsBlocked(*boxes) ? 1 : 0);
    return 1;
}

int PathAgentGetPathDistanceRemaining(lua_State* L) {
    PathMover* mover = PathMoverArgument(L, 1);
    lua_settop(L, 0);
    lua_pushnumber(L, mover != nullptr ? mover->GetDistanceRemaining() : 0.0f);
    return 1;
}

int PathAgentGetWalkBoxes(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    const Handle<WalkBoxes> boxes = agent ? PathMover::GetWalkBoxesOf(*agent) : Handle<WalkBoxes>();
    if (boxes.IsEmpty())
        lua_pushnil(L);
    else
        ScriptManager::PushValue(L, boxes);
    return 1;
}

// Turns the node about its own up axis only, towards the point.
void PathFace(Node& node, const Vector3& target) {
    const Transform world = node.GetGlobalTransform();
    Vector3 local = (target - world.mTrans) * world.mRot.Conjugate();
    local.y = 0.0f;
    if (!(Length(local) >= kPathFaceMinLength))
        return;
    node.FacePosition(world.mTrans + local * world.mRot);
}

int PathAgentFacePos(lua_State* L) {
    Node* node = PathNodeArgument(L, 1);
    const Vector3 target = PathVectorArgument(L, 2);
    lua_settop(L, 0);
    if (node != nullptr)
        PathFace(*node, target);
    return 0;
}

int PathAgentFaceAgent(lua_State* L) {
    Node* node = PathNodeArgument(L, 1);
    Node* other = PathNodeArgument(L, 2);
    lua_settop(L, 0);
    if (node != nullptr && other != nullptr)
        PathFace(*node, other->GetGlobalTransform().mTrans);
    return 0;
}

// Nothing to face without a current camera or without its agent's node.
int PathAgentFaceCamera(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    Node* node = agent ? agent->GetNode() : nullptr;
    Scene* scene = agent ? agent->GetScene() : nullptr;
    Ptr<Agent> cameraAgent = scene != nullptr ? scene->GetCamera() : Ptr<Agent>();
    Node* cameraNode = cameraAgent ? cameraAgent->GetNode() : nullptr;
    if (node != nullptr && cameraNode != nullptr)
        PathFace(*node, cameraNode->GetGlobalTransform().mTrans);
    return 0;
}

int PathAgentMatchAgent(lua_State* L) {
    Node* node = PathNodeArgument(L, 1);
    Node* other = PathNodeArgument(L, 2);
    lua_settop(L, 0);
    if (node == nullptr || other == nullptr)
        return 0;
    const Transform target = other->GetGlobalTransform();
    ScriptAgentCalls::SetNodeWorldRotation(*node, target.mRot);
    ScriptAgentCalls::SetNodeWorldPosition(*node, target.mTrans);
    return 0;
}

// The object's position moved out along its use direction by both walk radii. A use direction
// of no length gives no way out: the object's own position.
Vector3 PathUsePosition(Agent& user, Agent& object) {
    Node& node = *object.GetNode();
    const Transform world = node.GetGlobalTransform();
    const PathTo* userPathTo = PathTo::FromAgent(&user);
    const PathTo* objectPathTo = PathTo::FromAgent(&object);
    float radius = userPathTo != nullptr ? userPathTo->mRadius : 0.0f;
    if (objectPathTo != nullptr)
        radius += objectPathTo->mRadius;
    const Vector3 useDir = objectPathTo != nullptr ? objectPathTo->mUseDir : Vector3(0.0f, 0.0f, 1.0f);
    const Vector3 direction = useDir * world.mRot;
    const float length = Length(direction);
    if (!(length > 0.0f))
        return world.mTrans;
    return world.mTrans + direction * (radius / length);
}

int PathAgentGetUsePosition(lua_State* L) {
    Ptr<Agent> user = ScriptApi::ToAgent(L, 1);
    Ptr<Agent> object = ScriptApi::ToAgent(L, 2);
    lua_settop(L, 0);
    Vector3 position(0.0f, 0.0f, 0.0f);
    if (user && object && user->GetNode() != nullptr && object->GetNode() != nullptr)
        position = PathUsePosition(*user, *object);
    ScriptManager::PushVector3(L, position);
    return 1;
}

} // namespace

void RegisterPathAgentFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"PathAgentTo", &PathAgentTo},
        {"PathAgentToAndWait", &PathAgentToAndWait},
        {"PathAgentWait", &PathAgentWait},
        {"PathAgentStop", &PathAgentStop},
        {"PathAgentIsPathing", &PathAgentIsPathing},
        {"PathAgentGetSpeedScale", &PathAgentGetSpeedScale},
        {"PathAgentSetSpeedScale", &PathAgentSetSpeedScale},
        {"PathAgentSetMaxPathLength", &PathAgentSetMaxPathLength},
        {"PathAgentDoesPathReachDestination", &PathAgentDoesPathReachDestination},
        {"PathAgentIsBlocked", &PathAgentIsBlocked},
        {"PathAgentGetPathDistanceRemaining", &PathAgentGetPathDistanceRemaining},
        {"PathAgentGetWalkBoxes", &PathAgentGetWalkBoxes},
        {"PathAgentFacePos", &PathAgentFacePos},
        {"PathAgentFaceAgent", &PathAgentFaceAgent},
        {"PathAgentFaceCamera", &PathAgentFaceCamera},
        {"PathAgentMatchAgent", &PathAgentMatchAgent},
        {"PathAgentGetUsePosition", &PathAgentGetUsePosition},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePathAgent, kFunctions);
}
