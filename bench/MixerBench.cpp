// Blending transforms: 1,000 mixers per frame, and the cost as contributions per mixer grow.
#include "animation/AnimationMixer.h"
#include "playback/PlaybackHooks.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class ConstantTransform : public AnimationValueInterfaceBase {
public:
    explicit ConstantTransform(float x) : mX(x) {}
    MetaClassDescription* GetValueType() override { return nullptr; }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        auto* record = static_cast<ComputedValue<Transform>*>(result);
        record->mValue.mRot = Quaternion(0.0f, 0.0f, 0.6f, 0.8f);
        record->mValue.mTrans = Vector3(mX, 1.0f, 2.0f);
        record->mTransContribution = 1.0f;
        record->mRotContribution = 1.0f;
    }
    float mX;
};

// mixers mixers of contributions each, at two priorities and part weights so no group stops
// the walk early.
void BlendTransforms(benchmark::State& state, int mixers, int contributions) {
    RegisterPlaybackTypes();
    std::vector<Ptr<PlaybackController>> controllers;
    for (int i = 0; i < contributions; ++i) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetPriority(i % 2);
        controller->SetActiveWeight(0.5f);
        controllers.push_back(controller);
    }
    std::vector<std::unique_ptr<ConstantTransform>> values;
    std::vector<std::unique_ptr<AnimationMixer<Transform>>> all;
    for (int m = 0; m < mixers; ++m) {
        all.push_back(std::make_unique<AnimationMixer<Transform>>());
        for (int i = 0; i < contributions; ++i) {
            values.push_back(std::make_unique<ConstantTransform>(static_cast<float>(i)));
            all.back()->AddValue(controllers[static_cast<std::size_t>(i)].Get(), values.back().get(), 1.0f, -1.0f,
                                 1.0f);
        }
    }
    ComputedValue<Transform> result;
    for (auto _ : state) {
        for (auto& mixer : all)
            mixer->Compute(result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * mixers);
    all.clear();
    controllers.clear();
    PlaybackController::DeleteUnreferenced();
}

void BM_ThousandTransformMixersOfFour(benchmark::State& state) {
    BlendTransforms(state, 1000, 4);
}
BENCHMARK(BM_ThousandTransformMixersOfFour);

void BM_TransformMixerContributions(benchmark::State& state) {
    BlendTransforms(state, 1000, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_TransformMixerContributions)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

} // namespace

BENCHMARK_MAIN();
