#include "animation/AnimationMixer.h"
#include "animation/TransformType.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"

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

} // namespace

namespace {

// Where a transform mix takes each entry's record from: the records evaluated ahead, in the
// order of the active list, for the entries they name; the entry's value otherwise.
class TransformSamples {
public:
    TransformSamples(const PresampledTransform* samples, int count) : mpNext(samples), mpEnd(samples + count) {}

    void Evaluate(AnimationMixerValueInfo& entry, PlaybackController* controller, float activeWeight,
                  TransformRecord& record) {
        while (mpNext != mpEnd && mpNext->mpEntry != &entry)
            ++mpNext;
        if (mpNext != mpEnd) {
            record = (mpNext++)->mRecord;
            return;
        }
        record = InitialTransformRecord();
        entry.mpValue->ComputeValue(&record, controller->GetCurrentTime(), activeWeight);
    }

private:
    const PresampledTransform* mpNext;
    const PresampledTransform* mpEnd;
};

// The walk of Compute with one entry, step for step, without working records.
void MixOneTransform(std::uint32_t mixerFlags, AnimationMixerValueInfo& entry, ComputedValue<Transform>& result,
                     TransformSamples& samples) {
    PlaybackController* controller = entry.mpController.Get();
    const float activeWeight = controller->GetActiveWeight();
    const float w = activeWeight * entry.mWeight;
    AnimationValueInterfaceBase* value = entry.mpValue;
    Quaternion additiveRot = Quaternion::Identity;
    Vector3 additiveTrans;
    float passThrough = 1.0f;
    if (w > 0.0f && ((mixerFlags & AnimationValueInterfaceBase::kMixerSkipPaused) == 0 || !controller->IsPaused()) &&
        value != nullptr && (value->mFlags & AnimationValueInterfaceBase::kValueDisabled) == 0) {
        TransformRecord record;
        samples.Evaluate(entry, controller, activeWeight, record);
        record.mTransContribution *= w;
        record.mRotContribution *= w;
        const float pass = record.mPassThrough * controller->mAdditiveMix;
        if (pass <= 1.0f)
            passThrough = pass;
        if (w > 0.00001f) {
            const Quaternion& a = record.mAdditiveValue.mRot;
            additiveTrans += (record.mAdditiveValue.mTrans * w) * additiveRot;
            additiveRot = additiveRot * (w < 0.99999 ? Slerp(Quaternion::Identity, a, w) : a);
        }
        TransformRecord group;
        BlendTransformGroup(&record, 1, &group, 0.0f + record.mTransContribution, 0.0f + record.mRotContribution);
        const float bestTrans = group.mTransContribution >= 0.0f ? group.mTransContribution : 0.0f;
        const float bestRot = group.mRotContribution >= 0.0f ? group.mRotContribution : 0.0f;
        ComposeTransformGroups(result, &group, 1, bestTrans, bestRot);
        result.mTransContribution = bestTrans;
        result.mRotContribution = bestRot;
    } else {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
    }
    result.mPassThrough = passThrough;
    result.mAdditiveValue.mRot = additiveRot;
    result.mAdditiveValue.mTrans = additiveTrans;
}

void MixTransforms(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result, TransformSamples& samples) {
    if ((mixer.mFlags & AnimationValueInterfaceBase::kMixerResortPending) != 0)
        mixer.SortValues();
    const LinkedList<AnimationMixerValueInfo, 0>& active = mixer.GetActiveValues();
    if (active.IsEmpty()) {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
        return;
    }
    const int count = active.GetCount();
    if (count == 1) {
        MixOneTransform(mixer.mFlags, *active.GetHead(), result, samples);
        return;
    }
    MixerScratchArray<TransformRecord> scratch(2 * count);
    if (scratch.Get() == nullptr) {
        result.mTransContribution = 0.0f;
        result.mRotContribution = 0.0f;
        return;
    }
    TransformRecord* groups = scratch.Get();
    TransformRecord* records = groups + count;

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
        samples.Evaluate(*entry, controller, activeWeight, record);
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
            const Quaternion step = e < 0.99999 ? Slerp(Quaternion::Identity, a, e) : a;
            additiveTrans += shift * additiveRot;
            additiveRot = additiveRot * step;
        }
    }
    if (!stopped && kept > 0)
        closeGroup();
    if (groupCount > 0)
        ComposeTransformGroups(result, groups, groupCount, bestTrans, bestRot);
    result.mTransContribution = bestTrans;
    result.mRotContribution = bestRot;
    result.mPassThrough = pass * groupMinimum;
    result.mAdditiveValue.mRot = additiveRot;
    result.mAdditiveValue.mTrans = additiveTrans;
}

} // namespace

template <> void AnimationMixer<Transform>::Compute(ComputedValue<Transform>& result) {
    TransformSamples none(nullptr, 0);
    MixTransforms(*this, result, none);
}

template <>
void AnimationMixer<Transform>::ComputeOne(AnimationMixerValueInfo& entry, ComputedValue<Transform>& result) {
    TransformSamples none(nullptr, 0);
    MixOneTransform(mFlags, entry, result, none);
}

void ComputeTransformMix(AnimationMixer<Transform>& mixer, ComputedValue<Transform>& result,
                         const PresampledTransform* samples, int count) {
    TransformSamples source(samples, count);
    MixTransforms(mixer, result, source);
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
