// Camera layers, the current camera and the camera-change functions.
#include "rendercounters/RenderCounters.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// Layers ----------------------------------------------------------------------------------------------

Ptr<Agent> Scene::CameraLayer::GetCamera() {
    while (!mCameras.empty()) {
        if (Agent* camera = mCameras.back().Get())
            return Ptr<Agent>(camera);
        mCameras.pop_back();
    }
    return Ptr<Agent>();
}

void Scene::CameraLayer::PushCamera(Agent* camera) {
    if (camera == nullptr || GetCamera().Get() == camera)
        return;
    mCameras.emplace_back(camera);
    mpScene->OnCameraChanged();
}

void Scene::CameraLayer::RemoveCamera(Agent* camera) {
    const Ptr<Agent> current = mpScene->GetCamera();
    for (auto entry = mCameras.rbegin(); entry != mCameras.rend(); ++entry) {
        if (entry->Get() != camera)
            continue;
        mCameras.erase(std::next(entry).base());
        if (current.Get() == camera)
            mpScene->OnCameraChanged();
        return;
    }
}

void Scene::CameraLayer::SetCamera(Agent* camera) {
    if (mCameras.size() == 1 && camera != nullptr && mCameras.front().Get() == camera)
        return;
    mCameras.clear();
    if (camera != nullptr)
        PushCamera(camera);
    else
        mpScene->OnCameraChanged();
}

void Scene::CameraLayer::SetCameraByAgentName(const String& name) {
    AgentInfo* info = mpScene->FindAgentInfo(Symbol(name));
    if (info == nullptr) {
        SetCamera(nullptr);
        return;
    }
    // Until cameras are built the agent stands for the camera it carries.
    if (Agent* agent = info->mpAgent.Get())
        SetCamera(agent);
}

// Scene ---------------------------------------------------------------------------------------------

Scene::CameraLayer* Scene::AddCameraLayer(const String& name, std::int32_t ownerID) {
    auto* layer = new CameraLayer();
    if (layer == nullptr)
        return nullptr;
    layer->mpScene = this;
    layer->mName = name;
    layer->mOwnerID = ownerID;
    mCameraLayers.AddHead(layer);
    return layer;
}

void Scene::RemoveCameraLayer(const String& name, std::int32_t ownerID) {
    const Ptr<Agent> current = GetCamera();
    CameraLayer* layer = mCameraLayers.GetHead();
    while (layer != nullptr && (layer->mName != name || layer->mOwnerID != ownerID))
        layer = mCameraLayers.Next(layer);
    if (layer == nullptr)
        return;
    const bool wasCurrent = current && layer->GetCamera().Get() == current.Get();
    mCameraLayers.Remove(layer);
    delete layer;
    if (wasCurrent)
        OnCameraChanged();
    RenderCounters::RaiseRenderDelayTo(1);
}

std::int32_t Scene::NewCameraLayerOwnerID() {
    static std::atomic<std::int32_t> sNext{0};
    std::int32_t id = ++sNext;
    // After a wrap the ids go on from 1: 0 stays the base layer's.
    while (id <= 0) {
        sNext = 0;
        id = ++sNext;
    }
    return id;
}

Ptr<Agent> Scene::GetCamera() {
    if (Agent* cached = mCurrentCamera.Get())
        return Ptr<Agent>(cached);
    for (CameraLayer* layer = mCameraLayers.GetHead(); layer != nullptr; layer = mCameraLayers.Next(layer)) {
        if (Ptr<Agent> camera = layer->GetCamera()) {
            mCurrentCamera = camera.Get();
            return camera;
        }
    }
    return Ptr<Agent>();
}

void Scene::PushCamera(Agent* camera) {
    if (CameraLayer* base = GetBaseCameraLayer())
        base->PushCamera(camera);
}

void Scene::PopCamera(Agent* camera) {
    if (CameraLayer* base = GetBaseCameraLayer())
        base->RemoveCamera(camera);
}

void Scene::ActivateCamera(Agent* camera) {
    if (CameraLayer* base = GetBaseCameraLayer())
        base->SetCamera(camera);
}

void Scene::OnCameraChanged() {
    mCurrentCamera.Reset();
    const SceneHooks& hooks = GetSceneHooks();
    if (hooks.mpHasScriptState == nullptr || !hooks.mpHasScriptState() ||
        hooks.mpCallScriptFunctionNoThread == nullptr || mCameraChangeCallbacks.GetSize() == 0)
        return;
    const Ptr<Agent> camera = GetCamera();
    if (!camera)
        return;
    // A function may change the list or the camera: each call reads both afresh.
    const String agentName = camera->GetName();
    for (int i = 0; i < mCameraChangeCallbacks.GetSize(); ++i) {
        const String function = mCameraChangeCallbacks[i];
        if (!function.empty())
            hooks.mpCallScriptFunctionNoThread(function.c_str(), agentName);
    }
}

void Scene::SetActiveCamera(String value) {
    String layerName = value;
    String agentName = value;
    if (const char* colon = std::strchr(value.c_str(), ':')) {
        const auto split = static_cast<std::size_t>(colon - value.c_str());
        layerName = String(value.c_str(), split);
        agentName = String(colon + 1);
    }
    if (layerName.empty())
        return;
    CameraLayer* base = GetBaseCameraLayer();
    for (CameraLayer* layer = mCameraLayers.GetHead(); layer != nullptr;) {
        CameraLayer* next = mCameraLayers.Next(layer);
        if (!(layer == base && agentName.empty()) && layer->mName == layerName)
            layer->SetCameraByAgentName(agentName);
        layer = next;
    }
}
