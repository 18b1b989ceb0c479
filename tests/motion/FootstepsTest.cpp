// Footsteps: feet touching down by the two-height rule, the walk animator's gate, and the sounds
// played in turn.
#include "WalkAnimatorSupport.h"

#include "motion/Footsteps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stand-in sounds: cached property sets play the part of sound resources here.
using SoundList = DCArray<Handle<PropertySet>>;

struct SoundLog {
    std::vector<std::string> played;
    std::vector<std::string> opened;
    std::vector<PlaybackController*> controllers;
};
SoundLog* sLog = nullptr;

const FootStepSoundHooks kTestSoundHooks = {
    []() { return GetMetaClassDescription<SoundList>(); },
    [](const void* value, std::vector<HandleBase>& out) {
        const auto& sounds = *static_cast<const SoundList*>(value);
        for (int i = 0; i < sounds.GetSize(); ++i)
            out.push_back(sounds[i]);
    },
    [](const HandleBase&) { return 0.75f; },
    [](const HandleBase& sound) { sLog->opened.push_back(sound.GetObjectName().c_str()); },
    [](const HandleBase&) {},
    [](PlaybackController* controller, const HandleBase& sound) {
        sLog->played.push_back(sound.GetObjectName().c_str());
        sLog->controllers.push_back(controller);
        return true;
    },
};

class FootstepsTest : public WalkAnimatorTest {
protected:
    FootstepsTest() : mSavedHooks(GetFootStepSoundHooks()) {
        sLog = &mLog;
        SetFootStepSoundHooks(kTestSoundHooks);
        GameEngineCore::GetFrameTimer().SetFixedStep(0.05f);
        NextFrame();
        GetMetaClassDescription<SoundList>();
    }
    ~FootstepsTest() override {
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        mFeet.clear();
        SetFootStepSoundHooks(mSavedHooks);
        GameEngineCore::SetTimeScale(1.0f);
        sLog = nullptr;
    }

    const Handle<PropertySet>& StepModule() {
        if (mStepModule.IsEmpty())
            mStepModule = MakeSet(FootSteps::kModuleFileName);
        return mStepModule;
    }
    SoundList Sounds(std::vector<const char*> names) {
        SoundList list;
        for (const char* name : names) {
            Handle<PropertySet> sound;
            if (std::string(name).find("missing") == std::string::npos)
                sound = MakeSet(name);
            else
                sound.SetObject(String(name));
            list.AppendElement(sound);
        }
        return list;
    }

    // An agent with two feet ("footL", "footR") at height 0.2 and its footsteps.
    FootSteps* Stepper(const char* name, const SoundList& sounds,
                       const std::function<void(PropertySet&)>& keys = nullptr) {
        Ptr<Agent> agent = Agent::CreateAgent(String(name), nullptr);
        for (const char* foot : {"footL", "footR"}) {
            Ptr<Node> node = Node::Create();
            node->mName = Symbol(foot);
            node->SetAgent(agent.Get());
            node->mLocalPosition = Vector3(0.0f, 0.2f, 0.0f);
            node->AttachTo(agent->GetNode(), false);
            mFeet.push_back(node);
        }
        Handle<PropertySet> props = MakeSet(std::string(name) + ".prop");
        Of(props).AddParent(StepModule(), false);
        DCArray<String> feet;
        feet.AppendElement(String("footL"));
        feet.AppendElement(String("footR"));
        feet.AppendElement(String("no such foot"));
        Of(props).SetKeyValue<DCArray<String>>(Symbol("Footsteps - Foot Nodes"), feet, true);
        Of(props).SetKeyValue<SoundList>(Symbol("Footsteps - Sound files"), sounds, true);
        if (keys)
            keys(Of(props));
        agent->SetRuntimeProperties(props);
        FootSteps::AttachToAgent(agent, StepModule());
        return agent->GetNode()->GetObjData<FootSteps>(Symbol(), false);
    }
    static void SetFoot(FootSteps* steps, int foot, float height) {
        Node* node = steps->mMonitors[foot].mpNode.Get();
        node->mLocalPosition = Vector3(0.0f, height, 0.0f);
        node->Invalidate();
    }

    // Parents hold no count on their children.
    std::vector<Ptr<Node>> mFeet;
    SoundLog mLog;
    FootStepSoundHooks mSavedHooks;
    Handle<PropertySet> mStepModule;
};

} // namespace

TEST_F(FootstepsTest, AFootStepsOnlyAfterRisingAboveTheLiftHeight) {
    struct Case {
        const char* name;
        std::vector<float> heights;
        int steps;
    };
    const Case cases[] = {
        {"sinking below the touch height", {0.2f, 0.03f}, 1},
        {"staying down", {0.2f, 0.03f, 0.06f, 0.03f}, 1},
        {"lifting again", {0.2f, 0.03f, 0.08f, 0.03f}, 2},
        {"between the heights", {0.06f, 0.07f, 0.06f, 0.07f}, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLog = SoundLog();
        FootSteps* steps = Stepper(("walker" + std::to_string(index++)).c_str(), Sounds({"step.wav"}));
        ASSERT_NE(steps, nullptr);
        ASSERT_EQ(steps->mMonitors.size(), 2u) << "a foot name without a node is skipped";
        for (float height : c.heights) {
            SetFoot(steps, 0, height);
            steps->PeriodicCall();
        }
        EXPECT_EQ(static_cast<int>(mLog.played.size()), c.steps);
    }
}

TEST_F(FootstepsTest, TwoFeetTouchingDownInOneFramePlayOneSound) {
    FootSteps* steps = Stepper("both", Sounds({"step.wav"}));
    SetFoot(steps, 0, 0.01f);
    SetFoot(steps, 1, 0.01f);
    steps->PeriodicCall();
    EXPECT_EQ(mLog.played.size(), 1u);
    EXPECT_TRUE(steps->mMonitors[0].mbFootDown && steps->mMonitors[1].mbFootDown);
}

TEST_F(FootstepsTest, TheWalkCycleGatesStepsWhenTheModuleUsesTheWalkAnimator) {
    struct Case {
        const char* name;
        bool useWalkAnimator;
        bool walkAnimator;
        float contribution;
        bool step;
    };
    const Case cases[] = {
        {"fading in", true, true, 0.85f, false},
        {"walking", true, true, 0.9f, true},
        {"told not to use it", false, true, 0.0f, true},
        {"without a walk animator", true, false, 0.0f, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLog = SoundLog();
        FootSteps* steps =
            Stepper(("gated" + std::to_string(index++)).c_str(), Sounds({"step.wav"}), [&](PropertySet& set) {
                set.SetKeyValue<bool>(Symbol("Footsteps - Use Walk Animator"), c.useWalkAnimator, true);
            });
        Ptr<PlaybackController> forward(new PlaybackController());
        if (c.walkAnimator) {
            auto* walker = steps->mpAgent->GetNode()->GetObjData<WalkAnimator>(Symbol(), true);
            walker->mpForwardController = forward;
            forward->SetContribution(c.contribution);
        }
        SetFoot(steps, 0, 0.01f);
        steps->PeriodicCall();
        EXPECT_EQ(!mLog.played.empty(), c.step);
        EXPECT_EQ(steps->mMonitors[0].mbFootDown, c.step) << "a gated frame changes no foot";
    }
}

TEST_F(FootstepsTest, SoundsPlayInTurnAndANewListStartsAtItsFirst) {
    FootSteps* steps = Stepper("turns", Sounds({"a.wav", "b.wav", "c.wav"}));
    for (int i = 0; i < 6; ++i) {
        SetFoot(steps, 0, 0.01f);
        steps->PeriodicCall();
        SetFoot(steps, 0, 0.2f);
        steps->PeriodicCall();
    }
    EXPECT_EQ(mLog.played, (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "a.wav", "b.wav", "c.wav"}));

    mLog.played.clear();
    steps->PlayFootstep();
    steps->mpAgent->GetRuntimeProperties()->SetKeyValue<SoundList>(Symbol("Footsteps - Sound files"),
                                                                   Sounds({"x.wav", "y.wav"}), true);
    PropertySet::UpdateModifiedSets();
    steps->PlayFootstep();
    EXPECT_EQ(mLog.played, (std::vector<std::string>{"a.wav", "x.wav"}));
}

TEST_F(FootstepsTest, AnUnloadableSoundIsSkippedInTheSameStepAndNoneUsableGivesUp) {
    FootSteps* steps = Stepper("skipping", Sounds({"missing.wav", "b.wav"}));
    steps->PlayFootstep();
    steps->PlayFootstep();
    EXPECT_EQ(mLog.played, (std::vector<std::string>{"b.wav", "b.wav"}));

    mLog.played.clear();
    FootSteps* silent = Stepper("silent", Sounds({"missing1.wav", "missing2.wav"}));
    silent->PlayFootstep();
    FootSteps* empty = Stepper("empty", Sounds({}));
    empty->PlayFootstep();
    EXPECT_TRUE(mLog.played.empty());
}

TEST_F(FootstepsTest, AStepsControllerPlaysTheSoundOnRealTimeAtTheVolume) {
    FootSteps* steps = Stepper("loud", Sounds({"a.wav"}), [](PropertySet& set) {
        set.SetKeyValue<float>(Symbol("Footsteps - Volume Adjust"), 0.6f, true);
    });
    steps->PlayFootstep();
    ASSERT_EQ(mLog.controllers.size(), 1u);
    PlaybackController* controller = mLog.controllers[0];
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kUnscaledTime));
    EXPECT_FLOAT_EQ(controller->GetContribution(), 0.6f);
    EXPECT_FLOAT_EQ(controller->GetLength(), 0.75f);
    EXPECT_EQ(controller->GetName(), Symbol("a.wav"));
    EXPECT_TRUE(controller->IsActive());
}

TEST_F(FootstepsTest, APausedFrameDetectsNothingAndLeavesTheFeetAlone) {
    FootSteps* steps = Stepper("paused", Sounds({"a.wav"}));
    const Vector3 before = steps->mMonitors[0].mLocalPos;
    GameEngineCore::SetTimeScale(0.0f);
    NextFrame();
    SetFoot(steps, 0, 0.01f);
    steps->PeriodicCall();
    EXPECT_TRUE(mLog.played.empty());
    EXPECT_FALSE(steps->mMonitors[0].mbFootDown);
    ExpectNear(steps->mMonitors[0].mLocalPos, before);

    GameEngineCore::SetTimeScale(1.0f);
    NextFrame();
    steps->PeriodicCall();
    EXPECT_EQ(mLog.played.size(), 1u);
}

TEST_F(FootstepsTest, TheFirstStepWithoutPreloadOpensEverySoundAndPreloadOpensThemAtOnce) {
    FootSteps* lazy = Stepper("lazy", Sounds({"a.wav", "b.wav"}));
    EXPECT_TRUE(mLog.opened.empty());
    lazy->PlayFootstep();
    EXPECT_EQ(mLog.opened, (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_FALSE(lazy->mbPreload);

    mLog.opened.clear();
    Stepper("eager", Sounds({"c.wav"}),
            [](PropertySet& set) { set.SetKeyValue<bool>(Symbol("Footsteps - Preload"), true, true); });
    EXPECT_EQ(mLog.opened, (std::vector<std::string>{"c.wav"}));
}

TEST_F(FootstepsTest, HeightChangesReachEveryFoot) {
    FootSteps* steps = Stepper("tall", Sounds({"a.wav"}));
    steps->mpAgent->GetRuntimeProperties()->SetKeyValue<float>(Symbol("Footsteps - Min Height"), 0.5f, true);
    PropertySet::UpdateModifiedSets();
    for (const FootSteps::FootStepMonitor& monitor : steps->mMonitors)
        EXPECT_FLOAT_EQ(monitor.mMinHeight, 0.5f);
    // 0.2 is below the new touch height.
    steps->PeriodicCall();
    EXPECT_EQ(mLog.played.size(), 1u);
}
