#pragma once

#include "../animation/SkeletonTestSupport.h"

#include "animation/Animation.h"
#include "chore/Chore.h"
#include "core/EngineRandom.h"
#include "motion/MotionHooks.h"
#include "motion/WalkAnimator.h"

#include <functional>
#include <string>
#include <utility>

// The layer keys.
inline const Symbol kWalkIdleKey("Walk Animation - Idle");
inline const Symbol kWalkFaceIdleKey("Walk Animation - Idle Face");
inline const Symbol kWalkEyesKey("Walk Animation - Eyes");
inline const Symbol kWalkForwardKey("Walk Animation - Forward");

// Runs the function whenever the callback list calls it.
class CallbackProbe : public FunctionBase {
public:
    explicit CallbackProbe(std::function<void()> call) : mCall(std::move(call)) {}
    bool Equals(const FunctionBase& other) const override { return &other == this; }
    void Call1(const void* /*value*/, MetaClassDescription* /*type*/) override { mCall(); }

private:
    std::function<void()> mCall;
};

// Agents with a walk animator, and the walk, idle and chore resources its layers play.
class WalkAnimatorTest : public SkeletonTest {
protected:
    WalkAnimatorTest() {
        RegisterMotionTypes();
        GetMetaClassDescription<Chore>();
        WalkAnimator::ResetShared();
        EngineSrand(1);
    }
    ~WalkAnimatorTest() override {
        // The walk animators go with their agents' nodes, before the cached resources.
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        WalkAnimator::ResetShared();
    }

    // An animation whose root motion moves forward at speed units a second.
    Handle<Animation> CacheAnimation(const char* name, float length, float speed = -1.0f) {
        auto* animation = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        animation->mName = Symbol(name);
        animation->mLength = length;
        if (speed >= 0.0f)
            animation->AddValue(Animation::NewValue<FixedTransformValue>(
                "relativeNode", Transform(Quaternion(), Vector3(0.0f, 0.0f, speed))));
        return mCache.AddCachedObject<Animation>(String(name), animation);
    }
    Handle<Chore> CacheChore(const char* name, float length) {
        auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
        chore->mName = name;
        chore->mLength = length;
        chore->AddAgent()->mAgentName = "default";
        return mCache.AddCachedObject<Chore>(String(name), chore);
    }
    static AnimOrChore Anim(const Handle<Animation>& handle) {
        AnimOrChore value;
        value.SetAnimation(handle);
        return value;
    }
    static AnimOrChore ChoreValue(const Handle<Chore>& handle) {
        AnimOrChore value;
        value.SetChore(handle);
        return value;
    }

    const Handle<PropertySet>& WalkModule() {
        if (mWalkModule.IsEmpty())
            mWalkModule = MakeSet(WalkAnimator::kModuleFileName);
        return mWalkModule;
    }

    // An agent whose runtime set holds the keys and inherits the module file, with the walk
    // animator its attach step made.
    Ptr<Agent> Walker(const char* name, const std::function<void(PropertySet&)>& keys = nullptr,
                      Scene* scene = nullptr) {
        Ptr<Agent> agent = Agent::CreateAgent(String(name), scene);
        Handle<PropertySet> props = MakeSet(std::string(name) + ".prop");
        Of(props).AddParent(WalkModule(), false);
        if (keys)
            keys(Of(props));
        agent->SetRuntimeProperties(props);
        WalkAnimator::AttachToAgent(agent, WalkModule());
        return agent;
    }
    static WalkAnimator* Of(const Ptr<Agent>& agent) { return WalkAnimator::FromAgent(agent.Get()); }
    using PropertySetTest::Of;

    Handle<PropertySet> mWalkModule;
};
