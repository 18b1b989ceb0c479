#pragma once

#include <cstdint>

class Agent;
class LightInstance;
class Scene;

// The shadow pass of a scene's lights, run by the frame's scene passes (RenderScenePasses).

// The render pass shadow casters add their items to, and the culling mode of the shadow views.
inline constexpr int kShadowCasterPass = 10;
inline constexpr std::int32_t kShadowCullingMode = 2;

// Empties the scene's shadow-light map (its textures given back), then gives every light of the
// scene's light list that is on and of a shadow-casting kind an entry, in list order, and draws
// its maps: for each of its shadow cameras (the single one while its camera count is below 1,
// else each active one; made and placed at the light by LightInstance::UpdateShadowCameras,
// then, when shown objects answer GetShadowCasterSphere, fitted over the sphere around them by
// Camera::FitOrthoToSphere: along a directional light, or turned from a point light toward the
// sphere's centre) every render object whose agent is not hidden is collected one at a time through
// Scene::RenderSingleObject (the camera's agent, kShadowCullingMode, pass kShadowCasterPass);
// an object that added an item lists its agent under the light (once); the pass is drawn into a
// pooled float target of the map's size, cleared first, and the lists are reset. Each map is a
// RenderFrameLog record (eRecordShadowMaps). A light whose cameras cannot be had gets an entry
// without maps. The back buffer is the target again afterwards. True when a map was drawn.
// Main thread only.
bool RenderSceneShadowMaps(Scene* scene);
// The per-agent step: a RenderFrameLog record (eRecordShadowLightAgent) of the light and agent.
void UpdateShadowLightAgent(Scene* scene, LightInstance* light, Agent* agent);
// With a shadow-light map that holds entries, UpdateShadowLightAgent for every agent listed
// under each light, lights in map order; nothing without one.
void UpdateShadowLightAgents(Scene* scene);
// Gives the shadow textures of the scene's map back to the pool and empties the map (the end
// of the frame's scene passes: nothing it lists outlives the frame).
void ReleaseShadowMaps(Scene* scene);
