// The mixer of resource handles: the highest group that kept a contribution gives the resource,
// and every handle type makes one through its operation eMetaOpCreateAnimMixer.
#include "animation/Animation.h"
#include "animation/AnimationHooks.h"
#include "animation/AnimationMixer.h"
#include "animation/Skeleton.h"
#include "meta/Meta.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackHooks.h"
#include "resources/Handle.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/ObjectCacheTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using AnimationHandle = Handle<Animation>;

// How a contribution's value fills its record.
enum class Kind {
    kPlain,          // the handle at full contribution
    kNoContribution, // the handle with contribution 0
    kAdditive,       // the handle as its additive part, contribution 0
};

class HandleValue : public AnimationValueInterfaceBase {
public:
    HandleValue(const AnimationHandle& handle, Kind kind, float passThrough)
        : mHandle(handle), mKind(kind), mPassThrough(passThrough) {}
    MetaClassDescription* GetValueType() override { return nullptr; }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        ++mCalls;
        auto* record = static_cast<ComputedValue<AnimationHandle>*>(result);
        record->mPassThrough = mPassThrough;
        if (mKind == Kind::kAdditive)
            record->mAdditiveValue = mHandle;
        else
            record->mValue = mHandle;
        record->mContribution = mKind == Kind::kPlain ? 1.0f : 0.0f;
    }

    AnimationHandle mHandle;
    Kind mKind;
    float mPassThrough;
    int mCalls = 0;
};

enum class Pause { kNone, kRoot, kBelowARunningRoot };

struct HandleContribution {
    int priority;
    float weight; // the controller's active weight
    const char* name;
    Kind kind = Kind::kPlain;
    float passThrough = 1.0f;
    float additiveMix = 1.0f;
    Pause pause = Pause::kNone;
};

class HandleMixerTest : public ObjectCacheTest {
protected:
    HandleMixerTest() {
        RegisterPlaybackTypes();
        InstallAnimationHooks();
        // What the start-up gives the handle types animations mix.
        AnimationHandle::InstallMixerCreation();
        Handle<Skeleton>::InstallMixerCreation();
    }
    ~HandleMixerTest() override {
        SetResourcesHooks(mPreviousHooks);
        for (const Ptr<PlaybackController>& controller : mControllers)
            controller->SetParent(nullptr);
        mValues.clear();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
    }

    // A mixer of Handle<Animation> made by that type's operation eMetaOpCreateAnimMixer.
    static std::unique_ptr<AnimationMixerBase> MakeMixer() {
        MixerRequest request;
        EXPECT_EQ(Meta::PerformOperation(nullptr, GetMetaClassDescription<AnimationHandle>(), nullptr,
                                         eMetaOpCreateAnimMixer, &request),
                  eMetaOp_Succeed);
        return std::unique_ptr<AnimationMixerBase>(request.mpMixer);
    }

    HandleValue* Add(AnimationMixerBase& mixer, const HandleContribution& c) {
        Ptr<PlaybackController> controller(new PlaybackController());
        mControllers.push_back(controller);
        if (c.pause == Pause::kRoot) {
            controller->SetFlags(PlaybackFlags::kPaused);
        } else if (c.pause == Pause::kBelowARunningRoot) {
            Ptr<PlaybackController> root(new PlaybackController());
            mControllers.push_back(root);
            controller->SetParent(root.Get());
            controller->SetFlags(PlaybackFlags::kPaused);
        }
        controller->SetPriority(c.priority);
        controller->SetActiveWeight(c.weight);
        controller->mAdditiveMix = c.additiveMix;
        mValues.push_back(std::make_unique<HandleValue>(Named(c.name), c.kind, c.passThrough));
        mixer.AddValue(controller.Get(), mValues.back().get(), 1.0f, -1.0f, 1.0f);
        return mValues.back().get();
    }

    static AnimationHandle Named(const char* name) { return AnimationHandle(String(name)); }

    const ResourcesHooks mPreviousHooks = GetResourcesHooks();
    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<HandleValue>> mValues;
};

TEST_F(HandleMixerTest, ChoosesTheHighestKeptGroupWhateverTheWeights) {
    struct Case {
        const char* title;
        std::vector<HandleContribution> contributions; // in the order added
        bool skipPaused;
        const char* chosen;
        float contribution;
        float passThrough;
        std::vector<int> calls; // evaluations of each contribution
    };
    // The result starts as {"before.anm", "stale.anm", 0.5, 0.25}.
    const Case cases[] = {
        {"no active contribution: only the contribution changes",
         {{5, 0.0f, "a.anm"}},
         false,
         "before.anm",
         0.0f,
         0.25f,
         {0}},
        {"a controller at active weight 0 adds nothing",
         {{5, 1.0f, "a.anm"}, {10, 0.0f, "b.anm"}},
         false,
         "a.anm",
         1.0f,
         1.0f,
         {1, 0}},
        {"equal priority: the older one, at its own weight",
         {{5, 0.9f, "a.anm"}, {5, 0.2f, "b.anm"}},
         false,
         "a.anm",
         0.9f,
         1.0f,
         {1, 1}},
        {"a light higher group over a full one",
         {{5, 1.0f, "low.anm"}, {10, 0.3f, "high.anm"}},
         false,
         "high.anm",
         1.0f,
         1.0f,
         {1, 1}},
        {"a full group stops the walk",
         {{5, 1.0f, "low.anm"}, {10, 1.0f, "high.anm"}},
         false,
         "high.anm",
         1.0f,
         1.0f,
         {0, 1}},
        {"no contribution: not kept, its pass-through still counts",
         {{5, 1.0f, "a.anm", Kind::kNoContribution, 0.5f, 0.5f}, {5, 1.0f, "b.anm"}},
         false,
         "b.anm",
         1.0f,
         0.25f,
         {1, 1}},
        {"an additive handle never reaches the result",
         {{5, 1.0f, "extra.anm", Kind::kAdditive}},
         false,
         "before.anm",
         0.0f,
         1.0f,
         {1}},
        {"skipping paused: a paused root is ignored entirely",
         {{5, 1.0f, "low.anm"}, {10, 1.0f, "paused.anm", Kind::kPlain, 0.5f, 1.0f, Pause::kRoot}},
         true,
         "low.anm",
         1.0f,
         1.0f,
         {1, 0}},
        {"skipping paused: paused below a running root still counts",
         {{5, 1.0f, "low.anm"}, {10, 1.0f, "child.anm", Kind::kPlain, 1.0f, 1.0f, Pause::kBelowARunningRoot}},
         true,
         "child.anm",
         1.0f,
         1.0f,
         {0, 1}},
        {"without skipping, a paused root mixes like any other",
         {{5, 1.0f, "low.anm"}, {10, 1.0f, "paused.anm", Kind::kPlain, 1.0f, 1.0f, Pause::kRoot}},
         false,
         "paused.anm",
         1.0f,
         1.0f,
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::unique_ptr<AnimationMixerBase> mixer = MakeMixer();
        ASSERT_NE(mixer, nullptr);
        if (c.skipPaused)
            mixer->mFlags |= AnimationValueInterfaceBase::kMixerSkipPaused;
        std::vector<HandleValue*> values;
        for (const HandleContribution& contribution : c.contributions)
            values.push_back(Add(*mixer, contribution));

        ComputedValue<AnimationHandle> result{Named("before.anm"), Named("stale.anm"), 0.5f, 0.25f};
        mixer->ComputeValue(&result, 0.0f, 1.0f);
        EXPECT_EQ(result.mValue.GetObjectInfo(), Named(c.chosen).GetObjectInfo());
        EXPECT_FLOAT_EQ(result.mContribution, c.contribution);
        EXPECT_FLOAT_EQ(result.mPassThrough, c.passThrough);
        const bool walked = !mixer->GetActiveValues().IsEmpty();
        EXPECT_EQ(result.mAdditiveValue.GetObjectInfo(), walked ? nullptr : Named("stale.anm").GetObjectInfo());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i]->mCalls, c.calls[i]) << "contribution " << i;
    }
}

TEST_F(HandleMixerTest, TheWorkingRecordsReleaseEveryHandleButTheResult) {
    const std::unique_ptr<AnimationMixerBase> mixer = MakeMixer();
    ASSERT_NE(mixer, nullptr);
    Add(*mixer, {5, 1.0f, "low.anm"});
    Add(*mixer, {10, 0.5f, "high.anm"});
    Add(*mixer, {10, 0.5f, "extra.anm", Kind::kAdditive});
    HandleObjectInfo* low = Named("low.anm").GetObjectInfo();
    HandleObjectInfo* high = Named("high.anm").GetObjectInfo();
    HandleObjectInfo* extra = Named("extra.anm").GetObjectInfo();
    const int lowCount = low->GetHandleCount();
    const int highCount = high->GetHandleCount();
    const int extraCount = extra->GetHandleCount();

    ComputedValue<AnimationHandle> result;
    mixer->ComputeValue(&result, 0.0f, 1.0f);
    EXPECT_EQ(result.mValue.GetObjectInfo(), high);
    EXPECT_EQ(low->GetHandleCount(), lowCount);
    EXPECT_EQ(high->GetHandleCount(), highCount + 1);
    EXPECT_EQ(extra->GetHandleCount(), extraCount);
}

TEST_F(HandleMixerTest, OperationSevenOfAHandleTypeMakesAnEmptyMixerOfThatType) {
    // A second installation adds nothing.
    RegisterAnimationTypes();
    AnimationHandle::InstallMixerCreation();
    Handle<Skeleton>::InstallMixerCreation();
    for (MetaClassDescription* description :
         {GetMetaClassDescription<AnimationHandle>(), GetMetaClassDescription<Handle<Skeleton>>()}) {
        SCOPED_TRACE(description->mpTypeInfoName);
        int entries = 0;
        for (MetaOperationDescription* op = description->mMetaOperationsList; op != nullptr; op = op->mpNext)
            entries += op->id == eMetaOpCreateAnimMixer ? 1 : 0;
        EXPECT_EQ(entries, 1);

        MixerRequest request;
        EXPECT_EQ(Meta::PerformOperation(nullptr, description, nullptr, eMetaOpCreateAnimMixer, &request),
                  eMetaOp_Succeed);
        ASSERT_NE(request.mpMixer, nullptr);
        const std::unique_ptr<AnimationMixerBase> mixer(request.mpMixer);
        EXPECT_EQ(mixer->GetValueType(), description);
        EXPECT_TRUE(mixer->GetActiveValues().IsEmpty());
        EXPECT_TRUE(mixer->GetInactiveValues().IsEmpty());

        MixerRequest none{1, nullptr};
        EXPECT_EQ(Meta::PerformOperation(nullptr, description, nullptr, eMetaOpCreateAnimMixer, &none),
                  eMetaOp_Succeed);
        EXPECT_EQ(none.mpMixer, nullptr);
    }

    // Without the animation layer's creator a handle type has no mixer, as a type without the
    // operation.
    ResourcesHooks hooks = GetResourcesHooks();
    hooks.mpCreateMixer = nullptr;
    SetResourcesHooks(hooks);
    MixerRequest request;
    EXPECT_EQ(Meta::PerformOperation(nullptr, GetMetaClassDescription<AnimationHandle>(), nullptr,
                                     eMetaOpCreateAnimMixer, &request),
              eMetaOp_Fail);
    EXPECT_EQ(request.mpMixer, nullptr);
}

} // namespace
