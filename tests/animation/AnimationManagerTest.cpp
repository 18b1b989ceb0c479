// The animation manager: binding an animation's values to an agent's targets under a
// controller, the animated properties and their per-frame writes, companion animations, and
// unbinding when controllers are killed.
#include "SkeletonTestSupport.h"

#include "animation/AnimatedValueTarget.h"
#include "animation/Animation.h"
#include "animation/AnimationHooks.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationMixer.h"
#include "animation/ComputedValueDerived.h"
#include "animation/SingleValue.h"
#include "meta/Method1.h"
#include "testsupport/FreshPoolSlots.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kPropertyTarget = AnimationValueInterfaceBase::kValuePropertyTarget;

std::uint32_t KindBits(int kind) {
    return static_cast<std::uint32_t>(kind) << AnimationValueInterfaceBase::kTargetKindShift;
}

// The text of the routing test's value names (a Symbol keeps only its hash).
std::string NameOf(const Symbol& symbol) {
    for (const char* name :
         {"move", "tex15", "tex16", "tex31", "kind32", "vert64", "vert96", "kind97", "styled", "both"}) {
        if (Symbol(name) == symbol)
            return name;
    }
    return "?";
}

// Stands in for the mover, the mesh or the style: logs what it is given and told.
class RecordingTarget : public AnimatedValueTarget {
public:
    explicit RecordingTarget(std::vector<std::string>* log) : mpLog(log) {}
    bool AddAnimatedValue(Ptr<PlaybackController>& /*controller*/, AnimationValueInterfaceBase* value,
                          Route route) override {
        static const char* const kRoutes[] = {"mover", "texture", "vertex", "style"};
        mpLog->push_back(std::string(kRoutes[route]) + ":" + NameOf(value->mName));
        return true;
    }
    void RemoveAnimatedValues(PlaybackController* controller) override { mRemoved.push_back(controller); }
    void UpdateAnimatedValues() override { ++mUpdates; }

    std::vector<std::string>* mpLog;
    std::vector<PlaybackController*> mRemoved;
    int mUpdates = 0;
};

// The targets the hooks hand out, one test at a time.
RecordingTarget* gMover = nullptr;
RecordingTarget* gMesh = nullptr;
RecordingTarget* gStyle = nullptr;
int gMoverRequests = 0;

int gFloatChanges = 0;
void CountFloatChange(float) {
    ++gFloatChanges;
}

// Counts the completion calls of a controller.
struct CompletionCounter {
    void OnComplete(PlaybackController*) { ++mCalls; }
    int mCalls = 0;
};

} // namespace

class AnimationManagerTest : public SkeletonTest {
protected:
    AnimationManagerTest() : mSavedHooks(GetAnimationHooks()) {
        RegisterMixerCreators();
        RegisterComputedValueCreators();
        GetMetaClassDescription<Animation>();
        gMover = gMesh = gStyle = nullptr;
        gMoverRequests = 0;
        gFloatChanges = 0;
    }
    ~AnimationManagerTest() override {
        // Agents go first (their managers kill what is bound), then the animations.
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        SetAnimationHooks(mSavedHooks);
    }

    // The targets outlive the agents, which tell them of kills as they go.
    void InstallRecordingTargets() {
        gMover = &mMover;
        gMesh = &mMesh;
        gStyle = &mStyle;
        AnimationHooks hooks = GetAnimationHooks();
        hooks.mpGetMover = [](Agent*, Ptr<PlaybackController>&, Animation*) -> AnimatedValueTarget* {
            ++gMoverRequests;
            return gMover;
        };
        hooks.mpFindMesh = [](Agent*) -> AnimatedValueTarget* { return gMesh; };
        hooks.mpFindStyle = [](Agent*) -> AnimatedValueTarget* { return gStyle; };
        SetAnimationHooks(hooks);
    }

    // A cached animation of the values (it owns them), named as its record.
    Handle<Animation> CacheAnimation(const std::string& name, const std::vector<AnimationValueInterfaceBase*>& values) {
        auto* animation = static_cast<Animation*>(MetaClassDescription_Typed<Animation>::New());
        for (AnimationValueInterfaceBase* value : values)
            animation->AddValue(value);
        // As loading names it.
        animation->mName = Symbol(name.c_str());
        return mCache.AddCachedObject<Animation>(String(name.c_str()), animation);
    }

    template <class T>
    static SingleValue<T>* Constant(const char* name, const T& value, std::uint32_t flags = kPropertyTarget) {
        auto* single = Animation::NewValue<SingleValue<T>>();
        single->mName = Symbol(name);
        single->mFlags = flags;
        single->mValue = value;
        return single;
    }

    // An agent whose runtime set is props (made here), with its manager.
    AnimationManager* ManagedAgent(const char* name, Handle<PropertySet>& props, Scene* scene = nullptr) {
        Ptr<Agent> agent = Agent::CreateAgent(String(name), scene);
        props = MakeSet(std::string(name) + ".prop");
        agent->SetRuntimeProperties(props);
        return AnimationManager::FromAgent(agent.Get(), true);
    }

    static int Entries(const AnimationMixerBase& mixer) {
        return mixer.GetActiveValues().GetCount() + mixer.GetInactiveValues().GetCount();
    }

    static float FloatKey(const Handle<PropertySet>& props, const char* key) {
        float value = -1.0f;
        EXPECT_TRUE(Of(props).GetKeyValue(Symbol(key), value, false));
        return value;
    }

    AnimationHooks mSavedHooks;
    std::vector<std::string> mLog;
    RecordingTarget mMover{&mLog};
    RecordingTarget mMesh{&mLog};
    RecordingTarget mStyle{&mLog};
};

TEST_F(AnimationManagerTest, EachApplyAddsOneKillCallbackAndEachKillRunUndoesOne) {
    Scene* scene = MakeScene();
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Ann", props, scene);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(AnimationManager::FromAgent(manager->GetAgent(), true), manager);
    Of(props).SetKeyValue(Symbol("Alpha"), 0.0f, true);
    Handle<Animation> first = CacheAnimation("one.anm", {Constant<float>("Alpha", 1.0f)});
    Handle<Animation> second = CacheAnimation("two.anm", {Constant<float>("Alpha", 2.0f)});

    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, first.GetObject(), AnimationManager::kTargetAll, 0, 0);
    manager->ApplyAnimation(controller, second.GetObject());
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 2);
    EXPECT_EQ(manager->GetAnimationCount(), 2);
    EXPECT_EQ(manager->GetControllers().size(), 1u);
    EXPECT_EQ(controller->GetScene(), scene);
    // Both animations stay loaded while the controller lives.
    EXPECT_EQ(first.GetObjectInfo()->GetLockCount(), 1);
    EXPECT_EQ(second.GetObjectInfo()->GetLockCount(), 1);

    const AnimationManager::AnimatedPropertyValue* record = manager->FindAnimatedProperty(Symbol("Alpha"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Entries(*record->mpBaseMixer), 2);

    manager->OnControllerKilled(controller.Get());
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 1);
    EXPECT_EQ(manager->GetAnimationCount(), 1);
    // Listed until its last callback has run.
    EXPECT_EQ(manager->GetControllers().size(), 1u);
    EXPECT_TRUE(record->mpBaseMixer->GetActiveValues().IsEmpty());
    EXPECT_TRUE(record->mpBaseMixer->GetInactiveValues().IsEmpty());

    controller->Kill();
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 0);
    EXPECT_EQ(manager->GetAnimationCount(), 0);
    EXPECT_TRUE(manager->GetControllers().empty());
}

// Deletes its agent when the controller is killed.
struct AgentDeleter {
    void OnKill(PlaybackController*) { Agent::DeleteAgent(mpAgent); }
    Ptr<Agent> mpAgent;
};

TEST_F(AnimationManagerTest, AManagerDeletedBetweenItsKillCallbacksLeavesNoneBehind) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Nia", props);
    Handle<Animation> animation = CacheAnimation("nia.anm", {});
    Ptr<PlaybackController> controller = Controller();
    AgentDeleter deleter{Ptr<Agent>(manager->GetAgent())};
    manager->ApplyAnimation(controller, animation.GetObject());
    controller->mKillCallbacks.Add(new Method1<AgentDeleter, PlaybackController>(&deleter, &AgentDeleter::OnKill));
    manager->ApplyAnimation(controller, animation.GetObject());
    const int managers = AnimationManager::GetManagerCount();

    controller->Kill();
    EXPECT_EQ(AnimationManager::GetManagerCount(), managers - 1);
    // Only the deleter's is left.
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 1);
    // Another kill calls nothing that is gone.
    controller->Kill();
}

TEST_F(AnimationManagerTest, ACopyHasTheAgentAndPrefixesAndNothingBound) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Ola", props);
    Of(props).SetKeyValue(Symbol("Alpha"), 0.0f, true);
    manager->mAnimationSetPrefixes.insert(String("walk"));
    Handle<Animation> animation = CacheAnimation("ola.anm", {Constant<float>("Alpha", 1.0f)});
    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());
    const int managers = AnimationManager::GetManagerCount();

    MetaClassDescription* description = GetMetaClassDescription<AnimationManager>();
    // Where the class puts its managers, which is where the description's Delete returns them.
    void* memory = AnimationManager::operator new(sizeof(AnimationManager));
    ASSERT_NE(memory, nullptr);
    description->CopyConstruct(memory, manager);
    auto* copy = static_cast<AnimationManager*>(memory);
    EXPECT_EQ(AnimationManager::GetManagerCount(), managers + 1);
    EXPECT_EQ(copy->GetAgent(), manager->GetAgent());
    EXPECT_EQ(copy->mAnimationSetPrefixes, manager->mAnimationSetPrefixes);
    EXPECT_TRUE(copy->GetControllers().empty());
    EXPECT_TRUE(copy->GetAnimatedProperties().empty());
    description->Delete(copy);
    EXPECT_EQ(AnimationManager::GetManagerCount(), managers);
    // The source keeps its binding.
    EXPECT_NE(manager->FindAnimatedProperty(Symbol("Alpha")), nullptr);
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 1);
}

TEST_F(AnimationManagerTest, SkeletalValuesReachTheJointsOnlyWithTheSkeletonBitAndLeaveWithTheKill) {
    Handle<Skeleton> skeleton = CacheSkeleton("body.skl", {Joint("root", -1), Joint("arm", 0, Vector3(1, 0, 0))});
    Ptr<Agent> agent = AgentWithSkeleton("Bo", skeleton);
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(agent.Get());
    ASSERT_NE(instance, nullptr);
    AnimationManager* manager = AnimationManager::FromAgent(agent.Get(), true);
    auto* value =
        Animation::NewValue<FixedTransformValue>("arm", Transform(), KindBits(AnimationManager::kKindSkeleton));
    Handle<Animation> animation = CacheAnimation("wave.anm", {value});
    SklNodeData* arm = instance->FindNodeData(Symbol("arm"));
    ASSERT_NE(arm, nullptr);
    auto entries = [&] {
        auto* mixer = static_cast<AnimationMixerBase*>(arm->mpMixer);
        return mixer == nullptr ? 0 : mixer->GetActiveValues().GetCount() + mixer->GetInactiveValues().GetCount();
    };

    Ptr<PlaybackController> withoutJoints = Controller();
    manager->ApplyAnimation(withoutJoints, animation.GetObject(), ~AnimationManager::kTargetSkeleton);
    EXPECT_EQ(entries(), 0);

    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());
    EXPECT_EQ(entries(), 1);
    controller->Kill();
    EXPECT_EQ(entries(), 0);
}

TEST_F(AnimationManagerTest, TheFrameMaskNeverPosesSkeletonsAndAHiddenAgentsSkeletonIsNotPosed) {
    Handle<Skeleton> skeleton = CacheSkeleton("body.skl", {Joint("root", -1)});
    Ptr<Agent> shown = AgentWithSkeleton("Shown", skeleton);
    Ptr<Agent> hidden = AgentWithSkeleton("Hidden", skeleton);
    AnimationManager::FromAgent(shown.Get(), true);
    AnimationManager::FromAgent(hidden.Get(), true);
    hidden->Hide(true);
    SkeletonInstance* shownInstance = SkeletonInstance::FindOnAgent(shown.Get());
    SkeletonInstance* hiddenInstance = SkeletonInstance::FindOnAgent(hidden.Get());
    ASSERT_NE(shownInstance, nullptr);
    ASSERT_NE(hiddenInstance, nullptr);
    const std::int32_t before = shownInstance->mLastUpdateFrame;
    const std::int32_t frame = GameEngineCore::GetFrameNumber();
    ASSERT_NE(before, frame);

    AnimationManager::UpdateAll(AnimationManager::kFrameUpdateMask);
    EXPECT_EQ(shownInstance->mLastUpdateFrame, before);
    EXPECT_EQ(hiddenInstance->mLastUpdateFrame, before);

    AnimationManager::UpdateAll(AnimationManager::kTargetSkeleton);
    EXPECT_EQ(shownInstance->mLastUpdateFrame, frame);
    EXPECT_EQ(hiddenInstance->mLastUpdateFrame, before);
}

// The frame remembers the agent's skeleton: one made anew on the node, or the skeleton of the
// manager's next agent, is the one posed after that.
TEST_F(AnimationManagerTest, TheSkeletonPosedIsTheOneOnTheAgentsNodeNow) {
    Handle<Skeleton> skeleton = CacheSkeleton("body.skl", {Joint("root", -1)});
    Ptr<Agent> agent = AgentWithSkeleton("Ada", skeleton);
    Ptr<Agent> other = AgentWithSkeleton("Ben", skeleton);
    AnimationManager* manager = AnimationManager::FromAgent(agent.Get(), true);
    const std::int32_t frame = GameEngineCore::GetFrameNumber();
    manager->Update(AnimationManager::kTargetSkeleton);
    ASSERT_NE(SkeletonInstance::FindOnAgent(agent.Get()), nullptr);
    EXPECT_EQ(SkeletonInstance::FindOnAgent(agent.Get())->mLastUpdateFrame, frame);

    agent->GetNode()->RemoveObjData<SkeletonInstance>(Symbol());
    ASSERT_EQ(SkeletonInstance::FindOnAgent(agent.Get()), nullptr);
    manager->Update(AnimationManager::kTargetSkeleton); // nothing to pose
    SkeletonInstance::SetupAgent(agent, ModuleFile());
    SkeletonInstance* remade = SkeletonInstance::FindOnAgent(agent.Get());
    ASSERT_NE(remade, nullptr);
    ASSERT_NE(remade->mLastUpdateFrame, frame);
    manager->Update(AnimationManager::kTargetSkeleton);
    EXPECT_EQ(remade->mLastUpdateFrame, frame);

    SkeletonInstance* others = SkeletonInstance::FindOnAgent(other.Get());
    ASSERT_NE(others, nullptr);
    ASSERT_NE(others->mLastUpdateFrame, frame);
    manager->SetAgent(other.Get());
    manager->Update(AnimationManager::kTargetSkeleton);
    EXPECT_EQ(others->mLastUpdateFrame, frame);
}

// The walk over every manager looks at the skeletons of the agents ahead of the one it poses: a
// skeleton destroyed since the last frame is skipped there too, and each remaining one is posed
// from its own animation.
TEST_F(AnimationManagerTest, TheWalkPosesEachLivingSkeletonAfterOthersWereDestroyed) {
    Handle<Skeleton> skeleton = CacheSkeleton("body.skl", {Joint("root", -1), Joint("arm", 0, Vector3(1, 0, 0))});
    constexpr int kAgents = 12; // more than the walk looks ahead
    std::vector<Ptr<Agent>> agents;
    std::vector<Handle<Animation>> animations;
    for (int i = 0; i < kAgents; ++i) {
        const std::string name = "Walker" + std::to_string(i);
        agents.push_back(AgentWithSkeleton(name.c_str(), skeleton));
        const Transform pose(Quaternion::Identity, Vector3(static_cast<float>(i), 0.0f, 0.0f));
        auto* value = Animation::NewValue<FixedTransformValue>("arm", pose, KindBits(AnimationManager::kKindSkeleton));
        animations.push_back(CacheAnimation(name + ".anm", {value}));
        Ptr<PlaybackController> controller = Controller();
        AnimationManager::FromAgent(agents.back().Get(), true)
            ->ApplyAnimation(controller, animations.back().GetObject());
    }
    AnimationManager::UpdateAll(AnimationManager::kTargetSkeleton);
    for (int i = 0; i < kAgents; i += 2)
        agents[static_cast<std::size_t>(i)]->GetNode()->RemoveObjData<SkeletonInstance>(Symbol());

    NextFrame();
    AnimationManager::UpdateAll(AnimationManager::kTargetSkeleton);
    for (int i = 1; i < kAgents; i += 2) {
        SCOPED_TRACE(i);
        SkeletonInstance* instance = SkeletonInstance::FindOnAgent(agents[static_cast<std::size_t>(i)].Get());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->mLastUpdateFrame, GameEngineCore::GetFrameNumber());
        EXPECT_FLOAT_EQ(instance->FindNodeData(Symbol("arm"))->mpNode->mLocalPosition.x, static_cast<float>(i));
    }
}

TEST_F(AnimationManagerTest, ValuesGoToTheTargetsTheirKindAndTheMaskName) {
    InstallRecordingTargets();
    std::vector<std::string>& log = mLog;

    struct Case {
        const char* name;
        int mask;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> all = {"mover:move",    "texture:tex16", "texture:tex31", "vertex:vert64",
                                          "vertex:vert96", "style:styled",  "style:both"};
    const Case cases[] = {
        {"every target", AnimationManager::kTargetAll, all},
        {"lip sync: joints and mesh",
         0x5,
         {"texture:tex16", "texture:tex31", "vertex:vert64", "vertex:vert96", "style:styled", "style:both"}},
        {"all but the mover",
         -3,
         {"texture:tex16", "texture:tex31", "vertex:vert64", "vertex:vert96", "style:styled", "style:both"}},
        {"mover only", AnimationManager::kTargetMover, {"mover:move", "style:styled", "style:both"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        gMoverRequests = 0;
        Handle<PropertySet> props;
        AnimationManager* manager = ManagedAgent(c.name, props);
        Handle<Animation> animation = CacheAnimation(
            std::string(c.name) + ".anm",
            {Constant<float>("move", 0.0f, KindBits(4)), Constant<float>("tex15", 0.0f, KindBits(15)),
             Constant<float>("tex16", 0.0f, KindBits(16)), Constant<float>("tex31", 0.0f, KindBits(31)),
             Constant<float>("kind32", 0.0f, KindBits(32)), Constant<float>("vert64", 0.0f, KindBits(64)),
             Constant<float>("vert96", 0.0f, KindBits(96)), Constant<float>("kind97", 0.0f, KindBits(97)),
             Constant<float>("styled", 0.0f, AnimationValueInterfaceBase::kValueStyleTarget),
             Constant<float>("both", 0.0f, KindBits(4) | AnimationValueInterfaceBase::kValueStyleTarget)});
        Ptr<PlaybackController> controller = Controller();
        manager->ApplyAnimation(controller, animation.GetObject(), c.mask);
        // "both" is a mover value too.
        std::vector<std::string> expected = c.expected;
        if ((c.mask & AnimationManager::kTargetMover) != 0)
            expected.insert(expected.end() - 1, "mover:both");
        EXPECT_EQ(log, expected);
        EXPECT_EQ(gMoverRequests, (c.mask & AnimationManager::kTargetMover) != 0 ? 1 : 0);
    }
}

TEST_F(AnimationManagerTest, AKillTellsTheMeshAndTheStyleButNotTheMoverAndTheMeshUpdatesWithItsBit) {
    InstallRecordingTargets();
    RecordingTarget& mover = mMover;
    RecordingTarget& mesh = mMesh;
    RecordingTarget& style = mStyle;
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Cy", props);
    Handle<Animation> animation = CacheAnimation("cy.anm", {Constant<float>("move", 0.0f, KindBits(4))});
    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());

    controller->Kill();
    EXPECT_TRUE(mover.mRemoved.empty());
    EXPECT_EQ(mesh.mRemoved, std::vector<PlaybackController*>{controller.Get()});
    EXPECT_EQ(style.mRemoved, std::vector<PlaybackController*>{controller.Get()});

    manager->Update(AnimationManager::kTargetSkeleton | AnimationManager::kTargetProperties);
    EXPECT_EQ(mesh.mUpdates, 0);
    AnimationManager::UpdateAll(AnimationManager::kFrameUpdateMask);
    EXPECT_EQ(mesh.mUpdates, 1);
}

// What the frame's walk does as it reaches each manager: the mesh look-up names the agent, and
// the look-up of the agent named gActAt runs gAct.
namespace {
std::vector<std::string> gVisited;
std::string gActAt;
std::function<void()> gAct;
} // namespace

// The frame's walk keeps creation order through deletions and additions: a manager deleted by
// an earlier one's update is skipped, one made meanwhile waits for the next frame, and managers
// deleted after the gaps closed are the ones that go.
TEST_F(AnimationManagerTest, TheFrameWalksManagersInCreationOrderThroughDeletionsAndAdditions) {
    AnimationHooks hooks = GetAnimationHooks();
    hooks.mpFindMesh = [](Agent* agent) -> AnimatedValueTarget* {
        gVisited.emplace_back(agent->GetName().c_str());
        if (gAct && gActAt == agent->GetName().c_str())
            std::exchange(gAct, nullptr)();
        return nullptr;
    };
    SetAnimationHooks(hooks);
    const int before = AnimationManager::GetManagerCount();
    std::vector<Ptr<Agent>> agents;
    std::map<std::string, AnimationManager*> managers;
    auto make = [&](const char* name) {
        agents.push_back(Agent::CreateAgent(String(name), nullptr));
        auto* manager = new AnimationManager();
        manager->SetAgent(agents.back().Get());
        managers[name] = manager;
    };
    auto remove = [&](const char* name) {
        delete managers.at(name);
        managers.erase(name);
    };
    auto frame = [&]() {
        gVisited.clear();
        AnimationManager::UpdateAll(AnimationManager::kTargetMesh);
        std::string order;
        for (const std::string& name : gVisited)
            order += name;
        return order;
    };
    // Enough managers that the walk fetches well past each one it updates.
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})
        make(name);
    EXPECT_EQ(frame(), "ABCDEFGHIJ");

    gActAt = "B";
    gAct = [&] {
        remove("C");
        remove("D");
        make("K");
        remove("J");
    };
    EXPECT_EQ(frame(), "ABEFGHI");
    EXPECT_EQ(frame(), "ABEFGHIK");
    remove("A");
    remove("K");
    remove("G");
    EXPECT_EQ(frame(), "BEFHI");
    make("L");
    remove("E");
    EXPECT_EQ(frame(), "BFHIL");
    EXPECT_EQ(AnimationManager::GetManagerCount(), before + 5);

    for (const auto& [name, manager] : managers)
        delete manager;
}

// The frame walks managers in creation order; each kind of record an animated property makes
// lies in its own pool in that order too, a freed slot is handed out first, and everything goes
// back with the agents.
TEST_F(AnimationManagerTest, EachKindOfAManagersRecordsLiesInCreationOrderAndGoesBackWithTheAgent) {
    MemoryPool* const pools[] = {&AnimationManager::GetPool(), &AnimationManager::AnimatedPropertyValue::GetPool(),
                                 &GetClassPool<AnimationMixer<float>, kAnimationMixerPool>(),
                                 &GetClassPool<ComputedValueDerived<float>, kComputedValueDerivedPool>()};
    auto used = [&] {
        std::vector<std::int64_t> bytes;
        for (const MemoryPool* pool : pools)
            bytes.push_back(pool->GetUsedBytes());
        return bytes;
    };
    const std::vector<std::int64_t> before = used();
    {
        std::vector<std::unique_ptr<FreshPoolSlots>> fresh;
        for (MemoryPool* pool : pools)
            fresh.push_back(std::make_unique<FreshPoolSlots>(*pool));
        Handle<Animation> glow = CacheAnimation("glow.anm", {Constant<float>("Glow", 1.0f)});
        Ptr<PlaybackController> controller = Controller();
        std::vector<Handle<PropertySet>> props(4);
        std::vector<const void*> records[4];
        auto animate = [&](const char* name, Handle<PropertySet>& set) {
            AnimationManager* manager = ManagedAgent(name, set);
            Of(set).SetKeyValue(Symbol("Glow"), 0.0f, true);
            manager->ApplyAnimation(controller, glow.GetObject());
            manager->Update(AnimationManager::kTargetProperties);
            return manager;
        };
        for (int i = 0; i < 3; ++i) {
            const char* name[] = {"Ann", "Bob", "Cid"};
            AnimationManager* manager = animate(name[i], props[i]);
            const AnimationManager::AnimatedPropertyValue* record = manager->FindAnimatedProperty(Symbol("Glow"));
            ASSERT_NE(record, nullptr);
            EXPECT_FLOAT_EQ(FloatKey(props[i], "Glow"), 1.0f);
            records[0].push_back(manager);
            records[1].push_back(record);
            records[2].push_back(record->mpBaseMixer);
            records[2].push_back(record->mpAdditiveMixer);
            records[3].push_back(record->mpComputed);
        }
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(kind);
            EXPECT_TRUE(fresh[kind]->AreSideBySide(records[kind]));
        }

        // Bob's manager and property record go; Dan's take their places.
        Ptr<Agent> bob(static_cast<const AnimationManager*>(records[0][1])->GetAgent());
        Agent::DeleteAgent(bob);
        AnimationManager* dan = animate("Dan", props[3]);
        EXPECT_EQ(dan, records[0][1]);
        EXPECT_EQ(dan->FindAnimatedProperty(Symbol("Glow")), records[1][1]);

        // The registry makes and frees managers in the same pool.
        MetaClassDescription* description = GetMetaClassDescription<AnimationManager>();
        const std::int64_t live = AnimationManager::GetPool().GetUsedBytes();
        void* made = description->New();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(AnimationManager::GetPool().GetUsedBytes(), live + AnimationManager::GetPool().GetElementSize());
        description->Delete(made);
        EXPECT_EQ(AnimationManager::GetPool().GetUsedBytes(), live);

        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
    }
    EXPECT_EQ(used(), before);
}

TEST_F(AnimationManagerTest, AKeyOnlyInAParentIsMadeLocalBeforeTheFirstWrite) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Di", props);
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Of(parent).SetKeyValue(Symbol("Alpha"), 1.0f, true);
    Of(props).AddParent(parent, false);
    Handle<Animation> animation =
        CacheAnimation("di.anm", {Constant<float>("Alpha", 5.0f), Constant<float>("Missing", 3.0f),
                                  Constant<float>("Alpha", 6.0f, 0)});

    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());
    EXPECT_TRUE(Of(props).ExistKey(Symbol("Alpha"), false));
    EXPECT_EQ(FloatKey(props, "Alpha"), 1.0f);
    // A key the agent does not have, and a value without the property bit, are not animated.
    EXPECT_EQ(manager->GetAnimatedProperties().size(), 1u);
    EXPECT_FALSE(Of(props).ExistKey(Symbol("Missing"), true));

    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(FloatKey(props, "Alpha"), 5.0f);
    EXPECT_EQ(FloatKey(parent, "Alpha"), 1.0f);
}

TEST_F(AnimationManagerTest, TheHigherPriorityWinsAndAfterItsKillTheLowerOneIsWritten) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Ed", props);
    Of(props).SetKeyValue(Symbol("Alpha"), 0.0f, true);
    Handle<Animation> low = CacheAnimation("low.anm", {Constant<float>("Alpha", 2.0f)});
    Handle<Animation> high = CacheAnimation("high.anm", {Constant<float>("Alpha", 7.0f)});
    Ptr<PlaybackController> lowController = Controller();
    Ptr<PlaybackController> highController = Controller();
    lowController->SetPriority(1);
    highController->SetPriority(5);
    manager->ApplyAnimation(highController, high.GetObject());
    manager->ApplyAnimation(lowController, low.GetObject());

    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(FloatKey(props, "Alpha"), 7.0f);
    highController->Kill();
    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(FloatKey(props, "Alpha"), 2.0f);
    // Without any contribution the key keeps what it has.
    lowController->Kill();
    Of(props).SetKeyValue(Symbol("Alpha"), 4.0f, true);
    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(FloatKey(props, "Alpha"), 4.0f);
}

// The frame finds a manager's one property without its map; each key bound later, whether it sorts
// before or after the first, is written by the same walk, and every manager's by UpdateAll.
TEST_F(AnimationManagerTest, EveryPropertyBoundIsWrittenWhateverTheOrderOfItsKey) {
    const std::vector<const char*> keys = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
    constexpr int kManagers = 9; // more than the walk looks ahead
    std::vector<Handle<PropertySet>> sets(kManagers);
    std::vector<AnimationManager*> managers;
    std::vector<Ptr<PlaybackController>> controllers;
    for (int m = 0; m < kManagers; ++m) {
        managers.push_back(ManagedAgent(("Walker" + std::to_string(m)).c_str(), sets[static_cast<std::size_t>(m)]));
        for (const char* key : keys)
            Of(sets[static_cast<std::size_t>(m)]).SetKeyValue(Symbol(key), 0.0f, true);
    }
    for (std::size_t bound = 0; bound < keys.size(); ++bound) {
        SCOPED_TRACE(keys[bound]);
        for (int m = 0; m < kManagers; ++m) {
            const float value = static_cast<float>(100 * m + static_cast<int>(bound) + 1);
            Handle<Animation> animation = CacheAnimation("walker" + std::to_string(m) + "_" + keys[bound] + ".anm",
                                                         {Constant<float>(keys[bound], value)});
            controllers.push_back(Controller());
            managers[static_cast<std::size_t>(m)]->ApplyAnimation(controllers.back(), animation.GetObject());
        }
        AnimationManager::UpdateAll(AnimationManager::kTargetProperties);
        for (int m = 0; m < kManagers; ++m) {
            for (std::size_t k = 0; k <= bound; ++k)
                EXPECT_EQ(FloatKey(sets[static_cast<std::size_t>(m)], keys[k]),
                          static_cast<float>(100 * m + static_cast<int>(k) + 1))
                    << "manager " << m << ", key " << keys[k];
        }
    }
}

TEST_F(AnimationManagerTest, AnUnchangedValueIsWrittenOnlyWhenAContributionArrivedSinceTheLastWrite) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Fay", props);
    Of(props).SetKeyValue(Symbol("Alpha"), 3.0f, true);
    Of(props).AddKeyCallback<float>(Symbol("Alpha"), &CountFloatChange);
    PropertySet::UpdateModifiedSets();
    gFloatChanges = 0;
    Handle<Animation> animation = CacheAnimation("fay.anm", {Constant<float>("Alpha", 3.0f)});
    auto frame = [&] {
        manager->Update(AnimationManager::kTargetProperties);
        PropertySet::UpdateModifiedSets();
        return gFloatChanges;
    };

    Ptr<PlaybackController> first = Controller();
    manager->ApplyAnimation(first, animation.GetObject());
    EXPECT_EQ(frame(), 1); // a new contribution is written even though equal
    EXPECT_EQ(frame(), 1); // equal, nothing new: not written
    Ptr<PlaybackController> second = Controller();
    manager->ApplyAnimation(second, animation.GetObject());
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(frame(), 2);
    Of(props).SetKeyValue(Symbol("Alpha"), 8.0f, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(gFloatChanges, 3);
    EXPECT_EQ(frame(), 4); // differs from the key
    EXPECT_EQ(FloatKey(props, "Alpha"), 3.0f);
}

TEST_F(AnimationManagerTest, AnAnimatedKeyTellsACallbackAddedWhileItIsMixedAndNoneAfterItsRemoval) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Ida", props);
    Of(props).SetKeyValue(Symbol("Alpha"), 0.0f, true);
    Handle<Animation> animation = CacheAnimation("ida.anm", {Constant<float>("Alpha", 2.0f)});
    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());
    manager->Update(AnimationManager::kTargetProperties);
    PropertySet::UpdateModifiedSets();
    ASSERT_EQ(FloatKey(props, "Alpha"), 2.0f);

    // Each frame moves the key off the animated value first, so every frame writes it.
    auto frame = [&] {
        Of(props).SetKeyValue(Symbol("Alpha"), 5.0f, true);
        PropertySet::UpdateModifiedSets();
        manager->Update(AnimationManager::kTargetProperties);
        const int pending = PropertySet::GetModifiedSetCount();
        PropertySet::UpdateModifiedSets();
        EXPECT_EQ(FloatKey(props, "Alpha"), 2.0f);
        return pending;
    };
    gFloatChanges = 0;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(gFloatChanges, 0);

    Of(props).AddKeyCallback<float>(Symbol("Alpha"), &CountFloatChange);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(gFloatChanges, 2); // the setter's 5, then the mixer's 2
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(gFloatChanges, 4);

    ASSERT_TRUE(Of(props).RemoveKeyCallback(Symbol("Alpha"), Function1<float>(&CountFloatChange)));
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(gFloatChanges, 4);
}

TEST_F(AnimationManagerTest, WritesFollowTheKeyWhenItsRecordDiesAndWhenTheAgentGetsAnotherSet) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Gil", props);
    Of(props).SetKeyValue(Symbol("Alpha"), 0.0f, true);
    Of(props).SetKeyValue(Symbol("Beta"), 0.0f, true);
    Handle<Animation> animation = CacheAnimation("gil.anm", {Constant<float>("Alpha", 2.0f)});
    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());
    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(FloatKey(props, "Alpha"), 2.0f);

    // The record is freed and the key made again with another value: the next frame writes it.
    ASSERT_TRUE(Of(props).RemoveKey(Symbol("Alpha")));
    ASSERT_TRUE(Of(props).RemoveKey(Symbol("Beta")));
    PropertySet::UpdateModifiedSets();
    Of(props).SetKeyValue(Symbol("Beta"), 1.0f, true);
    Of(props).SetKeyValue(Symbol("Alpha"), 9.0f, true);
    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(FloatKey(props, "Alpha"), 2.0f);

    // Gone for good: nothing is written, and the set does not get the key back.
    ASSERT_TRUE(Of(props).RemoveKey(Symbol("Alpha")));
    PropertySet::UpdateModifiedSets();
    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_FALSE(Of(props).ExistKey(Symbol("Alpha"), true));

    // Another set for the agent: its own key is written, the old set is left alone.
    Handle<PropertySet> other = MakeSet("gil2.prop");
    Of(other).SetKeyValue(Symbol("Alpha"), 5.0f, true);
    manager->GetAgent()->SetRuntimeProperties(other);
    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(FloatKey(other, "Alpha"), 2.0f);
    EXPECT_FALSE(Of(props).ExistKey(Symbol("Alpha"), true));
}

TEST_F(AnimationManagerTest, AWriteKeepsAKeyRemovedSinceTheLastModificationPass) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Hal", props);
    Of(props).SetKeyValue(Symbol("Alpha"), 0.0f, true);
    Handle<Animation> animation = CacheAnimation("hal.anm", {Constant<float>("Alpha", 2.0f)});
    Ptr<PlaybackController> first = Controller();
    manager->ApplyAnimation(first, animation.GetObject());
    manager->Update(AnimationManager::kTargetProperties);
    PropertySet::UpdateModifiedSets();

    // Marked removed, not yet freed: a frame that writes the key stores into it and keeps it,
    // as storing into a key by its name does.
    ASSERT_TRUE(Of(props).RemoveKey(Symbol("Alpha")));
    Ptr<PlaybackController> second = Controller();
    manager->ApplyAnimation(second, animation.GetObject());
    manager->Update(AnimationManager::kTargetProperties);
    PropertySet::UpdateModifiedSets();
    ASSERT_TRUE(Of(props).ExistKey(Symbol("Alpha"), false));
    EXPECT_EQ(FloatKey(props, "Alpha"), 2.0f);
}

TEST_F(AnimationManagerTest, AdditiveValuesJoinTheAdditiveMixerWhichIsNotWritten) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Gil", props);
    Of(props).SetKeyValue(Symbol("Alpha"), 1.0f, true);
    Handle<Animation> animation = CacheAnimation(
        "gil.anm", {Constant<float>("Alpha", 5.0f, kPropertyTarget | AnimationValueInterfaceBase::kValueAdditive)});
    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());

    const AnimationManager::AnimatedPropertyValue* record = manager->FindAnimatedProperty(Symbol("Alpha"));
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->mpAdditiveMixer->mFlags & AnimationValueInterfaceBase::kValueAdditive, 0u);
    EXPECT_EQ(record->mpAdditiveMixer->mName, Symbol("Alpha"));
    EXPECT_EQ(Entries(*record->mpAdditiveMixer), 1);
    EXPECT_EQ(Entries(*record->mpBaseMixer), 0);
    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(FloatKey(props, "Alpha"), 1.0f);
}

TEST_F(AnimationManagerTest, AHandlePropertyTakesTheResourceOfTheWinningContribution) {
    InstallAnimationHooks();
    // As the start-up does for the handle types animations mix.
    Handle<PropertySet>::InstallMixerCreation();
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Ivy", props);
    const Symbol key("Look");
    Of(props).SetKeyValue(key, Handle<PropertySet>(), true);
    Handle<PropertySet> low = MakeSet("low_look.prop");
    Handle<PropertySet> high = MakeSet("high_look.prop");
    Handle<Animation> lowAnimation = CacheAnimation("ivy_low.anm", {Constant<Handle<PropertySet>>("Look", low)});
    Handle<Animation> highAnimation = CacheAnimation("ivy_high.anm", {Constant<Handle<PropertySet>>("Look", high)});
    Ptr<PlaybackController> lowController = Controller();
    Ptr<PlaybackController> highController = Controller();
    highController->SetPriority(3);
    manager->ApplyAnimation(lowController, lowAnimation.GetObject());
    manager->ApplyAnimation(highController, highAnimation.GetObject());

    manager->Update(AnimationManager::kTargetProperties);
    Handle<PropertySet>* look = Of(props).GetKeyValuePtr<Handle<PropertySet>>(key, false);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->GetObjectInfo(), high.GetObjectInfo());
    highController->Kill();
    manager->Update(AnimationManager::kTargetProperties);
    look = Of(props).GetKeyValuePtr<Handle<PropertySet>>(key, false);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->GetObjectInfo(), low.GetObjectInfo());
}

TEST_F(AnimationManagerTest, AValueOfAnotherTypeIsRefusedForAPropertyAlreadyMixed) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Hal", props);
    Of(props).SetKeyValue(Symbol("Alpha"), 1.0f, true);
    Handle<Animation> animation =
        CacheAnimation("hal.anm", {Constant<float>("Alpha", 5.0f), Constant<int>("Alpha", 9)});
    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());

    const AnimationManager::AnimatedPropertyValue* record = manager->FindAnimatedProperty(Symbol("Alpha"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Entries(*record->mpBaseMixer), 1);
    ASSERT_EQ(mConsole.LinesOn("Animation").size(), 1u);
    EXPECT_EQ(mConsole.LinesOn("Animation")[0].text,
              "AnimationManager: a value of type int cannot animate a property mixed as float");
    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(FloatKey(props, "Alpha"), 5.0f);
}

TEST_F(AnimationManagerTest, AKeyThatNowHoldsAnotherTypeIsWrittenWithTheMixersType) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Ida", props);
    Of(props).SetKeyValue(Symbol("Alpha"), 1.0f, true);
    Handle<Animation> animation = CacheAnimation("ida.anm", {Constant<float>("Alpha", 5.0f)});
    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());
    manager->Update(AnimationManager::kTargetProperties);

    Of(props).SetKeyValue(Symbol("Alpha"), 12345, true);
    manager->Update(AnimationManager::kTargetProperties);
    EXPECT_EQ(Of(props).GetKeyType(Symbol("Alpha")), GetMetaClassDescription<float>());
    EXPECT_EQ(FloatKey(props, "Alpha"), 5.0f);
}

TEST_F(AnimationManagerTest, CompanionsArePlayedByPrefixFromTheFirstUnderscore) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Jo", props);
    Handle<Animation> standIdle = CacheAnimation("stand_idle.anm", {});
    Handle<Animation> walkIdle = CacheAnimation("walk_idle.anm", {});
    Handle<Animation> runIdle = CacheAnimation("run_idle.anm", {});
    Handle<Animation> plain = CacheAnimation("idle.anm", {});
    Handle<Animation> walkPlain = CacheAnimation("walkidle.anm", {});
    Animation* stand = standIdle.GetObject();
    ASSERT_EQ(stand->mName, Symbol("stand_idle.anm"));

    struct Case {
        const char* name;
        std::vector<const char*> prefixes;
        Animation* played;
        std::vector<Animation*> expected;
    };
    const Case cases[] = {
        {"no prefixes", {}, stand, {stand}},
        {"one companion", {"walk"}, stand, {stand, walkIdle.GetObject()}},
        {"own prefix adds nothing", {"stand"}, stand, {stand}},
        {"unknown companion skipped", {"jog", "run"}, stand, {stand, runIdle.GetObject()}},
        {"no underscore: the whole name", {"walk"}, plain.GetObject(), {plain.GetObject(), walkPlain.GetObject()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->mAnimationSetPrefixes.clear();
        for (const char* prefix : c.prefixes)
            manager->mAnimationSetPrefixes.insert(String(prefix));
        Set<Ptr<Animation>> collected;
        manager->CollectAnimations(nullptr, c.played, collected);
        Set<Ptr<Animation>> expected;
        for (Animation* animation : c.expected)
            expected.insert(Ptr<Animation>(animation));
        EXPECT_EQ(collected, expected);
    }

    // Playing binds the companion too, and keeps it loaded while the controller lives.
    manager->mAnimationSetPrefixes = {String("walk")};
    Ptr<PlaybackController> controller = Controller();
    const int locks = walkIdle.GetObjectInfo()->GetLockCount();
    manager->ApplyAnimation(controller, stand);
    EXPECT_EQ(manager->GetAnimationCount(), 2);
    EXPECT_GT(walkIdle.GetObjectInfo()->GetLockCount(), locks);
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 1);
}

TEST_F(AnimationManagerTest, RemoveAllAnimationsKillsEveryControllerAndGivesUpAfterElevenFruitlessPasses) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Kim", props);
    Handle<Animation> animation = CacheAnimation("kim.anm", {});
    Ptr<PlaybackController> a = Controller();
    Ptr<PlaybackController> b = Controller();
    a->Play();
    manager->ApplyAnimation(a, animation.GetObject());
    manager->ApplyAnimation(b, animation.GetObject());
    manager->RemoveAllAnimations();
    EXPECT_TRUE(manager->GetControllers().empty());
    EXPECT_TRUE(a->TestFlags(PlaybackFlags::kKilled));
    EXPECT_TRUE(b->TestFlags(PlaybackFlags::kKilled));
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(mConsole.Lines().empty());

    // A controller whose kill no longer reaches the manager cannot be removed.
    Ptr<PlaybackController> stuck = Controller();
    manager->ApplyAnimation(stuck, animation.GetObject());
    stuck->mKillCallbacks.Clear();
    CompletionCounter counter;
    stuck->mCompletionCallbacks.Add(
        new Method1<CompletionCounter, PlaybackController>(&counter, &CompletionCounter::OnComplete));
    manager->RemoveAllAnimations();
    EXPECT_EQ(counter.mCalls, AnimationManager::kMaxFruitlessPasses);
    EXPECT_EQ(manager->GetControllers().size(), 1u);
    ASSERT_EQ(mConsole.Lines().size(), 1u);
    EXPECT_EQ(mConsole.Lines()[0].text, "Can't remove all animations!");
    manager->OnControllerKilled(stuck.Get());
}

TEST_F(AnimationManagerTest, DeletingTheAgentKillsWhatItsManagerBound) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Lu", props);
    const int managers = AnimationManager::GetManagerCount();
    Handle<Animation> animation = CacheAnimation("lu.anm", {});
    Ptr<PlaybackController> controller = Controller();
    manager->ApplyAnimation(controller, animation.GetObject());
    Ptr<Agent> agent(manager->GetAgent());
    Agent::DeleteAgent(agent);
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kKilled));
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 0);
    EXPECT_EQ(AnimationManager::GetManagerCount(), managers - 1);
}

TEST_F(AnimationManagerTest, FindControllerAnswersABoundControllerByNameCounted) {
    Handle<PropertySet> props;
    AnimationManager* manager = ManagedAgent("Mo", props);
    Handle<Animation> animation = CacheAnimation("mo.anm", {});
    Ptr<PlaybackController> nod = Controller();
    Ptr<PlaybackController> wave = Controller();
    nod->SetName(Symbol("nod.chore"));
    wave->SetName(Symbol("wave.chore"));
    manager->ApplyAnimation(nod, animation.GetObject());
    manager->ApplyAnimation(wave, animation.GetObject());

    const int count = wave->GetRefCount();
    Ptr<PlaybackController> found = manager->FindController(Symbol("wave.chore"));
    EXPECT_EQ(found.Get(), wave.Get());
    EXPECT_EQ(wave->GetRefCount(), count + 1);
    EXPECT_FALSE(manager->FindController(Symbol("shrug.chore")));
    wave->Kill();
    EXPECT_FALSE(manager->FindController(Symbol("wave.chore")));
}
