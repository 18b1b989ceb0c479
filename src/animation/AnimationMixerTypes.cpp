#include "animation/AnimationMixer.h"
#include "animation/TransformType.h"
#include "core/math/QuaternionBlocks.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(sizeof(AnimationMixer<float>) % 64 == 0 && sizeof(AnimationMixer<Transform>) % 64 == 0,
              "a pool of mixers keeps each mixer's first cache line aligned");

namespace {

using TransformRecord = ComputedValue<Transform>;

float Floored(float x) {
    return x > 1e-6f ? x : 1e-6f;
}

// A record a group keeps: where it lies and its contributions scaled by its entry's weight.
struct KeptRecord {
    const TransformRecord* mpRecord;
    float mTrans;
    float mRot;
};

// One group's value and contributions from its records (every evaluated one, whatever its
// weights). The group's other fields are left as they are: the composition reads none of them.
void BlendTransformGroup(const KeptRecord* kept, int count, TransformRecord& group, float transSum, float rotSum) {
    const float invT = 1.0f / Floored(transSum);
    const float invR = 1.0f / Floored(rotSum);
    Vector3 translation;
    Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
    float bestTrans = 0.0f;
    float bestRot = 0.0f;
    for (int i = 0; i < count; ++i) {
        const KeptRecord& record = kept[i];
        const Quaternion& q = record.mpRecord->mValue.mRot;
        const float s = record.mRot * invR;
        translation += record.mpRecord->mValue.mTrans * (record.mTrans * invT);
        // The first term is added to zeros, so it is never turned to align with them.
        if (i == 0)
            rotation = Quaternion(0.0f + q.x * s, 0.0f + q.y * s, 0.0f + q.z * s, 0.0f + q.w * s);
        else
            MixerRules<Quaternion>::AddAligned(rotation, q, s);
        if (record.mTrans > bestTrans)
            bestTrans = record.mTrans;
        if (record.mRot > bestRot)
            bestRot = record.mRot;
    }
    group.mValue.mRot = rotation;
    group.mValue.mTrans = translation;
    group.mTransContribution = bestTrans;
    group.mRotContribution = bestRot;
}

// The lowest group reached, then each higher one folded in by its share of the best weights.
void ComposeTransformGroups(TransformRecord& result, const TransformRecord* groups, int count, float bestTrans,
                            float bestRot) {
    const float lt = 1.0f / Floored(bestTrans);
    const float lr = 1.0f / Floored(bestRot);
    Transform value = groups[count - 1].mValue;
    for (int i = count - 2; i >= 0; --i) {
        const TransformRecord& group = groups[i];
        value.mTrans = value.mTrans + (group.mValue.mTrans - value.mTrans) * (group.mTransContribution * lt);
        value.mRot = Slerp(value.mRot, group.mValue.mRot, group.mRotContribution * lr);
    }
    value.mRot.Normalize();
    result.mValue = value;
}

// The slerp from the identity toward an additive rotation by e (the rotation itself from 0.99999
// on), with Slerp's bits. A layer without additive rotation (the identity) takes Slerp's linear
// weights directly: most layers are not additive.
Quaternion AdditiveStep(const Quaternion& a, float e) {
    if (!(e < 0.99999))
        return a;
    if (a == Quaternion::Identity)
        return Quaternion(0.0f, 0.0f, 0.0f, (1.0f - e) + e);
    return Slerp(Quaternion::Identity, a, e);
}

// The additive parts summed down a walk: each layer's shift turned by the rotation summed before
// it, then its rotation's step taken. While every layer's rotation is the identity (most layers
// are not additive), the sum stays exactly the identity: AdditiveStep then gives a, whose w is 1,
// or (0, 0, 0, (1 - e) + e), and (1 - e) + e rounds to 1 for every float e in (0.00001, 0.99999);
// the product's other terms are all zeros of the sum's sign.
struct AdditiveSum {
    Quaternion mRot = Quaternion::Identity;
    Vector3 mTrans;
    bool mbPlain = true;

    void Add(const TransformRecord& record, float e) {
        static constexpr Transform kNone(Quaternion::Identity, Vector3());
        // A layer with neither shift nor turn (exactly the initial record's) at a finite e: its
        // shift is +0, which the plain sum does not turn.
        if (mbPlain && e <= std::numeric_limits<float>::max() &&
            std::memcmp(&record.mAdditiveValue, &kNone, sizeof(Transform)) == 0)
            return;
        const Quaternion& a = record.mAdditiveValue.mRot;
        // Most layers carry no additive shift; mTrans starts at +0.
        const Vector3 shift = record.mAdditiveValue.mTrans * e;
        if (!RotatesToZero(shift, mRot))
            mTrans += shift * mRot;
        if (mbPlain && a == Quaternion::Identity)
            return;
        mRot = mRot * AdditiveStep(a, e);
        mbPlain = false;
    }
};

} // namespace

namespace {

// Where a transform mix takes each entry's record from: the records evaluated ahead, in the
// order of the active list, for the entries they name; the entry's value otherwise, evaluated
// into room.
class TransformSamples {
public:
    TransformSamples(const PresampledTransform* samples, int count) : mpNext(samples), mpEnd(samples + count) {}

    const TransformRecord& Evaluate(const AnimationMixerValueInfo* entry, AnimationValueInterfaceBase* value,
                                    PlaybackController* controller, float activeWeight, TransformRecord& room) {
        while (mpNext != mpEnd && mpNext->mpEntry != entry)
            ++mpNext;
        if (mpNext != mpEnd)
            return (mpNext++)->mRecord;
        room = InitialTransformRecord();
        value->ComputeValue(&room, controller->GetCurrentTime(), activeWeight);
        return room;
    }

private:
    const PresampledTransform* mpNext;
    const PresampledTransform* mpEnd;
};

// The walk of Compute with one entry (the mixer's sole entry), step for step, without working
// records: the group's record into group; answers how many groups (0 or 1).
int WalkOneTransform(const AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result,
                     TransformSamples& samples, TransformRecord& group) {
    const std::uint32_t mixerFlags = mixer.mFlags;
    PlaybackController* controller = mixer.GetSoleController();
    const float activeWeight = controller->GetActiveWeight();
    const float w = activeWeight * mixer.GetSoleWeight();
    AnimationValueInterfaceBase* value = mixer.GetSoleValue();
    AdditiveSum additive;
    float passThrough = 1.0f;
    int groups = 0;
    if (w > 0.0f && ((mixerFlags & AnimationValueInterfaceBase::kMixerSkipPaused) == 0 || !controller->IsPaused()) &&
        value != nullptr && (value->mFlags & AnimationValueInterfaceBase::kValueDisabled) == 0) {
        TransformRecord room;
        const TransformRecord& record = samples.Evaluate(mixer.GetSoleEntry(), value, controller, activeWeight, room);
        const KeptRecord kept = {&record, record.mTransContribution * w, record.mRotContribution * w};
        const float pass = record.mPassThrough * controller->mAdditiveMix;
        if (pass <= 1.0f)
            passThrough = pass;
        if (w > 0.00001f)
            additive.Add(record, w);
        BlendTransformGroup(&kept, 1, group, 0.0f + kept.mTrans, 0.0f + kept.mRot);
        result.mTransContribution = group.mTransContribution >= 0.0f ? group.mTransContribution : 0.0f;
        result.mRotContribution = group.mRotContribution >= 0.0f ? group.mRotContribution : 0.0f;
        groups = 1;
    } else {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
    }
    result.mPassThrough = passThrough;
    result.mAdditiveValue.mRot = additive.mRot;
    result.mAdditiveValue.mTrans = additive.mTrans;
    return groups;
}

// Told nothing of the groups.
struct IgnoreGroups {
    void operator()(const KeptRecord* /*kept*/, int /*count*/, float /*transSum*/, float /*rotSum*/,
                    const TransformRecord& /*group*/) const {}
};

// The walk of Compute over an active list of more than one entry: result's contributions,
// pass-through and additive value, and the groups' records into groups; answers how many groups.
// groups, rooms (for the records evaluated here) and kept each have room for the active count.
// observe sees each group's kept records, sums and record as it closes.
template <class Samples, class Observer = IgnoreGroups>
int WalkTransforms(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result, Samples& samples,
                   TransformRecord* groups, TransformRecord* rooms, KeptRecord* kept, Observer observe = {}) {
    const LinkedList<AnimationMixerValueInfo, 0>& active = mixer.GetActiveValues();
    float bestTrans = 0.0f;
    float bestRot = 0.0f;
    float pass = 1.0f;
    float groupMinimum = 1.0f;
    float transSum = 0.0f;
    float rotSum = 0.0f;
    int keptCount = 0;
    int groupCount = 0;
    bool stopped = false;
    AdditiveSum additive;
    int priority = active.GetHead()->mpController->GetPriority();

    auto closeGroup = [&]() {
        TransformRecord& group = groups[groupCount++];
        BlendTransformGroup(kept, keptCount, group, transSum, rotSum);
        observe(kept, keptCount, transSum, rotSum, group);
        if (group.mTransContribution >= bestTrans)
            bestTrans = group.mTransContribution;
        if (group.mRotContribution >= bestRot)
            bestRot = group.mRotContribution;
    };

    for (AnimationMixerValueInfo* entry = active.GetHead(); entry != nullptr;
         entry = LinkedList<AnimationMixerValueInfo, 0>::Next(entry)) {
        PlaybackController* controller = entry->mpController.Get();
        if (controller->GetPriority() != priority) {
            pass *= groupMinimum;
            groupMinimum = 1.0f;
            if (keptCount > 0) {
                closeGroup();
                if (bestTrans > 0.99999f && bestRot > 0.99999f && pass < 0.00001f) {
                    stopped = true;
                    break;
                }
            }
            transSum = 0.0f;
            rotSum = 0.0f;
            keptCount = 0;
            priority = controller->GetPriority();
        }
        const float activeWeight = controller->GetActiveWeight();
        const float w = activeWeight * entry->mWeight;
        if (!(w > 0.0f))
            continue;
        if ((mixer.mFlags & AnimationValueInterfaceBase::kMixerSkipPaused) != 0 && controller->IsPaused())
            continue;
        AnimationValueInterfaceBase* value = entry->mpValue;
        if (value == nullptr || (value->mFlags & AnimationValueInterfaceBase::kValueDisabled) != 0)
            continue;
        const TransformRecord& record = samples.Evaluate(entry, value, controller, activeWeight, rooms[keptCount]);
        KeptRecord& keep = kept[keptCount++];
        keep.mpRecord = &record;
        keep.mTrans = record.mTransContribution * w;
        keep.mRot = record.mRotContribution * w;
        transSum += keep.mTrans;
        rotSum += keep.mRot;
        const float passThrough = record.mPassThrough * controller->mAdditiveMix;
        if (passThrough <= groupMinimum)
            groupMinimum = passThrough;
        const float e = w * pass;
        if (e > 0.00001f)
            additive.Add(record, e);
    }
    if (!stopped && keptCount > 0)
        closeGroup();
    result.mTransContribution = bestTrans;
    result.mRotContribution = bestRot;
    result.mPassThrough = pass * groupMinimum;
    result.mAdditiveValue.mRot = additive.mRot;
    result.mAdditiveValue.mTrans = additive.mTrans;
    return groupCount;
}

// The groups of most mixes keep a few records each: those are kept on the stack.
constexpr int kKeptOnStack = 16;

// WalkTransforms in rooms, or in rooms of its own when rooms is null.
int WalkTransformsWithin(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result, TransformSamples& samples,
                         TransformRecord* groups, TransformRecord* rooms, KeptRecord* kept, int count) {
    if (rooms != nullptr)
        return WalkTransforms(mixer, result, samples, groups, rooms, kept);
    MixerScratchArray<TransformRecord> ownRooms(count);
    if (ownRooms.Get() == nullptr) {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
        return 0;
    }
    return WalkTransforms(mixer, result, samples, groups, ownRooms.Get(), kept);
}

// The walk of Compute into groups (room for the active count); answers how many. result's value
// is left for the composition. rooms, when not null, is the walk's scratch (room for the active
// count); else it takes its own.
int WalkMix(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result, TransformSamples& samples,
            TransformRecord* groups, TransformRecord* rooms = nullptr) {
    if ((mixer.mFlags & AnimationValueInterfaceBase::kMixerResortPending) != 0)
        mixer.SortValues();
    if (mixer.GetSoleController() != nullptr)
        return WalkOneTransform(mixer, result, samples, groups[0]);
    const LinkedList<AnimationMixerValueInfo, 0>& active = mixer.GetActiveValues();
    if (active.IsEmpty()) {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
        return 0;
    }
    const int count = active.GetCount();
    if (count <= kKeptOnStack) {
        KeptRecord kept[kKeptOnStack];
        return WalkTransformsWithin(mixer, result, samples, groups, rooms, kept, count);
    }
    MixerScratchArray<KeptRecord> kept(count);
    if (kept.Get() == nullptr) {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
        return 0;
    }
    return WalkTransformsWithin(mixer, result, samples, groups, rooms, kept.Get(), count);
}

void MixTransforms(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result, TransformSamples& samples) {
    if ((mixer.mFlags & AnimationValueInterfaceBase::kMixerResortPending) != 0)
        mixer.SortValues();
    // One entry: its one group needs no working records.
    if (mixer.GetSoleController() != nullptr) {
        TransformRecord group;
        if (WalkOneTransform(mixer, result, samples, group) > 0)
            ComposeTransformGroups(result, &group, 1, result.mTransContribution, result.mRotContribution);
        return;
    }
    const int count = mixer.GetActiveValues().GetCount();
    if (count == 0) {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
        return;
    }
    MixerScratchArray<TransformRecord> scratch(count);
    if (scratch.Get() == nullptr) {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
        return;
    }
    const int groups = WalkMix(mixer, result, samples, scratch.Get());
    if (groups > 0)
        ComposeTransformGroups(result, scratch.Get(), groups, result.mTransContribution, result.mRotContribution);
}

} // namespace

template <> void AnimationMixer<Transform>::Compute(ComputedValue<Transform>& result) {
    TransformSamples none(nullptr, 0);
    MixTransforms(*this, result, none);
}

template <> void AnimationMixer<Transform>::ComputeOne(ComputedValue<Transform>& result) {
    TransformSamples none(nullptr, 0);
    TransformRecord group;
    if (WalkOneTransform(*this, result, none, group) > 0)
        ComposeTransformGroups(result, &group, 1, result.mTransContribution, result.mRotContribution);
}

void ComputeTransformMix(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result,
                         const PresampledTransform* samples, int count) {
    TransformSamples source(samples, count);
    MixTransforms(mixer, result, source);
}

int PrepareTransformMix(AnimationMixer<Transform>& mixer) {
    if ((mixer.mFlags & AnimationValueInterfaceBase::kMixerResortPending) != 0)
        mixer.SortValues();
    return mixer.GetSoleController() != nullptr ? 1 : mixer.GetActiveValues().GetCount();
}

int WalkTransformMix(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result,
                     const PresampledTransform* samples, int count, ComputedValue<Transform>* groups,
                     ComputedValue<Transform>* records) {
    TransformSamples source(samples, count);
    return WalkMix(mixer, result, source, groups, records);
}

void ComposeTransformMixes(const WalkedTransformMix* mixes, int count) {
    // ComposeTransformGroups of each mix, one group of every mix at a time: each result's value
    // starts as its lowest group's, and the mixes with groups left fold in the next one up.
    struct Open {
        const WalkedTransformMix* mpMix;
        float mTransScale;
        float mRotScale;
    };
    thread_local std::vector<Open> sOpen;
    thread_local std::vector<Quaternion> sFrom, sTo, sOut;
    thread_local std::vector<float> sT;
    sOpen.clear();
    for (int i = 0; i < count; ++i) {
        const WalkedTransformMix& mix = mixes[i];
        if (mix.mGroupCount <= 0)
            continue;
        TransformRecord& result = *mix.mpResult;
        if (mix.mGroupCount == 1) {
            result.mValue = mix.mpGroups[0].mValue;
            result.mValue.mRot.Normalize();
            continue;
        }
        sOpen.push_back({&mix, 1.0f / Floored(result.mTransContribution), 1.0f / Floored(result.mRotContribution)});
        result.mValue = mix.mpGroups[mix.mGroupCount - 1].mValue;
    }
    // At depth d every open mix folds in its group d places above its lowest.
    for (int depth = 1; !sOpen.empty(); ++depth) {
        const std::size_t open = sOpen.size();
        if (sFrom.size() < open) {
            sFrom.resize(open);
            sTo.resize(open);
            sT.resize(open);
            sOut.resize(open);
        }
        for (std::size_t k = 0; k < open; ++k) {
            const Open& mix = sOpen[k];
            const TransformRecord& group = mix.mpMix->mpGroups[mix.mpMix->mGroupCount - 1 - depth];
            Transform& value = mix.mpMix->mpResult->mValue;
            value.mTrans =
                value.mTrans + (group.mValue.mTrans - value.mTrans) * (group.mTransContribution * mix.mTransScale);
            sFrom[k] = value.mRot;
            sTo[k] = group.mValue.mRot;
            sT[k] = group.mRotContribution * mix.mRotScale;
        }
        SlerpMany(sFrom.data(), sTo.data(), sT.data(), sOut.data(), static_cast<int>(open));
        // The mixes whose highest group this was are done; the others stay open, in order.
        std::size_t kept = 0;
        for (std::size_t k = 0; k < open; ++k) {
            const Open& mix = sOpen[k];
            Quaternion& rotation = mix.mpMix->mpResult->mValue.mRot;
            rotation = sOut[k];
            if (mix.mpMix->mGroupCount - 1 - depth == 0)
                rotation.Normalize();
            else
                sOpen[kept++] = mix;
        }
        sOpen.resize(kept);
    }
}

namespace {

// The samples a plan is made over: each entry evaluated takes the next sample, made for it. No
// value is evaluated: an entry without one spoils the plan.
class PlanSamples {
public:
    PlanSamples(const PresampledTransform* samples, int count) : mpSamples(samples), mCount(count) {}

    const TransformRecord& Evaluate(const AnimationMixerValueInfo* entry, AnimationValueInterfaceBase* /*value*/,
                                    PlaybackController* /*controller*/, float /*activeWeight*/, TransformRecord& room) {
        if (mNext < mCount && mpSamples[mNext].mpEntry == entry)
            return mpSamples[mNext++].mRecord;
        mbMissed = true;
        room = InitialTransformRecord();
        return room;
    }

    const PresampledTransform* mpSamples;
    int mCount;
    int mNext = 0;
    bool mbMissed = false;
};

bool SameWeight(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool MayEvaluate(const AnimationValueInterfaceBase* value) {
    return value != nullptr && (value->mFlags & AnimationValueInterfaceBase::kValueDisabled) == 0;
}

} // namespace

bool TransformMixPlan::Make(AnimationMixer<Transform>& mixer, const PresampledTransform* samples, int count) {
    static_assert(sizeof(Fields) == sizeof(TransformRecord) - offsetof(TransformRecord, mAdditiveValue),
                  "a record's fields but its value lie together at its end, as Fields lays them out");
    if ((mixer.mFlags & AnimationValueInterfaceBase::kMixerResortPending) != 0)
        mixer.SortValues();
    const LinkedList<AnimationMixerValueInfo, 0>& active = mixer.GetActiveValues();
    const int entries = active.GetCount();
    if (mixer.GetSoleController() != nullptr || entries < 2)
        return false;
    mEntries.clear();
    mFields.clear();
    mTerms.clear();
    mGroups.clear();
    if (mWalkGroups.size() < static_cast<std::size_t>(entries)) {
        mWalkGroups.resize(static_cast<std::size_t>(entries));
        mWalkRooms.resize(static_cast<std::size_t>(entries));
    }
    MixerScratchArray<KeptRecord> kept(entries);
    if (kept.Get() == nullptr)
        return false;
    auto observe = [this](const KeptRecord* records, int keptCount, float transSum, float rotSum,
                          const TransformRecord& group) {
        // BlendTransformGroup's factors, to the bit.
        const float invT = 1.0f / Floored(transSum);
        const float invR = 1.0f / Floored(rotSum);
        for (int i = 0; i < keptCount; ++i)
            mTerms.push_back({records[i].mTrans * invT, records[i].mRot * invR});
        mGroups.push_back({keptCount, group.mTransContribution, group.mRotContribution});
    };
    PlanSamples source(samples, count);
    mResult = InitialTransformRecord();
    WalkTransforms(mixer, mResult, source, mWalkGroups.data(), mWalkRooms.data(), kept.Get(), observe);
    if (source.mbMissed)
        return false;

    mMixerFlags = mixer.mFlags & AnimationValueInterfaceBase::kMixerSkipPaused;
    int next = 0;
    for (const AnimationMixerValueInfo* entry = active.GetHead(); entry != nullptr;
         entry = LinkedList<AnimationMixerValueInfo, 0>::Next(entry)) {
        const bool evaluated = next < source.mNext && samples[next].mpEntry == entry;
        mEntries.push_back({entry->mpController.Get(), entry->mWeight, MayEvaluate(entry->mpValue), evaluated});
        if (evaluated) {
            const TransformRecord& record = samples[next].mRecord;
            mFields.push_back(
                {record.mAdditiveValue, record.mTransContribution, record.mRotContribution, record.mPassThrough});
            ++next;
        }
    }
    // ComposeTransformMixes' weights, to the bit.
    const float transScale = 1.0f / Floored(mResult.mTransContribution);
    const float rotScale = 1.0f / Floored(mResult.mRotContribution);
    for (Group& group : mGroups) {
        group.mTransShare = group.mTransShare * transScale;
        group.mRotShare = group.mRotShare * rotScale;
    }
    return true;
}

bool TransformMixPlan::Fits(const AnimationMixer<Transform>& mixer, const PresampledTransform* samples,
                            int count) const {
    const std::uint32_t flags =
        AnimationValueInterfaceBase::kMixerResortPending | AnimationValueInterfaceBase::kMixerSkipPaused;
    const LinkedList<AnimationMixerValueInfo, 0>& active = mixer.GetActiveValues();
    if ((mixer.mFlags & flags) != mMixerFlags || active.GetCount() != static_cast<int>(mEntries.size()) ||
        count < static_cast<int>(mFields.size()))
        return false;
    const Entry* planned = mEntries.data();
    const Fields* fields = mFields.data();
    for (const AnimationMixerValueInfo* entry = active.GetHead(); entry != nullptr;
         entry = LinkedList<AnimationMixerValueInfo, 0>::Next(entry), ++planned) {
        if (entry->mpController.Get() != planned->mpController || !SameWeight(entry->mWeight, planned->mWeight) ||
            MayEvaluate(entry->mpValue) != planned->mbValue)
            return false;
        if (planned->mbEvaluated) {
            if (samples->mpEntry != entry || std::memcmp(&samples->mRecord.mAdditiveValue, fields, sizeof(Fields)) != 0)
                return false;
            ++samples;
            ++fields;
        }
    }
    return true;
}

namespace {

// Four floats side by side, each operation the scalar one on every lane: a quaternion, or a
// vector with a zero fourth lane. A planned mix's blend keeps its whole value in two of these.
#if defined(__SSE2__)
struct Four {
    __m128 v;
    static Four Load(const Quaternion& q) { return {_mm_loadu_ps(&q.x)}; }
    static Four Load(const Vector3& t) {
        const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&t.x));
        return {_mm_movelh_ps(xy, _mm_load_ss(&t.z))};
    }
    static Four All(float s) { return {_mm_set1_ps(s)}; }
    static Four Zero() { return {_mm_setzero_ps()}; }
    void Store(Quaternion& q) const { _mm_storeu_ps(&q.x, v); }
    void Store(Vector3& t) const {
        _mm_storel_pi(reinterpret_cast<__m64*>(&t.x), v);
        _mm_store_ss(&t.z, _mm_movehl_ps(v, v));
    }
    friend Four operator+(Four a, Four b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Four operator-(Four a, Four b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Four operator*(Four a, Four b) { return {_mm_mul_ps(a.v, b.v)}; }
    // MixerRules<Quaternion>::AddAligned: the term negated when Dot, summed left to right as Dot
    // sums, finds it pointing away from the sum.
    static Four AddAligned(Four sum, Four q, Four s) {
        const __m128 term = _mm_mul_ps(q.v, s.v);
        const __m128 p = _mm_mul_ps(term, sum.v);
        __m128 dot = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
        dot = _mm_add_ss(dot, _mm_movehl_ps(p, p));
        dot = _mm_add_ss(dot, _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128 away = _mm_cmplt_ss(dot, _mm_setzero_ps());
        const __m128 flip = _mm_and_ps(_mm_shuffle_ps(away, away, _MM_SHUFFLE(0, 0, 0, 0)), _mm_set1_ps(-0.0f));
        return {_mm_add_ps(sum.v, _mm_xor_ps(term, flip))};
    }
};
#else
struct Four {
    float v[4];
    static Four Load(const Quaternion& q) { return {{q.x, q.y, q.z, q.w}}; }
    static Four Load(const Vector3& t) { return {{t.x, t.y, t.z, 0.0f}}; }
    static Four All(float s) { return {{s, s, s, s}}; }
    static Four Zero() { return All(0.0f); }
    void Store(Quaternion& q) const { q = Quaternion(v[0], v[1], v[2], v[3]); }
    void Store(Vector3& t) const { t = Vector3(v[0], v[1], v[2]); }
    friend Four operator+(Four a, Four b) {
        return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
    }
    friend Four operator-(Four a, Four b) {
        return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
    }
    friend Four operator*(Four a, Four b) {
        return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
    }
    static Four AddAligned(Four sum, Four q, Four s) {
        Quaternion r(sum.v[0], sum.v[1], sum.v[2], sum.v[3]);
        MixerRules<Quaternion>::AddAligned(r, Quaternion(q.v[0], q.v[1], q.v[2], q.v[3]), s.v[0]);
        return Load(r);
    }
};
#endif

// A record's factors in its group's blend, on every lane.
struct TermLanes {
    Four mTrans;
    Four mRot;
};

// BlendTransformGroup's value of the next group's records, by the plan's factors. A group keeps
// one record at least.
inline void BlendPlannedGroup(const PresampledTransform*& sample, const TermLanes*& term, int records, Four& rotation,
                              Four& translation) {
    // The first term is added to zeros, so it is never turned to align with them.
    rotation = Four::Zero() + Four::Load(sample->mRecord.mValue.mRot) * term->mRot;
    translation = Four::Zero() + Four::Load(sample->mRecord.mValue.mTrans) * term->mTrans;
    ++sample;
    ++term;
    for (int k = 1; k < records; ++k, ++sample, ++term) {
        translation = translation + Four::Load(sample->mRecord.mValue.mTrans) * term->mTrans;
        rotation = Four::AddAligned(rotation, Four::Load(sample->mRecord.mValue.mRot), term->mRot);
    }
}

} // namespace

void BlendPlannedTransforms(const TransformMixPlan& plan, const PresampledTransform* const* samples, int count,
                            Quaternion* rotations, Vector3* translations) {
    using Group = TransformMixPlan::Group;
    const Group* groups = plan.mGroups.data();
    const int groupCount = plan.GetGroupCount();
    if (groupCount == 0 || count <= 0)
        return;
    thread_local std::vector<TermLanes> sTerms;
    sTerms.clear();
    for (const TransformMixPlan::Term& term : plan.mTerms)
        sTerms.push_back({Four::All(term.mTrans), Four::All(term.mRot)});
    // ComposeTransformMixes over the groups, the slerps of each depth side by side.
    thread_local std::vector<Quaternion> sFrom, sTo;
    thread_local std::vector<float> sT;
    if (sFrom.size() < static_cast<std::size_t>(count)) {
        sFrom.resize(static_cast<std::size_t>(count));
        sTo.resize(static_cast<std::size_t>(count));
        sT.resize(static_cast<std::size_t>(count));
    }
    if (groupCount == 1) {
        for (int i = 0; i < count; ++i) {
            const PresampledTransform* sample = samples[i];
            const TermLanes* term = sTerms.data();
            Four rotation, translation;
            BlendPlannedGroup(sample, term, groups[0].mCount, rotation, translation);
            rotation.Store(rotations[i]);
            translation.Store(translations[i]);
        }
        return;
    }
    if (groupCount == 2) {
        // Most plans: both groups blended and the composition's slerp set up in one go.
        const Four transShare = Four::All(groups[0].mTransShare);
        const float rotShare = groups[0].mRotShare;
        const int highCount = groups[0].mCount;
        const int lowCount = groups[1].mCount;
        // Held in locals: the thread's arrays are otherwise found again for every mix.
        const TermLanes* const terms = sTerms.data();
        Quaternion* const from = sFrom.data();
        Quaternion* const to = sTo.data();
        float* const t = sT.data();
        for (int i = 0; i < count; ++i) {
            const PresampledTransform* sample = samples[i];
            const TermLanes* term = terms;
            Four high, highTrans, low, lowTrans;
            BlendPlannedGroup(sample, term, highCount, high, highTrans);
            BlendPlannedGroup(sample, term, lowCount, low, lowTrans);
            (lowTrans + (highTrans - lowTrans) * transShare).Store(translations[i]);
            low.Store(from[i]);
            high.Store(to[i]);
            t[i] = rotShare;
        }
        SlerpMany(from, to, t, rotations, count);
        return;
    }
    // Deeper plans: every mix's groups first.
    thread_local std::vector<Transform> sValues;
    const auto stride = static_cast<std::size_t>(groupCount);
    if (sValues.size() < stride * static_cast<std::size_t>(count))
        sValues.resize(stride * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const PresampledTransform* sample = samples[i];
        const TermLanes* term = sTerms.data();
        Transform* value = sValues.data() + static_cast<std::size_t>(i) * stride;
        for (int g = 0; g < groupCount; ++g) {
            Four rotation, translation;
            BlendPlannedGroup(sample, term, groups[g].mCount, rotation, translation);
            rotation.Store(value[g].mRot);
            translation.Store(value[g].mTrans);
        }
        rotations[i] = value[groupCount - 1].mRot;
        translations[i] = value[groupCount - 1].mTrans;
    }
    for (int g = groupCount - 2; g >= 0; --g) {
        const Group& group = groups[g];
        for (int i = 0; i < count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            Vector3& translation = translations[i];
            const Transform& higher = sValues[k * stride + static_cast<std::size_t>(g)];
            translation = translation + (higher.mTrans - translation) * group.mTransShare;
            sFrom[k] = rotations[i];
            sTo[k] = higher.mRot;
            sT[k] = group.mRotShare;
        }
        SlerpMany(sFrom.data(), sTo.data(), sT.data(), rotations, count);
    }
}

void BlendPlannedTransformMixes(const TransformMixPlan& plan, const PlannedTransformMix* mixes, int count) {
    const TransformRecord& planned = plan.GetResult();
    for (int i = 0; i < count; ++i) {
        TransformRecord& result = *mixes[i].mpResult;
        result.mAdditiveValue = planned.mAdditiveValue;
        result.mTransContribution = planned.mTransContribution;
        result.mRotContribution = planned.mRotContribution;
        result.mPassThrough = planned.mPassThrough;
    }
    // A plan without groups leaves the values as they are.
    if (plan.GetGroupCount() == 0 || count <= 0)
        return;
    thread_local std::vector<const PresampledTransform*> sSamples;
    thread_local std::vector<Quaternion> sRotations;
    thread_local std::vector<Vector3> sTranslations;
    sSamples.resize(static_cast<std::size_t>(count));
    sRotations.resize(static_cast<std::size_t>(count));
    sTranslations.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        sSamples[static_cast<std::size_t>(i)] = mixes[i].mpSamples;
    BlendPlannedTransforms(plan, sSamples.data(), count, sRotations.data(), sTranslations.data());
    for (int i = 0; i < count; ++i) {
        Transform& value = mixes[i].mpResult->mValue;
        value.mRot = sRotations[static_cast<std::size_t>(i)];
        value.mRot.Normalize();
        value.mTrans = sTranslations[static_cast<std::size_t>(i)];
    }
}

const AnimationMixerBase* AnimationMixerBase::GetSoleMixer() const {
    const AnimationValueInterfaceBase* value = mpSoleValue;
    if (value == nullptr)
        return nullptr;
    const std::type_info& type = typeid(*value);
    if (type == typeid(AnimationMixer<float>) || type == typeid(AnimationMixer<Transform>))
        return static_cast<const AnimationMixerBase*>(value);
    return nullptr;
}

ComputedValue<Transform> InitialTransformRecord() {
    TransformRecord record;
    record.mValue.mRot = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    record.mValue.mTrans = Vector3();
    record.mAdditiveValue.mRot = Quaternion::Identity;
    record.mAdditiveValue.mTrans = Vector3();
    record.mTransContribution = 0.0f;
    record.mRotContribution = 0.0f;
    record.mPassThrough = 1.0f;
    return record;
}

void RegisterMixerCreators() {
    RegisterMixerCreator<Vector3>();
    RegisterMixerCreator<Quaternion>();
    RegisterMixerCreator<Transform>();
    RegisterMixerCreator<float>();
    RegisterMixerCreator<int>();
    RegisterMixerCreator<bool>();
    RegisterMixerCreator<String>();
    RegisterMixerCreator<Color>();
    RegisterMixerCreator<PhonemeKey>();
    RegisterMixerCreator<Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>>();
    RegisterMixerCreator<Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>>();
}

MetaOpResult CreateHandleMixer(MetaClassDescription* handleDescription, void* request) {
    auto* typed = static_cast<MixerRequest*>(request);
    if (typed == nullptr)
        return eMetaOp_Succeed;
    AnimationMixer<HandleBase>* mixer = typed->mNoMixer != 0 ? nullptr : AnimationMixer<HandleBase>::New();
    if (mixer != nullptr)
        mixer->mValueType.mpDescription = handleDescription;
    typed->mpMixer = mixer;
    return eMetaOp_Succeed;
}
