#pragma once

#include "core/LinkedList.h"

#include <cstdint>

class Agent;
class RenderPassLists;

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
// collect its draw items every frame. The component adds itself to its scene and removes itself
// before it goes (and around a change of its layer). Main thread only.
class RenderObjectInterface : public ListNode<RenderObjectInterface, 0> {
public:
    virtual ~RenderObjectInterface() = default;

    // Readies what drawing needs (done once per opening of the scene).
    virtual void Prepare() = 0;
    // Adds the component's draw items for the context's camera.
    virtual void Collect(const RenderContext& context) = 0;

    Agent* GetAgent() const { return mpAgent; }
    std::int32_t GetRenderLayer() const { return mRenderLayer; }

    Agent* mpAgent = nullptr; // counts nothing
    std::int32_t mRenderLayer = 0;
};
