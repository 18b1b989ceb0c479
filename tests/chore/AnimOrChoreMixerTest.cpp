// Animation-or-chore references as mixed values: their mixer, their computed value and the
// operations that make both.
#include "ChoreTestSupport.h"
#include "animation/Animation.h"
#include "animation/AnimationMixer.h"
#include "animation/ComputedValueDerived.h"
#include "chore/AnimOrChore.h"
#include "chore/AnimOrChoreKeys.h"
#include "chore/Chore.h"
#include "chore/ChoreHooks.h"
#include "meta/Meta.h"
#include "playback/PlaybackHooks.h"
#include "resources/Handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

AnimOrChore MixedAnimation(const char* name, bool locked = false) {
    AnimOrChore reference;
    reference.SetAnimation(Handle<::Animation>(String(name)));
    if (locked)
        reference.Lock();
    return reference;
}

int LocksOnFile(const char* name) {
    return Handle<::Animation>(String(name)).GetObjectInfo()->GetLockCount();
}

class ReferenceValue : public AnimationValueInterfaceBase {
public:
    explicit ReferenceValue(const AnimOrChore& reference) : mReference(reference) {}
    MetaClassDescription* GetValueType() override { return nullptr; }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        auto* record = static_cast<ComputedValue<AnimOrChore>*>(result);
        record->mValue = mReference;
        record->mContribution = 1.0f;
    }
    AnimOrChore mReference;
};

class AnimOrChoreMixerTest : public ChoreCacheTest {
protected:
    AnimOrChoreMixerTest() { RegisterPlaybackTypes(); }
    ~AnimOrChoreMixerTest() override {
        mValues.clear();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
    }

    void Add(AnimationMixerBase& mixer, int priority, float weight, const AnimOrChore& reference) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetPriority(priority);
        controller->SetActiveWeight(weight);
        mControllers.push_back(controller);
        mValues.push_back(std::make_unique<ReferenceValue>(reference));
        mixer.AddValue(controller.Get(), mValues.back().get(), 1.0f, -1.0f, 1.0f);
    }

    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<ReferenceValue>> mValues;
};

TEST_F(AnimOrChoreMixerTest, OperationsSevenAndFortyEightAreInstalledOnce) {
    RegisterChoreTypes();
    RegisterChoreTypes();
    MetaClassDescription* description = GetMetaClassDescription<AnimOrChore>();
    int mixers = 0;
    int computed = 0;
    for (MetaOperationDescription* op = description->mMetaOperationsList; op != nullptr; op = op->mpNext) {
        mixers += op->id == eMetaOpCreateAnimMixer ? 1 : 0;
        computed += op->id == eMetaOpCreateComputedValue ? 1 : 0;
    }
    EXPECT_EQ(mixers, 1);
    EXPECT_EQ(computed, 1);

    MixerRequest request;
    EXPECT_EQ(Meta::PerformOperation(nullptr, description, nullptr, eMetaOpCreateAnimMixer, &request), eMetaOp_Succeed);
    ASSERT_NE(request.mpMixer, nullptr);
    const std::unique_ptr<AnimationMixerBase> mixer(request.mpMixer);
    EXPECT_NE(dynamic_cast<AnimationMixer<AnimOrChore>*>(mixer.get()), nullptr);
    EXPECT_EQ(mixer->GetValueType(), description);
    EXPECT_TRUE(mixer->GetActiveValues().IsEmpty());
    MixerRequest none{1, nullptr};
    EXPECT_EQ(Meta::PerformOperation(nullptr, description, nullptr, eMetaOpCreateAnimMixer, &none), eMetaOp_Succeed);
    EXPECT_EQ(none.mpMixer, nullptr);

    ComputedValueBase* made = nullptr;
    EXPECT_EQ(Meta::PerformOperation(nullptr, description, nullptr, eMetaOpCreateComputedValue, &made),
              eMetaOp_Succeed);
    ASSERT_NE(made, nullptr);
    const std::unique_ptr<ComputedValueBase> owned(made);
    const auto* record = static_cast<const ComputedValue<AnimOrChore>*>(made->GetValue());
    EXPECT_TRUE(record->mValue.IsEmpty());
    EXPECT_FALSE(record->mValue.IsLocked());
    EXPECT_FLOAT_EQ(record->mPassThrough, 1.0f);
    EXPECT_FALSE(made->HasContribution());
}

TEST_F(AnimOrChoreMixerTest, AHigherGroupReplacesFromHalfTheBestWeight) {
    struct Case {
        const char* title;
        float higherWeight;
        const char* chosen;
    };
    const Case cases[] = {
        {"exactly half", 0.5f, "high.anm"},
        {"just under half", 0.49f, "low.anm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        AnimationMixer<AnimOrChore> mixer;
        Add(mixer, 5, 1.0f, MixedAnimation("low.anm"));
        Add(mixer, 10, c.higherWeight, MixedAnimation("high.anm"));
        ComputedValue<AnimOrChore> result;
        mixer.Compute(result);
        EXPECT_EQ(result.mValue, MixedAnimation(c.chosen));
        EXPECT_FLOAT_EQ(result.mContribution, 1.0f);
        EXPECT_TRUE(result.mAdditiveValue.IsEmpty());
    }
}

TEST_F(AnimOrChoreMixerTest, TheChosenReferenceKeepsItsLockAndTheWorkingRecordsGiveTheirsBack) {
    AnimationMixer<AnimOrChore> mixer;
    Add(mixer, 5, 0.9f, MixedAnimation("older.anm", true));
    Add(mixer, 5, 0.2f, MixedAnimation("newer.anm", true));
    ASSERT_EQ(LocksOnFile("older.anm"), 1);
    ASSERT_EQ(LocksOnFile("newer.anm"), 1);
    {
        ComputedValue<AnimOrChore> result;
        mixer.Compute(result);
        EXPECT_EQ(result.mValue, MixedAnimation("older.anm")) << "the one active longest";
        EXPECT_FLOAT_EQ(result.mContribution, 0.9f);
        EXPECT_TRUE(result.mValue.IsLocked());
        EXPECT_EQ(LocksOnFile("older.anm"), 2);
        EXPECT_EQ(LocksOnFile("newer.anm"), 1);
    }
    EXPECT_EQ(LocksOnFile("older.anm"), 1);
}

TEST_F(AnimOrChoreMixerTest, ApplyingCopiesTheReferenceFromHalfWeight) {
    struct Case {
        const char* title;
        float contribution;
        float weight;
        bool copied;
    };
    const Case cases[] = {
        {"w exactly 0.5", 1.0f, 0.5f, true},
        {"w 0.49", 1.0f, 0.49f, false},
        {"contribution not a number", std::nanf(""), 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<ComputedValueDerived<AnimOrChore>> computed(ComputedValueDerived<AnimOrChore>::Create());
        ASSERT_NE(computed, nullptr);
        computed->mValue = MixedAnimation("new.anm");
        computed->mContribution = c.contribution;
        AnimOrChore target = MixedAnimation("old.anm");
        computed->ApplyTo(&target, c.weight);
        EXPECT_EQ(target, MixedAnimation(c.copied ? "new.anm" : "old.anm"));
    }
}

} // namespace
