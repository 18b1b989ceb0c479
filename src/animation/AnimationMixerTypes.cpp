#include "animation/AnimationMixer.h"
#include "animation/TransformType.h"
#include "core/math/QuaternionBlocks.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"

#include <typeinfo>
#include <vector>

static_assert(sizeof(AnimationMixer<float>) % 64 == 0 && sizeof(AnimationMixer<Transform>) % 64 == 0,
              "a pool of mixers keeps each mixer's first cache line aligned");

namespace {

using TransformRecord = ComputedValue<Transform>;

float Floored(float x) {
    return x > 1e-6f ? x : 1e-6f;
}

// One group's record from its records (every evaluated one, whatever its weights).
void BlendTransformGroup(const TransformRecord* records, int count, TransformRecord* group, float transSum,
                         float rotSum) {
    const float invT = 1.0f / Floored(transSum);
    const float invR = 1.0f / Floored(rotSum);
    Vector3 translation;
    Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
    float bestTrans = 0.0f;
    float bestRot = 0.0f;
    for (int i = 0; i < count; ++i) {
        const TransformRecord& record = records[i];
        translation += record.mValue.mTrans * (record.mTransContribution * invT);
        MixerRules<Quaternion>::AddAligned(rotation, record.mValue.mRot, record.mRotContribution * invR);
        if (record.mTransContribution > bestTrans)
            bestTrans = record.mTransContribution;
        if (record.mRotContribution > bestRot)
            bestRot = record.mRotContribution;
    }
    if (group == nullptr)
        return;
    group->mValue.mRot = rotation;
    group->mValue.mTrans = translation;
    group->mAdditiveValue.mRot = Quaternion::Identity;
    group->mAdditiveValue.mTrans = Vector3();
    group->mTransContribution = bestTrans;
    group->mRotContribution = bestRot;
    group->mPassThrough = 1.0f;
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

} // namespace

namespace {

// Where a transform mix takes each entry's record from: the records evaluated ahead, in the
// order of the active list, for the entries they name; the entry's value otherwise.
class TransformSamples {
public:
    TransformSamples(const PresampledTransform* samples, int count) : mpNext(samples), mpEnd(samples + count) {}

    void Evaluate(const AnimationMixerValueInfo* entry, AnimationValueInterfaceBase* value,
                  PlaybackController* controller, float activeWeight, TransformRecord& record) {
        while (mpNext != mpEnd && mpNext->mpEntry != entry)
            ++mpNext;
        if (mpNext != mpEnd) {
            record = (mpNext++)->mRecord;
            return;
        }
        record = InitialTransformRecord();
        value->ComputeValue(&record, controller->GetCurrentTime(), activeWeight);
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
    Quaternion additiveRot = Quaternion::Identity;
    Vector3 additiveTrans;
    float passThrough = 1.0f;
    int groups = 0;
    if (w > 0.0f && ((mixerFlags & AnimationValueInterfaceBase::kMixerSkipPaused) == 0 || !controller->IsPaused()) &&
        value != nullptr && (value->mFlags & AnimationValueInterfaceBase::kValueDisabled) == 0) {
        TransformRecord record;
        samples.Evaluate(mixer.GetSoleEntry(), value, controller, activeWeight, record);
        record.mTransContribution *= w;
        record.mRotContribution *= w;
        const float pass = record.mPassThrough * controller->mAdditiveMix;
        if (pass <= 1.0f)
            passThrough = pass;
        if (w > 0.00001f) {
            const Quaternion& a = record.mAdditiveValue.mRot;
            // Most layers carry no additive shift; additiveTrans starts at +0.
            const Vector3 shift = record.mAdditiveValue.mTrans * w;
            if (!RotatesToZero(shift, additiveRot))
                additiveTrans += shift * additiveRot;
            additiveRot = additiveRot * AdditiveStep(a, w);
        }
        BlendTransformGroup(&record, 1, &group, 0.0f + record.mTransContribution, 0.0f + record.mRotContribution);
        result.mTransContribution = group.mTransContribution >= 0.0f ? group.mTransContribution : 0.0f;
        result.mRotContribution = group.mRotContribution >= 0.0f ? group.mRotContribution : 0.0f;
        groups = 1;
    } else {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
    }
    result.mPassThrough = passThrough;
    result.mAdditiveValue.mRot = additiveRot;
    result.mAdditiveValue.mTrans = additiveTrans;
    return groups;
}

// The walk of Compute over an active list of more than one entry: result's contributions,
// pass-through and additive value, and the groups' records into groups; answers how many groups.
// groups and records each have room for the active count.
int WalkTransforms(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result, TransformSamples& samples,
                   TransformRecord* groups, TransformRecord* records) {
    const LinkedList<AnimationMixerValueInfo, 0>& active = mixer.GetActiveValues();
    float bestTrans = 0.0f;
    float bestRot = 0.0f;
    float pass = 1.0f;
    float groupMinimum = 1.0f;
    float transSum = 0.0f;
    float rotSum = 0.0f;
    int kept = 0;
    int groupCount = 0;
    bool stopped = false;
    Quaternion additiveRot = Quaternion::Identity;
    Vector3 additiveTrans;
    int priority = active.GetHead()->mpController->GetPriority();

    auto closeGroup = [&]() {
        TransformRecord& group = groups[groupCount++];
        BlendTransformGroup(records, kept, &group, transSum, rotSum);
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
            if (kept > 0) {
                closeGroup();
                if (bestTrans > 0.99999f && bestRot > 0.99999f && pass < 0.00001f) {
                    stopped = true;
                    break;
                }
            }
            transSum = 0.0f;
            rotSum = 0.0f;
            kept = 0;
            priority = controller->GetPriority();
        }
        const float activeWeight = controller->GetActiveWeight();
        const float w = activeWeight * entry->mWeight;
        if (!(w > 0.0f))
            continue;
        if ((mixer.mFlags & AnimationValueInterfaceBase::kMixerSkipPaused) != 0 && controller->IsPaused())
            continue;
        if (entry->mpValue == nullptr || (entry->mpValue->mFlags & AnimationValueInterfaceBase::kValueDisabled) != 0)
            continue;
        TransformRecord& record = records[kept++];
        samples.Evaluate(entry, entry->mpValue, controller, activeWeight, record);
        record.mTransContribution *= w;
        record.mRotContribution *= w;
        transSum += record.mTransContribution;
        rotSum += record.mRotContribution;
        const float passThrough = record.mPassThrough * controller->mAdditiveMix;
        if (passThrough <= groupMinimum)
            groupMinimum = passThrough;
        const float e = w * pass;
        if (e > 0.00001f) {
            const Vector3 shift = record.mAdditiveValue.mTrans * e;
            const Quaternion& a = record.mAdditiveValue.mRot;
            const Quaternion step = AdditiveStep(a, e);
            // Most layers carry no additive shift; additiveTrans starts at +0.
            if (!RotatesToZero(shift, additiveRot))
                additiveTrans += shift * additiveRot;
            additiveRot = additiveRot * step;
        }
    }
    if (!stopped && kept > 0)
        closeGroup();
    result.mTransContribution = bestTrans;
    result.mRotContribution = bestRot;
    result.mPassThrough = pass * groupMinimum;
    result.mAdditiveValue.mRot = additiveRot;
    result.mAdditiveValue.mTrans = additiveTrans;
    return groupCount;
}

// The walk of Compute into groups (room for the active count); answers how many. result's value
// is left for the composition. records, when not null, is the walk's scratch (room for the active
// count); else it takes its own.
int WalkMix(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result, TransformSamples& samples,
            TransformRecord* groups, TransformRecord* records = nullptr) {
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
    if (records != nullptr)
        return WalkTransforms(mixer, result, samples, groups, records);
    MixerScratchArray<TransformRecord> scratch(count);
    if (scratch.Get() == nullptr) {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
        return 0;
    }
    return WalkTransforms(mixer, result, samples, groups, scratch.Get());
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
    // ComposeTransformGroups of each mix, one group of every mix at a time.
    struct Open {
        const WalkedTransformMix* mpMix;
        Transform mValue;
        float mTransScale;
        float mRotScale;
        int mNext;
    };
    thread_local std::vector<Open> sOpen;
    thread_local std::vector<Quaternion> sFrom, sTo, sOut;
    thread_local std::vector<float> sT;
    sOpen.clear();
    for (int i = 0; i < count; ++i) {
        const WalkedTransformMix& mix = mixes[i];
        if (mix.mGroupCount <= 0)
            continue;
        sOpen.push_back({&mix, mix.mpGroups[mix.mGroupCount - 1].mValue,
                         1.0f / Floored(mix.mpResult->mTransContribution),
                         1.0f / Floored(mix.mpResult->mRotContribution), mix.mGroupCount - 2});
    }
    for (bool more = true; more;) {
        sFrom.clear();
        sTo.clear();
        sT.clear();
        for (Open& open : sOpen) {
            if (open.mNext < 0)
                continue;
            const TransformRecord& group = open.mpMix->mpGroups[open.mNext];
            open.mValue.mTrans = open.mValue.mTrans + (group.mValue.mTrans - open.mValue.mTrans) *
                                                          (group.mTransContribution * open.mTransScale);
            sFrom.push_back(open.mValue.mRot);
            sTo.push_back(group.mValue.mRot);
            sT.push_back(group.mRotContribution * open.mRotScale);
        }
        more = !sFrom.empty();
        if (sOut.size() < sFrom.size())
            sOut.resize(sFrom.size());
        SlerpMany(sFrom.data(), sTo.data(), sT.data(), sOut.data(), static_cast<int>(sFrom.size()));
        std::size_t slerp = 0;
        for (Open& open : sOpen) {
            if (open.mNext < 0)
                continue;
            open.mValue.mRot = sOut[slerp++];
            --open.mNext;
        }
    }
    for (Open& open : sOpen) {
        open.mValue.mRot.Normalize();
        open.mpMix->mpResult->mValue = open.mValue;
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
