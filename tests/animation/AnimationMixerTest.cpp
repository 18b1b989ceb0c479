#include "animation/AnimationMixer.h"
#include "animation/Animation.h"
#include "animation/ComputedValueDerived.h"
#include "animation/KeyframedValue.h"
#include "core/GameEngineCore.h"
#include "core/memory/MemoryPool.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "playback/PlaybackHooks.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using ValueFlags = AnimationValueInterfaceBase;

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

// The sole mixer kept in the flags follows every change of the active list (adding, removing,
// a weight that leaves or rejoins it) and always names what GetSoleMixer finds; a copy keeps none.
TEST_F(MixerTest, TheSoleMixerSeenFollowsEveryChangeOfTheActiveList) {
    AnimationMixer<float> inner;
    AnimationMixer<Transform> innerTransform;
    AnimationMixer<float> mixer;
    auto seen = [&](const AnimationMixerBase* expected) {
        EXPECT_EQ(mixer.GetSoleMixerSeen(), expected);
        EXPECT_EQ(mixer.GetSoleMixerSeen(), mixer.GetSoleMixer());
    };
    seen(nullptr);

    PlaybackController* chore = Controller(5, 1.0f);
    mixer.AddValue(chore, &inner, 1.0f, -1.0f, 1.0f);
    {
        SCOPED_TRACE("a float mixer alone");
        seen(&inner);
    }
    PlaybackController* plain = Controller(5, 1.0f);
    mixer.AddValue(plain, Value(Plain(2.0f)), 1.0f, -1.0f, 1.0f);
    {
        SCOPED_TRACE("beside a plain value");
        seen(nullptr);
    }
    plain->SetActiveWeight(0.0f);
    {
        SCOPED_TRACE("the plain value left the active list");
        seen(&inner);
    }
    alignas(AnimationMixer<float>) unsigned char place[sizeof(AnimationMixer<float>)];
    auto* copy = ::new (static_cast<void*>(place)) AnimationMixer<float>(mixer);
    EXPECT_EQ(copy->mFlags & AnimationMixerBase::kMixerSoleIsMixer, 0u);
    EXPECT_EQ(copy->GetSoleMixerSeen(), nullptr);
    copy->~AnimationMixer<float>();

    mixer.RemoveValues(chore);
    {
        SCOPED_TRACE("nothing active");
        seen(nullptr);
    }
    PlaybackController* pose = Controller(5, 1.0f);
    mixer.AddValue(pose, &innerTransform, 1.0f, -1.0f, 1.0f);
    {
        SCOPED_TRACE("a transform mixer alone");
        seen(&innerTransform);
    }
    // Gone before the float mixer computes: it writes a record of another type.
    mixer.RemoveValues(pose);
    plain->SetActiveWeight(1.0f);
    ComputedValue<float> result;
    mixer.Compute(result); // the plain value rejoins the list
    {
        SCOPED_TRACE("the plain value rejoined");
        seen(nullptr);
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
    EXPECT_NE(mixer.mFlags & ValueFlags::kMixerResortPending, 0u);

    ComputedValue<float> result;
    mixer.Compute(result);
    EXPECT_EQ(mixer.mFlags & ValueFlags::kMixerResortPending, 0u);
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{2, 1})) << "in front of its equals";

    fading->SetActiveWeight(0.0f);
    EXPECT_EQ(ActiveOrder(mixer), std::vector<float>{1});
    EXPECT_EQ(InactiveOrder(mixer), std::vector<float>{2});
    EXPECT_EQ(mixer.mFlags & ValueFlags::kMixerResortPending, 0u) << "no re-sort for a fade-out";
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
    EXPECT_NE(mixer.mFlags & ValueFlags::kMixerResortPending, 0u);
    ComputedValue<float> result;
    mixer.Compute(result);
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{1, 3, 2}));

    // An inactive entry's priority change does nothing until it becomes active.
    PlaybackController* idle = Controller(1, 0.0f);
    mixer.AddValue(idle, Value(Plain(4.0f)), 1.0f, -1.0f, 1.0f);
    mixer.Compute(result);
    idle->SetPriority(20);
    EXPECT_EQ(mixer.mFlags & ValueFlags::kMixerResortPending, 0u);
    idle->SetActiveWeight(1.0f);
    mixer.Compute(result);
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{4, 1, 3, 2}));
}

TEST_F(MixerTest, RemoveValuesReleasesOnlyThatControllersEntriesAndOwnedValues) {
    int deletions = 0;
    AnimationMixer<float> mixer;
    PlaybackController* removed = Controller(5, 1.0f);
    PlaybackController* other = Controller(5, 1.0f);
    // Owned values are made as the engine makes them: on the engine heap.
    auto* owned = Animation::NewValue<StubValue<float>>(Plain(1.0f), &deletions);
    owned->mFlags |= ValueFlags::kValueOwnedByMixer;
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

// The first entry lives inside the mixer: when it goes, the next one added takes its room,
// whatever place it gets on the lists, and entries of the pool keep working beside it.
TEST_F(MixerTest, TheRoomOfAReleasedEntryServesTheNextOneAtItsOwnPlace) {
    AnimationMixer<float> mixer;
    PlaybackController* first = Controller(1, 1.0f);
    PlaybackController* second = Controller(2, 1.0f);
    const int firstCount = first->GetRefCount();
    mixer.AddValue(first, Value(Plain(1.0f)), 1.0f, -1.0f, 1.0f);
    mixer.AddValue(second, Value(Plain(2.0f)), 1.0f, -1.0f, 1.0f);
    mixer.RemoveValues(first);
    EXPECT_EQ(first->GetMixerEntryCount(), 0);
    EXPECT_EQ(first->GetRefCount(), firstCount);

    PlaybackController* third = Controller(3, 1.0f);
    mixer.AddValue(third, Value(Plain(3.0f)), 1.0f, -1.0f, 1.0f);
    Add(mixer, 0, 1.0f, 4.0f);
    Add(mixer, 2, 0.0f, 5.0f); // inactive
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{3, 2, 4}));
    EXPECT_EQ(InactiveOrder(mixer), std::vector<float>{5});
    ComputedValue<float> result;
    mixer.Compute(result);
    EXPECT_FLOAT_EQ(result.mValue, 3.0f);

    // Both kinds of entry go again, in either order.
    mixer.RemoveValues(third);
    mixer.RemoveValues(second);
    EXPECT_EQ(ActiveOrder(mixer), std::vector<float>{4});
    mixer.AddValue(first, Value(Plain(6.0f)), 1.0f, -1.0f, 1.0f);
    EXPECT_EQ(ActiveOrder(mixer), (std::vector<float>{6, 4}));
    mixer.Compute(result);
    EXPECT_FLOAT_EQ(result.mValue, 6.0f);
    EXPECT_EQ(first->GetMixerEntryCount(), 1);
    EXPECT_EQ(third->GetMixerEntryCount(), 0);
}

TEST_F(MixerTest, DestroyingTheMixerReleasesEveryEntry) {
    PlaybackController* c = Controller(0, 1.0f);
    const int baseline = c->GetRefCount();
    int deletions = 0;
    {
        AnimationMixer<float> mixer;
        auto* owned = Animation::NewValue<StubValue<float>>(Plain(1.0f), &deletions);
        owned->mFlags |= ValueFlags::kValueOwnedByMixer;
        mixer.AddValue(c, owned, 1.0f, -1.0f, 1.0f);
        mixer.AddValue(c, Value(Plain(2.0f)), 0.0f, -1.0f, 1.0f);
        // A keyed value as an old file's loader makes it (its description's New), whose value
        // side is not the start of the object.
        auto* keyed = static_cast<KeyframedValue<float>*>(GetMetaClassDescription<KeyframedValue<float>>()->New());
        ASSERT_NE(keyed, nullptr);
        keyed->mFlags |= ValueFlags::kValueOwnedByMixer;
        mixer.AddValue(c, keyed, 1.0f, -1.0f, 1.0f);
        EXPECT_EQ(c->GetRefCount(), baseline + 3);
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(c->GetRefCount(), baseline);
    EXPECT_EQ(c->GetMixerEntryCount(), 0);
}

// Blending -------------------------------------------------------------------------------------------

struct MixerContribution {
    int priority;
    float weight;
    float value;
};

TEST_F(MixerTest, FloatBlendsGroupsByWeightAndComposesDownward) {
    struct Case {
        const char* name;
        std::vector<MixerContribution> contributions;
        float value;
        float contribution;
    };
    const Case cases[] = {
        {"one group", {{5, 0.25f, 2.0f}, {5, 0.75f, 4.0f}}, 3.5f, 0.75f},
        {"two groups", {{10, 0.5f, 10.0f}, {5, 1.0f, 0.0f}}, 5.0f, 1.0f},
        {"full weight above", {{10, 1.0f, 7.0f}, {5, 1.0f, 0.0f}}, 7.0f, 1.0f},
        {"weight at the keep threshold", {{5, 0.00001f, 9.0f}, {5, 0.5f, 1.0f}}, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationMixer<float> mixer;
        for (const MixerContribution& k : c.contributions)
            Add(mixer, k.priority, k.weight, k.value);
        ComputedValue<float> result;
        result.mValue = -1.0f;
        mixer.Compute(result);
        EXPECT_NEAR(result.mValue, c.value, 1e-5f);
        EXPECT_FLOAT_EQ(result.mContribution, c.contribution);
        EXPECT_FLOAT_EQ(result.mPassThrough, 1.0f);
    }
}

TEST_F(MixerTest, ValuesBelowAFullWeightGroupAreNeverEvaluated) {
    AnimationMixer<float> mixer;
    StubValue<float>* high = Add(mixer, 10, 1.0f, 7.0f);
    StubValue<float>* low = Add(mixer, 5, 1.0f, 1.0f);
    ComputedValue<float> result;
    mixer.Compute(result);
    EXPECT_EQ(high->mCalls, 1);
    EXPECT_EQ(low->mCalls, 0);

    // Just under full weight the walk goes on.
    mControllers[0]->SetActiveWeight(0.99f);
    mixer.Compute(result);
    EXPECT_EQ(low->mCalls, 1);
}

TEST_F(MixerTest, EvaluatesEachValueAtItsControllersTimeAndSkipsDisabledAndPaused) {
    AnimationMixer<float> mixer;
    StubValue<float>* disabled = Add(mixer, 10, 1.0f, 7.0f);
    disabled->mFlags |= ValueFlags::kValueDisabled;
    StubValue<float>* paused = Add(mixer, 8, 0.5f, 5.0f);
    mControllers.back()->SetFlags(PlaybackFlags::kPaused);
    StubValue<float>* timed = Add(mixer, 5, 1.0f, 1.0f);
    mControllers.back()->SetLength(4.0f);
    mControllers.back()->SetTime(2.5f);

    ComputedValue<float> result;
    mixer.Compute(result);
    EXPECT_EQ(disabled->mCalls, 0);
    EXPECT_EQ(paused->mCalls, 1) << "paused controllers count without kMixerSkipPaused";
    EXPECT_FLOAT_EQ(result.mValue, 3.0f);
    EXPECT_FLOAT_EQ(timed->mLastTime, mControllers.back()->GetCurrentTime());

    mixer.mFlags |= ValueFlags::kMixerSkipPaused;
    mixer.Compute(result);
    EXPECT_EQ(paused->mCalls, 1);
    EXPECT_FLOAT_EQ(result.mValue, 1.0f);
}

TEST_F(MixerTest, AdditivePartsSumBelowThePassThrough) {
    AnimationMixer<float> mixer;
    ComputedValue<float> additive = MixerRules<float>::Initial();
    additive.mAdditiveValue = 2.0f;
    mixer.AddValue(Controller(5, 1.0f), Value(additive), 0.5f, -1.0f, 1.0f);
    ComputedValue<float> result;
    result.mValue = 42.0f;
    mixer.Compute(result);
    EXPECT_FLOAT_EQ(result.mAdditiveValue, 1.0f);
    EXPECT_FLOAT_EQ(result.mContribution, 0.0f);
    EXPECT_FLOAT_EQ(result.mValue, 42.0f) << "no group: the value stays";

    // A higher controller that lets nothing through hides every lower additive part.
    PlaybackController* blocking = Controller(10, 1.0f);
    blocking->mAdditiveMix = 0.0f;
    ComputedValue<float> half = Plain(3.0f);
    mixer.AddValue(blocking, Value(half), 0.5f, -1.0f, 1.0f);
    mixer.Compute(result);
    EXPECT_FLOAT_EQ(result.mAdditiveValue, 0.0f);
    EXPECT_FLOAT_EQ(result.mPassThrough, 0.0f);
    EXPECT_FLOAT_EQ(result.mValue, 3.0f);
}

TEST_F(MixerTest, EmptyActiveListWritesOnlyTheContribution) {
    AnimationMixer<float> mixer;
    Add(mixer, 5, 0.0f, 1.0f);
    ComputedValue<float> result{4.0f, 3.0f, 1.0f, 0.5f};
    mixer.Compute(result);
    EXPECT_FLOAT_EQ(result.mValue, 4.0f);
    EXPECT_FLOAT_EQ(result.mAdditiveValue, 3.0f);
    EXPECT_FLOAT_EQ(result.mContribution, 0.0f);
    EXPECT_FLOAT_EQ(result.mPassThrough, 0.5f);
}

TEST_F(MixerTest, IntegersTruncateEachTerm) {
    AnimationMixer<int> mixer;
    Add(mixer, 5, 0.5f, 1);
    Add(mixer, 5, 0.5f, 2);
    ComputedValue<int> result;
    mixer.Compute(result);
    EXPECT_EQ(result.mValue, 1); // trunc(0.5) + trunc(1.0)

    AnimationMixer<int> ones;
    Add(ones, 5, 0.5f, 1);
    Add(ones, 5, 0.5f, 1);
    ones.Compute(result);
    EXPECT_EQ(result.mValue, 0);
}

TEST_F(MixerTest, ChosenValuesFollowTheHalfWeightRule) {
    for (const float high : {0.3f, 0.6f}) {
        SCOPED_TRACE(high);
        AnimationMixer<bool> mixer;
        Add(mixer, 10, high, true);
        Add(mixer, 5, 1.0f, false);
        ComputedValue<bool> result;
        mixer.Compute(result);
        EXPECT_EQ(result.mValue, high >= 0.5f);
        EXPECT_FLOAT_EQ(result.mContribution, 1.0f);
    }

    AnimationMixer<String> strings;
    Add(strings, 5, 0.2f, String("first"));
    Add(strings, 5, 0.9f, String("second"));
    ComputedValue<String> text;
    strings.Compute(text);
    EXPECT_EQ(text.mValue, String("first")) << "the one active longest, whatever the weights";
    EXPECT_FLOAT_EQ(text.mContribution, 0.9f);
}

TEST_F(MixerTest, PhonemeKeysTakeTheLowestGroupReached) {
    PhonemeKey high;
    high.mPhoneme = Symbol("AA");
    PhonemeKey low;
    low.mPhoneme = Symbol("EE");
    AnimationMixer<PhonemeKey> mixer;
    Add(mixer, 10, 0.9f, high);
    Add(mixer, 5, 0.8f, low);
    ComputedValue<PhonemeKey> result;
    mixer.Compute(result);
    EXPECT_EQ(result.mValue.mPhoneme, Symbol("EE"));
}

TEST_F(MixerTest, OppositeQuaternionsOfOneGroupAlign) {
    const Quaternion q(0.0f, 0.6f, 0.0f, 0.8f);
    AnimationMixer<Quaternion> mixer;
    // The later arrival is walked first: q, then -q, which is turned round.
    Add(mixer, 5, 0.5f, -q);
    Add(mixer, 5, 0.5f, q);
    ComputedValue<Quaternion> result;
    mixer.Compute(result);
    EXPECT_NEAR(result.mValue.y, q.y, 1e-5f);
    EXPECT_NEAR(result.mValue.w, q.w, 1e-5f);
}

TEST_F(MixerTest, AdditiveQuaternionsComposeByProduct) {
    const Quaternion rotation(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    ComputedValue<Quaternion> additive = MixerRules<Quaternion>::Initial();
    additive.mAdditiveValue = rotation;
    AnimationMixer<Quaternion> mixer;
    mixer.AddValue(Controller(5, 1.0f), Value(additive), 1.0f, -1.0f, 1.0f);
    mixer.AddValue(Controller(5, 1.0f), Value(additive), 0.5f, -1.0f, 1.0f);
    ComputedValue<Quaternion> result;
    mixer.Compute(result);
    // A quarter turn and half of one about z: three eighths of a turn.
    const Quaternion expected = rotation * Slerp(Quaternion::Identity, rotation, 0.5f);
    EXPECT_NEAR(result.mAdditiveValue.z, expected.z, 1e-5f);
    EXPECT_NEAR(result.mAdditiveValue.w, expected.w, 1e-5f);
}

TEST_F(MixerTest, MoreContributionsThanTheScratchBufferHoldsStillBlend) {
    AnimationMixer<Transform> mixer;
    const int count = 400; // two transform records each: well past 16 KB
    for (int i = 0; i < count; ++i) {
        ComputedValue<Transform> record = {};
        record.mValue.mTrans = Vector3(2.0f, 0.0f, 0.0f);
        record.mTransContribution = 1.0f;
        record.mRotContribution = 1.0f;
        mixer.AddValue(Controller(0, 1.0f), Value(record), 1.0f, -1.0f, 1.0f);
    }
    const std::uint32_t mark = GameEngineCore::GetScratchMark();
    ComputedValue<Transform> result;
    mixer.Compute(result);
    EXPECT_EQ(GameEngineCore::GetScratchMark(), mark);
    EXPECT_NEAR(result.mValue.mTrans.x, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(result.mTransContribution, 1.0f);
}

// Transforms -----------------------------------------------------------------------------------------

ComputedValue<Transform> TransformRecord(const Quaternion& rot, const Vector3& trans, float transWeight,
                                         float rotWeight) {
    ComputedValue<Transform> record;
    record.mValue.mRot = rot;
    record.mValue.mTrans = trans;
    record.mTransContribution = transWeight;
    record.mRotContribution = rotWeight;
    return record;
}

// One contribution --------------------------------------------------------------------------------------

// How one contribution is played: the controller's and the entry's weights, the record the value
// answers, and what the controller lets through.
template <class T> struct OneContribution {
    const char* name;
    float activeWeight;
    float entryWeight;
    ComputedValue<T> record;
    float additiveMix = 1.0f;
    bool pausedAndSkipped = false;
};

template <class T> bool SameBits(const T& a, const T& b) {
    if constexpr (std::is_trivially_copyable_v<T>)
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    else
        return a == b;
}

// A mixer holding only the contribution must give, to the bit, what the walk over a longer active
// list gives when every other entry on it is skipped (here one disabled value of the same priority).
class OneContributionTest : public MixerTest {
protected:
    template <class T> void ExpectAsWalked(const OneContribution<T>& c, const ComputedValue<T>& before) {
        SCOPED_TRACE(c.name);
        AnimationMixer<T> single;
        AnimationMixer<T> walked;
        StubValue<T>* skipped = Value(c.record);
        skipped->mFlags |= ValueFlags::kValueDisabled;
        walked.AddValue(Controller(5, 1.0f), skipped, 1.0f, -1.0f, 1.0f);
        PlaybackController* controller = Controller(5, c.activeWeight);
        controller->mAdditiveMix = c.additiveMix;
        if (c.pausedAndSkipped) {
            controller->SetFlags(PlaybackFlags::kPaused);
            single.mFlags |= ValueFlags::kMixerSkipPaused;
            walked.mFlags |= ValueFlags::kMixerSkipPaused;
        }
        StubValue<T>* value = Value(c.record);
        single.AddValue(controller, value, c.entryWeight, -1.0f, 1.0f);
        walked.AddValue(controller, value, c.entryWeight, -1.0f, 1.0f);
        ASSERT_EQ(single.GetActiveValues().GetCount(), 1);
        ASSERT_EQ(walked.GetActiveValues().GetCount(), 2);

        ComputedValue<T> alone = before;
        ComputedValue<T> all = before;
        single.Compute(alone);
        walked.Compute(all);
        EXPECT_EQ(value->mCalls, c.pausedAndSkipped ? 0 : 2);
        EXPECT_EQ(skipped->mCalls, 0);
        if constexpr (std::is_same_v<T, Transform>) {
            EXPECT_TRUE(SameBits(alone.mTransContribution, all.mTransContribution));
            EXPECT_TRUE(SameBits(alone.mRotContribution, all.mRotContribution));
        } else {
            EXPECT_TRUE(SameBits(alone.mContribution, all.mContribution));
        }
        EXPECT_TRUE(SameBits(alone.mValue, all.mValue));
        EXPECT_TRUE(SameBits(alone.mAdditiveValue, all.mAdditiveValue));
        EXPECT_TRUE(SameBits(alone.mPassThrough, all.mPassThrough));
    }

    // Each case of the table for value (plain, at full and partial weights, passing less through,
    // paused, additive only, nothing kept) in turn.
    template <class T> void ExpectTableAsWalked(const T& value, const T& additive, const T& before) {
        ComputedValue<T> partial = Plain(value);
        partial.mContribution = 0.625f;
        partial.mPassThrough = 0.25f;
        ComputedValue<T> additiveOnly = MixerRules<T>::Initial();
        additiveOnly.mAdditiveValue = additive;
        ComputedValue<T> nothing = Plain(value);
        nothing.mContribution = 0.000001f;
        const OneContribution<T> cases[] = {
            {"full weight", 1.0f, 1.0f, Plain(value)},
            {"controller at a third", 0.3333333f, 1.0f, Plain(value)},
            {"entry at 0.7, partial record", 1.0f, 0.7f, partial},
            {"less let through", 1.0f, 1.0f, partial, 0.5f},
            {"paused and skipped", 1.0f, 1.0f, Plain(value), 1.0f, true},
            {"additive only, half weight", 0.5f, 1.0f, additiveOnly},
            {"contribution under the keep threshold", 1.0f, 1.0f, nothing},
        };
        ComputedValue<T> start = MixerRules<T>::Initial();
        start.mValue = before;
        start.mContribution = 0.75f;
        start.mPassThrough = 0.5f;
        for (const OneContribution<T>& c : cases)
            ExpectAsWalked(c, start);
    }
};

TEST_F(OneContributionTest, GivesWhatTheWalkGivesToTheBit) {
    ExpectTableAsWalked<float>(-0.0f, 2.5f, 9.0f);
    ExpectTableAsWalked<float>(3.1f, -1.0f, 9.0f);
    ExpectTableAsWalked<Vector3>(Vector3(-0.0f, 1.3f, -7.7f), Vector3(0.5f, 0.0f, -0.0f), Vector3(4, 4, 4));
    ExpectTableAsWalked<Color>(Color(0.2f, -0.0f, 0.9f, 0.7f), Color(), Color(1, 1, 1, 1));
    ExpectTableAsWalked<int>(33554435, 0, -8); // above 2^24: a float product would round it
    ExpectTableAsWalked<Quaternion>(Quaternion(-0.0f, 0.6f, 0.0f, 0.8f), Quaternion(0.0f, 0.0f, 0.6f, 0.8f),
                                    Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    ExpectTableAsWalked<Quaternion>(Quaternion(0.0f, 0.0f, 1.2f, 1.6f), Quaternion::Identity, Quaternion::Identity);
    ExpectTableAsWalked<bool>(true, false, false);
    ExpectTableAsWalked<String>(String("walked"), String(), String("before"));
}

TEST_F(OneContributionTest, TransformGivesWhatTheWalkGivesToTheBit) {
    const Quaternion turned(0.0f, 0.0f, 1.2f, 1.6f); // not of unit length: the blend normalises it
    const Transform value(turned, Vector3(-0.0f, 2.0f, -3.5f));
    ComputedValue<Transform> plain = TransformRecord(turned, value.mTrans, 1.0f, 1.0f);
    ComputedValue<Transform> partial = TransformRecord(turned, value.mTrans, 0.625f, 0.25f);
    partial.mPassThrough = 0.25f;
    ComputedValue<Transform> additive = TransformRecord(Quaternion::Identity, Vector3(), 0.0f, 0.0f);
    additive.mAdditiveValue = Transform(Quaternion(0.0f, 0.0f, 0.6f, 0.8f), Vector3(1.0f, -0.0f, 0.5f));
    const OneContribution<Transform> cases[] = {
        {"full weight", 1.0f, 1.0f, plain},
        {"controller at a third", 0.3333333f, 1.0f, plain},
        {"entry at 0.7, partial record", 1.0f, 0.7f, partial},
        {"less let through", 1.0f, 1.0f, partial, 0.5f},
        {"paused and skipped", 1.0f, 1.0f, plain, 1.0f, true},
        {"additive only, half weight", 0.5f, 1.0f, additive},
        {"additive only, full weight", 1.0f, 1.0f, additive},
    };
    ComputedValue<Transform> start = TransformRecord(Quaternion(1.0f, 0.0f, 0.0f, 0.0f), Vector3(4, 4, 4), 0.75f, 0.5f);
    start.mPassThrough = 0.5f;
    for (const OneContribution<Transform>& c : cases)
        ExpectAsWalked(c, start);
}

// A mixer computes from copies of its sole active entry's fields: every change of the active list
// (an entry added, faded out and in, moved by priority, removed, a freed room reused) shows in
// the very next result, for the plain walk (float) and the transform one alike.
template <class T> ComputedValue<T> ValueRecord(float value) {
    if constexpr (std::is_same_v<T, Transform>)
        return TransformRecord(Quaternion::Identity, Vector3(value, 0.0f, 0.0f), 1.0f, 1.0f);
    else
        return Plain(value);
}

// The blended value and whether anything contributed.
template <class T> std::pair<float, bool> Blended(AnimationMixer<T>& mixer) {
    ComputedValue<T> result = ValueRecord<T>(-1.0f);
    mixer.Compute(result);
    if constexpr (std::is_same_v<T, Transform>)
        return {result.mValue.mTrans.x, result.mTransContribution > 0.0f};
    else
        return {result.mValue, result.mContribution > 0.0f};
}

template <class T>
void ExpectEveryChangeShows(std::vector<Ptr<PlaybackController>>& controllers,
                            std::vector<std::unique_ptr<AnimationValueInterfaceBase>>& values) {
    AnimationMixer<T> mixer;
    auto add = [&](int priority, float value) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetPriority(priority);
        controller->SetActiveWeight(1.0f);
        controllers.push_back(controller);
        values.emplace_back(new StubValue<T>(ValueRecord<T>(value)));
        mixer.AddValue(controller.Get(), values.back().get(), 1.0f, -1.0f, 1.0f);
        return controller.Get();
    };
    PlaybackController* low = add(0, 2.0f);
    PlaybackController* high = nullptr;
    struct Step {
        const char* name;
        std::function<void()> change;
        float expected; // NaN: nothing contributes
    };
    const Step steps[] = {
        {"one entry", [] {}, 2.0f},
        {"a full entry of a higher priority joins", [&] { high = add(5, 8.0f); }, 8.0f},
        {"the higher one fades out", [&] { high->SetActiveWeight(0.0f); }, 2.0f},
        {"it fades back in", [&] { high->SetActiveWeight(1.0f); }, 8.0f},
        {"its priority drops below the other", [&] { high->SetPriority(-1); }, 2.0f},
        {"the other is removed", [&] { mixer.RemoveValues(low); }, 8.0f},
        {"the last one is removed", [&] { mixer.RemoveValues(high); }, std::nanf("")},
        {"a new entry takes the freed room", [&] { add(3, 5.0f); }, 5.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const auto [value, contributes] = Blended(mixer);
        EXPECT_EQ(contributes, !std::isnan(step.expected));
        if (contributes)
            EXPECT_EQ(value, step.expected);
    }
}

TEST_F(MixerTest, EveryChangeOfTheActiveListShowsInTheNextResult) {
    {
        SCOPED_TRACE("float");
        ExpectEveryChangeShows<float>(mControllers, mValues);
    }
    {
        SCOPED_TRACE("Transform");
        ExpectEveryChangeShows<Transform>(mControllers, mValues);
    }
}

TEST_F(MixerTest, TransformWeighsTranslationAndRotationApart) {
    const Quaternion turned(0.0f, 0.0f, 0.6f, 0.8f);
    const Quaternion other(0.6f, 0.0f, 0.0f, 0.8f);
    AnimationMixer<Transform> mixer;
    StubValue<Transform>* high = Value(TransformRecord(turned, Vector3(9.0f, 9.0f, 9.0f), 0.0f, 1.0f));
    mixer.AddValue(Controller(10, 1.0f), high, 1.0f, -1.0f, 1.0f);
    mControllers.back()->mAdditiveMix = 0.0f;
    StubValue<Transform>* low = Value(TransformRecord(other, Vector3(1.0f, 2.0f, 3.0f), 1.0f, 1.0f));
    mixer.AddValue(Controller(5, 1.0f), low, 1.0f, -1.0f, 1.0f);

    ComputedValue<Transform> result;
    mixer.Compute(result);
    EXPECT_EQ(low->mCalls, 1) << "translation not saturated: the walk goes on";
    EXPECT_NEAR(result.mValue.mRot.z, 0.6f, 1e-5f);
    EXPECT_NEAR(result.mValue.mRot.w, 0.8f, 1e-5f);
    EXPECT_NEAR(result.mValue.mTrans.x, 1.0f, 1e-5f);
    EXPECT_NEAR(result.mValue.mTrans.z, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(result.mTransContribution, 1.0f);
    EXPECT_FLOAT_EQ(result.mRotContribution, 1.0f);
}

// Mixes walked one by one and composed together (their slerps side by side, up to four groups
// deep, some mixes with one group or none) give each mix the bits ComputeTransformMix gives it.
TEST_F(MixerTest, TransformMixesComposedTogetherGiveEachMixItsOwnBits) {
    constexpr int kMixes = 13;
    auto Normalized = [](Quaternion q) {
        q.Normalize();
        return q;
    };
    std::vector<AnimationMixer<Transform>> mixers(kMixes);
    for (int m = 0; m < kMixes; ++m) {
        const int groups = m % 5;
        for (int g = 0; g < groups; ++g) {
            for (int e = 0; e <= (m + g) % 2; ++e) {
                const float angle = 0.4f * static_cast<float>(m + 1) - 0.7f * static_cast<float>(g + e);
                const Quaternion rot = Normalized(Quaternion(std::sin(angle), 0.3f * static_cast<float>(g), 0.2f,
                                                             std::cos(angle) * (e == 1 ? -1.0f : 1.0f)));
                ComputedValue<Transform> record =
                    TransformRecord(rot, Vector3(0.5f * static_cast<float>(g), -1.0f, 0.25f * static_cast<float>(m)),
                                    0.3f + 0.1f * static_cast<float>(e), 0.9f - 0.2f * static_cast<float>(g));
                if (m % 4 == 3)
                    record.mAdditiveValue = Transform(Normalized(Quaternion(0.1f, 0.0f, 0.2f, 1.0f)), Vector3(0, 1, 0));
                mixers[static_cast<std::size_t>(m)].AddValue(Controller(g, 0.45f + 0.05f * static_cast<float>(m)),
                                                             Value(record), 1.0f, -1.0f, 1.0f);
            }
        }
    }
    auto initial = [] {
        ComputedValue<Transform> record;
        record.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3());
        record.mTransContribution = 0.0f;
        record.mRotContribution = 0.0f;
        return record;
    };
    std::vector<ComputedValue<Transform>> expected(kMixes, initial()), together(kMixes, initial());
    std::vector<std::vector<ComputedValue<Transform>>> groups(kMixes);
    std::vector<WalkedTransformMix> walked(kMixes);
    for (int m = 0; m < kMixes; ++m) {
        const auto i = static_cast<std::size_t>(m);
        ComputeTransformMix(mixers[i], expected[i], nullptr, 0);
        groups[i].resize(static_cast<std::size_t>(PrepareTransformMix(mixers[i])));
        walked[i] = {&together[i], groups[i].data(),
                     WalkTransformMix(mixers[i], together[i], nullptr, 0, groups[i].data())};
    }
    ComposeTransformMixes(walked.data(), kMixes);
    for (int m = 0; m < kMixes; ++m) {
        SCOPED_TRACE(m);
        const auto i = static_cast<std::size_t>(m);
        EXPECT_EQ(walked[i].mGroupCount, m % 5);
        EXPECT_EQ(0, std::memcmp(&together[i].mValue, &expected[i].mValue, sizeof(Transform)));
        EXPECT_EQ(0, std::memcmp(&together[i].mAdditiveValue, &expected[i].mAdditiveValue, sizeof(Transform)));
        EXPECT_EQ(together[i].mTransContribution, expected[i].mTransContribution);
        EXPECT_EQ(together[i].mRotContribution, expected[i].mRotContribution);
        EXPECT_EQ(together[i].mPassThrough, expected[i].mPassThrough);
    }
}

// Plans -----------------------------------------------------------------------------------------------

// A controller of a planned case and an entry: which controller it is added with, its weight,
// whether its value is disabled, and its record's fields but the value (alike in every mix).
struct PlannedController {
    int priority;
    float activeWeight;
    bool paused = false;
    float additiveMix = 1.0f;
};
struct PlannedEntry {
    int controller;
    float entryWeight = 1.0f;
    bool disabled = false;
    float transContribution = 1.0f;
    float rotContribution = 1.0f;
    float passThrough = 1.0f;
    Transform additive = Transform(Quaternion::Identity, Vector3());
};

// Mixers driven alike: each has an entry of the same controllers, weights and record fields, with
// values of its own. A mix's samples are its records for the entries its walk may evaluate.
class TransformPlanTest : public MixerTest {
protected:
    struct Mix {
        AnimationMixer<Transform> mixer;
        std::vector<StubValue<Transform>*> values;
        std::vector<PresampledTransform> samples;
        ComputedValue<Transform> result;
    };

    static ComputedValue<Transform> Start() {
        ComputedValue<Transform> start =
            TransformRecord(Quaternion(1.0f, 0.0f, 0.0f, 0.0f), Vector3(4.0f, 4.0f, 4.0f), 0.75f, 0.5f);
        start.mPassThrough = 0.5f;
        start.mAdditiveValue = Transform(Quaternion(0.0f, 0.6f, 0.0f, 0.8f), Vector3(1.0f, 1.0f, 1.0f));
        return start;
    }

    std::vector<PlaybackController*> Controllers(const std::vector<PlannedController>& setups) {
        std::vector<PlaybackController*> controllers;
        for (const PlannedController& setup : setups) {
            PlaybackController* controller = Controller(setup.priority, setup.activeWeight);
            if (setup.paused)
                controller->SetFlags(PlaybackFlags::kPaused);
            controller->mAdditiveMix = setup.additiveMix;
            controllers.push_back(controller);
        }
        return controllers;
    }

    // A mix of the entries whose values differ with seed: rotations not of unit length, some
    // pointing away from the others of their group.
    std::unique_ptr<Mix> MakeMix(const std::vector<PlaybackController*>& controllers,
                                 const std::vector<PlannedEntry>& entries, int seed, bool skipPaused) {
        auto mix = std::make_unique<Mix>();
        if (skipPaused)
            mix->mixer.mFlags |= ValueFlags::kMixerSkipPaused;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const PlannedEntry& entry = entries[e];
            const float angle = 0.37f * static_cast<float>(seed) + 0.9f * static_cast<float>(e);
            const float sign = (seed + static_cast<int>(e)) % 3 == 1 ? -1.0f : 1.0f;
            const Quaternion rot(sign * std::sin(angle), 0.3f * std::cos(1.7f * angle), 0.2f,
                                 sign * 1.1f * std::cos(angle));
            ComputedValue<Transform> record =
                TransformRecord(rot,
                                Vector3(0.5f * static_cast<float>(e) - static_cast<float>(seed),
                                        0.25f * static_cast<float>(seed), -1.0f + static_cast<float>(e)),
                                entry.transContribution, entry.rotContribution);
            record.mPassThrough = entry.passThrough;
            record.mAdditiveValue = entry.additive;
            StubValue<Transform>* value = Value(record);
            if (entry.disabled)
                value->mFlags |= ValueFlags::kValueDisabled;
            mix->values.push_back(value);
            mix->mixer.AddValue(controllers[static_cast<std::size_t>(entry.controller)], value, entry.entryWeight,
                                -1.0f, 1.0f);
        }
        mix->mixer.SortValues();
        for (const AnimationMixerValueInfo* entry = mix->mixer.GetActiveValues().GetHead(); entry != nullptr;
             entry = LinkedList<AnimationMixerValueInfo, 0>::Next(entry)) {
            const PlaybackController* controller = entry->mpController.Get();
            if (controller->GetActiveWeight() * entry->mWeight > 0.0f && !(skipPaused && controller->IsPaused()) &&
                (entry->mpValue->mFlags & ValueFlags::kValueDisabled) == 0)
                mix->samples.push_back({entry, static_cast<StubValue<Transform>*>(entry->mpValue)->mRecord});
        }
        mix->result = Start();
        return mix;
    }

    static int SampleCount(const Mix& mix) { return static_cast<int>(mix.samples.size()); }
};

// A plan made from one mix's walk blends every mix driven alike to the bits its own walk gives:
// every field of its result (a plan without groups leaves the values as they were). The cases
// cover priorities, part, tiny and full weights, a paused controller skipped or not, disabled
// values, additive records, records passing less through, a stop after a full group, and more
// mixes than a block of slerps.
TEST_F(TransformPlanTest, MixesDrivenAlikeBlendByOnePlanToTheBitsOfTheirOwnWalks) {
    constexpr int kMixes = 11;
    const Transform turned(Quaternion(0.0f, 0.0f, 0.38268343f, 0.92387953f), Vector3(0.5f, -0.0f, 2.0f));
    struct Case {
        const char* name;
        std::vector<PlannedController> controllers;
        std::vector<PlannedEntry> entries;
        bool skipPaused;
        int groups;
    };
    const Case cases[] = {
        {"two priorities at part weights", {{0, 0.6f}, {1, 0.6f}, {0, 0.6f}}, {{0}, {1}, {2}}, false, 2},
        {"tiny and full weights",
         {{1, 0.00002f}, {1, 1.0f}, {0, 0.3f}, {0, 1.0f}},
         {{0}, {1, 0.7f}, {2}, {3, 0.0000101f}},
         false,
         2},
        {"a paused controller skipped", {{1, 0.6f, true}, {0, 0.5f}, {0, 0.5f}}, {{0}, {1}, {2}}, true, 1},
        {"a paused controller not skipped", {{1, 0.6f, true}, {0, 0.5f}, {0, 0.5f}}, {{0}, {1}, {2}}, false, 2},
        {"disabled values", {{2, 0.6f}, {1, 0.8f}, {1, 0.4f}}, {{0, 1.0f, true}, {1}, {2, 1.0f, true}, {2}}, false, 1},
        {"additive records",
         {{1, 0.6f}, {0, 0.7f}, {0, 1.0f}},
         {{0, 1.0f, false, 0.0f, 0.0f, 1.0f, turned}, {1}, {2, 0.5f, false, 0.0f, 0.0f, 1.0f, turned}},
         false,
         2},
        {"records passing less through",
         {{1, 1.0f, false, 0.25f}, {0, 0.5f}, {0, 0.5f}},
         {{0, 1.0f, false, 1.0f, 1.0f, 0.5f}, {1, 1.0f, false, 0.625f, 0.25f, 0.75f}, {2}},
         false,
         2},
        {"a stop after a full group", {{2, 1.0f, false, 0.0f}, {1, 0.6f}, {0, 0.6f}}, {{0}, {1}, {2}}, false, 1},
        {"three priorities", {{2, 0.3f}, {1, 0.6f}, {0, 0.9f}, {1, 0.5f}}, {{0}, {1}, {2}, {3}}, false, 3},
        {"every value disabled", {{1, 0.6f}, {0, 0.6f}}, {{0, 1.0f, true}, {1, 1.0f, true}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PlaybackController*> controllers = Controllers(c.controllers);
        std::vector<std::unique_ptr<Mix>> mixes;
        for (int m = 0; m < kMixes; ++m)
            mixes.push_back(MakeMix(controllers, c.entries, m, c.skipPaused));
        std::vector<ComputedValue<Transform>> expected(kMixes, Start());
        for (int m = 0; m < kMixes; ++m)
            mixes[static_cast<std::size_t>(m)]->mixer.Compute(expected[static_cast<std::size_t>(m)]);

        TransformMixPlan plan;
        ASSERT_TRUE(plan.Make(mixes[0]->mixer, mixes[0]->samples.data(), SampleCount(*mixes[0])));
        EXPECT_EQ(plan.GetGroupCount(), c.groups);
        std::vector<PlannedTransformMix> planned;
        for (const std::unique_ptr<Mix>& mix : mixes) {
            EXPECT_TRUE(plan.Fits(mix->mixer, mix->samples.data(), SampleCount(*mix)));
            planned.push_back({&mix->result, mix->samples.data()});
        }
        BlendPlannedTransformMixes(plan, planned.data(), kMixes);
        for (int m = 0; m < kMixes; ++m) {
            SCOPED_TRACE(m);
            const ComputedValue<Transform>& result = mixes[static_cast<std::size_t>(m)]->result;
            EXPECT_EQ(0, std::memcmp(&result, &expected[static_cast<std::size_t>(m)], sizeof(result)))
                << result.mValue.mRot.x << " " << result.mValue.mRot.w << " " << result.mValue.mTrans.x;
        }
    }
}

// A mix fits a plan only while its walk would decide the same: one difference in the controllers,
// entry weights, values that may be evaluated, mixer flags or the records' fields, or samples
// that are not the next ones for the entries evaluated, and it does not. A plan is made without
// evaluating any value, and not for a single entry or an entry evaluated without a sample.
TEST_F(TransformPlanTest, AMixFitsAPlanOnlyWhenItsWalkWouldDecideAlike) {
    const std::vector<PlaybackController*> controllers = Controllers({{1, 0.6f}, {0, 0.6f}, {0, 0.6f}, {0, 0.6f}});
    const std::vector<PlannedEntry> entries = {{0}, {1}, {2}};
    const std::unique_ptr<Mix> made = MakeMix(controllers, entries, 0, false);
    TransformMixPlan plan;
    ASSERT_TRUE(plan.Make(made->mixer, made->samples.data(), SampleCount(*made)));
    for (const StubValue<Transform>* value : made->values)
        EXPECT_EQ(value->mCalls, 0);

    struct Variant {
        const char* name;
        std::function<void(std::vector<PlannedEntry>&)> entries;
        std::function<void(Mix&)> after; // applied once the mix is sampled
        bool fits;
    };
    const Variant variants[] = {
        {"driven alike", [](auto&) {}, [](Mix&) {}, true},
        {"another controller of the same priority and weight", [](auto& e) { e[2].controller = 3; }, [](Mix&) {},
         false},
        {"another entry weight", [](auto& e) { e[1].entryWeight = 0.5f; }, [](Mix&) {}, false},
        {"a disabled value", [](auto& e) { e[1].disabled = true; }, [](Mix&) {}, false},
        {"a record passing less through", [](auto& e) { e[0].passThrough = 0.5f; }, [](Mix&) {}, false},
        {"a record with an additive part", [](auto& e) { e[2].additive.mTrans = Vector3(0.0f, 0.0f, 1.0f); },
         [](Mix&) {}, false},
        {"a mixer skipping paused controllers", [](auto&) {},
         [](Mix& m) { m.mixer.mFlags |= ValueFlags::kMixerSkipPaused; }, false},
        {"a sort pending", [](auto&) {}, [](Mix& m) { m.mixer.mFlags |= ValueFlags::kMixerResortPending; }, false},
        {"a sample for another entry", [](auto&) {}, [](Mix& m) { std::swap(m.samples[0], m.samples[1]); }, false},
        {"a sample missing", [](auto&) {}, [](Mix& m) { m.samples.pop_back(); }, false},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        std::vector<PlannedEntry> changed = entries;
        variant.entries(changed);
        const std::unique_ptr<Mix> mix = MakeMix(controllers, changed, 1, false);
        variant.after(*mix);
        EXPECT_EQ(plan.Fits(mix->mixer, mix->samples.data(), SampleCount(*mix)), variant.fits);
    }

    const std::unique_ptr<Mix> single = MakeMix(controllers, {{0}}, 2, false);
    EXPECT_FALSE(TransformMixPlan().Make(single->mixer, single->samples.data(), SampleCount(*single)));
    const std::unique_ptr<Mix> unsampled = MakeMix(controllers, entries, 3, false);
    EXPECT_FALSE(TransformMixPlan().Make(unsampled->mixer, unsampled->samples.data(), 2));
    for (const StubValue<Transform>* value : unsampled->values)
        EXPECT_EQ(value->mCalls, 0);
}

TEST_F(MixerTest, TransformWalkStopsOnlyWhenNothingPassesThrough) {
    for (const float additiveMix : {1.0f, 0.0f}) {
        SCOPED_TRACE(additiveMix);
        AnimationMixer<Transform> mixer;
        mixer.AddValue(Controller(10, 1.0f), Value(TransformRecord(Quaternion::Identity, Vector3(), 1.0f, 1.0f)), 1.0f,
                       -1.0f, 1.0f);
        mControllers.back()->mAdditiveMix = additiveMix;
        StubValue<Transform>* low = Value(TransformRecord(Quaternion::Identity, Vector3(), 1.0f, 1.0f));
        mixer.AddValue(Controller(5, 1.0f), low, 1.0f, -1.0f, 1.0f);
        ComputedValue<Transform> result;
        mixer.Compute(result);
        EXPECT_EQ(low->mCalls, additiveMix > 0.0f ? 1 : 0);
    }
}

TEST_F(MixerTest, TransformOneFullContributionIsNormalisedAndOppositesAlign) {
    AnimationMixer<Transform> mixer;
    mixer.AddValue(Controller(0, 1.0f),
                   Value(TransformRecord(Quaternion(0.0f, 0.0f, 1.2f, 1.6f), Vector3(1, 2, 3), 1.0f, 1.0f)), 1.0f,
                   -1.0f, 1.0f);
    ComputedValue<Transform> result;
    mixer.Compute(result);
    EXPECT_NEAR(result.mValue.mRot.z, 0.6f, 1e-5f);
    EXPECT_NEAR(result.mValue.mRot.w, 0.8f, 1e-5f);
    EXPECT_NEAR(result.mValue.mTrans.y, 2.0f, 1e-5f);

    const Quaternion q(0.0f, 0.6f, 0.0f, 0.8f);
    AnimationMixer<Transform> pair;
    pair.AddValue(Controller(0, 0.5f), Value(TransformRecord(-q, Vector3(), 1.0f, 1.0f)), 1.0f, -1.0f, 1.0f);
    pair.AddValue(Controller(0, 0.5f), Value(TransformRecord(q, Vector3(), 1.0f, 1.0f)), 1.0f, -1.0f, 1.0f);
    pair.Compute(result);
    EXPECT_NEAR(result.mValue.mRot.y, 0.6f, 1e-5f);
    EXPECT_NEAR(result.mValue.mRot.w, 0.8f, 1e-5f);

    AnimationMixer<Transform> empty;
    ComputedValue<Transform> untouched = TransformRecord(q, Vector3(4, 5, 6), 0.5f, 0.5f);
    empty.Compute(untouched);
    EXPECT_FLOAT_EQ(untouched.mTransContribution, 0.0f);
    EXPECT_FLOAT_EQ(untouched.mRotContribution, 0.0f);
    EXPECT_FLOAT_EQ(untouched.mValue.mTrans.x, 4.0f);
}

TEST_F(MixerTest, AdditiveTransformsRotateLaterTranslations) {
    const Quaternion quarter(0.0f, 0.0f, 0.70710678f, 0.70710678f); // a quarter turn about z
    ComputedValue<Transform> rotation = TransformRecord({}, Vector3(), 0.0f, 0.0f);
    rotation.mAdditiveValue.mRot = quarter;
    ComputedValue<Transform> translation = TransformRecord({}, Vector3(), 0.0f, 0.0f);
    translation.mAdditiveValue.mTrans = Vector3(1.0f, 0.0f, 0.0f);
    AnimationMixer<Transform> mixer;
    mixer.AddValue(Controller(10, 1.0f), Value(rotation), 1.0f, -1.0f, 1.0f);
    mixer.AddValue(Controller(5, 1.0f), Value(translation), 1.0f, -1.0f, 1.0f);
    ComputedValue<Transform> result;
    mixer.Compute(result);
    const Vector3 expected = Vector3(1.0f, 0.0f, 0.0f) * quarter;
    EXPECT_NEAR(result.mAdditiveValue.mTrans.x, expected.x, 1e-5f);
    EXPECT_NEAR(result.mAdditiveValue.mTrans.y, expected.y, 1e-5f);
    EXPECT_NEAR(result.mAdditiveValue.mRot.z, quarter.z, 1e-5f);

    // At e = 0.5: half the translation and the half-way rotation.
    AnimationMixer<Transform> half;
    ComputedValue<Transform> both = rotation;
    both.mAdditiveValue.mTrans = Vector3(2.0f, 0.0f, 0.0f);
    half.AddValue(Controller(0, 0.5f), Value(both), 1.0f, -1.0f, 1.0f);
    half.Compute(result);
    const Quaternion halfway = Slerp(Quaternion::Identity, quarter, 0.5f);
    EXPECT_NEAR(result.mAdditiveValue.mTrans.x, 1.0f, 1e-5f);
    EXPECT_NEAR(result.mAdditiveValue.mRot.z, halfway.z, 1e-5f);
    EXPECT_NEAR(result.mAdditiveValue.mRot.w, halfway.w, 1e-5f);
}

// A transform mixer turns and blends rotations as a quaternion mixer of the same layers does: the
// additive product (identity steps, identities with negative zeros, turns at part and full
// weight, in every order) and, within one priority, the blended rotation, to the bit.
TEST_F(MixerTest, TransformRotationsAreTheQuaternionMixersToTheBit) {
    struct Layer {
        int priority;
        float weight;
        Quaternion rot;
        Quaternion additive;
    };
    struct Case {
        const char* name;
        std::vector<Layer> layers;
    };
    const Quaternion none = Quaternion::Identity;
    const Quaternion signedNone(-0.0f, 0.0f, -0.0f, 1.0f);
    const Quaternion turn(0.0f, 0.0f, 0.38268343f, 0.92387953f);
    const Quaternion tilt(0.28734789f, 0.0f, 0.0f, 0.95782629f);
    const Quaternion a(0.1f, 0.7f, -0.2f, 0.67823300f);
    const Quaternion b(-0.3f, 0.1f, 0.5f, -0.80622577f);
    const std::vector<Case> cases = {
        {"one plain layer", {{0, 0.6f, a, none}}},
        {"one turning layer", {{0, 0.6f, a, turn}}},
        {"plain layers", {{1, 0.6f, a, none}, {0, 0.6f, b, none}, {0, 0.6f, a, none}}},
        {"signed zeros then a turn", {{2, 0.5f, a, signedNone}, {1, 0.6f, b, none}, {0, 0.3f, a, turn}}},
        {"a turn then plain layers", {{2, 0.5f, a, tilt}, {1, 0.6f, b, none}, {1, 0.4f, a, signedNone}}},
        {"turns at part and full weight", {{1, 0.6f, a, turn}, {0, 1.0f, b, tilt}, {0, 1.0f, a, none}}},
        {"opposite rotations in one group", {{0, 0.5f, b, none}, {0, 0.5f, -b, signedNone}, {0, 0.2f, a, none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationMixer<Transform> transforms;
        AnimationMixer<Quaternion> rotations;
        bool onePriority = true;
        for (const Layer& layer : c.layers) {
            onePriority = onePriority && layer.priority == c.layers.front().priority;
            ComputedValue<Transform> transform = TransformRecord(layer.rot, Vector3(1.0f, 2.0f, 3.0f), 1.0f, 1.0f);
            transform.mAdditiveValue.mRot = layer.additive;
            ComputedValue<Quaternion> rotation = Plain(layer.rot);
            rotation.mAdditiveValue = layer.additive;
            PlaybackController* controller = Controller(layer.priority, layer.weight);
            transforms.AddValue(controller, Value(transform), 1.0f, -1.0f, 1.0f);
            rotations.AddValue(controller, Value(rotation), 1.0f, -1.0f, 1.0f);
        }
        ComputedValue<Transform> transformed;
        transforms.Compute(transformed);
        ComputedValue<Quaternion> rotated;
        rotations.Compute(rotated);
        EXPECT_TRUE(SameBits(transformed.mAdditiveValue.mRot, rotated.mAdditiveValue));
        if (onePriority)
            EXPECT_TRUE(SameBits(transformed.mValue.mRot, rotated.mValue));
    }
}

// Creation -------------------------------------------------------------------------------------------

TEST_F(MixerTest, OperationSevenMakesAnEmptyMixerUnlessAskedForNone) {
    RegisterMixerCreators();
    RegisterMixerCreators();
    MetaClassDescription* description = GetMetaClassDescription<Vector3>();
    int entries = 0;
    for (MetaOperationDescription* op = description->mMetaOperationsList; op != nullptr; op = op->mpNext)
        entries += op->id == eMetaOpCreateAnimMixer ? 1 : 0;
    EXPECT_EQ(entries, 1);

    MixerRequest request;
    EXPECT_EQ(Meta::PerformOperation(nullptr, description, nullptr, eMetaOpCreateAnimMixer, &request), eMetaOp_Succeed);
    ASSERT_NE(request.mpMixer, nullptr);
    EXPECT_NE(dynamic_cast<AnimationMixer<Vector3>*>(request.mpMixer), nullptr);
    EXPECT_TRUE(request.mpMixer->GetActiveValues().IsEmpty());
    EXPECT_TRUE(request.mpMixer->GetInactiveValues().IsEmpty());
    delete request.mpMixer;

    MixerRequest none{1, nullptr};
    EXPECT_EQ(Meta::PerformOperation(nullptr, description, nullptr, eMetaOpCreateAnimMixer, &none), eMetaOp_Succeed);
    EXPECT_EQ(none.mpMixer, nullptr);
}

// Descriptions -----------------------------------------------------------------------------------------

TEST(MixerDescriptions, EachMixerNamesItselfWithOneBaseMemberAndNoOperation) {
    const std::vector<MemberInfo> kBaseMember{
        {"Baseclass_AnimationValueInterfaceBase", "AnimationValueInterfaceBase", 0x10}};
    struct Case {
        MetaClassDescription* mpDescription;
        AnimationMixerBase* mpMixer;
        const char* mName;
        std::size_t mSize;
    };
    AnimationMixer<Quaternion> rotations;
    AnimationMixer<Transform> transforms;
    AnimationMixer<bool> flags;
    AnimationMixer<HandleBase> handles;
    const Case cases[] = {
        {GetMetaClassDescription<AnimationMixer<Quaternion>>(), &rotations, "class AnimationMixer<class Quaternion>",
         sizeof(AnimationMixer<Quaternion>)},
        {GetMetaClassDescription<AnimationMixer<Transform>>(), &transforms, "class AnimationMixer<class Transform>",
         sizeof(AnimationMixer<Transform>)},
        {GetMetaClassDescription<AnimationMixer<bool>>(), &flags, "class AnimationMixer<bool>",
         sizeof(AnimationMixer<bool>)},
        {GetMetaClassDescription<AnimationMixer<HandleBase>>(), &handles, "class AnimationMixer<class HandleBase>",
         sizeof(AnimationMixer<HandleBase>)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        MetaClassDescription* d = c.mpDescription;
        EXPECT_STREQ(d->mpTypeInfoName, c.mName);
        EXPECT_EQ(d->mClassSize, c.mSize);
        EXPECT_EQ(MembersOf(d), kBaseMember);
        EXPECT_EQ(d->mpFirstMember->mOffset, 0);
        EXPECT_TRUE(OperationsOf(d).empty());
        EXPECT_EQ(c.mpMixer->GetMetaClassDescription(), d);

        void* object = static_cast<AnimationValueInterfaceBase*>(c.mpMixer);
        MetaClassDescription* concrete = GetMetaClassDescription<AnimationValueInterfaceBase>();
        d->CastToConcreteObject(&object, &concrete);
        EXPECT_EQ(object, c.mpMixer);
        EXPECT_EQ(concrete, d);
    }
    // A value mixer adds no data to its base.
    EXPECT_EQ(sizeof(AnimationMixer<Quaternion>), sizeof(AnimationMixerBase));
}

TEST_F(MixerTest, TypedEntriesUseThePoolAndCopiesNeverShareEntries) {
    MetaClassDescription* d = GetMetaClassDescription<AnimationMixer<float>>();
    MemoryPool* pool = &GetClassPool<AnimationMixer<float>, kAnimationMixerPool>();
    const std::int64_t used = pool->GetUsedBytes();
    auto* made = static_cast<AnimationMixer<float>*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pool->GetUsedBytes(), used + pool->GetElementSize());
    EXPECT_TRUE(made->GetActiveValues().IsEmpty());

    PlaybackController* c = Controller(5, 1.0f);
    const int baseline = c->GetRefCount();
    made->mName = Symbol("rotation");
    made->mFlags |= ValueFlags::kMixerSkipPaused;
    made->AddValue(c, Value(Plain(1.0f)), 1.0f, -1.0f, 1.0f);
    made->AddValue(c, Value(Plain(2.0f)), 0.0f, -1.0f, 1.0f);

    alignas(AnimationMixer<float>) unsigned char place[sizeof(AnimationMixer<float>)];
    d->CopyConstruct(place, made);
    auto* copy = reinterpret_cast<AnimationMixer<float>*>(place);
    EXPECT_EQ(copy->mName, made->mName);
    EXPECT_EQ(copy->mFlags, made->mFlags);
    EXPECT_TRUE(copy->GetActiveValues().IsEmpty());
    EXPECT_TRUE(copy->GetInactiveValues().IsEmpty());
    EXPECT_EQ(c->GetMixerEntryCount(), 2);
    ComputedValue<float> result;
    copy->Compute(result);
    EXPECT_FLOAT_EQ(result.mContribution, 0.0f) << "the copy mixes nothing";
    d->Destroy(copy);
    EXPECT_EQ(made->GetActiveValues().GetCount(), 1);
    EXPECT_EQ(made->GetInactiveValues().GetCount(), 1);

    d->Construct(place);
    EXPECT_TRUE(copy->GetActiveValues().IsEmpty());
    EXPECT_EQ(copy->mFlags, 0u);
    copy->AddValue(c, Value(Plain(3.0f)), 1.0f, -1.0f, 1.0f);
    EXPECT_EQ(c->GetRefCount(), baseline + 3);
    d->Destroy(copy);
    EXPECT_EQ(c->GetRefCount(), baseline + 2);

    d->Delete(made);
    EXPECT_EQ(pool->GetUsedBytes(), used);
    EXPECT_EQ(c->GetRefCount(), baseline);
    EXPECT_EQ(c->GetMixerEntryCount(), 0);
}

// Computed values ------------------------------------------------------------------------------------

template <class T> std::unique_ptr<ComputedValueBase> Computed(const T& value, float contribution) {
    ComputedValueDerived<T>* computed = ComputedValueDerived<T>::Create();
    computed->mValue = value;
    computed->mContribution = contribution;
    return std::unique_ptr<ComputedValueBase>(computed);
}

TEST(ComputedValueTest, HasContributionAboveOneMillionthOnly) {
    const std::unique_ptr<ComputedValueBase> fresh(ComputedValueDerived<float>::Create());
    EXPECT_FALSE(fresh->HasContribution());
    EXPECT_FALSE(Computed(1.0f, 1e-6f)->HasContribution());
    EXPECT_TRUE(Computed(1.0f, 2e-6f)->HasContribution());
    EXPECT_FALSE(Computed(1.0f, std::nanf(""))->HasContribution());

    std::unique_ptr<ComputedValueDerived<Transform>> transform(ComputedValueDerived<Transform>::Create());
    EXPECT_FALSE(transform->HasContribution());
    transform->mRotContribution = 0.5f;
    EXPECT_TRUE(transform->HasContribution());
    transform->mRotContribution = 1e-6f;
    transform->mTransContribution = 0.5f;
    EXPECT_TRUE(transform->HasContribution());
    EXPECT_EQ(transform->GetValue(), static_cast<ComputedValue<Transform>*>(transform.get()));
}

TEST(ComputedValueTest, ApplyToFollowsEachTypesRule) {
    float f = 0.0f;
    Computed(10.0f, 0.5f)->ApplyTo(&f, 1.0f);
    EXPECT_FLOAT_EQ(f, 5.0f);
    f = 1.0f;
    Computed(10.0f, std::nanf(""))->ApplyTo(&f, 1.0f);
    EXPECT_FLOAT_EQ(f, 1.0f) << "a weight that is not a number changes nothing";

    for (const auto& [value, expected] : {std::pair{3, 1}, std::pair{-3, -1}}) {
        int i = 0;
        Computed(value, 0.5f)->ApplyTo(&i, 1.0f);
        EXPECT_EQ(i, expected) << value;
    }

    for (const auto& [weight, copied] : {std::pair{0.5f, true}, std::pair{0.49f, false}}) {
        bool b = false;
        Computed(true, 1.0f)->ApplyTo(&b, weight);
        EXPECT_EQ(b, copied) << weight;
        String text("old");
        Computed(String("new"), weight)->ApplyTo(&text, 1.0f);
        EXPECT_EQ(text, String(copied ? "new" : "old")) << weight;
    }

    Vector3 v(0.0f, 0.0f, 0.0f);
    Computed(Vector3(2.0f, 4.0f, 6.0f), 0.5f)->ApplyTo(&v, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);

    PhonemeKey key;
    PhonemeKey other;
    other.mPhoneme = Symbol("AA");
    Computed(other, 1.0f)->ApplyTo(&key, 1.0f);
    EXPECT_EQ(key.mPhoneme, PhonemeKey::GetDefault().mPhoneme);

    std::unique_ptr<ComputedValueDerived<Transform>> transform(ComputedValueDerived<Transform>::Create());
    transform->mValue.mTrans = Vector3(1.0f, 2.0f, 3.0f);
    transform->mValue.mRot = Quaternion(0.0f, 0.0f, 0.6f, 0.8f);
    transform->mTransContribution = 1.0f;
    transform->mRotContribution = 0.0f;
    Transform target;
    transform->ApplyTo(&target, 1.0f);
    EXPECT_FLOAT_EQ(target.mTrans.z, 3.0f);
    EXPECT_EQ(target.mRot, Quaternion::Identity);
}

TEST(ComputedValueTest, OperationFortyEightMakesAFreshRecord) {
    RegisterComputedValueCreators();
    ComputedValueBase* made = nullptr;
    EXPECT_EQ(Meta::PerformOperation(nullptr, GetMetaClassDescription<Transform>(), nullptr, eMetaOpCreateComputedValue,
                                     &made),
              eMetaOp_Succeed);
    ASSERT_NE(made, nullptr);
    const std::unique_ptr<ComputedValueBase> owned(made);
    const auto* record = static_cast<const ComputedValue<Transform>*>(made->GetValue());
    EXPECT_FLOAT_EQ(record->mPassThrough, 1.0f);
    EXPECT_EQ(record->mAdditiveValue.mRot, Quaternion::Identity);
    EXPECT_FALSE(made->HasContribution());
}

} // namespace
