#include "motion/PhysicsMover.h"

#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "meta/MetaClassDescription_Typed.h"
#include "playback/Callbacks.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <cmath>
#include <vector>

namespace Physics {

namespace {

// A moving agent and the state on its node. The state's destructor takes the entry out, so an
// agent deleted while moving (its node takes the state along) leaves no stale entry.
struct MovingAgent {
    Ptr<Agent> mpAgent;
    State* mpState = nullptr;
};

// In start order.
std::vector<MovingAgent>& MovingAgents() {
    static std::vector<MovingAgent> sAgents;
    return sAgents;
}

Callbacks& DoneMovingCallbacks() {
    static Callbacks sCallbacks;
    return sCallbacks;
}

// Linked before the engine starts; states join the list at its head, so each frame runs them
// before the manager.
Manager gManager;

float CurrentGameTime() {
    return GameEngineCore::GetTotalTime();
}

Vector3 LocalPositionOf(const Agent& agent) {
    const Node* node = agent.GetNode();
    return node != nullptr ? node->mLocalPosition : Vector3();
}

int FindMovingAgent(const Agent* agent) {
    const std::vector<MovingAgent>& agents = MovingAgents();
    for (std::size_t i = 0; i < agents.size(); ++i)
        if (agents[i].mpAgent.Get() == agent)
            return static_cast<int>(i);
    return -1;
}

void DeleteState(Agent* agent) {
    if (Node* node = agent != nullptr ? agent->GetNode() : nullptr)
        node->RemoveObjData<State>(Symbol());
}

// Not a number, zero or negative: refused.
// An infinite time or speed would give no usable arc (zero or NaN velocities).
bool Positive(float value) {
    return value > 0.0f && std::isfinite(value);
}

// The agent's state, made (and the agent listed) when missing; null without a node.
State* StateForMove(const Ptr<Agent>& agent) {
    Node* node = agent->GetNode();
    if (node == nullptr)
        return nullptr;
    State* state = node->GetObjData<State>(Symbol(), false);
    if (state != nullptr)
        return state;
    state = node->GetObjData<State>(Symbol(), true);
    if (state != nullptr)
        MovingAgents().push_back({agent, state});
    return state;
}

// Steps 2 to 4 shared by every start: stop, state, the common fields.
State* BeginMove(const Ptr<Agent>& agent, bool applyToNode) {
    StopMovingAgent(agent, false);
    State* state = StateForMove(agent);
    if (state == nullptr)
        return nullptr;
    state->mpAgent = agent;
    state->mStartPosition = state->mPosition = LocalPositionOf(*agent);
    state->mbApplyToNode = applyToNode;
    state->mLastTime = CurrentGameTime();
    state->mElapsed = 0.0f;
    state->mbDone = false;
    return state;
}

// The arc that reaches the point after exactly time (straight without gravity).
void AimAt(State& state, const Vector3& point, float time, bool gravity) {
    state.mAcceleration = gravity ? Vector3(0.0f, -kGravity, 0.0f) : Vector3();
    state.mVelocity = (point - state.mPosition) * (1.0f / time);
    if (gravity)
        state.mVelocity.y = (point.y - state.mPosition.y) / time + kHalfGravity * time;
    state.mDuration = time;
}

bool AlreadyThere(const Ptr<Agent>& agent, const Vector3& point) {
    return DistanceSquared(LocalPositionOf(*agent), point) < kAlreadyThereSquared;
}

bool RefuseTime(const Ptr<Agent>& agent, const char* operation, const char* what, float value) {
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "Physics::%s: %s must be greater than 0 (got %g), agent: %s\n",
               operation, what, static_cast<double>(value), agent->GetName().c_str());
    StopMovingAgent(agent, false);
    return false;
}

} // namespace

// State ------------------------------------------------------------------------------------------

State::State(const State& other)
    : Periodic(), mpAgent(other.mpAgent), mStartPosition(other.mStartPosition), mPosition(other.mPosition),
      mVelocity(other.mVelocity), mAcceleration(other.mAcceleration), mEndMode(other.mEndMode),
      mBounceFactor(other.mBounceFactor), mDuration(other.mDuration), mLastTime(other.mLastTime),
      mElapsed(other.mElapsed), mTimeToContact(other.mTimeToContact), mSegmentTime(other.mSegmentTime),
      mbApplyToNode(other.mbApplyToNode), mbGround(other.mbGround), mbDone(other.mbDone) {}

State::~State() {
    // Only the listed state has an entry; a copy has none.
    std::vector<MovingAgent>& agents = MovingAgents();
    for (std::size_t i = 0; i < agents.size(); ++i) {
        if (agents[i].mpState == this) {
            agents.erase(agents.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

Vector3 State::Evaluate(float s) const {
    return mStartPosition + mVelocity * s + mAcceleration * (0.5f * s * s);
}

void State::ComputeGroundContact(bool bounce) {
    if (!mbGround) {
        mTimeToContact = -1.0f;
        mSegmentTime = 0.0f;
        return;
    }
    if (bounce) {
        // The exact moment of contact lies this far into the segment (the time to contact is 0
        // or negative by now).
        const float t = mSegmentTime + mTimeToContact;
        mStartPosition = Evaluate(t);
        // On the ground by definition: rounding must not leave a sliver of height that a
        // velocity of 0 would keep bouncing off.
        mStartPosition.y = 0.0f;
        mVelocity = mVelocity + mAcceleration * t;
        mVelocity.y = -mVelocity.y * mBounceFactor;
        // The new segment starts at the contact, whether or not another one follows.
        mSegmentTime = -mTimeToContact;
    }
    const float h = mAcceleration.y * 0.5f;
    const float vy = mVelocity.y;
    const float y0 = mStartPosition.y;
    float contact = -1.0f;
    bool found = false;
    if (h == 0.0f) {
        // No vertical acceleration: the height changes linearly, if at all.
        if (vy != 0.0f) {
            const float t = -y0 / vy;
            found = t > kContactTolerance;
            contact = t;
        }
    } else {
        const float d = vy * vy - 4.0f * h * y0;
        if (d >= 0.0f) {
            const float root = std::sqrt(d);
            const float r1 = (root - vy) / (2.0f * h);
            const float r2 = (-vy - root) / (2.0f * h);
            const bool ok1 = r1 > kContactTolerance;
            const bool ok2 = r2 > kContactTolerance;
            if (ok1 && ok2)
                contact = std::fmin(r1, r2);
            else if (ok1)
                contact = r1;
            else if (ok2)
                contact = r2;
            found = ok1 || ok2;
        }
    }
    if (!found) {
        mbGround = false;
        // A dead bounce rests on the ground instead of sinking through it.
        if (bounce && mVelocity.y <= 0.0f && mAcceleration.y < 0.0f) {
            mVelocity.y = 0.0f;
            mAcceleration.y = 0.0f;
        }
        return;
    }
    if (bounce) {
        mTimeToContact = contact + mTimeToContact;
    } else {
        mSegmentTime = 0.0f;
        mTimeToContact = contact;
    }
    if (contact < kShortHop)
        mBounceFactor = 1.0f;
}

void State::PeriodicCall() {
    Agent* agent = mpAgent.Get();
    if (agent == nullptr)
        return;
    const float now = CurrentGameTime();
    const Scene* scene = agent->GetScene();
    const float dt = (now - mLastTime) * (scene != nullptr ? scene->mTimeScale : 1.0f);
    mElapsed += dt;
    mSegmentTime += dt;
    mTimeToContact -= dt;
    if (mEndMode == eEndAfterDuration && mElapsed >= mDuration) {
        // The end is at the duration: take back only the overshoot, so a move that bounced ends
        // on its own segment's clock.
        const float overshoot = mElapsed - mDuration;
        mbDone = true;
        mElapsed = mDuration;
        mSegmentTime -= overshoot;
        mTimeToContact += overshoot;
    }
    if (mbGround && mTimeToContact <= 0.0f)
        ComputeGroundContact(true);
    const Vector3 previous = mPosition;
    mPosition = Evaluate(mSegmentTime);
    if (mbApplyToNode) {
        if (Node* node = agent->GetNode()) {
            node->mLocalPosition = mPosition;
            node->Invalidate();
        }
    }
    if (mEndMode == eEndWhenStopped && Distance(previous, mPosition) <= kStopDistance)
        mbDone = true;
    mLastTime = now;
    if (mbDone) {
        // A callback may stop or restart this move and so delete this state: nothing of it is
        // touched afterwards.
        const String name = agent->GetName();
        CallDoneMovingCallbacks(name);
    }
}

void Manager::PeriodicCall() {
    std::vector<MovingAgent>& agents = MovingAgents();
    for (std::size_t i = agents.size(); i-- > 0;) {
        if (i >= agents.size() || !agents[i].mpState->mbDone)
            continue;
        Ptr<Agent> agent = agents[i].mpAgent;
        agents.erase(agents.begin() + static_cast<std::ptrdiff_t>(i));
        DeleteState(agent.Get());
    }
}

// Starting moves -------------------------------------------------------------------------------------

namespace {

// What the "to" and "through" forms share: the arc that reaches the point after the time.
struct AimedMove {
    const char* mpOperation;
    std::int32_t mEndMode;
    bool mbGround;
    float mBounceFactor;
};

bool StartAimedMove(const Ptr<Agent>& agent, const Vector3& point, float time, bool applyToNode, bool gravity,
                    const AimedMove& move) {
    if (!agent)
        return false;
    if (AlreadyThere(agent, point)) {
        StopMovingAgent(agent, false);
        return false;
    }
    if (!Positive(time))
        return RefuseTime(agent, move.mpOperation, "time", time);
    State* state = BeginMove(agent, applyToNode);
    if (state == nullptr)
        return false;
    AimAt(*state, point, time, gravity);
    state->mEndMode = move.mEndMode;
    state->mbGround = move.mbGround;
    state->mBounceFactor = move.mBounceFactor;
    state->ComputeGroundContact(false);
    return true;
}

// The time the distance takes at the speed; false (nothing to do, or refused) when there is none.
bool TimeForSpeed(const Ptr<Agent>& agent, const Vector3& point, float speed, const char* operation, float& time) {
    if (!agent)
        return false;
    const float distance = Distance(LocalPositionOf(*agent), point);
    if (distance == 0.0f)
        return false;
    if (!Positive(speed))
        return RefuseTime(agent, operation, "speed", speed);
    time = distance / speed;
    return true;
}

} // namespace

bool MoveAgentToByTime(const Ptr<Agent>& agent, const Vector3& destination, float time, bool applyToNode,
                       bool gravity) {
    return StartAimedMove(agent, destination, time, applyToNode, gravity,
                          {"MoveAgentToByTime", eEndAfterDuration, false, 0.0f});
}

bool MoveAgentToBySpeed(const Ptr<Agent>& agent, const Vector3& destination, float speed, bool applyToNode,
                        bool gravity) {
    float time = 0.0f;
    return TimeForSpeed(agent, destination, speed, "MoveAgentToBySpeed", time) &&
           MoveAgentToByTime(agent, destination, time, applyToNode, gravity);
}

bool MoveAgentThroughByTime(const Ptr<Agent>& agent, const Vector3& point, float time, bool applyToNode, bool gravity,
                            std::int32_t endMode, bool ground, float bounceFactor) {
    return StartAimedMove(agent, point, time, applyToNode, gravity,
                          {"MoveAgentThroughByTime", endMode, ground, bounceFactor});
}

bool MoveAgentThroughBySpeed(const Ptr<Agent>& agent, const Vector3& point, float speed, bool applyToNode, bool gravity,
                             std::int32_t endMode, bool ground, float bounceFactor) {
    float time = 0.0f;
    return TimeForSpeed(agent, point, speed, "MoveAgentThroughBySpeed", time) &&
           MoveAgentThroughByTime(agent, point, time, applyToNode, gravity, endMode, ground, bounceFactor);
}

bool MoveAgent(const Ptr<Agent>& agent, const Vector3& velocity, const Vector3& acceleration, bool applyToNode,
               std::int32_t endMode, float duration, bool ground, float bounceFactor) {
    if (!agent)
        return false;
    if (endMode == eEndAfterDuration && !Positive(duration))
        return RefuseTime(agent, "MoveAgent", "time", duration);
    State* state = BeginMove(agent, applyToNode);
    if (state == nullptr)
        return false;
    state->mVelocity = velocity;
    state->mAcceleration = acceleration;
    state->mEndMode = endMode;
    state->mbGround = ground;
    state->mBounceFactor = bounceFactor;
    state->mDuration = endMode == eEndAfterDuration ? duration : 0.0f;
    state->ComputeGroundContact(false);
    return true;
}

// Stopping and asking ---------------------------------------------------------------------------------

void StopMovingAgent(const Ptr<Agent>& agent, bool notify) {
    const int index = FindMovingAgent(agent.Get());
    if (index < 0)
        return;
    std::vector<MovingAgent>& agents = MovingAgents();
    Ptr<Agent> held = agents[static_cast<std::size_t>(index)].mpAgent;
    const bool hadState = GetState(held.Get()) != nullptr;
    agents.erase(agents.begin() + index);
    DeleteState(held.Get());
    // Told after it left the list, so a callback that stops or restarts it finds a clean slate.
    if (notify && hadState)
        CallDoneMovingCallbacks(held->GetName());
}

void StopAllMovingAgents(bool notify) {
    std::vector<MovingAgent>& agents = MovingAgents();
    while (!agents.empty()) {
        Ptr<Agent> held = agents.back().mpAgent;
        agents.pop_back();
        const bool hadState = GetState(held.Get()) != nullptr;
        DeleteState(held.Get());
        if (notify && hadState)
            CallDoneMovingCallbacks(held->GetName());
    }
}

void StopAllMotion() {
    StopAllMovingAgents(false);
}

Vector3 GetMovingAgentPos(const Ptr<Agent>& agent) {
    if (const State* state = GetState(agent.Get()))
        return state->mPosition;
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "Warning, unable to locate physics positions for agent: %s\n",
               agent ? agent->GetName().c_str() : "");
    return Vector3();
}

State* GetState(const Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<State>(Symbol(), false) : nullptr;
}

int GetMovingAgentCount() {
    return static_cast<int>(MovingAgents().size());
}

Agent* GetMovingAgent(int index) {
    const std::vector<MovingAgent>& agents = MovingAgents();
    if (index < 0 || index >= static_cast<int>(agents.size()))
        return nullptr;
    return agents[static_cast<std::size_t>(index)].mpAgent.Get();
}

// Done-moving callbacks -----------------------------------------------------------------------------

bool AddDoneMovingCallback(FunctionBase* callback) {
    return DoneMovingCallbacks().Add(callback);
}

void CallDoneMovingCallbacks(const String& agentName) {
    DoneMovingCallbacks().Call(&agentName, ::GetMetaClassDescription<String>());
}

void ClearDoneMovingCallbacks() {
    DoneMovingCallbacks().Clear();
}

} // namespace Physics
