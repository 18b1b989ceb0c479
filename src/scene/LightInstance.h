#pragma once

#include "containers/Ptr.h"
#include "containers/Set.h"
#include "containers/WeakPtr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/math/Color.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "scene/Camera.h"
#include "scene/LightType.h"
#include "scene/Node.h"

#include <cstddef>
#include <cstdint>

class Agent;

// A light carried by an agent that has the light module: object data of the agent's node
// under the empty Symbol. It takes colour, strength, range, kind, groups and switches from the
// agent's keys, caches its node's world transform until the node moves, is on its scene's
// light list and in the scene's light groups its "Light Groups" key names, and keeps up to
// kMaxShadowCameras shadow cameras (agents of its scene) for the renderer.
//
// From the pool "LightInstance". A light without agent (default constructed) is on no list and
// in no group. Main thread only.
class LightInstance : public NodeListener, public ListNode<LightInstance, 0> {
public:
    static constexpr const char* kModuleFile = "module_light.prop";
    static constexpr int kMaxShadowCameras = 8;

    static constexpr const char* kColorKey = "Light Color";
    static constexpr const char* kBumpLightKey = "Light Bump Light";
    static constexpr const char* kIntensityKey = "Light Intensity";
    static constexpr const char* kBumpIntensityKey = "Light Bump Intensity";
    static constexpr const char* kMaxDistanceKey = "Light Max Distance";
    static constexpr const char* kMinDistanceKey = "Light Min Distance";
    static constexpr const char* kDimmerKey = "Light Dimmer";
    static constexpr const char* kTypeKey = "Light Type";
    static constexpr const char* kGroupsKey = "Light Groups";
    static constexpr const char* kTurnedOnKey = "Light Turned On";
    static constexpr const char* kDynamicOnLightMapKey = "Dynamic on LightMap";

    // The group every light of the module file's defaults is in.
    static constexpr const char* kDefaultGroup = "default";
    // How far back along its direction a directional light is placed.
    static constexpr float kDirectionalDistance = 1000.0f;

    LightInstance() = default;
    // Binds the key table to the agent's runtime set in table order and applies every key's
    // current value in that order, then joins the scene's light list and listens to the node.
    explicit LightInstance(const Ptr<Agent>& agent);
    LightInstance(const LightInstance&) = delete;
    LightInstance& operator=(const LightInstance&) = delete;
    // Leaves the scene's light list and its groups (never making a group), removes its key
    // callbacks and stops listening. The shadow-camera agents stay.
    ~LightInstance() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    static void RegisterMetaClass(MetaClassDescription* description);

    // The light module's attach step: a light for the agent on its node under the empty Symbol
    // when the agent inherits the module file; an agent whose name holds "key" (any case) gets
    // the key-light flag.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // The module file's keys with their defaults, in the order the file lists them.
    static void AddModuleKeys(PropertySet& file);

    void NodeInvalidated() override { mbTransformDirty = true; }

    // The key setters. The distances clamp against each other: max never below the current
    // min, min never above the current max.
    void SetColor(Color color) { mColor = color; }
    void SetBumpLight(bool on) { mbBumpLight = on; }
    void SetIntensity(float intensity) { mIntensity = intensity; }
    void SetBumpIntensity(float intensity) { mBumpIntensity = intensity; }
    void SetMaxDistance(float distance);
    void SetMinDistance(float distance);
    void SetDimmer(float dimmer) { mDimmer = dimmer; }
    void SetLightType(LightType type) { mLightType = type; }
    // Leaves each group of the old names (looked up, never made), then joins the group of each
    // new name, made when the scene lacks it. Names compare as Symbols (ignoring case).
    void SetGroups(const Set<String>& groups);
    void SetOn(bool on) { mbOn = on; }
    void SetDynamicOnLightMap(bool on) { mbDynamicOnLightMap = on; }

    // The node's world transform, copied when the node moved since the last call.
    const Transform& GetWorldTransform();
    // The node's world +z.
    Vector3 GetDirection();
    // Directional: kDirectionalDistance back along the direction; point and local ambient: the
    // world position; the shadow-casting kinds: the origin.
    Vector3 GetLightPosition();
    const Ptr<Agent>& GetAgent() const { return mpAgent; }
    int GetType() const { return mLightType.mLightType; }

    // Shadow cameras. Indices from kMaxShadowCameras on read as null / false and are ignored
    // when written. A camera whose agent was deleted reads null and is made again when next
    // needed.
    Camera* GetShadowCamera(std::uint32_t index) const;
    std::int32_t GetShadowCameraCount() const { return mShadowCameraCount; }
    void SetShadowCameraActive(std::uint32_t index, bool active);
    bool IsShadowCameraActive(std::uint32_t index) const;
    void ActivateAllShadowCameras();
    // The camera of the agent named like the light's agent + "LIGHT_CAM_" + suffix, made as a
    // transient agent of the light's scene over "module_camera.prop" when missing; orthographic
    // for the shadow-casting kinds; field of view 180. Null when there is none to be had.
    Camera* CreateShadowCamera(const String& suffix);
    // count >= 1: cameras "0" .. count - 1 made where missing (true even if one could not be);
    // below 1: the single camera (suffix ""), false when it cannot be had.
    bool EnsureShadowCameras(std::int32_t count);
    // Up to kMaxShadowCameras cameras made as needed and each put at the light's place and
    // turn; false when one is missing.
    bool UpdateShadowCameras(std::int32_t count);

    Transform mWorldTransform;
    LightType mLightType;
    float mIntensity = 1.0f;
    float mDimmer = 1.0f;
    bool mbOn = true;
    bool mbDynamicOnLightMap = false;
    // Read by the renderer's light selection.
    bool mbKeyLight = false;
    bool mbTransformDirty = true;
    bool mbBumpLight = true;
    Ptr<Agent> mpAgent;
    Color mColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mBumpIntensity = 1.0f;
    float mMaxDistance = 2.0f;
    float mMinDistance = 1.0f;
    // The groups the light belongs to ("Light Groups").
    Set<String> mGroups;
    // Weak, so a camera agent deleted by someone else leaves an empty slot, not a dangling one.
    WeakPtr<Camera> mpShadowCamera;
    WeakPtr<Camera> mShadowCameras[kMaxShadowCameras];
    bool mShadowCameraActive[kMaxShadowCameras] = {};
    std::int32_t mShadowCameraCount = 0;
};
META_TYPE_NAME(LightInstance, "class LightInstance");
