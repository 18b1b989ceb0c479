// With the whole start-up installed: the engine frame's animation step writes the agents'
// animated properties and leaves their skeletons to be posed when asked.
#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "animation/SingleValue.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonInstance.h"
#include "app/EngineSteps.h"
#include "scene/Agent.h"
#include "startup/Startup.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

namespace {

class AnimationStepTest : public PropertySetTest {
protected:
    AnimationStepTest() { Startup::InstallAll(); }
    ~AnimationStepTest() override {
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        PlaybackController::DeleteUnreferenced();
    }
};

} // namespace

TEST_F(AnimationStepTest, TheFrameStepWritesAnimatedPropertiesAndPosesNoSkeleton) {
    const EngineStep& step = GetEngineStep(eEngineStepUpdateAnimationManagers);
    ASSERT_NE(step.mpRun, nullptr);

    Ptr<Agent> agent = Agent::CreateAgent(String("Pat"), nullptr);
    Handle<PropertySet> props = MakeSet("pat.prop");
    agent->SetRuntimeProperties(props);
    Of(props).SetKeyValue(Symbol("Alpha"), 0.0f, true);
    auto* skeleton = static_cast<Skeleton*>(MetaClassDescription_Typed<Skeleton>::New());
    Skeleton::Entry root;
    root.mJointName = Symbol("root");
    root.mParentIndex = -1;
    skeleton->mEntries.AppendElement(root);
    Handle<Skeleton> skeletonHandle = mCache.AddCachedObject<Skeleton>(String("pat.skl"), skeleton);
    skeleton->ComputeHomogenousInfo();
    SkeletonInstance* instance = SkeletonInstance::Create(*skeleton, agent, agent->mpNode, skeletonHandle);
    ASSERT_NE(instance, nullptr);

    auto* value = Animation::NewValue<SingleValue<float>>();
    value->mName = Symbol("Alpha");
    value->mFlags = AnimationValueInterfaceBase::kValuePropertyTarget;
    value->mValue = 5.0f;
    auto* animation = static_cast<Animation*>(MetaClassDescription_Typed<Animation>::New());
    animation->AddValue(value);
    Handle<Animation> animationHandle = mCache.AddCachedObject<Animation>(String("pat.anm"), animation);
    Ptr<PlaybackController> controller(new PlaybackController());
    controller->SetActiveWeight(1.0f);
    AnimationManager::FromAgent(agent.Get(), true)->ApplyAnimation(controller, animation);

    step.mpRun(EngineStepArgs());
    float alpha = 0.0f;
    EXPECT_TRUE(Of(props).GetKeyValue(Symbol("Alpha"), alpha, false));
    EXPECT_EQ(alpha, 5.0f);
    EXPECT_EQ(instance->mLastUpdateFrame, -1);
}
