// The agent family's directions, space conversions and turns. An agent's own space has
// forward (0, 0, 1), up (0, 1, 0) and right (-1, 0, 0).
#include "core/GameEngineCore.h"
#include "core/math/MathUtil.h"
#include "core/math/Polar.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptAgentCommon.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cmath>

using namespace ScriptAgentCalls;

namespace {

constexpr Vector3 kDirectionForward(0.0f, 0.0f, 1.0f);
constexpr Vector3 kDirectionRight(-1.0f, 0.0f, 0.0f);
constexpr Vector3 kDirectionUp(0.0f, 1.0f, 0.0f);

Node* DirectionAgentNode(lua_State* L, int index) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, index);
    return agent ? agent->GetNode() : nullptr;
}

// Turns the node about an axis of its own space, after its current rotation. The axis only
// gives the direction: a longer one turns by the same angle.
void DirectionTurn(Node& node, Vector3 axis, float degrees) {
    const float length = Length(axis);
    if (!(length > 0.0f))
        return;
    axis /= length;
    const float half = degrees * kDegreesToRadians * 0.5f;
    const float sine = MathF::Sin(half);
    Quaternion increment(axis.x * sine, axis.y * sine, axis.z * sine, MathF::Cos(half));
    increment.Normalize();
    node.mLocalRotation = node.mLocalRotation * increment;
    node.Invalidate();
}

int AgentIncYRot(lua_State* L) {
    Node* node = DirectionAgentNode(L, 1);
    const float degrees = ScriptArgs(L).Number(2);
    lua_settop(L, 0);
    if (node != nullptr)
        DirectionTurn(*node, kDirectionUp, degrees);
    return 0;
}

int AgentIncRot(lua_State* L) {
    Node* node = DirectionAgentNode(L, 1);
    Vector3 axis(0.0f, 0.0f, 0.0f);
    ScriptManager::ToVector3(L, 2, axis);
    const float degrees = ScriptArgs(L).Number(3);
    lua_settop(L, 0);
    if (node != nullptr)
        DirectionTurn(*node, axis, degrees);
    return 0;
}

// The world flag counts only as the second of exactly two arguments.
int DirectionPushAxis(lua_State* L, const Vector3& axis) {
    const ScriptArgs args(L);
    Node* node = DirectionAgentNode(L, 1);
    const bool world = args.Count() == 2 && args.Bool(2);
    lua_settop(L, 0);
    if (node == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    const Quaternion& rotation = world ? node->GetGlobalTransform().mRot : node->mLocalRotation;
    ScriptManager::PushVector3(L, axis * rotation);
    return 1;
}

int AgentGetForwardVec(lua_State* L) {
    return DirectionPushAxis(L, kDirectionForward);
}

int AgentGetRightVec(lua_State* L) {
    return DirectionPushAxis(L, kDirectionRight);
}

// The agent's world transform applied to the vector argument, pushed; nil without an agent.
int DirectionPushConverted(lua_State* L, Vector3 (*convert)(const Transform& world, const Vector3& v)) {
    Node* node = DirectionAgentNode(L, 1);
    Vector3 value(0.0f, 0.0f, 0.0f);
    ScriptManager::ToVector3(L, 2, value);
    lua_settop(L, 0);
    if (node == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::PushVector3(L, convert(node->GetGlobalTransform(), value));
    return 1;
}

int AgentLocalToWorld(lua_State* L) {
    return DirectionPushConverted(
        L, [](const Transform& world, const Vector3& point) { return world.TransformPoint(point); });
}

int AgentWorldToLocal(lua_State* L) {
    return DirectionPushConverted(
        L, [](const Transform& world, const Vector3& point) { return world.InverseTransformPoint(point); });
}

int AgentRotateToWorld(lua_State* L) {
    return DirectionPushConverted(
        L, [](const Transform& world, const Vector3& direction) { return direction * world.mRot; });
}

int AgentRotateToLocal(lua_State* L) {
    return DirectionPushConverted(
        L, [](const Transform& world, const Vector3& direction) { return direction * world.mRot.Conjugate(); });
}

// Yaw and pitch in degrees from the agent (plus the offset) to the target, in its own space.
int AgentGetAnglesTo(lua_State* L) {
    const ScriptArgs args(L);
    Node* node = DirectionAgentNode(L, 1);
    Vector3 target(0.0f, 0.0f, 0.0f);
    ScriptManager::ToVector3(L, 2, target);
    Vector3 offset(0.0f, 0.0f, 0.0f);
    if (args.Count() > 2)
        ScriptManager::ToVector3(L, 3, offset);
    lua_settop(L, 0);
    Polar angles;
    if (node != nullptr) {
        const Transform& world = node->GetGlobalTransform();
        angles = Polar((target - (world.mTrans + offset)) * world.mRot.Conjugate());
    }
    lua_pushnumber(L, angles.mTheta * kRadiansToDegrees);
    lua_pushnumber(L, angles.mPhi * kRadiansToDegrees);
    return 2;
}

// One frame's turn about up, at most the rate times the frame time; true once it faces the
// target (a zero rate never reports facing).
int AgentTurnTowards(lua_State* L) {
    const ScriptArgs args(L);
    Node* node = DirectionAgentNode(L, 1);
    const float rate = args.Number(2);
    Vector3 target(0.0f, 0.0f, 0.0f);
    ScriptManager::ToVector3(L, 3, target);
    lua_settop(L, 0);
    if (node == nullptr) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const float step = rate * kDegreesToRadians * GameEngineCore::GetFrameTime();
    const Transform& world = node->GetGlobalTransform();
    const Vector3 toTarget = (target - world.mTrans) * world.mRot.Conjugate();
    const float yaw = MathF::Atan2(toTarget.x, toTarget.z);
    const bool facing = step > std::fabs(yaw);
    const float turn = facing ? yaw : (yaw <= 0.0f ? -step : step);
    Quaternion increment;
    increment.SetEuler(0.0f, turn, 0.0f);
    node->mLocalRotation = node->mLocalRotation * increment;
    node->Invalidate();
    lua_pushboolean(L, facing ? 1 : 0);
    return 1;
}

int AgentFacePos(lua_State* L) {
    Node* node = DirectionAgentNode(L, 1);
    Vector3 point(0.0f, 0.0f, 0.0f);
    ScriptManager::ToVector3(L, 2, point);
    lua_settop(L, 0);
    if (node != nullptr)
        node->FacePosition(point);
    return 0;
}

int AgentDistanceToAgent(lua_State* L) {
    Node* first = DirectionAgentNode(L, 1);
    Node* second = DirectionAgentNode(L, 2);
    lua_settop(L, 0);
    float distance = 0.0f;
    if (first != nullptr && second != nullptr)
        distance = Length(first->GetGlobalTransform().mTrans - second->GetGlobalTransform().mTrans);
    lua_pushnumber(L, distance);
    return 1;
}

} // namespace

void ScriptAgentCalls::RegisterAgentDirectionFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"AgentIncYRot", &AgentIncYRot},
        {"AgentIncRot", &AgentIncRot},
        {"AgentGetForwardVec", &AgentGetForwardVec},
        {"AgentGetRightVec", &AgentGetRightVec},
        {"AgentLocalToWorld", &AgentLocalToWorld},
        {"AgentWorldToLocal", &AgentWorldToLocal},
        {"AgentRotateToWorld", &AgentRotateToWorld},
        {"AgentRotateToLocal", &AgentRotateToLocal},
        {"AgentGetAnglesTo", &AgentGetAnglesTo},
        {"AgentTurnTowards", &AgentTurnTowards},
        {"AgentFacePos", &AgentFacePos},
        {"AgentDistanceToAgent", &AgentDistanceToAgent},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eAgent, kFunctions);
}
