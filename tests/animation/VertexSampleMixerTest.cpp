// The blend of vertex samples: groups summed by weight, folded by Lerp, renormalised for normals.
#include "animation/AnimationMixer.h"
#include "animation/Z4VertexBufferSample.h"
#include "core/GameEngineCore.h"
#include "meta/Meta.h"
#include "playback/PlaybackHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
using NormalSample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;

// A heap block holding the vectors.
Ptr<Z4VertexSampleDataBase> VectorBlock(const std::vector<Vector3>& vectors) {
    Ptr<Z4VertexSampleDataBase> block(Z4VertexSampleDataBase::Create(Z4VertexSampleDataBase::GetHeapAllocator()));
    block->Resize(static_cast<std::int32_t>(vectors.size()));
    for (std::size_t i = 0; i < vectors.size(); ++i)
        block->SetVector(static_cast<std::int32_t>(i), vectors[i]);
    return block;
}

std::vector<Vector3> Vectors(const Ptr<Z4VertexSampleDataBase>& block) {
    std::vector<Vector3> out;
    if (block.Get() != nullptr) {
        for (std::int32_t i = 0; i < block->mNumVerts; ++i)
            out.push_back(block->GetVector(i));
    }
    return out;
}

// A value that answers its samples at full contribution and counts its evaluations.
template <class S> class SampleValue : public AnimationValueInterfaceBase {
public:
    explicit SampleValue(const std::vector<Vector3>& vectors, float passThrough = 1.0f)
        : mpBlock(VectorBlock(vectors)), mPassThrough(passThrough) {}
    MetaClassDescription* GetValueType() override { return nullptr; }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        ++mCalls;
        auto* record = static_cast<ComputedValue<S>*>(result);
        record->mValue.mpData = mpBlock;
        record->mContribution = 1.0f;
        record->mPassThrough = mPassThrough;
    }

    Ptr<Z4VertexSampleDataBase> mpBlock;
    float mPassThrough;
    int mCalls = 0;
};

class VertexSampleMixerTest : public testing::Test {
protected:
    VertexSampleMixerTest() {
        GameEngineCore::InitMainThread();
        RegisterPlaybackTypes();
        PlaybackController::DeleteUnreferenced();
    }
    ~VertexSampleMixerTest() override {
        mValues.clear();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
    }

    template <class S>
    SampleValue<S>* Add(AnimationMixerBase& mixer, int priority, float weight, const std::vector<Vector3>& vectors,
                        float passThrough = 1.0f) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetPriority(priority);
        controller->SetActiveWeight(weight);
        mControllers.push_back(controller);
        auto* value = new SampleValue<S>(vectors, passThrough);
        mValues.emplace_back(value);
        mixer.AddValue(controller.Get(), value, 1.0f, -1.0f, 1.0f);
        return value;
    }

    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<AnimationValueInterfaceBase>> mValues;
};

void ExpectVectors(const std::vector<Vector3>& actual, const std::vector<Vector3>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << "element " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << "element " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, 1e-5f) << "element " << i;
    }
}

struct VertexContribution {
    int mPriority;
    float mWeight;
    std::vector<Vector3> mSamples;
};

} // namespace

TEST_F(VertexSampleMixerTest, PositionsBlendByGroupWeightAndFoldHigherGroupsByLerp) {
    const Vector3 a(4.0f, 0.0f, -8.0f);
    const Vector3 b(0.0f, 8.0f, 4.0f);
    const struct {
        const char* mWhat;
        std::vector<VertexContribution> mContributions;
        std::vector<Vector3> mExpected;
        float mContribution;
    } cases[] = {
        // 0.25 a + 0.75 b, weights normalised by their total 1.0; the group weighs its largest.
        {"equal priorities", {{5, 0.25f, {a, a}}, {5, 0.75f, {b, b}}}, {{1.0f, 6.0f, 1.0f}, {1.0f, 6.0f, 1.0f}}, 0.75f},
        // The lower group is copied, the higher lerped in by 0.5 / 1.0.
        {"higher at 0.5 over lower at 1.0", {{10, 0.5f, {a}}, {5, 1.0f, {b}}}, {{2.0f, 4.0f, -2.0f}}, 1.0f},
        {"one full contribution", {{5, 1.0f, {a, b}}}, {a, b}, 1.0f},
        {"a full higher group hides the lower", {{10, 1.0f, {a}}, {5, 1.0f, {b}}}, {a}, 1.0f},
        // A longer source enlarges the output; its new elements start at 0 before the blend.
        {"a longer higher group",
         {{10, 0.5f, {a, a}}, {5, 1.0f, {b}}},
         {{2.0f, 4.0f, -2.0f}, {2.0f, 0.0f, -4.0f}},
         1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        AnimationMixer<PositionSample> mixer;
        for (const VertexContribution& k : c.mContributions)
            Add<PositionSample>(mixer, k.mPriority, k.mWeight, k.mSamples);
        const std::uint32_t scratch = GameEngineCore::GetScratchMark();
        const std::uint32_t temp = GameEngineCore::GetTempBufferMark();
        ComputedValue<PositionSample> result;
        mixer.Compute(result);
        ExpectVectors(Vectors(result.mValue.mpData), c.mExpected);
        EXPECT_FLOAT_EQ(result.mContribution, c.mContribution);
        EXPECT_EQ(result.mAdditiveValue.mpData.Get(), nullptr);
        // The frame-temporary memory is given back and the output lives on the heap.
        EXPECT_EQ(GameEngineCore::GetScratchMark(), scratch);
        EXPECT_EQ(GameEngineCore::GetTempBufferMark(), temp);
        ASSERT_NE(result.mValue.mpData.Get(), nullptr);
        EXPECT_EQ(result.mValue.mpData->mpAllocator, Z4VertexSampleDataBase::GetHeapAllocator());
        EXPECT_EQ(result.mValue.mpData->mRefCount, 1);
    }
}

TEST_F(VertexSampleMixerTest, OneFullContributionPassesThroughItsValueTimesTheAdditiveMix) {
    AnimationMixer<PositionSample> mixer;
    SampleValue<PositionSample>* value = Add<PositionSample>(mixer, 5, 1.0f, {{1.0f, 2.0f, 3.0f}}, 0.5f);
    mControllers[0]->mAdditiveMix = 0.5f;
    ComputedValue<PositionSample> result;
    mixer.Compute(result);
    EXPECT_FLOAT_EQ(result.mPassThrough, 0.25f);
    // A byte copy, not the value's own block: the value may change it later.
    EXPECT_NE(result.mValue.mpData.Get(), value->mpBlock.Get());
    EXPECT_TRUE(*result.mValue.mpData == *value->mpBlock);

    // The output block is reused from one computation to the next.
    const Z4VertexSampleDataBase* first = result.mValue.mpData.Get();
    mixer.Compute(result);
    EXPECT_EQ(result.mValue.mpData.Get(), first);
}

TEST_F(VertexSampleMixerTest, NormalBlendsAreRenormalisedAndPositionBlendsAreNot) {
    const std::vector<Vector3> x{{1.0f, 0.0f, 0.0f}};
    const std::vector<Vector3> y{{0.0f, 1.0f, 0.0f}};
    const float h = std::sqrt(0.5f);

    AnimationMixer<NormalSample> normals;
    Add<NormalSample>(normals, 5, 0.5f, x);
    Add<NormalSample>(normals, 5, 0.5f, y);
    ComputedValue<NormalSample> normal;
    normals.Compute(normal);
    ExpectVectors(Vectors(normal.mValue.mpData), {{h, h, 0.0f}});

    AnimationMixer<PositionSample> positions;
    Add<PositionSample>(positions, 5, 0.5f, x);
    Add<PositionSample>(positions, 5, 0.5f, y);
    ComputedValue<PositionSample> position;
    positions.Compute(position);
    ExpectVectors(Vectors(position.mValue.mpData), {{0.5f, 0.5f, 0.0f}});
}

TEST_F(VertexSampleMixerTest, WeightsAtTheKeepThresholdLeaveTheOutputUnchanged) {
    AnimationMixer<PositionSample> mixer;
    Add<PositionSample>(mixer, 5, 0.00001f, {{9.0f, 9.0f, 9.0f}});
    ComputedValue<PositionSample> result;
    result.mValue.mpData = VectorBlock({{1.0f, 2.0f, 3.0f}});
    mixer.Compute(result);
    EXPECT_EQ(result.mContribution, 0.0f);
    ExpectVectors(Vectors(result.mValue.mpData), {{1.0f, 2.0f, 3.0f}});
}

TEST_F(VertexSampleMixerTest, OperationSevenOfBothSampleTypesMakesTheirMixer) {
    RegisterMixerCreators();
    MixerRequest positions;
    Meta::PerformOperation(nullptr, GetMetaClassDescription<PositionSample>(), nullptr, eMetaOpCreateAnimMixer,
                           &positions);
    std::unique_ptr<AnimationMixerBase> positionMixer(positions.mpMixer);
    EXPECT_NE(dynamic_cast<AnimationMixer<PositionSample>*>(positions.mpMixer), nullptr);
    MixerRequest normals;
    Meta::PerformOperation(nullptr, GetMetaClassDescription<NormalSample>(), nullptr, eMetaOpCreateAnimMixer, &normals);
    std::unique_ptr<AnimationMixerBase> normalMixer(normals.mpMixer);
    EXPECT_NE(dynamic_cast<AnimationMixer<NormalSample>*>(normals.mpMixer), nullptr);
}
