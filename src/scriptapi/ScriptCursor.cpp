// The cursor family: the game cursor's look, visibility and position, confining the system
// cursor, the agent under the cursor and rays from the scene camera through screen positions.
#include "app/GameCursor.h"
#include "app/GameWindow.h"
#include "core/Console.h"
#include "core/math/Rect.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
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
#include <cstdio>

namespace {

// How far the cursor ray reaches into the scene.
constexpr float kCursorRayLength = 10000.0f;

// A normalised screen position argument; an absent one is the top-left corner.
Vector2 CursorVector2Argument(lua_State* L, int index) {
    Vector2 position{0.0f, 0.0f};
    if (!lua_isnoneornil(L, index))
        ScriptManager::ToVector2(L, index, position);
    return position;
}

// The scene's current camera, or null.
Camera* CursorCameraOf(Scene& scene) {
    Ptr<Agent> cameraAgent = scene.GetCamera();
    Node* node = cameraAgent ? cameraAgent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

// The scene a camera query runs in: the one given, else the bottom scene. Its camera, or null
// with the family's line on "ScriptError" naming what is missing.
Camera* CursorSceneCamera(const Ptr<Scene>& given, bool isGiven) {
    Scene* scene = isGiven ? given.Get() : Scene::GetBottomScene();
    if (scene == nullptr) {
        ScriptPlainError("Invalid Scene\n");
        return nullptr;
    }
    Camera* camera = CursorCameraOf(*scene);
    if (camera == nullptr) {
        char text[512];
        std::snprintf(text, sizeof text, "Scene '%s' has no view Camera\n", scene->GetName().c_str());
        ScriptPlainError(text);
    }
    return camera;
}

// The ray through a viewport pixel; none without a game window.
Vector3 CursorRayThroughPixel(Camera& camera, int x, int y) {
    if (GameWindow::Get() == nullptr)
        return Vector3(0.0f, 0.0f, 0.0f);
    const Rect viewport = CameraGetViewportRect();
    if (viewport.right - viewport.left == 0 || viewport.bottom - viewport.top == 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    return camera.ViewportPixelToWorldDir(x, y);
}

// (property set): it becomes the cursor's set and the cursor takes its look from it.
int CursorSet(lua_State* L) {
    const Handle<PropertySet> props = ScriptApi::ToResource<PropertySet>(L, 1);
    lua_settop(L, 0);
    if (ScriptApi::ToLoadedResource(props) != nullptr)
        SetCursorProps(props);
    return 0;
}

int CursorReset(lua_State* L) {
    ApplyCursorProps();
    return lua_gettop(L);
}

// None: confine to the window; a boolean: confine or release; two positions: confine to that
// part of the client area.
int CursorConfine(lua_State* L) {
    const int count = lua_gettop(L);
    if (count >= 3) {
        lua_settop(L, 0);
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Too many arguments:  %d\n", count);
        return 0;
    }
    GameWindow* window = GameWindow::Get();
    if (count == 0) {
        if (window != nullptr)
            window->ConfineCursor(true);
        return 0;
    }
    if (count == 1) {
        const bool isFlag = lua_isboolean(L, 1);
        const bool on = ScriptArgs(L).Bool(1);
        lua_settop(L, 0);
        if (window != nullptr && isFlag)
            window->ConfineCursor(on);
        return 0;
    }
    if (!lua_istable(L, 1) || !lua_istable(L, 2)) {
        lua_settop(L, 0);
        return 0;
    }
    const Vector2 from = CursorVector2Argument(L, 1);
    const Vector2 to = CursorVector2Argument(L, 2);
    lua_settop(L, 0);
    if (window == nullptr)
        return 0;
    WindowPoint topLeft = GameWindow::ScreenToDevicePos(from);
    WindowPoint bottomRight = GameWindow::ScreenToDevicePos(to);
    GameWindow::ClientRectToScreen(topLeft, bottomRight);
    window->ClipCursorToRect(topLeft.mX, topLeft.mY, bottomRight.mX, bottomRight.mY);
    return 0;
}

int CursorGetPos(lua_State* L) {
    lua_settop(L, 0);
    const Vector2 position = GameWindow::GetCursorPos();
    return ScriptManager::PushVector3(L, Vector3(position.x, position.y, 0.0f));
}

int CursorGetDevicePos(lua_State* L) {
    lua_settop(L, 0);
    const WindowPoint device = GameWindow::GetCursorDevicePos();
    return ScriptManager::PushVector3(L, Vector3(static_cast<float>(device.mX), static_cast<float>(device.mY), 0.0f));
}

int CursorSetAtScreenCenter(lua_State* L) {
    lua_settop(L, 0);
    if (GameWindow* window = GameWindow::Get()) {
        const WindowRect client = window->GetClientRect();
        GameWindow::SetCursorDevicePos(client.Width() / 2, client.Height() / 2);
    }
    return 0;
}

// (position): clamped to the client area.
int CursorSetPos(lua_State* L) {
    Vector2 position = CursorVector2Argument(L, 1);
    lua_settop(L, 0);
    position.x = std::clamp(position.x, 0.0f, 1.0f);
    position.y = std::clamp(position.y, 0.0f, 1.0f);
    const WindowPoint device = GameWindow::ScreenToDevicePos(position);
    GameWindow::SetCursorDevicePos(device.mX, device.mY);
    return 0;
}

int CursorHide(lua_State* L) {
    const bool hide = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    SetCursorShown(!hide);
    return 0;
}

int CursorHidden(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, IsCursorShown() ? 0 : 1);
    return 1;
}

// Tracking off keeps the position the scripts set instead of following the mouse.
int CursorEnable(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    GameWindow::SetCursorTracking(on);
    return 0;
}

int CursorIsEnabled(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, GameWindow::IsCursorTracking() ? 1 : 0);
    return 1;
}

int CursorSetTexture(lua_State* L) {
    const Handle<Z4Texture> texture = ScriptApi::ToResource<Z4Texture>(L, 1);
    lua_settop(L, 0);
    if (ScriptApi::ToLoadedResource(texture) != nullptr)
        SetCursorTexture(texture);
    return 0;
}

int CursorSetOffset(lua_State* L) {
    const ScriptArgs args(L);
    const float x = args.Number(1);
    const float y = args.Number(2);
    lua_settop(L, 0);
    SetCursorOffset(x, y);
    return 0;
}

int CursorGetTexture(lua_State* L) {
    const Handle<Z4Texture> texture = GetCursorTexture();
    ScriptManager::PushValue(L, texture);
    return lua_gettop(L);
}

int CursorSetSize(lua_State* L) {
    const float size = ScriptArgs(L).Number(1);
    lua_settop(L, 0);
    SetCursorSize(size);
    return 0;
}

// Four numbers, not a colour table.
int CursorSetColor(lua_State* L) {
    const ScriptArgs args(L);
    const Color color(args.Number(1), args.Number(2), args.Number(3), args.Number(4));
    lua_settop(L, 0);
    SetCursorColor(color);
    return 0;
}

// (position [, scene]): the camera ray through a normalised screen position.
int ScreenPosToWorldDir(lua_State* L) {
    const bool sceneGiven = lua_gettop(L) == 2;
    Vector2 position = CursorVector2Argument(L, 1);
    Ptr<Scene> scene = sceneGiven ? ScriptApi::ToScene(L, 2) : Ptr<Scene>();
    lua_settop(L, 0);
    Vector3 direction(0.0f, 0.0f, 0.0f);
    if (Camera* camera = CursorSceneCamera(scene, sceneGiven)) {
        const Rect viewport = CameraGetViewportRect();
        position.x = std::clamp(position.x, 0.0f, 1.0f);
        position.y = std::clamp(position.y, 0.0f, 1.0f);
        const int x = static_cast<int>(position.x * static_cast<float>(viewport.right - viewport.left));
        const int y = static_cast<int>(position.y * static_cast<float>(viewport.bottom - viewport.top));
        direction = CursorRayThroughPixel(*camera, x, y);
    }
    return ScriptManager::PushVector3(L, direction);
}

// ([scene]): where the scene's camera stands.
int CursorGet3DOrigin(lua_State* L) {
    const bool sceneGiven = lua_gettop(L) == 1;
    Ptr<Scene> scene = sceneGiven ? ScriptApi::ToScene(L, 1) : Ptr<Scene>();
    lua_settop(L, 0);
    Vector3 origin(0.0f, 0.0f, 0.0f);
    if (Camera* camera = CursorSceneCamera(scene, sceneGiven)) {
        if (Agent* cameraAgent = camera->GetAgent().Get())
            origin = cameraAgent->GetWorldPosition();
    }
    return ScriptManager::PushVector3(L, origin);
}

// ([scene]): the camera ray through the cursor, its window pixel taken as the viewport's.
int CursorGet3DDirection(lua_State* L) {
    const bool sceneGiven = lua_gettop(L) == 1;
    Ptr<Scene> scene = sceneGiven ? ScriptApi::ToScene(L, 1) : Ptr<Scene>();
    lua_settop(L, 0);
    Vector3 direction(0.0f, 0.0f, 0.0f);
    if (Camera* camera = CursorSceneCamera(scene, sceneGiven)) {
        const WindowPoint device = GameWindow::GetCursorDevicePos();
        direction = CursorRayThroughPixel(*camera, device.mX, device.mY);
    }
    return ScriptManager::PushVector3(L, direction);
}

// The game-selectable agent under the cursor, or nil; the caller's arguments come back first.
int CursorGetAgent(lua_State* L) {
    Agent* agent = nullptr;
    if (GameWindow::Get() != nullptr) {
        const WindowPoint device = GameWindow::GetCursorDevicePos();
        if (Selectable* selectable = Selectable::FindAtScreenPos(device.mX, device.mY, true))
            agent = selectable->mpAgent.Get();
    }
    ScriptAgentCalls::PushAgent(L, agent);
    return lua_gettop(L);
}

// Bounds included.
bool CursorInsideBox(const BoundingBox& box, const Vector3& p) {
    return p.x >= box.mMin.x && p.x <= box.mMax.x && p.y >= box.mMin.y && p.y <= box.mMax.y && p.z >= box.mMin.z &&
           p.z <= box.mMax.z;
}

// Where the cursor ray enters the agent's selection box, the camera's position when the ray
// starts or ends inside it, (0, 0, 0) when it misses.
Vector3 CursorPointOnAgent(Agent* agent) {
    const Vector3 none(0.0f, 0.0f, 0.0f);
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    Selectable* selectable = node != nullptr ? node->GetObjData<Selectable>(Symbol(), false) : nullptr;
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    if (selectable == nullptr || !selectable->mbGameSelectable || scene == nullptr || GameWindow::Get() == nullptr)
        return none;
    Camera* camera = CursorCameraOf(*scene);
    Agent* cameraAgent = camera != nullptr ? camera->GetAgent().Get() : nullptr;
    if (cameraAgent == nullptr)
        return none;
    const WindowPoint device = GameWindow::GetCursorDevicePos();
    const Vector3 direction = camera->ScreenPixelToWorldDir(device.mX, device.mY);
    const Vector3 origin = cameraAgent->GetWorldPosition();
    const Transform frame = agent->GetWorldTransform();
    const Quaternion back = frame.mRot.Conjugate();
    const Vector3 from = (origin - frame.mTrans) * back;
    const Vector3 end = (origin + direction * kCursorRayLength - frame.mTrans) * back;
    const BoundingBox& box = selectable->mBoundingBox;
    if (CursorInsideBox(box, from) || CursorInsideBox(box, end))
        return origin;
    float t = 0.0f;
    if (!Selectable::SegmentHitsBox(box, from, end, &t))
        return none;
    return (from + (end - from) * t) * frame.mRot + frame.mTrans;
}

int CursorGetPointOnAgent(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    const Vector3 point = CursorPointOnAgent(agent.Get());
    ScriptManager::PushValue(L, point);
    return 1;
}

} // namespace

void RegisterCursorFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"CursorSet", &CursorSet},
        {"CursorReset", &CursorReset},
        {"CursorConfine", &CursorConfine},
        {"CursorGetPos", &CursorGetPos},
        {"CursorGetDevicePos", &CursorGetDevicePos},
        {"CursorSetAtScreenCenter", &CursorSetAtScreenCenter},
        {"CursorSetPos", &CursorSetPos},
        {"CursorHide", &CursorHide},
        {"CursorHidden", &CursorHidden},
        {"CursorEnable", &CursorEnable},
        {"CursorIsEnabled", &CursorIsEnabled},
        {"CursorSetTexture", &CursorSetTexture},
        {"CursorSetOffset", &CursorSetOffset},
        {"CursorGetTexture", &CursorGetTexture},
        {"CursorSetSize", &CursorSetSize},
        {"CursorSetColor", &CursorSetColor},
        {"ScreenPosToWorldDir", &ScreenPosToWorldDir},
        {"CursorGet3DOrigin", &CursorGet3DOrigin},
        {"CursorGet3DDirection", &CursorGet3DDirection},
        {"CursorGetAgent", &CursorGetAgent},
        {"CursorGetPointOnAgent", &CursorGetPointOnAgent},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eCursor, kFunctions);
}
