// The physics mover: ballistic moves to and through points, bounces on the ground plane, the
// end of a move (by time or when stopped), the done-moving callbacks, stopping, and the refusal
// of times and speeds that are not positive.
#include "../animation/SkeletonTestSupport.h"

#include "animation/AnimationHooks.h"
#include "chore/ChoreHooks.h"
#include "core/Periodic.h"
#include "motion/MotionHooks.h"
#include "motion/PhysicsMover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kThrowStep = 0.125f;

void ExpectThrowNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Records the agent names the done-moving callbacks receive; may act on each.
class DoneRecorder : public FunctionBase {
public:
    DoneRecorder(std::vector<std::string>* names, std::function<void(const std::string&)> then)
        : mpNames(names), mThen(std::move(then)) {}
    bool Equals(const FunctionBase& other) const override { return &other == this; }
    void Call1(const void* value, MetaClassDescription* type) override {
        EXPECT_EQ(type, GetMetaClassDescription<String>());
        const std::string name = static_cast<const String*>(value)->c_str();
        mpNames->push_back(name);
        if (mThen)
            mThen(name);
    }

private:
    std::vector<std::string>* mpNames;
    std::function<void(const std::string&)> mThen;
};

class PhysicsMoverTest : public SkeletonTest {
protected:
    PhysicsMoverTest() {
        RegisterMotionTypes();
        GameEngineCore::GetFrameTimer().SetFixedStep(kThrowStep);
        NextFrame();
        Physics::AddDoneMovingCallback(new DoneRecorder(&mDone, [this](const std::string& name) {
            if (mOnDone)
                mOnDone(name);
        }));
    }
    ~PhysicsMoverTest() override {
        Physics::StopAllMovingAgents(false);
        Physics::ClearDoneMovingCallbacks();
    }

    Ptr<Agent> At(const char* name, const Vector3& position, Scene* scene = nullptr) {
        Ptr<Agent> agent = Agent::CreateAgent(String(name), scene);
        agent->GetNode()->mLocalPosition = position;
        agent->GetNode()->Invalidate();
        return agent;
    }
    // One engine frame of the periodic objects (the states, then the manager).
    static void Frame() {
        NextFrame();
        Periodic::UpdateAll();
    }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    std::vector<std::string> mDone;
    std::function<void(const std::string&)> mOnDone;
};

} // namespace

TEST_F(PhysicsMoverTest, AThrowToAPointInTimeArcsThereAndTellsTheCallbacksTheAgentsName) {
    Ptr<Agent> agent = At("ball", Vector3());
    ASSERT_TRUE(Physics::MoveAgentToByTime(agent, Vector3(4.0f, 0.0f, 0.0f), 2.0f, true, true));
    const Physics::State* state = Physics::GetState(agent.Get());
    ASSERT_NE(state, nullptr);
    ExpectThrowNear(state->mVelocity, Vector3(2.0f, 9.8f, 0.0f));
    ExpectThrowNear(state->mAcceleration, Vector3(0.0f, -9.8f, 0.0f));
    EXPECT_EQ(Physics::GetMovingAgentCount(), 1);

    Frames(8);
    ExpectThrowNear(Physics::GetMovingAgentPos(agent), Vector3(2.0f, 4.9f, 0.0f));
    ExpectThrowNear(agent->GetNode()->mLocalPosition, Vector3(2.0f, 4.9f, 0.0f));
    EXPECT_TRUE(mDone.empty());

    Frames(8);
    ExpectThrowNear(agent->GetNode()->mLocalPosition, Vector3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(mDone, std::vector<std::string>{"ball"});
    // Removed in the frame it ended.
    EXPECT_EQ(Physics::GetState(agent.Get()), nullptr);
    EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
    Frames(2);
    EXPECT_EQ(mDone.size(), 1u);
}

TEST_F(PhysicsMoverTest, TheStraightAndSpeedFormsReachTheirPointsAndApplyToNodeOffOnlyTracksThePosition) {
    struct Case {
        const char* name;
        std::function<bool(const Ptr<Agent>&)> start;
        int frames; // the move's time in frames
        bool applied;
    };
    // Five units from the origin.
    const Vector3 target(3.0f, 0.0f, 4.0f);
    const Case cases[] = {
        {"to by time, no gravity",
         [&](const Ptr<Agent>& a) { return Physics::MoveAgentToByTime(a, target, 1.0f, true, false); }, 8, true},
        {"to by speed 5 (1 s)",
         [&](const Ptr<Agent>& a) { return Physics::MoveAgentToBySpeed(a, target, 5.0f, true, true); }, 8, true},
        {"through by speed 2.5 (2 s)",
         [&](const Ptr<Agent>& a) {
             return Physics::MoveAgentThroughBySpeed(a, target, 2.5f, true, true, Physics::eEndAfterDuration, false,
                                                     0.5f);
         },
         16, true},
        {"not applied to the node",
         [&](const Ptr<Agent>& a) { return Physics::MoveAgentToByTime(a, target, 1.0f, false, true); }, 8, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mDone.clear();
        const std::string name = "mover" + std::to_string(index++);
        Ptr<Agent> agent = At(name.c_str(), Vector3());
        ASSERT_TRUE(c.start(agent));
        Frames(c.frames / 2);
        // Halfway along; with gravity at the top of the arc.
        const Physics::State* state = Physics::GetState(agent.Get());
        ASSERT_NE(state, nullptr);
        const float half = static_cast<float>(c.frames) * kThrowStep * 0.5f;
        const float lift = state->mAcceleration.y != 0.0f ? 4.9f * half * half : 0.0f;
        ExpectThrowNear(Physics::GetMovingAgentPos(agent), target * 0.5f + Vector3(0.0f, lift, 0.0f));
        ExpectThrowNear(agent->GetNode()->mLocalPosition, c.applied ? state->mPosition : Vector3());
        Frames(c.frames / 2 - 1);
        EXPECT_TRUE(mDone.empty());
        Frame();
        EXPECT_EQ(mDone, std::vector<std::string>{name});
        ExpectThrowNear(agent->GetNode()->mLocalPosition, c.applied ? target : Vector3());
    }
}

TEST_F(PhysicsMoverTest, AskingThePositionOfAnAgentThatIsNotMovingWarnsAndAnswersZero) {
    Ptr<Agent> agent = At("idle", Vector3(1.0f, 2.0f, 3.0f));
    mConsole.Clear();
    ExpectThrowNear(Physics::GetMovingAgentPos(agent), Vector3());
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{
                  {ConsoleLevel::kMessage, "", "Warning, unable to locate physics positions for agent: idle"}}));
}

TEST_F(PhysicsMoverTest, AMoveToWhereTheAgentStandsOnlyStopsButTheSpeedFormDoesNothingAtAll) {
    const Vector3 here(1.0f, 0.0f, 1.0f);
    Ptr<Agent> agent = At("here", here);
    // Stops the current move, without callbacks.
    ASSERT_TRUE(Physics::MoveAgent(agent, Vector3(1.0f, 0.0f, 0.0f), Vector3(), false, Physics::eEndAfterDuration, 5.0f,
                                   false, 0.0f));
    EXPECT_FALSE(Physics::MoveAgentToByTime(agent, here + Vector3(0.00005f, 0.0f, 0.0f), 1.0f, true, true));
    EXPECT_EQ(Physics::GetState(agent.Get()), nullptr);
    EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
    EXPECT_TRUE(mDone.empty());
    // The speed form leaves the current move alone.
    ASSERT_TRUE(Physics::MoveAgent(agent, Vector3(1.0f, 0.0f, 0.0f), Vector3(), false, Physics::eEndAfterDuration, 5.0f,
                                   false, 0.0f));
    EXPECT_FALSE(Physics::MoveAgentToBySpeed(agent, here, 2.0f, true, true));
    EXPECT_NE(Physics::GetState(agent.Get()), nullptr);
}

TEST_F(PhysicsMoverTest, TimesAndSpeedsThatAreNotPositiveAreRefusedAndStopTheCurrentMove) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 point(3.0f, 0.0f, 0.0f);
    struct Case {
        const char* name;
        std::function<bool(const Ptr<Agent>&)> start;
        const char* line;
    };
    const Case cases[] = {
        {"to, time 0", [&](const Ptr<Agent>& a) { return Physics::MoveAgentToByTime(a, point, 0.0f, true, true); },
         "Physics::MoveAgentToByTime: time must be greater than 0 (got 0), agent: refused"},
        {"to, time -1", [&](const Ptr<Agent>& a) { return Physics::MoveAgentToByTime(a, point, -1.0f, true, false); },
         "Physics::MoveAgentToByTime: time must be greater than 0 (got -1), agent: refused"},
        {"to, time NaN", [&](const Ptr<Agent>& a) { return Physics::MoveAgentToByTime(a, point, nan, true, false); },
         "Physics::MoveAgentToByTime: time must be greater than 0 (got nan), agent: refused"},
        {"to, speed 0", [&](const Ptr<Agent>& a) { return Physics::MoveAgentToBySpeed(a, point, 0.0f, true, true); },
         "Physics::MoveAgentToBySpeed: speed must be greater than 0 (got 0), agent: refused"},
        {"through, time 0",
         [&](const Ptr<Agent>& a) {
             return Physics::MoveAgentThroughByTime(a, point, 0.0f, true, true, Physics::eEndWhenStopped, true, 0.5f);
         },
         "Physics::MoveAgentThroughByTime: time must be greater than 0 (got 0), agent: refused"},
        {"through, speed -2",
         [&](const Ptr<Agent>& a) {
             return Physics::MoveAgentThroughBySpeed(a, point, -2.0f, true, true, Physics::eEndWhenStopped, true, 0.5f);
         },
         "Physics::MoveAgentThroughBySpeed: speed must be greater than 0 (got -2), agent: refused"},
    };
    Ptr<Agent> agent = At("refused", Vector3());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Physics::MoveAgent(agent, Vector3(0.0f, 0.0f, 1.0f), Vector3(), true, Physics::eEndAfterDuration,
                                       9.0f, false, 0.0f));
        mConsole.Clear();
        EXPECT_FALSE(c.start(agent));
        EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{ConsoleLevel::kMessage, "", c.line}}));
        EXPECT_EQ(Physics::GetState(agent.Get()), nullptr);
        EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
        EXPECT_TRUE(mDone.empty());
    }
}

TEST_F(PhysicsMoverTest, ADropBouncesWithHalfItsImpactSpeedUntilShortHopsBecomeElastic) {
    Ptr<Agent> agent = At("drop", Vector3(0.0f, 1.0f, 0.0f));
    GameEngineCore::GetFrameTimer().SetFixedStep(1.0f / 64.0f);
    ASSERT_TRUE(Physics::MoveAgent(agent, Vector3(), Vector3(0.0f, -9.8f, 0.0f), true, Physics::eEndAfterDuration,
                                   10.0f, true, 0.5f));
    const Physics::State* state = Physics::GetState(agent.Get());
    ASSERT_NE(state, nullptr);
    const float firstContact = std::sqrt(1.0f / 4.9f);
    EXPECT_NEAR(state->mTimeToContact, firstContact, 1e-5f);
    // Through the first contact: rising at half the impact speed.
    for (int i = 0; i < 64 && state->mVelocity.y == 0.0f; ++i) {
        Frame();
        state = Physics::GetState(agent.Get());
        ASSERT_NE(state, nullptr);
    }
    EXPECT_NEAR(state->mVelocity.y, 0.5f * 9.8f * firstContact, 1e-3f);
    EXPECT_EQ(state->mBounceFactor, 0.5f);
    // Hops of 0.45, 0.23, 0.11 s, then one under 0.1 s: elastic from then on.
    std::vector<float> launches{state->mVelocity.y};
    for (int i = 0; i < 400 && launches.size() < 8; ++i) {
        const float segment = state->mSegmentTime;
        Frame();
        state = Physics::GetState(agent.Get());
        ASSERT_NE(state, nullptr);
        EXPECT_GE(state->mPosition.y, -1e-3f);
        // A contact starts a new segment.
        if (state->mSegmentTime < segment)
            launches.push_back(state->mVelocity.y);
    }
    ASSERT_EQ(launches.size(), 8u);
    EXPECT_EQ(state->mBounceFactor, 1.0f);
    EXPECT_NEAR(launches[1], launches[0] * 0.5f, 1e-3f);
    EXPECT_NEAR(launches[2], launches[1] * 0.5f, 1e-3f);
    for (std::size_t i = 5; i < launches.size(); ++i)
        EXPECT_NEAR(launches[i], launches[4], 1e-3f);
}

TEST_F(PhysicsMoverTest, ADeadBounceEndsGroundContactsWithTheAgentRestingOnTheGround) {
    Ptr<Agent> agent = At("dead", Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(Physics::MoveAgent(agent, Vector3(0.5f, 0.0f, 0.0f), Vector3(0.0f, -9.8f, 0.0f), true,
                                   Physics::eEndAfterDuration, 2.0f, true, 0.0f));
    Frames(8);
    const Physics::State* state = Physics::GetState(agent.Get());
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->mbGround);
    EXPECT_EQ(state->mVelocity.y, 0.0f);
    EXPECT_NEAR(agent->GetNode()->mLocalPosition.y, 0.0f, 1e-6f);
    Frames(8);
    EXPECT_EQ(mDone, std::vector<std::string>{"dead"});
    // It slid on along the ground.
    ExpectThrowNear(agent->GetNode()->mLocalPosition, Vector3(1.0f, 0.0f, 0.0f));
}

TEST_F(PhysicsMoverTest, WithoutVerticalAccelerationTheContactComesFromTheStraightLine) {
    Ptr<Agent> agent = At("glide", Vector3(0.0f, 2.0f, 0.0f));
    ASSERT_TRUE(Physics::MoveAgent(agent, Vector3(0.0f, -1.0f, 0.0f), Vector3(), true, Physics::eEndAfterDuration, 3.0f,
                                   true, 0.5f));
    const Physics::State* state = Physics::GetState(agent.Get());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->mbGround);
    EXPECT_EQ(state->mTimeToContact, 2.0f);
    Frames(20);
    // Bounced at 2 s and rose at half the speed for 0.5 s.
    ExpectThrowNear(agent->GetNode()->mLocalPosition, Vector3(0.0f, 0.25f, 0.0f));
    EXPECT_TRUE(std::isfinite(state->mTimeToContact));
}

TEST_F(PhysicsMoverTest, AMoveThatBouncedEndsOnItsOwnSegmentsClock) {
    Ptr<Agent> agent = At("late", Vector3(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(Physics::MoveAgent(agent, Vector3(), Vector3(0.0f, -9.8f, 0.0f), true, Physics::eEndAfterDuration,
                                   0.55f, true, 0.5f));
    Frames(5);
    EXPECT_EQ(mDone, std::vector<std::string>{"late"});
    const float contact = std::sqrt(1.0f / 4.9f);
    const float rise = 0.55f - contact;
    const float up = 0.5f * 9.8f * contact;
    EXPECT_NEAR(agent->GetNode()->mLocalPosition.y, up * rise - 4.9f * rise * rise, 1e-3f);
}

TEST_F(PhysicsMoverTest, AMoveEndingWhenStoppedEndsOnTheFirstFrameItHardlyMoves) {
    Ptr<Agent> still = At("still", Vector3());
    Ptr<Agent> rolling = At("rolling", Vector3());
    ASSERT_TRUE(Physics::MoveAgent(still, Vector3(0.05f, 0.0f, 0.0f), Vector3(), true, Physics::eEndWhenStopped, 0.0f,
                                   false, 0.0f));
    ASSERT_TRUE(Physics::MoveAgent(rolling, Vector3(1.0f, 0.0f, 0.0f), Vector3(), true, Physics::eEndWhenStopped, 0.0f,
                                   false, 0.0f));
    Frames(10);
    EXPECT_EQ(mDone, std::vector<std::string>{"still"});
    EXPECT_EQ(Physics::GetMovingAgentCount(), 1);
    EXPECT_EQ(Physics::GetMovingAgent(0), rolling.Get());
}

TEST_F(PhysicsMoverTest, ASceneTimeScaleOfZeroFreezesItsMoves) {
    Scene* scene = MakeScene();
    scene->mTimeScale = 0.0f;
    Ptr<Agent> agent = At("frozen", Vector3(), scene);
    ASSERT_TRUE(Physics::MoveAgentToByTime(agent, Vector3(4.0f, 0.0f, 0.0f), 1.0f, true, true));
    Frames(20);
    ExpectThrowNear(agent->GetNode()->mLocalPosition, Vector3());
    EXPECT_TRUE(mDone.empty());
    EXPECT_EQ(Physics::GetMovingAgentCount(), 1);
}

TEST_F(PhysicsMoverTest, StoppingNotifiesOnlyWhenAskedAndStopAllGoesLastStartedFirst) {
    Ptr<Agent> a = At("a", Vector3());
    Ptr<Agent> b = At("b", Vector3());
    Ptr<Agent> c = At("c", Vector3());
    for (const Ptr<Agent>& agent : {a, b, c})
        ASSERT_TRUE(Physics::MoveAgent(agent, Vector3(1.0f, 0.0f, 0.0f), Vector3(), true, Physics::eEndAfterDuration,
                                       10.0f, false, 0.0f));
    Physics::StopMovingAgent(b, false);
    EXPECT_TRUE(mDone.empty());
    Physics::StopMovingAgent(b, true); // no longer moving: nothing
    EXPECT_TRUE(mDone.empty());
    ASSERT_TRUE(Physics::MoveAgent(b, Vector3(1.0f, 0.0f, 0.0f), Vector3(), true, Physics::eEndAfterDuration, 10.0f,
                                   false, 0.0f));
    Physics::StopAllMovingAgents(true);
    EXPECT_EQ(mDone, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
    for (const Ptr<Agent>& agent : {a, b, c})
        EXPECT_EQ(Physics::GetState(agent.Get()), nullptr);
}

TEST_F(PhysicsMoverTest, ADoneCallbackMayStartTheNextMoveOfTheSameAgent) {
    Ptr<Agent> agent = At("relay", Vector3());
    int legs = 0;
    mOnDone = [&](const std::string&) {
        if (++legs == 1)
            Physics::MoveAgentToByTime(agent, Vector3(8.0f, 0.0f, 0.0f), 1.0f, true, false);
    };
    ASSERT_TRUE(Physics::MoveAgentToByTime(agent, Vector3(4.0f, 0.0f, 0.0f), 1.0f, true, false));
    Frames(8);
    ASSERT_EQ(legs, 1);
    const Physics::State* state = Physics::GetState(agent.Get());
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->mbDone);
    ExpectThrowNear(state->mStartPosition, Vector3(4.0f, 0.0f, 0.0f));
    Frames(8);
    EXPECT_EQ(legs, 2);
    ExpectThrowNear(agent->GetNode()->mLocalPosition, Vector3(8.0f, 0.0f, 0.0f));
    EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
    mOnDone = nullptr;
}

TEST_F(PhysicsMoverTest, AnAgentDeletedWhileMovingLeavesTheListAtTheNextFrame) {
    Ptr<Agent> agent = At("gone", Vector3());
    ASSERT_TRUE(Physics::MoveAgentToByTime(agent, Vector3(4.0f, 0.0f, 0.0f), 1.0f, true, false));
    Agent::DeleteAgent(agent);
    Frame();
    EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
    EXPECT_TRUE(mDone.empty());
}

TEST_F(PhysicsMoverTest, ClosingAllScenesStopsEveryMoveWithoutCallbacks) {
    const AnimationHooks savedAnimationHooks = GetAnimationHooks();
    const ChoreHooks savedChoreHooks = GetChoreHooks();
    InstallMotionHooks();
    SetAnimationHooks(savedAnimationHooks);
    SetChoreHooks(savedChoreHooks);
    ASSERT_NE(GetSceneHooks().mpStopAllPhysicsMotion, nullptr);
    Ptr<Agent> a = At("first", Vector3());
    Ptr<Agent> b = At("second", Vector3());
    ASSERT_TRUE(Physics::MoveAgentToByTime(a, Vector3(1.0f, 0.0f, 0.0f), 1.0f, true, true));
    ASSERT_TRUE(Physics::MoveAgentToByTime(b, Vector3(0.0f, 0.0f, 1.0f), 1.0f, true, true));
    GetSceneHooks().mpStopAllPhysicsMotion();
    EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
    EXPECT_EQ(Physics::GetState(a.Get()), nullptr);
    EXPECT_EQ(Physics::GetState(b.Get()), nullptr);
    EXPECT_TRUE(mDone.empty());
}
