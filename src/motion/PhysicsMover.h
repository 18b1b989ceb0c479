#pragma once

#include "containers/Ptr.h"
#include "core/Periodic.h"
#include "core/String.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

class Agent;
class FunctionBase;

// The physics mover: moves agents along simple ballistic paths for scripts (to or through a
// point in a time or at a speed, with or without gravity, bouncing on the ground plane y = 0 of
// the node's parent space, or with a velocity and acceleration given outright). Each moving
// agent carries a State as object data of its node and is on one global list in the order its
// move started; the frame's periodic pass advances every state, and the manager (a static
// periodic object, so it runs after every state) removes the states of finished moves. A finished
// or notified stop calls the done-moving callbacks with the agent's name.
//
// Times and speeds (the duration of MoveAgent ending after it too) must be finite and greater
// than 0: anything else stops the agent's move and is refused with a console line. Main thread only.
namespace Physics {

// How a move ends.
enum EndMode : std::int32_t {
    eEndAfterDuration = 0,
    eEndWhenStopped = 1,
};

inline constexpr float kGravity = 9.8f;
inline constexpr float kHalfGravity = 4.9f;
inline constexpr float kContactTolerance = 1e-6f;
// Squared distance below which a move to a point is already there.
inline constexpr float kAlreadyThereSquared = 1e-8f;
// A next contact sooner than this makes the hops elastic (bounce factor 1).
inline constexpr float kShortHop = 0.1f;
// A frame's move no longer than this counts as stopped (end mode eEndWhenStopped).
inline constexpr float kStopDistance = 0.01f;

class State : public Periodic {
public:
    State() = default;
    // Every field; the copy takes its own reference on the agent and joins the periodic list.
    State(const State& other);
    State& operator=(const State&) = delete;
    // Takes the agent's entry off the moving-agent list (a node deleted with its agent).
    ~State() override;

    static void RegisterMetaClass(MetaClassDescription* /*description*/) {}

    // One frame: advance by the game time since the last call (times the scene's time scale),
    // bounce, place the node, and call the done-moving callbacks when the move ended.
    void PeriodicCall() override;
    // The place at the segment time s.
    Vector3 Evaluate(float s) const;
    // The next ground contact; bounce: the current contact first turns the vertical velocity.
    void ComputeGroundContact(bool bounce);

    Ptr<Agent> mpAgent;
    Vector3 mStartPosition;
    Vector3 mPosition;
    Vector3 mVelocity;
    Vector3 mAcceleration;
    std::int32_t mEndMode = eEndAfterDuration;
    float mBounceFactor = 0.0f;
    float mDuration = 0.0f;
    float mLastTime = 0.0f;
    float mElapsed = 0.0f;
    float mTimeToContact = 0.0f;
    float mSegmentTime = 0.0f;
    bool mbApplyToNode = false;
    bool mbGround = false;
    bool mbDone = false;
};

// Removes the states of finished moves, once per frame after the states.
class Manager : public Periodic {
public:
    void PeriodicCall() override;
};

// Each start stops the agent's current move (without callbacks) first. False when nothing
// started: no agent, already at the point (the current move stopped), a refused time or speed.
bool MoveAgentToByTime(const Ptr<Agent>& agent, const Vector3& destination, float time, bool applyToNode, bool gravity);
// Nothing at all when the agent stands at the destination.
bool MoveAgentToBySpeed(const Ptr<Agent>& agent, const Vector3& destination, float speed, bool applyToNode,
                        bool gravity);
bool MoveAgentThroughByTime(const Ptr<Agent>& agent, const Vector3& point, float time, bool applyToNode, bool gravity,
                            std::int32_t endMode, bool ground, float bounceFactor);
bool MoveAgentThroughBySpeed(const Ptr<Agent>& agent, const Vector3& point, float speed, bool applyToNode, bool gravity,
                             std::int32_t endMode, bool ground, float bounceFactor);
// The duration counts in end mode eEndAfterDuration only.
bool MoveAgent(const Ptr<Agent>& agent, const Vector3& velocity, const Vector3& acceleration, bool applyToNode,
               std::int32_t endMode, float duration, bool ground, float bounceFactor);

// Ends the agent's move; notify: the done-moving callbacks get its name (after it left the list,
// so a callback may start a new move). Nothing for an agent that is not moving.
void StopMovingAgent(const Ptr<Agent>& agent, bool notify);
// Ends every move, last-started first.
void StopAllMovingAgents(bool notify);
// StopAllMovingAgents without callbacks (the scene's hook when all scenes go).
void StopAllMotion();
// The position of the agent's move; the zero vector, with a console warning, when it has none.
Vector3 GetMovingAgentPos(const Ptr<Agent>& agent);
// The agent's state; null when it is not moving.
State* GetState(const Agent* agent);
// The agents being moved, in the order their moves started.
int GetMovingAgentCount();
Agent* GetMovingAgent(int index);

// Appends a callback (owned from then on; null is refused) that every finished or notified move
// calls with the agent's name (a String). Entries stay until ClearDoneMovingCallbacks.
bool AddDoneMovingCallback(FunctionBase* callback);
void CallDoneMovingCallbacks(const String& agentName);
// Deletes every done-moving callback (shut-down, tests).
void ClearDoneMovingCallbacks();

} // namespace Physics

META_TYPE_NAME(Physics::State, "class Physics::State");
