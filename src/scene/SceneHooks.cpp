#include "scene/SceneHooks.h"

#include "containers/DCArray.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"
#include "scene/Agent.h"
#include "scene/CameraFacingTypes.h"
#include "scene/LightType.h"
#include "scene/Scene.h"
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
    RegisterTypes<Agent, CameraFacingTypes, DCArray<Handle<Scene>>, DCArray<HandleLock<Scene>>, LightType, Scene,
                  Scene::AgentInfo, Selectable, Trigger, ZTestFunction>();
}
