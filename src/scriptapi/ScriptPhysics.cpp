// The physics family: agents thrown to or through a point (in a time or at a speed), moved by
// a velocity and acceleration, stopped, asked where they are, and the script functions told
// when a move ends. The motion is the physics mover's.
#include "core/String.h"
#include "core/math/Vector3.h"
#include "motion/PhysicsMover.h"
#include "scene/Agent.h"
#include "script/LUAFunction.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>
#include <strings.h>

namespace {

constexpr float kPhysicsDefaultRestitution = 0.5f;

Vector3 PhysicsVectorArgument(lua_State* L, int index) {
    Vector3 value(0.0f, 0.0f, 0.0f);
    if (!lua_isnoneornil(L, index))
        ScriptManager::ToVector3(L, index, value);
    return value;
}

// "time" in any case ends by time; every other text when the move stops.
std::int32_t PhysicsEndMode(const ScriptArgs& args, int index) {
    const String text = args.Text(index);
    return strcasecmp(text.c_str(), "time") == 0 ? Physics::eEndAfterDuration : Physics::eEndWhenStopped;
}

// The arguments of the four aimed forms: agent, point, time or speed, node follows, gravity;
// the "through" forms then end mode, a kept number, bounce and restitution.
struct PhysicsAim {
    Ptr<Agent> mpAgent;
    Vector3 mPoint;
    float mAmount = 0.0f;
    bool mbApplyToNode = false;
    bool mbGravity = false;
    std::int32_t mEndMode = Physics::eEndAfterDuration;
    bool mbBounce = false;
    float mRestitution = kPhysicsDefaultRestitution;
};

PhysicsAim ReadPhysicsAim(lua_State* L, bool through) {
    const ScriptArgs args(L);
    PhysicsAim aim;
    aim.mpAgent = ScriptApi::ToAgent(L, 1);
    aim.mPoint = PhysicsVectorArgument(L, 2);
    aim.mAmount = args.Number(3);
    aim.mbApplyToNode = args.Bool(4);
    aim.mbGravity = args.Bool(5);
    if (through) {
        aim.mEndMode = PhysicsEndMode(args, 6);
        // Argument 7 is read by the callers' convention but changes nothing.
        if (args.Count() > 7)
            aim.mbBounce = args.Bool(8);
        if (args.Count() >= 9)
            aim.mRestitution = args.Number(9);
    }
    lua_settop(L, 0);
    return aim;
}

// The "to" forms never bounce and end by time; the time and speed forms share a signature.
using PhysicsToMove = bool (*)(const Ptr<Agent>&, const Vector3&, float, bool, bool);
using PhysicsThroughMove = bool (*)(const Ptr<Agent>&, const Vector3&, float, bool, bool, std::int32_t, bool, float);

int PhysicsAimTo(lua_State* L, PhysicsToMove move) {
    const PhysicsAim aim = ReadPhysicsAim(L, false);
    if (aim.mpAgent)
        move(aim.mpAgent, aim.mPoint, aim.mAmount, aim.mbApplyToNode, aim.mbGravity);
    return 0;
}

int PhysicsAimThrough(lua_State* L, PhysicsThroughMove move) {
    const PhysicsAim aim = ReadPhysicsAim(L, true);
    if (aim.mpAgent)
        move(aim.mpAgent, aim.mPoint, aim.mAmount, aim.mbApplyToNode, aim.mbGravity, aim.mEndMode, aim.mbBounce,
             aim.mRestitution);
    return 0;
}

int PhysicsMoveAgentToByTime(lua_State* L) {
    return PhysicsAimTo(L, &Physics::MoveAgentToByTime);
}

int PhysicsMoveAgentToBySpeed(lua_State* L) {
    return PhysicsAimTo(L, &Physics::MoveAgentToBySpeed);
}

int PhysicsMoveAgentThroughByTime(lua_State* L) {
    return PhysicsAimThrough(L, &Physics::MoveAgentThroughByTime);
}

int PhysicsMoveAgentThroughBySpeed(lua_State* L) {
    return PhysicsAimThrough(L, &Physics::MoveAgentThroughBySpeed);
}

int PhysicsMoveAgent(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Vector3 velocity = PhysicsVectorArgument(L, 2);
    const Vector3 acceleration = PhysicsVectorArgument(L, 3);
    const bool applyToNode = args.Bool(4);
    const std::int32_t endMode = PhysicsEndMode(args, 5);
    const float time = args.Number(6);
    const bool bounce = args.Count() > 6 && args.Bool(7);
    const float restitution = args.Count() >= 8 ? args.Number(8) : kPhysicsDefaultRestitution;
    lua_settop(L, 0);
    if (agent)
        Physics::MoveAgent(agent, velocity, acceleration, applyToNode, endMode, time, bounce, restitution);
    return 0;
}

int PhysicsStopMovingAgent(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const bool callBack = args.Count() > 1 && args.Bool(2);
    lua_settop(L, 0);
    if (agent)
        Physics::StopMovingAgent(agent, callBack);
    return 0;
}

// Clears the stack only when given an argument.
int PhysicsStopAllMovingAgents(lua_State* L) {
    const ScriptArgs args(L);
    bool callBack = false;
    if (args.Count() > 0) {
        callBack = args.Bool(1);
        lua_settop(L, 0);
    }
    Physics::StopAllMovingAgents(callBack);
    return lua_gettop(L);
}

int PhysicsGetMovingAgentPos(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    const Vector3 position = agent ? Physics::GetMovingAgentPos(agent) : Vector3(0.0f, 0.0f, 0.0f);
    ScriptManager::PushVector3(L, position);
    return 1;
}

int PhysicsSetDoneMovingCallback(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    // Looked up by name when a move ends, so it works in every later script state. The list
    // owns it from here; a pool out of blocks gives none.
    if (auto* callback = new LUAFunctionByName(name))
        Physics::AddDoneMovingCallback(callback);
    return 0;
}

} // namespace

void RegisterPhysicsFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"PhysicsMoveAgentToByTime", &PhysicsMoveAgentToByTime},
        {"PhysicsMoveAgentToBySpeed", &PhysicsMoveAgentToBySpeed},
        {"PhysicsMoveAgentThroughByTime", &PhysicsMoveAgentThroughByTime},
        {"PhysicsMoveAgentThroughBySpeed", &PhysicsMoveAgentThroughBySpeed},
        {"PhysicsMoveAgent", &PhysicsMoveAgent},
        {"PhysicsStopMovingAgent", &PhysicsStopMovingAgent},
        {"PhysicsStopAllMovingAgents", &PhysicsStopAllMovingAgents},
        {"PhysicsGetMovingAgentPos", &PhysicsGetMovingAgentPos},
        {"PhysicsSetDoneMovingCallback", &PhysicsSetDoneMovingCallback},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePhysics, kFunctions);
}
