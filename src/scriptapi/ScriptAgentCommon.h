#pragma once

#include "core/String.h"
#include "core/math/MathUtil.h"
#include "script/Lua.h"

#include <vector>

class Agent;
class HandleBase;
class Node;
struct Quaternion;
struct Vector3;

// What the agent family's files share. Angles cross in degrees (MathUtil.h's factors). Main thread only, like every
// script function.
namespace ScriptAgentCalls {

// The agent's table with the agent kind; nil for null.
void PushAgent(lua_State* L, Agent* agent);
// One result: a table with the keys 1, 2, 3 ... holding the agents' tables in order. Made
// under a protected call (PushResultsProtected), so the caller may keep the list alive.
int PushAgentList(lua_State* L, const std::vector<Agent*>& agents);
// A property-set (or any) handle whose object is held, or which loads on demand now.
bool IsHandlePresent(const HandleBase& handle);

// The joint of the agent's skeleton of that name; null when the agent has no skeleton
// instance or its skeleton no such joint.
Node* FindJoint(Agent* agent, const String& name);

// The local position (rotation, not normalised) that puts the node at the world position
// (rotation) under its parent; the node is invalidated.
void SetNodeWorldPosition(Node& node, const Vector3& world);
void SetNodeWorldRotation(Node& node, const Quaternion& world);

// The agent family's lists, in the order of the family's functions.
void RegisterAgentTransformFunctions();
void RegisterAgentDirectionFunctions();
void RegisterAgentAttachmentFunctions();
void RegisterAgentPropertyFunctions();
void RegisterAgentScreenFunctions();
void RegisterAgentSelectionFunctions();

} // namespace ScriptAgentCalls
