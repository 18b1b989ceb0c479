#pragma once

#include "animation/Animation.h"
#include "animation/SingleValue.h"
#include "containers/Ptr.h"
#include "core/Periodic.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"
#include "resources/Handle.h"
#include "scene/Agent.h"

#include <cstdint>

class AnimationValueInterfaceBase;
class Path;
class PathTo;
class WalkAnimator;
class WalkBoxes;

// Walks one agent along a path over the walk boxes. It is an animation of one value,
// "absoluteNode" (routed to the agent's Mover), which each frame's call rewrites with the place
// on the path and a facing turned towards the path's direction; it plays under a looping
// controller of its own, made per walk and handed to scripts. The walk ends (the controller's
// completion callbacks, then its kill) at the path's end, at the maximum distance, when the path
// is dropped or replaced.
//
// The speed is the root motion ("relativeNode") of the walk animator's forward animation,
// sampled under a controller of the mover's own; without one it is 1 unit a second. Either way
// times mScale.
//
// One per agent, object data of the agent's node under the empty name; linked on the periodic
// list while it lives. Main thread only.
class PathMover : public Animation, public Periodic {
public:
    static constexpr float kDefaultSpeed = 5.0f;
    static constexpr float kDefaultMaxDistance = 100000.0f;
    // Turn rate without a walk animator.
    static constexpr float kDefaultTurnRate = 12.5f;
    // How far ahead the path's direction is measured.
    static constexpr float kLookAhead = 0.01f;

    PathMover();
    // The settings, the agent and the scale; the copy has values of its own and holds no path
    // and no controller, so it never ends or frees what the original walks.
    PathMover(const PathMover& other);
    PathMover& operator=(const PathMover&) = delete;
    // Drops the path (the walk's controller is ended, without writing "Distance Traveled"),
    // releases the controllers and the agent.
    ~PathMover() override;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    static void RegisterMetaClass(MetaClassDescription* description);

    // The mover of the agent, made and bound when absent and create is set; null without an agent
    // or node.
    static PathMover* FromAgent(Agent* agent, bool create);

    // The walk boxes a walk of the agent uses: its own "Walk Animator - Walk Boxes", else its
    // scene's; loaded, or empty when neither can be had.
    static Handle<WalkBoxes> GetWalkBoxesOf(Agent& agent);

    // A different agent: kept; its animation manager is made when missing; its walk animator and
    // path-to record are looked up (not made).
    void SetAgent(const Ptr<Agent>& agent);
    Agent* GetAgent() const { return mpAgent.Get(); }

    // Starts a walk to target (a world point) and returns its controller: null, silently, without
    // walk boxes (the agent's "Walk Animator - Walk Boxes", else its scene's) or with pathing
    // disabled; null with a console line when no path of any length was found.
    Ptr<PlaybackController> PathToPos(const Vector3& target);
    // Replaces the path (owned). Dropping a walked path adds the walked distance to the agent's
    // "Distance Traveled"; a null path ends the walk's controller.
    void SetPath(Path* path);
    Path* GetPath() const { return mpPath; }
    Ptr<PlaybackController> GetController() const { return mpController; }
    bool IsPathing() const;
    float GetDistanceRemaining() const;

    // Follows the walk animator's forward animation under a looping controller of its own.
    void SetForwardAnimation(Animation* animation);
    // One frame: advance along the path by the speed, end the walk at its end.
    void PeriodicCall() override;
    // Writes the place at the walked distance and the turned facing into "absoluteNode".
    void UpdateTransform();

    // The transform the value gives at the controller's time and contribution; identity while the
    // controller is inactive.
    static Transform SampleRelativeNode(AnimationValueInterfaceBase* value, PlaybackController* controller);

    SingleValue<Transform>* GetNodeValue() const { return mpNodeValue; }
    const Quaternion& GetTargetRotation() const { return mTargetRotation; }

    Ptr<Agent> mpAgent;
    Path* mpPath = nullptr;
    Ptr<PlaybackController> mpController;
    bool mbRun = false;
    float mScale = 1.0f;
    float mSpeed = kDefaultSpeed;
    float mDistanceAlongPath = 0.0f;
    float mMaxDistanceToTravel = kDefaultMaxDistance;

private:
    void MakeNodeValue(const SingleValue<Transform>* source);

    WalkAnimator* mpWalkAnimator = nullptr;
    PathTo* mpPathTo = nullptr;
    Ptr<Animation> mpForwardAnimation;
    Ptr<PlaybackController> mpForwardVelocityController;
    AnimationValueInterfaceBase* mpRelativeNode = nullptr;
    Quaternion mTargetRotation;
    // Owned by the animation part (listed value).
    SingleValue<Transform>* mpNodeValue = nullptr;
};
META_TYPE_NAME(PathMover, "class PathMover");
