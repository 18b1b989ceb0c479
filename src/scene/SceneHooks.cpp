#include "scene/SceneHooks.h"

#include "containers/DCArray.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"
#include "scene/CameraFacingTypes.h"
#include "scene/LightType.h"
#include "scene/Scene.h"
#include "scene/ZTestFunction.h"

void RegisterSceneTypes() {
    RegisterTypes<CameraFacingTypes, DCArray<Handle<Scene>>, DCArray<HandleLock<Scene>>, LightType, Scene::AgentInfo,
                  ZTestFunction>();
}
