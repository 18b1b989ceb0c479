#include "animation/AnimationMixer.h"
#include "core/GameEngineCore.h"
#include "playback/PlaybackHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Flags = AnimationValueInterfaceBase;

// A value that writes a fixed record and counts its evaluations and its deletions.
template <class T> class StubValue : public AnimationValueInterfaceBase {
public:
    explicit StubValue(const ComputedValue<T>& record, int* deletions = nullptr)
        : mRecord(record), mpDeletions(deletions) {}
    ~StubValue() override {
        if (mpDeletions != nullptr)
            ++*mpDeletions;
    }
    MetaClassDescription* GetValueType() override { return nullptr; }
    void ComputeValue(void* result, float time, float /*weight*/) override {
        ++mCalls;
        mLastTime = time;
        *static_cast<ComputedValue<T>*>(result) = mRecord;
    }

    ComputedValue<T> mRecord;
    int* mpDeletions;
    int mCalls = 0;
    float mLastTime = -1.0f;
};

// A plain contribution: the value at full contribution, nothing additive.
template <class T> ComputedValue<T> Plain(const T& value) {
    ComputedValue<T> record = MixerRules<T>::Initial();
    record.mValue = value;
    record.mContribution = 1.0f;
    return record;
}

class MixerTest : public testing::Test {
protected:
    MixerTest() {
        RegisterPlaybackTypes();
        PlaybackController::DeleteUnreferenced();
    }
    ~MixerTest() override {
        mValues.clear();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
    }

    PlaybackController* Controller(int priority, float activeWeight) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetPriority(priority);
        controller->SetActiveWeight(activeWeight);
        mControllers.push_back(controller);
        return controller.Get();
    }

    template <class T> StubValue<T>* Value(const ComputedValue<T>& record) {
        auto* value = new StubValue<T>(record);
        mValues.emplace_back(value);
        return value;
    }

    // Adds a contribution of a new controller; its value answers value at full contribution.
    template <class T>
    StubValue<T>* Add(AnimationMixerBase& mixer, int priority, float weight, const T& value, float entryWeight = 1.0f) {
        StubValue<T>* stub = Value(Plain(value));
        mixer.AddValue(Controller(priority, weight), stub, entryWeight, -1.0f, 1.0f);
        return stub;
    }

    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<AnimationValueInterfaceBase>> mValues;
};

// The values of the active list, in order (each stub's mValue).
std::vector<float> ActiveOrder(const AnimationMixerBase& mixer) {
    std::vector<float> order;
    for (const AnimationMixerValueInfo* e = mixer.GetActiveValues().GetHead(); e != nullptr;
         e = LinkedList<AnimationMixerValueInfo, 0>::Next(e))
        order.push_back(static_cast<StubValue<float>*>(e->mpValue)->mRecord.mValue);
    return order;
}

std::vector<float> InactiveOrder(const AnimationMixerBase& mixer) {
    std::vector<float> order;
    for (const AnimationMixerValueInfo* e = mixer.GetInactiveValues().GetHead(); e != nullptr;
         e = LinkedList<AnimationMixerValueInfo, 0>::Next(e))
        order.push_back(static_cast<StubValue<float>*>(e->mpValue)->mRecord.mValue);
    return order;
}

// Ordering and activity --------------------------------------------------------------------------

TEST_F(MixerTest, ActiveListIsByPriorityWithTheLatestOfEqualsFirst) {
    struct Case {
        std::vector<int> priorities; // value i+1 is added with priorities[i]
        std::vector<float> expected;
    };
    const Case cases[] = {
        {{5, 10, 5}, {2, 3, 1}}, {{1, 2, 3}, {3, 2, 1}},         {{3, 2, 1}, {1, 2, 3}},
        {{0, 0, 0}, {3, 2, 1}},  {{-5, 7, -5, 7}, {4, 2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.priorities));
        AnimationMixer<float> mixer;
        for (std::size_t i = 0; i < c.priorities.size(); ++i)
            Add(mixer, c.priorities[i], 1.0f, static_cast<float>(i + 1));
        EXPECT_EQ(ActiveOrder(mixer), c.expected);
        EXPECT_TRUE(mixer.GetInactiveValues().IsEmpty());
    }
}

TEST_F(MixerTest, EntryIsActiveFromAnEffectiveWeightOfExactlyTheThreshold) {
    struct Case {
        float controllerWeight;
        float entryWeight;
        bool active;
    };
    const Case cases[] = {
        {1.0f, 0.00001f, true}, {0.00001f, 1.0f, true}, {1.0f, 0.0000099f, false},    {0.0f, 1.0f, false},
        {1.0f, 0.0f, false},    {0.5f, 0.00002f, true}, {1.0f, std::nanf(""), false}, {-1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.controllerWeight << " x " << c.entryWeight);
        AnimationMixer<float> mixer;
        Add(mixer, 0, c.controllerWeight, 1.0f, c.entryWeight);
        EXPECT_EQ(mixer.GetActiveValues().GetCount(), c.active ? 1 : 0);
        EXPECT_EQ(mixer.GetInactiveValues().GetCount(), c.active ? 0 : 1);
    }
}

TEST_F(MixerTest, FadeInWaitsForTheNextComputationAndFadeOutLeavesAtOnce) {
    AnimationMixer<float> mixer;
    Add(mixer, 5, 1.0f, 1.0f);
    PlaybackController* fading = Controller(5, 0.0f);
    mixer.AddValue(fading, Value(Plain(2.0f)), 1.0f, -1.0f, 1.0f);
    EXPECT_EQ(InactiveOrder(mixer), std::vector<float>{2});

    fading->SetActiveWeight(0.5f);
    EXPECT_EQ(InactiveOrder(mixer), std::vector<float>{2}) << "activation is deferred";
    EXPECT_NE(mixer.mFlags & Flags::kMixerResortPending, 0u);

    ComputedValue<float> result;
    mixer.Compute(result);
    EXPECT_EQ(mixer.mFlags & Flags::kMixerResortPending, 0u);
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{2, 1})) << "in front of its equals";

    fading->SetActiveWeight(0.0f);
    EXPECT_EQ(ActiveOrder(mixer), std::vector<float>{1});
    EXPECT_EQ(InactiveOrder(mixer), std::vector<float>{2});
    EXPECT_EQ(mixer.mFlags & Flags::kMixerResortPending, 0u) << "no re-sort for a fade-out";
}

TEST_F(MixerTest, PriorityDropMovesTheEntryBehindHigherAndInFrontOfItsNewEquals) {
    AnimationMixer<float> mixer;
    Add(mixer, 5, 1.0f, 1.0f);
    Add(mixer, 0, 1.0f, 2.0f);
    Add(mixer, 10, 1.0f, 3.0f);
    PlaybackController* dropping = mControllers.back().Get();
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{3, 1, 2}));

    dropping->SetPriority(0);
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{1, 2})) << "leaves the active list at once";
    EXPECT_NE(mixer.mFlags & Flags::kMixerResortPending, 0u);
    ComputedValue<float> result;
    mixer.Compute(result);
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{1, 3, 2}));

    // An inactive entry's priority change does nothing until it becomes active.
    PlaybackController* idle = Controller(1, 0.0f);
    mixer.AddValue(idle, Value(Plain(4.0f)), 1.0f, -1.0f, 1.0f);
    mixer.Compute(result);
    idle->SetPriority(20);
    EXPECT_EQ(mixer.mFlags & Flags::kMixerResortPending, 0u);
    idle->SetActiveWeight(1.0f);
    mixer.Compute(result);
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{4, 1, 3, 2}));
}

TEST_F(MixerTest, RemoveValuesReleasesOnlyThatControllersEntriesAndOwnedValues) {
    int deletions = 0;
    AnimationMixer<float> mixer;
    PlaybackController* removed = Controller(5, 1.0f);
    PlaybackController* other = Controller(5, 1.0f);
    auto* owned = new StubValue<float>(Plain(1.0f), &deletions);
    owned->mFlags |= Flags::kValueOwnedByMixer;
    auto* borrowed = new StubValue<float>(Plain(2.0f), &deletions);
    mValues.emplace_back(borrowed);
    mixer.AddValue(other, Value(Plain(10.0f)), 1.0f, -1.0f, 1.0f);
    mixer.AddValue(removed, owned, 1.0f, -1.0f, 1.0f);
    mixer.AddValue(other, Value(Plain(11.0f)), 1.0f, -1.0f, 1.0f);
    mixer.AddValue(removed, borrowed, 0.0f, -1.0f, 1.0f); // inactive
    mixer.AddValue(other, Value(Plain(12.0f)), 0.0f, -1.0f, 1.0f);
    const int removedCount = removed->GetRefCount();
    EXPECT_EQ(removed->GetMixerEntryCount(), 2);

    mixer.RemoveValues(removed);

    EXPECT_EQ(deletions, 1) << "only the owned value is deleted";
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{11, 10}));
    EXPECT_EQ(InactiveOrder(mixer), std::vector<float>{12});
    EXPECT_EQ(removed->GetMixerEntryCount(), 0);
    EXPECT_EQ(removed->GetRefCount(), removedCount - 2);
    EXPECT_EQ(other->GetMixerEntryCount(), 3);

    mixer.RemoveValues(removed); // nothing left of it: no change
    EXPECT_EQ(mixer.GetActiveValues().GetCount(), 2);
}

TEST_F(MixerTest, DestroyingTheMixerReleasesEveryEntry) {
    PlaybackController* c = Controller(0, 1.0f);
    const int baseline = c->GetRefCount();
    int deletions = 0;
    {
        AnimationMixer<float> mixer;
        auto* owned = new StubValue<float>(Plain(1.0f), &deletions);
        owned->mFlags |= Flags::kValueOwnedByMixer;
        mixer.AddValue(c, owned, 1.0f, -1.0f, 1.0f);
        mixer.AddValue(c, Value(Plain(2.0f)), 0.0f, -1.0f, 1.0f);
        EXPECT_EQ(c->GetRefCount(), baseline + 2);
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(c->GetRefCount(), baseline);
    EXPECT_EQ(c->GetMixerEntryCount(), 0);
}

} // namespace
