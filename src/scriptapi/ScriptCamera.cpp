// The camera family: the camera stack of a camera's scene, the field of view, projecting world
// positions, the navigation keys and settling a navigation camera.
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "core/Console.h"
#include "core/String.h"
#include "core/math/Vector3.h"
#include "meta/MathTypes.h"
#include "motion/NavCam.h"
#include "propertyset/PropertySet.h"
#include "rendercounters/RenderCounters.h"
#include "resources/Handle.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstring>

namespace {

constexpr const char kNavTargetAgentKey[] = "NavCam - Target Agent";
constexpr const char kNavTargetOffsetKey[] = "NavCam - Target Offset";
constexpr const char kNavHomePositionKey[] = "NavCam - Home Position";
constexpr const char kNavModeKey[] = "NavCam - Mode";
constexpr const char kNavResetOnActivateKey[] = "NavCam - Reset on Activate";
constexpr const char kNavAnimationKey[] = "NavCam - Animation";

// The modes scripts may choose, by their exact names.
struct NavModeName {
    const char* mpName;
    int mValue;
};
constexpr NavModeName kNavModeNames[] = {
    {"eNone", NavCam::eNone},
    {"eLookAt", NavCam::eLookAt},
    {"eOrbit", NavCam::eOrbit},
    {"eAnimation_Track", NavCam::eAnimation_Track},
    {"eAnimation_Time", NavCam::eAnimation_Time},
    {"eAnimation_Pos_ProceduralLookAt", NavCam::eAnimation_Pos_ProceduralLookAt},
};

template <class T> T* CameraObjData(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<T>(Symbol(), false) : nullptr;
}

// The agent's camera; an agent without one is reported.
Camera* AgentCamera(Agent* agent) {
    if (agent == nullptr)
        return nullptr;
    Camera* camera = CameraObjData<Camera>(agent);
    if (camera == nullptr)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "Agent \"%s\" is not a camera.\n",
                   agent->GetName().c_str());
    return camera;
}

template <class T> void SetNavKey(Agent* agent, const char* key, const T& value) {
    if (PropertySet* props = agent != nullptr ? agent->GetRuntimeProperties() : nullptr)
        props->SetKeyValue<T>(Symbol(key), value, true);
}

// Activate, push and pop share their frame: a camera agent of a scene, its camera checked.
template <class Operation> int CameraStackCall(lua_State* L, Operation operation) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (AgentCamera(agent.Get()) == nullptr)
        return 0;
    if (Scene* scene = agent->GetScene())
        operation(scene, agent.Get());
    return 0;
}

int CameraActivate(lua_State* L) {
    return CameraStackCall(L, [](Scene* scene, Agent* agent) {
        scene->ActivateCamera(agent);
        // The frame drawn now would show the old view.
        RenderCounters::RaiseRenderDelayTo(1);
    });
}

int CameraPush(lua_State* L) {
    return CameraStackCall(L, [](Scene* scene, Agent* agent) { scene->PushCamera(agent); });
}

int CameraPop(lua_State* L) {
    return CameraStackCall(L, [](Scene* scene, Agent* agent) { scene->PopCamera(agent); });
}

int CameraGetFOV(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    const Camera* camera = AgentCamera(agent.Get());
    lua_pushnumber(L, camera != nullptr ? camera->mHFOV : 0.0f);
    return 1;
}

int CameraSetFOV(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const float fov = ScriptArgs(L).Number(2);
    lua_settop(L, 0);
    if (Camera* camera = AgentCamera(agent.Get()))
        camera->SetHFOV(fov);
    return 0;
}

int CameraGetScreenPosFromWorldPos(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    Vector3 world;
    if (args.Count() >= 2)
        ScriptManager::ToVector3(L, 2, world);
    lua_settop(L, 0);
    if (agent == nullptr)
        return 0;
    Camera* camera = AgentCamera(agent.Get());
    if (camera == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::PushVector3(L, camera->WorldPosToScreenPos(world));
    return 1;
}

int CameraSetNavTarget(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    Ptr<Agent> target = ScriptApi::ToAgent(L, 2);
    lua_settop(L, 0);
    if (target != nullptr)
        SetNavKey<String>(agent.Get(), kNavTargetAgentKey, target->GetName());
    return 0;
}

Vector3 VectorArguments(const ScriptArgs& args) {
    return Vector3(args.Number(2), args.Number(3), args.Number(4));
}

int CameraSetNavTargetOffset(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Vector3 offset = VectorArguments(ScriptArgs(L));
    lua_settop(L, 0);
    SetNavKey(agent.Get(), kNavTargetOffsetKey, offset);
    return 0;
}

int CameraSetNavHome(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Vector3 home = VectorArguments(ScriptArgs(L));
    lua_settop(L, 0);
    SetNavKey(agent.Get(), kNavHomePositionKey, home);
    return 0;
}

int CameraSetNavMode(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const String name = args.Text(2);
    lua_settop(L, 0);
    for (const NavModeName& mode : kNavModeNames) {
        if (std::strcmp(mode.mpName, name.c_str()) != 0)
            continue;
        NavCam::EnumMode value;
        value.mVal = mode.mValue;
        SetNavKey(agent.Get(), kNavModeKey, value);
        break;
    }
    return 0;
}

int CameraSetNavResetOnActivate(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const bool reset = ScriptArgs(L).Bool(2);
    lua_settop(L, 0);
    SetNavKey(agent.Get(), kNavResetOnActivateKey, reset);
    return 0;
}

int CameraSetNavChore(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Handle<Chore> chore = ScriptManager::ToHandle<Chore>(L, 2);
    lua_settop(L, 0);
    AnimOrChore value;
    if (!chore.IsEmpty())
        value.SetChore(chore);
    SetNavKey(agent.Get(), kNavAnimationKey, value);
    return 0;
}

int CameraSettle(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const bool settle = args.Count() == 2 ? args.Bool(2) : true;
    lua_settop(L, 0);
    if (NavCam* navCam = CameraObjData<NavCam>(agent.Get()))
        navCam->Settle(settle);
    return 0;
}

int CameraGetSettled(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    const NavCam* navCam = CameraObjData<NavCam>(agent.Get());
    lua_pushboolean(L, navCam != nullptr && navCam->mbMoving ? 0 : 1);
    return 1;
}

} // namespace

void RegisterCameraFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"CameraActivate", &CameraActivate},
        {"CameraPush", &CameraPush},
        {"CameraPop", &CameraPop},
        {"CameraGetFOV", &CameraGetFOV},
        {"CameraSetFOV", &CameraSetFOV},
        {"CameraGetScreenPosFromWorldPos", &CameraGetScreenPosFromWorldPos},
        {"CameraSetNavTarget", &CameraSetNavTarget},
        {"CameraSetNavTargetOffset", &CameraSetNavTargetOffset},
        {"CameraSetNavHome", &CameraSetNavHome},
        {"CameraSetNavMode", &CameraSetNavMode},
        {"CameraSetNavResetOnActivate", &CameraSetNavResetOnActivate},
        {"CameraSetNavChore", &CameraSetNavChore},
        {"CameraSettle", &CameraSettle},
        {"CameraGetSettled", &CameraGetSettled},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eCamera, kFunctions);
}
