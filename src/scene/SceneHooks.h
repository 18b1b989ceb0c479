#pragma once

// Makes the scene's engine types known to the registry: CameraFacingTypes,
// DCArray<Handle<Scene>>, DCArray<HandleLock<Scene>>, LightType, Scene::AgentInfo and
// ZTestFunction. Calling it again changes nothing.
void RegisterSceneTypes();
