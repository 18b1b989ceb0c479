// Posing skeletons: a 100-joint skeleton driven by 3 keyed animations, posed once per frame,
// for one agent and for 200 agents; and the skinning matrices of the 200 posed skeletons.
// The one agent is posed twice over: sampled between the same keys every frame, where each track
// reuses the set-up of its rotation spline from the frame before, and moved to other keys every
// frame, where no track can (the peer). After the runs it prints the character's microseconds of
// CPU a frame both ways and their ratio.
#include "animation/AnimationMixer.h"
#include "animation/KeyframedValue.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonInstance.h"
#include "core/GameEngineCore.h"
#include "playback/PlaybackHooks.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kJoints = 100;
constexpr int kAnimations = 3;

// A joint keyed at four times, smooth tangents, so each evaluation interpolates.
KeyframedValue<Transform>* KeyedJoint(int joint, int animation) {
    auto* value = new KeyframedValue<Transform>();
    value->mName = Symbol(("joint" + std::to_string(joint)).c_str());
    for (int key = 0; key < 4; ++key) {
        KeyframedValue<Transform>::Sample* sample = value->mSamples.AddNewElement();
        sample->mTime = static_cast<float>(key);
        sample->mTangentMode = KeyframedValueInterface::eTangentSmooth;
        const float angle = 0.1f * static_cast<float>(key + animation);
        sample->mValue = Transform(Quaternion(0.0f, std::sin(angle), 0.0f, std::cos(angle)),
                                   Vector3(0.0f, 0.1f * static_cast<float>(animation + 1), 0.0f));
    }
    value->ComputeRecipTimes();
    return value;
}

// agents agents, each with its instance of one shared skeleton and kAnimations controllers
// (at two priorities, part weights, so every contribution is blended) playing one keyed value
// per joint.
class PosedCrowd {
public:
    explicit PosedCrowd(int agents) {
        RegisterPlaybackTypes();
        RegisterMixerCreator<Transform>();
        auto* skeleton = static_cast<Skeleton*>(MetaClassDescription_Typed<Skeleton>::New());
        for (int i = 0; i < kJoints; ++i) {
            Skeleton::Entry* joint = skeleton->mEntries.AddNewElement();
            joint->mJointName = Symbol(("joint" + std::to_string(i)).c_str());
            // A tree: every joint hangs from the one half its index.
            joint->mParentIndex = i == 0 ? -1 : (i - 1) / 2;
            joint->mLocalPos = Vector3(0.0f, 1.0f, 0.1f * static_cast<float>(i % 3));
        }
        mSkeleton = mCache.AddCachedObject<Skeleton>(String("crowd.skl"), skeleton);
        skeleton->ComputeHomogenousInfo();

        for (int a = 0; a < agents; ++a) {
            Ptr<Agent> agent = Agent::CreateAgent(String(("Agent" + std::to_string(a)).c_str()), nullptr);
            SkeletonInstance* instance =
                SkeletonInstance::Create(*skeleton, agent, Ptr<Node>(agent->GetNode()), mSkeleton);
            mInstances.push_back(instance);
            for (int n = 0; n < kAnimations; ++n) {
                Ptr<PlaybackController> controller(new PlaybackController());
                controller->SetPriority(n % 2);
                controller->SetActiveWeight(0.6f);
                controller->SetLength(3.0f);
                controller->SetTime(0.3f * static_cast<float>(n + 1));
                mControllers.push_back(controller);
                for (int j = 0; j < kJoints; ++j) {
                    mValues.emplace_back(KeyedJoint(j, n));
                    instance->AddAnimatedValue(controller, mValues.back().get());
                }
            }
        }
    }
    ~PosedCrowd() {
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
    }

    void PoseFrame() {
        GameEngineCore::UpdateFrameTimer(0.0f);
        for (SkeletonInstance* instance : mInstances)
            instance->Update();
    }

    // Every controller a key further on, or back: each track then samples other keys than the
    // frame before.
    void CrossKeys() {
        mbMoved = !mbMoved;
        for (std::size_t n = 0; n < mControllers.size(); ++n)
            mControllers[n]->SetTime(0.3f * static_cast<float>(n % kAnimations + 1) + (mbMoved ? 1.0f : 0.0f));
    }

    FileSysBase mFileSystem;
    ObjCacheMgr mCache;
    Handle<Skeleton> mSkeleton;
    std::vector<SkeletonInstance*> mInstances; // owned by their agents' nodes
    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<KeyframedValue<Transform>>> mValues;
    bool mbMoved = false;
};

void PoseAgents(benchmark::State& state, int agents) {
    PosedCrowd crowd(agents);
    for (auto _ : state)
        crowd.PoseFrame();
    state.SetItemsProcessed(state.iterations() * agents * kJoints);
}

void BM_PoseOneAgentOfHundredJoints(benchmark::State& state) {
    PoseAgents(state, 1);
}
BENCHMARK(BM_PoseOneAgentOfHundredJoints);

void BM_PoseOneAgentCrossingKeysEveryFrame(benchmark::State& state) {
    PosedCrowd crowd(1);
    for (auto _ : state) {
        crowd.CrossKeys();
        crowd.PoseFrame();
    }
    state.SetItemsProcessed(state.iterations() * kJoints);
}
BENCHMARK(BM_PoseOneAgentCrossingKeysEveryFrame);

void BM_PoseTwoHundredAgents(benchmark::State& state) {
    PoseAgents(state, 200);
}
BENCHMARK(BM_PoseTwoHundredAgents)->Unit(benchmark::kMillisecond);

void BM_SkinningMatricesOfTwoHundredAgents(benchmark::State& state) {
    PosedCrowd crowd(200);
    crowd.PoseFrame();
    std::vector<Matrix4> matrices(kJoints);
    for (auto _ : state) {
        for (SkeletonInstance* instance : crowd.mInstances)
            benchmark::DoNotOptimize(instance->ComputeSkinningMatrices(matrices.data(), kJoints));
    }
    state.SetItemsProcessed(state.iterations() * 200 * kJoints);
}
BENCHMARK(BM_SkinningMatricesOfTwoHundredAgents)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RateRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    const std::vector<bench::RatioPair> pairs = {
        {"BM_PoseOneAgentOfHundredJoints", "BM_PoseOneAgentCrossingKeysEveryFrame"}};
    bench::PrintRatios(recorder, pairs);
    // The character's time from the CPU rate of joints posed.
    const bench::Rates* same = recorder.Find(pairs[0].mProject);
    const bench::Rates* crossing = recorder.Find(pairs[0].mPeer);
    if (same != nullptr && crossing != nullptr && same->mCpu > 0 && crossing->mCpu > 0) {
        const double sameMicros = 1e6 * kJoints / same->mCpu;
        const double crossingMicros = 1e6 * kJoints / crossing->mCpu;
        std::printf("\nthe character (%d joints, %d animations): %.1f us of CPU a frame between the same keys, "
                    "%.1f us crossing keys every frame (ratio %.3f)\n",
                    kJoints, kAnimations, sameMicros, crossingMicros, sameMicros / crossingMicros);
    }
    return 0;
}
