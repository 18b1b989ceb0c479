#pragma once

#include "core/LinkedList.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

class Agent;
class RenderPassLists;
struct Sphere;
class Scene;

// The renderer's default culling mode: against the camera's view.
inline constexpr std::int32_t kDefaultCullingMode = 0;

// What a drawable component hands its draw items to: the pass lists to fill, the frame's pass
// mask (bit i selects pass i), the camera (the camera agent until cameras are built), the
// culling mode and a flag byte (0 for the scene's main view, 1 for a viewport).
struct RenderContext {
    RenderPassLists* mpPassLists = nullptr;
    std::uint32_t mPassMask = 0;
    Agent* mpCamera = nullptr;
    std::int32_t mCullingMode = 0;
    std::uint8_t mFlags = 0;
};

// A drawable component of an agent as the scene sees it: the scene keeps them ordered by render
// layer (Scene::AddRenderObject), prepares them once per opening and asks each visible one to
// collect its draw items every frame. Made with a scene, the component joins that scene's list,
// moves in it when its layer changes and leaves it when destroyed; made without one, whoever
// made it adds and removes it. The scene must outlive the components it holds. Main thread only.
class RenderObjectInterface : public ListNode<RenderObjectInterface, 0> {
public:
    RenderObjectInterface() = default;
    // Joins the scene's list at layer 0 (null: no scene).
    explicit RenderObjectInterface(Scene* scene);
    virtual ~RenderObjectInterface();
    RenderObjectInterface(const RenderObjectInterface&) = delete;
    RenderObjectInterface& operator=(const RenderObjectInterface&) = delete;

    // Readies what drawing needs (done once per opening of the scene).
    virtual void Prepare() = 0;
    // Adds the component's draw items for the context's camera.
    virtual void Collect(const RenderContext& context) = 0;
    // Hands the renderer the screen rectangle of a selected agent for the selection dim; false
    // (the base) when the object has none.
    virtual bool DrawSelectionDim() { return false; }
    // The scene's fog or specular values changed: the object takes them again before it next
    // draws. Nothing in the base.
    virtual void ParametersChanged() {}
    // The sphere, in the world, that bounds what the object casts into shadow maps; false (the
    // base) when it casts no shadow. The shadow cameras are fitted to these spheres.
    virtual bool GetShadowCasterSphere(Sphere* sphere) {
        (void)sphere;
        return false;
    }

    Agent* GetAgent() const { return mpAgent; }
    void SetAgent(Agent* agent) { mpAgent = agent; }
    Scene* GetScene() const { return mpScene; }
    std::int32_t GetRenderLayer() const { return mRenderLayer; }
    // A new layer takes the object out of its scene's list and in again at its new place (after
    // the objects of equal layer); the same layer changes nothing.
    void SetRenderLayer(std::int32_t layer);

    // Describes the scene, the agent (both as the shared pointer type, which stores nothing)
    // and the render layer. The registry makes no render object: New gives null, Delete runs
    // the virtual destructor and frees as the object was made.
    static void RegisterMetaClass(MetaClassDescription* description);

    Scene* mpScene = nullptr; // counts nothing
    Agent* mpAgent = nullptr; // counts nothing
    std::int32_t mRenderLayer = 0;
};
META_TYPE_NAME(RenderObjectInterface, "class RenderObjectInterface");
