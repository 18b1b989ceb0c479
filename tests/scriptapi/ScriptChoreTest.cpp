// The chore family called from scripts: chores played (and waited for) on agents through the
// remap tables, and chore resources edited in place.
#include "ControllerTestCalls.h"
#include "ScriptFunctionFixture.h"

#include "animation/AnimatedValueInterface.h"
#include "animation/AnimationHooks.h"
#include "animation/AnimationMixer.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreHooks.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "core/EngineRandom.h"
#include "motion/MotionHooks.h"
#include "motion/Procedural_LookAt.h"
#include "motion/Procedural_LookAt_Value.h"
#include "playback/PlaybackHooks.h"
#include "scene/Agent.h"
#include "scene/SceneHooks.h"
#include "scriptapi/ScriptApiHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A skeleton joint's transform that does not move: what a chore mixes for the joint "head".
class ScriptChoreTestJoint : public AnimatedValueInterface<Transform> {
public:
    explicit ScriptChoreTestJoint(const char* joint) {
        mName = Symbol(joint);
        mFlags = 3u << AnimationValueInterfaceBase::kTargetKindShift; // a skeleton joint
    }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        auto* record = static_cast<ComputedValue<Transform>*>(result);
        record->mValue = Transform();
        record->mTransContribution = 1.0f;
        record->mRotContribution = 1.0f;
    }
};

// Chores in the cache: "walk.chore" (2 s, one agent "A"), "duet.chore" (agents "A" and "B", a
// resource whose block ends at 3 s and whose animation holds the value "Alpha") and
// "talk.chore" (agent "Hero" with the resources "a.vox", "b.vox", "c.wav" and "d.VOX"); the
// world agents "Hero" and "B".
class ScriptChoreTest : public ScriptFunctionFixture {
protected:
    using Values = std::vector<std::string>;

    ScriptChoreTest() {
        RegisterPlaybackTypes();
        RegisterSceneTypes();
        RegisterAnimationTypes();
        RegisterChoreTypes();
        RegisterMotionTypes();
        InstallScriptApiHooks();
        Chore::SetDefaultAgentRemap(Map<String, String>());

        mWalk = Cache("walk.chore", 2.0f, {"A"});
        mDuet = Cache("duet.chore", 1.0f, {"A", "B"});
        ChoreResource* resource = mDuet.GetObject()->AddResource();
        resource->mResName = "wave.anm";
        resource->mBlocks.AppendElement(ChoreResource::Block{1.0f, 3.0f, false, 1.0f});
        auto* alpha = Animation::NewValue<KeyframedValue<float>>();
        alpha->mName = Symbol("Alpha");
        resource->mControlAnimation.AddValue(alpha);
        mDuet.GetObject()->GetAgent(0)->mResources.AppendElement(0);
        mTalk = Cache("talk.chore", 1.0f, {"Hero"});
        for (const char* name : {"a.vox", "b.vox", "c.wav", "d.VOX"}) {
            ChoreResource* spoken = mTalk.GetObject()->AddResource();
            spoken->mResName = name;
            mTalk.GetObject()->GetAgent(0)->mResources.AppendElement(mTalk.GetObject()->GetNumResources() - 1);
        }
        mHero = Agent::CreateAgent("Hero", nullptr);
        mB = Agent::CreateAgent("B", nullptr);

        ScriptManager::Shutdown();
        Init();
        ControllerTestCalls::Install(ScriptManager::GetState());
        mpConsole->Clear();
    }
    ~ScriptChoreTest() override {
        ScriptManager::Shutdown();
        ControllerTestCalls::ReleaseAll();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> doomed(agent);
            Agent::DeleteAgent(doomed);
        }
        Chore::SetDefaultAgentRemap(Map<String, String>());
    }

    Handle<Chore> Cache(const char* name, float length, std::vector<const char*> agents) {
        auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
        chore->mName = name;
        chore->mLength = length;
        for (const char* agent : agents)
            chore->AddAgent()->mAgentName = agent;
        return mpApplication->mpObjCache->AddCachedObject<Chore>(String(name), chore);
    }
    ChoreAgent::Attachment& Attachment(const Handle<Chore>& chore, int agent) {
        return chore.GetObject()->GetAgent(agent)->mAttachment;
    }

    static void Frame(float step) {
        PlaybackController::UpdateAll(step, step);
        ScriptManager::Update(step);
    }

    static ConsoleLine Remapped(const std::string& from, const std::string& to) {
        return {0, "", "Remapping chore agent \"" + from + "\" to world agent \"" + to + "\""};
    }

    Handle<Chore> mWalk;
    Handle<Chore> mDuet;
    Handle<Chore> mTalk;
    Ptr<Agent> mHero;
    Ptr<Agent> mB;
};

TEST_F(ScriptChoreTest, ChorePlayStartsAControllerThatPlaysOnceAtTheGivenPriority) {
    ExpectCases({
        {"c = ChorePlay('walk') return ControllerIsPlaying(c), HasFlag(c, 0x40), Priority(c), ControllerGetLength(c)",
         {"true", "false", "100", "2"},
         {}},
        {"return Priority(ChorePlay('walk', 7.9)), Priority(ChorePlay('walk', -7.9)), Priority(ChorePlay('walk', "
         "'fast'))",
         {"7", "-7", "0"},
         {}},
        // A chore's engine object plays too; the controller leads back to it.
        {"local chore = ControllerGetChore(c) return TypeName(chore), ControllerGetLength(ChorePlay(chore))",
         {"\"Handle<Chore>\"", "2"},
         {}},
        {"return ChorePlay('nothing'), ControllerGetChore(NewController(1))", {"nil", "nil"}, {}},
    });
}

TEST_F(ScriptChoreTest, TheCallsPairsReplaceTheDefaultRemapTableForThatCallOnly) {
    ExpectCases({
        {"ChoreSetAgentRemap('A', 'B') ChorePlay('walk')", {}, {Remapped("A", "B")}},
        {"ChorePlay('walk', 100, 'A', 'Hero')", {}, {Remapped("A", "Hero")}},
        // A lone pair start is no pair: the default table applies.
        {"ChorePlay('walk', 100, 'A')", {}, {Remapped("A", "B")}},
        {"ChorePlay('walk', 100, 'A', 'Hero', 'B')", {}, {Remapped("A", "Hero")}},
        // Equal keys: the later pair wins; numbers are names.
        {"ChorePlay('walk', 100, 'A', 'x', 'A', 5)", {}, {Remapped("A", "5")}},
        // An odd count, or none, empties the default table.
        {"ChoreSetAgentRemap('A', 'B', 'C') ChorePlay('walk')", {}, {}},
        {"ChoreSetAgentRemap('A', 'B') ChoreSetAgentRemap() ChorePlay('walk')", {}, {}},
    });
}

TEST_F(ScriptChoreTest, ChorePlayAndWaitResumesWhenTheChoreEndsAndAtOnceWithoutOne) {
    EXPECT_EQ(Returns("t = ThreadStart(function() ChorePlayAndWait('walk', 3) done = ControllerGetTime(ControllerFind("
                      "'walk.chore')) end) "
                      "u = ThreadStart(function() ChorePlayAndWait('nothing') missing = true end) "
                      "return done, missing, Priority(ControllerFind('walk.chore'))"),
              (Values{"nil", "true", "3"}));
    Frame(1.0f);
    Frame(1.0f);
    EXPECT_EQ(Returns("return done"), (Values{"nil"}));
    Frame(1.0f);
    Frame(0.0f);
    EXPECT_EQ(Returns("return done"), (Values{"2"}));
    // Outside a thread it plays and returns at once with nothing.
    EXPECT_EQ(Returns("return ChorePlayAndWait('walk', 4)"), Values{});
    EXPECT_EQ(Returns("return Priority(ControllerFind('walk.chore'))"), (Values{"4"}));
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{});
}

TEST_F(ScriptChoreTest, AgentsAreNumberedFromZeroAndLengthsReadAndChange) {
    ExpectCases({
        {"local t = ChoreGetAgents('duet') return t[0], t[1], t[2]", {"\"A\"", "\"B\"", "nil"}, {}},
        {"return ChoreGetAgents('nothing'), ChoreGetLength('nothing'), ChoreSetLength('nothing', 4)",
         {"nil", "0", "false"},
         {}},
        {"local set = ChoreSetLength('walk', 5) return set, ChoreGetLength('walk')", {"true", "5"}, {}},
        // Not above 0: the latest end of the resources.
        {"local set = ChoreSetLength('duet', 0) return set, ChoreGetLength('duet')", {"true", "3"}, {}},
        {"return ChoreRemoveAgent('duet', 'b'), ChoreRemoveAgent('duet', 'b'), ChoreRemoveAgent('nothing', 'A')",
         {"true", "false", "false"},
         {}},
        {"local t = ChoreGetAgents('duet') return t[0], t[1]", {"\"A\"", "nil"}, {}},
    });
}

TEST_F(ScriptChoreTest, AttachmentFunctionsEditTheNamedChoreAgent) {
    ExpectCases({{"ChoreSetAttachmentAgent('duet', 'b', 'Hero', 'head') ChoreSetAttachmentPosition('duet', 'B', 1, 2, "
                  "3) ChoreSetAttachmentRotation('duet', 'B', 0, 90, 0) ChoreSetAttachmentPreserveWorldPos('duet', "
                  "'B', true) ChoreSetAttachmentLeaveAttached('duet', 'B', 1)",
                  {},
                  {}}});
    const ChoreAgent::Attachment& b = Attachment(mDuet, 1);
    EXPECT_TRUE(b.mbDoAttach);
    EXPECT_EQ(b.mAttachTo, "Hero");
    EXPECT_EQ(b.mAttachToNode, "head");
    EXPECT_EQ(b.mAttachPos, Vector3(1.0f, 2.0f, 3.0f));
    Quaternion expected;
    expected.SetEuler(0.0f, 1.5707964f, 0.0f);
    EXPECT_EQ(b.mAttachQuat, expected);
    EXPECT_TRUE(b.mbAttachPreserveWorldPos);
    EXPECT_TRUE(b.mbLeaveAttachedWhenComplete);

    ExpectCases({{"ChoreSetAttachmentAgent('duet', 'B', '', 'head') ChoreSetAttachmentQuaternion('duet', 'B', 0, 0, "
                  "2, 0) ChoreSetAttachmentLeaveAttached('duet', 'B') ChoreSetAttachmentPosition('duet', 'nobody', 9, "
                  "9, 9) ChoreSetAttachmentPosition('nothing', 'B', 9, 9, 9)",
                  {},
                  {}}});
    EXPECT_FALSE(b.mbDoAttach);
    EXPECT_EQ(b.mAttachTo, "");
    EXPECT_EQ(b.mAttachQuat, Quaternion(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(b.mbLeaveAttachedWhenComplete);
    EXPECT_EQ(b.mAttachPos, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Attachment(mDuet, 0).mAttachPos, Vector3());
}

TEST_F(ScriptChoreTest, AnAnimatedValueIsRemovedOnlyFromAResourceInRange) {
    const Animation& animation = mDuet.GetObject()->GetResource(0)->mControlAnimation;
    ExpectCases({{"ChoreResourceRemoveAnimatedValue('duet', 1, 'Alpha') ChoreResourceRemoveAnimatedValue('duet', -1, "
                  "'Alpha') ChoreResourceRemoveAnimatedValue('duet', 0, 'Beta')",
                  {},
                  {}}});
    EXPECT_NE(animation.FindValue(Symbol("Alpha"), nullptr, 0), nullptr);
    ExpectCases({{"ChoreResourceRemoveAnimatedValue('duet', 0.7, 'alpha')", {}, {}}});
    EXPECT_EQ(animation.FindValue(Symbol("Alpha"), nullptr, 0), nullptr);
}

TEST_F(ScriptChoreTest, RandomSoundEffectsKeepExactlyOneVoiceResourceEnabled) {
    Chore& talk = *mTalk.GetObject();
    const auto enabled = [&] {
        std::vector<bool> flags;
        for (int i = 0; i < talk.GetNumResources(); ++i)
            flags.push_back(talk.GetResource(i)->mbEnabled);
        return flags;
    };
    // The first draw after seed 1 is 41: 41 / 32767 x 2 chooses the first.
    EngineSrand(1);
    ExpectCases({{"ChoreAgentEnableRandomSFX('talk', 'Hero')", {}, {}}});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, true}));
    for (int i = 0; i < 20; ++i) {
        ExpectCases({{"ChoreAgentEnableRandomSFX('talk', 'Hero')", {}, {}}});
        const std::vector<bool> now = enabled();
        EXPECT_NE(now[0], now[1]);
        EXPECT_TRUE(now[2] && now[3]);
    }
    // No such agent in the chore, or no agent at all: nothing changes.
    talk.GetResource(0)->mbEnabled = false;
    talk.GetResource(1)->mbEnabled = false;
    ExpectCases({{"ChoreAgentEnableRandomSFX('talk', 'B') ChoreAgentEnableRandomSFX('talk', 'Nobody')", {}, {}}});
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true}));
}

TEST_F(ScriptChoreTest, ForcingALookAtConstraintReachesTheLookAtsMixedIntoTheNode) {
    auto* nod = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
    nod->mName = Symbol("nod.anm");
    nod->mLength = 1.0f;
    nod->AddValue(Animation::NewValue<ScriptChoreTestJoint>("head"));
    const Handle<Animation> nodHandle = mpApplication->mpObjCache->AddCachedObject<Animation>(String("nod.anm"), nod);
    const Handle<Chore> look = Cache("look.chore", 1.0f, {"Hero"});
    ChoreResource* resource = look.GetObject()->AddResource();
    resource->mResName = "nod.anm";
    resource->mhObject = nodHandle;
    resource->mBlocks.AppendElement(ChoreResource::Block{0.0f, 1.0f, false, 1.0f});
    look.GetObject()->GetAgent(0)->mResources.AppendElement(0);

    ASSERT_EQ(Returns("c = ChorePlay('look') return ControllerIsPlaying(c)"), (Values{"true"}));
    PlaybackController* controller = PlaybackController::GetFirstController();
    while (PlaybackController::GetNextController(controller) != nullptr &&
           controller->GetName() != Symbol("look.chore"))
        controller = PlaybackController::GetNextController(controller);
    ChoreInst* instance = ChoreInst::FromController(controller);
    ASSERT_NE(instance, nullptr);
    Ptr<ChoreAgentInst> agentInstance = instance->FindAgentInst(mHero.Get());
    ASSERT_TRUE(agentInstance);
    auto* mixer = dynamic_cast<AnimationMixerBase*>(agentInstance->FindValue(Symbol("head"), nullptr, 0));
    ASSERT_NE(mixer, nullptr);
    Procedural_LookAt* lookAt = Procedural_LookAt::Create();
    ASSERT_NE(lookAt, nullptr);
    lookAt->ClaimFirstValue();
    mixer->AddValue(controller, lookAt->GetLookAtValue(), 1.0f, 0.0f, 0.0f);

    ExpectCases({
        {"ChoreForceLookAtConstraint('Hero', 'look.chore', 'head', 2.7)", {}, {}},
        // Another node, or a chore the agent does not play, reaches nothing.
        {"ChoreForceLookAtConstraint('Hero', 'look.chore', 'neck', 5) "
         "ChoreForceLookAtConstraint('Hero', 'walk.chore', 'head', 5)",
         {},
         {}},
    });
    EXPECT_EQ(lookAt->mForcedConstraint, 2);
    ExpectCases({{"ChoreForceLookAtConstraint('Hero', 'look.chore', 'head', -1)", {}, {}}});
    EXPECT_EQ(lookAt->mForcedConstraint, -1);

    mixer->RemoveValues(controller);
    GetMetaClassDescription<Procedural_LookAt>()->Delete(lookAt);
}

TEST_F(ScriptChoreTest, ForcingALookAtConstraintWithoutItsChoreChangesNothing) {
    ExpectCases({
        {"ChoreForceLookAtConstraint('Nobody', 'walk.chore', 'head', 1)", {}, {}},
        {"ChoreForceLookAtConstraint('Hero', 'walk.chore', 'head', 1)", {}, {}},
        {"c = ChorePlay('walk', 100, 'A', 'Hero') ChoreForceLookAtConstraint('Hero', 'walk.chore', 'head', 1) return "
         "ControllerIsPlaying(c)",
         {"true"},
         {Remapped("A", "Hero")}},
    });
}

} // namespace
