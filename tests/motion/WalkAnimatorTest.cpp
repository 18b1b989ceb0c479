// The walk animator: set-up from its keys, its layers with their priorities and start rules,
// talking, hiding and its companions.
#include "WalkAnimatorSupport.h"

#include "animation/AnimationManager.h"
#include "chore/ChoreInst.h"

#include <gtest/gtest.h>

namespace {

// The two draws a layer takes next, without taking them.
std::pair<float, float> NextDraws() {
    const unsigned seed = 77;
    EngineSrand(seed);
    const float r1 = WalkAnimatorRandomUnit();
    const float r2 = WalkAnimatorRandomUnit();
    EngineSrand(seed);
    return {r1, r2};
}

} // namespace

TEST_F(WalkAnimatorTest, OnlyAgentsInheritingTheModuleGetAWalkAnimator) {
    Ptr<Agent> plain = Agent::CreateAgent(String("plain"), nullptr);
    plain->SetRuntimeProperties(MakeSet("plain.prop"));
    WalkAnimator::AttachToAgent(plain, WalkModule());
    EXPECT_EQ(WalkAnimator::FromAgent(plain.Get()), nullptr);

    Ptr<Agent> walker = Walker("walker");
    ASSERT_NE(Of(walker), nullptr);
    EXPECT_EQ(Of(walker)->GetAgent(), walker.Get());
    // A second attach keeps the first walk animator.
    WalkAnimator* first = Of(walker);
    WalkAnimator::AttachToAgent(walker, WalkModule());
    EXPECT_EQ(Of(walker), first);
}

TEST_F(WalkAnimatorTest, KeysReachTheirFieldsAtSetUpAndOnChange) {
    Ptr<Agent> agent = Walker("keys", [](PropertySet& set) {
        set.SetKeyValue<float>(Symbol("Turn Dampen"), 6.0f, true);
        set.SetKeyValue<float>(Symbol("Walk Speed Scale"), 2.0f, true);
        set.SetKeyValue<bool>(Symbol("Walk Animation - Blend Animations"), false, true);
    });
    WalkAnimator* walker = Of(agent);
    ASSERT_NE(walker, nullptr);
    EXPECT_FLOAT_EQ(walker->GetTurnDampen(), 6.0f);
    EXPECT_FLOAT_EQ(walker->mWalkSpeedScale, 2.0f);
    EXPECT_FALSE(walker->mbBlendAnimations);
    agent->GetRuntimeProperties()->SetKeyValue<float>(Symbol("Walk Animation - Fade In Time"), 0.4f, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_FLOAT_EQ(walker->mFadeInTime, 0.4f);
}

TEST_F(WalkAnimatorTest, IdleStartsAtTheForcedTimeOrARandomOneInTheScaleRange) {
    const Handle<Animation> idle = CacheAnimation("idle.anm", 4.0f);
    struct Case {
        const char* name;
        float forceStart;
        float min, max;
        bool random;
        float time, scale;
    };
    const Case cases[] = {
        {"forced start", 2.0f, 0.85f, 1.15f, false, 2.0f, 1.0f},
        {"equal range ends", -1.0f, 1.2f, 1.2f, false, 0.0f, 1.0f},
        {"random in range", -1.0f, 0.85f, 1.15f, true, 0.0f, 0.0f},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [r1, r2] = NextDraws();
        Ptr<Agent> agent = Walker(("idler" + std::to_string(index++)).c_str(), [&](PropertySet& set) {
            set.SetKeyValue<float>(Symbol("Idle Force Start"), c.forceStart, true);
            set.SetKeyValue<TRange<float>>(Symbol("Idle Scale Range"), TRange<float>{c.min, c.max}, true);
            set.SetKeyValue<AnimOrChore>(kWalkIdleKey, Anim(idle), true);
        });
        PlaybackController* controller = Of(agent)->mpIdleController.Get();
        ASSERT_NE(controller, nullptr);
        const float time = c.random ? r2 * 4.0f : c.time;
        const float scale = c.random ? c.min + (c.max - c.min) * r1 : c.scale;
        EXPECT_NEAR(controller->GetTime(), time, 1e-5f);
        EXPECT_NEAR(controller->GetTimeScale(), scale, 1e-6f);
        EXPECT_EQ(controller->GetPriority(), -1000);
        EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kLooping));
        EXPECT_FLOAT_EQ(controller->GetLength(), 4.0f);
        EXPECT_EQ(controller->GetName(), Symbol("idle.anm"));
        EXPECT_TRUE(controller->IsActive());
    }
}

TEST_F(WalkAnimatorTest, LayerPrioritiesFollowThePriorityMode) {
    const Handle<Animation> eyes = CacheAnimation("eyes.anm", 2.0f);
    const Handle<Animation> walk = CacheAnimation("walk.anm", 1.0f, 2.0f);
    const Handle<Chore> face = CacheChore("face.chore", 3.0f);
    const Handle<Chore> eyeChore = CacheChore("eyes.chore", 3.0f);
    struct Case {
        const char* name;
        void (*mode)();
        int forward, eyeAnimation, eyeChore, faceChore;
    };
    const Case cases[] = {
        {"start", nullptr, -599, -1000, -598, -1000},
        {"current priorities", &WalkAnimator::UseCurrentPriorities, -599, -598, -598, -1001},
        {"second priorities", &WalkAnimator::UsePrioritiesVer2, -549, -548, -548, -1001},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode != nullptr)
            c.mode();
        const std::string suffix = std::to_string(index++);
        Ptr<Agent> animated = Walker(("animated" + suffix).c_str(), [&](PropertySet& set) {
            set.SetKeyValue<AnimOrChore>(kWalkEyesKey, Anim(eyes), true);
            set.SetKeyValue<AnimOrChore>(kWalkForwardKey, Anim(walk), true);
        });
        Ptr<Agent> chored = Walker(("chored" + suffix).c_str(), [&](PropertySet& set) {
            set.SetKeyValue<AnimOrChore>(kWalkEyesKey, ChoreValue(eyeChore), true);
            set.SetKeyValue<AnimOrChore>(kWalkFaceIdleKey, ChoreValue(face), true);
        });
        ASSERT_TRUE(Of(animated)->mpEyeController && Of(animated)->mpForwardController);
        EXPECT_EQ(Of(animated)->mpForwardController->GetPriority(), c.forward);
        EXPECT_EQ(Of(animated)->mpEyeController->GetPriority(), c.eyeAnimation);
        // A chore's instance plays under the layer's controller at the instance's priority.
        ASSERT_TRUE(Of(chored)->mpEyeController && Of(chored)->mpFaceIdleController);
        EXPECT_NE(ChoreInst::FromController(Of(chored)->mpFaceIdleController.Get()), nullptr);
        EXPECT_EQ(Of(chored)->mpEyeController->GetPriority(), c.eyeChore);
        EXPECT_EQ(Of(chored)->mpFaceIdleController->GetPriority(), c.faceChore);
    }
    EXPECT_EQ(WalkAnimator::GetMode(),
              WalkAnimator::eModeUseCurrentPriorities | WalkAnimator::eModeUseScriptPriorities);
}

TEST_F(WalkAnimatorTest, TheForwardLayerIsBoundStillAndSilentWithItsRootMotionFound) {
    const Handle<Animation> walk = CacheAnimation("walk.anm", 1.0f, 2.0f);
    const Handle<Animation> still = CacheAnimation("still.anm", 1.0f);
    struct Case {
        const char* name;
        Handle<Animation> animation;
        bool relativeNode;
    };
    for (const Case& c : {Case{"with root motion", walk, true}, Case{"without root motion", still, false}}) {
        SCOPED_TRACE(c.name);
        Ptr<Agent> agent = Walker(
            c.name, [&](PropertySet& set) { set.SetKeyValue<AnimOrChore>(kWalkForwardKey, Anim(c.animation), true); });
        WalkAnimator* walker = Of(agent);
        ASSERT_TRUE(walker->mpForwardController);
        EXPECT_EQ(walker->GetForwardAnimation(), c.animation.GetObject());
        EXPECT_EQ(walker->mpForwardRelativeNode != nullptr, c.relativeNode);
        EXPECT_FLOAT_EQ(walker->mpForwardController->GetContribution(), 0.0f);
        EXPECT_FALSE(walker->mpForwardController->IsActive());
        EXPECT_EQ(walker->mpForwardController->GetName(), Symbol(c.animation.GetObjectName()));
        // Mover values stay out of a walk layer.
        AnimationManager* manager = AnimationManager::FromAgent(agent.Get(), false);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetControllers().count(walker->mpForwardController), 1u);
    }
}

TEST_F(WalkAnimatorTest, ALayerKeyOfTheSameNameKeepsTheRunningControllerAndAnotherReplacesIt) {
    const Handle<Animation> idle = CacheAnimation("idle.anm", 4.0f);
    const Handle<Animation> other = CacheAnimation("other.anm", 4.0f);
    Ptr<Agent> agent =
        Walker("idler", [&](PropertySet& set) { set.SetKeyValue<AnimOrChore>(kWalkIdleKey, Anim(idle), true); });
    Ptr<PlaybackController> first = Of(agent)->mpIdleController;
    ASSERT_TRUE(first);
    const float time = first->GetTime();
    Of(agent)->OnIdleAnimation(Anim(idle));
    EXPECT_EQ(Of(agent)->mpIdleController, first);
    EXPECT_FLOAT_EQ(first->GetTime(), time);

    bool completed = false;
    first->mCompletionCallbacks.Add(new CallbackProbe([&completed] { completed = true; }));
    agent->GetRuntimeProperties()->SetKeyValue<AnimOrChore>(kWalkIdleKey, Anim(other), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_NE(Of(agent)->mpIdleController, first);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(first->TestFlags(PlaybackFlags::kKilled));
    EXPECT_EQ(Of(agent)->mIdleAnim.GetName(), "other.anm");
}

TEST_F(WalkAnimatorTest, MissingLayerResourcesAreNamedOnTheConsoleAndEmptyKeysAreSilent) {
    struct Case {
        Symbol key;
        const char* line;
    };
    const Case cases[] = {
        {kWalkIdleKey, "WalkAnimation - Can't find idle animation 'gone.anm'\n"},
        {kWalkFaceIdleKey, "WalkAnimation - Can't find face idle animation 'gone.anm'\n"},
        {kWalkEyesKey, "WalkAnimation - Can't find eye animation 'gone.anm'\n"},
        {kWalkForwardKey, "WalkAnimation - Can't find forward animation 'gone.anm'\n"},
    };
    AnimOrChore gone;
    gone.SetByName(String("gone.anm"));
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        mConsole.Clear();
        Ptr<Agent> agent = Walker(("missing" + std::to_string(index++)).c_str(),
                                  [&](PropertySet& set) { set.SetKeyValue<AnimOrChore>(c.key, gone, true); });
        EXPECT_FALSE(Of(agent)->mpIdleController || Of(agent)->mpFaceIdleController || Of(agent)->mpEyeController ||
                     Of(agent)->mpForwardController);
        EXPECT_NE(mConsole.Echo().find(c.line), std::string::npos) << mConsole.Echo();
    }
    mConsole.Clear();
    Walker("empty", [&](PropertySet& set) { set.SetKeyValue<AnimOrChore>(kWalkIdleKey, AnimOrChore(), true); });
    EXPECT_EQ(mConsole.Echo().find("WalkAnimation"), std::string::npos);
}

TEST_F(WalkAnimatorTest, TalkingFadesTheTalkingIdleInAndOut) {
    const Handle<Animation> talk = CacheAnimation("talk.anm", 2.0f);
    Ptr<Agent> agent = Walker(
        "talker", [&](PropertySet& set) { set.SetKeyValue<AnimOrChore>(Symbol("Talking Idle"), Anim(talk), true); });
    WalkAnimator* walker = Of(agent);
    EXPECT_FALSE(walker->mpTalkController);
    walker->OnTalking(true);
    Ptr<PlaybackController> talking = walker->mpTalkController;
    ASSERT_TRUE(talking);
    EXPECT_EQ(talking->GetPriority(), 10000);
    EXPECT_TRUE(talking->IsActive());
    EXPECT_FLOAT_EQ(talking->GetContribution(), 0.0f) << "fading in from nothing";
    walker->OnTalking(false);
    EXPECT_FALSE(walker->mpTalkController);
    EXPECT_TRUE(talking->TestFlags(PlaybackFlags::kFadingOut) || talking->TestFlags(PlaybackFlags::kKilled));
}

TEST_F(WalkAnimatorTest, TalkingWithoutATalkingIdleStartsOneWhenTheKeyArrives) {
    const Handle<Animation> talk = CacheAnimation("talk.anm", 2.0f);
    Ptr<Agent> agent = Walker("quiet", [](PropertySet& set) { set.SetKeyValue<bool>(Symbol("Talking"), true, true); });
    EXPECT_FALSE(Of(agent)->mpTalkController);
    agent->GetRuntimeProperties()->SetKeyValue<AnimOrChore>(Symbol("Talking Idle"), Anim(talk), true);
    PropertySet::UpdateModifiedSets();
    ASSERT_TRUE(Of(agent)->mpTalkController);
    EXPECT_TRUE(Of(agent)->mpTalkController->IsActive());
    EXPECT_EQ(Of(agent)->mpTalkController->GetName(), Symbol("talk.anm"));
}

TEST_F(WalkAnimatorTest, HidingStopsTheIdleLayersAndShowingPlaysTheSameControllersAgain) {
    const Handle<Animation> idle = CacheAnimation("idle.anm", 4.0f);
    Ptr<Agent> agent =
        Walker("hider", [&](PropertySet& set) { set.SetKeyValue<AnimOrChore>(kWalkIdleKey, Anim(idle), true); });
    Ptr<PlaybackController> controller = Of(agent)->mpIdleController;
    ASSERT_TRUE(controller);
    Of(agent)->SetHidden(true);
    EXPECT_FALSE(controller->IsActive());
    Of(agent)->SetHidden(false);
    EXPECT_EQ(Of(agent)->mpIdleController, controller);
    EXPECT_TRUE(controller->IsActive());
}

TEST_F(WalkAnimatorTest, DestroyingTheNodeKillsEveryLayerAfterItsCompletionCallbacks) {
    const Handle<Animation> idle = CacheAnimation("idle.anm", 4.0f);
    const Handle<Animation> walk = CacheAnimation("walk.anm", 1.0f, 2.0f);
    Ptr<Agent> agent = Walker("doomed", [&](PropertySet& set) {
        set.SetKeyValue<AnimOrChore>(kWalkIdleKey, Anim(idle), true);
        set.SetKeyValue<AnimOrChore>(kWalkForwardKey, Anim(walk), true);
    });
    Ptr<PlaybackController> idleController = Of(agent)->mpIdleController;
    Ptr<PlaybackController> forward = Of(agent)->mpForwardController;
    int completions = 0;
    for (PlaybackController* controller : {idleController.Get(), forward.Get()})
        controller->mCompletionCallbacks.Add(new CallbackProbe([&completions, controller] {
            EXPECT_FALSE(controller->TestFlags(PlaybackFlags::kKilled));
            ++completions;
        }));
    Agent::DeleteAgent(agent);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(idleController->TestFlags(PlaybackFlags::kKilled));
    EXPECT_TRUE(forward->TestFlags(PlaybackFlags::kKilled));
}

TEST_F(WalkAnimatorTest, TheLookAtTargetNodeSitsUnderTheAgentAndMovesWithItsKey) {
    const Handle<Skeleton> skeleton = CacheSkeleton("body.skl", {Joint("root", -1)});
    Ptr<Agent> agent = AgentWithSkeleton("looker", skeleton);
    PropertySet& props = *agent->GetRuntimeProperties();
    props.AddParent(WalkModule(), false);
    props.SetKeyValue<String>(Symbol("Look-at Target Node Name"), String("Gaze"), true);
    props.SetKeyValue<Vector3>(Symbol("Look-at Target Node Position"), Vector3(0.0f, 1.7f, 0.2f), true);
    WalkAnimator::AttachToAgent(agent, WalkModule());
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(agent.Get());
    ASSERT_NE(instance, nullptr);
    SklExtraNodeData* extra = instance->FindOrAddNode(Symbol("Gaze"), false);
    ASSERT_TRUE(extra != nullptr && extra->mpNode);
    EXPECT_EQ(extra->mpNode->mpParent, agent->GetNode());
    EXPECT_EQ(extra->mpNode->mLocalPosition, Vector3(0.0f, 1.7f, 0.2f));

    props.SetKeyValue<Vector3>(Symbol("Look-at Target Node Position"), Vector3(0.0f, 2.0f, 0.0f), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(extra->mpNode->mLocalPosition, Vector3(0.0f, 2.0f, 0.0f));
    // Without a skeleton there is no node to place, and nothing fails.
    Walker("boneless", [](PropertySet& set) {
        set.SetKeyValue<Vector3>(Symbol("Look-at Target Node Position"), Vector3(1.0f, 1.0f, 1.0f), true);
    });
}

TEST_F(WalkAnimatorTest, ShadowAndEyeTargetAgentsAreMadeOnceUnderTheAgent) {
    Scene* scene = MakeScene();
    const Handle<PropertySet> shadowProps = MakeSet("shadow.prop");
    Of(shadowProps).SetKeyValue<Vector3>(Symbol("Shadow Offset"), Vector3(0.0f, 0.01f, 0.0f), true);
    const Handle<PropertySet> eyeProps = MakeSet("eyetarget.prop");
    Ptr<Agent> agent = Walker(
        "Hero",
        [&](PropertySet& set) {
            set.SetKeyValue<Handle<PropertySet>>(Symbol("Shadow Properties"), shadowProps, true);
            set.SetKeyValue<Handle<PropertySet>>(Symbol("Eye Look-At Properties"), eyeProps, true);
            set.SetKeyValue<Vector3>(Symbol("Eye Look-At Position"), Vector3(0.0f, 1.6f, 2.0f), true);
        },
        scene);
    Ptr<Agent> shadow = Agent::FindAgent(Symbol("Hero_shadow"));
    Ptr<Agent> eyeTarget = Agent::FindAgent(Symbol("obj_lookAtHero"));
    ASSERT_TRUE(shadow && eyeTarget);
    EXPECT_EQ(Of(agent)->FindShadowAgent(), shadow);
    EXPECT_EQ(shadow->GetNode()->mpParent, agent->GetNode());
    EXPECT_EQ(shadow->GetNode()->mLocalPosition, Vector3(0.0f, 0.01f, 0.0f));
    EXPECT_EQ(eyeTarget->GetNode()->mpParent, agent->GetNode());
    EXPECT_EQ(eyeTarget->GetNode()->mLocalPosition, Vector3(0.0f, 1.6f, 2.0f));

    const int agents = Agent::GetAgentCount();
    Of(agent)->OnShadowProperties(shadowProps);
    Of(agent)->OnEyeLookAtProperties(eyeProps);
    EXPECT_EQ(Agent::GetAgentCount(), agents);
    // The shadow is hidden and shown with its agent.
    Of(agent)->SetHidden(true);
    EXPECT_TRUE(shadow->IsHidden());
}
