// The mixer of resource handles: the highest group that kept a contribution gives the resource.
#include "animation/Animation.h"
#include "animation/AnimationMixer.h"
#include "playback/PlaybackHooks.h"
#include "resources/Handle.h"
#include "testsupport/ObjectCacheTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using AnimationHandle = Handle<Animation>;

class HandleValue : public AnimationValueInterfaceBase {
public:
    HandleValue(const AnimationHandle& handle, bool additive) : mHandle(handle), mbAdditive(additive) {}
    MetaClassDescription* GetValueType() override { return nullptr; }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        ++mCalls;
        auto* record = static_cast<ComputedValue<AnimationHandle>*>(result);
        if (mbAdditive) {
            record->mAdditiveValue = mHandle;
            record->mContribution = 0.0f;
        } else {
            record->mValue = mHandle;
            record->mContribution = 1.0f;
        }
    }

    AnimationHandle mHandle;
    bool mbAdditive;
    int mCalls = 0;
};

class HandleMixerTest : public ObjectCacheTest {
protected:
    HandleMixerTest() { RegisterPlaybackTypes(); }
    ~HandleMixerTest() override {
        mValues.clear();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
    }

    HandleValue* Add(AnimationMixerBase& mixer, int priority, float weight, const char* name, bool additive = false) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetPriority(priority);
        controller->SetActiveWeight(weight);
        mControllers.push_back(controller);
        mValues.push_back(std::make_unique<HandleValue>(AnimationHandle(String(name)), additive));
        mixer.AddValue(controller.Get(), mValues.back().get(), 1.0f, -1.0f, 1.0f);
        return mValues.back().get();
    }

    static AnimationHandle Named(const char* name) { return AnimationHandle(String(name)); }

    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<HandleValue>> mValues;
};

TEST_F(HandleMixerTest, HighestKeptGroupGivesTheHandleWhateverItsWeight) {
    struct Case {
        const char* name;
        int firstPriority;
        float firstWeight;
        int secondPriority;
        float secondWeight;
        const char* expected;
        float contribution;
    };
    // The first is added first, so within a group it is walked last.
    const Case cases[] = {
        {"equal priority: the older one", 5, 0.9f, 5, 0.2f, "a.anm", 0.9f},
        {"a light higher group over a full one", 5, 1.0f, 10, 0.3f, "b.anm", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationMixer<AnimationHandle> mixer;
        HandleValue* first = Add(mixer, c.firstPriority, c.firstWeight, "a.anm");
        Add(mixer, c.secondPriority, c.secondWeight, "b.anm");
        ComputedValue<AnimationHandle> result;
        result.mAdditiveValue = Named("stale.anm");
        mixer.Compute(result);
        EXPECT_EQ(result.mValue.GetObjectInfo(), Named(c.expected).GetObjectInfo());
        EXPECT_FLOAT_EQ(result.mContribution, c.contribution);
        EXPECT_EQ(result.mAdditiveValue.GetObjectInfo(), nullptr);
        EXPECT_EQ(first->mCalls, 1);
    }
}

TEST_F(HandleMixerTest, FullGroupStopsTheWalkAndAdditiveHandlesNeverWin) {
    AnimationMixer<AnimationHandle> mixer;
    HandleValue* low = Add(mixer, 5, 1.0f, "low.anm");
    Add(mixer, 10, 1.0f, "high.anm");
    ComputedValue<AnimationHandle> result;
    mixer.Compute(result);
    EXPECT_EQ(low->mCalls, 0);
    EXPECT_EQ(result.mValue.GetObjectInfo(), Named("high.anm").GetObjectInfo());

    AnimationMixer<AnimationHandle> additive;
    Add(additive, 5, 1.0f, "extra.anm", true);
    ComputedValue<AnimationHandle> kept;
    kept.mValue = Named("before.anm");
    additive.Compute(kept);
    EXPECT_EQ(kept.mValue.GetObjectInfo(), Named("before.anm").GetObjectInfo());
    EXPECT_FLOAT_EQ(kept.mContribution, 0.0f);
    EXPECT_EQ(kept.mAdditiveValue.GetObjectInfo(), nullptr);
}

} // namespace
