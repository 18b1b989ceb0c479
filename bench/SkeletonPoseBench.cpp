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
#include "animation/Vector3Spline.h"
#include "core/GameEngineCore.h"
#include "core/math/QuaternionBlocks.h"
#include "playback/PlaybackHooks.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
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

// The character's work over flat arrays with the project's own maths, as the measure of what its
// objects cost: for each animation and joint the key segment at the animation's time, the
// rotation spline (all at once, set-ups kept from frame to frame) and the translation spline;
// then each joint's three samples blended (the two animations of priority 0 by their weights,
// the one of priority 1 over them by its weight), and its world transform from its parent's.
// The same keys as the crowd's tracks; the end keys' outer controls are the end keys themselves.
class FlatCharacter {
public:
    FlatCharacter() {
        constexpr int kTracks = kJoints * kAnimations;
        mKeys.resize(kTracks);
        for (int n = 0; n < kAnimations; ++n) {
            mTimes[n] = 0.3f * static_cast<float>(n + 1);
            for (int j = 0; j < kJoints; ++j) {
                std::unique_ptr<KeyframedValue<Transform>> value(KeyedJoint(j, n));
                for (int key = 0; key < 4; ++key)
                    mKeys[static_cast<std::size_t>(n * kJoints + j)][key] = value->mSamples[key].mValue;
            }
        }
        for (int j = 0; j < kJoints; ++j) {
            mParents[j] = j == 0 ? -1 : (j - 1) / 2;
            mLocalPositions[j] = Vector3(0.0f, 1.0f, 0.1f * static_cast<float>(j % 3));
        }
        mControls.resize(kTracks);
        mSetups.resize(kTracks);
        mKept.resize(kTracks);
        mMade.resize(kTracks);
        mFractions.resize(kTracks);
        mRotations.resize(kTracks);
        mTranslations.resize(kTracks);
        mFrom.resize(kJoints);
        mTo.resize(kJoints);
        mAmounts.resize(kJoints);
        mGroup.resize(kJoints);
        mBlended.resize(kJoints);
    }

    void Frame() {
        for (int n = 0; n < kAnimations; ++n) {
            const int key = std::clamp(static_cast<int>(mTimes[n]), 0, 2);
            const float fraction = mTimes[n] - static_cast<float>(key);
            const int before = std::max(key - 1, 0), after = std::min(key + 2, 3);
            for (int j = 0; j < kJoints; ++j) {
                const auto i = static_cast<std::size_t>(n * kJoints + j);
                const Transform* keys = mKeys[i].data();
                SplineControls& controls = mControls[i];
                controls = {keys[before].mRot, keys[key].mRot, keys[key + 1].mRot, keys[after].mRot};
                mSetups[i] = mKept[i].Find(controls);
                mFractions[i] = fraction;
                mTranslations[i] = EvaluateVector3Spline(keys[before].mTrans, keys[key].mTrans, keys[key + 1].mTrans,
                                                         keys[after].mTrans, fraction);
            }
        }
        const int tracks = kJoints * kAnimations;
        CatmullRomManyPrepared(mControls.data(), mSetups.data(), mFractions.data(), mRotations.data(), tracks,
                               mMade.data());
        for (std::size_t i = 0; i < static_cast<std::size_t>(tracks); ++i) {
            if (mSetups[i] == nullptr)
                mKept[i].Keep(mControls[i], mMade[i]);
            mRotations[i].Normalize();
        }
        // Priority 0 (animations 0 and 2) at equal weights, then priority 1 (animation 1) over it.
        auto rotation = [&](int n, int j) { return mRotations[static_cast<std::size_t>(n * kJoints + j)]; };
        auto translation = [&](int n, int j) { return mTranslations[static_cast<std::size_t>(n * kJoints + j)]; };
        for (int j = 0; j < kJoints; ++j) {
            mFrom[static_cast<std::size_t>(j)] = rotation(0, j);
            mTo[static_cast<std::size_t>(j)] = rotation(2, j);
            mAmounts[static_cast<std::size_t>(j)] = 0.5f;
        }
        SlerpMany(mFrom.data(), mTo.data(), mAmounts.data(), mGroup.data(), kJoints);
        for (int j = 0; j < kJoints; ++j) {
            mTo[static_cast<std::size_t>(j)] = rotation(1, j);
            mAmounts[static_cast<std::size_t>(j)] = 0.6f;
        }
        SlerpMany(mGroup.data(), mTo.data(), mAmounts.data(), mBlended.data(), kJoints);
        for (int j = 0; j < kJoints; ++j) {
            const Vector3 group = (translation(0, j) + translation(2, j)) * 0.5f;
            const Vector3 local = mLocalPositions[j] + group + (translation(1, j) - group) * 0.6f;
            Quaternion rotationHere = mBlended[static_cast<std::size_t>(j)];
            rotationHere.Normalize();
            const int parent = mParents[j];
            if (parent < 0) {
                mWorldRotations[j] = rotationHere;
                mWorldPositions[j] = local;
            } else {
                mWorldRotations[j] = rotationHere * mWorldRotations[parent];
                mWorldPositions[j] = local * mWorldRotations[parent] + mWorldPositions[parent];
            }
        }
        benchmark::DoNotOptimize(mWorldPositions);
        benchmark::DoNotOptimize(mWorldRotations);
    }

private:
    float mTimes[kAnimations] = {};
    std::vector<std::array<Transform, 4>> mKeys;
    int mParents[kJoints] = {};
    Vector3 mLocalPositions[kJoints];
    std::vector<SplineControls> mControls;
    std::vector<const SplineSetup*> mSetups;
    std::vector<KeptSplineSetup> mKept;
    std::vector<SplineSetup> mMade;
    std::vector<float> mFractions;
    std::vector<Quaternion> mRotations;
    std::vector<Vector3> mTranslations;
    std::vector<Quaternion> mFrom, mTo, mGroup, mBlended;
    std::vector<float> mAmounts;
    Quaternion mWorldRotations[kJoints];
    Vector3 mWorldPositions[kJoints];
};

void BM_PoseOneCharacterOverFlatArrays(benchmark::State& state) {
    FlatCharacter character;
    for (auto _ : state)
        character.Frame();
    state.SetItemsProcessed(state.iterations() * kJoints);
}
BENCHMARK(BM_PoseOneCharacterOverFlatArrays);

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
        {"BM_PoseOneAgentOfHundredJoints", "BM_PoseOneAgentCrossingKeysEveryFrame"},
        {"BM_PoseOneAgentOfHundredJoints", "BM_PoseOneCharacterOverFlatArrays"}};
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
    if (const bench::Rates* flat = recorder.Find(pairs[1].mPeer); flat != nullptr && flat->mCpu > 0)
        std::printf("the same work over flat arrays: %.1f us of CPU a frame\n", 1e6 * kJoints / flat->mCpu);
    return 0;
}
