// The scene's share of every frame: the queued requests, preparing and collecting the render
// objects, the end of the frame.
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "render/LinearHeap.h"
#include "render/RenderPostEffects.h"
#include "render/ShadowLightMap.h"
#include "rendercounters/RenderCounters.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"

namespace {

// The loaded scene of the request's name (loading it now when it can); null when there is none.
Scene* LoadRequestedScene(const String& name, Handle<Scene>& handle) {
    handle.SetObject(name);
    return handle.IsEmpty() ? nullptr : handle.GetObject();
}

void RunCommand(const String& command) {
    if (command.empty())
        return;
    if (auto execute = GetSceneHooks().mpExecuteScript)
        execute(command);
}

void CallSceneFunction(const char* function, Scene* scene) {
    if (auto call = GetSceneHooks().mpCallSceneFunction)
        call(function, scene);
}

void OpenPending() {
    const SceneHooks& hooks = GetSceneHooks();
    if (hooks.mpResetScriptGCStats != nullptr)
        hooks.mpResetScriptGCStats();
    Scene::RemoveAll();
    Handle<Scene> handle;
    if (Scene* scene = LoadRequestedScene(Scene::PendingOpenName(), handle)) {
        RenderCounters::RaiseRenderFrameNumber();
        scene->Open();
        RunCommand(Scene::PendingOpenCommand());
        CallSceneFunction("EngineOnSceneOpenFinished", scene);
        if (hooks.mpResetSubtitleSequences != nullptr)
            hooks.mpResetSubtitleSequences();
        scene->Preload();
    }
    Scene::PendingOpenName().clear();
    Scene::PendingOpenCommand().clear();
}

void AddPending() {
    DCArray<Scene::AddSceneInfo>& adds = Scene::PendingAdds();
    // A command may queue more adds: they are carried out in this frame too.
    for (int i = 0; i < adds.GetSize(); ++i) {
        const Scene::AddSceneInfo request = adds[i];
        Handle<Scene> handle;
        Scene* scene = LoadRequestedScene(request.mSceneName, handle);
        if (scene == nullptr)
            continue;
        if (!scene->IsActive()) {
            scene->Open();
            scene->Preload();
        }
        RunCommand(request.mCommand);
        CallSceneFunction("EngineOnSceneAddFinished", scene);
    }
    adds.ClearElements();
}

} // namespace

void Scene::UpdateAll() {
    for (Scene* scene = ActiveScenes().GetHead(); scene != nullptr; scene = ActiveScenes().Next(scene))
        scene->DestroyQueuedAgents();

    const SceneHooks& hooks = GetSceneHooks();
    if ((!PendingOpenName().empty() || PendingRemovals().GetSize() > 0) && hooks.mpCollectScriptGarbage != nullptr)
        hooks.mpCollectScriptGarbage();

    if (hooks.mpHasScriptState != nullptr && hooks.mpHasScriptState()) {
        if (!PendingOpenName().empty())
            OpenPending();
        AddPending();
    }

    DCArray<String>& removals = PendingRemovals();
    for (int i = 0; i < removals.GetSize(); ++i) {
        if (Scene* scene = FindActiveScene(removals[i]))
            scene->Close();
    }
    removals.ClearElements();
}

void Scene::Preload() {
    if (!mbPreloadable)
        return;
    ConsoleLog(ConsoleLevel::kDetail, nullptr, "Preloading Scene '%s' on frame %d...\n", mName.c_str(),
               GameEngineCore::GetFrameNumber());
    for (RenderObjectInterface* object = mRenderObjects.GetHead(); object != nullptr;
         object = mRenderObjects.Next(object)) {
        if (object->GetAgent() == nullptr || !object->GetAgent()->IsHidden())
            object->Prepare();
    }
    mbPreparedToRender = true;
}

void Scene::PrepareToRender() {
    if (mbPreparedToRender)
        return;
    for (RenderObjectInterface* object = mRenderObjects.GetHead(); object != nullptr;
         object = mRenderObjects.Next(object)) {
        if (object->GetAgent() == nullptr || !object->GetAgent()->IsHidden())
            object->Prepare();
    }
    mbPreparedToRender = true;
}

namespace {

bool IsShown(const Agent* agent) {
    return agent == nullptr || !agent->IsHidden();
}

} // namespace

bool Scene::BeginRender(Agent* cameraAgent) {
    if (mbHidden)
        return false;
    RenderPostEffects& effects = RenderPostEffects::Get();
    effects.m2DShadowBIntensity = m2DShadowBIntensity;
    effects.m2DShadowCIntensity = m2DShadowCIntensity;
    if (mbAfterEffectEnabled) {
        Node* node = cameraAgent != nullptr ? cameraAgent->GetNode() : nullptr;
        const Camera* camera = node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
        // The camera's own tint and levels win over the scene's, each when enabled.
        if (camera != nullptr && camera->mFXColorActive) {
            effects.mTintOpacity = camera->mFXColorOpacity;
            effects.mTintColor = camera->mFXColor;
        } else {
            effects.mTintOpacity = mFXColorOpacity;
            effects.mTintColor = mFXColor;
        }
        if (camera != nullptr && camera->mFXLevelsActive) {
            effects.mLevelsBlack = camera->mFXLevelsBlack;
            effects.mLevelsWhite = camera->mFXLevelsWhite;
            effects.mLevelsIntensity = camera->mFXLevelsIntensity;
            effects.mLevelsSaturationR = camera->mFXLevelsSaturationR;
            effects.mLevelsSaturationG = camera->mFXLevelsSaturationG;
            effects.mLevelsSaturationB = camera->mFXLevelsSaturationB;
            effects.mLevelsSaturationRGB = camera->mFXLevelsSaturationRGB;
        } else {
            effects.mLevelsBlack = mFXLevelsBlack;
            effects.mLevelsWhite = mFXLevelsWhite;
            effects.mLevelsIntensity = mFXLevelsIntensity;
            effects.mLevelsSaturationR = mFXLevelsSaturationR;
            effects.mLevelsSaturationG = mFXLevelsSaturationG;
            effects.mLevelsSaturationB = mFXLevelsSaturationB;
            effects.mLevelsSaturationRGB = mFXLevelsSaturationRGB;
        }
        effects.mbCartoon = mbFXCartoonActive;
    }
    return true;
}

void Scene::CollectObject(RenderObjectInterface* object, Agent* camera, std::int32_t cullingMode,
                          std::uint32_t passMask) {
    const RenderContext context{&mPassLists, passMask, camera, cullingMode, 0};
    object->Collect(context);
}

void Scene::Render(Agent* camera, std::int32_t cullingMode, std::uint32_t passMask) {
    if (!BeginRender(camera))
        return;
    if (camera != nullptr) {
        for (RenderObjectInterface* object = mRenderObjects.GetHead(); object != nullptr;
             object = mRenderObjects.Next(object)) {
            if (IsShown(object->GetAgent()))
                CollectObject(object, camera, cullingMode, passMask);
        }
        mPassLists.Finalise(passMask, LinearHeap::GetRenderHeap());
    }
    for (RenderObject_Viewport* viewport = mViewports.GetHead(); viewport != nullptr;
         viewport = mViewports.Next(viewport)) {
        if (IsShown(viewport->GetAgent()))
            viewport->Render(passMask);
    }
}

void Scene::RenderSingleObject(RenderObjectInterface* object, Agent* camera, std::int32_t cullingMode,
                               std::uint32_t passMask) {
    if (CollectSingleObject(object, camera, cullingMode, passMask))
        mPassLists.Finalise(passMask, LinearHeap::GetRenderHeap());
}

bool Scene::CollectSingleObject(RenderObjectInterface* object, Agent* camera, std::int32_t cullingMode,
                                std::uint32_t passMask) {
    if (!BeginRender(camera) || camera == nullptr || object == nullptr)
        return false;
    CollectObject(object, camera, cullingMode, passMask);
    return true;
}

void Scene::EndRender() {
    mPassLists.Reset();
    for (RenderObject_Viewport* viewport = mViewports.GetHead(); viewport != nullptr;
         viewport = mViewports.Next(viewport))
        viewport->ResetPassLists();
}

void Scene::AddViewport(RenderObject_Viewport* viewport) {
    if (viewport != nullptr)
        mViewports.AddTail(viewport);
}

void Scene::RemoveViewport(RenderObject_Viewport* viewport) {
    if (viewport != nullptr)
        mViewports.Remove(viewport);
}

std::int32_t Scene::CountVisibleViewports() const {
    std::int32_t count = 0;
    for (const RenderObject_Viewport* viewport = mViewports.GetHead(); viewport != nullptr;
         viewport = mViewports.Next(viewport)) {
        if (IsShown(viewport->GetAgent()))
            ++count;
    }
    return count;
}

void Scene::AddRenderObject(RenderObjectInterface* object) {
    if (object == nullptr)
        return;
    const std::int32_t layer = object->GetRenderLayer();
    RenderObjectInterface* before = mRenderObjects.GetHead();
    while (before != nullptr && before->GetRenderLayer() <= layer)
        before = mRenderObjects.Next(before);
    mRenderObjects.Insert(before, object);
}

void Scene::RemoveRenderObject(RenderObjectInterface* object) {
    if (object != nullptr)
        mRenderObjects.Remove(object);
}

void Scene::PrepareActiveToRender() {
    for (Scene* scene = ActiveScenes().GetHead(); scene != nullptr; scene = ActiveScenes().Next(scene)) {
        if (!scene->IsHidden())
            scene->PrepareToRender();
    }
}

void Scene::EndRenderActive() {
    for (Scene* scene = ActiveScenes().GetHead(); scene != nullptr; scene = ActiveScenes().Next(scene))
        scene->EndRender();
}
