#include "chore/ChoreInst.h"

#include "ChoreTestSupport.h"
#include "animation/AnimatedValueInterface.h"
#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationMixer.h"
#include "animation/ComputedValue.h"
#include "animation/ComputedValueDerived.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonInstance.h"
#include "chore/Chore.h"
#include "chore/ChoreHooks.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "meta/MathTypes.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"
#include "rendercounters/RenderCounters.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "testsupport/FreshPoolSlots.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A float value that answers the time it is evaluated at, so a mixer's result shows the time of
// the controller it plays under.
class TimeValue : public AnimatedValueInterface<float> {
public:
    TimeValue(const char* name, std::uint32_t flags = 0, bool constant = false) : mbConstant(constant) {
        mName = Symbol(name);
        mFlags = flags;
    }
    void ComputeValue(void* result, float time, float /*weight*/) override {
        auto* record = static_cast<ComputedValue<float>*>(result);
        record->mValue = time;
        record->mContribution = 1.0f;
    }
    bool IsConstant() const override { return mbConstant; }

    bool mbConstant;
};

// A joint's translation along x that follows the evaluation time.
class SlidingJoint : public AnimatedValueInterface<Transform> {
public:
    explicit SlidingJoint(const char* joint) {
        mName = Symbol(joint);
        mFlags = 3u << AnimationValueInterfaceBase::kTargetKindShift; // a skeleton joint
    }
    void ComputeValue(void* result, float time, float /*weight*/) override {
        auto* record = static_cast<ComputedValue<Transform>*>(result);
        record->mValue = Transform(Quaternion(), Vector3(time, 0.0f, 0.0f));
        record->mTransContribution = 1.0f;
        record->mRotContribution = 1.0f;
    }
};

// A float of a fixed amount, written as its flags say: the value at full contribution, or the
// additive part with none.
class FixedValue : public AnimatedValueInterface<float> {
public:
    FixedValue(const char* name, std::uint32_t flags, float value) : mValue(value) {
        mName = Symbol(name);
        mFlags = flags;
    }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        auto* record = static_cast<ComputedValue<float>*>(result);
        if (IsAdditive()) {
            record->mAdditiveValue = mValue;
            record->mContribution = 0.0f;
        } else {
            record->mValue = mValue;
            record->mContribution = 1.0f;
        }
    }

    float mValue;
};

constexpr std::uint32_t MoverKind() {
    return 4u << AnimationValueInterfaceBase::kTargetKindShift;
}

int Contributions(const AnimationValueInterfaceBase* value) {
    const auto* mixer = dynamic_cast<const AnimationMixerBase*>(value);
    return mixer == nullptr ? -1 : mixer->GetActiveValues().GetCount() + mixer->GetInactiveValues().GetCount();
}

int gNavCamResets = 0;

class ChoreInstTest : public ChoreCacheTest {
protected:
    ChoreInstTest() : mSavedHooks(GetChoreHooks()) {
        RegisterPlaybackTypes();
        RegisterMixerCreator<float>();
        RegisterComputedValueCreator<float>();
        GetMetaClassDescription<PropertySet>();
        InstallPropertySetHooks();
        GetMetaClassDescription<Chore>();
        GetMetaClassDescription<Animation>();
        GetMetaClassDescription<ChoreInst>();
        Chore::SetDefaultAgentRemap(Map<String, String>());
        RenderCounters::SetRenderDelay(0);
        gNavCamResets = 0;
    }
    ~ChoreInstTest() override {
        for (Ptr<PlaybackController>& controller : mControllers) {
            if (!controller->TestFlags(PlaybackFlags::kKilled))
                controller->Kill();
        }
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        mScenes.clear();
        Chore::SetDefaultAgentRemap(Map<String, String>());
        RenderCounters::SetRenderDelay(0);
        SetChoreHooks(mSavedHooks);
    }

    PlaybackController* NewController() {
        mControllers.emplace_back(new PlaybackController());
        return mControllers.back().Get();
    }

    Ptr<Agent> MakeAgent(const char* name, Scene* scene = nullptr) { return Agent::CreateAgent(String(name), scene); }

    // An animation cached under name holding the given values (owned by it).
    Handle<Animation> CacheAnimation(const char* name, std::vector<AnimationValueInterfaceBase*> values) {
        auto* animation = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        animation->mName = Symbol(name);
        for (AnimationValueInterfaceBase* value : values)
            animation->AddValue(value);
        return mpCache->AddCachedObject<Animation>(String(name), animation);
    }

    // A skeleton of a root and its arm, cached as "body.skl", with the types its agents need.
    Handle<Skeleton> CacheArmSkeleton() {
        RegisterMixerCreator<Transform>();
        GetMetaClassDescription<Skeleton>();
        GetMetaClassDescription<SkeletonInstance>();
        auto* skeleton = static_cast<Skeleton*>(MetaClassDescription_Typed<Skeleton>::New());
        for (const auto& [name, parent] : {std::pair{"root", -1}, std::pair{"arm", 0}}) {
            Skeleton::Entry joint;
            joint.mJointName = Symbol(name);
            joint.mParentIndex = parent;
            skeleton->mEntries.AppendElement(joint);
        }
        return mpCache->AddCachedObject<Skeleton>(String("body.skl"), skeleton);
    }

    // A resource of the chore playing handle in the given blocks, listed by agent.
    static ChoreResource* AddResource(Chore& chore, ChoreAgent& agent, const HandleBase& handle,
                                      std::vector<ChoreResource::Block> blocks, std::uint32_t flags = 0) {
        ChoreResource* resource = chore.AddResource();
        resource->mResName = handle.GetObjectName();
        resource->mhObject = handle;
        resource->mFlags.mFlags = flags;
        for (const ChoreResource::Block& block : blocks)
            resource->mBlocks.AppendElement(block);
        agent.mResources.AppendElement(chore.GetNumResources() - 1);
        return resource;
    }

    ChoreHooks mSavedHooks;
    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<Scene>> mScenes;
};

TEST_F(ChoreInstTest, CreatingAnInstanceNamesTheControllerAndRemapsItsAgents) {
    const Ptr<Agent> ann = MakeAgent("Ann");
    const Ptr<Agent> cy = MakeAgent("Cy");
    const Ptr<Agent> b = MakeAgent("B");
    Chore chore;
    chore.mName = "talk.chore";
    chore.mLength = 3.0f;
    chore.mFlags.mFlags = Chore::kPauseAtEnd;
    for (const char* name : {"A", "B", "C", "D"})
        chore.AddAgent()->mAgentName = name;
    Map<String, String> defaults;
    defaults[String("C")] = String("Cy");
    Chore::SetDefaultAgentRemap(defaults);

    Map<String, String> table;
    table[String("A")] = String("Ann");
    table[String("B")] = String(Chore::kSkipAgentName);
    table[String("D")] = String();
    PlaybackController* controller = NewController();
    controller->SetFlags(PlaybackFlags::kPauseAtEnd | PlaybackFlags::kLooping);
    ChoreInst* instance = chore.CreateInstance(42, &table, controller);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(ChoreInst::FromController(controller), instance);
    EXPECT_EQ(controller->GetName(), Symbol("talk.chore"));
    EXPECT_EQ(controller->GetPriority(), 42);
    EXPECT_EQ(controller->GetLength(), 3.0f);
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kPauseAtEnd));
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kLooping)); // not the instance's to change
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    {0, "", "Remapping chore agent \"A\" to world agent \"Ann\""},
                                    {0, "", "Remapping chore agent \"B\" to world agent \"__skip\""},
                                    {0, "", "Remapping chore agent \"D\" to world agent \"\""},
                                }));
    // A is bound to Ann; B is skipped although an agent "B" exists; the call's table replaces
    // the default one, so C finds no agent "C"; D's empty name binds nothing.
    EXPECT_EQ(instance->GetAgentInstCount(), 1);
    ASSERT_TRUE(instance->FindAgentInstance("a"));
    EXPECT_EQ(instance->FindAgentInstance("A")->GetAgent(), ann.Get());
    EXPECT_EQ(instance->FindAgentInst(ann.Get()), instance->FindAgentInstance("A"));
    EXPECT_FALSE(instance->FindAgentInst(b.Get()));

    // An empty table and no table both take the default one; without kPauseAtEnd the flag goes.
    chore.mFlags.mFlags = 0;
    for (const bool givesEmptyTable : {true, false}) {
        SCOPED_TRACE(givesEmptyTable);
        mConsole.Clear();
        Map<String, String> empty;
        PlaybackController* other = NewController();
        other->SetFlags(PlaybackFlags::kPauseAtEnd);
        ChoreInst* second = chore.CreateInstance(-5, givesEmptyTable ? &empty : nullptr, other);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(other->GetPriority(), -5);
        EXPECT_FALSE(other->TestFlags(PlaybackFlags::kPauseAtEnd));
        EXPECT_EQ(mConsole.Lines(),
                  (std::vector<ConsoleLine>{{0, "", "Remapping chore agent \"C\" to world agent \"Cy\""}}));
        EXPECT_EQ(second->GetAgentInstCount(), 2); // B by its own name, C as Cy
        ASSERT_TRUE(second->FindAgentInstance("C"));
        EXPECT_EQ(second->FindAgentInstance("C")->GetAgent(), cy.Get());
    }
    EXPECT_EQ(chore.CreateInstance(1, nullptr, nullptr), nullptr);
}

TEST_F(ChoreInstTest, BuildingLoadsTheChoresResourcesAndDependenciesFirst) {
    AddDependentFile("listed.tdep", {});
    AddDependentFile("played.tdep", {});
    Chore chore;
    chore.mDependencies.SetNames(Names({"listed.tdep"}));
    chore.AddResource()->mhObject.SetObject(String("played.tdep"), GetMetaClassDescription<TestDependent>());
    ASSERT_FALSE(IsLoaded("played.tdep"));
    ASSERT_NE(chore.CreateInstance(0, nullptr, NewController()), nullptr);
    EXPECT_TRUE(IsLoaded("listed.tdep"));
    EXPECT_TRUE(IsLoaded("played.tdep"));
}

TEST_F(ChoreInstTest, AnAgentsValuesPlayUnderTheirResourceLaneOnlyWithinItsBlocks) {
    const Ptr<Agent> x = MakeAgent("X");
    auto* moving = Animation::NewValue<TimeValue>("Alpha");
    const Handle<Animation> wave = CacheAnimation("wave.anm", {moving});
    Chore chore;
    chore.mName = "wave.chore";
    chore.mLength = 6.0f;
    ChoreAgent* agent = chore.AddAgent();
    agent->mAgentName = "X";
    AddResource(chore, *agent, wave, {{1.0f, 3.0f, false, 1.0f}, {4.0f, 5.0f, false, 1.0f}});
    ChoreResource* off = AddResource(chore, *agent, wave, {});
    off->mbEnabled = false;

    PlaybackController* controller = NewController();
    ChoreInst* instance = chore.CreateInstance(10, nullptr, controller);
    ASSERT_NE(instance, nullptr);
    const Ptr<ChoreAgentInst> played = instance->FindAgentInst(x.Get());
    ASSERT_TRUE(played);
    EXPECT_EQ(played->mLength, 6.0f);
    // One lane, for the enabled resource, a child of the chore's controller.
    ASSERT_EQ(instance->GetLaneCount(), 1);
    PlaybackController* lane = instance->GetLane(0);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->GetParent(), controller);
    EXPECT_EQ(instance->GetLane(1), nullptr);
    ASSERT_EQ(played->mValues.GetSize(), 1);
    AnimationValueInterfaceBase* mixer = played->mValues[0].Get();
    EXPECT_EQ(mixer->mName, Symbol("Alpha"));
    EXPECT_EQ(Contributions(mixer), 1);

    controller->Play();
    PlaybackController::UpdateAll(0.0f, 0.0f); // the pass after Play only clears the start mark
    struct Step {
        float advance;
        bool active;
        float laneTime;
    };
    // Chore times 0, 2, 3.5, 4.5, 5.5: before, inside, between, inside the second, after.
    for (const Step& step : {Step{0.0f, false, 0.0f}, Step{2.0f, true, 1.0f}, Step{1.5f, false, 1.0f},
                             Step{1.0f, true, 0.5f}, Step{1.0f, false, 0.5f}}) {
        SCOPED_TRACE(controller->GetTime() + step.advance);
        if (step.advance > 0.0f)
            PlaybackController::UpdateAll(step.advance, step.advance);
        ChoreInst::UpdateAll();
        EXPECT_EQ(lane->IsActive(), step.active);
        EXPECT_FLOAT_EQ(lane->GetCurrentTime(), step.laneTime);
        if (step.active) {
            ComputedValue<float> result;
            mixer->ComputeValue(&result, controller->GetCurrentTime(), 1.0f);
            EXPECT_FLOAT_EQ(result.mValue, step.laneTime);
        }
    }

    // Killing the chore kills its lanes and takes the values out of the mixers.
    const Ptr<PlaybackController> heldLane(lane);
    controller->Kill();
    EXPECT_TRUE(heldLane->TestFlags(PlaybackFlags::kKilled));
    EXPECT_EQ(heldLane->GetParent(), nullptr);
    EXPECT_EQ(Contributions(mixer), 0);
    EXPECT_EQ(instance->GetLaneCount(), 0);
}

TEST_F(ChoreInstTest, TheAgentsMixersHoldTheChoreUnderItsControllerUntilItIsKilled) {
    const Ptr<Agent> x = MakeAgent("X");
    const Handle<PropertySet> props = mpCache->AddCachedObject<PropertySet>(String("x.prop"), new PropertySet());
    x->SetRuntimeProperties(props);
    props.GetObject()->SetKeyValue(Symbol("Alpha"), -1.0f, true);
    const Handle<Animation> wave = CacheAnimation(
        "wave.anm", {Animation::NewValue<TimeValue>("Alpha", AnimationValueInterfaceBase::kValuePropertyTarget)});
    Chore chore;
    chore.mName = "wave.chore";
    chore.mLength = 4.0f;
    ChoreAgent* agent = chore.AddAgent();
    agent->mAgentName = "X";
    AddResource(chore, *agent, wave, {{1.0f, 4.0f, false, 1.0f}});

    PlaybackController* controller = NewController();
    ChoreInst* instance = chore.CreateInstance(10, nullptr, controller);
    ASSERT_NE(instance, nullptr);
    AnimationManager* manager = AnimationManager::FromAgent(x.Get(), false);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetControllers().count(Ptr<PlaybackController>(controller)), 1u);
    AnimationManager::AnimatedPropertyValue* alpha = manager->FindAnimatedProperty(Symbol("Alpha"));
    ASSERT_NE(alpha, nullptr);
    // The agent's mixer holds the instance's mixer of that name under the chore's controller.
    ASSERT_EQ(alpha->mpBaseMixer->GetInactiveValues().GetCount() + alpha->mpBaseMixer->GetActiveValues().GetCount(), 1);
    const AnimationMixerValueInfo* entry = alpha->mpBaseMixer->GetInactiveValues().GetHead();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mpController.Get(), controller);
    EXPECT_EQ(entry->mpValue, instance->FindAgentInst(x.Get())->mValues[0].Get());

    controller->Play();
    PlaybackController::UpdateAll(0.0f, 0.0f);
    float value = 0.0f;
    for (const float chore_time : {1.5f, 2.5f}) {
        SCOPED_TRACE(chore_time);
        PlaybackController::UpdateAll(chore_time - controller->GetTime(), 0.0f);
        ChoreInst::UpdateAll();
        manager->Update(AnimationManager::kTargetProperties);
        ASSERT_TRUE(props.GetObject()->GetKeyValue(Symbol("Alpha"), value, false));
        EXPECT_FLOAT_EQ(value, chore_time - 1.0f); // the lane's time: the chore's minus the block start
    }

    controller->Kill();
    EXPECT_EQ(manager->GetControllers().count(Ptr<PlaybackController>(controller)), 0u);
    EXPECT_EQ(alpha->mpBaseMixer->GetInactiveValues().GetCount() + alpha->mpBaseMixer->GetActiveValues().GetCount(), 0);
}

// Chore instances, their agents' instances and their lane arrays lie in pools of their kinds in
// the order they were made, and go back there when the chores die; the registry makes and frees
// instances there too. More lanes than a pooled array holds move to the heap (ASan checks each
// array goes back where it came from).
TEST_F(ChoreInstTest, InstancesLieInTheirKindsPoolsInCreationOrderUntilTheChoresDie) {
    MemoryPool& chores = ChoreInst::GetPool();
    MemoryPool& agents = ChoreAgentInst::GetPool();
    MemoryPool& lanes = ChoreInst::GetLanePool();
    const std::int64_t choresBefore = chores.GetUsedBytes();
    const std::int64_t agentsBefore = agents.GetUsedBytes();
    const std::int64_t lanesBefore = lanes.GetUsedBytes();
    {
        const FreshPoolSlots freshChores(chores);
        const FreshPoolSlots freshAgents(agents);
        const FreshPoolSlots freshLanes(lanes);
        // What the held slots count as used.
        const std::int64_t lanesHeld = lanes.GetUsedBytes();
        const Handle<Animation> wave = CacheAnimation(
            "wave.anm", {Animation::NewValue<TimeValue>("Alpha", AnimationValueInterfaceBase::kValuePropertyTarget)});
        Chore chore;
        chore.mName = "wave.chore";
        chore.mLength = 4.0f;
        for (const char* name : {"X", "Y", "Z"}) {
            const Ptr<Agent> agent = MakeAgent(name);
            const Handle<PropertySet> props =
                mpCache->AddCachedObject<PropertySet>(String(name) + ".prop", new PropertySet());
            agent->SetRuntimeProperties(props);
            props.GetObject()->SetKeyValue(Symbol("Alpha"), -1.0f, true);
            ChoreAgent* choreAgent = chore.AddAgent();
            choreAgent->mAgentName = name;
            AddResource(chore, *choreAgent, wave, {{0.0f, 4.0f, false, 1.0f}});
        }

        std::vector<const void*> instances;
        std::vector<const void*> agentInstances;
        for (int i = 0; i < 2; ++i) {
            ChoreInst* instance = chore.CreateInstance(10, nullptr, NewController());
            ASSERT_NE(instance, nullptr);
            instances.push_back(instance);
            for (const char* name : {"X", "Y", "Z"})
                agentInstances.push_back(instance->FindAgentInstance(String(name)).Get());
        }
        EXPECT_TRUE(freshChores.AreSideBySide(instances));
        EXPECT_TRUE(freshAgents.AreSideBySide(agentInstances));
        // Three lanes each, in one pooled array each.
        EXPECT_EQ(static_cast<const ChoreInst*>(instances[1])->GetLaneCount(), 3);
        EXPECT_EQ(lanes.GetUsedBytes(), lanesHeld + 2 * lanes.GetElementSize());

        // Five resources on one agent: the lanes outgrow the pooled array and move to the heap.
        Chore wide;
        wide.mName = "wide.chore";
        wide.mLength = 4.0f;
        ChoreAgent* x = wide.AddAgent();
        x->mAgentName = "X";
        for (int i = 0; i < 5; ++i)
            AddResource(wide, *x, wave, {{0.0f, 4.0f, false, 1.0f}});
        ChoreInst* wideInstance = wide.CreateInstance(10, nullptr, NewController());
        ASSERT_NE(wideInstance, nullptr);
        ASSERT_EQ(wideInstance->GetLaneCount(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_NE(wideInstance->GetLane(i), nullptr) << i;
        EXPECT_EQ(lanes.GetUsedBytes(), lanesHeld + 2 * lanes.GetElementSize());

        MetaClassDescription* description = GetMetaClassDescription<ChoreInst>();
        const std::int64_t live = chores.GetUsedBytes();
        void* made = description->New();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(chores.GetUsedBytes(), live + chores.GetElementSize());
        description->Delete(made);
        EXPECT_EQ(chores.GetUsedBytes(), live);

        for (Ptr<PlaybackController>& controller : mControllers)
            controller->Kill();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
    }
    EXPECT_EQ(chores.GetUsedBytes(), choresBefore);
    EXPECT_EQ(agents.GetUsedBytes(), agentsBefore);
    EXPECT_EQ(lanes.GetUsedBytes(), lanesBefore);
}

TEST_F(ChoreInstTest, EveryValueIsMixedAsItsOwnFlagsSayWhateverTheOrderOfTheResources) {
    RegisterMixerCreator<Transform>();
    constexpr std::uint32_t kProperty = AnimationValueInterfaceBase::kValuePropertyTarget;
    constexpr std::uint32_t kAdditive = AnimationValueInterfaceBase::kValueAdditive;
    constexpr std::uint32_t kHomogenized = AnimationValueInterfaceBase::kValueHomogenized;
    for (const bool additiveFirst : {true, false}) {
        SCOPED_TRACE(additiveFirst ? "additive resource first" : "plain resource first");
        const std::string tag = additiveFirst ? "1" : "2";
        const Ptr<Agent> x = MakeAgent(("X" + tag).c_str());
        const Handle<PropertySet> props =
            mpCache->AddCachedObject<PropertySet>(String(("x" + tag + ".prop").c_str()), new PropertySet());
        x->SetRuntimeProperties(props);
        props.GetObject()->SetKeyValue(Symbol("Alpha"), -1.0f, true);
        auto* homogenised = Animation::NewValue<SlidingJoint>("arm");
        homogenised->mFlags |= kHomogenized;
        const Handle<Animation> plain =
            CacheAnimation(("plain" + tag + ".anm").c_str(), {Animation::NewValue<FixedValue>("Alpha", kProperty, 7.0f),
                                                              Animation::NewValue<SlidingJoint>("arm")});
        const Handle<Animation> additive =
            CacheAnimation(("additive" + tag + ".anm").c_str(),
                           {Animation::NewValue<FixedValue>("Alpha", kProperty | kAdditive, 2.0f), homogenised});
        Chore chore;
        chore.mLength = 4.0f;
        ChoreAgent* agent = chore.AddAgent();
        agent->mAgentName = x->GetName();
        AddResource(chore, *agent, additiveFirst ? additive : plain, {});
        AddResource(chore, *agent, additiveFirst ? plain : additive, {});
        PlaybackController* controller = NewController();
        ChoreInst* instance = chore.CreateInstance(0, nullptr, controller);
        ASSERT_NE(instance, nullptr);
        const Ptr<ChoreAgentInst> played = instance->FindAgentInst(x.Get());
        ASSERT_TRUE(played);

        // One mixer per name, type and flags: each value lands in a mixer flagged as it is.
        EXPECT_EQ(played->mValues.GetSize(), 4);
        for (const Ptr<AnimationValueInterfaceBase>& value : played->mValues) {
            const auto* mixer = dynamic_cast<const AnimationMixerBase*>(value.Get());
            ASSERT_NE(mixer, nullptr);
            SCOPED_TRACE(testing::Message() << mixer->mName.AsString() << " flags " << mixer->mFlags);
            EXPECT_EQ(Contributions(mixer), 1);
            for (const auto* list : {&mixer->GetActiveValues(), &mixer->GetInactiveValues()}) {
                for (const AnimationMixerValueInfo* entry = list->GetHead(); entry != nullptr;
                     entry = LinkedList<AnimationMixerValueInfo, 0>::Next(entry))
                    EXPECT_EQ(entry->mpValue->mFlags & (kAdditive | kHomogenized),
                              mixer->mFlags & (kAdditive | kHomogenized));
            }
        }

        // The plain value sets the property; the additive one does not hide it.
        AnimationManager* manager = AnimationManager::FromAgent(x.Get(), false);
        ASSERT_NE(manager, nullptr);
        controller->Play();
        PlaybackController::UpdateAll(0.0f, 0.0f);
        PlaybackController::UpdateAll(1.0f, 1.0f);
        ChoreInst::UpdateAll();
        manager->Update(AnimationManager::kTargetProperties);
        float value = 0.0f;
        ASSERT_TRUE(props.GetObject()->GetKeyValue(Symbol("Alpha"), value, false));
        EXPECT_EQ(value, 7.0f);
    }
}

TEST_F(ChoreInstTest, AnAgentsJointMovesWithTheChoreOverTheFrames) {
    const Handle<Skeleton> body = CacheArmSkeleton();
    const Handle<PropertySet> module =
        mpCache->AddCachedObject<PropertySet>(String("module_skeleton.prop"), new PropertySet());
    const Handle<PropertySet> props = mpCache->AddCachedObject<PropertySet>(String("x.prop"), new PropertySet());
    props.GetObject()->AddParent(module, false);
    props.GetObject()->SetKeyValue(Symbol(SkeletonInstance::kSkeletonFileKey), body, true);
    Ptr<Agent> x = MakeAgent("X");
    x->SetRuntimeProperties(props);
    SkeletonInstance::SetupAgent(x, module);
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(x.Get());
    ASSERT_NE(instance, nullptr);
    Node* arm = instance->FindNode(Symbol("arm"))->mpNode.Get();

    const Handle<Animation> slide = CacheAnimation("slide.anm", {Animation::NewValue<SlidingJoint>("arm")});
    Chore chore;
    chore.mLength = 4.0f;
    ChoreAgent* agent = chore.AddAgent();
    agent->mAgentName = "X";
    AddResource(chore, *agent, slide, {{0.0f, 4.0f, false, 1.0f}});
    PlaybackController* controller = NewController();
    ASSERT_NE(chore.CreateInstance(0, nullptr, controller), nullptr);
    AnimationManager* manager = AnimationManager::FromAgent(x.Get(), false);
    ASSERT_NE(manager, nullptr);
    controller->Play();
    PlaybackController::UpdateAll(0.0f, 0.0f);

    std::vector<float> positions;
    for (int frame = 0; frame < 3; ++frame) {
        PlaybackController::UpdateAll(1.0f, 1.0f);
        ChoreInst::UpdateAll();
        GameEngineCore::UpdateFrameTimer(0.0f);
        manager->Update(AnimationManager::kTargetSkeleton);
        positions.push_back(arm->mLocalPosition.x);
    }
    EXPECT_LT(positions[0], positions[1]);
    EXPECT_LT(positions[1], positions[2]);

    controller->Kill();
    EXPECT_EQ(
        static_cast<AnimationMixerBase*>(instance->FindNode(Symbol("arm"))->mpMixer)->GetActiveValues().GetCount() +
            static_cast<AnimationMixerBase*>(instance->FindNode(Symbol("arm"))->mpMixer)
                ->GetInactiveValues()
                .GetCount(),
        0);
    GameEngineCore::GetFrameTimer() = FrameTimer();
}

// Agents made, partly deleted and made again take the freed places of every kind of record
// (nodes, joint arrays, managers, mixers, chore instances, lanes, controllers): each frames the
// same pose and property at the same chore time as any other agent did.
TEST_F(ChoreInstTest, AWorldMadePartlyDeletedAndMadeAgainFramesTheSameResults) {
    const Handle<Skeleton> body = CacheArmSkeleton();
    const Handle<PropertySet> module =
        mpCache->AddCachedObject<PropertySet>(String("module_skeleton.prop"), new PropertySet());
    const Handle<Animation> slide = CacheAnimation(
        "slide.anm", {Animation::NewValue<SlidingJoint>("arm"),
                      Animation::NewValue<TimeValue>("Alpha", AnimationValueInterfaceBase::kValuePropertyTarget)});
    Chore chore;
    chore.mLength = 8.0f;
    ChoreAgent* actor = chore.AddAgent();
    actor->mAgentName = "Actor";
    AddResource(chore, *actor, slide, {{0.0f, 8.0f, false, 1.0f}});

    struct Member {
        Ptr<Agent> mpAgent;
        PlaybackController* mpController;
    };
    std::vector<Member> world;
    auto make = [&](int id) {
        const String name((std::string("A") + std::to_string(id)).c_str());
        const Handle<PropertySet> props = mpCache->AddCachedObject<PropertySet>(name + ".prop", new PropertySet());
        props.GetObject()->AddParent(module, false);
        props.GetObject()->SetKeyValue(Symbol(SkeletonInstance::kSkeletonFileKey), body, true);
        props.GetObject()->SetKeyValue(Symbol("Alpha"), -1.0f, true);
        Ptr<Agent> agent = MakeAgent(name.c_str());
        agent->SetRuntimeProperties(props);
        SkeletonInstance::SetupAgent(agent, module);
        ASSERT_NE(SkeletonInstance::FindOnAgent(agent.Get()), nullptr);
        Map<String, String> remap;
        remap[String("Actor")] = name;
        PlaybackController* controller = NewController();
        ASSERT_NE(chore.CreateInstance(0, &remap, controller), nullptr);
        controller->Play();
        world.push_back({agent, controller});
    };
    // What every agent shows at each chore time: the first one seen at a time sets it.
    std::map<float, std::pair<float, float>> seen;
    auto frame = [&] {
        PlaybackController::UpdateAll(0.5f, 0.5f);
        ChoreInst::UpdateAll();
        GameEngineCore::UpdateFrameTimer(0.0f);
        AnimationManager::UpdateAll(AnimationManager::kTargetProperties | AnimationManager::kTargetSkeleton);
        for (const Member& member : world) {
            const float time = member.mpController->GetTime();
            SCOPED_TRACE(std::string(member.mpAgent->GetName().c_str()) + " at " + std::to_string(time));
            SkeletonInstance* instance = SkeletonInstance::FindOnAgent(member.mpAgent.Get());
            ASSERT_NE(instance, nullptr);
            float alpha = 0.0f;
            ASSERT_TRUE(member.mpAgent->GetRuntimeProperties()->GetKeyValue(Symbol("Alpha"), alpha, false));
            const std::pair<float, float> shown(instance->FindNode(Symbol("arm"))->mpNode->mLocalPosition.x, alpha);
            const auto [place, first] = seen.emplace(time, shown);
            EXPECT_EQ(place->second, shown);
        }
    };

    for (int id = 0; id < 8; ++id)
        make(id);
    for (int i = 0; i < 3; ++i)
        frame();
    // Every other agent goes with its chore; new ones take their places and start their chores.
    for (std::size_t i = 1; i < world.size(); ++i) {
        world[i].mpController->Kill();
        Agent::DeleteAgent(world[i].mpAgent);
        world.erase(world.begin() + static_cast<std::ptrdiff_t>(i));
    }
    PlaybackController::DeleteUnreferenced();
    for (int id = 8; id < 12; ++id)
        make(id);
    for (int i = 0; i < 4; ++i)
        frame();
    // Again, with the dead controllers left to the frame's pass, which deletes them among the
    // live ones and those made since.
    for (std::size_t i = 0; i < world.size(); ++i) {
        world[i].mpController->Kill();
        std::erase_if(mControllers,
                      [&](const Ptr<PlaybackController>& held) { return held.Get() == world[i].mpController; });
        Agent::DeleteAgent(world[i].mpAgent);
        world.erase(world.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (int id = 12; id < 15; ++id)
        make(id);
    for (int i = 0; i < 3; ++i)
        frame();

    // The chore moved the arm and keyed the property at every time seen.
    ASSERT_GE(seen.size(), 6u);
    for (const auto& [time, shown] : seen) {
        SCOPED_TRACE(time);
        EXPECT_FLOAT_EQ(shown.first, time);
        EXPECT_FLOAT_EQ(shown.second, time);
    }
    GameEngineCore::GetFrameTimer() = FrameTimer();
}

TEST_F(ChoreInstTest, ConstantAndMoverValuesStayOutWhenTheFlagsSaySo) {
    const Ptr<Agent> x = MakeAgent("X");
    const Handle<Animation> wave = CacheAnimation(
        "wave.anm", {Animation::NewValue<TimeValue>("Alpha"), Animation::NewValue<TimeValue>("Still", 0u, true),
                     Animation::NewValue<TimeValue>("absoluteNode", MoverKind())});
    struct Case {
        const char* label;
        std::uint32_t controllerFlags;
        std::uint32_t resourceFlags;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{"everything", 0u, 0u, {"Alpha", "Still", "absoluteNode"}},
                          Case{"no constants", PlaybackFlags::kSkipConstantValues, 0u, {"Alpha", "absoluteNode"}},
                          Case{"no mover", 0u, ChoreResource::kNoMoverValues, {"Alpha", "Still"}}}) {
        SCOPED_TRACE(c.label);
        Chore chore;
        ChoreAgent* agent = chore.AddAgent();
        agent->mAgentName = "X";
        AddResource(chore, *agent, wave, {{0.0f, 1.0f, false, 1.0f}}, c.resourceFlags);
        PlaybackController* controller = NewController();
        controller->SetFlags(c.controllerFlags);
        ChoreInst* instance = chore.CreateInstance(0, nullptr, controller);
        ASSERT_NE(instance, nullptr);
        const Ptr<ChoreAgentInst> played = instance->FindAgentInstance("X");
        ASSERT_TRUE(played);
        std::vector<Symbol> names;
        for (const Ptr<AnimationValueInterfaceBase>& value : played->mValues)
            names.push_back(value->mName);
        std::vector<Symbol> wanted;
        for (const std::string& name : c.names)
            wanted.emplace_back(name.c_str());
        EXPECT_EQ(names, wanted);
    }
}

TEST_F(ChoreInstTest, ACameraAgentHasALayerOfItsOwnWhilePlayingAndItsEndHoldsDrawingBack) {
    mScenes.push_back(std::make_unique<Scene>());
    Scene* room = mScenes.back().get();
    Scene::CameraLayer* base = room->AddCameraLayer(String("room"), 0);
    const Ptr<Agent> fixed = MakeAgent("Fixed", room);
    base->PushCamera(fixed.Get());
    const Ptr<Agent> cam = MakeAgent("ChoreCam", room);
    ASSERT_NE(cam->GetNode()->AddObjData(new Camera(), Symbol()), nullptr);
    const Ptr<Agent> actor = MakeAgent("Actor", room); // no camera: no layer

    Chore chore;
    chore.mName = "cut.chore";
    chore.mLength = 2.0f;
    chore.mRenderDelay = 3;
    chore.AddAgent()->mAgentName = "ChoreCam";
    chore.AddAgent()->mAgentName = "Actor";
    PlaybackController* controller = NewController();
    ChoreInst* instance = chore.CreateInstance(0, nullptr, controller);
    ASSERT_NE(instance, nullptr);
    const Ptr<ChoreAgentInst> camera = instance->FindAgentInst(cam.Get());
    ASSERT_TRUE(camera);
    EXPECT_FALSE(camera->HasCameraLayer());
    EXPECT_EQ(room->GetCamera().Get(), fixed.Get());

    controller->Play();
    EXPECT_TRUE(camera->HasCameraLayer());
    EXPECT_NE(camera->GetCameraLayerOwner(), 0);
    EXPECT_FALSE(instance->FindAgentInst(actor.Get())->HasCameraLayer());
    EXPECT_EQ(room->GetCamera().Get(), cam.Get());

    controller->Kill();
    EXPECT_FALSE(camera->HasCameraLayer());
    EXPECT_EQ(room->GetCamera().Get(), fixed.Get());
    EXPECT_EQ(room->GetBaseCameraLayer(), base);
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 3);
}

TEST_F(ChoreInstTest, AnAttachedAgentHangsFromItsTargetWhilePlaying) {
    const Ptr<Agent> horse = MakeAgent("Horse");
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave);
        const Ptr<Agent> rider = MakeAgent(leave ? "Stays" : "Rider");
        Chore chore;
        ChoreAgent* agent = chore.AddAgent();
        agent->mAgentName = rider->GetName();
        agent->mAttachment.mbDoAttach = true;
        agent->mAttachment.mAttachTo = "horse";
        agent->mAttachment.mAttachPos = Vector3(0.0f, 2.0f, 0.0f);
        agent->mAttachment.mbLeaveAttachedWhenComplete = leave;
        PlaybackController* controller = NewController();
        ASSERT_NE(chore.CreateInstance(0, nullptr, controller), nullptr);
        EXPECT_EQ(rider->GetNode()->mpParent, nullptr);
        controller->Play();
        EXPECT_EQ(rider->GetNode()->mpParent, horse->GetNode());
        EXPECT_EQ(rider->GetNode()->mLocalPosition.y, 2.0f);
        controller->Kill();
        EXPECT_EQ(rider->GetNode()->mpParent == horse->GetNode(), leave);
    }
}

TEST_F(ChoreInstTest, ACompletedChoreResetsTheNavigationCamerasOnlyWhenItsFlagAsks) {
    ChoreHooks hooks = GetChoreHooks();
    hooks.mpResetAllNavCams = [] { ++gNavCamResets; };
    SetChoreHooks(hooks);
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        mConsole.Clear();
        Chore chore;
        chore.mName = "pan.chore";
        chore.mFlags.mFlags = reset ? Chore::kResetNavCamsWhenDone : 0u;
        PlaybackController* controller = NewController();
        ASSERT_NE(chore.CreateInstance(0, nullptr, controller), nullptr);
        controller->CallCompletionCallbacks();
        EXPECT_EQ(gNavCamResets, reset ? 1 : 0);
        EXPECT_EQ(mConsole.HasLine(0, "ChoreInst::PlaybackCompleted pan.chore is reseting nav cameras..."), reset);
        gNavCamResets = 0;
    }
}

TEST_F(ChoreInstTest, AChoreInsideAChorePlaysItsAgentOfTheSameNameOnTheLane) {
    const Ptr<Agent> x = MakeAgent("X");
    const Handle<Animation> wave = CacheAnimation("wave.anm", {Animation::NewValue<TimeValue>("Alpha")});
    const Handle<Animation> nod = CacheAnimation("nod.anm", {Animation::NewValue<TimeValue>("Beta")});
    auto* inner = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
    const Handle<Chore> innerHandle = mpCache->AddCachedObject<Chore>(String("inner.chore"), inner);
    ChoreAgent* other = inner->AddAgent();
    other->mAgentName = "Other";
    AddResource(*inner, *other, nod, {});
    ChoreAgent* same = inner->AddAgent();
    same->mAgentName = "x";
    AddResource(*inner, *same, wave, {});

    Chore outer;
    ChoreAgent* agent = outer.AddAgent();
    agent->mAgentName = "X";
    AddResource(outer, *agent, innerHandle, {{0.0f, 2.0f, false, 1.0f}});
    PlaybackController* controller = NewController();
    ChoreInst* instance = outer.CreateInstance(0, nullptr, controller);
    ASSERT_NE(instance, nullptr);
    const Ptr<ChoreAgentInst> played = instance->FindAgentInst(x.Get());
    ASSERT_TRUE(played);
    ASSERT_EQ(played->mValues.GetSize(), 1);
    EXPECT_EQ(played->mValues[0]->mName, Symbol("Alpha"));
    const auto* mixer = dynamic_cast<const AnimationMixerBase*>(played->mValues[0].Get());
    ASSERT_NE(mixer, nullptr);
    const AnimationMixerValueInfo* entry = mixer->GetInactiveValues().GetHead();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mpController.Get(), instance->GetLane(0));
}

TEST_F(ChoreInstTest, ResourceIndicesOutsideTheChoreAreSkipped) {
    const Ptr<Agent> x = MakeAgent("X");
    const Handle<Animation> wave = CacheAnimation("wave.anm", {Animation::NewValue<TimeValue>("Alpha")});
    Chore chore;
    ChoreAgent* agent = chore.AddAgent();
    agent->mAgentName = "X";
    for (const std::int32_t index : {-1, 5, 0x7FFFFFFF})
        agent->mResources.AppendElement(index);
    AddResource(chore, *agent, wave, {});
    ChoreInst* instance = chore.CreateInstance(0, nullptr, NewController());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetLaneCount(), 1);
    ASSERT_TRUE(instance->FindAgentInst(x.Get()));
    EXPECT_EQ(instance->FindAgentInst(x.Get())->mValues.GetSize(), 1);
}

TEST_F(ChoreInstTest, AChoreThatPlaysItselfStopsAtTheNestingLimit) {
    const Ptr<Agent> x = MakeAgent("X");
    auto* looped = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
    const Handle<Chore> self = mpCache->AddCachedObject<Chore>(String("loop.chore"), looped);
    ChoreAgent* agent = looped->AddAgent();
    agent->mAgentName = "X";
    ChoreResource* resource = looped->AddResource();
    resource->mhObject = self;
    agent->mResources.AppendElement(0);
    PlaybackController* controller = NewController();
    ChoreInst* instance = looped->CreateInstance(0, nullptr, controller);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetAgentInstCount(), 1);
}

} // namespace
