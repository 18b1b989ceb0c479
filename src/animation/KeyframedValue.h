#pragma once

#include "animation/AnimatedValueInterface.h"
#include "animation/CatmullRomCurve.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframedValueInterface.h"
#include "animation/KeyframedValueRules.h"
#include "containers/DCArray.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <cstdint>
#include <utility>

// A keyed animated value of type T: keys (time, value, tangent mode) in ascending time, from
// which ComputeValue derives the value at any time. The key side (KeyframedValueInterface)
// starts the object; the value side (AnimatedValueInterface<T>) follows it, and both answer the
// start of the whole object from GetThis.
//
// Description "class KeyframedValue<T>", members in stream order:
//   "Baseclass_AnimatedValueInterface<T>" (that literal text for every T), flag 0x10;
//   "Baseclass_KeyframedValueInterface", flag 0x10 (its type is not serialised);
//   "mMinVal", "mMaxVal" (T), kept and stored but never read by evaluation;
//   "mSamples" (DCArray<KeyframedValue<T>::Sample>).
// Operation 20 is the default member walk; reading then derives each key's
// mRecipTimeToNextSample. A copy copies the name, flags, range and every key (T's copy).
//
// Evaluation uses KeyframedValueRules<T> and CatmullRomCurve<T>; an instance exists for the
// value types that supply both. Main thread only; evaluation keeps no state in the value.
template <class T> class KeyframedValue : public KeyframedValueInterface, public AnimatedValueInterface<T> {
public:
    // One key. Its description lists "mTime", "mbInterpolateToNextKey", "mTangentMode" (int,
    // flag 0x40, the TangentMode names), "mValue" and, not serialised (flags 0x21),
    // "mRecipTimeToNextSample".
    class Sample {
    public:
        META_TYPE_NAME_MEMBER(Sample, MetaNameJoin(MetaTemplateName("class KeyframedValue", MetaTypeName<T>::kName),
                                                   MetaName{"::Sample"}));

        static void RegisterMetaClass(MetaClassDescription* description) {
            static MetaEnumValue sTangentModeNames[5];
            MetaClassBuilder<Sample> b(description);
            b.template Member<&Sample::mTime>("mTime");
            b.template Member<&Sample::mbInterpolateToNextKey>("mbInterpolateToNextKey");
            KeyframedValueInterface::NameTangentModes(b.template Member<&Sample::mTangentMode>("mTangentMode"),
                                                      sTangentModeNames);
            b.template Member<&Sample::mValue>("mValue");
            b.template Member<&Sample::mRecipTimeToNextSample>("mRecipTimeToNextSample",
                                                               kMetaMemberNotSerialized | kMetaMemberSetOnly20);
        }

        float mTime = 0.0f;
        // 1 / (next key's mTime - mTime): 0 when the gap is not above 0.0001 s, 1 on the last key.
        float mRecipTimeToNextSample = 1.0f;
        // Kept and stored; evaluation does not read it.
        bool mbInterpolateToNextKey = true;
        std::int32_t mTangentMode = eTangentUnknown;
        T mValue{};
    };

    // AnimationValueInterfaceBase
    float GetStartTime() const override { return mSamples.IsEmpty() ? 1000000.0f : mSamples[0].mTime; }
    float GetEndTime() const override { return mSamples.IsEmpty() ? 0.0f : mSamples[mSamples.GetSize() - 1].mTime; }
    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<T>(); }
    // result is a ComputedValue<T>; the weight is not used.
    void ComputeValue(void* result, float time, float weight) override;
    bool IsConstant() const override { return mSamples.GetSize() < 2; }
    bool IsEmpty() const override { return mSamples.IsEmpty(); }
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<KeyframedValue<T>>(); }
    void* GetThis() override { return this; }

    // KeyframedValueInterface
    void GetName(Symbol& name) override { name = this->mName; }
    std::int32_t GetNumSamples() override { return mSamples.GetSize(); }
    void* GetSample(std::int32_t index) override { return &mSamples[index]; }
    MetaClassDescription* GetSampleType() override { return ::GetMetaClassDescription<Sample>(); }
    void* GetSampleValue(std::int32_t index) override { return &mSamples[index].mValue; }
    bool TestFlags(std::uint32_t mask) override { return (this->mFlags & mask) != 0; }
    void SetFlags(std::uint32_t mask) override { this->mFlags |= mask; }
    void ClearFlags(std::uint32_t mask) override { this->mFlags &= ~mask; }
    std::int32_t GetFlagsTopByte() override { return this->GetTargetKind(); }

    // Sets every key's mRecipTimeToNextSample from the key times: 1 / d for a gap d above
    // 0.0001 s, else 0 (equal, decreasing or NaN times), and 1 on the last key.
    void ComputeRecipTimes();

    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static void RegisterMetaClass(MetaClassDescription* description);

    T mMinVal{};
    T mMaxVal{};
    DCArray<Sample> mSamples;

private:
    void WriteResult(ComputedValue<T>& record, T&& value, bool empty) const;
};

template <class T> struct MetaTypeName<KeyframedValue<T>> {
    static constexpr auto kName = MetaTemplateName("class KeyframedValue", MetaTypeName<T>::kName);
};

template <class T> void KeyframedValue<T>::ComputeValue(void* result, float time, float /*weight*/) {
    using Rules = KeyframedValueRules<T>;
    auto& record = *static_cast<ComputedValue<T>*>(result);
    const std::int32_t count = mSamples.GetSize();
    T value{};
    if (count == 0) {
        Rules::SetEmpty(value, this->IsAdditive());
        WriteResult(record, std::move(value), true);
        return;
    }
    const Sample* keys = mSamples.begin();
    if (count == 1 || keys[0].mTime > time) {
        value = keys[0].mValue;
    } else if (time >= keys[count - 1].mTime) {
        value = keys[count - 1].mValue;
    } else {
        // keys[lo].mTime <= time < keys[hi].mTime; among keys of equal time lo is the last.
        std::int32_t lo = 0;
        std::int32_t hi = count - 1;
        while (hi - lo > 1) {
            const std::int32_t mid = (lo + hi) / 2;
            if (time >= keys[mid].mTime)
                lo = mid;
            else
                hi = mid;
        }
        const Sample& low = keys[lo];
        const Sample& high = keys[hi];
        const float fraction = (time - low.mTime) * low.mRecipTimeToNextSample;
        if (low.mTangentMode == eTangentKnot && high.mTangentMode == eTangentKnot) {
            Rules::Blend(low.mValue, high.mValue, fraction, value);
        } else if (low.mTangentMode == eTangentStepped) {
            value = low.mValue;
        } else {
            T before{};
            T after{};
            if (low.mTangentMode == eTangentFlat)
                before = high.mValue;
            else if (low.mTangentMode == eTangentSmooth)
                before = lo > 0 ? keys[lo - 1].mValue : low.mValue;
            else
                Rules::Reflect(high.mValue, low.mValue, before);
            if (high.mTangentMode == eTangentFlat)
                after = low.mValue;
            else if (high.mTangentMode == eTangentSmooth)
                after = hi + 1 < count ? keys[hi + 1].mValue : high.mValue;
            else
                Rules::Reflect(low.mValue, high.mValue, after);
            CatmullRomCurve<T> curve;
            curve.Init(before, low.mValue, high.mValue, after);
            curve.Evaluate(fraction, value);
        }
    }
    WriteResult(record, std::move(value), false);
}

template <class T> void KeyframedValue<T>::WriteResult(ComputedValue<T>& record, T&& value, bool empty) const {
    if (this->IsAdditive()) {
        record.mAdditiveValue = std::move(value);
        SetComputedContribution(record, 0.0f);
    } else {
        record.mValue = std::move(value);
        SetComputedContribution(record, empty ? 0.0f : 1.0f);
    }
}

template <class T> void KeyframedValue<T>::ComputeRecipTimes() {
    const std::int32_t count = mSamples.GetSize();
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const float gap = mSamples[i + 1].mTime - mSamples[i].mTime;
        mSamples[i].mRecipTimeToNextSample = gap > 0.0001f ? 1.0f / gap : 0.0f;
    }
    if (count > 0)
        mSamples[count - 1].mRecipTimeToNextSample = 1.0f;
}

template <class T>
MetaOpResult KeyframedValue<T>::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                        MetaMemberDescription* member, void* userData) {
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    // The reciprocals are not stored: evaluation needs them derived from the keys read.
    if (static_cast<MetaStream*>(userData)->IsRead())
        static_cast<KeyframedValue*>(object)->ComputeRecipTimes();
    return result;
}

template <class T> void KeyframedValue<T>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<KeyframedValue> b(description);
    // The value side comes first in the stream although the key side starts the object.
    b.template BaseClass<AnimatedValueInterface<T>>("Baseclass_AnimatedValueInterface<T>");
    b.template BaseClass<KeyframedValueInterface>();
    b.template Member<&KeyframedValue::mMinVal>("mMinVal");
    b.template Member<&KeyframedValue::mMaxVal>("mMaxVal");
    b.template Member<&KeyframedValue::mSamples>("mSamples");
    b.template Operation<eMetaOpSerialize>(&KeyframedValue::MetaOperation_Serialize);
}
