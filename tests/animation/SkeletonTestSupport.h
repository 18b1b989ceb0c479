#pragma once

#include "animation/AnimatedValueInterface.h"
#include "animation/AnimationMixer.h"
#include "animation/ComputedValue.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonInstance.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "meta/MathTypes.h"
#include "playback/PlaybackHooks.h"
#include "resources/ResourcesHooks.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A Transform value that answers a fixed record (contribution 1 unless the record says more).
class FixedTransformValue : public AnimatedValueInterface<Transform> {
public:
    FixedTransformValue(const char* joint, const Transform& value, std::uint32_t flags = 0) {
        mName = Symbol(joint);
        mFlags = flags;
        mRecord.mValue = value;
        mRecord.mTransContribution = 1.0f;
        mRecord.mRotContribution = 1.0f;
    }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        auto* out = static_cast<ComputedValue<Transform>*>(result);
        out->mValue = mRecord.mValue;
        out->mTransContribution = mRecord.mTransContribution;
        out->mRotContribution = mRecord.mRotContribution;
    }

    ComputedValue<Transform> mRecord;
};

// Stands in for a joint's mixer: answers exactly the blend result it is given.
class FixedMixResult : public AnimationValueInterfaceBase {
public:
    explicit FixedMixResult(const ComputedValue<Transform>& record) : mRecord(record) {}
    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<Transform>(); }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        *static_cast<ComputedValue<Transform>*>(result) = mRecord;
    }

    ComputedValue<Transform> mRecord;
};

// Records what the skeleton asks of it in a shared log, and marks its joints.
class LoggingSolver : public SkeletonSolver {
public:
    LoggingSolver(std::string name, std::vector<std::string>* log, std::vector<const char*> joints)
        : mName(std::move(name)), mpLog(log), mJoints(std::move(joints)) {}

    void Solve() override {
        mpLog->push_back(mName + ".Solve");
        if (mpOnSolve)
            mpOnSolve();
    }
    void EndSolve() override { mpLog->push_back(mName + ".EndSolve"); }
    void MarkJointsDirty() override {
        SkeletonInstance* instance = mpSkeletonInstance.Get();
        for (const char* joint : mJoints) {
            if (SklNodeData* record = instance != nullptr ? instance->FindNode(Symbol(joint)) : nullptr)
                record->mFlags |= SklNodeData::eSolverDriven;
        }
    }

    std::string mName;
    std::vector<std::string>* mpLog;
    std::vector<const char*> mJoints;
    std::function<void()> mpOnSolve;
};

inline Skeleton::Entry Joint(const char* name, int parentIndex, const Vector3& localPos = Vector3(),
                             const Quaternion& localQuat = Quaternion()) {
    Skeleton::Entry joint;
    joint.mJointName = Symbol(name);
    joint.mParentIndex = parentIndex;
    joint.mLocalPos = localPos;
    joint.mLocalQuat = localQuat;
    return joint;
}

inline Quaternion AxisAngle(const Vector3& axis, float angle) {
    Vector3 unit = axis;
    unit.Normalize();
    const float s = std::sin(angle * 0.5f);
    return Quaternion(unit.x * s, unit.y * s, unit.z * s, std::cos(angle * 0.5f));
}

// Skeletons cached under names, agents with runtime sets, controllers; everything made is
// released when the test ends.
class SkeletonTest : public PropertySetTest {
protected:
    SkeletonTest() : mSavedSceneHooks(GetSceneHooks()), mSavedResourcesHooks(GetResourcesHooks()) {
        RegisterPlaybackTypes();
        RegisterMixerCreator<Transform>();
        GetMetaClassDescription<Skeleton>();
        GetMetaClassDescription<SkeletonInstance>();
        GameEngineCore::GetFrameTimer() = FrameTimer();
        NextFrame();
    }
    ~SkeletonTest() override {
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        PropertySet::UpdateModifiedSets();
        mInstances.clear();
        mScenes.clear();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
        GameEngineCore::GetFrameTimer() = FrameTimer();
        SetSceneHooks(mSavedSceneHooks);
        SetResourcesHooks(mSavedResourcesHooks);
    }

    static void NextFrame() { GameEngineCore::UpdateFrameTimer(0.0f); }

    Handle<Skeleton> CacheSkeleton(const std::string& name, const std::vector<Skeleton::Entry>& joints) {
        // The cache frees its objects through the type's typed entries.
        auto* skeleton = static_cast<Skeleton*>(MetaClassDescription_Typed<Skeleton>::New());
        for (const Skeleton::Entry& joint : joints)
            skeleton->mEntries.AppendElement(joint);
        return mCache.AddCachedObject<Skeleton>(String(name.c_str()), skeleton);
    }

    // An instance without agent below a new root node, owned by the test.
    SkeletonInstance* Instance(const Handle<Skeleton>& handle) {
        Skeleton* skeleton = handle.GetObject();
        skeleton->ComputeHomogenousInfo();
        mRoots.push_back(Node::Create());
        SkeletonInstance* instance = SkeletonInstance::Create(*skeleton, Ptr<Agent>(), mRoots.back(), handle);
        mInstances.emplace_back(instance);
        return instance;
    }

    Scene* MakeScene() {
        mScenes.push_back(std::make_unique<Scene>());
        mScenes.back()->mbActive = true;
        return mScenes.back().get();
    }

    // An agent whose runtime set inherits the module file and names the skeleton; its
    // instance made by the module's attach step.
    Ptr<Agent> AgentWithSkeleton(const char* name, const Handle<Skeleton>& skeleton, Scene* scene = nullptr) {
        Ptr<Agent> agent = Agent::CreateAgent(String(name), scene);
        Handle<PropertySet> props = MakeSet(std::string(name) + ".prop");
        Of(props).AddParent(ModuleFile(), false);
        if (!skeleton.IsEmpty())
            Of(props).SetKeyValue(Symbol(SkeletonInstance::kSkeletonFileKey), skeleton, true);
        agent->SetRuntimeProperties(props);
        SkeletonInstance::SetupAgent(agent, ModuleFile());
        return agent;
    }

    const Handle<PropertySet>& ModuleFile() {
        if (mModule.IsEmpty())
            mModule = MakeSet("module_skeleton.prop");
        return mModule;
    }

    Ptr<PlaybackController> Controller(float activeWeight = 1.0f) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetActiveWeight(activeWeight);
        mControllers.push_back(controller);
        return controller;
    }

    struct InstanceDeleter {
        void operator()(SkeletonInstance* instance) const { delete instance; }
    };
    std::vector<std::unique_ptr<SkeletonInstance, InstanceDeleter>> mInstances;
    std::vector<Ptr<Node>> mRoots;
    std::vector<std::unique_ptr<Scene>> mScenes;
    std::vector<Ptr<PlaybackController>> mControllers;
    Handle<PropertySet> mModule;
    SceneHooks mSavedSceneHooks;
    ResourcesHooks mSavedResourcesHooks;
};

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Equal rotations (q and -q are one rotation).
inline void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(std::fabs(Dot(actual, expected)), 1.0f, tolerance)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}
