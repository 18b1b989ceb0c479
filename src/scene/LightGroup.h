#pragma once

#include "containers/DCArray.h"
#include "core/LinkedList.h"
#include "core/Periodic.h"
#include "core/Symbol.h"
#include "core/math/Vector3.h"
#include "core/memory/StdAllocator.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LightInstance;

// A named set of lights of one scene, made and owned by the scene (Scene::CreateLightGroup,
// deleted when the scene closes). Once per advancing frame (its periodic call) it caches each
// member's world position and on/off state and raises mChangeCount for every change it finds,
// so the renderer's per-object light choice is only made again when the counter moved. It
// answers the renderer's nearest-light queries. From the pool "LightGroup". Main thread only.
class LightGroup : public Periodic, public ListNode<LightGroup, 0> {
public:
    // A member moved when its position is at least this far (squared) from the cached one.
    static constexpr float kMovedDistanceSquared = 1e-8f;

    LightGroup() = default;
    LightGroup(const LightGroup&) = delete;
    LightGroup& operator=(const LightGroup&) = delete;
    ~LightGroup() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    // Appends the light (no test for one already there).
    void AddLight(LightInstance* light);
    // Takes the first entry of the light out; nothing when the light is not a member.
    void RemoveLight(LightInstance* light);

    const std::vector<LightInstance*, StdAllocator<LightInstance*>>& GetLights() const { return mLights; }

    // UpdatePositions, UpdateStates, then the membership counts as seen.
    void PeriodicCall() override;
    // After a membership change (or a cache of the wrong size) the cache is rebuilt with one
    // count; otherwise each member that moved counts once.
    void UpdatePositions();
    // The same for the on/off states: one count per rebuild, else one per changed member.
    void UpdateStates();

    // Queries. Distances are from pos to each light's cached world position; only lights that
    // are on count. Equal distances keep list order.
    //
    // The first shadow-casting member (either kind); out untouched when there is none.
    void FindShadowCaster(LightInstance** out);
    // The nearest directional member nearer than 1000000; out untouched when there is none.
    void FindNearestDirectional(const Vector3& pos, LightInstance** out);
    // The nearest local ambient member nearer than 10000000; out cleared first.
    void FindNearestLocalAmbient(const Vector3& pos, LightInstance** out);
    // The two nearest point lights. useRange: beyond the max distance 9999999, else the
    // distance past the min distance (0 inside it). Outputs are written only for the places
    // filled (the caller clears them).
    void FindTwoNearestPoint(const Vector3& pos, LightInstance** first, LightInstance** second, bool useRange);
    // The three nearest point lights with non-zero intensity and dimmer; all three cleared
    // first. useRange: at or beyond the max distance a light counts as the max distance when
    // it is at most radius beyond it, else it is skipped; inside, the distance past the min
    // distance (0 inside it).
    void FindThreeNearestPoint(const Vector3& pos, float radius, LightInstance** first, LightInstance** second,
                               LightInstance** third, bool useRange);

    // What the point queries rank a point light by, from its straight distance: see
    // FindTwoNearestPoint and FindThreeNearestPoint (false: the light is skipped). At exactly
    // the max distance the two differ.
    static float TwoNearestPointDistance(const LightInstance& light, float distance, bool useRange);
    static bool ThreeNearestPointDistance(const LightInstance& light, float distance, float radius, bool useRange,
                                          float* effective);

    Symbol mName;
    // One entry per member in list order, as of the last periodic call.
    DCArray<Vector3> mLightPositions;
    DCArray<bool> mLightStates;
    // Only rises (wrapping as 32 bits); the renderer compares it with the value it saw.
    std::int32_t mChangeCount = 0;
    // Membership changed since the last periodic call.
    bool mbMembershipChanged = false;

private:
    void CountChange();

    // The group holds no reference: a light leaves its groups before it dies.
    std::vector<LightInstance*, StdAllocator<LightInstance*>> mLights;
};
