#include "scene/SceneHooks.h"

#include "containers/DCArray.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/RegisterTypes.h"
#include "playback/PlaybackHooks.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/CameraFacingTypes.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "scene/LightType.h"
#include "scene/Node.h"
#include "scene/RenderObjectInterface.h"
#include "scene/RenderObject_Viewport.h"
#include "scene/Rollover.h"
#include "scene/Scene.h"
#include "scene/SceneInstData.h"
#include "scene/Selectable.h"
#include "scene/Trigger.h"
#include "scene/ZTestFunction.h"

namespace {

constinit SceneHooks gSceneHooks;

} // namespace

const SceneHooks& GetSceneHooks() {
    return gSceneHooks;
}

void SetSceneHooks(const SceneHooks& hooks) {
    gSceneHooks = hooks;
}

void RegisterSceneTypes() {
    RegisterTypes<Agent, Camera, CameraFacingTypes, DCArray<Handle<Scene>>, DCArray<HandleLock<Scene>>, LightType,
                  LightInstance, RenderObjectInterface, RenderObject_Viewport, Rollover, Scene, Scene::AgentInfo,
                  SceneInstData, Selectable, Trigger, ZTestFunction>();
}

void InstallSceneHooks() {
    PlaybackHooks playback = GetPlaybackHooks();
    playback.mpGetSceneTimeScale = &GetSceneTimeScale;
    SetPlaybackHooks(playback);
}

void CreateScenePools() {
    GetClassPool<Node, kNodePool>();
    GetClassPool<LightGroup, kLightGroupPool>();
    GetClassPool<Scene::CameraLayer, kSceneCameraLayerPool>();
}
