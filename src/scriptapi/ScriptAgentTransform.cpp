// The agent family's positions and rotations: an agent's node, or a joint of its skeleton, in
// its parent's space (local) or in the world.
#include "core/Console.h"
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

using namespace ScriptAgentCalls;

namespace {

// The agent's own node for an empty name, else the named joint of its skeleton; a joint that
// is not there is reported and gives null.
Node* TransformNodeOf(Agent* agent, const String& nodeName) {
    if (nodeName.empty())
        return agent->GetNode();
    Node* joint = FindJoint(agent, nodeName);
    if (joint == nullptr)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "Unable to find node named \"%s\"\n",
                   nodeName.c_str());
    return joint;
}

Vector3 TransformEulerDegrees(const Quaternion& rotation) {
    Vector3 angles(0.0f, 0.0f, 0.0f);
    rotation.GetEuler(angles.x, angles.y, angles.z);
    return angles * kRadiansToDegrees;
}

Quaternion TransformFromDegrees(const Vector3& angles) {
    Quaternion rotation;
    rotation.SetEuler(angles.x * kDegreesToRadians, angles.y * kDegreesToRadians, angles.z * kDegreesToRadians);
    return rotation;
}

} // namespace

void ScriptAgentCalls::SetNodeWorldPosition(Node& node, const Vector3& world) {
    if (node.mpParent != nullptr) {
        const Transform& parent = node.mpParent->GetGlobalTransform();
        node.mLocalPosition = (world - parent.mTrans) * parent.mRot.Conjugate();
    } else {
        node.mLocalPosition = world;
    }
    node.Invalidate();
}

void ScriptAgentCalls::SetNodeWorldRotation(Node& node, const Quaternion& world) {
    if (node.mpParent != nullptr)
        node.mLocalRotation = node.mpParent->GetGlobalTransform().mRot.Conjugate() * world;
    else
        node.mLocalRotation = world;
    node.Invalidate();
}

namespace {

struct TransformNodeArg {
    bool mbAgent;
    Node* mpNode;
};

// The agent argument and the node the name at nameIndex gives (read when the count reaches
// it), with the stack cleared; the name is gone before the caller pushes anything.
TransformNodeArg TransformReadNodeArg(lua_State* L, int nameIndex) {
    const ScriptArgs args(L);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const String nodeName = args.Count() >= nameIndex ? args.Text(nameIndex) : String();
    lua_settop(L, 0);
    if (!agent)
        return {false, nullptr};
    return {true, TransformNodeOf(agent.Get(), nodeName)};
}

Node* TransformAgentNode(lua_State* L, int index) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, index);
    return agent ? agent->GetNode() : nullptr;
}

int AgentGetPos(lua_State* L) {
    const TransformNodeArg arg = TransformReadNodeArg(L, 2);
    if (arg.mpNode != nullptr)
        ScriptManager::PushVector3(L, arg.mpNode->mLocalPosition);
    else
        lua_pushnil(L);
    return 1;
}

// The position is read only when there is an agent; the stack is cleared after the move.
int TransformSetPosition(lua_State* L, bool world) {
    if (Node* node = TransformAgentNode(L, 1)) {
        Vector3 position(0.0f, 0.0f, 0.0f);
        ScriptManager::ToVector3(L, 2, position);
        if (world) {
            SetNodeWorldPosition(*node, position);
        } else {
            node->mLocalPosition = position;
            node->Invalidate();
        }
    }
    lua_settop(L, 0);
    return 0;
}

int AgentSetPos(lua_State* L) {
    return TransformSetPosition(L, false);
}

// An unknown joint gives (0, 0, 0) here, not nil.
int AgentGetRot(lua_State* L) {
    const TransformNodeArg arg = TransformReadNodeArg(L, 2);
    if (!arg.mbAgent)
        lua_pushnil(L);
    else
        ScriptManager::PushVector3(L, arg.mpNode != nullptr ? TransformEulerDegrees(arg.mpNode->mLocalRotation)
                                                            : Vector3(0.0f, 0.0f, 0.0f));
    return 1;
}

void TransformSetLocalRotation(Agent* agent, const String& nodeName, const Quaternion& rotation) {
    if (agent == nullptr)
        return;
    if (Node* node = TransformNodeOf(agent, nodeName)) {
        node->mLocalRotation = rotation;
        node->Invalidate();
    }
}

int AgentSetRot(lua_State* L) {
    const ScriptArgs args(L);
    Vector3 angles(0.0f, 0.0f, 0.0f);
    ScriptManager::ToVector3(L, 2, angles);
    const String nodeName = args.Count() >= 3 ? args.Text(3) : String();
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    TransformSetLocalRotation(agent.Get(), nodeName, TransformFromDegrees(angles));
    return 0;
}

// The quaternion as given, not normalised.
int AgentSetRotFromQuat(lua_State* L) {
    const ScriptArgs args(L);
    Quaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptManager::ToQuaternion(L, 2, rotation);
    const String nodeName = args.Count() >= 3 ? args.Text(3) : String();
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    TransformSetLocalRotation(agent.Get(), nodeName, rotation);
    return 0;
}

int AgentGetWorldPos(lua_State* L) {
    const TransformNodeArg arg = TransformReadNodeArg(L, 2);
    if (arg.mpNode != nullptr)
        ScriptManager::PushVector3(L, arg.mpNode->GetGlobalTransform().mTrans);
    else
        lua_pushnil(L);
    return 1;
}

int AgentSetWorldPos(lua_State* L) {
    return TransformSetPosition(L, true);
}

int AgentGetWorldRot(lua_State* L) {
    Node* node = TransformAgentNode(L, 1);
    lua_settop(L, 0);
    if (node != nullptr)
        ScriptManager::PushVector3(L, TransformEulerDegrees(node->GetGlobalTransform().mRot));
    else
        lua_pushnil(L);
    return 1;
}

int AgentGetWorldRotQuat(lua_State* L) {
    Node* node = TransformAgentNode(L, 1);
    lua_settop(L, 0);
    if (node != nullptr)
        ScriptManager::PushQuaternion(L, node->GetGlobalTransform().mRot);
    else
        lua_pushnil(L);
    return 1;
}

int AgentSetWorldRot(lua_State* L) {
    Vector3 angles(0.0f, 0.0f, 0.0f);
    ScriptManager::ToVector3(L, 2, angles);
    Node* node = TransformAgentNode(L, 1);
    lua_settop(L, 0);
    if (node != nullptr)
        SetNodeWorldRotation(*node, TransformFromDegrees(angles));
    return 0;
}

int AgentSetWorldRotFromQuat(lua_State* L) {
    Quaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptManager::ToQuaternion(L, 2, rotation);
    Node* node = TransformAgentNode(L, 1);
    lua_settop(L, 0);
    if (node != nullptr)
        SetNodeWorldRotation(*node, rotation);
    return 0;
}

// Never nil and never a message.
int AgentHasNode(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const String nodeName = ScriptArgs(L).Text(2);
    lua_settop(L, 0);
    const bool found = agent && !nodeName.empty() && FindJoint(agent.Get(), nodeName) != nullptr;
    lua_pushboolean(L, found ? 1 : 0);
    return 1;
}

} // namespace

void ScriptAgentCalls::RegisterAgentTransformFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"AgentGetPos", &AgentGetPos},
        {"AgentSetPos", &AgentSetPos},
        {"AgentGetRot", &AgentGetRot},
        {"AgentSetRot", &AgentSetRot},
        {"AgentSetRotFromQuat", &AgentSetRotFromQuat},
        {"AgentGetWorldPos", &AgentGetWorldPos},
        {"AgentSetWorldPos", &AgentSetWorldPos},
        {"AgentGetWorldRot", &AgentGetWorldRot},
        {"AgentGetWorldRotQuat", &AgentGetWorldRotQuat},
        {"AgentSetWorldRot", &AgentSetWorldRot},
        {"AgentSetWorldRotFromQuat", &AgentSetWorldRotFromQuat},
        {"AgentHasNode", &AgentHasNode},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eAgent, kFunctions);
}
