// The agent family's screen members: agents projected to the screen, placed under a screen
// position or the cursor, found under them, and asked of the camera that sees them. The camera
// is always the current camera of the agent's scene. None of them writes a message.
#include "app/GameWindow.h"
#include "core/math/BoundingBox.h"
#include "core/math/Rect.h"
#include "core/math/Transform.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "render/RenderDevice.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptAgentCommon.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <algorithm>
#include <cmath>

using namespace ScriptAgentCalls;

namespace {

// The current camera of the agent's scene; null without one.
Camera* ScreenCameraOf(Agent* agent) {
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    Ptr<Agent> cameraAgent = scene != nullptr ? scene->GetCamera() : Ptr<Agent>();
    Node* node = cameraAgent ? cameraAgent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

Selectable* ScreenSelectableOf(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Selectable>(Symbol(), false) : nullptr;
}

// The world point under a window pixel at the depth; false without the agent's camera or the
// game window. Outside letterboxing the pixel is first clamped into the client rectangle.
bool ScreenPosToAgentWorldPos(Agent* agent, int x, int y, float depth, Vector3& world) {
    Camera* camera = ScreenCameraOf(agent);
    GameWindow* window = GameWindow::Get();
    if (camera == nullptr || window == nullptr)
        return false;
    if (RenderDevice::IsLetterboxed()) {
        world = camera->ScreenPixelToWorldPos(x, y, depth, true);
        return true;
    }
    const WindowRect client = window->GetClientRect();
    x = std::clamp(x, 0, std::max(client.mRight - client.mLeft, 0));
    y = std::clamp(y, 0, std::max(client.mBottom - client.mTop, 0));
    world = camera->ScreenPixelToWorldPos(x, y, depth, false);
    return true;
}

// The agent that the game-selectable pick finds at the pixel, while the window exists and is
// active.
Agent* ScreenAgentAtDevicePos(int x, int y) {
    GameWindow* window = GameWindow::Get();
    if (window == nullptr || !window->IsActive())
        return nullptr;
    Selectable* selectable = Selectable::FindAtScreenPos(x, y, true);
    return selectable != nullptr ? selectable->mpAgent.Get() : nullptr;
}

// Pushes the screen position of the world point: (0, 0, 0) without a camera.
void PushScreenPos(lua_State* L, Agent* agent, const Vector3& world) {
    Camera* camera = ScreenCameraOf(agent);
    ScriptManager::PushVector3(L, camera != nullptr ? camera->WorldPosToScreenPos(world) : Vector3(0.0f, 0.0f, 0.0f));
}

int AgentGetScreenPos(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    Node* node = agent ? agent->GetNode() : nullptr;
    if (node == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    PushScreenPos(L, agent.Get(), node->GetGlobalTransform().mTrans);
    return 1;
}

int AgentGetSelectionScreenPos(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    Node* node = agent ? agent->GetNode() : nullptr;
    if (node == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    const Transform& world = node->GetGlobalTransform();
    Vector3 point = world.mTrans;
    if (const Selectable* selectable = ScreenSelectableOf(agent.Get()))
        point = selectable->mBoundingBox.GetCenter() * world.mRot + world.mTrans;
    PushScreenPos(L, agent.Get(), point);
    return 1;
}

// The agent, the world point under the screen position (argument 2) and whether there is one.
// The depth is argument 3 when given, else the camera's near clip.
struct ScreenPlacement {
    Ptr<Agent> mpAgent;
    bool mbFound = false;
    Vector3 mWorld;
};

ScreenPlacement ReadScreenPlacement(lua_State* L) {
    const ScriptArgs args(L);
    ScreenPlacement placement;
    placement.mpAgent = ScriptApi::ToAgent(L, 1);
    Vector2 screen(0.0f, 0.0f);
    if (!lua_isnoneornil(L, 2))
        ScriptManager::ToVector2(L, 2, screen);
    float depth = 0.0f;
    if (args.Count() >= 3) {
        depth = args.Number(3);
    } else if (const Camera* camera = ScreenCameraOf(placement.mpAgent.Get())) {
        depth = camera->mNearClip;
    }
    lua_settop(L, 0);
    if (placement.mpAgent) {
        const WindowPoint device = GameWindow::ScreenToDevicePos(screen);
        placement.mbFound =
            ScreenPosToAgentWorldPos(placement.mpAgent.Get(), device.mX, device.mY, depth, placement.mWorld);
    }
    return placement;
}

// The point under the cursor at the agent's own world depth.
ScreenPlacement ReadCursorPlacement(lua_State* L) {
    ScreenPlacement placement;
    placement.mpAgent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    Node* node = placement.mpAgent ? placement.mpAgent->GetNode() : nullptr;
    if (node != nullptr) {
        const float depth = node->GetGlobalTransform().mTrans.z;
        const WindowPoint device = GameWindow::GetCursorDevicePos();
        placement.mbFound =
            ScreenPosToAgentWorldPos(placement.mpAgent.Get(), device.mX, device.mY, depth, placement.mWorld);
    }
    return placement;
}

int PlaceAgent(const ScreenPlacement& placement) {
    Node* node = placement.mpAgent ? placement.mpAgent->GetNode() : nullptr;
    if (placement.mbFound && node != nullptr)
        SetNodeWorldPosition(*node, placement.mWorld);
    return 0;
}

int PushPlacement(lua_State* L, const ScreenPlacement& placement) {
    if (placement.mbFound)
        ScriptManager::PushVector3(L, placement.mWorld);
    else
        lua_pushnil(L);
    return 1;
}

int AgentSetWorldPosFromScreenPos(lua_State* L) {
    return PlaceAgent(ReadScreenPlacement(L));
}

int AgentGetWorldPosFromScreenPos(lua_State* L) {
    return PushPlacement(L, ReadScreenPlacement(L));
}

int AgentSetWorldPosFromCursorPos(lua_State* L) {
    return PlaceAgent(ReadCursorPlacement(L));
}

int AgentGetWorldPosFromCursorPos(lua_State* L) {
    return PushPlacement(L, ReadCursorPlacement(L));
}

// Reads no argument: the caller's arguments come back ahead of the agent.
int AgentAtCursorPos(lua_State* L) {
    const WindowPoint device = GameWindow::GetCursorDevicePos();
    PushAgent(L, ScreenAgentAtDevicePos(device.mX, device.mY));
    return lua_gettop(L);
}

int AgentAtScreenPos(lua_State* L) {
    Vector2 screen(0.0f, 0.0f);
    if (!lua_isnoneornil(L, 1))
        ScriptManager::ToVector2(L, 1, screen);
    lua_settop(L, 0);
    WindowPoint device;
    if (RenderDevice::IsLetterboxed()) {
        Rect viewport;
        RenderDevice::GetViewport(&viewport);
        device.mX = viewport.left + static_cast<int>(screen.x * static_cast<float>(viewport.right - viewport.left));
        device.mY = viewport.top + static_cast<int>(screen.y * static_cast<float>(viewport.bottom - viewport.top));
    } else {
        device = GameWindow::ScreenToDevicePos(screen);
    }
    PushAgent(L, ScreenAgentAtDevicePos(device.mX, device.mY));
    return 1;
}

// Whether the agent's own selection box lies under the cursor, whatever stands in front of it.
int AgentIsUnderCursor(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    bool under = false;
    Selectable* selectable = ScreenSelectableOf(agent.Get());
    if (selectable != nullptr && GameWindow::Get() != nullptr) {
        const WindowPoint device = GameWindow::GetCursorDevicePos();
        under = selectable->HitTest(device.mX, device.mY);
    }
    lua_pushboolean(L, under ? 1 : 0);
    return 1;
}

int AgentIsOnScreen(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    Camera* camera = ScreenCameraOf(agent.Get());
    const Selectable* selectable = ScreenSelectableOf(agent.Get());
    const bool onScreen = camera != nullptr && selectable != nullptr &&
                          camera->BoxInFrustum(selectable->mBoundingBox, agent->GetNode()->GetGlobalTransform(),
                                               Vector3(1.0f, 1.0f, 1.0f));
    lua_pushboolean(L, onScreen ? 1 : 0);
    return 1;
}

int AgentGetPixelScale(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    Camera* camera = ScreenCameraOf(agent.Get());
    Node* node = agent ? agent->GetNode() : nullptr;
    const float scale =
        camera != nullptr && node != nullptr ? camera->GetPixelScale(node->GetGlobalTransform().mTrans) : 1.0f;
    lua_pushnumber(L, scale);
    return 1;
}

int AgentGetCamera(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    const Camera* camera = ScreenCameraOf(agent.Get());
    PushAgent(L, camera != nullptr ? camera->GetAgent().Get() : nullptr);
    return 1;
}

} // namespace

void ScriptAgentCalls::RegisterAgentScreenFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"AgentGetScreenPos", &AgentGetScreenPos},
        {"AgentGetSelectionScreenPos", &AgentGetSelectionScreenPos},
        {"AgentSetWorldPosFromScreenPos", &AgentSetWorldPosFromScreenPos},
        {"AgentGetWorldPosFromScreenPos", &AgentGetWorldPosFromScreenPos},
        {"AgentSetWorldPosFromCursorPos", &AgentSetWorldPosFromCursorPos},
        {"AgentGetWorldPosFromCursorPos", &AgentGetWorldPosFromCursorPos},
        {"AgentAtCursorPos", &AgentAtCursorPos},
        {"AgentAtScreenPos", &AgentAtScreenPos},
        {"AgentIsUnderCursor", &AgentIsUnderCursor},
        {"AgentIsOnScreen", &AgentIsOnScreen},
        {"AgentGetPixelScale", &AgentGetPixelScale},
        {"AgentGetCamera", &AgentGetCamera},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eAgent, kFunctions);
}
