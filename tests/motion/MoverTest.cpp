// The mover: how it mixes "absoluteNode" and "relativeNode" transforms under their controllers
// and moves its agent's node once per frame, and how controllers leave it.
#include "../animation/SkeletonTestSupport.h"

#include "animation/AnimationHooks.h"
#include "animation/AnimationManager.h"
#include "motion/MotionHooks.h"
#include "motion/Mover.h"
#include "motion/WalkAnimator.h"
#include "scene/Camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A value of another type under the mover's name.
class FloatValue : public AnimatedValueInterface<float> {
public:
    explicit FloatValue(const char* name) { mName = Symbol(name); }
    void ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) override {}
};

// Counts the node's invalidations.
class CountingListener : public NodeListener {
public:
    void NodeInvalidated() override { ++mCalls; }
    int mCalls = 0;
};

const Quaternion kQuarterTurnY = AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707964f);

} // namespace

class MoverTest : public SkeletonTest {
protected:
    MoverTest() : mSavedAnimationHooks(GetAnimationHooks()) {
        RegisterMotionTypes();
        GetMetaClassDescription<Camera>();
    }
    ~MoverTest() override {
        // The movers go with the agents' nodes, before the values their mixers name.
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        SetAnimationHooks(mSavedAnimationHooks);
    }

    // An agent at the origin with its mover.
    Mover* MoverOf(const char* name, Scene* scene = nullptr) {
        Ptr<Agent> agent = Agent::CreateAgent(String(name), scene);
        Mover* mover = Mover::FromAgent(agent.Get(), true);
        mover->SetAgent(agent);
        return mover;
    }
    static Node* NodeOf(Mover* mover) { return mover->mpAgent->GetNode(); }

    FixedTransformValue* Value(const char* name, const Transform& value, float contribution = 1.0f) {
        auto made = std::make_unique<FixedTransformValue>(name, value);
        made->mRecord.mTransContribution = contribution;
        made->mRecord.mRotContribution = contribution;
        mValues.push_back(std::move(made));
        return static_cast<FixedTransformValue*>(mValues.back().get());
    }

    // The controller with the value, as the animation manager hands them over.
    Ptr<PlaybackController> Play(Mover* mover, AnimationValueInterfaceBase* value, int priority = 0) {
        Ptr<PlaybackController> controller = Controller();
        controller->SetPriority(priority);
        mover->AddController(controller);
        mover->AddAnimatedValue(controller, value, AnimatedValueTarget::eRouteMover);
        return controller;
    }

    AnimationHooks mSavedAnimationHooks;
    std::vector<std::unique_ptr<AnimationValueInterfaceBase>> mValues;
};

TEST_F(MoverTest, AbsoluteNodePlacesTheNodeByItsContribution) {
    struct Case {
        const char* name;
        float contribution;
        Vector3 position;
        Quaternion rotation;
    };
    const Case cases[] = {
        {"full", 1.0f, Vector3(2.0f, 4.0f, -6.0f), kQuarterTurnY},
        {"half", 0.5f, Vector3(1.5f, 2.0f, -3.0f), Slerp(Quaternion::Identity, kQuarterTurnY, 0.5f)},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover* mover = MoverOf(index++ == 0 ? "full" : "half");
        NodeOf(mover)->mLocalPosition = Vector3(1.0f, 0.0f, 0.0f);
        Play(mover, Value("absoluteNode", Transform(kQuarterTurnY, Vector3(2.0f, 4.0f, -6.0f)), c.contribution));
        mover->Update(0.1f);
        ExpectNear(NodeOf(mover)->mLocalPosition, c.position);
        ExpectSameRotation(NodeOf(mover)->mLocalRotation, c.rotation);
    }
}

TEST_F(MoverTest, RelativeNodeMovesAlongTheAgentsFacingByTheFrameTimeAndLeavesItsRotation) {
    Mover* mover = MoverOf("walker");
    Node* node = NodeOf(mover);
    node->mLocalRotation = kQuarterTurnY;
    node->mLocalPosition = Vector3(1.0f, 0.0f, 1.0f);
    // Two units a second forward, with a turn the mover does not apply.
    Play(mover,
         Value("relativeNode", Transform(AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.3f), Vector3(0.0f, 0.0f, 2.0f))));
    mover->Update(0.5f);
    ExpectNear(node->mLocalPosition, Vector3(1.0f, 0.0f, 1.0f) + Vector3(0.0f, 0.0f, 1.0f) * kQuarterTurnY);
    ExpectSameRotation(node->mLocalRotation, kQuarterTurnY);
}

TEST_F(MoverTest, APausedFrameAddsNoRelativeMotionWhileTheAbsolutePlacementStillApplies) {
    Mover* mover = MoverOf("paused");
    Play(mover, Value("relativeNode", Transform(Quaternion::Identity, Vector3(0.0f, 0.0f, 5.0f))));
    Mover* placed = MoverOf("placed");
    Play(placed, Value("relativeNode", Transform(Quaternion::Identity, Vector3(0.0f, 0.0f, 5.0f))));
    Play(placed, Value("absoluteNode", Transform(Quaternion::Identity, Vector3(3.0f, 0.0f, 0.0f)), 0.5f));
    Mover::UpdateAll(0.0f);
    ExpectNear(NodeOf(mover)->mLocalPosition, Vector3());
    ExpectNear(NodeOf(placed)->mLocalPosition, Vector3(1.5f, 0.0f, 0.0f));
}

TEST_F(MoverTest, ADisabledMoverLeavesTheNodeUntouched) {
    Mover* mover = MoverOf("disabled");
    Node* node = NodeOf(mover);
    node->mLocalPosition = Vector3(1.0f, 2.0f, 3.0f);
    Play(mover, Value("absoluteNode", Transform(kQuarterTurnY, Vector3(9.0f, 9.0f, 9.0f))));
    Play(mover, Value("relativeNode", Transform(Quaternion::Identity, Vector3(0.0f, 0.0f, 5.0f))));
    node->GetGlobalTransform();
    mover->SetEnabled(false);
    EXPECT_EQ(mover->mFlags & Mover::eDisabled, Mover::eDisabled);
    mover->Update(0.5f);
    ExpectNear(node->mLocalPosition, Vector3(1.0f, 2.0f, 3.0f));
    ExpectSameRotation(node->mLocalRotation, Quaternion::Identity);
    EXPECT_TRUE(node->IsGlobalValid());

    mover->SetEnabled(true);
    mover->Update(0.5f);
    // The full absolute placement wins over the relative step taken before it.
    ExpectNear(node->mLocalPosition, Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_FALSE(node->IsGlobalValid());
}

TEST_F(MoverTest, StopMotionScenesPlaceOnlyAgentsWithACameraOrAWalkAnimation) {
    struct Case {
        const char* name;
        bool stopMotion;
        bool camera;
        bool walkAnimation;
        bool placed;
    };
    const Case cases[] = {
        {"no stop motion", false, false, false, true},
        {"stop motion", true, false, false, false},
        {"stop motion, camera", true, true, false, true},
        {"stop motion, walk animation", true, false, true, true},
    };
    Animation walkCycle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = MakeScene();
        if (c.stopMotion)
            scene->GetSceneFlags() |= Scene::kFlagStopMotion;
        Ptr<Agent> agent = Agent::CreateAgent(String(c.name), scene);
        Node* node = agent->GetNode();
        if (c.camera) {
            ASSERT_NE(node->GetObjData<Camera>(Symbol(), true), nullptr);
        }
        if (c.walkAnimation)
            node->GetObjData<WalkAnimator>(Symbol(), true)->mpForwardAnimation = &walkCycle;
        Mover* mover = Mover::FromAgent(agent.Get(), true);
        mover->SetAgent(agent);
        EXPECT_EQ((mover->mFlags & Mover::eCameraAttached) != 0, c.camera);
        EXPECT_EQ((mover->mFlags & Mover::eWalkAnimated) != 0, c.walkAnimation);
        Play(mover, Value("absoluteNode", Transform(Quaternion::Identity, Vector3(4.0f, 0.0f, 0.0f))));
        mover->Update(0.1f);
        ExpectNear(node->mLocalPosition, c.placed ? Vector3(4.0f, 0.0f, 0.0f) : Vector3());
        if (c.walkAnimation)
            node->GetObjData<WalkAnimator>(Symbol(), false)->mpForwardAnimation = nullptr;
    }
}

TEST_F(MoverTest, OnlyTransformValuesUnderTheTwoNamesReachTheMixers) {
    Mover* mover = MoverOf("picky");
    FloatValue notTransform("absoluteNode");
    Play(mover, &notTransform);
    Play(mover, Value("rootNode", Transform(Quaternion::Identity, Vector3(1.0f, 0.0f, 0.0f))));
    EXPECT_EQ(mover->mpAbsoluteMixer, nullptr);
    EXPECT_EQ(mover->mpRelativeMixer, nullptr);
    mover->Update(1.0f);
    ExpectNear(NodeOf(mover)->mLocalPosition, Vector3());

    Play(mover, Value("relativeNode", Transform()));
    ASSERT_NE(mover->mpRelativeMixer, nullptr);
    EXPECT_NE(mover->mpRelativeMixer->mFlags & AnimationValueInterfaceBase::kMixerSkipPaused, 0u);
    EXPECT_EQ(mover->mpAbsoluteMixer, nullptr);
}

TEST_F(MoverTest, AKilledControllerLeavesTheMixersAtOnceAndTheLowerPriorityTakesOver) {
    Mover* mover = MoverOf("two");
    Ptr<PlaybackController> low =
        Play(mover, Value("absoluteNode", Transform(Quaternion::Identity, Vector3(1.0f, 0.0f, 0.0f))), 1);
    Ptr<PlaybackController> high =
        Play(mover, Value("absoluteNode", Transform(Quaternion::Identity, Vector3(5.0f, 0.0f, 0.0f))), 10);
    // Watched once however often it is handed over.
    mover->AddController(high);
    EXPECT_EQ(high->mKillCallbacks.GetCount(), 1);
    EXPECT_EQ(mover->mControllers.size(), 2u);

    mover->Update(0.1f);
    ExpectNear(NodeOf(mover)->mLocalPosition, Vector3(5.0f, 0.0f, 0.0f));

    high->Kill();
    EXPECT_EQ(high->mKillCallbacks.GetCount(), 0);
    EXPECT_EQ(mover->mControllers.size(), 1u);
    mover->Update(0.1f);
    ExpectNear(NodeOf(mover)->mLocalPosition, Vector3(1.0f, 0.0f, 0.0f));
}

TEST_F(MoverTest, AMovedNodeIsInvalidatedWithItsChildren) {
    Mover* mover = MoverOf("parent");
    Node* node = NodeOf(mover);
    Ptr<Node> child = Node::Create();
    ASSERT_TRUE(child->AttachTo(node, false));
    CountingListener listener;
    node->AddListener(&listener);
    Play(mover, Value("absoluteNode", Transform(Quaternion::Identity, Vector3(0.0f, 1.0f, 0.0f))));
    child->GetGlobalTransform();
    mover->Update(0.1f);
    EXPECT_EQ(listener.mCalls, 1);
    EXPECT_FALSE(child->IsGlobalValid());
    ExpectNear(child->GetGlobalTransform().mTrans, Vector3(0.0f, 1.0f, 0.0f));
    node->RemoveListener(&listener);
    child->Detach(false);
}

// Every agent may carry a mover: one that has never been given a value must not invalidate the
// agent's subtree and call its listeners each frame.
TEST_F(MoverTest, AMoverWithNothingToPlayLeavesTheNodeItsChildrenAndListenersAlone) {
    Mover* mover = MoverOf("idle");
    Node* node = NodeOf(mover);
    node->mLocalPosition = Vector3(1.0f, 2.0f, 3.0f);
    Ptr<Node> child = Node::Create();
    ASSERT_TRUE(child->AttachTo(node, false));
    CountingListener listener;
    node->AddListener(&listener);
    child->GetGlobalTransform();
    Mover::UpdateAll(0.1f);
    EXPECT_EQ(listener.mCalls, 0);
    EXPECT_TRUE(node->IsGlobalValid());
    EXPECT_TRUE(child->IsGlobalValid());
    ExpectNear(node->mLocalPosition, Vector3(1.0f, 2.0f, 3.0f));

    // Given a value, the same mover moves the node on the next frame.
    Play(mover, Value("absoluteNode", Transform(Quaternion::Identity, Vector3(0.0f, 4.0f, 0.0f))));
    Mover::UpdateAll(0.1f);
    EXPECT_EQ(listener.mCalls, 1);
    EXPECT_FALSE(child->IsGlobalValid());
    ExpectNear(node->mLocalPosition, Vector3(0.0f, 4.0f, 0.0f));
    node->RemoveListener(&listener);
    child->Detach(false);
}

// Movers are updated in the order they were made, whenever each got its first mixer; one
// deleted since is not reached.
TEST_F(MoverTest, TheFrameMovesMoversInCreationOrderWhateverTheOrderTheyGotTheirMixers) {
    // Notes which node was invalidated, in order.
    class OrderListener : public NodeListener {
    public:
        OrderListener(std::string* order, char name) : mpOrder(order), mName(name) {}
        void NodeInvalidated() override { *mpOrder += mName; }
        std::string* mpOrder;
        char mName;
    };
    std::string order;
    std::vector<std::unique_ptr<OrderListener>> listeners;
    std::vector<Mover*> movers;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        movers.push_back(MoverOf(name));
        listeners.push_back(std::make_unique<OrderListener>(&order, name[0]));
        NodeOf(movers.back())->AddListener(listeners.back().get());
    }
    const Transform place(Quaternion::Identity, Vector3(0.0f, 1.0f, 0.0f));
    // D first, then B, A (relative motion only) and E; C never gets one.
    Play(movers[3], Value("absoluteNode", place));
    Play(movers[1], Value("absoluteNode", place));
    Play(movers[0], Value("relativeNode", Transform(Quaternion::Identity, Vector3(0.0f, 0.0f, 1.0f))));
    Play(movers[0], Value("absoluteNode", place));
    Play(movers[4], Value("relativeNode", place));
    // A node tells its listeners when it goes stale: each is made valid before a frame.
    for (Mover* mover : movers)
        NodeOf(mover)->GetGlobalTransform();
    Mover::UpdateAll(0.1f);
    EXPECT_EQ(order, "ABDE");

    order.clear();
    NodeOf(movers[1])->RemoveListener(listeners[1].get());
    Ptr<Agent> gone = movers[1]->mpAgent;
    Agent::DeleteAgent(gone);
    for (std::size_t i : {0, 2, 3, 4})
        NodeOf(movers[i])->GetGlobalTransform();
    Mover::UpdateAll(0.1f);
    EXPECT_EQ(order, "ADE");
    for (std::size_t i : {0, 2, 3, 4})
        NodeOf(movers[i])->RemoveListener(listeners[i].get());
}

TEST_F(MoverTest, AnAppliedAnimationReachesTheAgentsMoverWhichGoesWithTheAgent) {
    InstallMotionHooks();
    Ptr<Agent> agent = Agent::CreateAgent(String("applied"), nullptr);
    AnimationManager* manager = AnimationManager::FromAgent(agent.Get(), true);
    auto* animation = static_cast<Animation*>(MetaClassDescription_Typed<Animation>::New());
    auto* value = Animation::NewValue<FixedTransformValue>("absoluteNode",
                                                           Transform(Quaternion::Identity, Vector3(0.0f, 0.0f, 7.0f)));
    value->mFlags = static_cast<std::uint32_t>(Animation::kMoverTargetKind)
                    << AnimationValueInterfaceBase::kTargetKindShift;
    animation->AddValue(value);
    Handle<Animation> handle = mCache.AddCachedObject<Animation>(String("walk.anm"), animation);
    Ptr<PlaybackController> controller = Controller();
    const int moversBefore = Mover::AllMovers().GetCount();
    manager->ApplyAnimation(controller, Ptr<Animation>(handle.GetObject()), AnimationManager::kTargetMover, 0, 0);

    Mover* mover = Mover::FromAgent(agent.Get(), false);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->mpAgent.Get(), agent.Get());
    EXPECT_EQ(Mover::AllMovers().GetCount(), moversBefore + 1);
    Mover::UpdateAll(0.1f);
    ExpectNear(agent->GetNode()->mLocalPosition, Vector3(0.0f, 0.0f, 7.0f));

    controller->Kill();
    Agent::DeleteAgent(agent);
    EXPECT_EQ(Mover::AllMovers().GetCount(), moversBefore);
}
