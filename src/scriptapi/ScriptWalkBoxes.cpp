// The walk-box family: a click turned into a point on the walk boxes, points snapped onto them,
// triangles enabled and disabled (one, all, or those under an agent), positions checked and
// vertices moved. Changes act on the loaded resource, so every scene using it sees them.
#include "app/GameWindow.h"
#include "core/math/BoundingBox.h"
#include "motion/WalkBoxes.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

WalkBoxes* WalkBoxesArgument(lua_State* L, int index) {
    return ScriptApi::ToLoadedResource(ScriptApi::ToResource<WalkBoxes>(L, index));
}

WalkBoxes* WalkBoxesOfScene(Scene* scene) {
    if (scene == nullptr)
        return nullptr;
    Handle<WalkBoxes> handle;
    handle.SetObjectInfo(scene->GetWalkBoxes().GetObjectInfo());
    return ScriptApi::ToLoadedResource(handle);
}

Vector3 VectorArgument(lua_State* L, int index) {
    Vector3 value(0.0f, 0.0f, 0.0f);
    if (!lua_isnoneornil(L, index))
        ScriptManager::ToVector3(L, index, value);
    return value;
}

// The ray from the bottom scene's camera through the cursor; false without a camera agent.
bool CursorRay(Scene& scene, Vector3& origin, Vector3& direction) {
    Ptr<Agent> cameraAgent = scene.GetCamera();
    Node* node = cameraAgent ? cameraAgent->GetNode() : nullptr;
    Camera* camera = node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
    if (camera == nullptr)
        return false;
    const WindowPoint device = GameWindow::GetCursorDevicePos();
    direction = camera->ScreenPixelToWorldDir(device.mX, device.mY);
    origin = cameraAgent->GetWorldPosition();
    return true;
}

int WalkBoxesGetClickPos(lua_State* L) {
    const int count = lua_gettop(L);
    WalkBoxes* walkBoxes = nullptr;
    Scene* bottom = Scene::GetBottomScene();
    if (count == 1) {
        walkBoxes = WalkBoxesArgument(L, 1);
    } else if (count == 2) {
        Ptr<Scene> scene = ScriptApi::ToScene(L, 2);
        walkBoxes = WalkBoxesOfScene(scene.Get());
    } else {
        walkBoxes = WalkBoxesOfScene(bottom);
    }
    lua_settop(L, 0);
    if (walkBoxes == nullptr || bottom == nullptr) {
        ScriptLocatedError(L, " failed execution.\n");
        lua_pushnil(L);
        return 1;
    }
    // Without a camera there is no ray: the miss answer.
    Vector3 point(0.0f, 0.0f, 0.0f);
    Vector3 origin, direction;
    if (CursorRay(*bottom, origin, direction)) {
        Vector3 hit;
        if (walkBoxes->IntersectLine(origin, direction, 0.0f, hit, false, -1.0f))
            point = hit;
    }
    ScriptManager::PushVector3(L, point);
    return 1;
}

int WalkBoxesPosOnWalkBoxes(lua_State* L) {
    const ScriptArgs args(L);
    const int count = args.Count();
    const Vector3 position = VectorArgument(L, 1);
    const float radius = args.Number(2);
    float height = -1.0f;
    WalkBoxes* walkBoxes = nullptr;
    if (count > 2) {
        walkBoxes = WalkBoxesArgument(L, 3);
        if (count > 3)
            height = args.Number(4);
    } else if (count == 2) {
        walkBoxes = WalkBoxesOfScene(Scene::GetBottomScene());
    }
    lua_settop(L, 0);
    // A point off every triangle is answered with the nearest point on them, not refused.
    Vector3 result(0.0f, 0.0f, 0.0f);
    if (walkBoxes != nullptr)
        walkBoxes->SnapToWalkBoxes(position, radius, result, false, height);
    ScriptManager::PushVector3(L, result);
    return 1;
}

int WalkBoxesEnableAll(lua_State* L) {
    WalkBoxes* walkBoxes = WalkBoxesArgument(L, 1);
    lua_settop(L, 0);
    if (walkBoxes != nullptr)
        walkBoxes->EnableAllTris();
    return 0;
}

int WalkBoxesDisableTri(lua_State* L) {
    const ScriptArgs args(L);
    WalkBoxes* walkBoxes = WalkBoxesArgument(L, 1);
    const int index = args.Int(2);
    const bool disable = args.Count() < 3 || args.Bool(3);
    lua_settop(L, 0);
    if (walkBoxes == nullptr || index < 0 || index >= walkBoxes->mTris.GetSize())
        return 0;
    auto& flags = walkBoxes->mTris[index].mFlags;
    if (disable)
        flags.Set(WalkBoxes::eTriDisabled);
    else
        flags.Clear(WalkBoxes::eTriDisabled);
    return 0;
}

int WalkBoxesValidatePosition(lua_State* L) {
    WalkBoxes* walkBoxes = WalkBoxesArgument(L, 1);
    const Vector3 position = VectorArgument(L, 2);
    lua_settop(L, 0);
    bool valid = false;
    if (walkBoxes != nullptr) {
        // Only the script-set flag counts here: a triangle blocked for other reasons still
        // holds the position.
        for (int tri = 0; tri < walkBoxes->mTris.GetSize(); ++tri) {
            if (walkBoxes->ContainsProjectedPoint(tri, position)) {
                valid = !walkBoxes->mTris[tri].mFlags.Test(WalkBoxes::eTriDisabled);
                break;
            }
        }
    }
    lua_pushboolean(L, valid ? 1 : 0);
    return 1;
}

int WalkBoxesSetVertexPos(lua_State* L) {
    const ScriptArgs args(L);
    WalkBoxes* walkBoxes = WalkBoxesArgument(L, 1);
    const int index = args.Int(2);
    const Vector3 position = VectorArgument(L, 3);
    lua_settop(L, 0);
    if (walkBoxes != nullptr && index >= 0 && index < walkBoxes->mVerts.GetSize())
        walkBoxes->mVerts[index].mPos = position;
    return 0;
}

// Sets or clears the disabled flag of the triangles under the agent's selection box, widened
// by margin on every side.
void SetAreaAroundAgent(WalkBoxes* walkBoxes, Agent* agent, const Vector3& margin, bool enable) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    Selectable* selectable = node != nullptr ? node->GetObjData<Selectable>(Symbol(), false) : nullptr;
    if (walkBoxes == nullptr || selectable == nullptr)
        return;
    BoundingBox box = selectable->mBoundingBox;
    box.mMin = box.mMin - margin;
    box.mMax = box.mMax + margin;
    node->UpdateGlobalTransform();
    walkBoxes->SetTrisEnabledInBox(box, node->GetGlobalTransform(), enable);
}

int WalkBoxesDisableAreaAroundAgent(lua_State* L) {
    const ScriptArgs args(L);
    WalkBoxes* walkBoxes = WalkBoxesArgument(L, 1);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 2);
    Vector3 margin(0.0f, 0.0f, 0.0f);
    if (args.Count() >= 3) {
        if (args.IsNumber(3)) {
            const float s = args.Number(3);
            margin = Vector3(s, s, s);
        } else {
            margin = VectorArgument(L, 3);
        }
    }
    lua_settop(L, 0);
    SetAreaAroundAgent(walkBoxes, agent.Get(), margin, false);
    return 0;
}

int WalkBoxesEnableAreaAroundAgent(lua_State* L) {
    WalkBoxes* walkBoxes = WalkBoxesArgument(L, 1);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 2);
    lua_settop(L, 0);
    SetAreaAroundAgent(walkBoxes, agent.Get(), Vector3(0.0f, 0.0f, 0.0f), true);
    return 0;
}

} // namespace

void RegisterWalkBoxFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"WalkBoxesGetClickPos", &WalkBoxesGetClickPos},
        {"WalkBoxesPosOnWalkBoxes", &WalkBoxesPosOnWalkBoxes},
        {"WalkBoxesEnableAll", &WalkBoxesEnableAll},
        {"WalkBoxesDisableTri", &WalkBoxesDisableTri},
        {"WalkBoxesValidatePosition", &WalkBoxesValidatePosition},
        {"WalkBoxesSetVertexPos", &WalkBoxesSetVertexPos},
        {"WalkBoxesDisableAreaAroundAgent", &WalkBoxesDisableAreaAroundAgent},
        {"WalkBoxesEnableAreaAroundAgent", &WalkBoxesEnableAreaAroundAgent},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eWalkBox, kFunctions);
}
