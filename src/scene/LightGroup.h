#pragma once

#include "core/LinkedList.h"
#include "core/Symbol.h"
#include "core/memory/StdAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LightInstance;

// A named set of lights of one scene, made and owned by the scene (Scene::CreateLightGroup,
// deleted when the scene closes). So far its membership; the per-frame cache of its lights'
// positions and states and the nearest-light queries are not here yet. From the pool
// "LightGroup". Main thread only.
class LightGroup : public ListNode<LightGroup, 0> {
public:
    LightGroup() = default;
    LightGroup(const LightGroup&) = delete;
    LightGroup& operator=(const LightGroup&) = delete;
    virtual ~LightGroup();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    // Appends the light (no test for one already there).
    void AddLight(LightInstance* light);
    // Takes the first entry of the light out; nothing when the light is not a member.
    void RemoveLight(LightInstance* light);

    const std::vector<LightInstance*, StdAllocator<LightInstance*>>& GetLights() const { return mLights; }

    Symbol mName;
    // Membership changed since the last frame's update.
    bool mbMembershipChanged = false;

private:
    // The group holds no reference: a light leaves its groups before it dies.
    std::vector<LightInstance*, StdAllocator<LightInstance*>> mLights;
};
