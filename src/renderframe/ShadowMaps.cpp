#include "renderframe/ShadowMaps.h"

#include "core/math/Quaternion.h"
#include "core/math/Sphere.h"
#include "render/LinearHeap.h"
#include "render/RenderDevice.h"
#include "render/RenderPassLists.h"
#include "render/ShadowLightMap.h"
#include "renderframe/RenderFrameLog.h"
#include "renderframe/Z4RenderTarget.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"
#include "scene/LightType.h"
#include "scene/Node.h"
#include "scene/RenderObjectInterface.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool CastsShadows(const LightInstance& light) {
    const int type = light.GetType();
    return light.mbOn && (type == LightType::eDirectionalShadows || type == LightType::ePointShadows);
}

// The smallest sphere holding both.
Sphere Enclose(const Sphere& a, const Sphere& b) {
    const Vector3 offset = b.mCenter - a.mCenter;
    const float distance = Length(offset);
    if (distance + b.mRadius <= a.mRadius)
        return a;
    if (distance + a.mRadius <= b.mRadius)
        return b;
    const float radius = (distance + a.mRadius + b.mRadius) * 0.5f;
    return Sphere(a.mCenter + offset * ((radius - a.mRadius) / distance), radius);
}

// The sphere around every shown object of the scene that casts a shadow; false when none does.
bool FindCasterSphere(Scene* scene, Sphere* out) {
    LinkedList<RenderObjectInterface, 0>& objects = scene->GetRenderObjects();
    bool found = false;
    for (RenderObjectInterface* object = objects.GetHead(); object != nullptr; object = objects.Next(object)) {
        Agent* agent = object->GetAgent();
        Sphere sphere;
        if ((agent != nullptr && agent->IsHidden()) || !object->GetShadowCasterSphere(&sphere))
            continue;
        *out = found ? Enclose(*out, sphere) : sphere;
        found = true;
    }
    return found;
}

// Turns the camera's node to look along the direction (world space), whatever its parent.
void TurnCamera(Camera& camera, const Vector3& direction) {
    Agent* agent = camera.GetAgent().Get();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr)
        return;
    Quaternion rotation;
    rotation.SetDirection(direction);
    node->mLocalRotation =
        node->mpParent != nullptr ? node->mpParent->GetGlobalTransform().mRot.Conjugate() * rotation : rotation;
    node->Invalidate();
}

// Fits a shadow camera over the casters: a directional light's looks along the light, a point
// light's from the light toward the casters' centre (its map is a parallel projection along
// that line, as both kinds' cameras are orthographic).
void FitShadowCamera(LightInstance& light, Camera& camera, const Sphere& casters) {
    Vector3 direction = light.GetDirection();
    if (light.GetType() == LightType::ePointShadows) {
        const Vector3 toCasters = casters.mCenter - light.GetWorldTransform().mTrans;
        const float distance = Length(toCasters);
        if (distance > 1e-4f)
            direction = toCasters * (1.0f / distance);
        TurnCamera(camera, direction);
    }
    camera.FitOrthoToSphere(casters, direction);
}

// Collects the casters seen by one shadow camera into the scene's caster pass, listing their
// agents under the light, and sorts the pass once; answers the number of items collected.
int CollectCasters(Scene* scene, Agent* cameraAgent, Z4ShadowLight& entry) {
    constexpr std::uint32_t kMask = 1u << kShadowCasterPass;
    LinkedList<RenderObjectInterface, 0>& objects = scene->GetRenderObjects();
    bool collected = false;
    for (RenderObjectInterface* object = objects.GetHead(); object != nullptr; object = objects.Next(object)) {
        Agent* agent = object->GetAgent();
        if (agent != nullptr && agent->IsHidden())
            continue;
        const int before = scene->mPassLists.GetItemCount(kShadowCasterPass);
        collected |= scene->CollectSingleObject(object, cameraAgent, kShadowCullingMode, kMask);
        if (agent != nullptr && scene->mPassLists.GetItemCount(kShadowCasterPass) > before &&
            std::find(entry.mAgents.begin(), entry.mAgents.end(), agent) == entry.mAgents.end())
            entry.mAgents.push_back(agent);
    }
    if (collected)
        scene->mPassLists.Finalise(kMask, LinearHeap::GetRenderHeap());
    return scene->mPassLists.GetItemCount(kShadowCasterPass);
}

// Draws the caster pass into a new shadow texture of the entry; false when no target could be
// had or bound (nothing is drawn into the back buffer instead).
bool DrawShadowMap(Scene* scene, LightInstance* light, std::int32_t camera, const Matrix4& viewProjection,
                   std::int32_t size, Z4ShadowLight& entry) {
    Z4RenderTarget* target = Z4RenderTarget::AcquirePooled(size, size, true, true, false);
    if (target == nullptr)
        return false;
    if (!SetCurrentRenderTarget(target)) {
        Z4RenderTarget::TakeDirtyFlag(target);
        return false;
    }
    // Nothing cast: the farthest depth everywhere.
    RenderBackend::Get().Clear(kRenderClearTarget | kRenderClearDepth, 0xFFFFFFFFu, 1.0f, 0);
    RenderPassLists& lists = scene->mPassLists;
    RenderDrawItem* const* items = lists.GetDrawArray(kShadowCasterPass);
    const int count = lists.GetDrawCount(kShadowCasterPass);
    for (int i = 0; i < count; ++i) {
        if (items[i]->mpDraw != nullptr)
            items[i]->mpDraw(items[i]);
    }
    entry.mTextures.push_back(target);
    entry.mMatrices.push_back(viewProjection);
    RenderFrameRecord record;
    record.mKind = eRecordShadowMaps;
    record.mpScene = scene;
    record.mpLight = light;
    record.mPass = camera;
    record.mItemCount = count;
    record.mpTarget = target;
    RenderDevice::GetDeviceViewport(&record.mViewport);
    RenderFrameLog::Add(record);
    return true;
}

} // namespace

bool RenderSceneShadowMaps(Scene* scene) {
    ShadowLightMap* map = scene != nullptr ? scene->GetShadowLightMap() : nullptr;
    if (map == nullptr)
        return false;
    ReleaseShadowMaps(scene);
    bool drew = false;
    for (LightInstance* light = scene->mLightInstances.GetHead(); light != nullptr;
         light = scene->mLightInstances.Next(light)) {
        if (!CastsShadows(*light))
            continue;
        Z4ShadowLight& entry = map->FindOrAdd(light);
        const std::int32_t count = std::min(light->GetShadowCameraCount(), LightInstance::kMaxShadowCameras);
        if (!light->UpdateShadowCameras(count))
            continue;
        Sphere casters;
        const bool fit = FindCasterSphere(scene, &casters);
        std::vector<std::pair<std::int32_t, Camera*>> cameras;
        if (count < 1) {
            cameras.emplace_back(0, light->mpShadowCamera.Get());
        } else {
            for (std::int32_t i = 0; i < count; ++i) {
                if (light->IsShadowCameraActive(static_cast<std::uint32_t>(i)))
                    cameras.emplace_back(i, light->GetShadowCamera(static_cast<std::uint32_t>(i)));
            }
        }
        for (const auto& [index, camera] : cameras) {
            Agent* cameraAgent = camera != nullptr ? camera->GetAgent().Get() : nullptr;
            if (cameraAgent == nullptr)
                continue;
            if (fit)
                FitShadowCamera(*light, *camera, casters);
            CollectCasters(scene, cameraAgent, entry);
            const Matrix4 viewProjection = camera->GetViewMatrix() * camera->GetProjectionMatrix();
            drew = DrawShadowMap(scene, light, index, viewProjection, map->GetSize(), entry) || drew;
            scene->mPassLists.Reset();
        }
    }
    SetCurrentRenderTarget(nullptr);
    return drew;
}

void UpdateShadowLightAgent(Scene* scene, LightInstance* light, Agent* agent) {
    RenderFrameRecord record;
    record.mKind = eRecordShadowLightAgent;
    record.mpScene = scene;
    record.mpLight = light;
    record.mpAgent = agent;
    RenderFrameLog::Add(record);
}

void UpdateShadowLightAgents(Scene* scene) {
    ShadowLightMap* map = scene != nullptr ? scene->GetShadowLightMap() : nullptr;
    if (map == nullptr || map->IsEmpty())
        return;
    // By index: a step may not add entries, but the lists are read again each time.
    ShadowLightMap::Entries& entries = map->GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t j = 0; j < entries[i].second.mAgents.size(); ++j)
            UpdateShadowLightAgent(scene, entries[i].first, entries[i].second.mAgents[j]);
    }
}

void ReleaseShadowMaps(Scene* scene) {
    ShadowLightMap* map = scene != nullptr ? scene->GetShadowLightMap() : nullptr;
    if (map == nullptr)
        return;
    for (ShadowLightMap::Entry& entry : map->GetEntries()) {
        for (Z4RenderTarget* texture : entry.second.mTextures)
            Z4RenderTarget::TakeDirtyFlag(texture);
    }
    map->Clear();
}
