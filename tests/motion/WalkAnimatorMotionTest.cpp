// The walk animator's frame: fading the forward layer in and out, timing the walk cycle to the
// distance really travelled, and the forward-velocity queries.
#include "WalkAnimatorSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class WalkAnimatorMotionTest : public WalkAnimatorTest {
protected:
    // A walker whose walk cycle (2 s long) moves it 2 units a second forward.
    Ptr<Agent> Strider(const char* name, const std::function<void(PropertySet&)>& keys = nullptr) {
        if (mWalk.IsEmpty())
            mWalk = CacheAnimation("walk.anm", 2.0f, 2.0f);
        return Walker(name, [&](PropertySet& set) {
            set.SetKeyValue<AnimOrChore>(kWalkForwardKey, Anim(mWalk), true);
            if (keys)
                keys(set);
        });
    }
    // Moves the agent by the local offset (its facing counts) and runs one frame.
    static void Step(const Ptr<Agent>& agent, const Vector3& move, float dt) {
        Node* node = agent->GetNode();
        node->mLocalPosition = node->mLocalPosition + move * node->mLocalRotation;
        node->Invalidate();
        WalkAnimator::FromAgent(agent.Get())->Update(dt);
    }

    Handle<Animation> mWalk;
};

} // namespace

TEST_F(WalkAnimatorMotionTest, TheForwardLayerFadesInWhileMovingAndOutThenStopsWhenStanding) {
    struct Case {
        const char* name;
        bool blend;
        float fade;
        std::vector<float> moving;   // contributions after each moving frame
        std::vector<float> standing; // after each standing frame; -1: stopped
    };
    const Case cases[] = {
        {"blended", true, 0.1f, {0.5f, 1.0f, 1.0f}, {0.5f, 0.0f, -1.0f}},
        {"not blended", false, 0.1f, {1.0f, 1.0f}, {0.0f, -1.0f}},
        {"zero fade time", true, 0.0f, {1.0f}, {0.0f, -1.0f}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<Agent> agent = Strider(("fader" + std::to_string(index++)).c_str(), [&](PropertySet& set) {
            set.SetKeyValue<bool>(Symbol("Walk Animation - Blend Animations"), c.blend, true);
            set.SetKeyValue<float>(Symbol("Walk Animation - Fade In Time"), c.fade, true);
            set.SetKeyValue<float>(Symbol("Walk Animation - Fade Out Time"), c.fade, true);
        });
        PlaybackController* forward = Of(agent)->mpForwardController.Get();
        ASSERT_NE(forward, nullptr);
        for (float expected : c.moving) {
            Step(agent, Vector3(0.0f, 0.0f, 0.1f), 0.05f);
            EXPECT_TRUE(forward->IsActive());
            EXPECT_TRUE(forward->IsPaused()) << "the walk animator sets its time";
            EXPECT_NEAR(forward->GetContribution(), expected, 1e-5f);
        }
        for (float expected : c.standing) {
            Step(agent, Vector3(), 0.05f);
            if (expected < 0.0f) {
                EXPECT_FALSE(forward->IsActive());
                EXPECT_FLOAT_EQ(forward->GetTime(), 0.0f);
            } else {
                EXPECT_TRUE(forward->IsActive());
                EXPECT_NEAR(forward->GetContribution(), expected, 1e-5f);
            }
        }
    }
}

TEST_F(WalkAnimatorMotionTest, TheWalkCycleAdvancesAtTheRatioOfRealToNaturalForwardSpeed) {
    struct Case {
        const char* name;
        Vector3 move; // per 0.1 s frame; the walk's own speed is 0.2 per frame
        bool clamp;
        float expectedTime; // after two frames from 0, in a 2 s looping cycle
    };
    const Case cases[] = {
        {"natural speed", Vector3(0.0f, 0.0f, 0.2f), false, 0.2f},
        {"twice as fast", Vector3(0.0f, 0.0f, 0.4f), false, 0.4f},
        {"half speed", Vector3(0.0f, 0.0f, 0.1f), false, 0.1f},
        {"backwards wraps back", Vector3(0.0f, 0.0f, -0.2f), false, 1.8f},
        {"backwards with the clamp", Vector3(0.0f, 0.0f, -0.2f), true, 0.2f},
        {"half speed with the clamp", Vector3(0.0f, 0.0f, 0.1f), true, 0.2f},
        {"sideways at normal speed", Vector3(0.3f, 0.0f, 0.0f), false, 0.2f},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<Agent> agent = Strider(("pacer" + std::to_string(index++)).c_str(), [&](PropertySet& set) {
            set.SetKeyValue<bool>(Symbol("Use Forward Scale Min Clamp"), c.clamp, true);
        });
        // The agent's facing is what counts as forward.
        agent->GetNode()->mLocalRotation = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.7f);
        agent->GetNode()->Invalidate();
        Of(agent)->mPrevPos = agent->GetNode()->GetGlobalTransform().mTrans;
        Step(agent, c.move, 0.1f);
        Step(agent, c.move, 0.1f);
        EXPECT_NEAR(Of(agent)->mpForwardController->GetTime(), c.expectedTime, 1e-4f);
    }
}

TEST_F(WalkAnimatorMotionTest, AWalkWithoutRootMotionPlaysAtNormalSpeed) {
    const Handle<Animation> still = CacheAnimation("still.anm", 2.0f);
    Ptr<Agent> agent =
        Walker("still", [&](PropertySet& set) { set.SetKeyValue<AnimOrChore>(kWalkForwardKey, Anim(still), true); });
    Step(agent, Vector3(0.0f, 0.0f, 0.5f), 0.1f);
    EXPECT_NEAR(Of(agent)->mpForwardController->GetTime(), 0.1f, 1e-5f);
}

TEST_F(WalkAnimatorMotionTest, ASkippedSampleTakesNoJumpForWalkingAndStopsTheLayerAtOnce) {
    Ptr<Agent> agent = Strider("teleported");
    PlaybackController* forward = Of(agent)->mpForwardController.Get();
    Step(agent, Vector3(0.0f, 0.0f, 0.1f), 0.05f);
    ASSERT_TRUE(forward->IsActive());
    Of(agent)->SkipNextSample();
    Step(agent, Vector3(0.0f, 0.0f, 30.0f), 0.05f);
    EXPECT_FALSE(forward->IsActive());
    EXPECT_FLOAT_EQ(forward->GetTime(), 0.0f);
    EXPECT_FALSE(Of(agent)->mbSkipNextSample);
    ExpectNear(Of(agent)->mPrevPos, agent->GetNode()->GetGlobalTransform().mTrans);
}

TEST_F(WalkAnimatorMotionTest, WithoutAForwardKeyNoControllerIsTouchedButThePlaceIsStillRecorded) {
    Ptr<Agent> agent = Walker("idle only");
    const int controllers = PlaybackController::GetControllerCount();
    Step(agent, Vector3(1.0f, 0.0f, 2.0f), 0.1f);
    EXPECT_EQ(PlaybackController::GetControllerCount(), controllers);
    EXPECT_FALSE(Of(agent)->mpForwardController);
    ExpectNear(Of(agent)->mPrevPos, Vector3(1.0f, 0.0f, 2.0f));
}

TEST_F(WalkAnimatorMotionTest, ForwardVelocityIsTheScaledRootMotionAndLeavesTheLayerAsItWas) {
    Ptr<Agent> agent =
        Strider("measured", [](PropertySet& set) { set.SetKeyValue<float>(Symbol("Walk Speed Scale"), 1.5f, true); });
    WalkAnimator* walker = Of(agent);
    PlaybackController* forward = walker->mpForwardController.Get();
    ExpectNear(walker->GetForwardAnimVelocity(), Vector3(0.0f, 0.0f, 3.0f));
    EXPECT_FALSE(forward->IsActive());
    EXPECT_FLOAT_EQ(forward->GetContribution(), 0.0f);

    walker->SetForwardEvaluation(true);
    EXPECT_TRUE(forward->IsActive());
    EXPECT_FLOAT_EQ(forward->GetContribution(), 1.0f);
    walker->SetForwardEvaluation(false);
    EXPECT_FALSE(forward->IsActive());
    EXPECT_FLOAT_EQ(forward->GetContribution(), 0.0f);

    Ptr<Agent> plain = Walker("plain");
    ExpectNear(Of(plain)->GetForwardAnimVelocity(), Vector3());
}

TEST_F(WalkAnimatorMotionTest, UpdateAllSamplesEveryWalkAnimator) {
    Ptr<Agent> first = Strider("first");
    Ptr<Agent> second = Strider("second");
    for (const Ptr<Agent>& agent : {first, second}) {
        agent->GetNode()->mLocalPosition = Vector3(0.0f, 0.0f, 0.1f);
        agent->GetNode()->Invalidate();
    }
    WalkAnimator::UpdateAll(0.05f);
    for (const Ptr<Agent>& agent : {first, second}) {
        EXPECT_TRUE(Of(agent)->mpForwardController->IsActive());
        ExpectNear(Of(agent)->mPrevPos, Vector3(0.0f, 0.0f, 0.1f));
    }
}
