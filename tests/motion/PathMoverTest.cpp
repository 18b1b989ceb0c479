// The path mover and the path-to module: walks over walk boxes under a looping controller, the
// speed from the walk cycle's root motion, the facing, the end of a walk and its completion
// callbacks, the path-to keys (pathing switch, maximum length, the distance travelled).
#include "WalkAnimatorSupport.h"

#include "animation/AnimationHooks.h"
#include "motion/Mover.h"
#include "motion/Path.h"
#include "motion/PathMover.h"
#include "motion/PathTo.h"
#include "motion/WalkBoxes.h"

#include "testsupport/ObjectStreams.h"
#include "testsupport/WalkBoxShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kWalkStep = 0.125f;
const Symbol kWalkBoxesKey("Walk Animator - Walk Boxes");

void ExpectWalkNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

int WalkSegmentCount(const Path& path) {
    int count = 0;
    for (const PathBase* piece = path.GetPieces().GetHead(); piece != nullptr;
         piece = LinkedList<PathBase, 0>::Next(piece))
        ++count;
    return count;
}

class PathMoverTest : public WalkAnimatorTest {
protected:
    PathMoverTest() : mSavedAnimationHooks(GetAnimationHooks()) {
        AnimationHooks hooks = GetAnimationHooks();
        hooks.mpGetMover = &Mover::ForAnimation;
        SetAnimationHooks(hooks);
        GameEngineCore::GetFrameTimer().SetFixedStep(kWalkStep);
        NextFrame();
    }
    ~PathMoverTest() override {
        // The movers go with their agents' nodes (the walk ends), before the cached walk boxes.
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        SetAnimationHooks(mSavedAnimationHooks);
    }

    // Walk boxes as a file holds them, cached under the name.
    Handle<WalkBoxes> CacheBoxes(const char* name, WalkBoxes written) {
        ObjectStreams streams;
        const ObjectStreams::Written file = streams.Write(written);
        auto* boxes = static_cast<WalkBoxes*>(MetaClassDescription_Typed<WalkBoxes>::New());
        EXPECT_EQ(streams.ReadBack(*boxes, file, name).mResult, eMetaOp_Succeed);
        return mCache.AddCachedObject<WalkBoxes>(String(name), boxes);
    }
    // A row of unit cells along +x.
    const Handle<WalkBoxes>& Corridor() {
        if (mCorridor.IsEmpty())
            mCorridor = CacheBoxes("corridor.wbox", WalkBoxShapes::Grid(8, 1, 1.0f));
        return mCorridor;
    }

    const Handle<PropertySet>& PathToModule() {
        if (mPathToModule.IsEmpty()) {
            mPathToModule = MakeSet(PathTo::kModuleFileName);
            PathTo::SetModuleDefaults(Of(mPathToModule));
        }
        return mPathToModule;
    }

    struct Options {
        bool walkAnimator = false;
        bool pathTo = true;
        bool ownWalkBoxes = true;
        Scene* scene = nullptr;
        std::function<void(PropertySet&)> keys;
    };
    // An agent standing at the point, with the corridor as its walk boxes, the path-to module and
    // (when asked) a walk animator whose walk cycle moves 2 units a second.
    Ptr<Agent> Traveller(const char* name, const Vector3& at, const Options& options) {
        const auto keys = [&](PropertySet& set) {
            if (options.pathTo)
                set.AddParent(PathToModule(), false);
            if (options.ownWalkBoxes)
                set.SetKeyValue<Handle<WalkBoxes>>(kWalkBoxesKey, Corridor(), true);
            if (options.keys)
                options.keys(set);
        };
        Ptr<Agent> agent;
        if (options.walkAnimator) {
            if (mWalk.IsEmpty())
                mWalk = CacheAnimation("walk.anm", 2.0f, 2.0f);
            agent = Walker(
                name,
                [&](PropertySet& set) {
                    set.SetKeyValue<AnimOrChore>(kWalkForwardKey, Anim(mWalk), true);
                    keys(set);
                },
                options.scene);
        } else {
            agent = Agent::CreateAgent(String(name), options.scene);
            Handle<PropertySet> props = MakeSet(std::string(name) + ".prop");
            keys(Of(props));
            agent->SetRuntimeProperties(props);
        }
        PathTo::AttachToAgent(agent, PathToModule());
        Node* node = agent->GetNode();
        node->mLocalPosition = at;
        node->Invalidate();
        return agent;
    }
    Ptr<Agent> Traveller(const char* name, const Vector3& at) { return Traveller(name, at, Options()); }

    static PathMover* MoverOf(const Ptr<Agent>& agent) { return PathMover::FromAgent(agent.Get(), true); }

    // One frame of the mover.
    static void Frame(PathMover* mover) {
        NextFrame();
        mover->PeriodicCall();
    }

    static float DistanceTraveled(const Ptr<Agent>& agent) {
        float value = -1.0f;
        agent->GetRuntimeProperties()->GetKeyValue<float>(Symbol(PathTo::kKeyDistanceTraveled), value, true);
        return value;
    }

    // Counted by callbacks on controllers that may outlive a test's body.
    int mCompletions = 0;
    int mKills = 0;
    AnimationHooks mSavedAnimationHooks;
    Handle<WalkBoxes> mCorridor;
    Handle<PropertySet> mPathToModule;
    Handle<Animation> mWalk;
};

} // namespace

TEST_F(PathMoverTest, PathToRecordFollowsTheAgentsKeysAndOnlyAgentsWithTheModuleGetOne) {
    Ptr<Agent> agent = Traveller("keys", Vector3());
    PathTo* record = PathTo::FromAgent(agent.Get());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->mEnablePathing);
    EXPECT_EQ(record->mMaxPathLength, 1000.0f);
    EXPECT_EQ(record->mRadius, 0.5f);
    EXPECT_EQ(record->mDistanceTraveled, 0.0f);
    ExpectWalkNear(record->mUseDir, Vector3(0.0f, 0.0f, 1.0f));

    PropertySet& props = *agent->GetRuntimeProperties();
    props.SetKeyValue<bool>(Symbol(PathTo::kKeyEnablePathing), false, true);
    props.SetKeyValue<float>(Symbol(PathTo::kKeyMaxPathLength), 2.5f, true);
    props.SetKeyValue<float>(Symbol(PathTo::kKeyWalkRadius), 0.25f, true);
    props.SetKeyValue<Vector3>(Symbol(PathTo::kKeyUseDirection), Vector3(1.0f, 0.0f, 0.0f), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(record->mEnablePathing);
    EXPECT_EQ(record->mMaxPathLength, 2.5f);
    EXPECT_EQ(record->mRadius, 0.25f);
    ExpectWalkNear(record->mUseDir, Vector3(1.0f, 0.0f, 0.0f));

    Options without;
    without.pathTo = false;
    EXPECT_EQ(PathTo::FromAgent(Traveller("plain", Vector3(), without).Get()), nullptr);
}

TEST_F(PathMoverTest, ATargetInTheAgentsTriangleIsOneSegmentWhoseEndFiresTheCompletionCallbacks) {
    Ptr<Agent> agent = Traveller("walker", Vector3(0.1f, 0.0f, 0.1f));
    PathMover* mover = MoverOf(agent);
    Ptr<PlaybackController> controller = mover->PathToPos(Vector3(0.5f, 0.0f, 0.2f));
    ASSERT_TRUE(controller);
    ASSERT_NE(mover->GetPath(), nullptr);
    EXPECT_EQ(WalkSegmentCount(*mover->GetPath()), 1);
    const float length = mover->GetPath()->GetLength();
    EXPECT_NEAR(length, std::sqrt(0.17f), 1e-5f);
    EXPECT_EQ(controller->GetName(), Symbol("walker - Path mover controller"));
    EXPECT_EQ(controller->GetPriority(), WalkAnimator::GetPriority(0));
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kLooping));
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kNoLeakCheck));
    EXPECT_TRUE(mover->IsPathing());
    ExpectWalkNear(mover->GetNodeValue()->mValue.mTrans, Vector3(0.1f, 0.0f, 0.1f));

    controller->mCompletionCallbacks.Add(new CallbackProbe([this] { ++mCompletions; }));
    // Without a walk animator: 1 unit a second.
    int frames = 0;
    while (mover->GetPath() != nullptr && frames < 100) {
        const float before = mover->mDistanceAlongPath;
        Frame(mover);
        ++frames;
        if (mover->GetPath() != nullptr) {
            EXPECT_EQ(mCompletions, 0);
            EXPECT_NEAR(mover->mDistanceAlongPath - before, std::min(kWalkStep, length - before), 1e-6f);
        }
    }
    // 0.412 units at 0.125 a frame: the fourth frame reaches the end, the fifth ends the walk.
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(mCompletions, 1);
    EXPECT_FALSE(mover->IsPathing());
    EXPECT_FALSE(mover->GetController());
    ExpectWalkNear(mover->GetNodeValue()->mValue.mTrans, Vector3(0.5f, 0.0f, 0.2f));
    // The walked distance, not the last frame's overshoot past the end.
    EXPECT_NEAR(DistanceTraveled(agent), length, 1e-5f);
}

TEST_F(PathMoverTest, TheSceneWalkBoxesServeWhenTheAgentHasNoneAndNoWalkBoxesGiveNoWalkSilently) {
    Scene* scene = MakeScene();
    Options sceneBoxes;
    sceneBoxes.ownWalkBoxes = false;
    sceneBoxes.scene = scene;
    Ptr<Agent> agent = Traveller("scened", Vector3(0.5f, 0.0f, 0.5f), sceneBoxes);
    PathMover* mover = MoverOf(agent);
    mConsole.Clear();
    EXPECT_FALSE(mover->PathToPos(Vector3(3.5f, 0.0f, 0.5f)));
    EXPECT_TRUE(mConsole.Lines().empty());

    scene->SetWalkBoxes(Corridor());
    Ptr<PlaybackController> controller = mover->PathToPos(Vector3(3.5f, 0.0f, 0.5f));
    ASSERT_TRUE(controller);
    EXPECT_NEAR(mover->GetPath()->GetLength(), 3.0f, 1e-4f);
}

TEST_F(PathMoverTest, RefusedWalksReturnNoControllerAndOnlyAFailedSearchSaysSo) {
    struct Case {
        const char* name;
        bool enablePathing;
        Vector3 target;
        bool message;
    };
    const Case cases[] = {
        {"pathing disabled", false, Vector3(3.5f, 0.0f, 0.5f), false},
        {"a path of length 0", true, Vector3(0.5f, 0.0f, 0.5f), true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.keys = [&](PropertySet& set) {
            set.SetKeyValue<bool>(Symbol(PathTo::kKeyEnablePathing), c.enablePathing, true);
        };
        Ptr<Agent> agent = Traveller(("refused" + std::to_string(index++)).c_str(), Vector3(0.5f, 0.0f, 0.5f), options);
        PathMover* mover = MoverOf(agent);
        mConsole.Clear();
        EXPECT_FALSE(mover->PathToPos(c.target));
        EXPECT_EQ(mover->GetPath(), nullptr);
        if (c.message)
            EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{ConsoleLevel::kDetail, "",
                                                                   "PathMover::PathToPosFailed to find path..."}}));
        else
            EXPECT_TRUE(mConsole.Lines().empty());
    }
}

TEST_F(PathMoverTest, MaxPathLengthEndsTheWalkThereAndDroppingThePathAddsToDistanceTraveled) {
    Options options;
    options.keys = [](PropertySet& set) {
        set.SetKeyValue<float>(Symbol(PathTo::kKeyMaxPathLength), 3.0f, true);
        set.SetKeyValue<float>(Symbol(PathTo::kKeyDistanceTraveled), 1.5f, true);
    };
    Ptr<Agent> agent = Traveller("limited", Vector3(0.5f, 0.0f, 0.5f), options);
    PathMover* mover = MoverOf(agent);
    Ptr<PlaybackController> controller = mover->PathToPos(Vector3(6.5f, 0.0f, 0.5f));
    ASSERT_TRUE(controller);
    EXPECT_NEAR(mover->GetPath()->GetLength(), 6.0f, 1e-4f);
    EXPECT_EQ(mover->mMaxDistanceToTravel, 3.0f);
    controller->mCompletionCallbacks.Add(new CallbackProbe([this] { ++mCompletions; }));
    for (int i = 0; i < 100 && mover->GetPath() != nullptr; ++i) {
        Frame(mover);
        EXPECT_LE(mover->mDistanceAlongPath, 3.0f);
    }
    EXPECT_EQ(mCompletions, 1);
    EXPECT_EQ(mover->mDistanceAlongPath, 3.0f);
    ExpectWalkNear(mover->GetNodeValue()->mValue.mTrans, Vector3(3.5f, 0.0f, 0.5f));
    EXPECT_NEAR(DistanceTraveled(agent), 4.5f, 1e-5f);
    PropertySet::UpdateModifiedSets();
    EXPECT_NEAR(PathTo::FromAgent(agent.Get())->mDistanceTraveled, 4.5f, 1e-5f);
}

TEST_F(PathMoverTest, WithoutPathToTheWalkHasNoLimitAndWritesNoDistanceTraveled) {
    Options options;
    options.pathTo = false;
    Ptr<Agent> agent = Traveller("free", Vector3(0.5f, 0.0f, 0.5f), options);
    PathMover* mover = MoverOf(agent);
    ASSERT_TRUE(mover->PathToPos(Vector3(2.5f, 0.0f, 0.5f)));
    EXPECT_EQ(mover->mMaxDistanceToTravel, PathMover::kDefaultMaxDistance);
    for (int i = 0; i < 100 && mover->GetPath() != nullptr; ++i)
        Frame(mover);
    EXPECT_EQ(mover->GetPath(), nullptr);
    float value = 0.0f;
    EXPECT_FALSE(agent->GetRuntimeProperties()->GetKeyValue<float>(Symbol(PathTo::kKeyDistanceTraveled), value, true));
}

TEST_F(PathMoverTest, TheSpeedIsTheWalkCyclesRootMotionTimesTheScaleAndNeverWalksBackPastTheStart) {
    struct Case {
        const char* name;
        bool walkAnimator;
        float scale;
        float perFrame; // distance after one frame
    };
    const Case cases[] = {
        {"no walk animator", false, 1.0f, 1.0f * kWalkStep},
        {"walk cycle at 2", true, 1.0f, 2.0f * kWalkStep},
        {"walk cycle at 2, scale 2", true, 2.0f, 4.0f * kWalkStep},
        {"negative scale", false, -1.0f, 0.0f},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.walkAnimator = c.walkAnimator;
        Ptr<Agent> agent = Traveller(("speed" + std::to_string(index++)).c_str(), Vector3(0.5f, 0.0f, 0.5f), options);
        PathMover* mover = MoverOf(agent);
        ASSERT_TRUE(mover->PathToPos(Vector3(7.5f, 0.0f, 0.5f)));
        mover->mScale = c.scale;
        PlaybackController* forward =
            c.walkAnimator ? WalkAnimator::FromAgent(agent.Get())->mpForwardController.Get() : nullptr;
        const bool wasActive = forward != nullptr && forward->IsActive();
        const float contribution = forward != nullptr ? forward->GetContribution() : 0.0f;
        Frame(mover);
        EXPECT_NEAR(mover->mDistanceAlongPath, c.perFrame, 1e-5f);
        Frame(mover);
        EXPECT_NEAR(mover->mDistanceAlongPath, 2.0f * c.perFrame, 1e-5f);
        if (c.walkAnimator) {
            EXPECT_NEAR(mover->mSpeed, 2.0f, 1e-5f);
            // The walk animator's forward layer is left as it was.
            ASSERT_NE(forward, nullptr);
            EXPECT_EQ(forward->IsActive(), wasActive);
            EXPECT_EQ(forward->GetContribution(), contribution);
        }
    }
}

TEST_F(PathMoverTest, TheFacingTurnsTowardsThePathButNeverTilts) {
    // A ramp: the far edge is one unit higher.
    WalkBoxes ramp;
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(0, 1, 4), Vector3(4, 0, 0), Vector3(4, 1, 4)})
        ramp.mVerts.AddNewElement()->mPos = p;
    WalkBoxes::Quad* quad = ramp.mQuads.AddNewElement();
    for (int i = 0; i < 4; ++i)
        quad->mVerts[i] = i;
    const Handle<WalkBoxes> boxes = CacheBoxes("ramp.wbox", ramp);
    Options options;
    options.keys = [&](PropertySet& set) { set.SetKeyValue<Handle<WalkBoxes>>(kWalkBoxesKey, boxes, true); };
    Ptr<Agent> agent = Traveller("climber", Vector3(1.0f, 0.0f, 0.5f), options);
    PathMover* mover = MoverOf(agent);
    ASSERT_TRUE(mover->PathToPos(Vector3(1.0f, 0.75f, 3.0f)));
    Frame(mover);
    const Vector3 forward = Vector3(0.0f, 0.0f, 1.0f) * mover->GetTargetRotation();
    EXPECT_NEAR(forward.y, 0.0f, 1e-6f);
    ExpectWalkNear(forward, Vector3(0.0f, 0.0f, 1.0f));
    // One frame turns by frame step x 12.5, capped at the whole turn.
    const Quaternion written = mover->GetNodeValue()->mValue.mRot;
    const Vector3 facing = Vector3(0.0f, 0.0f, 1.0f) * written;
    EXPECT_NEAR(facing.y, 0.0f, 1e-6f);
}

TEST_F(PathMoverTest, ANewWalkEndsTheOldControllerAndAdvancesTheNewPathAtOnce) {
    Ptr<Agent> agent = Traveller("restless", Vector3(0.5f, 0.0f, 0.5f));
    PathMover* mover = MoverOf(agent);
    Ptr<PlaybackController> first = mover->PathToPos(Vector3(5.5f, 0.0f, 0.5f));
    ASSERT_TRUE(first);
    first->mCompletionCallbacks.Add(new CallbackProbe([this] { ++mCompletions; }));
    first->mKillCallbacks.Add(new CallbackProbe([this] { ++mKills; }));
    Frame(mover);
    Ptr<PlaybackController> second = mover->PathToPos(Vector3(0.5f, 0.0f, 0.5f) + Vector3(2.0f, 0.0f, 0.0f));
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(mCompletions, 1);
    EXPECT_EQ(mKills, 1);
    EXPECT_EQ(mover->GetController().Get(), second.Get());
    EXPECT_NEAR(mover->mDistanceAlongPath, kWalkStep, 1e-6f);
}

TEST_F(PathMoverTest, TheWalkReachesTheNodeThroughTheMover) {
    Ptr<Agent> agent = Traveller("placed", Vector3(0.5f, 0.0f, 0.5f));
    PathMover* mover = MoverOf(agent);
    ASSERT_TRUE(mover->PathToPos(Vector3(4.5f, 0.0f, 0.5f)));
    for (int i = 0; i < 8; ++i)
        Frame(mover);
    Mover* placer = Mover::FromAgent(agent.Get(), false);
    ASSERT_NE(placer, nullptr);
    placer->Update(kWalkStep);
    ExpectWalkNear(agent->GetNode()->mLocalPosition, Vector3(1.5f, 0.0f, 0.5f));
}

TEST_F(PathMoverTest, ACopyHoldsNoPathOrControllerSoItEndsNothingOfTheOriginal) {
    Ptr<Agent> agent = Traveller("copied", Vector3(0.5f, 0.0f, 0.5f));
    PathMover* mover = MoverOf(agent);
    Ptr<PlaybackController> controller = mover->PathToPos(Vector3(4.5f, 0.0f, 0.5f));
    ASSERT_TRUE(controller);
    controller->mCompletionCallbacks.Add(new CallbackProbe([this] { ++mCompletions; }));
    {
        PathMover copy(*mover);
        EXPECT_EQ(copy.GetPath(), nullptr);
        EXPECT_FALSE(copy.GetController());
        ASSERT_NE(copy.GetNodeValue(), nullptr);
        EXPECT_NE(copy.GetNodeValue(), mover->GetNodeValue());
    }
    EXPECT_EQ(mCompletions, 0);
    EXPECT_NE(mover->GetPath(), nullptr);
    EXPECT_TRUE(mover->IsPathing());
}

TEST_F(PathMoverTest, DeletingAWalkingAgentWakesTheWaiters) {
    Options options;
    options.walkAnimator = true;
    Ptr<Agent> agent = Traveller("vanishing", Vector3(0.5f, 0.0f, 0.5f), options);
    PathMover* mover = MoverOf(agent);
    Ptr<PlaybackController> controller = mover->PathToPos(Vector3(5.5f, 0.0f, 0.5f));
    ASSERT_TRUE(controller);
    controller->mCompletionCallbacks.Add(new CallbackProbe([this] { ++mCompletions; }));
    Frame(mover);
    Frame(mover);
    Agent::DeleteAgent(agent);
    EXPECT_EQ(mCompletions, 1);
}
